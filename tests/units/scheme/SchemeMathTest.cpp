// The shared numeric helpers of the units against their defining formulas, scalar and SSE alike.

#include "units/scheme/SchemeMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scheme_math_test
{

using namespace vad::pi;

// Compares the scalar and SSE forms of the fast logarithm, power, rounding, cotangent and
// reciprocal helpers with references from the standard library. SSE inputs are broadcast to four
// lanes, and this function reads lane 0 back for the comparison. The logarithm and power are
// tested twice, tightly against their polynomial and loosely against the true function, so a
// changed coefficient shows even where the fit still looks good. The filter helpers are checked
// against closed formulas or a numeric derivative.
float lane0(__m128 v)
{
    return _mm_cvtss_f32(v);
}

TEST(SchemeMath, QuickLog2IsExactAtPowersOfTwoAndFollowsItsPolynomial)
{
    for (int e = -20; e <= 20; ++e)
        EXPECT_FLOAT_EQ(scheme::log2_quick(std::ldexp(1.0f, e)), float(e));
    // Between powers: e + (2 - m/3) m - 5/3, within 0.01 of the true log2.
    for (float v : { 0.3f, 1.5f, 3.0f, 7.9f, 123.4f, 1e-20f })
    {
        int e = 0;
        // frexp returns a mantissa in [0.5, 1), so doubling it and using e - 1 puts m in [1, 2).
        // For 3.0, m is 1.5 and the result is 1 + 2.25 - 1.6667 = 1.5833, against a true 1.5850.
        const float m = 2.0f * std::frexp(v, &e);
        const float expected = float(e - 1) + (2.0f - m / 3.0f) * m - 5.0f / 3.0f;
        EXPECT_NEAR(scheme::log2_quick(v), expected, 1e-5f) << v;
        EXPECT_NEAR(scheme::log2_quick(v), std::log2(v), 0.01f) << v;
        EXPECT_EQ(lane0(scheme::log2_quick(_mm_set1_ps(v))), scheme::log2_quick(v));
    }
}

TEST(SchemeMath, QuickPow2IsExactAtIntegersAndBoundedOutside)
{
    for (int n = -30; n <= 30; ++n)
    {
        EXPECT_FLOAT_EQ(scheme::pow2_quick(float(n)), std::ldexp(1.0f, n));
        EXPECT_EQ(lane0(scheme::pow2_quick(_mm_set1_ps(float(n)))), std::ldexp(1.0f, n));
    }
    for (float t : { -3.7f, -0.5f, 0.25f, 0.5f, 2.9f, 10.1f })
    {
        // Taking the floor keeps r in [0, 1) for negative t too: -0.5 gives r = 0.5 and 1.41667 x
        // 0.5 = 0.7083, against a true 0.7071.
        const float r = t - std::floor(t);
        const float expected = ((r / 3.0f + 2.0f / 3.0f) * r + 1.0f) * std::ldexp(1.0f, int(std::floor(t)));
        EXPECT_NEAR(scheme::pow2_quick(t), expected, 1e-6f * expected) << t;
        EXPECT_NEAR(scheme::pow2_quick(t), std::exp2(t), 0.01f * std::exp2(t)) << t;
        EXPECT_EQ(lane0(scheme::pow2_quick(_mm_set1_ps(t))), scheme::pow2_quick(t));
    }
    // Far outside, or not a number: finite and positive.
    for (float t : { 1e6f, -1e6f, std::numeric_limits<float>::quiet_NaN() })
    {
        const float p = scheme::pow2_quick(t);
        EXPECT_TRUE(std::isfinite(p) && p > 0.0f) << t;
        const float q = lane0(scheme::pow2_quick(_mm_set1_ps(t)));
        EXPECT_TRUE(std::isfinite(q) && q > 0.0f) << t;
    }
}

TEST(SchemeMath, FloorAndCeilMatchTheLibrary)
{
    // Negative fractions catch plain truncation (-2.9 must floor to -3), and negative whole
    // numbers catch an unconditional step down (-3 must stay -3).
    for (float t : { -3.5f, -3.0f, -2.9f, -0.5f, -0.0f, 0.0f, 0.2f, 0.5f, 1.0f, 1.5f, 2.5f, 7.99f, 1000.5f })
    {
        EXPECT_EQ(scheme::floor_int(t), int(std::floor(t))) << t;
        EXPECT_EQ(scheme::ceil_int(t), int(std::ceil(t))) << t;
        alignas(16) int lanes[4];
        // _mm_store_si128 faults on a misaligned address, hence the alignas(16) on the array.
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), scheme::floor_int(_mm_set1_ps(t)));
        EXPECT_EQ(lanes[0], int(std::floor(t))) << t;
    }
}

TEST(SchemeMath, PrewarpPolynomialStandsForTheCotangent)
{
    // The polynomial is a low-order fit: within 0.5 % of cot(pi x) up to x = 0.25.
    for (double x : { 0.0005, 0.01, 0.05, 0.1, 0.2, 0.25 })
    {
        const double cot = 1.0 / std::tan(3.141592653589793 * x);
        EXPECT_NEAR(scheme::prewarp_cot(float(x)), cot, 0.005 * cot) << x;
        EXPECT_EQ(lane0(scheme::prewarp_cot(_mm_set1_ps(float(x)))), scheme::prewarp_cot(float(x)));
    }
}

TEST(SchemeMath, ReciprocalIsTheExactQuotientOnEveryLane)
{
    for (float v : { 3.0f, 0.1f, -7.0f, 1e-30f })
    {
        // Exact equality is intended: a bare rcpps estimate, good to about 12 bits, would fail
        // here.
        EXPECT_EQ(scheme::rcp_fast(v), 1.0f / v);
        EXPECT_EQ(scheme::rcp_refined(v), 1.0f / v);
        EXPECT_EQ(lane0(scheme::rcp_fast(_mm_set1_ps(v))), 1.0f / v);
    }
}

TEST(SchemeMath, OnePoleCoefficient)
{
    EXPECT_FLOAT_EQ(scheme::one_pole_coef(0.01f, 44100.0f), 1.0f / (441.0f + 0.501f));
    // A zero time would give 1 / 0.501, about 2, by the formula above, so this pins the upper
    // limit of 1.
    EXPECT_FLOAT_EQ(scheme::one_pole_coef(0.0f, 44100.0f), 1.0f);
}

TEST(SchemeMath, HalfbandGroupDelayMatchesTheNumericPhaseSlope)
{
    // Section H(z) = (a + z^-2) / (1 + a z^-2): group delay from the phase at w +- h.
    const double a = 0.3;
    for (double w : { 0.1, 0.5, 1.0 })
    {
        auto phase = [a](double ww) {
            const double c = std::cos(2 * ww), s = std::sin(2 * ww);
            const double num = std::atan2(-s, a + c);
            const double den = std::atan2(-a * s, 1 + a * c);
            return num - den;
        };
        const double h = 1e-5;
        // The central difference needs a phase without a jump between w - h and w + h; these w
        // stay below pi / 2, where the numerator's atan2 would wrap.
        const double gd = -(phase(w + h) - phase(w - h)) / (2 * h);
        EXPECT_NEAR(scheme::halfband_section_group_delay(a, w), gd, 1e-6) << w;
    }
    const double coefs[] = { 0.1, 0.5, 0.7 };
    // Only coefficients 0 and 2 count towards the path; the 0.5 between them must be skipped.
    EXPECT_DOUBLE_EQ(scheme::halfband_path_group_delay(coefs, 3, 0.2),
                     scheme::halfband_section_group_delay(0.1, 0.2) + scheme::halfband_section_group_delay(0.7, 0.2));
}

} // namespace scheme_math_test

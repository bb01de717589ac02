// The directly computed distortion types against their formulas, the bit-pattern types bit for
// bit against their meaning (exponent and mantissa arithmetic in double), the stateful types by
// their laws, and each unit's type numbers against the label table.

#include "units/cdsp/DistShapes.h"
#include "units/cdsp/DistTypeProc.h"
#include "units/dist2/DistoStage.h"
#include "units/dist3/Dist3Proc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dist_shapes_test
{

using namespace vad::pi::cdsp;

// The values sit on the edges of the shapes: both zeros, subnormals (1e-40), biased exponent 1
// (1.2e-38) beside exponent 2 (2.4e-38), where the square-root types stop returning zero, the
// rounding tie 0.125, the knee at 0.5, and levels far beyond the clipping range.
const float inputs[] = { -1e5f, -7.5f, -4.0f, -1.5f, -1.0f, -0.5f, -0.0625f, -1e-40f, -0.0f, 0.0f,
                         1e-40f, 1.2e-38f, 2.4e-38f, 0.1f, 0.125f, 0.2f, 0.43f, 1.0f, 4.0f, 7.5f,
                         1e5f, 3.0e-20f, -123.456f };

struct Parts
{
    bool neg;
    int e;        // biased exponent
    uint32_t m;   // mantissa field
};

Parts parts_of(float x)
{
    uint32_t b;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&b, &x, 4);
    return { (b >> 31) != 0, int((b >> 23) & 0xFF), b & 0x7FFFFF };
}

double signed_of(bool neg, double v) { return neg ? -v : v; }

// Signed square root with a linear mantissa: for x = 2^(E-127) (1 + m), E odd gives
// 2^((E-127)/2) (1 + m/2), E even 2^((E-128)/2) (1.5 + m/2) (m/2 keeps 22 bits).
double ref_sq_root(float x)
{
    const Parts p = parts_of(x);
    if (p.e <= 1)
        return 0.0;
    const double half_m = double(p.m >> 1) / 8388608.0;
    // Both exponent differences are even in their branch, so the integer divisions are exact even
    // for negative values. For 7.5, E = 129 and m = 0.875 give 2 * 1.4375 = 2.875, where the true
    // root is about 2.739; for 2.0, E = 128 gives 1.5.
    const double v = (p.e & 1) ? std::ldexp(1 + half_m, (p.e - 127) / 2) : std::ldexp(1.5 + half_m, (p.e - 128) / 2);
    return signed_of(p.neg, v);
}

// Exponent E replaced by floor(E / 2) + 63, sign and mantissa kept.
double ref_belt(float x)
{
    const Parts p = parts_of(x);
    if (p.e <= 1)
        return 0.0;
    // Halving the exponent while keeping the mantissa makes the curve jump at even powers of two:
    // just below 4 the result is nearly 2, since E = 128 gives 127, but at 4 the exponent is still
    // 127 and the mantissa restarts, giving 1.
    return signed_of(p.neg, std::ldexp(1 + double(p.m) / 8388608.0, p.e / 2 + 63 - 127));
}

// "Belt" with the sign flipped where the lowest exponent bit is set.
double ref_bad_mood(float x)
{
    const Parts p = parts_of(x);
    const double v = ref_belt(x);
    // The test for e > 1 matters because exponent 1 is odd: without it the zero from ref_belt
    // would turn into -0. The flip applies on top of the sign of x, so -4 gives +1.
    return (p.e > 1 && (p.e & 1)) ? -v : v;
}

// The mantissa fraction's upper 15 bits squared: (m15 / 2^15)^2, kept to 23 bits.
double ref_light_1(float x)
{
    const Parts p = parts_of(x);
    const uint64_t m15 = p.m >> 8;
    // A 15-bit number squared takes up to 30 bits, and the shift by 7 brings it back to the 23-bit
    // field. For 7.5, m15 = 28672 and m_new = 6422528, which is 0.765625 = 0.875^2, so the result
    // is 4 * 1.765625 = 7.0625.
    const uint64_t m_new = (m15 * m15) >> 7;
    // With exponent 0 there is no leading 1 to add, and the mantissa field counts units of 2^-149;
    // a zero thus stays zero and keeps its sign.
    if (p.e == 0)
        return signed_of(p.neg, std::ldexp(double(m_new), -149));
    return signed_of(p.neg, std::ldexp(1 + double(m_new) / 8388608.0, p.e - 127));
}

// Dropping the mantissa leaves the largest power of two not above the magnitude of x, with its
// sign. Subnormals have no leading 1 to keep and become a signed zero.
double ref_light_3(float x)
{
    const Parts p = parts_of(x);
    if (p.e == 0)
        return signed_of(p.neg, 0.0);
    return signed_of(p.neg, std::ldexp(1.0, p.e - 127));
}

double clamp1(double x) { return std::min(std::max(x, -1.0), 1.0); }

TEST(DistShapes, DirectTypesFollowTheirFormulas)
{
    for (float x : inputs)
    {
        SCOPED_TRACE(x);
        const double xd = x;
        const double u = clamp1(xd + 0.2);
        // The offset of 0.2 moves the input onto the asymmetric part of the curve and is taken off
        // again, so x = 0 gives only about -6e-8. The two clipped ends differ: u = -1 gives -0.7
        // and u = 1 gives about 0.689.
        const double asym = (u < 0) ? u + u * u / 2 - 0.2 : u - std::pow(u, 9) / 9 - 0.2;
        EXPECT_NEAR(dist_shape::asym_1(x), asym, 1e-6);
        EXPECT_NEAR(dist_shape::prog_3(x), xd / (1 + std::fabs(xd)), 1e-6);
        // The two pieces join at 0.5 with equal value (1 - 0.25 / 0.5 = 0.5) and equal slope, and
        // the division is reached only above 0.5, never at x = 0.
        const double sudden = (std::fabs(xd) <= 0.5) ? xd : (xd > 0 ? 1 : -1) * (1 - 0.25 / std::fabs(xd));
        EXPECT_NEAR(dist_shape::sudden(x), sudden, 1e-6);
        EXPECT_EQ(dist_shape::hardclip(x), float(clamp1(xd)));
        // nearbyint rounds ties to even in the default rounding mode, so the shape has to treat
        // ties alike: 0.375 * 4 = 1.5 goes to 2, which is 0.5.
        EXPECT_EQ(dist_shape::bitcrush(x), float(std::nearbyint(4 * clamp1(xd)) / 4));
    }
    // Worked values: nine levels, 0.125 x 4 = 0.5 rounds to the even 0.
    EXPECT_EQ(dist_shape::bitcrush(0.2f), 0.25f);
    EXPECT_EQ(dist_shape::bitcrush(0.1f), 0.0f);
    EXPECT_EQ(dist_shape::bitcrush(0.125f), 0.0f);
    EXPECT_EQ(dist_shape::bitcrush(0.375f), 0.5f);
}

TEST(DistShapes, BitPatternTypesAreBitExact)
{
    for (float x : inputs)
    {
        SCOPED_TRACE(x);
        // The references are worked out in double but need at most 24 significant bits, so the
        // casts to float lose nothing and the comparisons can be exact.
        EXPECT_EQ(dist_shape::sq_root(x), float(ref_sq_root(x)));
        EXPECT_EQ(dist_shape::belt(x), float(ref_belt(x)));
        EXPECT_EQ(dist_shape::bad_mood(x), float(ref_bad_mood(x)));
        EXPECT_EQ(dist_shape::light_1(x), float(ref_light_1(x)));
        EXPECT_EQ(dist_shape::light_3(x), float(ref_light_3(x)));
        // "Light 2" bends the mantissa down but stays within the octave of x.
        const float l2 = dist_shape::light_2(x);
        EXPECT_EQ(std::signbit(l2), std::signbit(x));
        // The octave bounds are checked for normal numbers only. An input of 7.5, for example, has
        // to land between 4 and 7.5.
        if (std::fabs(x) >= 1.2e-38f)
        {
            EXPECT_GE(std::fabs(l2), std::fabs(float(ref_light_3(x))));
            EXPECT_LE(std::fabs(l2), std::fabs(x));
        }
    }
    // Zero, subnormals and the smallest normal exponent give +0 in the three square-root types.
    for (float x : { 0.0f, -0.0f, 1e-40f, -1e-40f, 1.2e-38f, -1.2e-38f })
    {
        for (float y : { dist_shape::sq_root(x), dist_shape::belt(x), dist_shape::bad_mood(x) })
        {
            EXPECT_EQ(y, 0.0f);
            // The equality above also holds for -0, so the sign bit needs its own check.
            EXPECT_FALSE(std::signbit(y));
        }
    }
    // Worked values.
    EXPECT_EQ(dist_shape::sq_root(-4.0f), -2.0f);
    EXPECT_EQ(dist_shape::sq_root(4.0f), 2.0f);
    EXPECT_EQ(dist_shape::sq_root(16.0f), 4.0f);
    EXPECT_EQ(dist_shape::light_3(7.5f), 4.0f);
    EXPECT_EQ(dist_shape::belt(4.0f), 1.0f);     // E 129 -> 64 + 63
    EXPECT_EQ(dist_shape::bad_mood(4.0f), -1.0f); // 129 is odd
    EXPECT_EQ(dist_shape::bad_mood(2.0f), 1.0f);  // 128 is even
}

TEST(DistShapes, SlewRateLimitsTheSlopeAtAnyRate)
{
    for (float fs4 : { 4 * 44100.0f, 4 * 96000.0f })
    {
        DistTypeProc p;
        p.set_sample_freq(fs4);
        p.clear_buffers();
        // Long enough for the slower ramp too: the per-sample step shrinks as the rate rises, so
        // at 384 kHz the climb takes about 612 samples.
        const int n = 4000;
        std::vector<float> x(static_cast<size_t>(n), 1.0f);
        std::vector<float> y(static_cast<size_t>(n));
        p.process_block(DistKind::SLEW_RATE, y.data(), x.data(), n);
        const float step = DistTypeProc::slew_rate_per_s / fs4;
        for (int i = 1; i < n; ++i)
            EXPECT_LE(y[size_t(i)] - y[size_t(i - 1)], step * 1.0001f);
        // A step of 1 takes 1 / step samples: about 281 at 176.4 kHz.
        int reach = 0;
        while (reach < n && y[size_t(reach)] < 1.0f)
            ++reach;
        // Sample i holds about i + 1 steps, so the index of the first full value is one less than
        // the number of steps. The tolerance absorbs the rounding of the running sum.
        EXPECT_NEAR(reach, std::ceil(1.0 / step) - 1, 2);
        if (fs4 == 4 * 44100.0f)
            EXPECT_NEAR(reach, 281, 2);
    }
}

TEST(DistShapes, BounceStaysBetweenTheFloorAndTheCeiling)
{
    DistBounce b;
    b.set_sample_freq(4 * 44100.0f);
    b.clear_buffers();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ud(-30, 30);
    float x = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // Stretches of 250 samples alternate between a slow rise of 0.01 per sample, which starts
        // from the last value, and random jumps over +-30, so the moving floor both pushes the
        // ball gently and drops away from it or hits it hard.
        x = (i % 500 < 250) ? x + 0.01f : ud(rng);
        const float y = b.process_sample(x);
        // Neither bound has a tolerance: the output may touch the floor x or the ceiling x +
        // ceil_dist but not pass them, even right after a jump.
        EXPECT_GE(y, x);
        EXPECT_LE(y, x + b.ceil_dist);
    }
    // Resting on a still floor, the ball falls back onto it.
    for (int i = 0; i < 20000; ++i)
        b.process_sample(0.5f);
    // The 20000 samples before this one, about 113 ms at 176.4 kHz, let the bounces die out; their
    // outputs are not looked at.
    EXPECT_NEAR(b.process_sample(0.5f), 0.5f, 1e-6);
}

TEST(DistShapes, PorridgeHoldsTheRmsAtItsLevel)
{
    DistTypeProc p;
    const float fs4 = 4 * 44100.0f;
    p.set_sample_freq(fs4);
    p.clear_buffers();
    const int n = 8192;
    std::vector<float> x(static_cast<size_t>(n));
    std::vector<float> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 4.0f * float(std::sin(2 * 3.14159265358979 * 1000 * i / fs4));
    p.process_block(DistKind::PORRIDGE, y.data(), x.data(), n);
    double ms = 0;
    // Only the second half is measured, which leaves the level control 4096 samples to settle. The
    // input has an RMS of 4 / sqrt(2), about 2.83, so a result near 1 shows that the gain was
    // reduced.
    for (int i = n / 2; i < n; ++i)
        ms += double(y[size_t(i)]) * y[size_t(i)];
    ms /= n / 2;
    EXPECT_LT(std::sqrt(ms), 1.1);
    EXPECT_GT(std::sqrt(ms), 0.7);
    // Quiet signals pass untouched.
    for (int i = 0; i < n; ++i)
        x[size_t(i)] *= 0.05f;
    // Clearing drops the level remembered from the loud pass, which could otherwise still reduce
    // the gain. The input now peaks at 0.2, and the exact comparison below demands a gain of
    // exactly 1 from the first sample on.
    p.clear_buffers();
    p.process_block(DistKind::PORRIDGE, y.data(), x.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(y[size_t(i)], x[size_t(i)]);
}

TEST(DistShapes, AttractAndRandWalkStayBoundedOnLoudInput)
{
    DistTypeProc p;
    p.set_sample_freq(4 * 44100.0f);
    p.clear_buffers();
    const int n = 16384;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> x(static_cast<size_t>(n));
    std::vector<float> y(static_cast<size_t>(n));
    for (float& v : x)
        v = 8 * ud(rng);
    p.process_block(DistKind::RANDWALK, y.data(), x.data(), n);
    for (float v : y)
        EXPECT_LE(std::fabs(v), 1.0f);
    p.process_block(DistKind::ATTRACT, y.data(), x.data(), n);
    for (float v : y)
    {
        EXPECT_TRUE(std::isfinite(v));
        // The input peaks at 8, and the output may exceed that by 4 at most.
        EXPECT_LE(std::fabs(v), 8.0f + 4.0f);
    }
}

// Label -> third distortion's type (or -1), double distortion's type, and the curve.
struct LabelRow
{
    const char* label;
    // -1 marks a type that the third distortion lacks. Only "Slew rate" is such a row, so from
    // "Lopsided" on these numbers run one behind those of the double distortion (12 against 13).
    int dist3;
    int dist2;
    DistKind kind2;
};

const LabelRow label_rows[] = {
    { "Arcsinh", 0, 0, DistKind::ARCSINH_256 },   { "Asym 1", 1, 1, DistKind::ASYM_1 },
    { "Prog 1", 2, 2, DistKind::PROG_1 },          { "Prog 2", 3, 3, DistKind::PROG_2 },
    { "Prog 3", 4, 4, DistKind::PROG_3 },          { "Sudden", 5, 5, DistKind::SUDDEN },
    { "Hardclip", 6, 6, DistKind::HARDCLIP },      { "Puncher 1", 7, 7, DistKind::PUNCHER_1 },
    { "Puncher 2", 8, 8, DistKind::PUNCHER_2 },    { "Puncher 3", 9, 9, DistKind::PUNCHER_3 },
    { "Overshoot", 10, 10, DistKind::OVERSHOOT },  { "Bitcrush", 11, 11, DistKind::BITCRUSH },
    { "Slew rate", -1, 12, DistKind::SLEW_RATE },  { "Lopsided", 12, 13, DistKind::LOPSIDED },
    { "Porridge", 13, 14, DistKind::PORRIDGE },    { "SmartE 1", 14, 15, DistKind::SMARTE_1 },
    { "SmartE 2", 15, 16, DistKind::SMARTE_2 },    { "Attract", 16, 17, DistKind::ATTRACT },
    { "RandWalk", 17, 18, DistKind::RANDWALK },    { "Sq Root", 18, 19, DistKind::SQ_ROOT },
    { "Belt", 19, 20, DistKind::BELT },            { "Bad mood", 20, 21, DistKind::BAD_MOOD },
    { "Bounce", 21, 22, DistKind::BOUNCE },        { "Light 1", 22, 23, DistKind::LIGHT_1 },
    { "Light 2", 23, 24, DistKind::LIGHT_2 },      { "Light 3", 24, 25, DistKind::LIGHT_3 },
    { "Tanh", 25, 26, DistKind::TANH },            { "Tanh+lin", 26, 27, DistKind::TANH_LIN },
    { "Break", 27, 28, DistKind::BREAK },          { "Asym 2", 28, 29, DistKind::ASYM_2 },
};

TEST(DistShapes, TypeNumbersOfBothUnitsFollowTheLabelTable)
{
    for (const LabelRow& r : label_rows)
    {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(vad::pi::dist2::DistoStage::kind_of(r.dist2), r.kind2);
        if (r.dist3 >= 0)
        {
            // The third distortion's arcsinh is asinh(4x) / 4 over +-20.
            const DistKind k3 = (r.kind2 == DistKind::ARCSINH_256) ? DistKind::ARCSINH_20 : r.kind2;
            EXPECT_EQ(vad::pi::dist3::Shaper::kind_of(r.dist3), k3);
        }
    }
    // Types beyond the lists copy.
    for (int t : { -1, 29, 40 })
        EXPECT_EQ(vad::pi::dist3::Shaper::kind_of(t), DistKind::COPY);
    // The double distortion has one type more, so its first unused number is 30 where the third
    // distortion's is 29.
    for (int t : { -1, 30, 40 })
        EXPECT_EQ(vad::pi::dist2::DistoStage::kind_of(t), DistKind::COPY);
}

TEST(DistShapes, TableTypesEvaluateTheirShaperAndRandWalkStartsWithTheArctangent)
{
    struct Pair
    {
        DistKind kind;
        ShaperBag::Shape shape;
    };
    // The puncher numbers do not follow the order of the shape names: kinds 1, 2 and 3 use B0, B1
    // and A.
    const Pair pairs[] = {
        { DistKind::ARCSINH_256, ShaperBag::Shape_ASINH }, { DistKind::ARCSINH_20, ShaperBag::Shape_ASINH_4 },
        { DistKind::PROG_1, ShaperBag::Shape_PROG_1 },     { DistKind::PROG_2, ShaperBag::Shape_PROG_2 },
        { DistKind::PUNCHER_1, ShaperBag::Shape_PUNCHER_B0 }, { DistKind::PUNCHER_2, ShaperBag::Shape_PUNCHER_B1 },
        { DistKind::PUNCHER_3, ShaperBag::Shape_PUNCHER_A }, { DistKind::OVERSHOOT, ShaperBag::Shape_OVERSHOOT },
        { DistKind::LOPSIDED, ShaperBag::Shape_LOPSIDED }, { DistKind::SMARTE_1, ShaperBag::Shape_SMARTE_1 },
        { DistKind::SMARTE_2, ShaperBag::Shape_SMARTE_2 }, { DistKind::TANH, ShaperBag::Shape_TANH },
        { DistKind::TANH_LIN, ShaperBag::Shape_TANH_LIN }, { DistKind::BREAK, ShaperBag::Shape_BREAK },
        { DistKind::ASYM_2, ShaperBag::Shape_ASYM_2 },
    };
    DistTypeProc p;
    std::vector<float> x(std::begin(inputs), std::end(inputs));
    std::vector<float> y(x.size());
    for (const Pair& pr : pairs)
    {
        // One processor serves all the pairs without a clear in between, and each output has to
        // equal a lookup of its own input alone, so these kinds must carry nothing over from
        // earlier samples or kinds. Inputs as large as 1e5 also have to be handled just as eval
        // handles them.
        p.process_block(pr.kind, y.data(), x.data(), int(x.size()));
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(y[i], p.use_bag().use_table(pr.shape).eval(x[i]));
    }
    p.process_block(DistKind::COPY, y.data(), x.data(), int(x.size()));
    EXPECT_EQ(y, x);
}

} // namespace dist_shapes_test

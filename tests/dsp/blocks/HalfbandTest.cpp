/*
 * Checks the half-band chain from the bottom up: the coefficients the designer returns, the
 * two-path phase filter that uses them, and the 4x up- and down-sampler pair. design() supplies
 * the coefficients, which are set before samples are processed, and their count has to match the
 * filter's template argument. The filters are recursive and start from silence, so amplitude and
 * phase are measured in the second half of a long run, once the start has died away. Exact
 * comparisons are kept for pure delays and for splits of the same input.
 */
#include "BlocksTestUtil.h"
#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/QuadraturePhaseSse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using blocks_test::PI;

using blocks_test::design;

} // namespace

TEST(HalfbandDesigner, ThreeCoefficientsMatchTheReferenceValues)
{
    const std::vector<double> c = design(3, 0.225513);
    EXPECT_NEAR(c[0], 0.0751347, 1e-6);
    EXPECT_NEAR(c[1], 0.2986769, 1e-6);
    EXPECT_NEAR(c[2], 0.6959737, 1e-6);
}

TEST(HalfbandDesigner, CoefficientsAreAscendingInsideTheUnitInterval)
{
    struct Case { int n; double tbw; };
    const Case cases[] = {{3, 0.225513}, {8, 0.0159287}, {3, 0.255}, {8, 0.01},
                          {4, 0.01}, {8, 0.001}, {16, 5e-05}, {32, 5e-05}};
    for (const Case &cs : cases)
    {
        const std::vector<double> c = design(cs.n, cs.tbw);
        for (int i = 0; i < cs.n; ++i)
        {
            EXPECT_GT(c[size_t(i)], 0.0) << cs.n << " " << cs.tbw;
            EXPECT_LT(c[size_t(i)], 1.0);
            // The strict order also rules out two equal coefficients. The first one has no
            // neighbour below it to compare with.
            if (i > 0)
            {
                EXPECT_GT(c[size_t(i)], c[size_t(i - 1)]);
            }
        }
    }
}

// Sends an impulse through a filter whose coefficients are all zero, which leaves just the
// structure's own delay and sign. For NC = 8 there are four sections of two samples per path plus
// two for the pipeline: the pulses come out at 10 and 11, with sign +1 because four inversions
// cancel.
template <int NC>
void check_zero_coefs_delay()
{
    halfband::QuadraturePhaseSse<NC> q;
    std::vector<double> zero(NC, 0.0);
    q.set_coefs(zero.data());
    q.clear_buffers();
    std::vector<float> in(64, 0.0f), o0(64), o1(64);
    in[0] = 1;
    q.process_block(o0.data(), o1.data(), in.data(), 64);
    // Every section is -z^-2: NC/2 sections per path, plus the 2-sample pipeline, and the
    // odd path starts one sample late.
    const int d0 = NC + 2;
    const float sign = ((NC / 2) & 1) ? -1.0f : 1.0f;
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(o0[size_t(i)], i == d0 ? sign : 0.0f) << NC << " " << i;
        EXPECT_EQ(o1[size_t(i)], i == d0 + 1 ? sign : 0.0f) << NC << " " << i;
    }
}

TEST(QuadraturePhaseSse, ZeroCoefficientsGivePureDelaysOfTenAndElevenForEight)
{
    check_zero_coefs_delay<4>();
    check_zero_coefs_delay<8>();
    check_zero_coefs_delay<16>();
    check_zero_coefs_delay<32>();
}

// Feeds steady sines and measures how far the two outputs are from a sine and cosine pair of
// amplitude 1. tol bounds both the envelope error and the mean product.
template <int NC>
void check_quadrature(double tbw, double tol)
{
    const std::vector<double> c = design(NC, tbw);
    halfband::QuadraturePhaseSse<NC> q;
    q.set_coefs(c.data());
    q.clear_buffers();
    for (double f : {0.05, 0.12, 0.25, 0.4})
    {
        const int n = 16384;
        std::vector<float> in(n), o0(n), o1(n);
        for (int i = 0; i < n; ++i) { in[size_t(i)] = float(std::sin(2 * PI * f * i)); }
        // Odd block lengths exercise the single-sample paths.
        int pos = 0;
        for (int len : {1, 7, 64, 3})
        {
            q.process_block(o0.data() + pos, o1.data() + pos, in.data() + pos, len);
            pos += len;
        }
        // The four short blocks cover 75 samples, so the remaining 16309 form another odd-length
        // block, this time starting at an odd position.
        q.process_block(o0.data() + pos, o1.data() + pos, in.data() + pos, n - pos);
        // Quadrature: out_0 leads out_1 by 90 degrees with equal magnitude, so
        // out_0^2 + out_1^2 is constant (1) and the correlation is zero.
        double worst = 0, corr = 0;
        for (int i = n / 2; i < n; ++i)
        {
            worst = std::max(worst, std::fabs(double(o0[size_t(i)]) * o0[size_t(i)]
                                              + double(o1[size_t(i)]) * o1[size_t(i)] - 1.0));
            corr += double(o0[size_t(i)]) * o1[size_t(i)];
        }
        EXPECT_LT(worst, tol) << NC << " f " << f;
        EXPECT_LT(std::fabs(corr) / (n / 2), tol);
    }
}

TEST(QuadraturePhaseSse, DesignedPairsAreInQuadrature)
{
    // Fewer coefficients leave a larger phase ripple over the same band.
    check_quadrature<4>(0.01, 0.05);
    check_quadrature<8>(0.001, 0.01);
    check_quadrature<16>(5e-05, 0.002);
    check_quadrature<32>(5e-05, 0.002);
}

TEST(QuadraturePhaseSse, EmptyBlockChangesNothingAndBlockEqualsSamples)
{
    const std::vector<double> c = design(8, 0.01);
    halfband::QuadraturePhaseSse<8> a, b;
    a.set_coefs(c.data());
    b.set_coefs(c.data());
    float dummy = 0;
    // Only a gets the empty block. If that moved the filter's state, a would no longer agree with
    // b, which takes the same 101 samples singly.
    a.process_block(&dummy, &dummy, &dummy, 0);
    std::vector<float> in(101), a0(101), a1(101);
    for (int i = 0; i < 101; ++i) { in[size_t(i)] = float(std::sin(0.3 * i) + 0.2 * std::cos(1.7 * i)); }
    a.process_block(a0.data(), a1.data(), in.data(), 101);
    for (int i = 0; i < 101; ++i)
    {
        float y0, y1;
        b.process_sample(y0, y1, in[size_t(i)]);
        EXPECT_EQ(y0, a0[size_t(i)]);
        EXPECT_EQ(y1, a1[size_t(i)]);
    }
}

TEST(Oversampler4x, RoundTripPassesTheBandAndUpsamplerRejectsImages)
{
    struct Set { double tbw42; double tbw21; };
    const Set sets[] = {{0.225513, 0.0159287}, {0.255, 0.01}};
    for (const Set &st : sets)
    {
        const std::vector<double> c42 = design(3, st.tbw42);
        const std::vector<double> c21 = design(8, st.tbw21);
        vad::dsp::iir::Upsampler4xSimd<3, 8> us;
        vad::dsp::iir::Downsampler4xSimd<3, 8> ds;
        us.set_coefs(c42.data(), c21.data());
        ds.set_coefs(c42.data(), c21.data());
        us.clear_buffers();
        ds.clear_buffers();
        const int n = 8192;
        const double f = 0.1; // of the base rate
        std::vector<float> in(n), up(4 * n), back(n);
        for (int i = 0; i < n; ++i) { in[size_t(i)] = float(std::sin(2 * PI * f * i)); }
        us.process_block(up.data(), in.data(), n);
        ds.process_block(back.data(), up.data(), n);
        // Amplitudes from the RMS (sample peaks of a sine miss its crest).
        double pk_up = 0, pk_back = 0;
        for (int i = n / 2; i < n; ++i)
        {
            pk_back += double(back[size_t(i)]) * back[size_t(i)];
        }
        for (int i = 2 * n; i < 4 * n; ++i)
        {
            pk_up += double(up[size_t(i)]) * up[size_t(i)];
        }
        // Up to here these held sums of squares. A sine of amplitude A has mean square A^2 / 2,
        // hence the factor 2 under the root. The delay through the filters has no effect on this
        // measure.
        pk_back = std::sqrt(2 * pk_back / (n / 2));
        pk_up = std::sqrt(2 * pk_up / (2 * n));
        EXPECT_NEAR(pk_up, 1.0, 0.01);
        EXPECT_NEAR(pk_back, 1.0, 0.01);
        // Image rejection: correlate the 4x signal with the first image at 1 - f.
        double re = 0, im = 0;
        for (int i = 2 * n; i < 4 * n; ++i)
        {
            // The image is at 0.9 of the base rate, which is 0.9 / 4 = 0.225 cycles per sample of
            // the 4x signal. Summing against both cosine and sine makes the result independent of
            // the image's phase.
            const double w = 2 * PI * (1 - f) / 4 * i;
            re += up[size_t(i)] * std::cos(w);
            im += up[size_t(i)] * std::sin(w);
        }
        // Twice the correlation over the 2n samples used is the amplitude, so the limit of 1e-3 is
        // 60 dB below the unit tone.
        const double img = 2 * std::sqrt(re * re + im * im) / (2 * n);
        EXPECT_LT(img, 1e-3);
    }
}

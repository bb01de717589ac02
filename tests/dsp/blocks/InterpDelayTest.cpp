#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReader.h"
#include "dsp/interp/InterpolatorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vad::dsp;
using vbase::FixedPoint;

TEST(Interpolators, FractionZeroReturnsTheReferenceSampleExactly)
{
    const float src[8] = {0.3f, -1.7f, 2.25f, 4.0f, -0.5f, 1.0f, 7.0f, 3.0f};
    rspl::InterpolatorHermite43 herm;
    rspl::InterpolatorLerp lerp;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(herm.process_sample(src, FixedPoint::from_parts(i, 0), FixedPoint()), src[i + 1]);
        EXPECT_EQ(lerp.process_sample(src, FixedPoint::from_parts(i, 0), FixedPoint()), src[i]);
    }
}

TEST(Interpolators, HermiteReproducesCubicsAndLerpReproducesLines)
{
    // A cubic through 4 points is reproduced only by Lagrange; Hermite 4-3 is exact on
    // quadratics, linear interpolation on lines.
    std::vector<float> quad(8), line(8);
    for (int i = 0; i < 8; ++i)
    {
        quad[size_t(i)] = 0.5f * i * i - 2.0f * i + 1.0f;
        line[size_t(i)] = 3.0f * i - 1.0f;
    }
    rspl::InterpolatorHermite43 herm;
    rspl::InterpolatorLerp lerp;
    for (double x : {0.25, 0.5, 0.9})
    {
        const FixedPoint p = FixedPoint::from_double(2 + x);
        const double xx = 3 + x; // Hermite value lies between src[i+1] and src[i+2]
        EXPECT_NEAR(herm.process_sample(quad.data(), p, FixedPoint()), 0.5 * xx * xx - 2 * xx + 1, 1e-5);
        EXPECT_NEAR(lerp.process_sample(line.data(), p, FixedPoint()), 3 * (2 + x) - 1, 1e-5);
    }
}

TEST(Interpolators, UnitRateCopiesAndBlockStopsAtTheSourceEnd)
{
    std::vector<float> src(16);
    for (int i = 0; i < 16; ++i)
    {
        src[size_t(i)] = float(i * i);
    }
    float out[32] = {};
    float *dst[1] = {out};
    const float *s[1] = {src.data()};
    rspl::InterpolatorHermite43 herm;
    herm.start(1);
    const FixedPoint one = FixedPoint::from_parts(1, 0);
    const int n = herm.process_block(dst, s, 0, FixedPoint::from_parts(2, 0), 32, 0, 16, one, FixedPoint());
    // Index 2..12 are valid windows (index <= end - 4): 11 samples.
    EXPECT_EQ(n, 11);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(out[i], src[size_t(i + 3)]);
    }
    rspl::InterpolatorLerp lerp;
    lerp.start(1);
    const int m = lerp.process_block(dst, s, 0, FixedPoint::from_parts(5, 0), 32, 0, 16, one, FixedPoint());
    EXPECT_EQ(m, 10); // index 5..14
    for (int i = 0; i < m; ++i)
    {
        EXPECT_EQ(out[i], src[size_t(i + 5)]);
    }
    // A first sample whose successor leaves the range still gets written.
    EXPECT_EQ(herm.process_block(dst, s, 0, FixedPoint::from_parts(12, 0), 32, 0, 16, one, FixedPoint()), 1);
}

// One channel at a steady unit rate takes its own loop; two channels take the stepping one. Both
// must give the same samples and stop after the same count at every edge of the ranges.
TEST(Interpolators, HermiteSteadyRateMatchesTheSteppingLoopAtEveryEdge)
{
    std::vector<float> src(40);
    for (int i = 0; i < 40; ++i)
    {
        src[size_t(i)] = std::sin(0.7f * float(i)) + 0.01f * float(i * i);
    }
    const struct
    {
        int index;
        uint32_t frac;
        int pos_dest;
        int end_dest;
        int beg_src;
        int end_src;
    } cases[] = {
        {2, 0x40000000u, 0, 32, 0, 40},   // the output fills first
        {2, 0x9abcdef0u, 3, 64, 0, 20},   // the source ends first
        {16, 0x10000000u, 0, 64, 0, 20},  // the last window exactly
        {17, 0x10000000u, 0, 64, 0, 20},  // past the last window: one sample all the same
        {5, 0x80000000u, 7, 7, 0, 40},    // no room left: one sample all the same
        {1, 0x20000000u, 0, 16, 5, 40},   // the next index lies before the start: one sample
        {4, 0x20000000u, 0, 16, 5, 40},   // the next index is the start: it runs on
    };
    const FixedPoint one = FixedPoint::from_parts(1, 0);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.pos_dest << ".." << c.end_dest << " src " << c.beg_src
                                        << ".." << c.end_src);
        std::vector<float> a(80, -7.0f), b0(80, -7.0f), b1(80, -7.0f);
        float *dst_a[1] = {a.data()};
        float *dst_b[2] = {b0.data(), b1.data()};
        const float *s1[1] = {src.data()};
        const float *s2[2] = {src.data(), src.data()};
        const FixedPoint pos = FixedPoint::from_parts(c.index, c.frac);
        rspl::InterpolatorHermite43 steady, stepping;
        steady.start(1);
        stepping.start(2);
        const int na = steady.process_block(dst_a, s1, c.pos_dest, pos, c.end_dest, c.beg_src, c.end_src, one,
                                            FixedPoint());
        const int nb = stepping.process_block(dst_b, s2, c.pos_dest, pos, c.end_dest, c.beg_src, c.end_src, one,
                                              FixedPoint());
        EXPECT_EQ(na, nb);
        EXPECT_EQ(a, b0);
    }
}

TEST(Interpolators, LagrangeTapsAreIdentityAtZeroAndSumToOne)
{
    float h[4];
    rspl::InterpFirMakerLagrange4<float>::make_interpolator(h, 0.0f);
    EXPECT_FLOAT_EQ(h[0], 0);
    EXPECT_FLOAT_EQ(h[1], 1);
    EXPECT_FLOAT_EQ(h[2], 0);
    EXPECT_FLOAT_EQ(h[3], 0);
    for (float f = 0; f < 1; f += 0.0625f)
    {
        rspl::InterpFirMakerLagrange4<float>::make_interpolator(h, f);
        EXPECT_NEAR(h[0] + h[1] + h[2] + h[3], 1.0f, 1e-6f);
        // Exact on a cubic: value at k + 1 + f of s[j] = j^3.
        const float v = h[0] * 0 + h[1] * 1 + h[2] * 8 + h[3] * 27;
        EXPECT_NEAR(v, std::pow(1 + f, 3), 1e-5);
    }
}

class DelayLineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line.set_interpolator(herm);
        line.set_sample_freq(44100, 0);
        line.set_max_delay_time(1.0);
    }
    // Pushes an impulse after `pre` zeros.
    rspl::InterpolatorHermite43 herm;
    dly::DelayLine line;
};

TEST_F(DelayLineFixture, RingIsSizedFromRateDelayAndInterpolator)
{
    EXPECT_EQ(line.get_ring_len(), 65536);
    EXPECT_DOUBLE_EQ(line.get_min_delay_time(), 4.0 / 44100);
    EXPECT_EQ(line.estimate_max_one_shot_proc_w_feedback(100.0 / 44100), 97);
}

TEST_F(DelayLineFixture, IntegerAndFractionalDelaysReadTheRightPositions)
{
    struct Case
    {
        double delay_spl;
        int peak;        // where the impulse appears
        float expected;  // its value there
    };
    const Case cases[] = {{10, 10, 1.0f}, {37, 37, 1.0f}, {100, 100, 1.0f}};
    for (const Case &c : cases)
    {
        line.clear_buffers();
        std::vector<float> in(256, 0.0f), out(256, 0.0f);
        in[0] = 1;
        // Read after writing the whole block: pos_in_block = -n.
        line.push_block(in.data(), 256);
        line.read_block(out.data(), 256, c.delay_spl / 44100, c.delay_spl / 44100, -256);
        EXPECT_NEAR(out[size_t(c.peak)], c.expected, 1e-6) << c.delay_spl;
        EXPECT_NEAR(out[size_t(c.peak + 1)], 0.0f, 1e-6);
    }
    // Half a sample: the Hermite kernel puts 0.5625 on the two neighbours.
    line.clear_buffers();
    std::vector<float> in(256, 0.0f), out(256, 0.0f);
    in[0] = 1;
    line.push_block(in.data(), 256);
    line.read_block(out.data(), 256, 20.5 / 44100, 20.5 / 44100, -256);
    EXPECT_NEAR(out[20], 0.5625f, 1e-5);
    EXPECT_NEAR(out[21], 0.5625f, 1e-5);
    EXPECT_NEAR(out[19], -0.0625f, 1e-5);
}

TEST_F(DelayLineFixture, ReadsAcrossTheRingWrapUseTheMirror)
{
    // Fill a ramp so that reads straddle the ring end many times.
    std::vector<float> blk(64);
    std::vector<float> out(64);
    long t = 0;
    float worst = 0;
    for (int b = 0; b < 1100; ++b)
    {
        for (float &v : blk)
        {
            v = float(std::sin(0.001 * double(t++)));
        }
        line.push_block(blk.data(), 64);
        line.read_block(out.data(), 64, 500.0 / 44100, 500.0 / 44100, -64);
        for (int i = 0; i < 64; ++i)
        {
            const long src_t = t - 64 + i - 500;
            if (src_t >= 0)
            {
                worst = std::max(worst, std::fabs(out[size_t(i)] - float(std::sin(0.001 * double(src_t)))));
            }
        }
    }
    EXPECT_LT(worst, 1e-5f);
}

TEST_F(DelayLineFixture, ReaderGlidesWithinTheSpeedRangeAndCrossfadesOutside)
{
    float scratch[64];
    dly::DelayLineReader rd;
    rd.set_delay_line(line);
    rd.set_tmp_buf(scratch, 64);
    rd.set_delay_time(100.0 / 44100, 0); // length 0: always a cross-fade
    EXPECT_TRUE(rd.is_crossfading());
    std::vector<float> out(64);
    rd.read_data(out.data(), 64);
    EXPECT_FALSE(rd.is_in_transition());
    EXPECT_DOUBLE_EQ(rd.get_delay_time(), 100.0 / 44100);

    struct Case
    {
        double new_dly_spl;
        int len;
        bool xfade;
    };
    // r = (old - new) * fs / len + 1 must lie in [-2, 2].
    const Case cases[] = {{132, 64, false}, {36, 64, false}, {35, 64, true}, {290, 64, false},
                          {300, 64, true}, {101, 0, true}};
    for (const Case &c : cases)
    {
        rd.set_delay_time(100.0 / 44100, 0);
        rd.read_data(out.data(), 64);
        rd.set_delay_time(c.new_dly_spl / 44100, c.len);
        EXPECT_EQ(rd.is_crossfading(), c.xfade) << c.new_dly_spl;
    }
}

TEST_F(DelayLineFixture, GlideMovesTheReadPositionLinearly)
{
    // A ramp input x[t] = t read with a delay gliding from 100 to 164 over 64 samples
    // gives the position t - d(t): slope 0 (speed ratio 0).
    dly::DelayLineReader rd;
    float scratch[64];
    rd.set_delay_line(line);
    rd.set_tmp_buf(scratch, 64);
    std::vector<float> blk(64), out(64);
    float t = 0;
    for (int b = 0; b < 8; ++b)
    {
        for (float &v : blk) { v = t++; }
        line.push_block(blk.data(), 64);
    }
    rd.set_delay_time(100.0 / 44100, 0);
    for (float &v : blk) { v = t++; }
    line.push_block(blk.data(), 64);
    rd.read_data(out.data(), 64, -64);
    rd.set_delay_time(164.0 / 44100, 64);
    EXPECT_FALSE(rd.is_crossfading());
    for (float &v : blk) { v = t++; }
    line.push_block(blk.data(), 64);
    rd.read_data(out.data(), 64, -64);
    for (int i = 1; i < 64; ++i)
    {
        EXPECT_NEAR(out[size_t(i)] - out[size_t(i - 1)], 0.0f, 1e-3f);
    }
}

TEST_F(DelayLineFixture, CrossfadeWithoutLentScratchStillFinishes)
{
    dly::DelayLineReader rd;
    rd.set_delay_line(line);
    rd.set_delay_time(50.0 / 44100, 0);
    rd.set_crossfade(200, nullptr);
    rd.set_delay_time(400.0 / 44100, 0);
    std::vector<float> out(512);
    rd.read_data(out.data(), 512);
    EXPECT_FALSE(rd.is_in_transition());
}

TEST_F(DelayLineFixture, RequestDuringCrossfadeWaitsAndStartsAfterIt)
{
    float scratch[64];
    dly::DelayLineReader rd;
    rd.set_delay_line(line);
    rd.set_tmp_buf(scratch, 64);
    rd.set_delay_time(100.0 / 44100, 0);
    std::vector<float> out(64);
    rd.read_data(out.data(), 10);
    EXPECT_TRUE(rd.is_crossfading());
    rd.set_delay_time(2000.0 / 44100, 0);
    rd.read_data(out.data(), 54); // first fade ends, the waiting one starts
    EXPECT_DOUBLE_EQ(rd.get_delay_time(), 100.0 / 44100);
    EXPECT_TRUE(rd.is_crossfading());
    rd.read_data(out.data(), 64);
    EXPECT_DOUBLE_EQ(rd.get_delay_time(), 2000.0 / 44100);
}

TEST(RingBufVectorizer, PiecesStopAtEveryCursorWrap)
{
    dly::RingBufVectorizer v;
    const int curs[2] = {15, 3};
    v.start(16, 20, curs, 2);
    std::vector<int> pieces;
    while (v.is_rem_elt())
    {
        pieces.push_back(v.get_seg_len());
        v.next();
    }
    // Cursor 0 at 15 wraps after 1; then cursor 1 (now 4) and cursor 0 (0) ...
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0], 1);
    int sum = 0;
    for (int p : pieces)
    {
        sum += p;
    }
    EXPECT_EQ(sum, 20);
}

/*
 * Feeds synthetic signals through a limiter and two distortion shapers and compares the outputs
 * with closed formulas, bounds or a second instance. Every processor keeps state between calls, so
 * a test that needs a fresh start builds its own object and sets the rate or level before the
 * first block. Exact comparisons are used where the output must be bit-identical, tolerances where
 * rounding enters.
 */
#include "dsp/shaper/DistAttract.h"
#include "dsp/shaper/LimiterRms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vad::dsp;

TEST(LimiterRms, QuietSignalPassesBitForBit)
{
    dyn::LimiterRms lim;
    lim.set_sample_freq(48000);
    lim.set_level(0.5f);
    std::vector<float> in(1000), out(1000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The peak of 0.4 stays below the level of 0.5, so the RMS can't reach it and no gain
        // change may touch a sample.
        in[i] = 0.4f * float(std::sin(0.05 * double(i)));
    }
    lim.process_block(out.data(), in.data(), int(in.size()));
    EXPECT_EQ(in, out);
}

TEST(LimiterRms, LoudConstantSettlesAtTheLevelWithItsSign)
{
    for (float a : {3.0f, -2.0f})
    {
        dyn::LimiterRms lim;
        lim.set_level(0.5f);
        std::vector<float> in(2000, a), out(2000);
        lim.process_block(out.data(), in.data(), 2000);
        // The limit applies to the magnitude: an input of -2 must settle at -0.5. The allowed
        // error is about 0.00037 here and 0.0005 three samples earlier.
        EXPECT_NEAR(out.back(), std::copysign(0.5f, a), 0.5f * 1.5f / 4096 * 2);
        EXPECT_NEAR(out[1999 - 3], std::copysign(0.5f, a), 0.5f * 1e-3f);
    }
}

TEST(LimiterRms, BlockSplitDoesNotChangeTheOutput)
{
    std::mt19937 rng(3);
    std::normal_distribution<float> nd(0, 2);
    std::vector<float> in(600), a(600), b(600);
    for (float &v : in) { v = nd(rng); }
    dyn::LimiterRms l1, l2;
    l1.process_block(a.data(), in.data(), 600);
    // The three calls cover 256 + 256 + 88 = 600 samples, so l2 has to carry its state over both
    // joins to match l1 exactly.
    l2.process_block(b.data(), in.data(), 256);
    l2.process_block(b.data() + 256, in.data() + 256, 256);
    l2.process_block(b.data() + 512, in.data() + 512, 88);
    EXPECT_EQ(a, b);
    EXPECT_NEAR(l1.get_coef(), 0.02242102f, 1e-7f);
}

TEST(DistAttract, UnattractedOutputIsTheBentInput)
{
    shape::DistAttract d;
    d.set_sample_freq(44100);
    const float xs[] = {0.0005f, 0.3f, -0.7f, 1.5f, -1.9f, 0.0f};
    for (float x : xs)
    {
        float y;
        d.process_block(&y, &x, 1);
        // Inputs of 0.0005 and 0 must come out unchanged, so they are compared exactly.
        if (std::fabs(x) < 0.001f)
        {
            EXPECT_EQ(y, x);
        }
        else
        {
            // For x = 0.3, k = 1 - 1 / 2.2 = 0.545 and the expected output is 0.545 + 0.3 * 0.455
            // = 0.682: the sign of x blended with x itself.
            const float k = 1 - 1 / (4 * std::fabs(x) + 1);
            const float t = x < 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(y, t * k + x * (1 - k), 1e-6f) << x;
        }
    }
}

TEST(DistAttract, LargeInputSwingsAndStaysBounded)
{
    shape::DistAttract d;
    d.set_sample_freq(44100);
    std::vector<float> in(44100, 3.0f), out(44100);
    d.process_block(out.data(), in.data(), 44100);
    float lo = 1e9f, hi = -1e9f;
    for (float v : out)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // std::min and std::max as called here keep the old bound when v is NaN, so a NaN would go
        // unnoticed without this check.
        ASSERT_TRUE(std::isfinite(v));
    }
    // The swing passes both thresholds (direction flips) and stays near them.
    EXPECT_GT(hi, 2.0f);
    EXPECT_LT(lo, -2.0f);
    EXPECT_LT(hi, 4.0f);
}

TEST(DistRandWalk, SegmentLengthsAndConstantInputRamp)
{
    shape::DistRandWalk w;
    w.set_sample_freq(44100);
    w.clear_buffers();
    const float c = 0.8f;
    std::vector<float> in(4000, c), out(4000);
    w.process_block(out.data(), in.data(), 4000);
    EXPECT_EQ(out[0], 0.0f);
    // The first segment heads for the mean of one sample (c): monotone ramp to c, then flat.
    int first_end = 1;
    // The index bound ends the search if the ramp doesn't reach c; the length check below then
    // fails.
    while (first_end < 4000 && std::fabs(out[size_t(first_end)] - c) > 1e-5f)
    {
        ++first_end;
    }
    EXPECT_GE(first_end, 5);
    EXPECT_LE(first_end, 77);
    for (int i = first_end; i < 4000; ++i)
    {
        EXPECT_NEAR(out[size_t(i)], c, 1e-4f);
    }
}

TEST(DistRandWalk, SegmentsLieBetweenQuarterAndFourTimesTheScale)
{
    shape::DistRandWalk w;
    w.set_sample_freq(44100);
    // A square input makes the breaks visible as slope changes.
    std::vector<float> in(100000), out(100000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The sign flips every 7 samples: indices 0 to 6 give -1, 7 to 13 give +1.
        in[i] = ((i / 7) & 1) ? 1.0f : -1.0f;
    }
    w.process_block(out.data(), in.data(), int(in.size()));
    int run = 1, min_run = 1 << 30, max_run = 0;
    for (size_t i = 2; i < out.size(); ++i)
    {
        const float s0 = out[i - 1] - out[i - 2];
        const float s1 = out[i] - out[i - 1];
        // Within a straight segment successive steps are equal up to rounding, so a larger
        // difference marks a break. The run still open at the end is not counted, because the
        // block may have cut it short.
        if (std::fabs(s1 - s0) > 1e-5f)
        {
            min_run = std::min(min_run, run);
            max_run = std::max(max_run, run);
            run = 1;
        }
        else
        {
            ++run;
        }
    }
    EXPECT_GE(min_run, 5);
    EXPECT_LE(max_run, 77);
}

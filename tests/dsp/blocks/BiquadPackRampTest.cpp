/*
 * Tests how BiquadPackSimd glides its coefficients when a stage is given new ones. Three tests use
 * pure gains on a constant input of 1, so each output sample shows the gain in force; the last
 * compares a ramp between real filters with a scalar biquad stepped by hand. The pack keeps its
 * ramp position between calls to run, and the tests use this to stop part way through a ramp.
 */
#include "BlocksTestUtil.h"

#include "dsp/iir/Biquad.h"
#include "dsp/iir/BiquadPackSimd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vad::dsp;

namespace
{

// Only b0 is set, so these stages have no memory and the output is simply the input times the
// gain.
const float gain3_b[3] = {3, 0, 0};
const float gain_a[3] = {1, 0, 0};

// Runs channel 0 of a one-channel pack over x in blocks of blk.
std::vector<float> run(iir::BiquadPackSimd &pack, std::vector<float> x, int blk)
{
    // x is the function's own copy, so filtering in place leaves the caller's signal intact. The
    // last block is shortened to what remains.
    for (int pos = 0; pos < int(x.size()); pos += blk)
    {
        float *p = x.data() + pos;
        pack.process_block(&p, &p, std::min(blk, int(x.size()) - pos));
    }
    return x;
}

} // namespace

TEST(BiquadPackSimdRamp, GainGlidesLinearlyToTheTargetWhateverTheBlockSplit)
{
    struct Case
    {
        int ramp_len;
        int blk;
    };
    // The cases cover a block equal to the ramp, blocks that do not divide it, single samples, a
    // ramp longer than a block and a ramp of one sample.
    const Case cases[] = {{64, 64}, {64, 10}, {64, 1}, {100, 64}, {1, 64}};
    for (const Case &c : cases)
    {
        iir::BiquadPackSimd pack;
        pack.reserve(3, 1);
        pack.set_ramp_len(c.ramp_len);
        pack.set_biquad(1, 0, gain3_b, gain_a); // stage 1 from identity (gain 1) to gain 3
        EXPECT_TRUE(pack.is_ramping(1, 0));
        const std::vector<float> y = run(pack, std::vector<float>(300, 1.0f), c.blk);
        for (int k = 0; k < 300; ++k)
        {
            // Sample k runs with the coefficients k + 1 steps along the ramp.
            const double g = (k < c.ramp_len) ? 1 + 2.0 * (k + 1) / c.ramp_len : 3;
            // With a ramp of 64 the first sample already has 1 + 2/64 = 1.03125, and sample 63
            // reaches 3.
            ASSERT_NEAR(y[size_t(k)], g, 1e-5) << c.ramp_len << " blk " << c.blk << " at " << k;
        }
        EXPECT_FALSE(pack.is_ramping(1, 0));
        // The ramp ends on the exact target.
        EXPECT_EQ(y.back(), 3.0f);
    }
}

TEST(BiquadPackSimdRamp, ZeroLengthAppliesAtOnceAndNewPacksTakeTheLength)
{
    iir::BiquadPackSimd pack;
    pack.reserve(2, 1);
    // No ramp length has been set yet, so this also checks that the default is to apply at once.
    pack.set_biquad(0, 0, gain3_b, gain_a);
    EXPECT_FALSE(pack.is_ramping(0, 0));
    EXPECT_EQ(run(pack, std::vector<float>(8, 1.0f), 8), std::vector<float>(8, 3.0f));

    pack.set_ramp_len(16);
    pack.reserve(6, 1); // stages 4, 5 live in a new pack
    const float half_b[3] = {0.5f, 0, 0};
    pack.set_biquad(5, 0, half_b, gain_a);
    EXPECT_TRUE(pack.is_ramping(5, 0));
    EXPECT_FALSE(pack.is_ramping(0, 0));
    const std::vector<float> y = run(pack, std::vector<float>(32, 1.0f), 32);
    // Stage 0 keeps its gain of 3 through the second reserve, while stage 5 has taken one of 16
    // steps from 1 to 0.5: 3 * 0.96875 = 2.90625.
    EXPECT_NEAR(y[0], 3 * (1 - 0.5 / 16), 1e-5);
    EXPECT_NEAR(y[15], 1.5, 1e-6);
    EXPECT_NEAR(y[31], 1.5, 1e-6);
}

TEST(BiquadPackSimdRamp, RetargetRestartsFromTheCurrentValuesAndClearEndsTheRamp)
{
    iir::BiquadPackSimd pack;
    pack.reserve(1, 1);
    pack.set_ramp_len(32);
    pack.set_biquad(0, 0, gain3_b, gain_a);
    run(pack, std::vector<float>(16, 1.0f), 16); // half way: gain 2
    const float gain0_b[3] = {0, 0, 0};
    pack.set_biquad(0, 0, gain0_b, gain_a);
    const std::vector<float> y = run(pack, std::vector<float>(40, 1.0f), 40);
    for (int k = 0; k < 40; ++k)
    {
        // The new ramp takes the full 32 samples from gain 2, not just the 16 left over: k = 0
        // gives 1.9375 and k = 31 gives 0.
        const double g = (k < 32) ? 2 - 2.0 * (k + 1) / 32 : 0;
        EXPECT_NEAR(y[size_t(k)], g, 1e-5) << k;
    }
    // A clear in the middle of a ramp lands on the target.
    pack.set_biquad(0, 0, gain3_b, gain_a);
    // Five of 32 steps bring the gain only to about 0.47, so the 3 expected below can only come
    // from the clear.
    run(pack, std::vector<float>(5, 1.0f), 5);
    pack.clear_buffers();
    EXPECT_FALSE(pack.is_ramping(0, 0));
    EXPECT_EQ(run(pack, std::vector<float>(4, 1.0f), 4), std::vector<float>(4, 3.0f));
}

TEST(BiquadPackSimdRamp, RampBetweenFiltersMatchesAScalarBiquadWithTheSameCoefficientSteps)
{
    // Low-pass-ish to high-pass-ish on noise: the ramped pack against a scalar biquad whose
    // coefficients take the same per-sample steps.
    const float b0[3] = {0.2f, 0.4f, 0.2f}, a0[3] = {1, -0.5f, 0.3f};
    const float b1[3] = {0.6f, -1.2f, 0.6f}, a1[3] = {1, 0.4f, 0.2f};
    iir::BiquadPackSimd pack;
    pack.reserve(1, 1);
    // Set before the ramp length, so the first filter is in force from sample 0.
    pack.set_biquad(0, 0, b0, a0);
    pack.set_ramp_len(50);
    const std::vector<float> x = blocks_test::make_noise(200, 21);
    // Twenty samples through the fixed filter fill its history, so the ramp starts with a running
    // state.
    std::vector<float> y = run(pack, std::vector<float>(x.begin(), x.begin() + 20), 20);
    pack.set_biquad(0, 0, b1, a1);
    const std::vector<float> y2 = run(pack, std::vector<float>(x.begin() + 20, x.end()), 64);
    y.insert(y.end(), y2.begin(), y2.end());

    iir::Biquad ref;
    float cb[3] = {b0[0], b0[1], b0[2]}, ca[3] = {a0[0], a0[1], a0[2]};
    for (int i = 0; i < 200; ++i)
    {
        if (i >= 20)
        {
            // Sample 20 takes step 1 of 50, sample 69 takes step 50, and later samples stay on the
            // target.
            const int k = std::min(i - 20 + 1, 50);
            for (int j = 0; j < 3; ++j)
            {
                cb[j] = b0[j] + (b1[j] - b0[j]) * float(k) / 50;
                ca[j] = a0[j] + (a1[j] - a0[j]) * float(k) / 50;
            }
        }
        ref.set_z_eq(cb, ca);
        float v = x[size_t(i)];
        // One sample per call lets the coefficients change every sample while ref carries its
        // history along.
        ref.process_block(&v, &v, 1);
        EXPECT_NEAR(y[size_t(i)], v, 1e-4) << i;
    }
}

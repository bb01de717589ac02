/*
 * Tests a single damped comb against its difference equation, then a whole two-channel core for
 * the timing of its first echoes and for the way its tail ends. tune() gives both channels their
 * line lengths and gains, and the core tests call it before audio goes in. Blocks are processed in
 * place, so input and output share one buffer. The delay lines carry their contents from block to
 * block, which is why the splits, the long decay and the clear are worth checking.
 */
#include "BlocksTestUtil.h"

#include "dsp/reverb/FreeverbCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace vad::dsp::spat::fv;

namespace
{

// The Freeverb tuning at 44100 Hz; the right channel's combs are 23 samples longer.
constexpr int comb_len[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int apf_len[4] = {556, 441, 341, 225};
constexpr int stereo_spread = 23;

// m stretches the lines by a whole factor. The spread is scaled along with the comb: at m = 2 the
// right channel's first comb is 2 * (1116 + 23) = 2278 samples. The all-passes get the same
// lengths on both channels.
void tune(FreeverbCore &core, int m, float fb, float damp)
{
    for (int c = 0; c < 2; ++c)
    {
        FreeverbCore::Channel &chn = core.use_chn(c);
        for (int k = 0; k < 8; ++k)
        {
            chn.comb_arr[size_t(k)].set_delay(m * (comb_len[k] + c * stereo_spread));
            chn.comb_arr[size_t(k)].set_feedback(fb);
            chn.comb_arr[size_t(k)].set_damp(damp);
        }
        for (int k = 0; k < 4; ++k)
        {
            chn.apf_arr[size_t(k)].set_delay(m * apf_len[k]);
            chn.apf_arr[size_t(k)].set_feedback(0.5f);
        }
    }
}

} // namespace

TEST(DelayComb, ImpulseResponseFollowsTheDampedLoopWhateverTheBlockSplit)
{
    const float fb = 0.84f, damp = 0.2f;
    std::vector<float> ref;
    // The one-sample run comes first and becomes the reference. The others must equal it exactly,
    // including the block of 1000, ten times the delay, where the comb has to read back samples it
    // wrote earlier in the same call.
    for (int blk : {1, 7, 64, 100, 1000})
    {
        DelayComb comb;
        comb.set_delay(100);
        comb.set_feedback(fb);
        comb.set_damp(damp);
        std::vector<float> buf(1000, 0.0f);
        buf[0] = 1;
        for (int pos = 0; pos < 1000; pos += blk)
        {
            comb.process_block(buf.data() + pos, buf.data() + pos, std::min(blk, 1000 - pos));
        }
        if (ref.empty())
        {
            ref = buf;
        }
        EXPECT_EQ(buf, ref) << blk;
    }
    // y = d; s = s damp + d (1 - damp) fb; ring <- x + s.
    const float s1 = (1 - damp) * fb;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(ref[size_t(i)], (i == 100) ? 1.0f : 0.0f) << i;
    }
    // With s1 = 0.8 * 0.84 = 0.672 the second pass begins 0.672, 0.1344, 0.02688: the damping
    // filter spreads the single echo over the samples after it.
    EXPECT_FLOAT_EQ(ref[200], s1);
    EXPECT_FLOAT_EQ(ref[201], s1 * damp);
    EXPECT_FLOAT_EQ(ref[202], s1 * damp * damp);
    // Second lap: d = s1 at 200 joins the decaying state s1 damp^100 (negligible).
    EXPECT_NEAR(ref[300], s1 * s1, 1e-6);
}

TEST(FreeverbCore, ImpulseMeetsTheShortestCombsFirstOnEachChannel)
{
    FreeverbCore core;
    tune(core, 1, 0.84f, 0.2f);
    for (int c = 0; c < 2; ++c)
    {
        const int spread = c * stereo_spread;
        std::vector<float> buf(3000, 0.0f);
        buf[0] = 1;
        for (int pos = 0; pos < 3000; pos += 64)
        {
            core.process_block(c, buf.data() + pos, buf.data() + pos, std::min(64, 3000 - pos));
        }
        // Before the shortest all-pass (225) echoes the first comb output, the output holds
        // the first arrivals of the combs, each passed inverted by four all-passes: +1.
        const int horizon = comb_len[0] + spread + apf_len[3];
        // On the left the horizon is 1116 + 225 = 1341, so the arrivals at 1116, 1188 and 1277 are
        // checked and 1356 falls outside. On the right it is 1364.
        std::set<int> arrivals;
        for (int k = 0; k < 8; ++k)
        {
            arrivals.insert(comb_len[k] + spread);
        }
        for (int i = 0; i < horizon; ++i)
        {
            EXPECT_FLOAT_EQ(buf[size_t(i)], arrivals.count(i) ? 1.0f : 0.0f) << "chn " << c << " at " << i;
        }
    }
}

TEST(FreeverbCore, ClearSilencesAndDecayLeavesNoSubnormalsAtEveryRate)
{
    blocks_test::FtzGuard ftz;
    for (double fs : blocks_test::host_rates())
    {
        // The unit's rate factor: the nearest integer of fs / 44100, at least 1.
        const int m = std::max(int(std::lround(float(fs / 44100))), 1);
        FreeverbCore core;
        core.set_sample_freq(fs);
        tune(core, m, 0.84f, 0.2f);
        const int burst = int(0.1 * fs);
        const std::vector<float> noise = blocks_test::make_noise(burst, 2);
        std::vector<float> buf(64);
        int subnormals = 0;
        float last_peak = 0;
        const int total = burst + int(10 * fs);
        for (int pos = 0; pos < total; pos += 64)
        {
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < 64; ++i)
                {
                    buf[size_t(i)] = (pos + i < burst) ? noise[size_t(pos + i)] : 0.0f;
                }
                core.process_block(c, buf.data(), buf.data(), 64);
                for (float v : buf)
                {
                    subnormals += blocks_test::is_subnormal(v);
                    // The peak is taken over the final second, which begins about nine seconds
                    // after the burst ended.
                    if (pos >= total - int(fs))
                    {
                        last_peak = std::max(last_peak, std::fabs(v));
                    }
                }
            }
        }
        EXPECT_EQ(subnormals, 0) << fs;
        EXPECT_LT(last_peak, 1e-5f) << fs;

        // A cleared core answers silence with silence.
        for (int pos = 0; pos < 3000; pos += 64)
        {
            std::vector<float> loud = blocks_test::make_noise(64, 7);
            core.process_block(0, loud.data(), loud.data(), 64);
        }
        core.clear_buffers();
        // At m = 4 the shortest comb is 4464 samples long, so a much shorter check could end
        // before leftover noise came back out.
        for (int pos = 0; pos < 5000; pos += 64)
        {
            std::fill(buf.begin(), buf.end(), 0.0f);
            core.process_block(0, buf.data(), buf.data(), 64);
            for (float v : buf)
            {
                ASSERT_EQ(v, 0.0f) << fs;
            }
        }
    }
}

#include "dsp/ctrl/env/AdsrRc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vad::dsp::ctrl::env::AdsrRc;

namespace
{
// Runs n samples and returns them.
std::vector<float> run (AdsrRc& env, int n)
{
    std::vector<float> out (static_cast<size_t> (n));
    env.process_block (out.data(), n);
    return out;
}

// Samples until the envelope leaves `seg`, at most `limit`.
int samples_in_segment (AdsrRc& env, int seg, int limit)
{
    int count = 0;
    float v;
    while (env.get_cur_seg() == seg && count < limit)
    {
        env.process_block (&v, 1);
        ++count;
    }
    return count;
}
} // namespace

TEST (AdsrRc, StartsOffAndWritesZero)
{
    AdsrRc env;
    const auto out = run (env, 16);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_OFF);
}

// Attack: ceil(ln(0.5 / 1.5) / (ln(1/3) / (0.005 * fs))) = ceil(0.005 * fs) samples from 0 (rates
// chosen so that 0.005 * fs is not a whole number, where the single-precision multiplier decides).
TEST (AdsrRc, AttackLengthFollowsTimeAndRate)
{
    struct Case
    {
        float fs;
        int samples;
    };
    for (const Case c : { Case { 22050.0f, 111 }, Case { 44100.0f, 221 }, Case { 132300.0f, 662 } })
    {
        AdsrRc env;
        env.set_sample_freq (c.fs);
        env.note_on();
        float first;
        env.process_block (&first, 1);
        EXPECT_EQ (first, 0.0f) << "the first sample of a segment is its start value";
        EXPECT_EQ (1 + samples_in_segment (env, AdsrRc::Seg_ATK, 100000), c.samples) << c.fs;
        EXPECT_NEAR (env.get_val(), 1.0f, 0.01f);
        EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_DCY);
    }
}

TEST (AdsrRc, NoteOnNearFullLevelSkipsTheAttack)
{
    AdsrRc env;
    env.set_sus_lvl (1.0f); // decay ends at 1, sustain holds it
    env.note_on();
    run (env, 5000);
    ASSERT_NEAR (env.get_val(), 1.0f, 0.02f);
    env.note_on();
    EXPECT_NE (env.get_cur_seg(), AdsrRc::Seg_ATK);
}

TEST (AdsrRc, NoteOffWhileOffOrReleasingChangesNothing)
{
    AdsrRc env;
    env.note_off();
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_OFF);
    env.note_on();
    run (env, 3000);
    env.note_off();
    ASSERT_EQ (env.get_cur_seg(), AdsrRc::Seg_RLS);
    const int remaining = env.get_remaining();
    env.note_off();
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_RLS);
    EXPECT_EQ (env.get_remaining(), remaining);
}

TEST (AdsrRc, EndlessSustainHoldsAndGlidesToANewLevel)
{
    AdsrRc env;
    env.note_on();
    run (env, 10000); // attack 221 + decay about 1560 samples
    ASSERT_EQ (env.get_cur_seg(), AdsrRc::Seg_SUS);
    const auto held = run (env, 64);
    for (float v : held)
        EXPECT_EQ (v, held[0]);
    EXPECT_NEAR (held[0], 0.75f, 0.011f);

    // A new level sends it back to the decay, which takes round(0.05 * 44100) samples.
    env.set_sus_lvl (0.25f);
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_DCY);
    EXPECT_EQ (env.get_remaining(), 2205);
    run (env, 2205);
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_SUS);
    EXPECT_NEAR (env.get_val(), 0.25f, 0.011f);
}

// During the decay, a level within 0.01 of the current value stops the glide there (within 0.01)
// and restarts the decay time.
TEST (AdsrRc, SustainLevelWithinOnePercentDuringDecayHoldsAndRestartsTheTime)
{
    AdsrRc env;
    env.note_on();
    run (env, 400);
    ASSERT_EQ (env.get_cur_seg(), AdsrRc::Seg_DCY);
    const float v = env.get_val();
    env.set_sus_lvl (v + 0.005f);
    EXPECT_EQ (env.get_remaining(), 2205);
    const auto out = run (env, 32);
    for (float s : out)
    {
        EXPECT_NEAR (s, v, 0.01f);
        EXPECT_EQ (s, out[0]);
    }
}

// Release from sustain 0.75 (aimed at -0.01): ceil(ln(0.01 / 0.76) / (ln 0.01 / (0.1 * 44100))).
TEST (AdsrRc, ReleaseEndsOffInItsTime)
{
    AdsrRc env;
    env.note_on();
    run (env, 10000);
    const double dist = env.get_val() + 0.01;
    const int expected = static_cast<int> (std::ceil (std::log (0.01 / dist) / std::log (std::exp (-4.6051702 / 4410.0))));
    env.note_off();
    EXPECT_NEAR (env.get_remaining(), expected, 1);
    run (env, expected);
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_OFF);
    const auto tail = run (env, 8);
    for (float s : tail)
        EXPECT_EQ (s, 0.0f);
}

TEST (AdsrRc, ShorterAttackTimeBendsARunningAttack)
{
    AdsrRc env;
    env.note_on();
    run (env, 100);
    env.set_atk_time (0.001f);
    EXPECT_EQ (env.get_cur_seg(), AdsrRc::Seg_ATK);
    EXPECT_LT (env.get_remaining(), 44); // at most 0.001 s
    const float before = env.get_val();
    float next;
    env.process_block (&next, 1);
    EXPECT_EQ (next, before) << "the curve stays continuous";
}

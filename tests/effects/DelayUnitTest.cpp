// The "Delay" unit by behaviour, in slots built from "FX" elements: echo times on impulses against
// the fourth-power time law, echo levels against the feedback, the stereo offset, the dry/wet law,
// the slew limits of time, feedback and mix, the on/off fade with the clearing spread over blocks,
// a switch-on during that clearing, rate changes and bad input.

#include "DelayReverbTestSupport.h"

#include "effects/own/Didadu_FX_Delay.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>
#include <vector>

namespace delay_unit_test
{
using namespace delay_reverb_test;

enum Param
{
    kTime,
    kFeedback,
    kDryWet,
    kSend,
    kLeftRight,
    kOn
};

/// A delay slot at `rate`, only wet, no feedback, faded in (the current values unset again, so
/// the next block starts at its targets).
struct DelaySlot : UnitSlot
{
    explicit DelaySlot (double rate = 44100.0) : UnitSlot (0, rate, { 0.1f, 0.2f, 1.0f, 1.0f, 0.5f, 1.0f })
    {
        set (kFeedback, 0.0f);
        run_silence (256);
        unit().Clear_Buffers();
    }
    Didadu_FX_Delay& unit() { return *slot.fx->unit_Delay; }
    /// The delay in samples of "Time" t: t^4 x (line length - 10), at least 10.
    double delay_of (double t) { return std::max (10.0, t * t * t * t * (double) (unit().line_length - 10)); }
};

/// Left and right outputs of an impulse at sample 0 over `n` samples.
void impulse_response (DelaySlot& d, size_t n, std::vector<float>& l, std::vector<float>& r)
{
    l = impulse (n, 0);
    r = impulse (n, 0);
    d.run (l, r);
}

TEST (DelayUnit, EchoTimesFollowTheFourthPowerLaw)
{
    // The cubic read's kernel sums to 1 and reproduces straight lines, so an impulse's echo sums to
    // 1 and its centroid lies exactly at the delay, fractional or not.
    struct Case { float time; double rate; };
    const Case cases[] = { { 0.0f, 44100.0 }, { 0.05f, 44100.0 }, { 0.1f, 44100.0 }, { 0.23f, 44100.0 },
                           { 0.4f, 48000.0 }, { 0.1f, 192000.0 }, { 0.31f, 96000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "time " << c.time << " at " << c.rate);
        DelaySlot d (c.rate);
        d.set (kTime, c.time);
        const double delay = d.delay_of (c.time);
        const size_t n = (size_t) delay + 64;
        std::vector<float> l, r;
        impulse_response (d, n, l, r);
        const Echo e = echo_in (l, (size_t) delay - 3, (size_t) delay + 4);
        EXPECT_NEAR (e.sum, 1.0, 1e-4);
        EXPECT_NEAR (e.centroid, delay, 2e-3 * std::max (1.0, delay / 1000.0));
        EXPECT_NEAR (echo_in (l, 0, (size_t) delay - 3).sum, 0.0, 1e-6);
        EXPECT_EQ (l, r);
    }
}

TEST (DelayUnit, LongestTimeIsTheLineLessTenSamples)
{
    DelaySlot d (44100.0);
    d.set (kTime, 1.0f);
    const size_t delay = (size_t) d.unit().line_length - 10;
    EXPECT_EQ (delay, 352790u); // 8 s at 44.1 kHz, less 10
    std::vector<float> l = impulse (delay + 8, 0), r = impulse (delay + 8, 0);
    d.run (l, r);
    EXPECT_NEAR (l[delay], 1.0f, 1e-6f);
    EXPECT_NEAR (echo_in (l, 0, delay).sum, 0.0, 1e-6);
}

TEST (DelayUnit, EchoLevelsFollowTheFeedbackAndTheSend)
{
    struct Case { float feedback; float send; };
    for (const auto& c : { Case { 0.5f, 1.0f }, Case { 0.9f, 1.0f }, Case { 1.0f, 1.0f }, Case { 0.5f, 0.25f } })
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << " send " << c.send);
        DelaySlot d;
        d.set (kTime, 0.2f);
        d.set (kFeedback, c.feedback);
        d.set (kSend, c.send);
        const double delay = d.delay_of (0.2); // about 564.5 samples
        std::vector<float> l, r;
        impulse_response (d, (size_t) (6 * delay), l, r);
        for (int k = 1; k <= 5; ++k)
        {
            // The k-th echo has passed the cubic read k times: 4 k samples wide.
            const double at = k * delay;
            const Echo e = echo_in (l, (size_t) (at - 4 * k - 2), (size_t) (at + 4 * k + 3));
            EXPECT_NEAR (e.sum, c.send * std::pow (c.feedback, k - 1), 1e-4) << "echo " << k;
            EXPECT_NEAR (e.centroid, at, 0.05) << "echo " << k;
        }
    }
}

TEST (DelayUnit, StereoOffsetShortensOneSideAndRaisesItsFeedback)
{
    // "L/R" 0 halves the left time value, a sixteenth of its delay, and makes the left feedback
    // 2f - f^2; 1 does the same on the right; 0.5 leaves both sides alike.
    struct Case { float leftRight; bool leftShort; bool rightShort; };
    for (const auto& c : { Case { 0.0f, true, false }, Case { 1.0f, false, true }, Case { 0.5f, false, false } })
    {
        SCOPED_TRACE (c.leftRight);
        DelaySlot d;
        d.set (kTime, 0.4f);
        d.set (kFeedback, 0.5f);
        d.set (kLeftRight, c.leftRight);
        const double full = d.delay_of (0.4), half = d.delay_of (0.2);
        EXPECT_NEAR (half, full / 16.0, 1.0);
        std::vector<float> l, r;
        impulse_response (d, (size_t) (2 * full) + 64, l, r);
        const auto check = [&] (const std::vector<float>& x, bool isShort) {
            const double delay = isShort ? half : full;
            const double fb = isShort ? 0.75 : 0.5;
            const Echo first = echo_in (x, (size_t) delay - 3, (size_t) delay + 4);
            const Echo second = echo_in (x, (size_t) (2 * delay) - 10, (size_t) (2 * delay) + 11);
            EXPECT_NEAR (first.centroid, delay, 0.01);
            EXPECT_NEAR (first.sum, 1.0, 1e-4);
            EXPECT_NEAR (second.sum, fb, 1e-4);
        };
        check (l, c.leftShort);
        check (r, c.rightShort);
    }
}

TEST (DelayUnit, DryWetLaw)
{
    struct Case { float mix; float dry; float wet; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.25f, 1.0f, 0.5f }, Case { 0.5f, 1.0f, 1.0f },
                           Case { 0.75f, 0.5f, 1.0f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.mix);
        DelaySlot d;
        d.set (kDryWet, c.mix);
        const double delay = d.delay_of (0.1);
        std::vector<float> l, r;
        impulse_response (d, 128, l, r);
        EXPECT_NEAR (l[0], c.dry, 1e-6f);
        EXPECT_NEAR (echo_in (l, (size_t) delay - 3, (size_t) delay + 4).sum, c.wet, 1e-4);
    }
}

TEST (DelayUnit, FeedbackAndMixMoveAtMostTheirSlewLimit)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        DelaySlot d (rate);
        d.set (kFeedback, 0.2f);
        d.set (kDryWet, 0.1f);
        d.run_silence (64);
        d.set (kFeedback, 0.9f);
        d.set (kDryWet, 1.0f);
        const float limit = (float) (4.41 / rate);
        EXPECT_FLOAT_EQ (d.unit().smoothing[0], limit);
        int blocks = 0;
        float lastFeedback = d.unit().remembered[Didadu_FX_Delay::kFeedbackLeft];
        float lastMix = d.unit().remembered[Didadu_FX_Delay::kMix];
        while (d.unit().remembered[Didadu_FX_Delay::kFeedbackLeft] < 0.9f - 1e-4f && blocks < 100000)
        {
            d.run_silence (64);
            const float fb = d.unit().remembered[Didadu_FX_Delay::kFeedbackLeft];
            const float mix = d.unit().remembered[Didadu_FX_Delay::kMix];
            EXPECT_LE (fb - lastFeedback, 64 * limit * 1.001f);
            EXPECT_LE (mix - lastMix, 64 * limit * 1.001f);
            lastFeedback = fb;
            lastMix = mix;
            ++blocks;
        }
        // 0.7 at 4.41 / rate per sample.
        EXPECT_NEAR (blocks, std::ceil (0.7 / (64 * 4.41 / rate)), 2);
    }
}

TEST (DelayUnit, TimeGlidesByTheRatioOfLongerToShorterTime)
{
    // From "Time" 0.3 to 0.6 (16 times longer): each block's step is at most 0.3 x target / current
    // per sample, so the glide starts quickly and slows down near the target; no jump.
    DelaySlot d;
    d.set (kTime, 0.3f);
    d.run_silence (64);
    const float from = d.unit().remembered[Didadu_FX_Delay::kTimeLeft];
    EXPECT_NEAR (from, d.delay_of (0.3), 0.01);
    d.set (kTime, 0.6f);
    const float to = (float) d.delay_of (0.6);
    float current = from;
    int blocks = 0;
    while (current < to - 0.5f && blocks < 10000)
    {
        d.run_silence (64);
        const float next = d.unit().remembered[Didadu_FX_Delay::kTimeLeft];
        const float expectedStep = std::min (to - current, 64.0f * 0.3f * to / current);
        EXPECT_NEAR (next - current, expectedStep, 1e-3f * expectedStep + 0.2f);
        current = next;
        ++blocks;
    }
    EXPECT_GT (blocks, 10);
    EXPECT_LT (blocks, 10000);
    // Downwards the ratio is current / target.
    d.set (kTime, 0.3f);
    d.run_silence (64);
    EXPECT_NEAR (current - d.unit().remembered[Didadu_FX_Delay::kTimeLeft], 64.0f * 0.3f * current / from,
                 1e-3f * current);
}

TEST (DelayUnit, FirstBlockAfterAClearPlaysAtTheNewTargets)
{
    DelaySlot d;
    d.set (kTime, 0.2f);
    d.run_silence (640);
    d.unit().Clear_Buffers();
    d.set (kTime, 0.45f);
    std::vector<float> l, r;
    const double delay = d.delay_of (0.45);
    impulse_response (d, (size_t) delay + 64, l, r);
    EXPECT_NEAR (echo_in (l, (size_t) delay - 3, (size_t) delay + 4).centroid, delay, 0.01);
}

TEST (DelayUnit, OffPassesTheInputAndClearsTheLinesBlockByBlock)
{
    DelaySlot d;
    d.set (kFeedback, 0.9f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> l (4096), r (4096);
    for (auto* v : { &l, &r })
        for (auto& x : *v)
            x = u (rng);
    d.run (l, r);

    // 200 samples of fade-out, then untouched blocks, 8192 samples of each line cleared per block
    // and nothing written.
    d.set (kOn, 0.0f);
    d.run_silence (256);
    auto& unit = d.unit();
    EXPECT_EQ (unit.on_off_level, 0.0f);
    EXPECT_TRUE (unit.running_flag);
    int blocks = 0;
    while (unit.running_flag && blocks < 1000)
    {
        const int64_t before = unit.running_counter;
        std::vector<float> a (64), b (64);
        for (int i = 0; i < 64; ++i)
            a[(size_t) i] = b[(size_t) i] = u (rng);
        const auto a0 = a, b0 = b;
        d.run (a, b);
        EXPECT_EQ (a, a0);
        EXPECT_EQ (b, b0);
        EXPECT_LE (unit.running_counter - before, 8192);
        ++blocks;
    }
    EXPECT_NEAR (blocks, 352800 / 8192, 1);
    EXPECT_TRUE (std::all_of (unit.line_left, unit.line_left + unit.line_length, [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (unit.line_right, unit.line_right + unit.line_length, [] (float x) { return x == 0.0f; }));
}

TEST (DelayUnit, SwitchOnDuringTheClearPlaysNoStaleEcho)
{
    // At 192 kHz: half a second of sine into an echo of about a second, switched off for 20 ms (the
    // lines are far from clear), then on again: the clearing goes on at up to 32,768 samples per
    // block while the input passes, the fade-in starts within about 16 ms, and where the old sine
    // would echo the output is silent.
    const double rate = 192000.0;
    DelaySlot d (rate);
    d.set (kTime, 0.6f);
    d.set (kFeedback, 0.8f);
    d.set (kDryWet, 0.5f);
    std::vector<float> l (96000), r (96000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = (float) std::sin (0.01 * (double) i);
    d.run (l, r);

    auto& unit = d.unit();
    d.set (kOn, 0.0f);
    d.run_silence ((int) (0.02 * rate));
    EXPECT_EQ (unit.on_off_level, 0.0f);
    ASSERT_TRUE (unit.running_flag);

    d.set (kOn, 1.0f);
    int passingBlocks = 0;
    while (unit.on_off_level == 0.0f && passingBlocks < 1000)
    {
        const int64_t before = unit.running_counter;
        std::vector<float> a (64, 0.25f), b (64, -0.25f);
        d.run (a, b);
        if (unit.on_off_level == 0.0f)
        {
            EXPECT_EQ (a, std::vector<float> (64, 0.25f));
            EXPECT_EQ (b, std::vector<float> (64, -0.25f));
        }
        EXPECT_LE (unit.running_counter - before, 32768);
        ++passingBlocks;
    }
    EXPECT_FALSE (unit.running_flag);
    EXPECT_LE (passingBlocks * 64, (int) (0.017 * rate));

    // Silence in, silence out, up to the echo of the blocks played since the fade-in began.
    std::vector<float> a ((size_t) d.delay_of (0.6) - 128, 0.0f), b (a.size(), 0.0f);
    d.run (a, b);
    EXPECT_EQ (peak (a), 0.0);
    EXPECT_EQ (peak (b), 0.0);
}

TEST (DelayUnit, SwitchOnFadesInOver200Samples)
{
    DelaySlot d;
    d.set (kOn, 0.0f);
    d.run_silence (256);
    while (d.unit().running_flag)
        d.run_silence (64);
    d.unit().Clear_Buffers(); // the mix starts at its new target, without its slew
    d.set (kOn, 1.0f);
    d.set (kDryWet, 0.0f); // only dry: the fade is the law (1 - level) x dry + level x dry
    d.set (kTime, 0.5f);
    std::vector<float> l (256, 1.0f), r (256, 1.0f);
    d.run (l, r);
    for (float x : l)
        EXPECT_NEAR (x, 1.0f, 1e-6f);
    EXPECT_EQ (d.unit().on_off_level, 1.0f);
    // Fully wet with an empty line: the input fades out as the level rises.
    DelaySlot w;
    w.set (kOn, 0.0f);
    w.run_silence (256);
    while (w.unit().running_flag)
        w.run_silence (64);
    w.set (kOn, 1.0f);
    w.set (kTime, 0.5f);
    std::vector<float> a (256, 1.0f), b (256, 1.0f);
    w.run (a, b);
    EXPECT_NEAR (a[0], 0.995f, 1e-6f);
    EXPECT_NEAR (a[99], 0.5f, 1e-5f);
    EXPECT_NEAR (a[198], 0.005f, 1e-5f);
    EXPECT_NEAR (a[199], 0.0f, 1e-5f);
    EXPECT_EQ (a[255], 0.0f);
}

TEST (DelayUnit, RateChangesResizeTheLinesAndKeepTheTimeLaw)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        DelaySlot d (44100.0);
        d.slot.fx->prepareToPlay (rate, 64, 1, nullptr);
        EXPECT_EQ (d.unit().line_length, (int64_t) (8.0 * rate));
        EXPECT_FLOAT_EQ (d.unit().smoothing[0], (float) (4.41 / rate));
        d.set (kTime, 0.25f);
        const double delay = d.delay_of (0.25);
        EXPECT_NEAR (delay / rate, 8.0 / 256.0, 1e-3); // 31 ms at every rate
        std::vector<float> l, r;
        impulse_response (d, (size_t) delay + 64, l, r);
        const Echo e = echo_in (l, (size_t) delay - 3, (size_t) delay + 4);
        EXPECT_NEAR (e.centroid, delay, 0.01);
        EXPECT_NEAR (e.sum, 1.0, 1e-4);
    }
}

TEST (DelayUnit, ExtremeInputsStayFiniteAndBounded)
{
    // With feedback f the echoes sum to at most 1 / (1 - 1.25 f): 1.25 is the largest sum of the
    // cubic read's absolute weights (at half a sample); the dry path adds 1.
    struct Case { const char* name; float feedback; int signal; };
    const Case cases[] = { { "zero", 0.7f, 0 }, { "+1e5", 0.7f, 1 }, { "-1e5", 0.2f, 2 }, { "random", 0.7f, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelaySlot d;
        d.set (kFeedback, c.feedback);
        d.set (kDryWet, 0.5f);
        d.set (kTime, 0.083f); // a fractional delay
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> l (8192), r (8192);
        for (size_t i = 0; i < l.size(); ++i)
        {
            const float x = c.signal == 0 ? 0.0f : c.signal == 1 ? 1e5f : c.signal == 2 ? -1e5f : u (rng);
            l[i] = x;
            r[i] = -x;
        }
        const double in = std::max (peak (l), 1e-30);
        d.run (l, r);
        EXPECT_TRUE (all_finite (l));
        EXPECT_TRUE (all_finite (r));
        const double k = 1.0 + 1.0 / (1.0 - 1.25 * c.feedback);
        EXPECT_LE (peak (l), k * in);
        EXPECT_LE (peak (r), k * in);
    }
}

TEST (DelayUnit, ParametersOutOfRangeOrNotANumberAreClamped)
{
    // Not a number takes the parameter's default; values beyond 0..1 take the nearest end.
    struct Case { float time; float feedback; float mix; float send; float leftRight; double delay; double fb; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { nan, 0.5f, 1.0f, 1.0f, 0.5f, 1e-4, 0.5 },   // time 0.1
                           { 0.1f, nan, 1.0f, 1.0f, 0.5f, 1e-4, 0.2 },   // feedback 0.2
                           { 0.1f, 2.0f, 1.0f, 1.0f, nan, 1e-4, 1.0 },   // feedback 1, L/R 0.5
                           { -3.0f, 0.5f, nan, 7.0f, -1.0f, 0.0, 0.5 } }; // time 0 (10 samples), mix 1, send 1, L/R 0
    for (const auto& c : cases)
    {
        DelaySlot d;
        d.set (kTime, c.time);
        d.set (kFeedback, c.feedback);
        d.set (kDryWet, c.mix);
        d.set (kSend, c.send);
        d.set (kLeftRight, c.leftRight);
        const double delay = std::max (10.0, c.delay * (double) (d.unit().line_length - 10));
        std::vector<float> l, r;
        impulse_response (d, 256, l, r);
        EXPECT_TRUE (all_finite (l));
        const Echo first = echo_in (r, (size_t) delay - 3, (size_t) delay + 4);
        const size_t w = (size_t) std::min (10.0, delay / 2.0 - 1.0);
        const Echo second = echo_in (r, (size_t) (2 * delay) - w, (size_t) (2 * delay) + w + 1);
        EXPECT_NEAR (first.centroid, delay, 0.01);
        EXPECT_NEAR (first.sum, 1.0, 1e-4);
        EXPECT_NEAR (second.sum, c.fb, 1e-4);
    }
}

TEST (DelayUnit, SilenceAfterLoudInputDecaysWithoutSubnormals)
{
    juce::ScopedNoDenormals noDenormals;
    DelaySlot d;
    d.set (kTime, 0.05f);
    d.set (kFeedback, 0.6f);
    std::vector<float> l (512, 1e4f), r (512, -1e4f);
    d.run (l, r);
    std::vector<float> a (44100, 0.0f), b (44100, 0.0f);
    d.run (a, b);
    for (float x : a)
        ASSERT_TRUE (x == 0.0f || std::fabs (x) >= FLT_MIN);
    // The loop settles at a few units of the last place of the 1e-18 offset, far below hearing.
    EXPECT_LT (std::fabs (a.back()), 1e-20f);
    const auto& u = d.unit();
    EXPECT_TRUE (std::none_of (u.line_left, u.line_left + u.line_length,
                               [] (float x) { return x != 0.0f && std::fabs (x) < FLT_MIN; }));
}
} // namespace delay_unit_test

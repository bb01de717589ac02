// The volume unit: pan laws, fine level, dry/wet, polarity sweep, short delay and on/off fade,
// sample-exact from their formulas; and its capture: bar alignment, bad tempos, short captures.

#include "FlangerPhaserTestSupport.h"

#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace fp_test;

namespace
{
struct Volume
{
    Didadu_FX_Volume_Pedal unit;
    juce::AudioPlayHead::CurrentPositionInfo position;
    Constant level { 1.0f }, pan { 0.5f }, dryWet { 1.0f }, fine { 0.5f };
    bool wetRec = false, exportOn = false, mainDryWet = false, phInv = false, readAhead = false;
    bool fineOn = false, hasDelay = false, on = true;
    float shift = 0.0f;
    int panLaw = 0, fineRange = 0;
    int levelVaries = 0, fineVaries = 0, dryWetVaries = 0;
    float* dryLeft = nullptr;
    float* dryRight = nullptr;

    explicit Volume (double rate = 44100.0) : unit (rate)
    {
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
    }

    /// Turns "WET REC" on for one block and waits until the worker has the capture buffers ready
    /// (a safety limit of 20 s: it takes milliseconds).
    void arm()
    {
        wetRec = true;
        const bool held = exportOn;
        exportOn = false;
        float l, r;
        constant_block (0.0f, l, r);
        exportOn = held;
        ASSERT_TRUE (unit.capture_worker->wait_until_idle (unit.sample_rate, 20000));
    }

    void block (float* l, float* r, int n)
    {
        unit.filter (l, r, nullptr, &position, level.values, levelVaries, pan.values, 0, dryWet.values, dryWetVaries,
                     wetRec, exportOn, mainDryWet, dryLeft, dryRight, phInv, shift, readAhead, panLaw, fine.values,
                     fineVaries, fineRange, fineOn, hasDelay, on, n);
    }
    /// One block of a constant input; returns the left and right outputs of sample 0.
    void constant_block (float x, float& outL, float& outR, int n = 64)
    {
        float l[64], r[64];
        std::fill (l, l + 64, x);
        std::fill (r, r + 64, x);
        block (l, r, n);
        outL = l[0];
        outR = r[0];
    }
};
} // namespace

TEST (VolumeUnit, PanLawsGiveTheirGains)
{
    struct Case { int law; float x; float left; float right; };
    const Case cases[] = {
        { 0, 0.5f, 1.0f, 1.0f }, { 0, 0.0f, 1.5f, 0.0f }, { 0, 1.0f, 0.0f, 1.5f }, { 0, 0.25f, 1.25f, 0.5f },
        { 0, 0.75f, 0.5f, 1.25f }, { 1, 0.5f, 1.0f, 1.0f }, { 1, 0.0f, 1.4142135f, 0.0f },
        { 1, 1.0f, 0.0f, 1.4142135f }, { 2, 0.5f, 1.0f, 1.0f }, { 2, 0.0f, 1.4142135f, 0.0f },
        { 3, 0.5f, 1.0f, 1.0f }, { 3, 0.0f, 1.0f, 0.0f }, { 3, 0.25f, 1.0f, 0.5f }, { 3, 1.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "law " << c.law << " at " << c.x);
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.panLaw = c.law;
        v.pan.set (c.x);
        v.level.set (0.8f);
        float l, r;
        v.constant_block (1.0f, l, r);
        EXPECT_NEAR (l, 0.8f * c.left, 2e-7f);
        EXPECT_NEAR (r, 0.8f * c.right, 2e-7f);
    }
}

TEST (VolumeUnit, FineLevelSpansHalfItsRangeInDecibelsWithoutTouchingTheLevelBuffer)
{
    struct Case { float fine; int range; double gain; };
    const Case cases[] = { { 1.0f, 35, std::pow (10.0, 17.5 / 20.0) }, { 0.5f, 35, 1.0 },
                           { 0.0f, 35, std::pow (10.0, -17.5 / 20.0) }, { 1.0f, 0, 1.0 },
                           { 0.75f, 12, std::pow (10.0, 3.0 / 20.0) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fine << " of " << c.range << " dB");
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.fineOn = true;
        v.fine.set (c.fine);
        v.fineRange = c.range;
        v.level.set (0.3f); // ignored while the fine level is on
        float l, r;
        v.constant_block (0.1f, l, r);
        EXPECT_NEAR (l, 0.1 * c.gain, 1e-5 * c.gain);
        EXPECT_NEAR (r, 0.1 * c.gain, 1e-5 * c.gain);
        for (float x : v.level.values)
            ASSERT_EQ (x, 0.3f);
    }
}

TEST (VolumeUnit, VaryingFineLevelIsReadPerSample)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.fineOn = true;
    v.fineRange = 20;
    v.fineVaries = 1;
    for (int i = 0; i < 65; ++i)
        v.fine.values[i] = i < 32 ? 0.5f : 1.0f; // 0 dB, then +10 dB
    float l[64], r[64];
    std::fill (l, l + 64, 0.1f);
    std::fill (r, r + 64, 0.1f);
    v.block (l, r, 64);
    EXPECT_FLOAT_EQ (l[0], 0.1f);
    EXPECT_NEAR (l[40], 0.1 * std::pow (10.0, 0.5), 1e-5);
}

TEST (VolumeUnit, DryWetMixesByItsTwoGainCurves)
{
    // dry x min(1, 2 - 2d) + wet x min(1, 2d), with wet = 0.5 x the input.
    struct Case { float d; float out; };
    const Case cases[] = { { 0.5f, 1.5f }, { 0.25f, 1.25f }, { 0.75f, 1.0f }, { 1.0f, 0.5f }, { 0.1f, 1.1f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.d);
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.level.set (0.5f);
        v.dryWet.set (c.d);
        float l, r;
        v.constant_block (1.0f, l, r);
        EXPECT_FLOAT_EQ (l, c.out);
        EXPECT_FLOAT_EQ (r, c.out);
    }
}

TEST (VolumeUnit, MainDryWetTakesTheChainsDryCopies)
{
    float dryL[64], dryR[64];
    std::fill (dryL, dryL + 64, 0.25f);
    std::fill (dryR, dryR + 64, -0.25f);
    struct Case { float d; bool both; float left; };
    // Full dry: the chain's dry copy replaces the block; half: the chain dry plus the wet signal.
    const Case cases[] = { { 0.0f, true, 0.25f }, { 0.0f, false, 1.0f }, { 0.5f, true, 0.25f + 0.5f },
                           { 0.5f, false, 1.0f + 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.d << (c.both ? " with copies" : " without the right copy"));
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.mainDryWet = true;
        v.dryLeft = dryL;
        v.dryRight = c.both ? dryR : nullptr;
        v.level.set (0.5f);
        v.dryWet.set (c.d);
        float l, r;
        v.constant_block (1.0f, l, r);
        EXPECT_FLOAT_EQ (l, c.left);
    }
}

TEST (VolumeUnit, ShortcutsLeaveZeroOrKeepTheBlock)
{
    struct Case { float level; float d; float pan; float out; };
    const Case cases[] = { { 1.0f, 1.0f, 0.5f, 0.7f }, { 0.0f, 1.0f, 0.5f, 0.0f }, { 0.5f, 0.0f, 0.5f, 0.7f },
                           { 0.0f, 1.0f, 0.1f, 0.0f } };
    for (const auto& c : cases)
    {
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.level.set (c.level);
        v.dryWet.set (c.d);
        v.pan.set (c.pan);
        float l, r;
        v.constant_block (0.7f, l, r);
        EXPECT_EQ (l, c.out) << c.level << " " << c.d << " " << c.pan;
    }
}

TEST (VolumeUnit, PolaritySweepsInFourHundredSamples)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.phInv = true;
    std::vector<float> l, r;
    auto blk = [&v] (float* a, float* b, int n) { v.block (a, b, n); };
    run (512, [] (int, int) { return 1.0f; }, blk, l, r);
    EXPECT_FLOAT_EQ (l[0], 1.0f);
    EXPECT_NEAR (l[200], 0.0f, 1e-4f);
    EXPECT_NEAR (l[399], -0.995f, 1e-4f);
    for (int i = 401; i < 512; ++i)
        ASSERT_EQ (l[(size_t) i], -1.0f);
    EXPECT_LE (largest_step (l, 1, 512), 0.005 + 1e-5);
    // Back to normal at unity, where the shortcut would otherwise skip the block: the sweep runs.
    v.phInv = false;
    run (512, [] (int, int) { return 1.0f; }, blk, l, r);
    EXPECT_FLOAT_EQ (l[0], -1.0f);
    EXPECT_EQ (l[511], 1.0f);
    EXPECT_LE (largest_step (l, 1, 512), 0.005 + 1e-5);
}

TEST (VolumeUnit, ShortDelayReadsBetweenTheRightNeighbours)
{
    // A length of 10.5 samples puts half of an impulse 10 samples late and half 11 samples late.
    Volume_Short_Delay d;
    d.set_Samplerate (44100.0);
    d.current = d.target = 10.5f;
    std::vector<float> out;
    for (int i = 0; i < 40; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        d.process (l, r);
        out.push_back (l);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], i == 10 || i == 11 ? 0.5f : 0.0f) << i;
}

TEST (VolumeUnit, ShortDelayGlidesATenthOfASamplePerSampleAndWraps)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.hasDelay = true;
    v.shift = 0.0f; // target 3 = current: the delay is off and the block passes bit-exact
    std::vector<float> l, r;
    auto blk = [&v] (float* a, float* b, int n) { v.block (a, b, n); };
    run (64, [] (int i, int) { return 0.01f * (float) i; }, blk, l, r);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (l[(size_t) i], 0.01f * (float) i);
    EXPECT_EQ (v.unit.short_delay.write_position, 0); // nothing written while off

    v.shift = 1.0f; // 0.1 s: ceil(44100 x 0.1f) + 3 in double precision
    run (1000, [] (int, int) { return 0.0f; }, blk, l, r);
    EXPECT_EQ (v.unit.short_delay.target, (float) (std::ceil (44100.0 * (double) 0.1f) + 3.0));
    EXPECT_NEAR (v.unit.short_delay.current, 3.0f + 0.1f * 1000.0f, 0.05f);
    run (50000, [] (int, int) { return 0.0f; }, blk, l, r);
    EXPECT_EQ (v.unit.short_delay.current, v.unit.short_delay.target);
    // Past the line's end many times over, the write index stays inside the line.
    EXPECT_GE (v.unit.short_delay.write_position, 0);
    EXPECT_LT (v.unit.short_delay.write_position, (int) v.unit.short_delay.line_left.size());
    // An impulse now comes out `target` samples later.
    run (5000, [] (int i, int) { return i == 0 ? 1.0f : 0.0f; }, blk, l, r);
    EXPECT_FLOAT_EQ (l[(size_t) v.unit.short_delay.target], 1.0f);
}

TEST (VolumeUnit, OnOffFadeStartsAtFiveThousandthsAndStepsSmall)
{
    Volume v;
    v.level.set (0.5f);
    std::vector<float> l, r;
    auto blk = [&v] (float* a, float* b, int n) { v.block (a, b, n); };
    run (256, [] (int, int) { return 1.0f; }, blk, l, r);
    EXPECT_FLOAT_EQ (l[0], 0.995f + 0.005f * 0.5f);
    EXPECT_FLOAT_EQ (l[255], 0.5f);
    EXPECT_LE (largest_step (l, 1, 256), 0.5 * 0.005 + 1e-6);
    v.on = false;
    run (256, [] (int, int) { return 1.0f; }, blk, l, r);
    EXPECT_EQ (v.unit.on_off_level, 0.0f);
    EXPECT_LE (largest_step (l, 1, 256), 0.5 * 0.005 + 1e-6);
    EXPECT_EQ (l[255], 1.0f);
    // Faded out and still off: the next block is untouched and the unit inactive.
    run (64, [] (int i, int) { return 0.01f * (float) i; }, blk, l, r);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (l[(size_t) i], 0.01f * (float) i);
    EXPECT_FALSE (v.unit.active);
}

TEST (VolumeCapture, StartsAtTheOffsetWithinItsBar)
{
    struct Case { double rate; double seconds; int64_t offset; double bar; int64_t capacity; };
    const Case cases[] = {
        // 1.5 s into the first 2 s bar of 4/4 at 120 BPM: int(0.750005 x 2 x 44100).
        { 44100.0, 1.5, 66150, 0.0, 2646000 },
        // 2.5 bars in at 48000 Hz: 1 s into bar 2.
        { 48000.0, 5.0, 48000, 2.0, 2880000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Volume v (c.rate);
        v.unit.on_off_level = 1.0f;
        v.arm();
        v.exportOn = true;
        v.dryWet.set (0.5f);
        v.position.timeInSeconds = c.seconds;
        float l, r;
        v.constant_block (0.8f, l, r);
        EXPECT_TRUE (v.unit.recording);
        EXPECT_EQ (v.unit.capture_buffer_length, c.capacity);
        EXPECT_EQ (v.unit.bar, c.bar);
        EXPECT_EQ (v.unit.recorded_length, c.offset + 64);
        EXPECT_EQ (v.unit.capture_left[c.offset - 1], 0.0f);
        EXPECT_FLOAT_EQ (v.unit.capture_left[c.offset], 0.4f);
        EXPECT_FLOAT_EQ (v.unit.capture_right[c.offset + 63], 0.4f);
    }
}

TEST (VolumeCapture, UnusableTempoOrTimeStartsAtOffsetZero)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan ("");
    struct Case { double bpm; double seconds; };
    const Case cases[] = { { 0.0, 1.0 }, { -120.0, 1.0 }, { nan, 1.0 }, { inf, 1.0 }, { 120.0, nan },
                           { 120.0, inf } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM at " << c.seconds);
        Volume v;
        v.unit.on_off_level = 1.0f;
        v.arm();
        v.exportOn = true;
        v.position.bpm = c.bpm;
        v.position.timeInSeconds = c.seconds;
        float l, r;
        v.constant_block (0.5f, l, r);
        EXPECT_TRUE (v.unit.recording);
        EXPECT_EQ (v.unit.bar, 0.0);
        EXPECT_EQ (v.unit.recorded_length, 64);
        EXPECT_FLOAT_EQ (v.unit.capture_left[0], 0.5f);
    }
}

TEST (VolumeCapture, FullBufferStopsCountingAtItsLength)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.arm();
    v.exportOn = true;
    // 4/4 at 4 BPM makes a bar of 60 s: 59.9995 s in leaves 22 samples of the 60 s buffer.
    v.position.bpm = 4.0;
    v.position.timeInSeconds = 59.9995;
    float l, r;
    v.constant_block (0.5f, l, r);
    EXPECT_EQ (v.unit.recorded_length, v.unit.capture_buffer_length);
    v.constant_block (0.5f, l, r);
    EXPECT_EQ (v.unit.recorded_length, v.unit.capture_buffer_length);
}

TEST (VolumeCapture, CaptureOfAHundredSamplesOrFewerIsNeverExported)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.arm();
    v.exportOn = true;
    v.position.timeInSeconds = 0.0;
    float l, r;
    v.constant_block (0.5f, l, r, 40);
    v.exportOn = false;
    v.constant_block (0.5f, l, r, 40); // written, then the capture ends with 80 samples
    EXPECT_FALSE (v.unit.recording);
    EXPECT_TRUE (v.unit.export_pending);
    EXPECT_EQ (v.unit.recorded_length, 80);
    for (int i = 0; i < 5; ++i)
        v.constant_block (0.5f, l, r);
    EXPECT_FALSE (v.unit.capture_worker->exporting());
    EXPECT_EQ (v.unit.capture_worker->last_file(), juce::File());
    EXPECT_TRUE (v.unit.export_pending);
    // Pressing "Export" again starts a fresh capture (in the buffers the worker made meanwhile).
    ASSERT_TRUE (v.unit.capture_worker->wait_until_idle (44100.0, 20000));
    v.exportOn = true;
    v.constant_block (0.5f, l, r);
    EXPECT_TRUE (v.unit.recording);
    EXPECT_FALSE (v.unit.export_pending);
    EXPECT_EQ (v.unit.recorded_length, 64);
}

TEST (VolumeCapture, StartWaitsForTheWorkersBuffersThenTakesThem)
{
    Volume v;
    v.unit.on_off_level = 1.0f;
    v.wetRec = v.exportOn = true;
    v.position.timeInSeconds = 0.0;
    float l, r;
    // "WET REC" and "Export" together: the capture starts at the first block after the worker has
    // made its buffers, never in buffers made on the audio thread.
    int blocks = 0;
    while (! v.unit.recording && blocks < 20000) // a safety limit of minutes; milliseconds are expected
    {
        v.constant_block (0.5f, l, r);
        ++blocks;
        if (! v.unit.recording)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_TRUE (v.unit.recording);
    EXPECT_EQ (v.unit.capture_buffer_length, 2646000);
    // While it records, the worker makes the buffers of the next capture.
    ASSERT_TRUE (v.unit.capture_worker->wait_until_idle (44100.0, 20000));
    EXPECT_EQ (v.unit.capture_worker->stores_made(), 2);
    // "WET REC" off: no buffers are kept ready (the worker frees them).
    v.wetRec = false;
    v.constant_block (0.5f, l, r);
    for (int i = 0; i < 20000 && v.unit.capture_worker->holds_store(); ++i) // a safety limit of 20 s
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_FALSE (v.unit.capture_worker->holds_store());
    Volume_Capture_Store none;
    EXPECT_FALSE (v.unit.capture_worker->take_store (44100.0, none));
}

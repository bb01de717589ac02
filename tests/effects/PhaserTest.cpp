// The phaser unit by behaviour: its middle notch sweeps between the bounds its 50 and 5000 Hz
// settings give (also after a rate change), it stays bounded at the feedback limit, flushes
// denormals, glides its wet and fades on and off without jumps.

#include "FlangerPhaserTestSupport.h"

#include "effects/own/Didadu_FX_FlangerPhaser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fp_test;

namespace
{
struct Phaser
{
    double rate;
    Didadu_FX_Phaser unit;
    Constant position { 0.0f }, feedback { 0.0f }, spread { 0.5f }, dryWet { 1.0f };
    bool on = true;

    explicit Phaser (double r = 44100.0) : rate (r), unit (r, 50.0f, 5000.0f) {}

    void block (float* l, float* r, int n)
    {
        unit.filter (l, r, position.values, 0, feedback.values, 0, spread.values, 0, dryWet.values, 0, 1.0f, on, n);
    }
};

double sine_gain (Phaser& p, double hz, int channel = 0)
{
    const double rate = p.rate;
    std::vector<float> l, r;
    const int total = 32768;
    run (total, [hz, rate] (int i, int) { return (float) std::sin (2.0 * kPi * hz * i / rate); },
         [&p] (float* a, float* b, int n) { p.block (a, b, n); }, l, r);
    return rms (channel == 0 ? l : r, total / 2, total) / std::sqrt (0.5);
}

// Each first-order stage y = z - c x, z' = x + c y is the all-pass (z^-1 - c) / (1 - c z^-1) with
// c = (1 - u) / (1 + u); its phase passes -90 degrees where tan(w / 2) = u. Six such stages added
// to the input cancel there (-540 degrees): the middle notch sits at rate x atan(u) / pi.
double middle_notch_hz (double rate, double u)
{
    return rate * std::atan (u) / kPi;
}

double sweep_u (double rate, double position)
{
    const double low = 50.0 / (rate / 2.0), high = 5000.0 / (rate / 2.0);
    return low + (high - low) * position;
}
} // namespace

TEST (Phaser, MiddleNotchSweepsBetweenItsBounds)
{
    struct Case { double rate; float position; bool rateChange; };
    const Case cases[] = {
        { 44100.0, 0.0f, false }, { 44100.0, 0.25f, false }, { 44100.0, 0.5f, false }, { 44100.0, 1.0f, false },
        { 48000.0, 0.75f, false },
        // Built at 44100 and moved to 96000, as a slot is: the bounds follow the new rate.
        { 96000.0, 1.0f, true }, { 96000.0, 0.0f, true },
    };
    double previous = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, position " << c.position);
        Phaser p (c.rateChange ? 44100.0 : c.rate);
        if (c.rateChange)
        {
            // What the slot's rate change does for this unit.
            p.unit.sample_rate = c.rate;
            p.unit.period = (float) (1.0 / c.rate);
            p.unit.compute_sweep();
            p.rate = c.rate;
        }
        p.unit.on_off_level = 1.0f;
        p.unit.wet = 1.0f;
        p.position.set (c.position);
        const double notch = middle_notch_hz (c.rate, sweep_u (c.rate, c.position));
        EXPECT_GE (notch, middle_notch_hz (c.rate, sweep_u (c.rate, 0.0)) - 1e-9);
        EXPECT_LE (notch, middle_notch_hz (c.rate, sweep_u (c.rate, 1.0)) + 1e-9);
        EXPECT_LT (sine_gain (p, notch), 0.05);
        EXPECT_GT (sine_gain (p, notch * 0.5), 1.5);
        EXPECT_GT (sine_gain (p, notch * 2.0), 1.5);
        if (c.rate == 44100.0)
        {
            EXPECT_GT (notch, previous); // moves up with the position
            previous = notch;
        }
    }
}

TEST (Phaser, SpreadGivesEachSideItsOwnNotch)
{
    Phaser p;
    p.unit.on_off_level = 1.0f;
    p.unit.wet = 1.0f;
    p.position.set (0.5f);
    p.spread.set (0.25f); // left at 0.75, right at 0.25
    const double left = middle_notch_hz (44100.0, sweep_u (44100.0, 0.75));
    const double right = middle_notch_hz (44100.0, sweep_u (44100.0, 0.25));
    EXPECT_LT (sine_gain (p, left, 0), 0.05);
    EXPECT_LT (sine_gain (p, right, 1), 0.05);
    EXPECT_GT (sine_gain (p, left, 1), 0.5);
}

TEST (Phaser, StaysBoundedAtTheFeedbackLimit)
{
    // Feedback above 0.9 acts as 0.9; loud input drives the states to their clamps, never beyond.
    for (float amplitude : { 0.5f, 20.0f })
    {
        SCOPED_TRACE (amplitude);
        Phaser p;
        p.unit.on_off_level = 1.0f;
        p.unit.wet = 1.0f;
        p.feedback.set (3.0f);
        p.position.set (0.3f);
        std::vector<float> l, r;
        run (100000, [amplitude] (int i, int) { return (i / 50) % 2 == 0 ? amplitude : -amplitude; },
             [&p] (float* a, float* b, int n) { p.block (a, b, n); }, l, r);
        EXPECT_FLOAT_EQ (p.unit.feedback, 0.9f);
        for (float v : l)
            ASSERT_TRUE (std::isfinite (v));
        for (int side = 0; side < 2; ++side)
            for (const auto& stage : p.unit.stages[side])
                EXPECT_LE (std::fabs (stage[1]), 10.0f);
        EXPECT_LE (std::fabs (p.unit.feedback_left), 100.0f);
        // The steady state neither grows nor dies: the last two stretches have the same level.
        EXPECT_NEAR (rms (l, 80000, 90000), rms (l, 90000, 100000), 0.05 * rms (l, 90000, 100000));
    }
}

TEST (Phaser, SilenceDecaysWithoutDenormals)
{
    Phaser p;
    p.unit.on_off_level = 1.0f;
    p.unit.wet = 1.0f;
    p.feedback.set (0.9f);
    std::vector<float> l, r;
    run (2000, [] (int i, int) { return i < 1000 ? 0.7f : 0.0f; }, [&p] (float* a, float* b, int n) { p.block (a, b, n); },
         l, r);
    run (400000, [] (int, int) { return 0.0f; }, [&p] (float* a, float* b, int n) { p.block (a, b, n); }, l, r);
    for (int side = 0; side < 2; ++side)
        for (const auto& stage : p.unit.stages[side])
            EXPECT_NE (std::fpclassify (stage[1]), FP_SUBNORMAL);
    EXPECT_NE (std::fpclassify (p.unit.feedback_left), FP_SUBNORMAL);
    EXPECT_LT (std::fabs (l.back()), 1e-6f);
}

TEST (Phaser, WetZeroAtStartPassesTheInputAndWetRisesInTenThousandSamples)
{
    Phaser p;
    p.unit.on_off_level = 1.0f;
    p.dryWet.set (0.0f);
    std::vector<float> l, r;
    run (256, [] (int i, int) { return 0.3f * std::sin (0.05f * i); }, [&p] (float* a, float* b, int n) { p.block (a, b, n); },
         l, r);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (l[(size_t) i], 0.3f * std::sin (0.05f * i));

    p.dryWet.set (1.0f);
    run (9990, [] (int, int) { return 0.0f; }, [&p] (float* a, float* b, int n) { p.block (a, b, n); }, l, r);
    EXPECT_LT (p.unit.wet, 1.0f);
    EXPECT_GT (p.unit.wet, 0.99f);
    run (100, [] (int, int) { return 0.0f; }, [&p] (float* a, float* b, int n) { p.block (a, b, n); }, l, r);
    EXPECT_GT (p.unit.wet, 0.9989f);
    EXPECT_LE (p.unit.wet, 1.0f);
}

TEST (Phaser, OnOffFadesHaveSmallSteps)
{
    // A settled low tone through a fully wet phaser, switched off and on again: the output moves
    // between processed and dry over 200 samples, so no step is much larger than the signal's own.
    Phaser p;
    p.unit.wet = 1.0f;
    p.position.set (1.0f);
    std::vector<float> l, r;
    auto tone = [] (int i, int) { return 0.5f * (float) std::sin (2.0 * kPi * 3000.0 * i / 44100.0); };
    auto blk = [&p] (float* a, float* b, int n) { p.block (a, b, n); };
    run (4096, tone, blk, l, r);
    const double ownStep = 2.0 * kPi * 3000.0 / 44100.0 * 0.5 * 2.0; // largest step of the wet tone
    EXPECT_LE (largest_step (l, 1, 4096), ownStep * 1.05);
    p.on = false;
    run (4096, tone, blk, l, r);
    EXPECT_EQ (p.unit.on_off_level, 0.0f);
    EXPECT_LE (largest_step (l, 1, 4096), ownStep * 1.05);
    EXPECT_FALSE (p.unit.active);
    // Untouched once faded out.
    float a[64], b[64];
    for (int i = 0; i < 64; ++i)
        a[i] = b[i] = (float) i;
    p.block (a, b, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a[i], (float) i);
}

TEST (Phaser, FirstSampleAfterSwitchOnIsFiveThousandthsProcessed)
{
    Phaser p;
    float l = 0.8f, r = 0.8f;
    p.block (&l, &r, 1);
    // The stages start at zero: the chain's first output is c^6 x (each stage passes -c x), and
    // processed = x + w y with w = 0.0001.
    const float u = 50.0f / 22050.0f;
    const float c = (1.0f - u) / (1.0f + u);
    const float y = std::pow (c, 6.0f) * 0.8f;
    const float processed = 0.8f + 0.0001f * y;
    EXPECT_NEAR (l, 0.995f * 0.8f + 0.005f * processed, 1e-6f);
}

// The flanger/chorus unit by behaviour: comb notches where its delay puts them, the polarity of
// the written signal, stability at the feedback limit, the wet glide and the on/off fades.

#include "FlangerPhaserTestSupport.h"

#include "effects/own/Didadu_FX_FlangerPhaser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fp_test;

namespace
{
constexpr double kRate = 44100.0;

struct Flanger
{
    Didadu_FX_Flanger unit { kRate, 0.5f, 2.5f };
    Constant position { 0.5f }, feedback { 0.0f }, dryWet { 0.5f }, spread { 0.5f };
    float sign = 1.0f;
    bool on = true;

    void block (float* l, float* r, int n)
    {
        unit.filter (l, r, position.values, 0, feedback.values, 0, dryWet.values, 0, spread.values, 0, sign, on, n);
    }
    /// The delay in samples the unit reads at position p (spread 0.5): p x range + shortest + 1.
    double delay_at (double p) const { return p * unit.range_samples + unit.shortest_samples + 1.0; }
};

/// Steady-state output level of a unit-amplitude sine at `hz` (left channel).
double sine_gain (Flanger& f, double hz)
{
    std::vector<float> l, r;
    run (8192, [hz] (int i, int) { return (float) std::sin (2.0 * kPi * hz * i / kRate); },
         [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    return rms (l, 4096, 8192) / std::sqrt (0.5);
}
} // namespace

TEST (Flanger, CombNotchesSitWhereTheDelayPutsThem)
{
    // Half wet with no feedback sums the input and its copy D samples late: the sum cancels at odd
    // multiples of rate / 2D and doubles-then-halves to unity at multiples of rate / D. An
    // inverted line swaps the two.
    struct Case { float position; float sign; double multiple; bool notch; };
    const Case cases[] = {
        { 0.5f, 1.0f, 0.5, true }, { 0.5f, 1.0f, 1.5, true }, { 0.5f, 1.0f, 1.0, false },
        { 0.1f, 1.0f, 0.5, true }, { 0.9f, 1.0f, 0.5, true }, { 0.9f, 1.0f, 2.0, false },
        { 0.5f, -1.0f, 1.0, true }, { 0.5f, -1.0f, 0.5, false }, { 0.2f, -1.0f, 2.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "position " << c.position << " sign " << c.sign << " at "
                                         << c.multiple << " x rate/D");
        Flanger f;
        f.unit.on_off_level = 1.0f; // past the fade-in
        f.unit.wet = 0.5f;          // the glide rests at the target
        f.position.set (c.position);
        f.sign = c.sign;
        const double hz = c.multiple * kRate / f.delay_at (c.position);
        const double gain = sine_gain (f, hz);
        if (c.notch)
            EXPECT_LT (gain, 0.02);
        else
            EXPECT_NEAR (gain, 1.0, 0.02);
    }
}

TEST (Flanger, SpreadMovesTheTwoSidesApart)
{
    // Spread 0 with position 0.6: the left side takes the longest delay (0.6 + 0.5 is clamped to 1),
    // the right the delay of 0.1. An impulse comes out of each side at its own delay.
    Flanger f;
    f.unit.on_off_level = 1.0f;
    f.unit.wet = 1.0f;
    f.dryWet.set (1.0f);
    f.position.set (0.6f);
    f.spread.set (0.0f);
    std::vector<float> l, r;
    run (256, [] (int i, int) { return i == 0 ? 1.0f : 0.0f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); },
         l, r);
    auto peak = [] (const std::vector<float>& x) {
        return (int) (std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::fabs (a) < std::fabs (b); })
                      - x.begin());
    };
    EXPECT_NEAR (peak (l), f.delay_at (1.0), 1.0);
    EXPECT_NEAR (peak (r), f.delay_at (0.1), 1.0);
}

TEST (Flanger, StaysStableAtTheFeedbackLimit)
{
    // A feedback value above 0.95 acts as 0.95: an impulse rings down by 0.95 per pass and never grows.
    for (float sign : { 1.0f, -1.0f })
    {
        SCOPED_TRACE (sign);
        Flanger f;
        f.unit.on_off_level = 1.0f;
        f.unit.wet = 1.0f;
        f.dryWet.set (1.0f);
        f.feedback.set (4.0f);
        std::vector<float> l, r;
        run (200000, [] (int i, int) { return i == 0 ? 1.0f : 0.0f; },
             [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
        double peak = 0.0;
        for (float v : l)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, (double) std::fabs (v));
        }
        EXPECT_LE (peak, 1.0001);
        EXPECT_LT (rms (l, 190000, 200000), 1e-9);
        EXPECT_LE (std::fabs (f.unit.feedback_left), 1.0f);
    }
}

TEST (Flanger, FeedbackOfOnePassIsClampedTo095)
{
    // With the line holding a constant, the steady state of x + 0.95 y' is x / (1 - 0.95) = 20x.
    Flanger f;
    f.unit.on_off_level = 1.0f;
    f.unit.wet = 1.0f;
    f.dryWet.set (1.0f);
    f.feedback.set (1.0f);
    std::vector<float> l, r;
    run (100000, [] (int, int) { return 0.01f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    EXPECT_NEAR (l.back(), 0.01 / 0.05, 0.002);
}

TEST (Flanger, WetGlidesAtOneTenThousandthPerSample)
{
    Flanger f;
    f.unit.on_off_level = 1.0f;
    f.dryWet.set (1.0f);
    std::vector<float> l, r;
    run (5000, [] (int, int) { return 0.0f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    EXPECT_NEAR (f.unit.wet, 0.5f, 0.001f);
    run (4990, [] (int, int) { return 0.0f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    EXPECT_LT (f.unit.wet, 1.0f);
    run (100, [] (int, int) { return 0.0f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    EXPECT_GT (f.unit.wet, 0.9989f);
    EXPECT_LE (f.unit.wet, 1.0f);
    // A fall to 0 ends at most one step below it.
    f.dryWet.set (0.0f);
    run (10100, [] (int, int) { return 0.0f; }, [&f] (float* a, float* b, int n) { f.block (a, b, n); }, l, r);
    EXPECT_LE (f.unit.wet, 0.0f);
    EXPECT_GE (f.unit.wet, -0.0002f);
}

TEST (Flanger, FirstSampleAfterSwitchOnIsFiveThousandthsProcessed)
{
    Flanger f;
    f.dryWet.set (1.0f);
    float l = 0.8f, r = -0.4f;
    f.block (&l, &r, 1);
    // processed = (1 - w) x + w x 0 (an empty line) with w = 0.0001 after the first glide step.
    const float processedLeft = (1.0f - 0.0001f) * 0.8f;
    EXPECT_NEAR (l, 0.995f * 0.8f + 0.005f * processedLeft, 1e-6f);
    EXPECT_FLOAT_EQ (f.unit.on_off_level, 0.01f);
    EXPECT_TRUE (f.unit.active);
}

TEST (Flanger, OnOffFadesTakeTwoHundredSamplesWithSmallSteps)
{
    // Inverted and fully wet, a settled constant input comes out negated: switching off fades from
    // -x to x in 200 samples, so no sample step exceeds 2x / 200; switching on fades back.
    Flanger f;
    f.sign = -1.0f;
    f.unit.wet = 1.0f;
    f.unit.on_off_level = 1.0f;
    f.dryWet.set (1.0f);
    std::vector<float> l, r;
    auto half = [] (int, int) { return 0.5f; };
    auto blk = [&f] (float* a, float* b, int n) { f.block (a, b, n); };
    run (1024, half, blk, l, r);
    EXPECT_NEAR (l.back(), -0.5f, 1e-6f);

    f.on = false;
    run (256, half, blk, l, r);
    EXPECT_EQ (f.unit.on_off_level, 0.0f);
    EXPECT_LE (largest_step (l, 0, 256), 1.0 / 200.0 + 1e-6);
    EXPECT_GT (largest_step (l, 0, 256), 1.0 / 200.0 - 1e-4);
    EXPECT_FLOAT_EQ (l.back(), 0.5f);

    // Faded out and still off: untouched, and the unit reports itself inactive.
    float a[64], b[64];
    for (int i = 0; i < 64; ++i)
        a[i] = b[i] = 0.1f * (float) i;
    f.block (a, b, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a[i], 0.1f * (float) i);
    EXPECT_FALSE (f.unit.active);

    f.on = true;
    run (256, half, blk, l, r);
    EXPECT_FLOAT_EQ (f.unit.on_off_level, 1.0f);
    EXPECT_LE (largest_step (l, 0, 256), 1.0 / 200.0 + 1e-6);
    EXPECT_NEAR (l.back(), -0.5f, 1e-6f);
}

TEST (Flanger, ReadAcrossTheRingEndUsesWrappedNeighbours)
{
    // Write position 2 with a delay of 2.5 samples reads at 8191.5: the Hermite taps are positions
    // 8190, 8191, 0 and 1. Holding the straight run 2, 3, 4, 5 there, the interpolation is exact
    // and gives 3.5; taps beyond the ring (8192, 8193) would read zeros instead.
    Didadu_FX_Flanger u (kRate, 0.5f, 2.5f);
    for (int k = 0; k < 8192; ++k)
        u.line_left[(size_t) k] = (float) ((k + 4) % 8192);
    u.write_left = 2;
    u.shortest_samples = 1.5f; // delay = 0 x range + 1.5 + 1
    u.range_samples = 0.0f;
    u.on_off_level = 1.0f;
    u.wet = 1.0f;
    Constant pos (0.5f), fb (0.0f), dw (1.0f), sp (0.5f);
    float l = 0.0f, r = 0.0f;
    u.filter (&l, &r, pos.values, 0, fb.values, 0, dw.values, 0, sp.values, 0, 1.0f, true, 1);
    EXPECT_FLOAT_EQ (l, 3.5f);
}

// The Freeverb model and the "Reverb" unit by behaviour: the comb and all-pass lengths read off an
// impulse response, mute, dry and freeze, the decay against the comb feedback, and, in slots built
// from "FX" elements, the size and wet law, the colour filter's tilt, dry/wet, the on/off fade
// with the tail kept, rate changes and bad input.

#include "DelayReverbTestSupport.h"

#include "effects/own/Didadu_FX_Reverbs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace reverb_unit_test
{
using namespace delay_reverb_test;

constexpr double kReverbTestPi = 3.14159265358979323846;

enum Param
{
    kSize,
    kColour,
    kDryWet,
    kOn
};

/// A reverb slot at `rate` with the slot's defaults, faded in, then muted again.
struct ReverbSlot : UnitSlot
{
    explicit ReverbSlot (double rate = 44100.0) : UnitSlot (5, rate, { 0.7f, 0.5f, 0.3f, 1.0f })
    {
        run_silence (256);
        slot.fx->Clear_Buffers();
    }
    Didadu_FX_Freeverb& unit() { return *slot.fx->unit_Freeverb; }
};

std::vector<float> sine (size_t n, double hz, double rate)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float) (0.5 * std::sin (2.0 * kReverbTestPi * hz * (double) i / rate));
    return v;
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}

TEST (FreeverbModel, ImpulseResponseShowsTheCombAndAllPassLengths)
{
    // An impulse reaches the output first at each comb's length, as 0.015 x the wet gain (the four
    // all-passes pass a new input inverted four times); a comb output comes back from all-pass k
    // its length later. Before 1480 samples that gives exactly these instants.
    auto model = std::make_unique<revmodel>();
    std::vector<float> x = impulse (1700, 0);
    model->processmono (x.data(), (unsigned) x.size());
    const float first = 0.015f * model->wet_in_use;
    EXPECT_EQ (model->wet_in_use, 1.0f);
    for (int length : { 1116, 1188, 1277, 1356, 1422, 1491, 1617 })
        EXPECT_NEAR (x[(size_t) length], first, 1e-7f) << length;
    const std::set<size_t> expected = { 1116, 1188, 1277, 1116 + 225, 1356, 1188 + 225, 1422, 1116 + 341 };
    std::set<size_t> seen;
    for (size_t i = 0; i < 1480; ++i)
        if (x[i] != 0.0f)
            seen.insert (i);
    EXPECT_EQ (seen, expected);
    EXPECT_NE (x[1116 + 556], 0.0f);
}

TEST (FreeverbModel, MuteDryAndFreeze)
{
    auto model = std::make_unique<revmodel>();
    std::vector<float> noise (4000);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (auto& v : noise)
        v = u (rng);
    auto loud = noise;
    model->processmono (loud.data(), (unsigned) loud.size());
    model->mute();
    std::vector<float> zeros (2000, 0.0f);
    model->processmono (zeros.data(), (unsigned) zeros.size());
    EXPECT_EQ (peak (zeros), 0.0);

    // Dry 1 and wet 0 pass the samples unchanged.
    model->dry = 1.0f;
    model->wet = 0.0f;
    model->update();
    auto passed = noise;
    model->processmono (passed.data(), (unsigned) passed.size());
    EXPECT_EQ (passed, noise);

    // Frozen: the input is cut, the combs loop undamped and mute keeps the tail.
    model->dry = 0.0f;
    model->wet = 1.0f;
    model->update();
    auto fill = noise;
    model->processmono (fill.data(), (unsigned) fill.size());
    model->mode = 1.0f;
    model->update();
    EXPECT_EQ (model->gain, 0.0f);
    model->mute();
    std::vector<float> tail (20000, 0.0f);
    model->processmono (tail.data(), (unsigned) tail.size());
    EXPECT_GT (energy (tail, 15000, 20000), 0.5 * energy (tail, 0, 5000));
}

TEST (FreeverbModel, DecayFollowsTheCombFeedback)
{
    // At low frequencies the damping filter passes whole and the all-passes have gain 1, so after a
    // step of 0.1 s the tail's running sum falls by the comb feedback per comb length: about
    // feedback per mean comb length (1378 samples).
    for (float room : { 0.7f, 0.84f, 0.98f })
    {
        SCOPED_TRACE (room);
        auto model = std::make_unique<revmodel>();
        model->room_size = room;
        model->update();
        std::vector<float> x (44100, 0.0f);
        std::fill (x.begin(), x.begin() + 4410, 1.0f);
        model->processmono (x.data(), (unsigned) x.size());
        const size_t a = 11025, b = 22050, w = 4096;
        const auto sum = [&x, w] (size_t from) { return std::accumulate (x.begin() + (long) from, x.begin() + (long) (from + w), 0.0); };
        const double measured = 20.0 * std::log10 (sum (b) / sum (a));
        const double predicted = 20.0 * std::log10 (room) * (double) (b - a) / 1378.0;
        EXPECT_NEAR (measured / predicted, 1.0, 0.35) << measured << " dB against " << predicted;
    }
}

TEST (ReverbUnit, SizeSetsTheRoomAndTheWetGain)
{
    // With "Color" 0.5 and "Dry/Wet" 1 the unit is the model at room 0.28 s + 0.7, width s and wet 3:
    // wet gain 3 x (0.5 + s / 2), 1.5 at size 0 and 3 at size 1.
    for (float s : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (s);
        ReverbSlot r;
        r.set (kSize, s);
        r.set (kDryWet, 1.0f);
        std::vector<float> l = impulse (3000, 0), rr = impulse (3000, 0);
        r.run (l, rr);
        auto model = std::make_unique<revmodel>();
        model->room_size = 0.28f * s + 0.7f;
        model->width = s;
        model->wet = 3.0f;
        model->update();
        EXPECT_FLOAT_EQ (model->wet_in_use, 3.0f * (0.5f + 0.5f * s));
        EXPECT_FLOAT_EQ (r.unit().model_left.room_size_in_use, 0.28f * s + 0.7f);
        std::vector<float> expected = impulse (3000, 0);
        model->processmono (expected.data(), (unsigned) expected.size());
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR (l[i], expected[i], 1e-6f) << i;
        EXPECT_EQ (l, rr);
    }
}

TEST (ReverbUnit, ColourTiltsTheInputDarkOrBright)
{
    // Against colour 0.5 (unfiltered), colour 0 keeps 100 Hz and takes 5 kHz far down (a low-pass
    // from fc 350 Hz); colour 1 keeps 5 kHz and takes 100 Hz far down (a high-pass from fc 2330 Hz).
    // The coefficient is 2 sin(pi fc / (2 rate)), so the filters turn at fc / 2, with a Q of 1.5
    // that lifts 100 Hz by about 2 dB in the low-pass.
    const double rate = 44100.0;
    const auto level = [rate] (float colour, double hz) {
        ReverbSlot r (rate);
        r.set (kColour, colour);
        r.set (kDryWet, 1.0f);
        std::vector<float> l = sine (16384, hz, rate), rr = l;
        r.run (l, rr);
        return energy (l, 8192, 16384);
    };
    for (double hz : { 100.0, 5000.0 })
    {
        SCOPED_TRACE (hz);
        const double flat = level (0.5f, hz);
        const double dark = 10.0 * std::log10 (level (0.0f, hz) / flat);
        const double bright = 10.0 * std::log10 (level (1.0f, hz) / flat);
        if (hz < 1000.0)
        {
            EXPECT_GT (dark, -1.0);
            EXPECT_LT (dark, 4.0);
            EXPECT_LT (bright, -20.0);
        }
        else
        {
            EXPECT_LT (dark, -30.0);
            EXPECT_NEAR (bright, 0.0, 3.0);
        }
    }
    // The frequencies: x = 3.141 fc / (2 rate) and f = 2 sin(x) nearly, so fc = 2 rate asin(f / 2) / 3.141.
    struct Case { float colour; double rate; double hz; };
    for (const auto& c : { Case { 0.0f, 44100.0, 350.4 }, Case { 1.0f, 44100.0, 2329.6 },
                           Case { 0.0f, 192000.0, 0.22 * 192000.0 * 0.0361 + 0.2 }, Case { 1.0f, 192000.0, 10000.0 } })
    {
        ReverbSlot r (c.rate);
        r.unit().set_color (c.colour);
        const double fc = 2.0 * c.rate * std::asin (r.unit().colour_left.f / 2.0) / 3.141;
        EXPECT_NEAR (fc, c.hz, 0.01 * c.hz) << c.colour << " at " << c.rate;
    }
}

TEST (ReverbUnit, DryWetMixesTheInputBack)
{
    struct Case { float mix; float dry; };
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 0.3f, 1.0f }, Case { 0.75f, 0.5f }, Case { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.mix);
        ReverbSlot r;
        r.set (kDryWet, c.mix);
        std::vector<float> l = impulse (1200, 0), rr = impulse (1200, 0);
        r.run (l, rr);
        EXPECT_NEAR (l[0], c.dry, 1e-6f);
        const float wet = std::min (1.0f, 2.0f * c.mix);
        EXPECT_NEAR (l[1116], wet * 0.015f * 3.0f * (0.5f + 0.35f), 1e-6f);
    }
    // A varying mix is taken at every sample.
    ReverbSlot r;
    r.ramp (kDryWet, 0.0f, 1.0f);
    std::vector<float> l (64, 1.0f), rr (64, 1.0f);
    r.run (l, rr);
    EXPECT_NEAR (l[0], 1.0f, 1e-6f);
    EXPECT_NEAR (l[63], 0.0f, 1e-6f); // the model's output is still 0
    EXPECT_NEAR (l[47], std::min (1.0f, 2.0f - 2.0f * 47.0f / 63.0f), 1e-5f);
}

TEST (ReverbUnit, OffFadesOutKeepsTheTailAndPlaysItAgainWhenOn)
{
    ReverbSlot r;
    r.set (kDryWet, 1.0f);
    std::vector<float> l = impulse (1024, 0), rr = impulse (1024, 0);
    r.run (l, rr);
    r.set (kOn, 0.0f);
    std::vector<float> a (256, 0.5f), b (256, 0.5f);
    r.run (a, b);
    EXPECT_EQ (r.unit().on_off_level, 0.0f);
    std::vector<float> c (640, 0.5f), d (640, -0.5f);
    r.run (c, d);
    EXPECT_EQ (c, std::vector<float> (640, 0.5f));
    EXPECT_EQ (d, std::vector<float> (640, -0.5f));
    // Switched on with silence: the kept tail sounds after the fade-in.
    r.set (kOn, 1.0f);
    std::vector<float> e (4096, 0.0f), f (4096, 0.0f);
    r.run (e, f);
    EXPECT_GT (peak (e), 1e-3);
}

TEST (ReverbUnit, RateChangesKeepTheLengthsMuteAndRetuneTheColour)
{
    for (double rate : { 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ReverbSlot r (44100.0);
        r.set (kColour, 0.2f);
        r.set (kDryWet, 1.0f);
        std::vector<float> l (2048, 0.3f), rr (2048, 0.3f);
        r.run (l, rr);
        r.slot.fx->prepareToPlay (rate, 64, 1, nullptr);
        EXPECT_EQ (r.unit().sample_rate, rate);
        // The last colour is applied again at the new rate.
        Didadu_FX_Freeverb fresh (rate, 50.0f, 5000.0f);
        fresh.set_color (0.2f);
        EXPECT_EQ (r.unit().colour_left.f, fresh.colour_left.f);
        EXPECT_EQ (r.unit().low_mix, fresh.low_mix);
        // Muted: only the fresh impulse sounds, first at the shortest comb, whatever the rate.
        r.set (kColour, 0.5f);
        std::vector<float> a = impulse (1200, 0), b = impulse (1200, 0);
        r.run (a, b);
        EXPECT_EQ (peak (std::vector<float> (a.begin(), a.begin() + 1116)), 0.0);
        EXPECT_GT (std::fabs (a[1116]), 1e-3f);
    }
}

TEST (ReverbUnit, ExtremeInputsStayFiniteAndBounded)
{
    // The loosest bound from the gains: 8 combs of 1 / (1 - 0.98) after the input gain 0.015, four
    // all-passes of at most (1 + 0.5) / (1 - 0.5) each, the wet gain 3, and the dry path.
    const double k = 1.0 + 3.0 * 0.015 * 8.0 * 50.0 * 81.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; int signal; float size; float colour; };
    const Case cases[] = { { "zero", 0, 1.0f, 0.5f }, { "+1e5", 1, 1.0f, 0.0f }, { "-1e5", 2, 0.5f, 1.0f },
                           { "random", 3, 1.0f, 0.7f }, { "nan parameters", 3, nan, nan } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbSlot r;
        r.set (kSize, c.size);
        r.set (kColour, c.colour);
        r.set (kDryWet, c.signal == 3 && std::isnan (c.size) ? nan : 0.5f);
        std::mt19937 rng (4);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> l (8192), rr (8192);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = c.signal == 0 ? 0.0f : c.signal == 1 ? 1e5f : c.signal == 2 ? -1e5f : u (rng);
            rr[i] = -l[i];
        }
        const double in = std::max (peak (l), 1e-30);
        r.run (l, rr);
        EXPECT_TRUE (all_finite (l));
        EXPECT_TRUE (all_finite (rr));
        EXPECT_LE (peak (l), k * in);
        EXPECT_LE (peak (rr), k * in);
    }
}

TEST (ReverbUnit, SilenceAfterLoudInputDecaysWithoutSubnormals)
{
    juce::ScopedNoDenormals noDenormals;
    ReverbSlot r;
    r.set (kSize, 0.0f);
    r.set (kDryWet, 1.0f);
    std::vector<float> l (2048, 1e4f), rr (2048, -1e4f);
    r.run (l, rr);
    std::vector<float> a (88200, 0.0f), b (88200, 0.0f);
    r.run (a, b);
    for (float x : a)
        ASSERT_TRUE (x == 0.0f || std::fabs (x) >= FLT_MIN);
    EXPECT_LT (peak (std::vector<float> (a.end() - 4096, a.end())), 1e-3 * peak (a));
}
} // namespace reverb_unit_test

// The "DodaRizi" reverb by behaviour, in slots built from "FX" elements: the impulse response's
// first arrivals at the taps (read modulo 8192) and at the first all-pass length, the echo
// density and the decay set by the longest all-pass, the lengths from "Size" and the offsets,
// send, dry/wet and colour, stereo from the right-hand offsets, the clear on a change of "Size"
// or of an offset, rate changes, the on/off fade and bad input.

#include "DelayReverbTestSupport.h"

#include "effects/own/Didadu_FX_Reverbs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace doda_rizi_test
{
using namespace delay_reverb_test;

enum Param
{
    kSize,
    kSend,
    kColour,
    kLeftRnd1,
    kLeftRnd2,
    kRightRnd1,
    kRightRnd2,
    kDryWet,
    kOn
};

constexpr double kDodaG = 0.7071;

/// A DodaRizi slot with the slot's defaults, faded in on silence (which also applies the first
/// size), so that the next block starts with empty buffers and the level at 1.
struct DodaSlot : UnitSlot
{
    explicit DodaSlot (double rate = 44100.0)
        : UnitSlot (10, rate, { 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f })
    {
        run_silence (256);
    }
    Didadu_FX_Reverb& unit() { return *slot.fx->unit_Reverb; }

    /// The impulse response of both channels over `n` samples (the settings already applied by
    /// one block of silence, which clears the buffers when they changed).
    void respond (size_t n, std::vector<float>& l, std::vector<float>& r)
    {
        run_silence (64);
        l = impulse (n, 0);
        r = impulse (n, 0);
        run (l, r);
    }
};

/// The Part's all-pass length for channel ch at "Size" s and offset values r1, r2.
int doda_expected_length (int k, int ch, float s, float r1, float r2)
{
    double whole = 0.0;
    const double u = std::modf (std::fabs (125.22545 * (double) r1), &whole);
    const float offset = (float) (3.0 * u + 100.0 * (double) r2);
    const double a = (double) (17.0f * s) + (ch == 0 ? 0.01 : 0.011);
    return (int) (((double) offset + Didadu_FX_Reverb::kAllPassBase[k]) * a * 4.3);
}

/// The Part's tap length k at `rate` for offset values r1, r2.
int doda_expected_tap (int k, double rate, float r1, float r2)
{
    double whole = 0.0;
    const double u = std::modf (std::fabs (125.22545 * (double) r1), &whole);
    const float offset = (float) (0.02 * u + 100.0 * (double) r2);
    return (int) std::ceil (((double) offset + Didadu_FX_Reverb::kTapBase[k]) * rate * 0.01);
}

int doda_first_nonzero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

double doda_energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}

TEST (DodaRizi, ConstructionStateAndTheFirstBlocksSize)
{
    Didadu_FX_Reverb fresh (44100.0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    const int initial[4] = { 1912, 3559, 4909, 7474 };
    for (const auto& c : fresh.channels)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (c.allpasses[k].length, initial[k]);
    EXPECT_EQ (fresh.last_size, 4.0f);
    // Taps of offsets 0.5 / 0.5 lie near half a second: 22067 samples at 44.1 kHz for tap 0.
    EXPECT_EQ (fresh.channels[0].tap_length[0], 22067);
    EXPECT_EQ (fresh.channels[1].tap_length[7], doda_expected_tap (7, 44100.0, 0.5f, 0.5f));

    // The first block applies "Size" 0.5: x = 8.5.
    DodaSlot d;
    EXPECT_EQ (d.unit().last_size, 8.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (d.unit().channels[ch].allpasses[k].length, doda_expected_length (k, ch, 0.5f, 0.5f, 0.5f));
}

TEST (DodaRizi, AllPassLengthsFollowSizeAndTheOffsets)
{
    struct Case { float size, l1, l2, r1, r2; };
    const Case cases[] = { { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f }, { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f },
                           { 0.3f, 0.0f, 0.0f, 1.0f, 1.0f }, { 0.7f, 0.13f, 0.9f, 0.77f, 0.05f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        DodaSlot d;
        d.set (kSize, c.size);
        d.set (kLeftRnd1, c.l1);
        d.set (kLeftRnd2, c.l2);
        d.set (kRightRnd1, c.r1);
        d.set (kRightRnd2, c.r2);
        d.run_silence (64);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (d.unit().channels[0].allpasses[k].length, doda_expected_length (k, 0, c.size, c.l1, c.l2));
            EXPECT_EQ (d.unit().channels[1].allpasses[k].length, doda_expected_length (k, 1, c.size, c.r1, c.r2));
            EXPECT_LT (d.unit().channels[1].allpasses[k].length, Didadu_FX_Reverb::kAllPassSize);
        }
    }
    // "Size" 0: (offset + base) x 0.043 samples on the left, a few samples each.
    DodaSlot d;
    d.set (kSize, 0.0f);
    d.run_silence (64);
    EXPECT_EQ (d.unit().channels[0].allpasses[0].length, 3);  // (51.84 + 19) x 0.043
    EXPECT_EQ (d.unit().channels[0].allpasses[3].length, 11); // (51.84 + 225) x 0.043
}

TEST (DodaRizi, ImpulseArrivesAtTheTapsModulo8192AndAfterTheFirstAllPass)
{
    // Every all-pass passes a new input as -g at once, so the impulse first leaves the line at
    // the shortest tap (modulo the 8192-sample line) as 0.3 x g^4; the first all-pass returns it
    // L0 samples later as 1 x (-g)^3 through the other three.
    DodaSlot d;
    std::vector<float> l, r;
    d.respond (16384, l, r);
    int shortest = 1 << 30;
    for (int k = 0; k < 8; ++k)
        shortest = std::min (shortest, d.unit().channels[0].tap_length[k] % 8192);
    EXPECT_EQ (shortest, 22067 - 2 * 8192);
    EXPECT_EQ (doda_first_nonzero (l), shortest);
    EXPECT_NEAR (l[(size_t) shortest], 0.3 * std::pow (kDodaG, 4.0), 1e-6);
    const int l0 = d.unit().channels[0].allpasses[0].length;
    EXPECT_NEAR (l[(size_t) (shortest + l0)], -0.3 * std::pow (kDodaG, 3.0), 1e-6);
    // Nothing between the direct arrivals (within 21 samples of the shortest tap) and the echo.
    for (int i = shortest + 21; i < shortest + l0; ++i)
        ASSERT_EQ (l[(size_t) i], 0.0f) << i;
}

TEST (DodaRizi, EchoDensityGrowsAndTheTailDecaysAtTheLongestAllPassRate)
{
    // With no loop around the taps, the slowest decay is the longest all-pass's: g per L3 + 1
    // samples, 20 log10(g) / (L3 + 1) dB per sample.
    DodaSlot d;
    d.set (kSize, 0.2f);
    std::vector<float> l, r;
    d.respond (66150, l, r);
    const int start = doda_first_nonzero (l);
    ASSERT_GT (start, 0);
    const auto count_echoes = [&l] (size_t from) {
        int c = 0;
        for (size_t i = from; i < from + 2048; ++i)
            c += std::fabs (l[i]) > 1e-5f;
        return c;
    };
    const int early = count_echoes ((size_t) start);
    const int late = count_echoes ((size_t) start + 12000);
    EXPECT_LT (early, 100);
    EXPECT_GT (late, 5 * early);

    const int l3 = d.unit().channels[0].allpasses[3].length;
    const size_t a = (size_t) start + 20000, b = (size_t) start + 50000, w = 4096;
    const double measured = 10.0 * std::log10 (doda_energy (l, b, b + w) / doda_energy (l, a, a + w));
    const double predicted = 20.0 * std::log10 (kDodaG) * (double) (b - a) / (double) (l3 + 1);
    EXPECT_NEAR (measured / predicted, 1.0, 0.25) << measured << " dB against " << predicted;
}

TEST (DodaRizi, SendScalesTheReverbAndDryWetMixesTheInputBack)
{
    struct Case { float send; float mix; float dry; float wet; };
    const Case cases[] = { { 1.0f, 1.0f, 0.0f, 1.0f }, { 0.5f, 1.0f, 0.0f, 0.5f }, { 0.0f, 1.0f, 0.0f, 0.0f },
                           { 1.0f, 0.25f, 1.0f, 0.5f }, { 0.0f, 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f, 0.0f } };
    DodaSlot ref;
    std::vector<float> full, fr;
    ref.respond (8192, full, fr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "send " << c.send << " mix " << c.mix);
        DodaSlot d;
        d.set (kSend, c.send);
        d.set (kDryWet, c.mix);
        std::vector<float> l, r;
        d.respond (8192, l, r);
        EXPECT_NEAR (l[0], c.dry + c.wet * full[0], 1e-6f);
        for (size_t i = 1; i < l.size(); ++i)
            ASSERT_NEAR (l[i], c.wet * full[i], 1e-6f) << i;
    }
    // A varying send is taken at every sample: a ramp from 0 sends the first sample nothing.
    DodaSlot d;
    d.ramp (kSend, 0.0f, 1.0f);
    std::vector<float> l = impulse (64, 0), r = impulse (64, 0);
    d.run (l, r);
    d.set (kSend, 1.0f);
    std::vector<float> tail (8192, 0.0f), tr (8192, 0.0f);
    d.run (tail, tr);
    EXPECT_EQ (peak (tail), 0.0);
}

TEST (DodaRizi, ColourHalfSkipsTheFilterAndTheEndsTiltTheReverb)
{
    const auto energy_at = [] (float colour, double hz) {
        DodaSlot d;
        d.set (kColour, colour);
        d.run_silence (64);
        std::vector<float> l (16384), r (16384);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979 * hz * (double) i / 44100.0));
        d.run (l, r);
        return doda_energy (l, 8192, 16384);
    };
    for (double hz : { 100.0, 6000.0 })
    {
        SCOPED_TRACE (hz);
        const double flat = energy_at (0.5f, hz);
        const double dark = 10.0 * std::log10 (energy_at (0.0f, hz) / flat);
        const double bright = 10.0 * std::log10 (energy_at (1.0f, hz) / flat);
        if (hz < 1000.0)
        {
            EXPECT_GT (dark, -3.0);
            EXPECT_LT (bright, -15.0);
        }
        else
        {
            EXPECT_LT (dark, -25.0);
            EXPECT_GT (bright, -4.0);
        }
    }
    DodaSlot d;
    EXPECT_EQ (d.unit().colour.low_mix, 0.0f);
    EXPECT_EQ (d.unit().colour.high_mix, 0.0f);
}

TEST (DodaRizi, RightHandOffsetsMakeTheChannelsDiffer)
{
    const auto correlation = [] (const std::vector<float>& a, const std::vector<float>& b) {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }
        return ab / std::sqrt (aa * bb);
    };
    // Equal offsets: the right channel's size is 0.001 larger, which lengthens some all-passes by
    // one sample. Both channels agree exactly until the impulse first comes back through such an
    // all-pass; later the tails drift apart.
    DodaSlot same;
    std::vector<float> l, r;
    same.respond (65536, l, r);
    int firstDiffering = 1 << 30;
    for (int k = 0; k < 4; ++k)
        if (same.unit().channels[0].allpasses[k].length != same.unit().channels[1].allpasses[k].length)
            firstDiffering = std::min (firstDiffering, same.unit().channels[0].allpasses[k].length);
    ASSERT_LT (firstDiffering, 1 << 30);
    const int agree = doda_first_nonzero (l) + firstDiffering;
    for (int i = 0; i < agree; ++i)
        ASSERT_EQ (l[(size_t) i], r[(size_t) i]) << i;
    EXPECT_NE (l[(size_t) agree], r[(size_t) agree]);
    const std::vector<float> lateL (l.begin() + 40000, l.end()), lateR (r.begin() + 40000, r.end());
    EXPECT_LT (correlation (lateL, lateR), 0.5);
    // Other right-hand offsets: other lengths, uncorrelated tails.
    DodaSlot wide;
    wide.set (kRightRnd1, 0.8f);
    wide.set (kRightRnd2, 0.45f);
    wide.respond (32768, l, r);
    EXPECT_LT (std::fabs (correlation (l, r)), 0.2);
    EXPECT_GT (peak (r), 0.05);
}

TEST (DodaRizi, SizeOrOffsetChangeClearsTheTailAndTheSameValuesKeepIt)
{
    struct Case { const char* name; int param; float value; bool clears; };
    const Case cases[] = { { "same size", kSize, 0.5f, false }, { "new size", kSize, 0.51f, true },
                           { "left rnd 1", kLeftRnd1, 0.4f, true }, { "right rnd 2", kRightRnd2, 0.6f, true },
                           { "colour", kColour, 0.3f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DodaSlot d;
        std::vector<float> l = impulse (8192, 0), r = impulse (8192, 0);
        d.run (l, r);
        const int clears = d.unit().clear_count;
        d.set (c.param, c.value);
        std::vector<float> tail (16384, 0.0f), tr (16384, 0.0f);
        d.run (tail, tr);
        EXPECT_EQ (d.unit().clear_count, clears + (c.clears ? 1 : 0));
        if (c.clears)
        {
            EXPECT_EQ (peak (tail), 0.0);
            EXPECT_EQ (peak (tr), 0.0);
        }
        else
            EXPECT_GT (peak (tail), 1e-3);
    }
}

TEST (DodaRizi, ModulatedSizeStaysStableAndTapsMoveOnlyWithTheRate)
{
    // "Size" moving every block clears the reverb each time, before the input reaches the taps
    // (the shortest lies 5683 samples back): the wet output stays silent. Once it rests, the
    // reverb sounds again from the shortest tap on, finite and bounded.
    DodaSlot d;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const auto noise_block = [&rng, &u] (std::vector<float>& l, std::vector<float>& r) {
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = u (rng);
    };
    for (int b = 0; b < 200; ++b)
    {
        d.ramp (kSize, 0.5f + 0.4f * std::sin (0.1f * (float) b), 0.5f);
        std::vector<float> l (64), r (64);
        noise_block (l, r);
        d.run (l, r);
        ASSERT_EQ (peak (l), 0.0) << b;
    }
    d.set (kSize, 0.5f);
    std::vector<float> l (8192), r (8192);
    noise_block (l, r);
    d.run (l, r);
    EXPECT_TRUE (all_finite (l));
    EXPECT_EQ (peak (std::vector<float> (l.begin(), l.begin() + 5683)), 0.0);
    EXPECT_GT (peak (l), 0.05);
    EXPECT_LE (peak (l), 20.0);

    // New offsets move the all-passes at once, the taps only at the next rate change.
    DodaSlot t;
    t.set (kLeftRnd2, 0.0f);
    t.run_silence (64);
    EXPECT_EQ (t.unit().channels[0].tap_length[0], 22067);
    for (double rate : { 96000.0, 192000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        std::vector<float> l = impulse (4096, 0), r = impulse (4096, 0);
        t.run (l, r);
        const auto before = t.unit().channels[0].allpasses[2].length;
        t.slot.fx->prepareToPlay (rate, 64, 1, nullptr);
        EXPECT_EQ (t.unit().sample_rate, rate);
        EXPECT_EQ (t.unit().channels[0].allpasses[2].length, before);
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (t.unit().channels[0].tap_length[k], doda_expected_tap (k, rate, 0.5f, 0.0f));
            EXPECT_EQ (t.unit().channels[1].tap_length[k], doda_expected_tap (k, rate, 0.5f, 0.5f));
        }
        // The buffers are kept: the tail goes on after the change.
        std::vector<float> a (2048, 0.0f), b (2048, 0.0f);
        t.run (a, b);
        EXPECT_GT (peak (a), 1e-4);
    }
    // Left taps of offset 0.01225 at 44.1 kHz: 17 samples for the first.
    EXPECT_EQ (t.unit().channels[0].tap_length[0], 17);
}

TEST (DodaRizi, OffFadesOutThenLeavesTheBlockUntouched)
{
    DodaSlot d;
    std::vector<float> l = impulse (4096, 0), r = impulse (4096, 0);
    d.run (l, r);
    d.set (kOn, 0.0f);
    std::vector<float> a (256, 0.25f), b (256, 0.25f);
    d.run (a, b);
    EXPECT_EQ (d.unit().on_off_level, 0.0f);
    std::vector<float> c (640, 0.5f), e (640, -0.5f);
    d.run (c, e);
    EXPECT_EQ (c, std::vector<float> (640, 0.5f));
    EXPECT_EQ (e, std::vector<float> (640, -0.5f));
    // On again: the first block fades in from 0.005.
    d.set (kOn, 1.0f);
    d.set (kDryWet, 0.0f);
    std::vector<float> f (64, 1.0f), g (64, 1.0f);
    d.run (f, g);
    EXPECT_NEAR (d.unit().on_off_level, 0.325f, 1e-5f);
    EXPECT_EQ (f, std::vector<float> (64, 1.0f)); // dry/wet 0: the input comes back whole
}

TEST (DodaRizi, ExtremeInputsAndNanParametersStayFiniteAndBounded)
{
    // Each all-pass gains at most (1 + g) / (1 - g), the eight taps 8 x 0.3; the dry path adds 1.
    const double k = 1.0 + 8.0 * 0.3 * std::pow ((1.0 + kDodaG) / (1.0 - kDodaG), 4.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; int signal; float size; float colour; float spread; };
    const Case cases[] = { { "zero", 0, 1.0f, 0.5f, 0.5f }, { "+1e5", 1, 1.0f, 0.0f, 0.2f },
                           { "-1e5", 2, 0.0f, 1.0f, 0.9f }, { "random", 3, 0.6f, 0.7f, 0.0f },
                           { "nan parameters", 3, nan, nan, nan } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DodaSlot d;
        d.set (kSize, c.size);
        d.set (kColour, c.colour);
        d.set (kLeftRnd1, c.spread);
        d.set (kRightRnd2, c.spread);
        d.set (kSend, std::isnan (c.size) ? nan : 1.0f);
        d.set (kDryWet, std::isnan (c.size) ? nan : 0.5f);
        std::mt19937 rng (4);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> l (8192), r (8192);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = c.signal == 0 ? 0.0f : c.signal == 1 ? 1e5f : c.signal == 2 ? -1e5f : u (rng);
            r[i] = -l[i];
        }
        const double in = std::max (peak (l), 1e-30);
        d.run (l, r);
        EXPECT_TRUE (all_finite (l));
        EXPECT_TRUE (all_finite (r));
        EXPECT_LE (peak (l), k * in);
        EXPECT_LE (peak (r), k * in);
        if (std::isnan (c.size))
        {
            // Not a number takes the defaults: size 0.5, offsets 0.5.
            EXPECT_EQ (d.unit().last_size, 8.5f);
            EXPECT_EQ (d.unit().channels[0].spread_1, 0.5f);
        }
    }
}

TEST (DodaRizi, SilenceAfterLoudInputDecaysWithoutSubnormals)
{
    juce::ScopedNoDenormals noDenormals;
    DodaSlot d;
    d.set (kSize, 0.05f);
    std::vector<float> l (2048, 1e4f), r (2048, -1e4f);
    d.run (l, r);
    std::vector<float> a (88200, 0.0f), b (88200, 0.0f);
    d.run (a, b);
    for (float x : a)
        ASSERT_TRUE (x == 0.0f || std::fabs (x) >= FLT_MIN);
    EXPECT_LT (peak (std::vector<float> (a.end() - 4096, a.end())), 1e-6 * peak (a));
    for (const auto& c : d.unit().channels)
        for (const auto& ap : c.allpasses)
            for (int i = 0; i < Didadu_FX_Reverb::kAllPassSize; ++i)
                ASSERT_TRUE (ap.buffer[i] == 0.0 || std::fabs (ap.buffer[i]) >= DBL_MIN);
}
} // namespace doda_rizi_test

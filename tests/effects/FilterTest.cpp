// The "Filter" unit by behaviour: the state-variable types' measured gain at the cutoff against
// Q, the cutoff map, transposition and its clamp below Nyquist, coefficients every 17 samples,
// the 15 types reaching their engines, vowel events only on change, the all-pass stage's gate,
// states kept across type switches, dry/wet, the on/off fade, rate change and bad input.

#include "effects/own/Didadu_FX_Filter.h"
#include "engine/slot/Slot_Read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace filter_test
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

/// A parameter held constant over the block, or a per-sample buffer.
struct Param
{
    float values[64];
    int varies = 0;
    explicit Param (float x) { set (x); }
    void set (float x)
    {
        std::fill (std::begin (values), std::end (values), x);
        varies = 0;
    }
};

/// A Filter unit with its slot parameters; defaults are the slot's, with the unit faded in.
struct Filter
{
    Didadu_FX_Filter unit;
    Param cutoff { 0.8f }, transpose { 0.5f }, apfGain { 0.0f }, apfRate { 0.0f }, apfDryWet { 0.0f }, dryWet { 1.0f };
    float reso = 0.4f;
    int type = 0;
    bool threePole = false, apfBefore = false, on = true;

    explicit Filter (double rate = kRate) : unit (rate) { unit.on_off_level = 1.0f; }

    void block (float* l, float* r, int n)
    {
        unit.filter (l, r, cutoff.values, cutoff.varies, reso, type, transpose.values, transpose.varies, threePole,
                     0.0f, apfGain.values, apfGain.varies, apfRate.values, apfRate.varies, apfBefore,
                     apfDryWet.values, apfDryWet.varies, dryWet.values, dryWet.varies, on, n);
    }
    void run (std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t s = 0; s < l.size(); s += 64)
            block (l.data() + s, r.data() + s, (int) std::min<size_t> (64, l.size() - s));
    }
};

std::vector<float> sine (size_t n, double hz, double rate, double amp = 0.5)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float) (amp * std::sin (2 * kPi * hz * (double) i / rate));
    return v;
}

/// Gain of out against in at hz over the second half.
double gain_at (const std::vector<float>& in, const std::vector<float>& out, double hz, double rate)
{
    std::complex<double> a, b;
    for (size_t i = in.size() / 2; i < in.size(); ++i)
    {
        const std::complex<double> e = std::polar (1.0, -2 * kPi * hz * (double) i / rate);
        a += (double) in[i] * e;
        b += (double) out[i] * e;
    }
    return std::abs (b / a);
}

double cutoff_hz (double x)
{
    return 20.0 * std::pow (1024.0, x);
}

TEST (FilterUnit, StateVariableGainAtTheCutoffIsQ)
{
    // Low-pass, band-pass and high-pass of the trapezoidal SVF all have |H| = Q at the cutoff.
    for (int type : { 0, 1, 2 })
        for (float reso : { 0.0f, 0.1f, 0.4f, 0.8f, 1.0f })
        {
            Filter f;
            f.type = type;
            f.reso = reso;
            f.cutoff.set (0.55f);
            const double hz = cutoff_hz (0.55);
            const auto in = sine (48000, hz, kRate, 0.01);
            auto l = in, r = in;
            f.run (l, r);
            const double q = std::min (22.0, 0.25 + 21.75 * std::sqrt ((double) reso));
            EXPECT_NEAR (20 * std::log10 (gain_at (in, l, hz, kRate)), 20 * std::log10 (q), 0.05)
                << "type " << type << " reso " << reso;
            EXPECT_EQ (l, r);
        }
}

TEST (FilterUnit, TypesShapeTheirPassBands)
{
    // Around a 1 kHz cutoff with Q 0.7071: the second-order Butterworth low-, band- and high-pass.
    const double x = std::log (1000.0 / 20.0) / std::log (1024.0);
    for (int type : { 0, 1, 2 })
    {
        for (double hz : { 100.0, 8000.0 })
        {
            Filter f;
            f.type = type;
            f.reso = (float) std::pow ((0.7071 - 0.25) / 21.75, 2.0); // Q 0.7071
            f.cutoff.set ((float) x);
            const auto in = sine (48000, hz, kRate, 0.1);
            auto l = in, r = in;
            f.run (l, r);
            // Second-order Butterworth responses at a decade below / three octaves above.
            const double w = hz / 1000.0;
            const double q = 0.7071;
            const std::complex<double> s (0.0, w);
            const std::complex<double> d = s * s + s / q + 1.0;
            const double expect = type == 0 ? std::abs (1.0 / d) : type == 1 ? std::abs (s / d) : std::abs (s * s / d);
            // Bilinear warping moves the high band a little: 3 dB of room.
            EXPECT_NEAR (20 * std::log10 (gain_at (in, l, hz, kRate)), 20 * std::log10 (expect), 3.0)
                << "type " << type << " at " << hz;
        }
    }
}

TEST (FilterUnit, TypeValueBoundariesSplitTheFifteenTypes)
{
    // t = min(14, floor((x + 1/28) 14)): type t begins at x = (t - 0.5) / 14.
    EXPECT_EQ (slot_read::choice_index (0.0f, 15), 0);
    EXPECT_EQ (slot_read::choice_index (1.0f, 15), 14);
    EXPECT_EQ (slot_read::choice_index (0.5f, 15), 7); // HP4
    for (int t = 1; t <= 14; ++t)
    {
        const float edge = ((float) t - 0.5f) / 14.0f;
        EXPECT_EQ (slot_read::choice_index (edge + 1e-4f, 15), t) << t;
        EXPECT_EQ (slot_read::choice_index (edge - 1e-4f, 15), t - 1) << t;
    }
}

TEST (FilterUnit, TypeIndexChoosesTheEngine)
{
    const auto in = sine (64 * 8, 3000.0, kRate, 0.3);
    for (int type = -3; type <= 17; ++type)
    {
        Filter f;
        f.type = type;
        f.reso = 0.8f;
        f.cutoff.set (0.3f);
        auto l = in, r = in;
        f.run (l, r);
        const int t = std::min (14, std::max (0, type));
        const bool ladder = t >= 3 && t <= 12;
        // The ladder wrapper's own on/off level moves only when it runs.
        EXPECT_EQ (f.unit.moog->on_off_level > 0.0f, ladder) << type;
        if (t <= 2 || t >= 13)
        {
            EXPECT_NE (l, in) << "type " << type << " filters";
        }
        for (float v : l)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (FilterUnit, TransposeScalesOrOffsetsTheCutoffAndTheTopStopsBelowNyquist)
{
    struct Case
    {
        float transpose, cutoff;
        double expectHz;
    };
    const Case cases[] = {
        { 0.0f, 0.8f, 20.0 },                       // closes every cutoff to 20 Hz
        { 0.25f, 0.8f, cutoff_hz (0.4) },           // scale 0.5
        { 0.75f, 0.3f, cutoff_hz (0.8) },           // offset 0.5
        { 1.0f, 0.0f, 20480.0 },                    // opens it fully (below 0.49 x 48000)
    };
    for (const Case& c : cases)
    {
        Filter f;
        f.type = 1; // band-pass: its peak shows the cutoff
        f.reso = 1.0f;
        f.transpose.set (c.transpose);
        f.cutoff.set (c.cutoff);
        const double hz = c.expectHz;
        // At 20 Hz and Q 22 the peak settles with a time constant of Q / (pi f) = 0.35 s.
        const auto in = sine (48000 * 4, hz, kRate, 0.001);
        auto l = in, r = in;
        f.run (l, r);
        EXPECT_NEAR (gain_at (in, l, hz, kRate), 22.0, 0.3) << c.transpose << " " << c.cutoff;
    }
    // At 32 kHz the map's 20480 Hz is past Nyquist: the cutoff stops at 0.49 x 32000 = 15680 Hz and
    // the filter stays stable.
    Filter f (32000.0);
    f.type = 0;
    f.reso = 1.0f;
    f.cutoff.set (1.0f);
    const auto in = sine (32000, 15680.0, 32000.0, 0.001);
    auto l = in, r = in;
    f.run (l, r);
    EXPECT_NEAR (gain_at (in, l, 15680.0, 32000.0), 22.0, 0.5);
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (FilterUnit, MovingCutoffUpdatesCoefficientsEvery17Samples)
{
    Filter f;
    f.type = 0;
    f.reso = 0.5f;
    for (int i = 0; i < 64; ++i)
        f.cutoff.values[i] = 0.3f + 0.005f * (float) i;
    f.cutoff.varies = 1;
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> l (64), r (64);
    for (auto& v : l)
        v = d (rng);
    r = l;
    const auto in = l;
    f.block (l.data(), r.data(), 64);

    // Reference: two sections whose coefficients follow the cutoff at samples 0, 17, 34 and 51.
    Didadu_FX_Filter_SVF ref (kRate);
    const double q = 0.25 + 21.75 * std::sqrt ((double) 0.5f);
    int updates = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (i % 17 == 0)
        {
            ref.set_coefs (cutoff_hz (f.cutoff.values[i]), (float) q, 0, kRate);
            ++updates;
        }
        EXPECT_NEAR (l[(size_t) i], (float) ref.process_sample (in[(size_t) i]), 1e-6f) << i;
    }
    EXPECT_EQ (updates, 4);
    // One update for the block's first value and one at each of samples 0, 17, 34, 51.
    EXPECT_EQ (f.unit.coef_updates, 5);

    // A constant cutoff recomputes nothing.
    const int before = f.unit.coef_updates;
    f.cutoff.set (f.unit.last_cutoff);
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.coef_updates, before);
}

TEST (FilterUnit, VowelEventsGoOutOnlyOnChange)
{
    Filter f;
    f.type = 13;
    std::vector<float> l (64, 0.1f), r (64, 0.1f);
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.vowel_events_last_block, 14); // nothing sent before
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.vowel_events_last_block, 0);
    f.reso = 0.9f; // formant resonance and selectivity
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.vowel_events_last_block, 2);
    f.threePole = true; // number of formants
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.vowel_events_last_block, 1);
    EXPECT_EQ (f.unit.last_sent_vowel[4], 1.0f);
    f.transpose.varies = 1; // a varying TRANSP goes out every block
    f.block (l.data(), r.data(), 64);
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.vowel_events_last_block, 1);
    EXPECT_FLOAT_EQ (f.unit.last_sent_vowel[1], 0.2f + 0.8f * 0.9f);
    EXPECT_FLOAT_EQ (f.unit.last_sent_vowel[2], (0.2f + 0.8f * 0.9f) * (0.2f + 0.8f * 0.9f));
    EXPECT_FLOAT_EQ (f.unit.last_sent_vowel[6], 0.8f); // the cutoff chooses vowel 1's type
    // Vowel type 14 drives the unit in the same way.
    Filter g;
    g.type = 14;
    g.block (l.data(), r.data(), 64);
    EXPECT_EQ (g.unit.vowel_events_last_block, 14);
}

TEST (FilterUnit, VowelTypesGiveFormantPeaks)
{
    // "Cutoff" 0.35 selects vowel type 3 ("a", Call: 788, 1503, 2737 Hz); "POLE3" adds the third.
    Filter f;
    f.type = 13;
    f.reso = 0.8f;
    f.cutoff.set (0.35f);
    f.threePole = true;
    auto gain = [&f] (double hz) {
        Filter g;
        g.type = f.type, g.reso = f.reso, g.threePole = f.threePole;
        g.cutoff.set (0.35f);
        const auto in = sine (24000, hz, kRate, 0.01);
        auto l = in, r = in;
        g.run (l, r);
        return gain_at (in, l, hz, kRate);
    };
    EXPECT_GT (gain (788.0), 3.0 * gain (1150.0));
    EXPECT_GT (gain (2737.0), 3.0 * gain (2200.0));
    EXPECT_GT (gain (1503.0), 3.0 * gain (1150.0));
}

TEST (FilterUnit, AllPassStageRunsOnlyWhenItsDryWetIsNotZero)
{
    Filter f;
    std::vector<float> l (64, 0.2f), r (64, 0.2f);
    // The stage's wrapper fades itself in over the blocks it runs: its level rises only then.
    f.block (l.data(), r.data(), 64);
    EXPECT_EQ (f.unit.distapf->on_off_level, 0.0f); // APF DW constantly 0: skipped
    f.apfDryWet.set (0.5f);
    f.apfBefore = true;
    f.block (l.data(), r.data(), 64);
    const float afterBefore = f.unit.distapf->on_off_level;
    EXPECT_GT (afterBefore, 0.0f);
    f.apfBefore = false;
    f.block (l.data(), r.data(), 64);
    const float afterAfter = f.unit.distapf->on_off_level;
    EXPECT_GT (afterAfter, afterBefore);
    f.apfDryWet.set (0.0f);
    f.apfDryWet.varies = 1; // a varying dry/wet runs the stage even through zeros
    f.block (l.data(), r.data(), 64);
    EXPECT_GT (f.unit.distapf->on_off_level, afterAfter);
}

TEST (FilterUnit, EachEngineKeepsItsStateAcrossTypeSwitches)
{
    const auto in = sine (64 * 3, 500.0, kRate, 0.4);
    // a: LPF, then a vowel block, then LPF; b: the same LPF blocks without the vowel block.
    Filter a, b;
    auto la = in, ra = in, lb = in, rb = in;
    a.block (la.data(), ra.data(), 64);
    b.block (lb.data(), rb.data(), 64);
    a.type = 13;
    a.block (la.data() + 64, ra.data() + 64, 64);
    a.type = 0;
    a.block (la.data() + 128, ra.data() + 128, 64);
    b.block (lb.data() + 128, rb.data() + 128, 64);
    for (size_t i = 128; i < 192; ++i)
        ASSERT_EQ (la[i], lb[i]) << i;
}

TEST (FilterUnit, DryWetZeroFreezesTheStatesAndOnOffFades)
{
    Filter f;
    auto l = sine (64, 300.0, kRate), r = l;
    f.block (l.data(), r.data(), 64);
    const double ic1 = f.unit.svf_left->ic1;
    f.dryWet.set (0.0f);
    auto l2 = sine (64, 300.0, kRate), r2 = l2;
    const auto in2 = l2;
    f.block (l2.data(), r2.data(), 64);
    EXPECT_EQ (l2, in2);
    EXPECT_EQ (f.unit.svf_left->ic1, ic1);

    // Dry/wet 0.25: wet 0.5 and dry 1.
    Filter m, w;
    m.dryWet.set (0.25f);
    auto lm = sine (64, 300.0, kRate), rm = lm, lw = lm, rw = lm;
    const auto in = lm;
    m.block (lm.data(), rm.data(), 64);
    w.block (lw.data(), rw.data(), 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (lm[i], 0.5f * lw[i] + in[i], 1e-6f);

    // A fresh unit fades in from its input over 200 samples; switched off it fades back and then
    // leaves the audio untouched.
    Didadu_FX_Filter fresh (kRate);
    EXPECT_EQ (fresh.on_off_level, 0.0f);
    Filter g;
    g.unit.on_off_level = 0.0f;
    g.on = false;
    auto lo = sine (64, 300.0, kRate), ro = lo;
    const auto ino = lo;
    g.block (lo.data(), ro.data(), 64);
    EXPECT_EQ (lo, ino);
    g.on = true;
    std::vector<float> ll (256, 0.25f), rr (256, 0.25f);
    g.run (ll, rr);
    EXPECT_NEAR (g.unit.on_off_level, 1.0f, 1e-6f);
}

TEST (FilterUnit, RateChangeClearsTheSectionsAndResetsTheVowelUnit)
{
    Filter f;
    auto l = sine (256, 300.0, kRate), r = l;
    f.run (l, r);
    ASSERT_NE (f.unit.svf_left->ic1, 0.0);
    f.unit.set_Samplerate (kRate); // same rate: nothing
    EXPECT_NE (f.unit.svf_left->ic1, 0.0);
    f.unit.set_Samplerate (96000.0);
    EXPECT_EQ (f.unit.svf_left->ic1, 0.0);
    EXPECT_EQ (f.unit.svf_right->ic2, 0.0);
    EXPECT_EQ (f.unit.vowel->get_sample_freq(), 96000.0f);
    EXPECT_EQ (f.unit.moog->sample_rate, 96000.0);
}

TEST (FilterUnit, BadValuesAndLoudInputStayFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int type : { 0, 1, 2, 5, 13 })
    {
        Filter f;
        f.type = type;
        f.reso = nan;
        f.cutoff.set (nan);
        f.transpose.set (7.0f);
        f.dryWet.set (-3.0f);
        f.dryWet.varies = 1;
        std::vector<float> l (512), r (512);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = (i & 1) ? 1e5f : -1e5f, r[i] = 0.0f;
        f.run (l, r);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << type << " at " << i;
        // A 0-sample block changes nothing.
        const double ic1 = f.unit.svf_left->ic1;
        f.block (l.data(), r.data(), 0);
        EXPECT_EQ (f.unit.svf_left->ic1, ic1);
    }
}
} // namespace filter_test

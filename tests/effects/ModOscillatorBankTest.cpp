// The waveform bank of the ring modulator and Ostrel 2 against its formulas and the shape store,
// the pitch conversion of the oscillators, and the band-limiting of the oscillators measured on
// their output spectra.

#include "ModUnitTestSupport.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include "units/rfft/RealFft.h"

#include <gtest/gtest.h>

#include <complex>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using namespace mod_unit_test;

constexpr double bankTestPi = 3.14159265358979323846;

double bankUnit (double v) { return std::clamp ((v + 1.0) / 2.0, 0.0, 1.0); }
double bankA (double v) { return std::clamp (2.0 * std::pow (bankUnit (v), 4.0) - 1.0, -1.0, 1.0); }
double bankB (double v) { return std::clamp (2.0 * std::sqrt (std::fabs (v)) - 1.0, -1.0, 1.0); }
double bankC (double v) { return std::clamp (2.0 * std::pow (bankUnit (v), 0.25) - 1.0, -1.0, 1.0); }
double bankD (double v) { return std::clamp (2.0 * v * v - 1.0, -1.0, 1.0); }

const Frame_for_Ostrel2* bankFrames()
{
    return mod_osc_frame_bank (nullptr);
}
} // namespace

// Every computed frame, sample by sample, against the frame rules.
TEST (ModOscillatorBank, ComputedFramesFollowTheirFormulas)
{
    auto sine = [] (int n) { return std::sin (2.0 * bankTestPi * n / 1024.0); };
    auto tri = [] (int n) { const double t = -1.0 + n / 256.0; return t <= 1.0 ? t : 2.0 - t; };
    auto fm3 = [] (double a, double b) {
        return [=] (int n) {
            return std::sin (bankTestPi * n / 1024.0) * std::sin (b * bankTestPi * n / 1024.0)
                   * std::sin (a * bankTestPi * n / 1024.0);
        };
    };
    auto fm2 = [] (double a, double b) {
        return [=] (int n) { return std::sin (b * bankTestPi * n / 1024.0) * std::pow (std::sin (a * bankTestPi * n / 1024.0), 2.0); };
    };
    auto logBase = [] (int n) { const double q = n / 1024.0; return 1.0 - 2.0 * std::sqrt (1.0 - q * q); };
    auto ell = [] (int n) {
        const double q = -1.0 + n / 512.0;
        return std::fabs (q) == 1.0 ? -1.0 : 2.0 * std::sqrt (1.0 - q * q) - 1.0;
    };
    auto saw = [] (int n) { return -1.0 + n / 512.0; };
    auto step = [] (int low) { return [=] (int n) { return n < low ? -1.0 : 1.0; }; };

    struct Case
    {
        int frame;
        std::function<double (int)> expected;
    };
    const Case cases[] = {
        { 0, sine }, { 1, [&] (int n) { return bankA (sine (n)); } }, { 2, [&] (int n) { return bankC (sine (n)); } },
        { 3, tri }, { 4, [&] (int n) { return bankA (tri (n)); } }, { 5, [&] (int n) { return bankC (tri (n)); } },
        { 6, fm3 (2, 1) }, { 7, fm3 (4, 2) }, { 8, fm3 (5, 1) }, { 9, fm2 (3, 2) }, { 10, fm2 (5, 2) },
        { 11, fm2 (4, 3) }, { 12, fm3 (5, 3) }, { 13, fm3 (7, 3) }, { 14, fm3 (8, 3) }, { 15, logBase },
        { 16, [&] (int n) { return bankA (logBase (n)); } }, { 17, [&] (int n) { return bankB (logBase (n)); } },
        { 18, ell }, { 19, [&] (int n) { return bankA (ell (n)); } }, { 20, [&] (int n) { return bankD (ell (n)); } },
        { 21, saw }, { 22, [&] (int n) { return bankD (saw (n)); } }, { 23, [&] (int n) { return bankC (saw (n)); } },
        { 28, step (512) }, { 29, step (256) }, { 30, step (128) }, { 35, step (64) }, { 36, step (32) },
        { 37, step (16) }, { 38, step (4) },
    };
    const Frame_for_Ostrel2* bank = bankFrames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frame);
        double worst = 0.0;
        for (int n = 0; n < 1024; ++n)
            worst = std::max (worst, std::fabs ((double) bank[c.frame].v[n] - c.expected (n)));
        EXPECT_LT (worst, 1e-6);
    }
    // The named points of the frame table.
    EXPECT_EQ (bank[28].v[511], -1.0f);
    EXPECT_EQ (bank[28].v[512], 1.0f);
    EXPECT_EQ (bank[38].v[3], -1.0f);
    EXPECT_EQ (bank[38].v[4], 1.0f);
    EXPECT_NEAR (bank[9].v[0], 0.0f, 1e-7f);
    EXPECT_NEAR (bank[9].v[512], 0.0f, 1e-7f);
}

// The drawn frames are v |v| of the shape store's value, v = 2y - 1: two shapes in full against a
// store built here, and every drawn frame's first sample from its shape's start.
TEST (ModOscillatorBank, DrawnFramesComeFromTheShapeStore)
{
    fast_Bezier curves;
    struct Seg { double a, b, c, d, e, f; };
    const std::vector<Seg> saw4 = { { 0, 50000, 23499, 79491, 37.8136, 96201 }, { 37.8136, 96201, 50000, 50000, 39.094, 92765 },
        { 39.094, 92765, 50000, 50000, 39.7231, 98562 }, { 39.7231, 98562, 50000, 50000, 40.5564, 0 },
        { 40.5564, 0, 40285, 0, 41.198, 7501 }, { 41.198, 7501, 28191, 100000, 42.482, 4621 },
        { 42.482, 4621, 54086, 23160, 64, 50000 } };
    const std::vector<Seg> saw7 = { { 0, 49832, 50000, 50000, 39.8618, 1489 },
        { 39.8618, 1489, 49842, 100000, 41.7861, 76479 }, { 41.7861, 76479, 10431, 0, 64, 49832 } };
    struct Case { int frame; const std::vector<Seg>* segments; };
    const Frame_for_Ostrel2* bank = bankFrames();
    for (const Case& c : { Case { 24, &saw4 }, Case { 27, &saw7 } })
    {
        SCOPED_TRACE (c.frame);
        KALB_SHAPE_Store store;
        for (const auto& s : *c.segments)
            store.add_segment_abcdef (s.a, s.b, s.c, s.d, s.e, s.f);
        double worst = 0.0;
        for (int n = 0; n < 1024; ++n)
        {
            const double v = std::clamp (2.0 * store.get_value_at_X_Position ((float) n / 1024.0f, &curves) - 1.0, -1.0, 1.0);
            worst = std::max (worst, std::fabs ((double) bank[c.frame].v[n] - v * std::fabs (v)));
        }
        EXPECT_LT (worst, 1e-6);
    }
    // Start values y1 of shapes 1..8 (frames 24..27 and 31..34).
    const double startY[8] = { 0.5, 0.50167, 0.50167, 0.49832, 0.49715, 0.49715, 0.49715, 0.49715 };
    const int frames[8] = { 24, 25, 26, 27, 31, 32, 33, 34 };
    for (int k = 0; k < 8; ++k)
    {
        const double v = 2.0 * startY[k] - 1.0;
        EXPECT_NEAR (bank[frames[k]].v[0], v * std::fabs (v), 1e-6) << frames[k];
        // Every drawn frame is a real waveform, spanning more than half the full range.
        const auto [lo, hi] = std::minmax_element (bank[frames[k]].v, bank[frames[k]].v + 1024);
        EXPECT_GT (*hi - *lo, 1.0f) << frames[k];
    }
    // The unit's own frame filler gives the same drawn frame.
    Didadu_FX_Ostrel2 unit (44100.0, 64, &curves);
    Frame_for_Ostrel2 frame {};
    unit.Init_Frame_To_Basic_Shape (0.0f, &frame, 13);
    EXPECT_TRUE (std::equal (frame.v, frame.v + 1024, bank[27].v));
}

// Both units play one bank, built once whatever curve table asks: level 0 of every oscillator
// channel holds its frame.
TEST (ModOscillatorBank, BothUnitsPlayTheSameBank)
{
    fast_Bezier curves;
    EXPECT_EQ (mod_osc_frame_bank (&curves), mod_osc_frame_bank (nullptr));
    const Frame_for_Ostrel2* bank = bankFrames();
    auto ring = std::make_unique<Didadu_FX_RingMod> (44100.0, 64, nullptr);
    auto ostrel = std::make_unique<Didadu_FX_Ostrel2> (48000.0, 64, &curves);
    for (Unit_Mod_OSC* osc : { ring->osc, ostrel->osc })
        for (int o = 0; o < MOD_OSC_COUNT; ++o)
            for (int c = 0; c < 2; ++c)
            {
                const float* level0 = osc->chain (o, c).sample.use_table (0);
                ASSERT_TRUE (std::equal (level0, level0 + 1024, bank[o].v)) << o;
            }
}

// The pitch table and the rate-to-pitch conversion: exact below 1/40 and from 100 up; in between the
// table's linear steps in 40 x stay within the chord error of the logarithm, 1 / (8 ln2 k^2) octave
// between entries k and k + 1; never falling as the rate rises.
TEST (ModOscillatorBank, PitchConversionFollowsTheLogarithm)
{
    const double* table = mod_osc_pitch_table();
    EXPECT_EQ (table[0], -36000.0);
    for (int k : { 1, 2, 40, 80, 399, 4000, 4080 })
        EXPECT_EQ (table[k], std::round (65536.0 * std::log2 (k / 40.0))) << k;
    int64_t previous = INT64_MIN;
    for (double x = 0.01; x <= 1023.0; x *= 1.01)
    {
        const int64_t p = mod_osc_pitch_of_rate (x);
        const double k = std::floor (40.0 * x);
        const double bound = (x < 0.025 || x >= 100.0) ? 1e-4 : 1.0 / (8.0 * std::log (2.0) * k * k) + 1e-4;
        EXPECT_NEAR ((double) p / 65536.0, std::log2 (x), bound) << x;
        EXPECT_GE (p, previous) << x;
        previous = p;
    }
    EXPECT_EQ (mod_osc_pitch_of_rate (256.0), 8 * 65536);
}

namespace
{
// One oscillator of the bank rendered at `hz` for a second, left channel.
std::vector<float> bankRender (int frame, double hz, double rate)
{
    auto osc = std::make_unique<Unit_Mod_OSC> (bankFrames(), 16, rate);
    osc->select (frame);
    const int64_t p = mod_osc_pitch_of_rate (1024.0 * hz / rate);
    osc->set_selected_pitch (p, p);
    std::vector<float> out;
    const int total = (int) rate;
    float silence[64] = {};
    for (int done = 0; done < total; done += 64)
    {
        osc->render (silence, silence, false, 0, 64);
        out.insert (out.end(), osc->mix[0], osc->mix[0] + 64);
    }
    return out;
}

// The same frame read by linear interpolation of the table, with no band limit.
std::vector<float> bankNaiveRender (int frame, double hz, double rate)
{
    const float* v = bankFrames()[frame].v;
    std::vector<float> out ((size_t) rate);
    double pos = 0.0;
    const double step = 1024.0 * hz / rate;
    for (auto& y : out)
    {
        const int i = (int) pos;
        const double w = pos - i;
        y = (float) (v[i & 1023] * (1.0 - w) + v[(i + 1) & 1023] * w);
        pos = std::fmod (pos + step, 1024.0);
    }
    return out;
}

// Power of what lies off the harmonics of f0 below 0.45 x rate (aliases folded back into the band
// that is heard), relative to the harmonics' power, from a Blackman-Harris windowed transform of
// 16384 samples from `from`; the bins near DC are left out. The resampler's decimator passes partly
// what lies just above Nyquist (up to about 0.54 x rate), whose aliases land above 0.46 x rate.
double bankAliasDb (const std::vector<float>& x, double rate, double f0, int from)
{
    constexpr int N = 16384;
    RealFft fft (N);
    std::vector<float> in (N), out (N);
    for (int i = 0; i < N; ++i)
    {
        const double t = 2.0 * bankTestPi * i / (N - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        in[(size_t) i] = (float) (w * x[(size_t) (from + i)]);
    }
    fft.do_fft (out.data(), in.data());
    double harmonic = 0.0, other = 0.0;
    for (int k = 10; k < N / 2; ++k)
    {
        const double p = (double) out[(size_t) k] * out[(size_t) k] + (double) out[(size_t) (N / 2 + k)] * out[(size_t) (N / 2 + k)];
        const double h = k * rate / N / f0;
        if (std::fabs (h - std::round (h)) * f0 * N / rate <= 6.0 && std::round (h) >= 1.0)
            harmonic += p;
        else if (k * rate / N < 0.45 * rate)
            other += p;
    }
    return 10.0 * std::log10 (std::max (other, 1e-30) / harmonic);
}

// The frame's own fundamental amplitude.
double bankFrameFundamental (int frame)
{
    std::complex<double> acc = 0.0;
    for (int n = 0; n < 1024; ++n)
        acc += (double) bankFrames()[frame].v[n] * std::polar (1.0, -2.0 * bankTestPi * n / 1024.0);
    return 2.0 * std::abs (acc) / 1024.0;
}
} // namespace

// Bright waveforms played high keep their energy on the harmonics: what lies off them (aliases) stays
// far below a plain table read's, and the fundamental keeps the frame's level.
TEST (ModOscillatorBank, HighNotesAreBandLimited)
{
    struct Case { int frame; double hz; double rate; };
    const Case cases[] = { { 21, 3520.0, 44100.0 }, { 28, 2093.0, 44100.0 }, { 38, 1760.0, 48000.0 },
                           { 21, 7040.0, 96000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frame << " at " << c.hz << " Hz, " << c.rate);
        const auto band = bankRender (c.frame, c.hz, c.rate);
        const double bandAlias = bankAliasDb (band, c.rate, c.hz, 4096);
        const double naiveAlias = bankAliasDb (bankNaiveRender (c.frame, c.hz, c.rate), c.rate, c.hz, 4096);
        EXPECT_LT (bandAlias, -60.0);
        EXPECT_LT (bandAlias, naiveAlias - 20.0);
        const double fundamental = ostrel_probe::measure_tone (band, c.rate, c.hz, 4096).amplitude;
        EXPECT_NEAR (20.0 * std::log10 (fundamental / bankFrameFundamental (c.frame)), 0.0, 0.5);
    }
}

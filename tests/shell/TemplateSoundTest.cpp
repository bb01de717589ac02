// What the built-in template's front knobs do to the sound, measured through the whole processor:
// Low Pass sweeps the ladder filter, Tube drives the simple distortion, the compressor slot
// compresses and applies its makeup (Gain), Low Cut brings in the filter slot's high-pass. Each
// setting is rendered by its own processor from the same seeded input, and compared.

#include "ShellTestSupport.h"

#include "engine/chain/KALB_HOST_PARAM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace template_sound_test
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kPi = 3.14159265358979323846;

// Host indices of the template's knobs.
constexpr int kHostLowPass = 15;
constexpr int kHostTube = 24;
constexpr int kHostLowCut = 23;
constexpr int kHostGain = 28;
constexpr int kHostWetOnly = 31;

using Knobs = std::vector<std::pair<int, float>>;
using Source = std::function<float (int64_t)>;

// Renders `seconds` of the source (same on both channels) through a fresh template processor with
// the knobs set (and Wet Only on, so the volume slot's dry/wet sequencer leaves the wet signal),
// and returns the left channel of the last `keep` samples.
std::vector<float> render (const Knobs& knobs, const Source& source, double seconds, int keep)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    p.prepareToPlay (kRate, kBlock);
    Knobs all = knobs;
    all.emplace_back (kHostWetOnly, 1.0f);
    for (const auto& k : all)
        for (auto* r : *p.host_params)
            if (r->host_index == k.first)
                r->get_parameter()->setValueNotifyingHost (k.second);
    const int blocks = (int) std::ceil (seconds * kRate / kBlock);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int64_t n = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = source (n + i);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        n += kBlock;
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
    }
    return std::vector<float> (out.end() - keep, out.end());
}

using Window = double (*) (double phase); // phase i / n, 0..1

double hann (double phase) { return 0.5 - 0.5 * std::cos (2.0 * kPi * phase); }

// Sidelobes 92 dB down, for bands next to a strong resonance.
double blackman_harris (double phase)
{
    return 0.35875 - 0.48829 * std::cos (2.0 * kPi * phase) + 0.14128 * std::cos (4.0 * kPi * phase)
           - 0.01168 * std::cos (6.0 * kPi * phase);
}

// Energy of the windowed signal at frequency f (one DFT bin, any f).
double bin_energy (const std::vector<float>& x, double f, Window window = hann)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * kPi * f / kRate;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double g = window ((double) i / (double) n);
        re += g * x[i] * std::cos (w * (double) i);
        im -= g * x[i] * std::sin (w * (double) i);
    }
    return re * re + im * im;
}

// Summed energy of bins spaced `step` Hz from lo to hi.
double band_energy (const std::vector<float>& x, double lo, double hi, double step, Window window = hann)
{
    double e = 1e-30;
    for (double f = lo; f <= hi; f += step)
        e += bin_energy (x, f, window);
    return e;
}

double db (double energyRatio) { return 10.0 * std::log10 (energyRatio); }

double rms_db (const std::vector<float>& x)
{
    double e = 1e-30;
    for (float v : x)
        e += (double) v * v;
    return 10.0 * std::log10 (e / (double) x.size());
}

Source noise (float rms, unsigned seed)
{
    auto gen = std::make_shared<std::mt19937> (seed);
    auto dist = std::make_shared<std::normal_distribution<float>> (0.0f, rms);
    return [gen, dist] (int64_t) { return (*dist) (*gen); };
}

Source sine (double f, float amp)
{
    return [f, amp] (int64_t n) { return amp * (float) std::sin (2.0 * kPi * f * (double) n / kRate); };
}

TEST (TemplateSound, LowPassSweepsTheResonantLadder)
{
    // Noise at -26 dBFS; the energy above 2 kHz against the energy from 100 to 400 Hz.
    const int keep = 8192;
    const auto open = render ({ { kHostLowPass, 1.0f } }, noise (0.05f, 3), 0.6, keep);
    const auto half = render ({ { kHostLowPass, 0.5f } }, noise (0.05f, 3), 0.6, keep);
    // Near the bottom of its travel (0.1: the ladder's cutoff near 500 Hz).
    const auto closed = render ({ { kHostLowPass, 0.1f } }, noise (0.05f, 3), 0.6, keep);
    const double highOpen = band_energy (open, 2000.0, 16000.0, 250.0);
    const double highHalf = band_energy (half, 2000.0, 16000.0, 250.0);
    const double highClosed = band_energy (closed, 2000.0, 16000.0, 250.0);
    const double lowOpen = band_energy (open, 100.0, 400.0, 25.0);
    const double lowClosed = band_energy (closed, 100.0, 400.0, 25.0);
    std::printf ("Low Pass: above 2 kHz open/half %.1f dB, open/closed %.1f dB; 100-400 Hz open/closed %.1f dB\n",
                 db (highOpen / highHalf), db (highOpen / highClosed), db (lowOpen / lowClosed));
    EXPECT_GT (db (highOpen / highClosed), 20.0) << "closing the ladder removes the highs";
    EXPECT_GT (db (highOpen / highHalf), 3.0) << "half way it already cuts the highs";
    // Above 2 kHz the half-way and the closed ladder both sit at the floor the distortion and the
    // fast compressor after the ladder make out of what it passes (some 27 dB under the open
    // ladder); further down shows just below the half-way cutoff, where the half-way ladder still
    // passes and the closed one (two octaves lower, four poles) has long cut.
    const double midHalf = band_energy (half, 1000.0, 2000.0, 62.5);
    const double midClosed = band_energy (closed, 1000.0, 2000.0, 62.5);
    std::printf ("Low Pass: 1-2 kHz half/closed %.1f dB\n", db (midHalf / midClosed));
    EXPECT_GT (db (midHalf / midClosed), 10.0) << "and further down it cuts more";
    // The low band stays (the ladder's own gain compensation): far less change than above.
    EXPECT_LT (std::fabs (db (lowOpen / lowClosed)), db (highOpen / highClosed) - 10.0);
}

TEST (TemplateSound, LowPassFullyDownIsTheDarkestSetting)
{
    // The knob set to exactly 0 before the first block (a fresh instance, an automation lane at
    // its bottom) must reach the ladder like any other value: at least as dark as 0.1.
    const int keep = 8192;
    const auto open = render ({ { kHostLowPass, 1.0f } }, noise (0.05f, 3), 0.6, keep);
    const auto near = render ({ { kHostLowPass, 0.1f } }, noise (0.05f, 3), 0.6, keep);
    const auto zero = render ({ { kHostLowPass, 0.0f } }, noise (0.05f, 3), 0.6, keep);
    const double highOpen = band_energy (open, 2000.0, 16000.0, 250.0);
    const double highNear = band_energy (near, 2000.0, 16000.0, 250.0);
    const double highZero = band_energy (zero, 2000.0, 16000.0, 250.0);
    std::printf ("Low Pass at 0: above 2 kHz open/zero %.1f dB, 0.1/zero %.1f dB\n", db (highOpen / highZero),
                 db (highNear / highZero));
    EXPECT_GT (db (highOpen / highZero), 20.0) << "fully down removes the highs";
    EXPECT_GT (db (highNear / highZero), -1.0) << "and is no brighter than near the bottom";
}

TEST (TemplateSound, TubeAddsHarmonicsToASine)
{
    // A 220 Hz sine at -12 dBFS with the ladder open: harmonics 2..8 against the fundamental.
    const int keep = 8192;
    auto harmonics = [] (const std::vector<float>& x) {
        double h = 1e-30;
        for (int k = 2; k <= 8; ++k)
            h += bin_energy (x, 220.0 * k);
        return db (h / bin_energy (x, 220.0));
    };
    const auto clean = render ({ { kHostLowPass, 1.0f }, { kHostTube, 0.0f } }, sine (220.0, 0.25f), 0.5, keep);
    const auto driven = render ({ { kHostLowPass, 1.0f }, { kHostTube, 1.0f } }, sine (220.0, 0.25f), 0.5, keep);
    const double hClean = harmonics (clean), hDriven = harmonics (driven);
    std::printf ("Tube: harmonics 2..8 relative to the fundamental %.1f dB at 0, %.1f dB at 1\n", hClean, hDriven);
    EXPECT_GT (hDriven - hClean, 3.0);
    EXPECT_GT (hDriven, -10.0);
}

TEST (TemplateSound, CompressorGainAppliesTheMakeupAndLevelsAreCompressed)
{
    // Gain 0.5 -> 0.6 is 0.1 x 16 log2 units of makeup: 1.6 x 6.0206 = 9.63 dB more output.
    const int keep = 8192;
    // Tube at the template's own 0.2; fully down, the chain before the compressor drops the loud
    // sine's level by itself (about -1 dB for +24 dB in), which says nothing about the compressor.
    const Knobs base { { kHostLowPass, 1.0f }, { kHostTube, 0.2f } };
    Knobs at05 = base, at06 = base;
    at05.emplace_back (kHostGain, 0.5f);
    at06.emplace_back (kHostGain, 0.6f);
    const auto g05 = render (at05, sine (440.0, 0.05f), 0.6, keep);
    const auto g06 = render (at06, sine (440.0, 0.05f), 0.6, keep);
    const double makeup = rms_db (g06) - rms_db (g05);
    // Level in against level out: 24 dB more input, at Gain 0.5.
    const auto quiet = render (at05, sine (440.0, 0.0125f), 0.6, keep);
    const auto loud = render (at05, sine (440.0, 0.2f), 0.6, keep);
    const double outRise = rms_db (loud) - rms_db (quiet);
    std::printf ("Compressor: Gain 0.5 -> 0.6 raises the output %.2f dB; input +24.1 dB gives output %+.2f dB\n",
                 makeup, outRise);
    EXPECT_NEAR (makeup, 1.6 * 6.0206, 0.3);
    // The chain levels: the Flux's normalisation (its Volume 0.5) lifts the quiet slices by up to
    // 32 dB before the compressor, which then sees a few dB of the 24 and leaves a fraction of a dB
    // at its 1/16 ratio. What remains, of either sign (-2..+1 dB over Tube 0..0.4, the same with the
    // compressor switched off), is the distortion clipping the lifted slices, not a level a
    // musician would hear as quieter: the loud input holds its level within 3 dB.
    EXPECT_LT (outRise, 24.08 - 3.0) << "the loud input is compressed";
    EXPECT_GT (outRise, -3.0) << "the loud input holds its level";
}

TEST (TemplateSound, LowCutBringsInTheHighPass)
{
    // Noise, Low Cut off and on: the filter slot's resonant high-pass (the resonator sequencer at
    // rest puts its cutoff near 20 Hz) removes what lies below it and leaves the music band alone;
    // around the cutoff the template's resonance (Q 3.3) lifts the band by at most 10.4 dB. The
    // bands are measured with a 4-term Blackman-Harris window over 0.68 s: a Hann window's
    // sidelobes carry the resonance's energy into the lowest bins and hide the cut below it.
    const int keep = 32768;
    const Knobs base { { kHostLowPass, 1.0f }, { kHostTube, 0.0f } };
    Knobs off = base, on = base;
    off.emplace_back (kHostLowCut, 0.0f);
    on.emplace_back (kHostLowCut, 1.0f);
    const auto a = render (off, noise (0.05f, 5), 1.0, keep);
    const auto b = render (on, noise (0.05f, 5), 1.0, keep);
    auto drop = [&] (double lo, double hi, double step) {
        return db (band_energy (a, lo, hi, step, blackman_harris) / band_energy (b, lo, hi, step, blackman_harris));
    };
    for (double lo : { 3.0, 6.0, 12.0, 20.0, 40.0, 80.0, 160.0 })
        std::printf ("Low Cut: %.0f-%.0f Hz falls %.1f dB\n", lo, 2 * lo, drop (lo, 2 * lo, lo / 8));
    // Two octaves under the cutoff the two-pole high-pass takes 20..30 dB; the chain before it
    // already leaves that band some 10 dB low, and what the chain after the filter adds there
    // (about 30 dB under the music band) bounds the measured depth.
    EXPECT_GT (drop (3.0, 6.0, 0.375), 15.0) << "far below the cutoff";
    EXPECT_GT (drop (6.0, 12.0, 0.75), 6.0) << "below the cutoff";
    EXPECT_GT (drop (12.0, 24.0, 1.5), -12.0) << "the resonance lifts the lows without a boom";
    EXPECT_NEAR (drop (160.0, 320.0, 20.0), 0.0, 1.0) << "the music band stays";
    EXPECT_NEAR (drop (2000.0, 4000.0, 100.0), 0.0, 1.0);
}

} // namespace template_sound_test

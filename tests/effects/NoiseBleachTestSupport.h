#pragma once

// Helpers of the "Noise Bleach" slot tests: the slot's parameter indices, its defaults, a slot
// with the real gate, band-centre tones and their measured levels.

#include "DelayReverbTestSupport.h"

#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace noise_bleach_test_support
{
using namespace delay_reverb_test;

constexpr int kLrLink = 16;
constexpr int kGateButton = 17;
constexpr int kCleanButton = 18;
constexpr int kBleachButton = 19;
constexpr int kGeneral = 20;
constexpr int kDryWet = 32;
constexpr int kOn = 33;
constexpr int bleach_sub (int band) { return 2 * band; }
constexpr int bleach_solo (int band) { return 2 * band + 1; }

/// Centres (geometric) of the eight bands "20-125" .. "8k-20k".
constexpr double kBleachCentre[8] = { 50.0, 177.0, 354.0, 707.0, 1414.0, 2828.0, 5657.0, 12649.0 };

/// The normalised band level that gives the natural threshold `thr` (global level 1): linear
/// to 1/256 at 0.25, then logarithmic to 16 at 1.
inline float bleach_sub_for (double thr)
{
    if (thr <= 1.0 / 256.0)
        return (float) (0.25 * thr * 256.0);
    return (float) (0.25 + 0.75 * std::log (thr * 256.0) / std::log (4096.0));
}

inline std::vector<float> bleach_defaults()
{
    std::vector<float> d (34, 0.0f);
    for (int b = 0; b < 8; ++b)
        d[(size_t) bleach_sub (b)] = 1.0f;
    d[kGeneral] = 1.0f;
    d[kDryWet] = 1.0f;
    d[kOn] = 1.0f;
    return d;
}

/// A Noise Bleach slot with the slot's defaults.
struct BleachSlot : UnitSlot
{
    explicit BleachSlot (double rate = 44100.0) : UnitSlot (12, rate, bleach_defaults()) {}
    Didadu_FX_Noise_Bleach& unit() { return *slot.fx->unit_NoiseBleach; }

    /// Every band's threshold `thr`.
    void set_all_thresholds (double thr)
    {
        for (int b = 0; b < 8; ++b)
            set (bleach_sub (b), bleach_sub_for (thr));
    }

    /// Runs the main pair and an auxiliary pair through the slot in blocks of 64.
    void run_with_aux (std::vector<float>& l, std::vector<float>& r, std::vector<float>& al, std::vector<float>& ar)
    {
        auto& s = slot;
        for (size_t p = 0; p < l.size(); p += 64)
        {
            const int n = (int) std::min<size_t> (64, l.size() - p);
            s.fx->process_Stereo (l.data() + p, r.data() + p, al.data() + p, ar.data() + p, nullptr, nullptr,
                                  s.triggers, &s.position, &s.follow_transport, &s.transport_offset, true, nullptr,
                                  s.midi, 0, 0, nullptr, n, false, false);
        }
    }
};

inline std::vector<float> bleach_tones (size_t n, std::initializer_list<double> hz, double rate, double amplitude = 0.5)
{
    std::vector<float> v (n, 0.0f);
    for (double f : hz)
        for (size_t i = 0; i < n; ++i)
            v[i] += (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * f * (double) i / rate));
    return v;
}

/// Level of the tone at `hz` over the last `span` samples, dB against amplitude `ref`.
inline double bleach_tone_db (const std::vector<float>& x, double hz, double rate, double ref, size_t span = 8192)
{
    double c = 0.0, s = 0.0;
    const size_t from = x.size() - span;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double ph = 2.0 * 3.14159265358979323846 * hz * (double) i / rate;
        c += x[i] * std::cos (ph);
        s += x[i] * std::sin (ph);
    }
    const double amp = 2.0 * std::sqrt (c * c + s * s) / (double) span;
    return 20.0 * std::log10 (std::max (amp, 1e-12) / ref);
}
} // namespace noise_bleach_test_support

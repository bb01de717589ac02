#pragma once

// Helpers of the ring modulator and Ostrel 2 tests: the units' argument lists with named
// parameters, block-wise rendering of a stereo signal, and measurements of what comes out
// (frequency by zero crossings, tone levels by correlation).

#include "effects/own/slice/Didadu_FX_SliceUnits.h"

#include "UnitRunner.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace mod_unit_test
{
/// A constant value buffer of 65 floats.
struct Values
{
    std::array<float, 65> v;
    explicit Values (float x = 0.0f) { v.fill (x); }
    const float* data() const { return v.data(); }
    void set (float x) { v.fill (x); }
};

/// The ring modulator's parameters by name, passed to filter in the slot's order.
struct RingArgs
{
    Values note { 0.1f }, pitch { 0.5f }, leftRight { 0.5f }, volume { 1.0f }, finePost { 0.5f }, pitchPost { 0.5f },
        wetGain { 0.5f }, ifm { 0.5f }, dryWet { 1.0f }, v2aVelocity { 0.0f };
    int noteVaries = 0, pitchVaries = 0, leftRightVaries = 0, volumeVaries = 0, ifmVaries = 0, dryWetVaries = 0;
    bool oscSync = false, pitchEnvX2 = false, on = true;
    float flux = 0.0f, slideUp = 0.0f, slideDown = 0.0f, phase = 0.0f;
    int mode = 5, osc = 0, scale = 0;

    void run (Didadu_FX_RingMod& u, float* left, float* right, const int* words, int n) const
    {
        u.filter (left, right, words, note.data(), noteVaries, pitch.data(), pitchVaries, oscSync, leftRight.data(),
                  leftRightVaries, flux, volume.data(), volumeVaries, finePost.data(), 0, pitchPost.data(), 0,
                  wetGain.data(), 0, ifm.data(), ifmVaries, mode, osc, scale, 0, false, false, pitchEnvX2, false, 0.0f,
                  v2aVelocity.data(), 0, slideUp, slideDown, phase, 0.0f, false, dryWet.data(), dryWetVaries, on, n,
                  false, false);
    }
};

/// Ostrel 2's parameters by name.
struct OstrelArgs
{
    Values noise { 0.0f }, volume { 1.0f }, pitch { 0.5f }, leftRight { 0.5f }, tune { 0.5f }, fine { 0.5f },
        dryWet { 1.0f };
    int noiseVaries = 0, volumeVaries = 0, pitchVaries = 0, leftRightVaries = 0, dryWetVaries = 0;
    int mode = 5, osc = 0, trigger = 0, scale = 0;
    float root = 0.47f, flux = 0.0f;
    bool oscSync = false, on = true;

    void run (Didadu_FX_Ostrel2& u, float* left, float* right, const int* words, int n) const
    {
        u.filter (left, right, words, mode, root, osc, noise.data(), noiseVaries, oscSync, volume.data(), volumeVaries,
                  trigger, scale, flux, 0.0f, false, pitch.data(), pitchVaries, leftRight.data(), leftRightVaries,
                  tune.data(), 0, fine.data(), 0, dryWet.data(), dryWetVaries, on, n);
    }
};

/// Trigger words of one block: one per sample and the summary at 66.
struct TriggerWords
{
    int w[67] = {};
    void set (int sample, int bits)
    {
        w[sample] |= bits;
        w[66] |= bits;
    }
};

using Stereo = ostrel_probe::Stereo;

/// Runs `in` through `block (left, right, start, n)` in blocks of `blockLength`, in place on a copy.
inline Stereo render_blocks (const Stereo& in, int blockLength,
                             const std::function<void (float*, float*, int, int)>& block)
{
    Stereo out = in;
    const int total = in.size();
    for (int start = 0; start < total; start += blockLength)
    {
        const int n = std::min (blockLength, total - start);
        block (out.ch[0].data() + start, out.ch[1].data() + start, start, n);
    }
    return out;
}

/// Silence of n samples.
inline Stereo make_silence (int n)
{
    Stereo s;
    s.ch[0].assign ((size_t) n, 0.0f);
    s.ch[1].assign ((size_t) n, 0.0f);
    return s;
}

/// Frequency from the first and last rising zero crossings of x[from..] (interpolated); 0 when
/// fewer than two crossings.
inline double crossing_frequency (const std::vector<float>& x, double rate, int from = 0)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = (size_t) std::max (from, 1); i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2)
        return 0.0;
    return (count - 1) * rate / (last - first);
}

/// 13.75 x 2^((n - 9) / 12): the note frequencies the units blend linearly.
inline double note_hz (int n)
{
    return 13.75 * std::pow (2.0, (n - 9) / 12.0);
}

/// Cents between two frequencies.
inline double cents (double f, double reference)
{
    return 1200.0 * std::log2 (f / reference);
}

/// Amplitude of the component at `hz` in x[from..].
inline double tone (const std::vector<float>& x, double rate, double hz, int from)
{
    return ostrel_probe::measure_tone (x, rate, hz, from).amplitude;
}
} // namespace mod_unit_test

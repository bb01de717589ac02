#pragma once

// Helpers of the Flux engine and unit tests: engines on the heap (each holds about 1.5 MB), signal
// fixtures and the unit's argument list with named parameters.

#include "effects/own/slice/Didadu_FX_SliceUnits.h"

#include <array>
#include <cmath>
#include <memory>

namespace flux_test
{
template <typename Engine>
std::unique_ptr<Engine> make_engine (double rate)
{
    auto e = std::make_unique<Engine>();
    e->set_Samplerate (rate);
    return e;
}

/// Fills the whole ring as if 65,536 samples had been written, the write point back at 0: the
/// right channel holds each sample's age rank (1 the oldest, at the write point, ... 65536 the
/// newest, just before it), the left channel `left`.
inline void fill_ring_with_ages (FLUX_Slice_Engine& e, float left = 0.5f)
{
    e.write_position = 0;
    for (int64_t i = 0; i < FLUX_RING_SIZE; ++i)
    {
        e.ring[0][i] = left;
        e.ring[1][i] = (float) (i + 1);
    }
}

/// Writes `blocks` blocks of 64 samples of a sine of `hz` (both channels) into the engine.
inline void write_sine (FLUX_Slice_Engine& e, double hz, double rate, int blocks, float amplitude = 0.5f,
                        int64_t* phaseCounter = nullptr)
{
    int64_t k = phaseCounter != nullptr ? *phaseCounter : 0;
    float l[64], r[64];
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 64; ++i, ++k)
            l[i] = r[i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) k / rate);
        e.write_block (l, r, 64);
    }
    if (phaseCounter != nullptr)
        *phaseCounter = k;
}

/// A constant value buffer of 65 floats.
struct Values
{
    std::array<float, 65> v;
    explicit Values (float x = 0.0f) { v.fill (x); }
    const float* data() const { return v.data(); }
};

/// The Flux unit's parameters by name, passed to filter in the slot's order.
struct FluxArgs
{
    Values note { 0.1f }, pitch { 0.5f }, fine { 0.5f }, noise { 0.0f }, spread { 0.5f }, flux { 0.0f },
        volume { 1.0f }, dryWet { 0.3f };
    int noteVaries = 0, pitchVaries = 0, noiseVaries = 0, spreadVaries = 0, volumeVaries = 0, fineVaries = 0,
        dryWetVaries = 0;
    int trigger = 0; // choice 0..13
    int scale = 0;   // entry 0..37
    bool on = true;

    void run (Didadu_FX_Flux& u, float* left, float* right, const int* words, int n) const
    {
        u.filter (left, right, words, note.data(), noteVaries, pitch.data(), pitchVaries, noise.data(), noiseVaries,
                  spread.data(), spreadVaries, flux.data(), volume.data(), volumeVaries, trigger, fine.data(),
                  fineVaries, scale, dryWet.data(), dryWetVaries, on, n);
    }
};

/// Trigger words of one block: one per sample and the summary at 66.
struct Words
{
    int w[67] = {};
    void set (int sample, int bits)
    {
        w[sample] |= bits;
        w[66] |= bits;
    }
    const int* data() const { return w; }
};
} // namespace flux_test

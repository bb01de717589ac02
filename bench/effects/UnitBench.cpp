// Cost of the flanger, phaser and volume units per stereo sample at 48 kHz in 64-sample blocks.

#include "effects/Didadu_FX_FlangerPhaser.h"
#include "effects/Didadu_FX_Volume_Pedal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
struct Constant
{
    float values[65];
    explicit Constant (float x) { std::fill (std::begin (values), std::end (values), x); }
};

struct Signal
{
    float left[64], right[64], ramp[65];
    Signal()
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.3f * std::sin (0.01f * (float) i);
            right[i] = -left[i];
        }
        for (int i = 0; i < 65; ++i)
            ramp[i] = (float) i / 64.0f;
    }
};

void count_samples (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * 64);
}

void BM_Flanger (benchmark::State& state)
{
    Signal s;
    Constant feedback (0.7f), dryWet (0.6f), spread (0.4f);
    Didadu_FX_Flanger flanger (48000.0, 0.5f, 2.5f);
    for (auto _ : state)
        flanger.filter (s.left, s.right, s.ramp, 1, feedback.values, 0, dryWet.values, 0, spread.values, 0, -1.0f,
                        true, 64);
    count_samples (state);
}
BENCHMARK (BM_Flanger);

void BM_Phaser (benchmark::State& state)
{
    Signal s;
    Constant feedback (0.7f), dryWet (0.6f), spread (0.4f);
    Didadu_FX_Phaser phaser (48000.0, 50.0f, 5000.0f);
    for (auto _ : state)
        phaser.filter (s.left, s.right, s.ramp, 1, feedback.values, 0, spread.values, 0, dryWet.values, 0, 1.0f, true,
                       64);
    count_samples (state);
}
BENCHMARK (BM_Phaser);

void BM_VolumeFullPath (benchmark::State& state)
{
    // Varying pan, short delay and a dry/wet below 1.
    Signal s;
    Constant level (0.8f), dryWet (0.6f), fine (0.5f);
    Didadu_FX_Volume_Pedal volume (48000.0);
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.resetToDefault();
    for (auto _ : state)
        volume.filter (s.left, s.right, nullptr, &info, level.values, 0, s.ramp, 1, dryWet.values, 0, false, false,
                       false, nullptr, nullptr, false, 0.2f, false, 2, fine.values, 0, 0, false, true, true, 64);
    count_samples (state);
}
BENCHMARK (BM_VolumeFullPath);
} // namespace

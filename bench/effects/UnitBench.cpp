// Cost of the flanger, phaser and volume units per stereo sample at 48 kHz in 64-sample blocks, and
// of the delay and reverb units at 44.1, 96 and 192 kHz (the delay's clearing per block as well).

#include "effects/own/Didadu_FX_Delay.h"
#include "effects/own/Didadu_FX_FlangerPhaser.h"
#include "effects/own/Didadu_FX_Reverbs.h"
#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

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
// Delay at its defaults (arg 1 = 0) or with every parameter moving (1); arg 0 the rate in Hz.
void BM_Delay (benchmark::State& state)
{
    Signal s;
    Constant time (0.1f), feedback (0.2f), dryWet (1.0f), send (1.0f), leftRight (0.5f);
    const bool moving = state.range (1) != 0;
    Didadu_FX_Delay delay ((double) state.range (0), 8.0, 0.3);
    delay.Clear_Buffers(); // as the slot's rate change does: every page of the lines is committed
    float t = 0.3f;
    for (auto _ : state)
    {
        if (moving)
        {
            t = t > 0.6f ? 0.3f : t + 0.001f;
            std::fill (std::begin (time.values), std::end (time.values), t);
            delay.filter (s.left, s.right, time.values, 0, s.ramp, 1, s.ramp, 1, s.ramp, 1, s.ramp, true, 64);
        }
        else
            delay.filter (s.left, s.right, time.values, 0, feedback.values, 0, dryWet.values, 0, send.values, 0,
                          leftRight.values, true, 64);
    }
    count_samples (state);
}
BENCHMARK (BM_Delay)->Args ({ 44100, 0 })->Args ({ 96000, 0 })->Args ({ 192000, 0 })->Args ({ 192000, 1 });

// One block while off and clearing (8192 samples per line), or after a switch-on during the
// clearing (32768 per line, arg 1 = 1); arg 0 the rate. Per block, not per sample.
void BM_DelayClearingBlock (benchmark::State& state)
{
    Signal s;
    Constant v (0.5f);
    Didadu_FX_Delay delay ((double) state.range (0), 8.0, 0.3);
    const bool on = state.range (1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        delay.on_off_level = 0.0f;
        delay.running_flag = true;
        delay.running_counter = 0;
        state.ResumeTiming();
        delay.filter (s.left, s.right, v.values, 0, v.values, 0, v.values, 0, v.values, 0, v.values, on, 64);
    }
}
BENCHMARK (BM_DelayClearingBlock)->Args ({ 192000, 0 })->Args ({ 192000, 1 })->Unit (benchmark::kMicrosecond);

// The whole clear after a preset load at 192 kHz: two lines of 1,536,000 samples.
void BM_DelayClearBuffers (benchmark::State& state)
{
    Didadu_FX_Delay delay (192000.0, 8.0, 0.3);
    for (auto _ : state)
        delay.Clear_Buffers();
}
BENCHMARK (BM_DelayClearBuffers)->Unit (benchmark::kMillisecond);

// Reverb at its defaults (Dry/Wet 0.3, Color 0.5) or with a tilted colour and a moving mix.
void BM_Reverb (benchmark::State& state)
{
    Signal s;
    Constant dryWet (0.3f), colour (0.5f), tilted (0.2f), size (0.7f);
    const bool moving = state.range (1) != 0;
    auto reverb = std::make_unique<Didadu_FX_Freeverb> ((double) state.range (0), 50.0f, 5000.0f);
    for (auto _ : state)
        reverb->filter (s.left, s.right, moving ? s.ramp : dryWet.values, moving ? 1 : 0,
                        moving ? tilted.values : colour.values, size.values, true, 64);
    count_samples (state);
}
BENCHMARK (BM_Reverb)->Args ({ 44100, 0 })->Args ({ 96000, 0 })->Args ({ 192000, 0 })->Args ({ 192000, 1 });
} // namespace

// Cost of the distortion unit per stereo sample at 44.1, 96 and 192 kHz in 64-sample blocks
// (shaping, all parameters moving), per block with x4 on, with x4 and the strength moving every
// block, and bypassed with x4 on; and of a Live Control block, idle and sending a message.

#include "effects/own/Didadu_FX_Distortion.h"
#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace distortion_live_bench
{
struct Block
{
    float left[64], right[64], ramp[65], ones[65];
    Block()
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.7f * std::sin (0.07f * (float) i);
            right[i] = 0.6f * std::cos (0.05f * (float) i);
        }
        for (int i = 0; i < 65; ++i)
        {
            ramp[i] = 0.5f + 0.5f * (float) i / 64.0f;
            ones[i] = 1.0f;
        }
    }
};

/// A drawn curve of eight bent segments with a bend start value.
std::unique_ptr<KALB_SHAPE_Store> bench_shape()
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    for (int k = 0; k < 8; ++k)
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (k / 8.0f, std::sqrt (k / 8.0f), 0.3f, 0.7f, (k + 1) / 8.0f,
                                                       std::sqrt ((k + 1) / 8.0f)));
    s->start = 0.4f;
    return s;
}

// Arg 0 the rate; arg 1: 0 plain shaping, 1 x4, 2 x4 with the strength moving every block,
// 3 x4 bypassed (On off, faded out). Arg 2: 1 for the wet level and dry/wet moving.
void BM_Distortion (benchmark::State& state)
{
    auto table = std::make_unique<fast_Bezier>();
    Didadu_FX_Distortion unit ((double) state.range (0), table.get());
    unit.factor_a = (float) state.range (0) / 2822400.0f; // as after the slot's rate change
    auto shape = bench_shape();
    Block b;
    const int mode = (int) state.range (1);
    const bool moving = state.range (2) != 0;
    const bool x4 = mode >= 1;
    const bool on = mode != 3;
    float strength = 0.8f;
    for (int k = 0; k < 8; ++k)
        delete unit.filter (b.left, b.right, shape.get(), strength, x4, 1.0, b.ones, 0, true, 1.0f, b.ones, 0, on, 64);
    long displays = 0;
    for (auto _ : state)
    {
        if (mode == 2 || moving)
            strength = strength > 0.95f ? 0.5f : strength + 0.001f;
        KALB_SHAPE_Store* d = unit.filter (b.left, b.right, shape.get(), strength, x4, 1.0, moving ? b.ramp : b.ones,
                                           moving ? 1 : 0, true, 1.0f, moving ? b.ramp : b.ones, moving ? 1 : 0, on,
                                           64);
        if (d != nullptr)
            ++displays;
        delete d;
        benchmark::DoNotOptimize (b.left[3]);
    }
    state.SetItemsProcessed (state.iterations() * 64);
    state.counters["displays_per_block"] = (double) displays / (double) state.iterations();
    state.counters["unit_bytes"] = (double) sizeof (Didadu_FX_Distortion);
}
BENCHMARK (BM_Distortion)
    ->Args ({ 44100, 0, 0 })
    ->Args ({ 96000, 0, 0 })
    ->Args ({ 192000, 0, 0 })
    ->Args ({ 44100, 0, 1 })
    ->Args ({ 192000, 0, 1 })
    ->Args ({ 44100, 1, 0 })
    ->Args ({ 192000, 1, 1 })
    ->Args ({ 192000, 2, 0 })
    ->Args ({ 192000, 3, 0 });

// Arg 0: 0 an idle block, 1 a block that sends the first song's start sequence (nine events).
void BM_LiveControl (benchmark::State& state)
{
    Didadu_FX_oldFilter unit (48000.0);
    unit.latch_count = 0;
    Block b;
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const bool message = state.range (0) != 0;
    for (auto _ : state)
    {
        if (message)
        {
            // A few stores to set the tap up (timing pauses would cost more than the block).
            midi.clear();
            unit.key_b.state = Key_Analyser::kReleased;
            unit.key_b.elapsed = 1000.0; // the tap is reported in this block
            unit.waiting_for_song = true;
            unit.song = unit.marker = 0;
        }
        unit.filter (b.left, b.right, midi, 0, 0, 0, false, false, false, false, false, false, 0.8538f, true, 64);
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());
    }
    state.counters["events"] = (double) midi.getNumEvents();
    state.counters["unit_bytes"] = (double) sizeof (Didadu_FX_oldFilter);
}
BENCHMARK (BM_LiveControl)->Arg (0)->Arg (1);

// The unit's 16 times oversampler alone (four half-band polyphase IIR stages, maximum quality):
// one 64-sample block up and down, the floor under the unit's x4 cost.
void BM_DistortionOversamplerAlone (benchmark::State& state)
{
    juce::dsp::Oversampling<float> over (2, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    over.initProcessing (64);
    Block b;
    float* channels[2] = { b.left, b.right };
    juce::dsp::AudioBlock<float> block (channels, 2, 64);
    for (auto _ : state)
    {
        auto up = over.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0)[5]);
        over.processSamplesDown (block);
    }
}
BENCHMARK (BM_DistortionOversamplerAlone)->Unit (benchmark::kMicrosecond);
} // namespace distortion_live_bench

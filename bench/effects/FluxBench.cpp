// Cost of the Flux unit and its slice engine: ns per stereo sample in 64-sample blocks at 44.1, 96
// and 192 kHz (holding a slice, the bank crossfade, noise, every parameter moving), and the worst
// block: a capture or a blend of the longest slice.

#include "effects/own/slice/Didadu_FX_SliceUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{
struct FluxBenchValues
{
    float values[65];
    explicit FluxBenchValues (float x) { std::fill (std::begin (values), std::end (values), x); }
};

struct FluxBenchSignal
{
    float left[64], right[64];
    FluxBenchSignal()
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.3f * std::sin (0.05f * (float) i);
            right[i] = -left[i];
        }
    }
};

// Nanoseconds per stereo sample of a benchmark whose iteration is one 64-sample block.
void flux_bench_per_sample (benchmark::State& state)
{
    state.counters["ns/sample"] =
        benchmark::Counter (64.0 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A unit at `rate` that holds a slice of 440 Hz (note 69), its bank crossfade at rest.
std::unique_ptr<Didadu_FX_Flux> flux_bench_holding_unit (double rate)
{
    auto u = std::make_unique<Didadu_FX_Flux> (rate, nullptr);
    FluxBenchSignal s;
    FluxBenchValues note (69.5f / 127.0f), half (0.5f), zero (0.0f), one (1.0f), dryWet (0.3f);
    int words[67] = {};
    words[0] = words[66] = 1;
    for (int b = 0; b < 2000; ++b)
        u->filter (s.left, s.right, b == 100 ? words : nullptr, note.values, 0, half.values, 0, zero.values, 0,
                   half.values, 0, zero.values, one.values, 0, 13, half.values, 0, 0, dryWet.values, 0, true, 64);
    return u;
}

void BM_FluxUnitHold (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = flux_bench_holding_unit (rate);
    FluxBenchSignal s;
    FluxBenchValues note (69.5f / 127.0f), half (0.5f), zero (0.0f), one (1.0f), dryWet (0.3f);
    for (auto _ : state)
    {
        u->filter (s.left, s.right, nullptr, note.values, 0, half.values, 0, zero.values, 0, half.values, 0,
                   zero.values, one.values, 0, 13, half.values, 0, 0, dryWet.values, 0, true, 64);
        benchmark::DoNotOptimize (s.left);
    }
    flux_bench_per_sample (state);
}
BENCHMARK (BM_FluxUnitHold)->Arg (44100)->Arg (96000)->Arg (192000);

void BM_FluxUnitNoise (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = flux_bench_holding_unit (rate);
    FluxBenchSignal s;
    FluxBenchValues note (69.5f / 127.0f), half (0.5f), zero (0.0f), one (1.0f), dryWet (0.3f), noise (0.3f);
    for (auto _ : state)
    {
        u->filter (s.left, s.right, nullptr, note.values, 0, half.values, 0, noise.values, 0, half.values, 0,
                   zero.values, one.values, 0, 13, half.values, 0, 0, dryWet.values, 0, true, 64);
        benchmark::DoNotOptimize (s.left);
    }
    flux_bench_per_sample (state);
}
BENCHMARK (BM_FluxUnitNoise)->Arg (44100)->Arg (96000)->Arg (192000);

// Every parameter varying within the block, a scale selected and a Flux blend every block.
void BM_FluxUnitAllMoving (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = flux_bench_holding_unit (rate);
    FluxBenchSignal s;
    float ramp[65], note[65], noise[65], dryWet[65];
    for (int i = 0; i < 65; ++i)
    {
        ramp[i] = 0.3f + 0.4f * (float) i / 64.0f;
        note[i] = (69.5f + 0.1f * (float) i) / 127.0f;
        noise[i] = 0.1f + 0.002f * (float) i;
        dryWet[i] = 0.4f + 0.002f * (float) i;
    }
    FluxBenchValues flux (0.6f);
    int words[67] = {};
    words[10] = words[66] = 256;
    for (auto _ : state)
    {
        u->filter (s.left, s.right, words, note, 1, ramp, 1, noise, 1, ramp, 1, flux.values, ramp, 1, 7, ramp, 1, 21,
                   dryWet, 1, true, 64);
        benchmark::DoNotOptimize (s.left);
    }
    flux_bench_per_sample (state);
}
BENCHMARK (BM_FluxUnitAllMoving)->Arg (44100)->Arg (96000)->Arg (192000);

// The engine alone: ring write and one interpolated read per channel and sample.
void BM_FluxEngineHold (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto e = std::make_unique<FLUX_for_flux>();
    e->set_Samplerate (rate);
    FluxBenchSignal s;
    for (int b = 0; b < 1000; ++b)
        e->write_block (s.left, s.right, 64);
    e->FLUX_Trig (440.0, 0, 1.0f);
    e->crossfade = (float) e->current_bank;
    float l[64], r[64];
    for (auto _ : state)
    {
        e->write_block (s.left, s.right, 64);
        e->render_block (l, r, 64, 440.0, 1.0, 1.0625);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    flux_bench_per_sample (state);
}
BENCHMARK (BM_FluxEngineHold)->Arg (44100)->Arg (96000)->Arg (192000);

// Both banks sounding and mixed, the crossfade held halfway.
void BM_FluxEngineBankCrossfade (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto e = std::make_unique<FLUX_for_flux>();
    e->set_Samplerate (rate);
    FluxBenchSignal s;
    for (int b = 0; b < 1000; ++b)
        e->write_block (s.left, s.right, 64);
    e->FLUX_Trig (440.0, 0, 1.0f);
    e->crossfade = (float) e->current_bank;
    e->FLUX_Trig (330.0, 0, 1.0f);
    float l[64], r[64];
    for (auto _ : state)
    {
        e->crossfade = 0.5f;
        e->write_block (s.left, s.right, 64);
        e->render_block (l, r, 64, 440.0, 1.0, 1.0625);
        benchmark::DoNotOptimize (l);
    }
    flux_bench_per_sample (state);
}
BENCHMARK (BM_FluxEngineBankCrossfade)->Arg (44100)->Arg (96000)->Arg (192000);

// The worst block: a capture (or a blend) of the longest slice, then the block's render. Reported
// as microseconds per block.
void BM_FluxWorstBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool capture = state.range (1) != 0;
    auto e = std::make_unique<FLUX_for_flux>();
    e->set_Samplerate (rate);
    FluxBenchSignal s;
    for (int b = 0; b < 1100; ++b)
        e->write_block (s.left, s.right, 64);
    // Note 0 (8.18 Hz): the longest slice the rate allows.
    const double hz = 8.1757989156;
    e->FLUX_Trig (hz, 0, 1.0f);
    float l[64], r[64];
    for (auto _ : state)
    {
        e->crossfade = (float) e->current_bank; // a capture is taken only while the crossfade rests
        e->write_block (s.left, s.right, 64);
        e->FLUX_Trig (hz, 17, capture ? 1.0f : 0.25f);
        e->render_block (l, r, 64, hz, 1.0, 1.0);
        benchmark::DoNotOptimize (l);
    }
    state.counters["slice"] = (double) e->slice_length[e->current_bank];
    state.counters["us/block"] =
        benchmark::Counter (1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_FluxWorstBlock)->Args ({ 44100, 1 })->Args ({ 192000, 1 })->Args ({ 192000, 0 });
} // namespace

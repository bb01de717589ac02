// Cost of the bit/sample-rate and filter units per stereo sample in 64-sample blocks: the
// bit reducer with its waveshaper off and with each shaper, the filter's state-variable types
// with a fixed and a moving cutoff, its vowel types and its all-pass stage.

#include "effects/own/Didadu_FX_Filter.h"
#include "effects/own/Didadu_FX_Utility.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
struct BenchValues
{
    float values[65];
    explicit BenchValues (float x) { std::fill (std::begin (values), std::end (values), x); }
};

/// A fresh block of input for every call, so in-place units never feed on their own output.
struct BenchBlock
{
    float src_l[64], src_r[64], left[64], right[64], ramp[65];
    BenchBlock()
    {
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON); // as the shell's audio thread
        for (int i = 0; i < 64; ++i)
        {
            src_l[i] = 0.6f * std::sin (0.07f * (float) i);
            src_r[i] = -0.5f * std::sin (0.05f * (float) i);
        }
        for (int i = 0; i < 65; ++i)
            ramp[i] = 0.3f + 0.4f * (float) i / 64.0f;
    }
    void refill()
    {
        std::memcpy (left, src_l, sizeof left);
        std::memcpy (right, src_r, sizeof right);
    }
};

void per_stereo_sample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * 64);
}

void BM_Copy (benchmark::State& state)
{
    BenchBlock b;
    for (auto _ : state)
    {
        b.refill();
        benchmark::DoNotOptimize (b.left);
    }
    per_stereo_sample (state);
}
BENCHMARK (BM_Copy);

// WaveShaper 0 with the template's values: Bit, Sample, Level, Dry/Wet 1. Arg: the shaper type.
void BM_BitRed (benchmark::State& state)
{
    BenchBlock b;
    BenchValues one (1.0f);
    Didadu_FX_BitRed unit (48000.0);
    const int shaper = (int) state.range (0);
    for (auto _ : state)
    {
        b.refill();
        unit.filter (b.left, b.right, 1.0f, 1.0f, shaper, one.values, 0, 0.5f, false, false, false, false, false,
                     one.values, 0, true, 64);
        benchmark::DoNotOptimize (b.left);
    }
    per_stereo_sample (state);
}
BENCHMARK (BM_BitRed)->DenseRange (0, 16);

// Bit and Sample active, level and dry/wet varying.
void BM_BitRedAllMoving (benchmark::State& state)
{
    BenchBlock b;
    Didadu_FX_BitRed unit (48000.0);
    for (auto _ : state)
    {
        b.refill();
        unit.filter (b.left, b.right, 0.4f, 0.5f, 7, b.ramp, 1, 0.5f, true, true, true, false, false, b.ramp, 1, true,
                     64);
        benchmark::DoNotOptimize (b.left);
    }
    per_stereo_sample (state);
}
BENCHMARK (BM_BitRedAllMoving);

struct FilterArgs
{
    int type = 0;
    bool moving = false;
    float apfDryWet = 0.0f;
};

void run_filter (benchmark::State& state, FilterArgs a, double rate)
{
    BenchBlock b;
    BenchValues cutoff (0.5f), transpose (0.5f), zero (0.0f), apfDw (a.apfDryWet), one (1.0f), apfGain (0.5f);
    Didadu_FX_Filter unit (rate);
    for (auto _ : state)
    {
        b.refill();
        unit.filter (b.left, b.right, a.moving ? b.ramp : cutoff.values, a.moving ? 1 : 0, 0.5f, a.type,
                     transpose.values, 0, true, 0.0f, apfGain.values, 0, zero.values, 0, false, apfDw.values, 0,
                     one.values, 0, true, 64);
        benchmark::DoNotOptimize (b.left);
    }
    per_stereo_sample (state);
}

void BM_FilterSvf (benchmark::State& state) { run_filter (state, { 0, false, 0.0f }, (double) state.range (0)); }
void BM_FilterSvfMoving (benchmark::State& state) { run_filter (state, { 0, true, 0.0f }, (double) state.range (0)); }
void BM_FilterVowel (benchmark::State& state) { run_filter (state, { 13, false, 0.0f }, (double) state.range (0)); }
void BM_FilterVowelMoving (benchmark::State& state) { run_filter (state, { 13, true, 0.0f }, (double) state.range (0)); }
void BM_FilterSvfWithApf (benchmark::State& state) { run_filter (state, { 0, false, 1.0f }, (double) state.range (0)); }
void BM_FilterLadder (benchmark::State& state) { run_filter (state, { 3, false, 0.0f }, (double) state.range (0)); }
BENCHMARK (BM_FilterSvf)->Arg (44100)->Arg (96000)->Arg (192000);
BENCHMARK (BM_FilterSvfMoving)->Arg (44100)->Arg (96000)->Arg (192000);
BENCHMARK (BM_FilterVowel)->Arg (44100)->Arg (96000)->Arg (192000);
BENCHMARK (BM_FilterVowelMoving)->Arg (44100);
BENCHMARK (BM_FilterSvfWithApf)->Arg (44100);
BENCHMARK (BM_FilterLadder)->Arg (44100);
} // namespace

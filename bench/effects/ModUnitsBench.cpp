// Cost of the ring modulator and Ostrel 2: ns per stereo sample in 64-sample blocks at 44.1, 96 and
// 192 kHz with one oscillator, during an oscillator crossfade, and with sync and FM in 8-sample
// pieces; the worst block (39 oscillators fading after a fast sweep); construction time and heap
// memory per instance.

#include "effects/own/slice/Didadu_FX_SliceUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
struct ModBenchValues
{
    float values[65];
    explicit ModBenchValues (float x) { std::fill (std::begin (values), std::end (values), x); }
};

// The input: 0.3 sin(phase), phase rising by `step` per sample, the right channel inverted. The sine
// is computed for 4096 blocks ahead, so the timed loop copies samples instead of spending about as
// long in std::sin as in the unit.
struct ModBenchSignal
{
    static constexpr size_t kCycleBlocks = 4096;
    float left[64], right[64];
    std::vector<float> cycle;
    double cycle_step = -1.0;
    size_t at = 0;
    void next (double step)
    {
        if (step != cycle_step)
        {
            cycle.resize (64 * kCycleBlocks);
            for (size_t i = 0; i < cycle.size(); ++i)
                cycle[i] = 0.3f * (float) std::sin ((double) i * step);
            cycle_step = step;
            at = 0;
        }
        const float* x = cycle.data() + 64 * at;
        for (int i = 0; i < 64; ++i)
        {
            left[i] = x[i];
            right[i] = -x[i];
        }
        at = (at + 1) % kCycleBlocks;
    }
};

void mod_bench_per_sample (benchmark::State& state)
{
    state.counters["ns/sample"] =
        benchmark::Counter (64.0 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The ring modulator's parameters, defaults but mode O at note 57 (220 Hz), fully wet.
struct ModBenchRing
{
    ModBenchValues note { 57.0f / 127.0f }, half { 0.5f }, one { 1.0f }, zero { 0.0f }, ifm { 0.5f };
    int mode = 5, osc = 0;
    bool sync = false;

    void call (Didadu_FX_RingMod& u, float* l, float* r, int n)
    {
        u.filter (l, r, nullptr, note.values, 0, half.values, 0, sync, half.values, 0, 0.0f, one.values, 0,
                  half.values, 0, half.values, 0, half.values, 0, ifm.values, 0, mode, osc, 0, 0, false, false, false,
                  false, 0.0f, zero.values, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, one.values, 0, true, n, false, false);
    }
    // One 64-sample block as the slot gives it: 8-sample pieces in modes 1 and 5 with sync or FM.
    void block (Didadu_FX_RingMod& u, float* l, float* r)
    {
        if ((mode == 1 || mode == 5) && (sync || ifm.values[0] != 0.5f))
            for (int k = 0; k < 64; k += 8)
                call (u, l + k, r + k, 8);
        else
            call (u, l, r, 64);
    }
};

struct ModBenchOstrel
{
    ModBenchValues half { 0.5f }, one { 1.0f }, zero { 0.0f };
    int mode = 5, osc = 0;
    void block (Didadu_FX_Ostrel2& u, float* l, float* r)
    {
        u.filter (l, r, nullptr, mode, 57.0f / 127.0f, osc, zero.values, 0, false, one.values, 0, 0, 0, 0.0f, 0.0f,
                  false, half.values, 0, half.values, 0, half.values, 0, half.values, 0, one.values, 0, true, 64);
    }
};

void BM_RingModOneOscillator (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = std::make_unique<Didadu_FX_RingMod> (rate, 64, nullptr);
    ModBenchRing p;
    p.mode = (int) state.range (1);
    ModBenchSignal s;
    for (int b = 0; b < 200; ++b)
    {
        s.next (0.05);
        p.block (*u, s.left, s.right);
    }
    for (auto _ : state)
    {
        s.next (0.05);
        p.block (*u, s.left, s.right);
        benchmark::DoNotOptimize (s.left);
    }
    mod_bench_per_sample (state);
}
BENCHMARK (BM_RingModOneOscillator)->ArgsProduct ({ { 44100, 96000, 192000 }, { 5, 1 } });

void BM_Ostrel2OneOscillator (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = std::make_unique<Didadu_FX_Ostrel2> (rate, 64, nullptr);
    ModBenchOstrel p;
    ModBenchSignal s;
    for (int b = 0; b < 200; ++b)
    {
        s.next (0.05);
        p.block (*u, s.left, s.right);
    }
    for (auto _ : state)
    {
        s.next (0.05);
        p.block (*u, s.left, s.right);
        benchmark::DoNotOptimize (s.left);
    }
    mod_bench_per_sample (state);
}
BENCHMARK (BM_Ostrel2OneOscillator)->Arg (44100)->Arg (96000)->Arg (192000);

// Two oscillators sounding at all times: the selection flips whenever a crossfade has finished.
void BM_RingModCrossfade (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = std::make_unique<Didadu_FX_RingMod> (rate, 64, nullptr);
    ModBenchRing p;
    ModBenchSignal s;
    for (auto _ : state)
    {
        if (! u->osc->fading())
            p.osc = p.osc == 0 ? 21 : 0;
        s.next (0.05);
        p.block (*u, s.left, s.right);
        benchmark::DoNotOptimize (s.left);
    }
    mod_bench_per_sample (state);
}
BENCHMARK (BM_RingModCrossfade)->Arg (44100)->Arg (96000)->Arg (192000);

// Sync on and IFM off the centre: eight calls per block.
void BM_RingModSyncFm (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto u = std::make_unique<Didadu_FX_RingMod> (rate, 64, nullptr);
    ModBenchRing p;
    p.sync = true;
    std::fill (std::begin (p.ifm.values), std::end (p.ifm.values), 0.6f);
    ModBenchSignal s;
    const double step = 2.0 * M_PI * 300.0 / rate;
    for (auto _ : state)
    {
        s.next (step);
        p.block (*u, s.left, s.right);
        benchmark::DoNotOptimize (s.left);
    }
    mod_bench_per_sample (state);
}
BENCHMARK (BM_RingModSyncFm)->Arg (44100)->Arg (96000)->Arg (192000);

// The worst block: a sweep across all 39 oscillators in one-sample calls, then one block of 64.
// A selected oscillator's gain falls as fast as it rose, so a sweep leaves only a few sounding; with
// the second argument 1 every oscillator's gain is set half-way before the block, the bound of 39
// oscillators fading at once. Manual time of that block alone; the maximum is reported too.
void BM_RingModWorstBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool allFading = state.range (1) != 0;
    auto u = std::make_unique<Didadu_FX_RingMod> (rate, 64, nullptr);
    ModBenchRing p;
    ModBenchSignal s;
    double worst = 0.0;
    for (auto _ : state)
    {
        for (int o = 0; o < 39; ++o)
        {
            p.osc = o;
            s.next (0.05);
            p.call (*u, s.left, s.right, 1);
        }
        if (allFading)
            for (float& g : u->osc->gain)
                g = 0.5f;
        s.next (0.05);
        const auto t0 = std::chrono::steady_clock::now();
        p.call (*u, s.left, s.right, 64);
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double> (t1 - t0).count();
        worst = std::max (worst, seconds);
        state.SetIterationTime (seconds);
        benchmark::DoNotOptimize (s.left);
    }
    state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK (BM_RingModWorstBlock)->ArgsProduct ({ { 44100, 192000 }, { 0, 1 } })->UseManualTime();

// Construction (39 x 2 mip-maps and resamplers, the slice engine) and destruction; the heap taken
// by one instance.
template <typename Unit>
void BM_ModUnitConstruction (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const size_t before = mallinfo2().uordblks;
        auto* u = new Unit (48000.0, 64, nullptr);
        bytes = (double) (mallinfo2().uordblks - before);
        benchmark::DoNotOptimize (u);
        delete u;
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK_TEMPLATE (BM_ModUnitConstruction, Didadu_FX_RingMod)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_ModUnitConstruction, Didadu_FX_Ostrel2)->Unit (benchmark::kMillisecond);
} // namespace

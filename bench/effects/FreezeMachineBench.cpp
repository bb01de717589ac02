// Cost of the freeze machine per stereo sample in 64-sample blocks at 44.1, 96 and 192 kHz, with the
// worst block of the run: at rest (the master alone), held full (master and four slaves), and a
// cycle of one second frozen and 0.2 s released, so captures, hand-overs, the report and the
// fade-in recur (about one block in 200 at 44.1 kHz is a hand-over). The 256-sample variant times four calls together, as one host block.

#include "effects/own/MR_FreezeMachine.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace freeze_machine_bench
{
constexpr int kNoiseBlocks = 512;

enum Mode
{
    Mode_REST,
    Mode_HELD,
    Mode_CYCLE
};

void run_fm (benchmark::State& state, Mode mode, int hostBlock)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    const double fs = (double) state.range (0);
    auto m = std::make_unique<MR_FreezeMachine> (fs, 64);
    std::vector<float> noise_l (64 * kNoiseBlocks), noise_r (64 * kNoiseBlocks);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f);
    for (size_t i = 0; i < noise_l.size(); ++i)
    {
        noise_l[i] = ud (rng);
        noise_r[i] = ud (rng);
    }
    float freeze[64], level[64], scan[64], dw[64], other[64];
    std::fill (level, level + 64, 0.8f);
    std::fill (scan, scan + 64, 0.3f);
    std::fill (dw, dw + 64, 1.0f);
    std::fill (other, other + 64, 0.5f);
    const long cycle = (long) (1.2 * fs) / 64;
    const long frozenBlocks = (long) (1.0 * fs) / 64;
    long blk = 0;
    auto run_block = [&] () {
        const bool frozen = mode == Mode_HELD || (mode == Mode_CYCLE && blk % cycle < frozenBlocks);
        std::fill (freeze, freeze + 64, frozen ? 1.0f : 0.0f);
        float l[64], r[64];
        const size_t at = 64 * (size_t) (blk % kNoiseBlocks);
        std::copy (noise_l.data() + at, noise_l.data() + at + 64, l);
        std::copy (noise_r.data() + at, noise_r.data() + at + 64, r);
        m->filter_FreezeMachine (l, r, freeze, 0, 0.5f, false, other, 0, 0.5f, 0.5f, 0.2f, 0.3f, false, 0.5f, 0.5f,
                                 level, 0, level, 0, level, 0, level, 0, 0.0f, scan, 0, 0.4f, other, 0, other, 0,
                                 other, 0, 0, 0.0f, other, 0, 0, false, 0.5f, true, true, false, 0.5f, 0.5f, 0.2f,
                                 0.3f, 0.5f, 0.5f, 0.2f, 0.3f, 0.5f, 0.5f, 0.2f, 0.3f, other, 0, other, 0, other, 0,
                                 other, 0, -1, dw, 0, true, 64);
        benchmark::DoNotOptimize (l[0]);
        ++blk;
    };
    // Settle: a held machine has captured, handed over and faded in.
    if (mode == Mode_HELD)
        for (long b = 0; b < (long) (0.6 * fs) / 64; ++b)
            run_block();
    const int calls = hostBlock / 64;
    double worst = 0;
    std::vector<float> times;
    times.reserve (4000000);
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c)
            run_block();
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro> (t1 - t0).count();
        worst = std::max (worst, us);
        if (times.size() < times.capacity())
            times.push_back ((float) us);
    }
    // On a loaded machine the single worst block is often a preemption: the 99.9th percentile
    // still holds every framing block and every hand-over of the cycle.
    if (! times.empty())
    {
        const size_t k = std::min (times.size() - 1, (size_t) (0.999 * (double) times.size()));
        std::nth_element (times.begin(), times.begin() + (long) k, times.end());
        state.counters["p999_block_us"] = times[k];
    }
    state.counters["ns/stereo-spl"] = benchmark::Counter (
        (double) state.iterations() * 64 * calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_us"] = worst;
    state.counters["handovers"] = (double) (m->handover_count[0] + m->handover_count[1] + m->handover_count[2]
                                            + m->handover_count[3]);
}

void fm_rates (benchmark::internal::Benchmark* b)
{
    b->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
}

void BM_FreezeMachineRest (benchmark::State& s) { run_fm (s, Mode_REST, 64); }
void BM_FreezeMachineHeld (benchmark::State& s) { run_fm (s, Mode_HELD, 64); }
void BM_FreezeMachineCycle (benchmark::State& s) { run_fm (s, Mode_CYCLE, 64); }
void BM_FreezeMachineCycleHostBlock256 (benchmark::State& s) { run_fm (s, Mode_CYCLE, 256); }

} // namespace freeze_machine_bench

BENCHMARK (freeze_machine_bench::BM_FreezeMachineRest)->Apply (freeze_machine_bench::fm_rates);
BENCHMARK (freeze_machine_bench::BM_FreezeMachineHeld)->Apply (freeze_machine_bench::fm_rates);
BENCHMARK (freeze_machine_bench::BM_FreezeMachineCycle)->Apply (freeze_machine_bench::fm_rates);
BENCHMARK (freeze_machine_bench::BM_FreezeMachineCycleHostBlock256)->Apply (freeze_machine_bench::fm_rates);

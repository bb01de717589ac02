// Compressor/expander and simple distortion: ns per stereo host sample in 64-sample blocks of
// 2 in / 2 out, mean and worst block, steady and with a parameter change in every block, at
// 44.1, 96 and 192 kHz, with flush-to-zero as in the plug-in's audio callback. The first block
// after a reset is timed on its own. Besides the mean
// and the worst block, the median and the 99th percentile of the block times are reported:
// on a shared machine the worst block is mostly a preemption.

#include "dsp/piapi/PluginPoolHost.h"
#include "units/cpx/Compex.h"
#include "units/dist1/DistoSimple.h"
#include "UnitRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace bench_compex_dist1
{

// Block times kept for the percentiles (the latest 65536).
class BlockTimes
{
public:
    BlockTimes() { times.reserve (65536); }
    void add (double ns)
    {
        if (times.size() < 65536)
            times.push_back (ns);
        else
            times[size_t (pos++ % 65536)] = ns;
    }
    // q in 0..1.
    double quantile (double q)
    {
        if (times.empty())
            return 0;
        std::vector<double> v = times;
        const size_t k = std::min (v.size() - 1, size_t (q * double (v.size())));
        std::nth_element (v.begin(), v.begin() + long (k), v.end());
        return v[k];
    }

private:
    std::vector<double> times;
    long pos = 0;
};

using namespace vad;
constexpr int blk_len = 64;
constexpr int nbr_blocks = 4096;

// A stereo signal that moves through the dynamic range (for the compressor's curve and the
// distortion's clip points).
std::vector<float> make_signal (int len, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> ud (-1, 1);
    std::vector<float> v (static_cast<size_t> (len));
    for (int i = 0; i < len; ++i)
        v[size_t (i)] = ud (rng) * float (std::pow (10.0, -3 * (0.5 + 0.5 * std::sin (i * 1e-4))));
    return v;
}

// mode 0: steady; mode 1: a parameter event in every block (values cycling).
template <class Unit> void run_unit_bench (benchmark::State& state, int nbr_param)
{
    // As in the plug-in's audio callback: the shaper's ninth power of a quiet signal is subnormal.
    const ostrel_probe::ScopedFlushToZero ftz;
    const double fs = double (state.range (0));
    const bool changes = state.range (1) != 0;
    PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    unit.reset (fs, blk_len, latency);
    const std::vector<float> l = make_signal (blk_len * nbr_blocks, 1);
    const std::vector<float> r = make_signal (blk_len * nbr_blocks, 2);
    std::vector<float> ol (static_cast<size_t> (blk_len)), orr (static_cast<size_t> (blk_len));
    piapi::EventTs evt;
    const piapi::EventTs* evt_ptr[1] = { &evt };
    double worst = 0;
    double total = 0;
    long count = 0;
    int b = 0;
    BlockTimes bt;
    for (auto _ : state)
    {
        const float* in[2] = { l.data() + b * blk_len, r.data() + b * blk_len };
        float* out[2] = { ol.data(), orr.data() };
        piapi::ProcInfo p;
        p.in_buf_arr = in;
        p.out_buf_arr = out;
        p.nbr_in_chn = 2;
        p.nbr_out_chn = 2;
        p.nbr_spl = blk_len;
        if (changes)
        {
            evt = piapi::EventTs::make_param (0, b % nbr_param, float ((b * 37) % 101) / 100.0f);
            p.evt_arr = evt_ptr;
            p.nbr_evt = 1;
        }
        const auto t0 = std::chrono::steady_clock::now();
        unit.process_block (p);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (ol.data());
        benchmark::DoNotOptimize (orr.data());
        const double ns = std::chrono::duration<double, std::nano> (t1 - t0).count();
        state.SetIterationTime (ns * 1e-9);
        total += ns;
        worst = std::max (worst, ns);
        bt.add (ns);
        ++count;
        b = (b + 1) % nbr_blocks;
    }
    state.counters["ns_per_spl_mean"] = total / double (count * blk_len);
    state.counters["ns_per_spl_median"] = bt.quantile (0.5) / blk_len;
    state.counters["ns_per_spl_p99"] = bt.quantile (0.99) / blk_len;
    state.counters["ns_per_spl_worst_block"] = worst / blk_len;
    state.SetItemsProcessed (count * blk_len);
}

// The first block after a reset (every group recomputed by the jump).
template <class Unit> void run_first_block_bench (benchmark::State& state)
{
    const ostrel_probe::ScopedFlushToZero ftz;
    const double fs = double (state.range (0));
    PluginPoolHostMini host;
    Unit unit (host);
    const std::vector<float> l = make_signal (blk_len, 1);
    const std::vector<float> r = make_signal (blk_len, 2);
    std::vector<float> ol (static_cast<size_t> (blk_len)), orr (static_cast<size_t> (blk_len));
    double total = 0, worst = 0;
    long count = 0;
    BlockTimes bt;
    for (auto _ : state)
    {
        int latency = 0;
        unit.reset (fs, blk_len, latency);
        const float* in[2] = { l.data(), r.data() };
        float* out[2] = { ol.data(), orr.data() };
        piapi::ProcInfo p;
        p.in_buf_arr = in;
        p.out_buf_arr = out;
        p.nbr_in_chn = 2;
        p.nbr_out_chn = 2;
        p.nbr_spl = blk_len;
        const auto t0 = std::chrono::steady_clock::now();
        unit.process_block (p);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (ol.data());
        const double ns = std::chrono::duration<double, std::nano> (t1 - t0).count();
        state.SetIterationTime (ns * 1e-9);
        total += ns;
        worst = std::max (worst, ns);
        bt.add (ns);
        ++count;
    }
    state.counters["ns_per_spl_mean"] = total / double (count * blk_len);
    state.counters["ns_per_spl_median"] = bt.quantile (0.5) / blk_len;
    state.counters["ns_per_spl_worst_block"] = worst / blk_len;
}

void BM_Compex (benchmark::State& state)
{
    run_unit_bench<pi::cpx::Compex> (state, pi::cpx::CompexDesc::Param_NBR_ELT);
}
void BM_DistoSimple (benchmark::State& state)
{
    run_unit_bench<pi::dist1::DistoSimple> (state, pi::dist1::DistoSimpleDesc::Param_NBR_ELT);
}
void BM_CompexFirstBlockAfterReset (benchmark::State& state)
{
    run_first_block_bench<pi::cpx::Compex> (state);
}
void BM_DistoSimpleFirstBlockAfterReset (benchmark::State& state)
{
    run_first_block_bench<pi::dist1::DistoSimple> (state);
}

void rates_and_modes (benchmark::internal::Benchmark* b)
{
    for (long fs : { 44100L, 96000L, 192000L })
        for (long changes : { 0L, 1L })
            b->Args ({ fs, changes });
    b->ArgNames ({ "rate", "changes" });
    b->UseManualTime();
}

void rates_only (benchmark::internal::Benchmark* b)
{
    for (long fs : { 44100L, 96000L, 192000L })
        b->Args ({ fs });
    b->ArgNames ({ "rate" });
    b->UseManualTime();
}

BENCHMARK (BM_Compex)->Apply (rates_and_modes);
BENCHMARK (BM_DistoSimple)->Apply (rates_and_modes);
BENCHMARK (BM_CompexFirstBlockAfterReset)->Apply (rates_only);
BENCHMARK (BM_DistoSimpleFirstBlockAfterReset)->Apply (rates_only);

} // namespace bench_compex_dist1

// The multiband noise gate in 64-sample blocks of 2 in on noise at -12 dBFS with the shell's
// flush-to-zero, at 44.1, 96 and 192 kHz: the silent tail after loud blocks (2 outputs, the
// defaults and the worst settings), and the full record of 21 outputs with the removed-signal and
// monitor outputs on. Each run also gives the mean and the worst block in microseconds, the
// instance's memory and its reset time. Then the band-split bank alone beside the same tree
// run as its 31 scalar sections, one section over the whole block after the other.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/nzbl/FilterBankSimd.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzbl/NoiseBleachExchange.h"
#include "units/scheme/SchemeMath.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <vector>

namespace noise_bleach_bench
{
namespace xg = vad::pi::nzbl::exchange;
constexpr int kNbBlocks = 256;
constexpr int kNbBlock = 64;

enum NbMode
{
    NbMode_TAIL_DEFAULTS = 0, ///< loud blocks, then silence is timed; the defaults
    NbMode_TAIL_WORST,        ///< the same with every band gating
    NbMode_FULL_WORST         ///< 21 outputs, removed signal and monitor on, every band gating
};

std::vector<float> nb_noise (unsigned seed)
{
    std::vector<float> v ((size_t) kNbBlock * kNbBlocks);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f); // about -12 dBFS
    for (float& s : v)
        s = ud (rng);
    return v;
}

void BM_NoiseBleachGate (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    const double fs = (double) state.range (0);
    const NbMode mode = (NbMode) state.range (1);
    vad::PluginPoolHostMini host;
    vad::pi::nzbl::NoiseBleach gate (host);
    int latency = 0;
    const auto t0 = std::chrono::steady_clock::now();
    gate.reset (fs, kNbBlock, latency);
    const double reset_us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
    const std::vector<float> noise_l = nb_noise (5), noise_r = nb_noise (6);
    const std::vector<float> zeros (kNbBlock, 0.0f);

    std::vector<vad::piapi::EventTs> events;
    if (mode != NbMode_TAIL_DEFAULTS)
    {
        events.push_back (vad::piapi::EventTs::make_param (0, 0, 0.9f));
        for (int b = 0; b < 8; ++b)
            events.push_back (vad::piapi::EventTs::make_param (0, 1 + b, 0.5f));
    }
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : events)
        ptrs.push_back (&e);

    const bool full = mode == NbMode_FULL_WORST;
    std::vector<float> outs ((size_t) kNbBlock * 20, 0.0f);
    std::array<float, xg::size> xchg {};
    float* dst[xg::nbr_out_full];
    for (int c = 0; c < 20; ++c)
        dst[c] = outs.data() + (size_t) c * kNbBlock;
    dst[xg::out_exchange] = xchg.data();
    const auto fill_xchg = [&xchg] {
        xg::fill_default (xchg.data());
        xchg[xg::removed_out] = 1;
        xchg[xg::monitor_on] = 1;
        xchg[xg::monitor_band] = 3;
    };
    vad::piapi::ProcInfo p;
    p.out_buf_arr = dst;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = full ? xg::nbr_out_full : 2;
    p.nbr_spl = kNbBlock;
    const auto run_block = [&] (int blk, bool silent, bool with_events) {
        const float* ins[2] = { noise_l.data() + kNbBlock * blk, noise_r.data() + kNbBlock * blk };
        const float* quiet[2] = { zeros.data(), zeros.data() };
        p.in_buf_arr = silent ? quiet : ins;
        p.evt_arr = with_events ? ptrs.data() : nullptr;
        p.nbr_evt = with_events ? (int) ptrs.size() : 0;
        if (full)
            fill_xchg();
        gate.process_block (p);
    };
    const bool tail = mode != NbMode_FULL_WORST;
    run_block (0, false, true);
    if (tail)
        for (int b = 0; b < kNbBlocks; ++b)
            run_block (b, false, false);
    int blk = 0;
    double worst_us = 0;
    for (auto _ : state)
    {
        const auto b0 = std::chrono::steady_clock::now();
        run_block (blk, tail, false);
        const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - b0).count();
        worst_us = std::max (worst_us, us);
        benchmark::DoNotOptimize (outs.data());
        blk = (blk + 1) % kNbBlocks;
    }
    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * kNbBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_us"] = worst_us;
    state.counters["reset_us"] = reset_us;
    // The instance and its buffers: per bank the eight bands, the stage-5 inputs (two more in
    // front), the last level's outputs and the segment sums; the removed copies and monitors.
    const size_t bank_floats = 8 * kNbBlock + 4 * (kNbBlock + 2) + 8 * kNbBlock + 16;
    state.counters["bytes"] = (double) (sizeof (gate) + 2 * sizeof (vad::pi::nzbl::FilterBankSimd)
                                        + sizeof (float) * (2 * bank_floats + 8 * kNbBlock + 2 * kNbBlock));
    state.counters["latency"] = latency;
}

void nb_gate_args (benchmark::internal::Benchmark* b)
{
    for (int fs : { 44100, 96000, 192000 })
        for (int m : { NbMode_TAIL_DEFAULTS, NbMode_TAIL_WORST, NbMode_FULL_WORST })
            b->Args ({ fs, m });
}
BENCHMARK (BM_NoiseBleachGate)->Apply (nb_gate_args);

// ---- The bank alone, and its tree as 31 sections run one by one.

// The 1.5- and 0.5-damped second-order and the first-order all-pass of one crossover.
struct NbXover
{
    float a1p, a2p, a1q, a2q, c;
};

NbXover nb_design (float f, float fs)
{
    namespace sm = vad::pi::scheme;
    const float k = sm::prewarp_cot (f / fs);
    const float k2 = k * k;
    const float rp = sm::rcp_refined (k2 + 1.5f * k + 1);
    const float rq = sm::rcp_refined (k2 + 0.5f * k + 1);
    return { 2 * (1 - k2) * rp, (k2 - 1.5f * k + 1) * rp, 2 * (1 - k2) * rq, (k2 - 0.5f * k + 1) * rq,
             (1 - k) * sm::rcp_refined (1 + k) };
}

struct NbSection2
{
    float a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The state in locals for the block: the stores could alias it otherwise.
    void run (const float* src, float* dst, int n) noexcept
    {
        float lx1 = x1, lx2 = x2, ly1 = y1, ly2 = y2;
        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            const float y = a2 * (x - ly2) + a1 * (lx1 - ly1) + lx2;
            lx2 = lx1;
            lx1 = x;
            ly2 = ly1;
            ly1 = y;
            dst[i] = y;
        }
        x1 = lx1;
        x2 = lx2;
        y1 = ly1;
        y2 = ly2;
    }
};

struct NbSection1
{
    float c = 0, x1 = 0, y1 = 0;
    void run (const float* src, float* dst, int n) noexcept
    {
        float lx1 = x1, ly1 = y1;
        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            const float y = c * (x - ly1) + lx1;
            lx1 = x;
            ly1 = y;
            dst[i] = y;
        }
        x1 = lx1;
        y1 = ly1;
    }
};

// One complementary crossover: low = P + Q, high = P - Q.
struct NbSplit
{
    NbSection2 p, q;
    NbSection1 f;
    std::array<float, kNbBlock> tp {}, tq {};
    void set (const NbXover& x)
    {
        p.a1 = x.a1p;
        p.a2 = x.a2p;
        q.a1 = x.a1q;
        q.a2 = x.a2q;
        f.c = x.c;
    }
    void run (const float* src, float* lo, float* hi, int n) noexcept
    {
        p.run (src, tp.data(), n);
        q.run (src, tq.data(), n);
        f.run (tq.data(), tq.data(), n);
        for (int i = 0; i < n; ++i)
        {
            lo[i] = tp[i] + tq[i];
            hi[i] = tp[i] - tq[i];
        }
    }
};

// The 31 sections: seven crossovers (21) and ten compensation sections.
struct NbScalarTree
{
    enum { s1000, s250, s4000, s125, s500, s2000, s8000 };
    std::array<NbSplit, 7> split;
    std::array<NbSection2, 10> comp;
    std::array<std::array<float, kNbBlock>, 8> band {};
    std::array<float, kNbBlock> in {}, l {}, h {}, ll {}, lh {}, hl {}, hh {};

    explicit NbScalarTree (float fs)
    {
        const float freq[7] = { 1000, 250, 4000, 125, 500, 2000, 8000 };
        std::array<NbXover, 7> x;
        for (int i = 0; i < 7; ++i)
        {
            x[(size_t) i] = nb_design (freq[i], fs);
            split[(size_t) i].set (x[(size_t) i]);
        }
        const int comp_of[10] = { s2000, s8000, s4000, s125, s500, s250, s500, s8000, s125, s2000 };
        for (int i = 0; i < 10; ++i)
        {
            comp[(size_t) i].a1 = x[(size_t) comp_of[i]].a1p;
            comp[(size_t) i].a2 = x[(size_t) comp_of[i]].a2p;
        }
    }
    void run (const float* src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = 0.125f * src[i];
        split[s1000].run (in.data(), l.data(), h.data(), n);
        for (int k = 0; k < 3; ++k)
        {
            comp[(size_t) k].run (l.data(), l.data(), n);
            comp[(size_t) (3 + k)].run (h.data(), h.data(), n);
        }
        split[s250].run (l.data(), ll.data(), lh.data(), n);
        split[s4000].run (h.data(), hl.data(), hh.data(), n);
        comp[6].run (ll.data(), ll.data(), n);
        comp[7].run (hl.data(), hl.data(), n);
        comp[8].run (lh.data(), lh.data(), n);
        comp[9].run (hh.data(), hh.data(), n);
        split[s125].run (ll.data(), band[0].data(), band[1].data(), n);
        split[s500].run (lh.data(), band[2].data(), band[3].data(), n);
        split[s2000].run (hl.data(), band[4].data(), band[5].data(), n);
        split[s8000].run (hh.data(), band[6].data(), band[7].data(), n);
    }
};

// Both channels of a stereo pair, envelopes left out. Arg 1: 0 the four-lane banks together, 1 the
// scalar sections, 2 the four-lane banks one after the other.
void BM_NoiseBleachBankAlone (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    const float fs = (float) state.range (0);
    const bool scalar = state.range (1) == 1;
    const bool pair = state.range (1) == 0;
    const std::vector<float> noise_l = nb_noise (7), noise_r = nb_noise (8);
    std::array<vad::pi::nzbl::FilterBankSimd, 2> banks;
    for (auto& b : banks)
        b.reset (fs, kNbBlock, false);
    NbScalarTree tree_l (fs), tree_r (fs);
    int blk = 0;
    for (auto _ : state)
    {
        const float* src_l = noise_l.data() + kNbBlock * blk;
        const float* src_r = noise_r.data() + kNbBlock * blk;
        if (scalar)
        {
            tree_l.run (src_l, kNbBlock);
            tree_r.run (src_r, kNbBlock);
            benchmark::DoNotOptimize (tree_l.band[7].data());
            benchmark::DoNotOptimize (tree_r.band[7].data());
        }
        else
        {
            if (pair)
                vad::pi::nzbl::FilterBankSimd::analyse_pair (banks[0], banks[1], src_l, src_r, kNbBlock);
            else
            {
                banks[0].analyse_block (src_l, kNbBlock);
                banks[1].analyse_block (src_r, kNbBlock);
            }
            benchmark::DoNotOptimize (banks[0].use_band (7).buf.data());
            benchmark::DoNotOptimize (banks[1].use_band (7).buf.data());
        }
        blk = (blk + 1) % kNbBlocks;
    }
    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * kNbBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_NoiseBleachBankAlone)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 44100, 2 })->Args ({ 192000, 0 })
    ->Args ({ 192000, 1 })->Args ({ 192000, 2 });

} // namespace noise_bleach_bench

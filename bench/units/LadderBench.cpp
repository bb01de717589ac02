// Ladder filter unit: ns per stereo host sample in 64-sample blocks, mean and worst block, for
// the block path (LP4) and the per-sample tap path, steady or with a cutoff change per block, at
// input levels that keep the ladder within its stage shaper's identity range or drive it out.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/moog1/MoogLpf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace ladder_bench
{

using P = vad::pi::moog1::MoogLpfDesc;

constexpr int ladder_bench_block = 64;

// state.range(0): rate in Hz; range(1): mode; range(2): 1 = a cutoff event every block;
// range(3): 0 no FM, 1 side-chain FM (amplitude 1, side chain = the other channel's noise),
// 2 self-FM (amplitude 2, low-pass 3 kHz); range(4): input noise amplitude in thousandths (20:
// every stage input within the identity range, the unshaped path; 2000: the shaped path; 30:
// now one, now the other).
void BM_LadderUnit(benchmark::State &state)
{
    const double rate = double(state.range(0));
    const int mode = int(state.range(1));
    const bool moving = state.range(2) != 0;
    const int fm = int(state.range(3));
    const float amp = 0.001f * float(state.range(4));

    vad::PluginPoolHostMini host;
    auto unit = std::make_unique<vad::pi::moog1::MoogLpf>(host);
    int latency = 0;
    unit->reset(rate, ladder_bench_block, latency);

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ud(-amp, amp);
    const int len = 1 << 14;
    std::vector<float> in_l(len), in_r(len), out_l(ladder_bench_block), out_r(ladder_bench_block);
    for (int i = 0; i < len; ++i)
    {
        in_l[size_t(i)] = ud(rng);
        in_r[size_t(i)] = ud(rng);
    }
    const auto &desc = unit->use_desc();
    auto nrm = [&desc](int index, double nat) {
        return float(desc.get_param_info(vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm(nat));
    };
    std::vector<vad::piapi::EventTs> setup = {
        vad::piapi::EventTs::make_param(0, P::Param_MODE, nrm(P::Param_MODE, mode)),
        vad::piapi::EventTs::make_param(0, P::Param_FREQ, nrm(P::Param_FREQ, 2000)),
        vad::piapi::EventTs::make_param(0, P::Param_RESO, nrm(P::Param_RESO, 0.8)),
    };
    if (fm == 1)
    {
        setup.push_back(vad::piapi::EventTs::make_param(0, P::Param_SC_FM, nrm(P::Param_SC_FM, 1)));
        setup.push_back(vad::piapi::EventTs::make_param(0, P::Param_SC_FM_AMP, nrm(P::Param_SC_FM_AMP, 1)));
    }
    else if (fm == 2)
    {
        setup.push_back(vad::piapi::EventTs::make_param(0, P::Param_SELF_FM, nrm(P::Param_SELF_FM, 1)));
        setup.push_back(vad::piapi::EventTs::make_param(0, P::Param_SELF_FM_AMP, nrm(P::Param_SELF_FM_AMP, 2)));
        setup.push_back(
            vad::piapi::EventTs::make_param(0, P::Param_SELF_FM_LPF_FREQ, nrm(P::Param_SELF_FM_LPF_FREQ, 3000)));
    }
    std::vector<const vad::piapi::EventTs *> setup_ptr;
    for (const auto &e : setup)
    {
        setup_ptr.push_back(&e);
    }
    vad::piapi::EventTs sweep = vad::piapi::EventTs::make_param(0, P::Param_FREQ, 0.5f);
    const vad::piapi::EventTs *sweep_ptr = &sweep;

    float *out_arr[2] = {out_l.data(), out_r.data()};
    vad::piapi::ProcInfo p;
    p.out_buf_arr = out_arr;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = ladder_bench_block;
    p.evt_arr = setup_ptr.data();
    p.nbr_evt = int(setup_ptr.size());

    int pos = 0;
    int blk = 0;
    for (auto _ : state)
    {
        const float *in_arr[4] = {in_l.data() + pos, in_r.data() + pos, in_r.data() + pos, in_l.data() + pos};
        p.in_buf_arr = in_arr;
        if (moving && blk > 0)
        {
            sweep.evt.param.val = 0.3f + 0.4f * float(blk & 63) / 63.0f;
            p.evt_arr = &sweep_ptr;
            p.nbr_evt = 1;
        }
        unit->process_block(p);
        benchmark::DoNotOptimize(out_l.data());
        benchmark::ClobberMemory();
        if (!moving)
        {
            p.nbr_evt = 0;
        }
        pos = (pos + ladder_bench_block) & (len - 1);
        ++blk;
    }
    state.counters["ns_per_stereo_spl"] = benchmark::Counter(
        double(state.iterations()) * ladder_bench_block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The block right after a reset, which carries the setup events and designs every filter (the
// costliest block): ns per stereo host sample of that block.
void BM_LadderUnitFirstBlockAfterReset(benchmark::State &state)
{
    const double rate = double(state.range(0));
    const int mode = int(state.range(1));
    vad::PluginPoolHostMini host;
    auto unit = std::make_unique<vad::pi::moog1::MoogLpf>(host);
    std::vector<float> in_l(ladder_bench_block, 0.01f), in_r(ladder_bench_block, -0.01f);
    std::vector<float> out_l(ladder_bench_block), out_r(ladder_bench_block);
    const auto &desc = unit->use_desc();
    auto nrm = [&desc](int index, double nat) {
        return float(desc.get_param_info(vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm(nat));
    };
    const vad::piapi::EventTs setup[] = {
        vad::piapi::EventTs::make_param(0, P::Param_MODE, nrm(P::Param_MODE, mode)),
        vad::piapi::EventTs::make_param(0, P::Param_FREQ, nrm(P::Param_FREQ, 2000)),
        vad::piapi::EventTs::make_param(0, P::Param_RESO, nrm(P::Param_RESO, 0.8)),
        vad::piapi::EventTs::make_param(0, P::Param_SELF_FM_LPF_FREQ, nrm(P::Param_SELF_FM_LPF_FREQ, 3000)),
    };
    const vad::piapi::EventTs *setup_ptr[] = {&setup[0], &setup[1], &setup[2], &setup[3]};
    const float *in_arr[4] = {in_l.data(), in_r.data(), nullptr, nullptr};
    float *out_arr[2] = {out_l.data(), out_r.data()};
    vad::piapi::ProcInfo p;
    p.in_buf_arr = in_arr;
    p.out_buf_arr = out_arr;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = ladder_bench_block;
    p.evt_arr = setup_ptr;
    p.nbr_evt = 4;
    double total_ns = 0;
    for (auto _ : state)
    {
        int latency = 0;
        unit->reset(rate, ladder_bench_block, latency);
        const auto t0 = std::chrono::steady_clock::now();
        unit->process_block(p);
        const auto t1 = std::chrono::steady_clock::now();
        total_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        benchmark::DoNotOptimize(out_l.data());
    }
    state.counters["first_block_ns_per_stereo_spl"] =
        total_ns / double(state.iterations()) / double(ladder_bench_block);
}

void ladder_bench_args(benchmark::internal::Benchmark *b)
{
    for (long rate : {44100L, 96000L, 192000L})
    {
        for (long mode : {0L, 2L, 9L})
        {
            for (long moving : {0L, 1L})
            {
                b->Args({rate, mode, moving, 0, 20});
            }
        }
        b->Args({rate, 0, 0, 1, 20});
        b->Args({rate, 0, 0, 2, 20});
        b->Args({rate, 2, 0, 2, 20});
        b->Args({rate, 0, 0, 0, 30});
        b->Args({rate, 0, 0, 0, 2000});
    }
    b->ArgNames({"rate", "mode", "moving", "fm", "amp_milli"});
}

BENCHMARK(BM_LadderUnit)->Apply(ladder_bench_args);
BENCHMARK(BM_LadderUnitFirstBlockAfterReset)
    ->ArgsProduct({{44100, 96000, 192000}, {0, 2}})
    ->ArgNames({"rate", "mode"});

} // namespace ladder_bench

// The third and the double distortion: ns per stereo host sample (mean and worst 64-sample
// block) at 44.1, 96 and 192 kHz, in their default and their costly settings; the shaper
// tables' build time.

#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/cdsp/ShaperBag.h"
#include "units/dist2/Disto2x.h"
#include "units/dist3/Dist3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace dist_bench
{

// Times two distortion units, and the building of the shaper tables, with Google Benchmark. A
// registered function hands run_unit a unit type, the sample rate from its argument and a list of
// settings; run_unit turns these into parameter events, sends them in one untimed block, then
// clocks blocks of the same noise with no events. BM_ShaperBagBuild stands apart: it reads ranges,
// resolutions and formulas from the shared bag and builds fresh tables from them.
struct Setting
{
    int index;
    double nat;
};

template <class Unit>
void run_unit(benchmark::State& state, double fs, const std::vector<Setting>& settings)
{
    // Locals are destroyed in reverse order, so the host outlives the unit built on it.
    vad::PluginPoolHostMini host;
    auto unit = std::make_unique<Unit>(host);
    int latency = 0;
    unit->reset(fs, 64, latency);
    std::vector<vad::piapi::EventTs> evts;
    // Events carry normalised values, so the unit's own descriptor converts each natural one; an
    // index must be one this unit's descriptor knows.
    for (const Setting& s : settings)
        evts.push_back(vad::piapi::EventTs::make_param(
            0, s.index,
            float(unit->use_desc().get_param_info(vad::piapi::ParamCateg_GLOBAL, s.index).conv_nat_to_nrm(s.nat))));
    // Addresses are taken only once evts has its final size, since a push_back that reallocates
    // would leave them dangling.
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : evts)
        ptrs.push_back(&e);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ud(-0.5f, 0.5f);
    std::vector<float> in_l(64), in_r(64), out_l(64), out_r(64);
    for (int i = 0; i < 64; ++i)
    {
        in_l[size_t(i)] = ud(rng);
        in_r[size_t(i)] = ud(rng);
    }
    const float* ins[2] = { in_l.data(), in_r.data() };
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.in_buf_arr = ins;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    p.evt_arr = ptrs.data();
    p.nbr_evt = int(ptrs.size());
    // Delivers the settings outside the timing. An empty list just gives a block with zero events.
    unit->process_block(p);
    p.evt_arr = nullptr;
    p.nbr_evt = 0;
    double worst = 0;
    double total = 0;
    long blocks = 0;
    for (auto _ : state)
    {
        // Clocked block by block because the library's own loop time gives a mean, not the worst
        // block.
        const auto t0 = std::chrono::steady_clock::now();
        unit->process_block(p);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        worst = std::max(worst, ns);
        total += ns;
        benchmark::DoNotOptimize(out_l.data());
        ++blocks;
    }
    state.SetItemsProcessed(blocks * 64);
    state.counters["worst_ns_per_sample"] = worst / 64;
    // For example, 10 blocks taking 64000 ns in total give 100 ns per sample. The max keeps the
    // divisor above zero if no block ran.
    state.counters["ns_per_sample"] = total / (double(std::max(blocks, 1L)) * 64);
}

using D3 = vad::pi::dist3::Dist3Desc;
using D2 = vad::pi::dist2::Disto2xDesc;

void BM_Dist3ClassADefaults(benchmark::State& state) { run_unit<vad::pi::dist3::Dist3>(state, double(state.range(0)), {}); }
void BM_Dist3ClassBSupplyFeedback(benchmark::State& state)
{
    run_unit<vad::pi::dist3::Dist3>(state, double(state.range(0)),
                                    { { D3::Param_CLASS_AB, 1 }, { D3::Param_PSU_OVRL, 1 }, { D3::Param_BIAS_SRC, 1 },
                                      { D3::Param_BIAS_DYN, 0.5 }, { D3::Param_GAIN, 8 } });
}
void BM_Disto2xDefaults(benchmark::State& state) { run_unit<vad::pi::dist2::Disto2x>(state, double(state.range(0)), {}); }
void BM_Disto2xWorst(benchmark::State& state)
{
    // Attract in both stages, Density below 1.
    run_unit<vad::pi::dist2::Disto2x>(state, double(state.range(0)),
                                      { { D2::Param_S1_DIST_TYPE, 17 }, { D2::Param_S2_DIST_TYPE, 17 },
                                        { D2::Param_DENSITY, 0.5 } });
}

void BM_ShaperBagBuild(benchmark::State& state)
{
    const auto& bag = vad::pi::cdsp::ShaperBag::use();
    for (auto _ : state)
    {
        // The tables live inside the loop, so an iteration covers their construction, build and
        // destruction, but not fetching the bag, which is done before it.
        vad::pi::cdsp::ShaperTable t[vad::pi::cdsp::ShaperBag::Shape_NBR_ELT];
        for (int s = 0; s < vad::pi::cdsp::ShaperBag::Shape_NBR_ELT; ++s)
        {
            const auto& src = bag.use_table(vad::pi::cdsp::ShaperBag::Shape(s));
            t[s].build(src.get_min(), src.get_max(), src.get_res(), src.get_formula());
        }
        benchmark::DoNotOptimize(t);
    }
}

BENCHMARK(BM_Dist3ClassADefaults)->Arg(44100)->Arg(96000)->Arg(192000);
BENCHMARK(BM_Dist3ClassBSupplyFeedback)->Arg(44100)->Arg(96000)->Arg(192000);
BENCHMARK(BM_Disto2xDefaults)->Arg(44100)->Arg(96000)->Arg(192000);
BENCHMARK(BM_Disto2xWorst)->Arg(44100)->Arg(96000)->Arg(192000);
BENCHMARK(BM_ShaperBagBuild)->Unit(benchmark::kMillisecond);

} // namespace dist_bench

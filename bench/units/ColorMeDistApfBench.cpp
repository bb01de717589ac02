// Cost of the vowel formant filter and the all-pass filter distortion per stereo sample in
// 64-sample blocks (2 inputs, 2 distinct outputs), at 44.1, 96 and 192 kHz; and the cost of a
// ColorMe block in which every parameter changes.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/colorme/ColorMe.h"
#include "units/distapf/DistApf.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <vector>

namespace
{
// Times two audio units over a fixed pair of 64-sample sine blocks, with a block descriptor
// pointing at the input and output arrays. Most benchmarks send their settings as events in one
// untimed block and then time the unit with no events; the last one builds and sends new events
// inside the timed loop. The struct's descriptor points into the struct itself, so a copy would
// still read and write the original's arrays.
struct UnitBenchBlock
{
    float in_l[64], in_r[64], out_l[64], out_r[64];
    const float* ins[2] = { in_l, in_r };
    float* outs[2] = { out_l, out_r };
    vad::piapi::ProcInfo proc;
    UnitBenchBlock()
    {
        // The mode belongs to the calling thread, not to this object, so it stays on after the
        // block is destroyed.
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON); // as the shell's audio thread
        for (int i = 0; i < 64; ++i)
        {
            in_l[i] = 0.6f * std::sin (0.07f * (float) i);
            in_r[i] = -0.5f * std::sin (0.05f * (float) i);
        }
        proc.in_buf_arr = ins;
        proc.out_buf_arr = outs;
        proc.nbr_in_chn = 2;
        proc.nbr_out_chn = 2;
        proc.nbr_spl = 64;
    }
};

template <class Unit>
void run_unit (benchmark::State& state, const std::vector<vad::piapi::EventTs>& setup)
{
    vad::PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    // The benchmark argument is the sample rate. The 64 has to match nbr_spl in UnitBenchBlock.
    unit.reset ((double) state.range (0), 64, latency);
    UnitBenchBlock b;
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : setup)
        ptrs.push_back (&e);
    b.proc.evt_arr = ptrs.data();
    b.proc.nbr_evt = (int) ptrs.size();
    unit.process_block (b.proc);
    // The call above has delivered the setup; left in place, its events would be handed over again
    // in every timed block.
    b.proc.evt_arr = nullptr;
    b.proc.nbr_evt = 0;
    for (auto _ : state)
    {
        unit.process_block (b.proc);
        benchmark::DoNotOptimize (b.out_l);
    }
    state.SetItemsProcessed (state.iterations() * 64);
}

void BM_ColorMe (benchmark::State& state)
{
    run_unit<vad::pi::colorme::ColorMe> (state, {});
}
BENCHMARK (BM_ColorMe)->Arg (44100)->Arg (96000)->Arg (192000);

void BM_DistApfX1 (benchmark::State& state)
{
    run_unit<vad::pi::distapf::DistApf> (state, { vad::piapi::EventTs::make_param (0, 0, 0.5f) });
}
BENCHMARK (BM_DistApfX1)->Arg (44100)->Arg (96000)->Arg (192000);

void BM_DistApfX4 (benchmark::State& state)
{
    run_unit<vad::pi::distapf::DistApf> (state, { vad::piapi::EventTs::make_param (0, 0, 0.5f),
                                                  vad::piapi::EventTs::make_param (0, 2, 1.0f) });
}
BENCHMARK (BM_DistApfX4)->Arg (44100)->Arg (96000)->Arg (192000);

// Every parameter changes in every block: events, ramps and the coefficient update.
void BM_ColorMeAllChanging (benchmark::State& state)
{
    vad::PluginPoolHostMini host;
    vad::pi::colorme::ColorMe unit (host);
    int latency = 0;
    unit.reset (44100.0, 64, latency);
    UnitBenchBlock b;
    // Both vectors get their full size here, so the addresses put in ptrs stay valid while the
    // loop overwrites the events in place.
    std::vector<vad::piapi::EventTs> ev (14);
    std::vector<const vad::piapi::EventTs*> ptrs (14);
    int k = 0;
    for (auto _ : state)
    {
        // Climbs by 0.01 from 0 to 0.99 and starts again, so k = 150 gives 0.5. All 14 parameters
        // get the same value within a block.
        const float v = (float) (k++ % 100) / 100.0f;
        for (int i = 0; i < 14; ++i)
        {
            ev[(size_t) i] = vad::piapi::EventTs::make_param (0, i, v);
            ptrs[(size_t) i] = &ev[(size_t) i];
        }
        b.proc.evt_arr = ptrs.data();
        b.proc.nbr_evt = 14;
        unit.process_block (b.proc);
        benchmark::DoNotOptimize (b.out_l);
    }
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (BM_ColorMeAllChanging);
} // namespace

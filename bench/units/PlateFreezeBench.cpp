// Cost of the plate reverb and the spectral and velvet freezes per stereo sample in 64-sample blocks (2
// inputs, 2 distinct outputs, noise at -12 dBFS) at 44.1, 96 and 192 kHz, defaults and heavy
// settings, with the worst block of the run; and the plate's re-activation reset and clear.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/sfreeze/SpectralFreeze.h"
#include "units/verb2/Rorevizov.h"
#include "units/vfreeze/VelvetFreeze.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace plate_freeze_bench
{
// 512 blocks of 64 give 32768 noise samples per channel, about 0.74 s at 44.1 kHz and 0.17 s at
// 192 kHz, which the timed loop replays in a circle.
constexpr int kBlocks = 512;

// One parameter change, as the index and normalised value handed to make_param.
struct Setting
{
    int index;
    float nrm;
};

// Runs one unit through reset, a settling phase that delivers the settings, and then the timed
// loop without events. Everything the settings start, up to the end of settling, stays out of the
// figures.
template <class Unit>
void run_pf_unit (benchmark::State& state, const std::vector<Setting>& setup)
{
    // This mode belongs to the thread and is not restored on return, so benchmarks run later on
    // the same thread inherit it.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    vad::PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    unit.reset ((double) state.range (0), 64, latency);
    std::vector<float> noise_l (64 * kBlocks), noise_r (64 * kBlocks), out_l (64), out_r (64);
    // The fixed seed gives every unit and rate the same noise, which keeps runs comparable.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f);
    for (size_t i = 0; i < noise_l.size(); ++i)
    {
        noise_l[i] = ud (rng);
        noise_r[i] = ud (rng);
    }
    std::vector<vad::piapi::EventTs> events;
    for (const Setting& s : setup)
        events.push_back (vad::piapi::EventTs::make_param (0, s.index, s.nrm));
    // The pointers refer to elements of events, so that vector must be complete first: a later
    // push_back could reallocate it and leave them dangling.
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : events)
        ptrs.push_back (&e);
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    // Settle: the settings, and (for the freeze) the captures of every switched slot.
    auto run_block = [&] (int blk, bool with_events) {
        // Block 3 starts at sample 192; blk must stay below kBlocks. The array lives only for this
        // call, so p gets a new pointer each time.
        const float* ins[2] = { noise_l.data() + 64 * blk, noise_r.data() + 64 * blk };
        p.in_buf_arr = ins;
        p.evt_arr = with_events ? ptrs.data() : nullptr;
        p.nbr_evt = with_events ? (int) ptrs.size() : 0;
        unit.process_block (p);
    };
    // 256 blocks are 16384 samples, about 0.37 s at 44.1 kHz but only 0.085 s at 192 kHz. The
    // settings go out with block 0 alone.
    for (int b = 0; b < 256; ++b)
        run_block (b % kBlocks, b == 0);
    int blk = 0;
    double worst = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        run_block (blk, false);
        const auto t1 = std::chrono::steady_clock::now();
        // Keeps the maximum, so one preemption of the thread is enough to raise it. The clock
        // reads also fall inside the time the library measures for the mean.
        worst = std::max (worst, std::chrono::duration<double, std::micro> (t1 - t0).count());
        benchmark::DoNotOptimize (out_l.data());
        blk = (blk + 1) % kBlocks;
    }
    // The inverted rate is time per sample, held in seconds: 1000 iterations are 64000 samples,
    // and 1.28 ms for them gives 2e-8, or 20 ns.
    state.counters["ns/stereo-spl"] = benchmark::Counter (
        (double) state.iterations() * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // This is per block, not per sample. For comparison, 64 samples last about 1451 us at 44.1 kHz
    // and 333 us at 192 kHz.
    state.counters["worst_block_us"] = worst;
}

// The argument is the sample rate, read back as state.range (0).
void pf_rates (benchmark::internal::Benchmark* b)
{
    b->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
}

using vad::pi::verb2::Rorevizov;
using vad::pi::sfreeze::SpectralFreeze;

// An empty list means that even the first settling block carries zero events.
void BM_Rorevizov (benchmark::State& s) { run_pf_unit<Rorevizov> (s, {}); }
void BM_Rorevizov50Taps (benchmark::State& s) { run_pf_unit<Rorevizov> (s, { { 4, 1.0f } }); }
// Largest room, full upward shift in "Multi", 50 taps, long reflections.
void BM_RorevizovHeavy (benchmark::State& s)
{
    run_pf_unit<Rorevizov> (s, { { 4, 1.0f }, { 12, 1.0f }, { 13, 1.0f }, { 14, 1.0f }, { 5, 1.0f } });
}
// Uses the same three room and shift parameters as the heavy case, with 12 and 14 at zero and 13
// still at full.
void BM_RorevizovSmallRoomSingle (benchmark::State& s)
{
    run_pf_unit<Rorevizov> (s, { { 12, 0.0f }, { 13, 1.0f }, { 14, 0.0f } });
}

void BM_SpectralFreezeOneSlot (benchmark::State& s) { run_pf_unit<SpectralFreeze> (s, { { 0, 1.0f } }); }
// The slot switches sit at the even indices 0, 2, 4 and 6, so all four slots are captured during
// settling and the loop times their playback.
void BM_SpectralFreezeFourSlotsCrystalComb (benchmark::State& s)
{
    run_pf_unit<SpectralFreeze> (s, { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f }, { 6, 1.0f }, { 12, 1.0f }, { 13, 1.0f },
                                      { 8, 0.5f }, { 9, 0.5f } });
}

using vad::pi::vfreeze::VelvetFreeze;
void BM_VelvetFreezeOneSlot (benchmark::State& s) { run_pf_unit<VelvetFreeze> (s, { { 0, 1.0f } }); }
void BM_VelvetFreezeFourSlotsDensity64 (benchmark::State& s)
{
    run_pf_unit<VelvetFreeze> (s, { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f }, { 6, 1.0f }, { 12, 1.0f } });
}
// Four slots captured in one block with 0.5 s grains (the block the switches reach).
void BM_VelvetFreezeFourCapturesOneBlock (benchmark::State& state)
{
    vad::PluginPoolHostMini host;
    VelvetFreeze unit (host);
    int latency = 0;
    unit.reset ((double) state.range (0), 64, latency);
    std::vector<float> in (64, 0.1f), out_l (64), out_r (64);
    // Both channels read the same constant block of 0.1.
    const float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.in_buf_arr = ins;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    std::vector<vad::piapi::EventTs> on, off;
    for (int k = 0; k < 4; ++k)
    {
        // Slot k has its switch at index 2 * k, giving 0, 2, 4 and 6.
        on.push_back (vad::piapi::EventTs::make_param (0, 2 * k, 1.0f));
        off.push_back (vad::piapi::EventTs::make_param (0, 2 * k, 0.0f));
    }
    // Only the on list carries the grain length, so it keeps this value from the first timed block
    // onwards.
    on.push_back (vad::piapi::EventTs::make_param (0, 11, 1.0f));
    // Taken only after both event lists are complete, since growth would move the events.
    std::vector<const vad::piapi::EventTs*> on_ptrs, off_ptrs;
    for (const auto& e : on)
        on_ptrs.push_back (&e);
    for (const auto& e : off)
        off_ptrs.push_back (&e);
    for (auto _ : state)
    {
        // Pausing keeps the release block out of the result, though the pause and resume calls add
        // a little overhead of their own.
        state.PauseTiming();
        p.evt_arr = off_ptrs.data();
        p.nbr_evt = (int) off_ptrs.size();
        unit.process_block (p);
        state.ResumeTiming();
        p.evt_arr = on_ptrs.data();
        p.nbr_evt = (int) on_ptrs.size();
        unit.process_block (p);
    }
}

// The wrapper's re-activation reset (same rate) and the slot's clear, per call.
void BM_RorevizovResetSameRate (benchmark::State& state)
{
    vad::PluginPoolHostMini host;
    Rorevizov unit (host);
    int latency = 0;
    const double fs = (double) state.range (0);
    // This first reset sets the rate and does any initial work, so the timed calls repeat it with
    // unchanged arguments.
    unit.reset (fs, 64, latency);
    for (auto _ : state)
    {
        unit.reset (fs, 64, latency);
        // Makes the compiler treat memory as read here, so the writes of the reset cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
void BM_RorevizovClear (benchmark::State& state)
{
    vad::PluginPoolHostMini host;
    Rorevizov unit (host);
    int latency = 0;
    unit.reset ((double) state.range (0), 64, latency);
    for (auto _ : state)
    {
        unit.clear_buffers();
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_Rorevizov)->Apply (pf_rates);
BENCHMARK (BM_Rorevizov50Taps)->Apply (pf_rates);
BENCHMARK (BM_RorevizovHeavy)->Apply (pf_rates);
BENCHMARK (BM_RorevizovSmallRoomSingle)->Apply (pf_rates);
BENCHMARK (BM_SpectralFreezeOneSlot)->Apply (pf_rates);
BENCHMARK (BM_SpectralFreezeFourSlotsCrystalComb)->Apply (pf_rates);
BENCHMARK (BM_VelvetFreezeOneSlot)->Apply (pf_rates);
BENCHMARK (BM_VelvetFreezeFourSlotsDensity64)->Apply (pf_rates);
BENCHMARK (BM_VelvetFreezeFourCapturesOneBlock)->Apply (pf_rates);
BENCHMARK (BM_RorevizovResetSameRate)->Apply (pf_rates);
BENCHMARK (BM_RorevizovClear)->Apply (pf_rates);
} // namespace plate_freeze_bench

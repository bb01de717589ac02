// Cost of the delay, flanger/chorus, Freeverb, frequency shifter and all-pass phaser per stereo
// sample in 64-sample blocks (2 inputs, 2 distinct outputs, noise at -12 dBFS) at 44.1, 96 and
// 192 kHz: defaults, worst settings, an event on every parameter in every block and, for the
// delay and the shifter, a silent tail.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/dly1/Delay.h"
#include "units/flancho/Flancho.h"
#include "units/freqsh/FrequencyShifter.h"
#include "units/fv/Freeverb.h"
#include "units/phase2/Phaser2.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace mod_delay_reverb_bench
{
// Measures modulation, delay and reverb units through two templated runners that share the block
// size, the noise level and the per-sample counter. run_mdr_unit loops over a noise record, sends
// the setup events with the first timed block and may send fresh parameter events with the later
// ones. run_mdr_silent_tail first feeds loud noise untimed, then times blocks of zeros. The BM_
// functions only choose a unit, its settings and a runner, and mdr_rates supplies the sample rate
// that the runners read from the benchmark's argument.
constexpr int kBlocks = 256;

struct Setting
{
    int index;
    // Already normalised: it goes into the event as it is, with no conversion through a
    // descriptor.
    float nrm;
};

/// Events in every block after the first: none, or the parameters [0, nbr) moving by 0.001 in
/// every block; `only` narrows them to a list of indices (the rest hold the churn's first value).
template <class Unit>
void run_mdr_unit (benchmark::State& state, const std::vector<Setting>& setup, int nbr_param_every_block,
                   const std::vector<int>& only = {})
{
    // Denormal results become zero on this thread. Decaying feedback could otherwise drift into
    // denormals, whose slow arithmetic would distort the timing.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    vad::PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    unit.reset ((double) state.range (0), 64, latency);
    // 64 * 256 = 16384 samples per channel, about 0.37 s at 44.1 kHz, so the input varies from
    // block to block before it repeats.
    std::vector<float> noise_l (64 * kBlocks), noise_r (64 * kBlocks), out_l (64), out_r (64);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f); // about -12 dBFS
    for (size_t i = 0; i < noise_l.size(); ++i)
    {
        noise_l[i] = ud (rng);
        noise_r[i] = ud (rng);
    }
    std::vector<vad::piapi::EventTs> events;
    for (const Setting& s : setup)
        events.push_back (vad::piapi::EventTs::make_param (0, s.index, s.nrm));
    // Filled after events is complete: growing that vector later could move its elements and
    // invalidate these pointers.
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : events)
        ptrs.push_back (&e);
    // Sized once for the largest possible count, so the loop overwrites slots without allocating
    // and the element addresses stay valid. With a count of 0 both vectors are empty and unused.
    std::vector<vad::piapi::EventTs> every ((size_t) nbr_param_every_block);
    std::vector<const vad::piapi::EventTs*> every_ptrs (every.size());
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    int blk = 0;
    // The library may call this function several times with different iteration counts; the unit
    // and this flag are new in each call, so the setup is sent again every time.
    bool first = true;
    for (auto _ : state)
    {
        const float* ins[2] = { noise_l.data() + 64 * blk, noise_r.data() + 64 * blk };
        p.in_buf_arr = ins;
        p.evt_arr = nullptr;
        p.nbr_evt = 0;
        // The setup block lies inside the timed loop, so its cost is part of the mean and weighs
        // less as the iterations grow. It carries no churn events, even when churn is asked for.
        if (first)
        {
            p.evt_arr = ptrs.data();
            p.nbr_evt = (int) ptrs.size();
            first = false;
        }
        else if (nbr_param_every_block > 0)
        {
            // Counts the events really kept, packing them at the front of the arrays. With 10
            // parameters and two of them listed in `only`, the loop visits 10 indices but
            // p.nbr_evt becomes 2.
            int k = 0;
            for (int i = 0; i < nbr_param_every_block; ++i)
            {
                if (! only.empty() && std::find (only.begin(), only.end(), i) == only.end())
                    continue;
                // A sawtooth: blk 1 gives 0.301, blk 63 gives 0.363 and blk 64 is back at 0.3. As
                // kBlocks is a multiple of 64, the wrap of blk from 255 to 0 falls on the same
                // step and leaves the pattern unbroken.
                every[(size_t) k] = vad::piapi::EventTs::make_param (0, i, 0.3f + 0.001f * (float) (blk % 64));
                every_ptrs[(size_t) k] = &every[(size_t) k];
                ++k;
            }
            p.evt_arr = every_ptrs.data();
            p.nbr_evt = k;
        }
        unit.process_block (p);
        benchmark::DoNotOptimize (out_l.data());
        blk = (blk + 1) % kBlocks;
    }
    // Rate plus invert yields time divided by samples: 1000 iterations in 6.4 ms are 64000
    // samples, hence 100 ns each. The value is in seconds, which the console prints with an SI
    // prefix. Building the events is inside the measured time.
    state.counters["ns/stereo-spl"] = benchmark::Counter (
        (double) state.iterations() * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// A tail in silence after 256 loud blocks (flush-to-zero on), with the reset's time.
template <class Unit>
void run_mdr_silent_tail (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    vad::PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    // Only reset is clocked here; the unit's construction is already over.
    const auto t0 = std::chrono::steady_clock::now();
    unit.reset ((double) state.range (0), 64, latency);
    const double reset_us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
    std::vector<float> noise_l (64 * kBlocks), noise_r (64 * kBlocks), zeros (64, 0.0f), out_l (64), out_r (64);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f);
    for (size_t i = 0; i < noise_l.size(); ++i)
    {
        noise_l[i] = ud (rng);
        noise_r[i] = ud (rng);
    }
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    p.evt_arr = nullptr;
    p.nbr_evt = 0;
    // One untimed pass over the whole noise record fills the unit's state, so that the timed loop
    // starts with a tail to decay.
    for (int b = 0; b < kBlocks; ++b)
    {
        const float* ins[2] = { noise_l.data() + 64 * b, noise_r.data() + 64 * b };
        p.in_buf_arr = ins;
        unit.process_block (p);
    }
    // Set once, as nothing else in p changes from here on. The more iterations run, the further
    // the mean reaches into the decayed part of the tail.
    const float* silent[2] = { zeros.data(), zeros.data() };
    p.in_buf_arr = silent;
    for (auto _ : state)
    {
        unit.process_block (p);
        benchmark::DoNotOptimize (out_l.data());
    }
    state.counters["ns/stereo-spl"] = benchmark::Counter (
        (double) state.iterations() * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A single measurement per call, not averaged over the iterations.
    state.counters["reset_us"] = reset_us;
}

void mdr_rates (benchmark::internal::Benchmark* b)
{
    // The unit applies to the library's time columns, which are per 64-sample block; the
    // per-sample counter is not affected by it.
    b->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
}

// Defaults.
void BM_Delay (benchmark::State& s) { run_mdr_unit<vad::pi::dly1::Delay> (s, {}, 0); }
void BM_Flancho (benchmark::State& s) { run_mdr_unit<vad::pi::flancho::Flancho> (s, {}, 0); }
void BM_Freeverb (benchmark::State& s) { run_mdr_unit<vad::pi::fv::Freeverb> (s, {}, 0); }
void BM_FreqShift (benchmark::State& s) { run_mdr_unit<vad::pi::freqsh::FrequencyShifter> (s, {}, 0); }
void BM_Phaser2 (benchmark::State& s) { run_mdr_unit<vad::pi::phase2::Phaser2> (s, {}, 0); }
// Worst settings.
void BM_DelayUnlinkedPingPong (benchmark::State& s)
{
    // Events are passed to the unit in the order of this list.
    run_mdr_unit<vad::pi::dly1::Delay> (s, { { 5, 0.0f }, { 9, 0.5f }, { 4, 0.3f }, { 8, -0.3f } }, 0);
}
void BM_Flancho4VoicesX1 (benchmark::State& s) { run_mdr_unit<vad::pi::flancho::Flancho> (s, { { 6, 1.0f } }, 0); }
void BM_Flancho4VoicesX4 (benchmark::State& s)
{
    // Differs from the X1 case only by the setting at index 10, so the two results can be compared
    // directly.
    run_mdr_unit<vad::pi::flancho::Flancho> (s, { { 6, 1.0f }, { 10, 1.0f } }, 0);
}
void BM_FlanchoDepth100X4 (benchmark::State& s)
{
    run_mdr_unit<vad::pi::flancho::Flancho> (s, { { 6, 1.0f }, { 10, 1.0f }, { 1, 1.0f }, { 3, 0.9f } }, 0);
}
void BM_FreeverbCuts (benchmark::State& s)
{
    run_mdr_unit<vad::pi::fv::Freeverb> (s, { { 6, 0.3f }, { 7, 0.7f } }, 0);
}
void BM_Phaser2_40StagesFedBackFromLast (benchmark::State& s)
{
    run_mdr_unit<vad::pi::phase2::Phaser2> (s, { { 3, 1.0f }, { 6, 1.0f }, { 2, 0.9f } }, 0);
}
// An event on every parameter in every block.
void BM_DelayEveryParam (benchmark::State& s) { run_mdr_unit<vad::pi::dly1::Delay> (s, {}, 10); }
// The same churn's settings held (no events), and only the two times moving (a time
// cross-fade runs all the time): what the settings and the cross-fades cost apart from events.
std::vector<Setting> delay_churn_start()
{
    // 0.3 is the base of the sawtooth in run_mdr_unit, and indices 0 to 9 are those that
    // BM_DelayEveryParam moves, so the held settings match the start of its cycle.
    std::vector<Setting> s;
    for (int i = 0; i < 10; ++i)
        s.push_back ({ i, 0.3f });
    return s;
}
void BM_DelayEveryParamSettingsHeld (benchmark::State& s) { run_mdr_unit<vad::pi::dly1::Delay> (s, delay_churn_start(), 0); }
void BM_DelayTimesOnly (benchmark::State& s)
{
    // The setup puts all ten parameters at 0.3 in the first block; after that only the two listed
    // times receive events, provided their indices are below 10.
    run_mdr_unit<vad::pi::dly1::Delay> (s, delay_churn_start(), 10, { vad::pi::dly1::Param_TIME_L, vad::pi::dly1::Param_TIME_R });
}
void BM_DelaySilentTail (benchmark::State& s) { run_mdr_silent_tail<vad::pi::dly1::Delay> (s); }
void BM_FreqShiftSilentTail (benchmark::State& s) { run_mdr_silent_tail<vad::pi::freqsh::FrequencyShifter> (s); }
void BM_FreeverbEveryParam (benchmark::State& s) { run_mdr_unit<vad::pi::fv::Freeverb> (s, {}, 8); }
// The count is an upper bound on indices: 18 sends events for 0 to 17, so it has to follow the
// unit's parameter list.
void BM_Phaser2EveryParam (benchmark::State& s) { run_mdr_unit<vad::pi::phase2::Phaser2> (s, {}, 18); }

BENCHMARK (BM_Delay)->Apply (mdr_rates);
BENCHMARK (BM_Flancho)->Apply (mdr_rates);
BENCHMARK (BM_Freeverb)->Apply (mdr_rates);
BENCHMARK (BM_FreqShift)->Apply (mdr_rates);
BENCHMARK (BM_Phaser2)->Apply (mdr_rates);
BENCHMARK (BM_DelayUnlinkedPingPong)->Apply (mdr_rates);
BENCHMARK (BM_Flancho4VoicesX1)->Apply (mdr_rates);
BENCHMARK (BM_Flancho4VoicesX4)->Apply (mdr_rates);
BENCHMARK (BM_FlanchoDepth100X4)->Apply (mdr_rates);
BENCHMARK (BM_FreeverbCuts)->Apply (mdr_rates);
BENCHMARK (BM_Phaser2_40StagesFedBackFromLast)->Apply (mdr_rates);
BENCHMARK (BM_DelayEveryParam)->Apply (mdr_rates);
BENCHMARK (BM_DelayEveryParamSettingsHeld)->Apply (mdr_rates);
BENCHMARK (BM_DelayTimesOnly)->Apply (mdr_rates);
BENCHMARK (BM_DelaySilentTail)->Apply (mdr_rates);
BENCHMARK (BM_FreqShiftSilentTail)->Apply (mdr_rates);
BENCHMARK (BM_FreeverbEveryParam)->Apply (mdr_rates);
BENCHMARK (BM_Phaser2EveryParam)->Apply (mdr_rates);
} // namespace mod_delay_reverb_bench

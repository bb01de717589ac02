// Cost of the tuned comb resonator and the Hilbert phaser per stereo sample in 64-sample blocks
// (2 inputs, 2 distinct outputs, noise at -12 dBFS, flush-to-zero) at 44.1, 96 and 192 kHz:
// defaults, worst settings, an event on every parameter in every block (and its settings held
// without events, which tells the events' own cost from their settings'), and a silent tail.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/hcomb/HyperComb.h"
#include "units/phase1/Phaser.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <chrono>
#include <random>
#include <vector>

namespace comb_phaser_bench
{
// Runs two units through one templated routine, varied by setup events, kind of per-block change
// and parameter count. The routine resets the unit, reads its parameter values, sends the setup in
// an untimed block and, for some kinds of change, runs further untimed blocks. The timed loop then
// picks the input, builds events if the kind of change asks for them, and processes 64 samples, so
// building the events counts towards the result. Time per stereo sample, reset duration and object
// size are reported as counters.
constexpr int kBlocks = 256;

struct Setting
{
    int index;
    float nrm;
};

/// What changes in every block.
enum Churn
{
    Churn_NONE = 0,
    Churn_ALL_PARAMS, ///< an event on every parameter, a hair around its default
    Churn_WIDE,       ///< an event on every parameter, values across the range
    Churn_COMB_NOTES, ///< the eight comb voices' notes
    Churn_SILENCE,    ///< loud blocks first, then silence is timed
    Churn_ALL_HELD    ///< Churn_ALL_PARAMS's moved values set once: what its settings cost without events
};

// nbr_param counts parameter indexes from 0: it sizes the event arrays, and indexes at or above it
// are neither read nor changed by the churn. Setup events do not depend on it.
template <class Unit>
void run_cp_unit (benchmark::State& state, const std::vector<Setting>& setup, Churn churn, int nbr_param)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    vad::PluginPoolHostMini host;
    Unit unit (host);
    int latency = 0;
    // Only the reset is measured here, once and in wall-clock time; constructing the unit is left
    // out.
    const auto t0 = std::chrono::steady_clock::now();
    unit.reset ((double) state.range (0), 64, latency);
    const double reset_us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
    // Each channel holds 64 * 256 = 16384 noise samples, about 0.37 s at 44.1 kHz.
    std::vector<float> noise_l (64 * kBlocks), noise_r (64 * kBlocks), out_l (64), out_r (64), zeros (64, 0.0f);
    // The fixed seed gives each run the same noise, which keeps results comparable.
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
    // Pointers are taken only once events is complete, because a push_back that reallocates would
    // leave earlier ones dangling.
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : events)
        ptrs.push_back (&e);
    std::vector<vad::piapi::EventTs> every ((size_t) nbr_param);
    std::vector<float> dflt ((size_t) nbr_param);
    // Read after the reset and before the first block, so the setup events have not been processed
    // yet.
    for (int i = 0; i < nbr_param; ++i)
        dflt[(size_t) i] = (float) unit.get_param_val (vad::piapi::ParamCateg_GLOBAL, i, 0);
    std::vector<const vad::piapi::EventTs*> every_ptrs (every.size());
    float* outs[2] = { out_l.data(), out_r.data() };
    vad::piapi::ProcInfo p;
    p.out_buf_arr = outs;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = 64;
    p.evt_arr = ptrs.data();
    p.nbr_evt = (int) ptrs.size();
    const float* ins_first[2] = { noise_l.data(), noise_r.data() };
    p.in_buf_arr = ins_first;
    unit.process_block (p);
    if (churn == Churn_ALL_HELD)
    {
        for (int i = 0; i < nbr_param; ++i)
        {
            const float d = dflt[(size_t) i];
            // The step of 0.001 goes towards the middle, which keeps the value within 0 to 1: 0
            // becomes 0.001 and 1 becomes 0.999. These are the values Churn_ALL_PARAMS sends on
            // odd blocks.
            every[(size_t) i] = vad::piapi::EventTs::make_param (0, i, d + ((d < 0.5f) ? 1.0f : -1.0f) * 0.001f);
            every_ptrs[(size_t) i] = &every[(size_t) i];
        }
        p.evt_arr = every_ptrs.data();
        p.nbr_evt = nbr_param;
        unit.process_block (p);
    }
    if (churn == Churn_SILENCE)
    {
        // Fills the unit's state with one full pass of the noise, so that the timed silence
        // follows a signal and not a fresh reset.
        for (int b = 0; b < kBlocks; ++b)
        {
            const float* ins[2] = { noise_l.data() + 64 * b, noise_r.data() + 64 * b };
            p.in_buf_arr = ins;
            p.nbr_evt = 0;
            unit.process_block (p);
        }
    }
    int blk = 0;
    for (auto _ : state)
    {
        // These arrays live for one iteration only, so in_buf_arr has to be set again before each
        // process_block.
        const float* ins[2] = { noise_l.data() + 64 * blk, noise_r.data() + 64 * blk };
        const float* silent[2] = { zeros.data(), zeros.data() };
        p.in_buf_arr = (churn == Churn_SILENCE) ? silent : ins;
        p.evt_arr = nullptr;
        p.nbr_evt = 0;
        if (churn == Churn_ALL_PARAMS || churn == Churn_WIDE || churn == Churn_COMB_NOTES)
        {
            int k = 0;
            for (int i = 0; i < nbr_param; ++i)
            {
                // True for indexes 7, 12, 17 and so on up to 42 when nbr_param is 46. Note values
                // run from 0.3 to 0.6875 in 32 steps, the others from 0.3 to 0.363 in 64. The test
                // looks at the index alone, so under Churn_WIDE it also picks the Phaser's 7 and
                // 12.
                const bool note = (i >= 6 && (i - 6) % 5 == 1);
                if (churn == Churn_COMB_NOTES && !note)
                    continue;
                // Comb notes move by whole steps; other values by small amounts.
                float v = note ? 0.3f + 0.0125f * (float) (blk % 32) : 0.3f + 0.001f * (float) (blk % 64);
                if (churn == Churn_ALL_PARAMS)
                {
                    // Enumerations keep their label, continuous values move a little.
                    const float d = dflt[(size_t) i];
                    // Even blocks send the default and odd ones the moved value, so the value
                    // differs from the previous block's each time. kBlocks is even, which keeps
                    // the alternation going when blk wraps.
                    v = d + ((d < 0.5f) ? 1.0f : -1.0f) * 0.001f * (float) (blk % 2);
                }
                // k counts the events actually sent, so they stay packed at the front when
                // parameters are skipped; with Churn_COMB_NOTES, index 12 lands in slot 1.
                every[(size_t) k] = vad::piapi::EventTs::make_param (0, i, v);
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
    // kInvert turns samples per second into time per sample: 1000 blocks in 1.28 ms are 64000
    // samples, or 20 ns each.
    state.counters["ns/stereo-spl"] = benchmark::Counter (
        (double) state.iterations() * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reset_us"] = reset_us;
    // Counts the object itself, not memory it may hold on the heap.
    state.counters["bytes"] = (double) sizeof (Unit);
}

// Each argument becomes state.range (0), which run_cp_unit passes to reset as the sample rate.
void cp_rates (benchmark::internal::Benchmark* b)
{
    b->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
}

std::vector<Setting> comb_all_voices_on()
{
    std::vector<Setting> s;
    // Sets indexes 6, 11, 16 up to 41, the first of each voice's five parameters; the note is the
    // one after it.
    for (int k = 0; k < 8; ++k)
        s.push_back ({ 6 + 5 * k, 0.5f });
    return s;
}

// 46 is 6 + 8 * 5, the indexes before the voices plus five for each of the eight.
void BM_HyperComb (benchmark::State& s) { run_cp_unit<vad::pi::hcomb::HyperComb> (s, {}, Churn_NONE, 46); }
void BM_HyperComb8VoicesNotesEveryBlock (benchmark::State& s)
{
    run_cp_unit<vad::pi::hcomb::HyperComb> (s, comb_all_voices_on(), Churn_COMB_NOTES, 46);
}
void BM_HyperCombEveryParam (benchmark::State& s) { run_cp_unit<vad::pi::hcomb::HyperComb> (s, {}, Churn_ALL_PARAMS, 26); }
void BM_HyperCombEveryParamWide (benchmark::State& s) { run_cp_unit<vad::pi::hcomb::HyperComb> (s, {}, Churn_WIDE, 26); }
void BM_HyperCombSilentTail (benchmark::State& s) { run_cp_unit<vad::pi::hcomb::HyperComb> (s, {}, Churn_SILENCE, 46); }

// "Spat sep", depth 32, 1 ms chain, feedback.
std::vector<Setting> phaser_worst() { return { { 12, 0.5f }, { 1, 1.0f }, { 13, 1.0f }, { 2, 0.5f } }; }

void BM_Phaser (benchmark::State& s) { run_cp_unit<vad::pi::phase1::Phaser> (s, {}, Churn_NONE, 15); }
void BM_PhaserSpatSepDepth32Chain1ms (benchmark::State& s)
{
    run_cp_unit<vad::pi::phase1::Phaser> (s, phaser_worst(), Churn_NONE, 15);
}
void BM_PhaserEveryParam (benchmark::State& s) { run_cp_unit<vad::pi::phase1::Phaser> (s, {}, Churn_ALL_PARAMS, 15); }
void BM_PhaserEveryParamSettingsHeld (benchmark::State& s)
{
    run_cp_unit<vad::pi::phase1::Phaser> (s, {}, Churn_ALL_HELD, 15);
}
void BM_PhaserEveryParamWide (benchmark::State& s) { run_cp_unit<vad::pi::phase1::Phaser> (s, {}, Churn_WIDE, 15); }
// Unlike the comb's silent tail, which keeps the defaults, this one runs with the phaser_worst
// settings.
void BM_PhaserSilentTail (benchmark::State& s) { run_cp_unit<vad::pi::phase1::Phaser> (s, phaser_worst(), Churn_SILENCE, 15); }

BENCHMARK (BM_HyperComb)->Apply (cp_rates);
BENCHMARK (BM_HyperComb8VoicesNotesEveryBlock)->Apply (cp_rates);
BENCHMARK (BM_HyperCombEveryParam)->Apply (cp_rates);
BENCHMARK (BM_HyperCombEveryParamWide)->Apply (cp_rates);
BENCHMARK (BM_HyperCombSilentTail)->Apply (cp_rates);
BENCHMARK (BM_Phaser)->Apply (cp_rates);
BENCHMARK (BM_PhaserSpatSepDepth32Chain1ms)->Apply (cp_rates);
BENCHMARK (BM_PhaserEveryParam)->Apply (cp_rates);
BENCHMARK (BM_PhaserEveryParamSettingsHeld)->Apply (cp_rates);
BENCHMARK (BM_PhaserEveryParamWide)->Apply (cp_rates);
BENCHMARK (BM_PhaserSilentTail)->Apply (cp_rates);

} // namespace comb_phaser_bench

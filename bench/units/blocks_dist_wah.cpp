// Cost of the diode clipper, tone stage, both pulse-width distortions and both wahs, in ns per
// stereo host sample (mean, and the 99th percentile of 64-sample blocks as the worst) at 44.1, 96 and 192 kHz.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/dclip/DiodeClipper.h"
#include "units/distpwm/DistoPwm.h"
#include "units/distpwm2/DistoPwm2.h"
#include "units/dtone1/DistTone.h"
#include "units/wah1/Wah.h"
#include "units/wah2/Wah2.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace blocks_dist_wah
{

using Setting = std::vector<std::pair<int, float>>;

// Resets the unit, sends the settings with a single untimed block, then times blocks without
// events. There is no longer settling phase, so any transient after that block is part of the
// measurement.
template <class U>
void run_unit(benchmark::State& state, const Setting& setting)
{
    const double fs = double(state.range(0));
    constexpr int blk = 64;
    vad::PluginPoolHostMini host;
    // Held on the heap so that a unit with large internal buffers does not burden the stack.
    auto unit = std::make_unique<U>(host);
    int lat = 0;
    unit->reset(fs, blk, lat);
    // A guitar-like input: a 196 Hz tone with a few harmonics and a little noise.
    const int len = blk * 1024;
    // 65536 samples, about 1.49 s at 44.1 kHz and 0.34 s at 192 kHz. The tone does not complete
    // whole cycles in that length, so the waveform jumps once per pass.
    std::vector<float> in(static_cast<size_t>(len));
    unsigned seed = 1;
    for (int i = 0; i < len; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
        // every run.
        seed = seed * 1664525u + 1013904223u;
        const double t = double(i) / fs;
        // The three partials sum to less than 0.6 in magnitude. The shift by 9 keeps 23 bits of
        // the seed, so the quotient lies from 0 to just under 1.
        in[size_t(i)] = float(0.4 * std::sin(2 * M_PI * 196 * t) + 0.15 * std::sin(2 * M_PI * 392 * t + 1)
                              + 0.05 * std::sin(2 * M_PI * 1176 * t) + 1e-3 * (double(seed >> 9) / 8388608.0 - 1));
    }
    std::vector<float> out0(blk), out1(blk);
    std::vector<vad::piapi::EventTs> evts;
    for (const auto& kv : setting)
        evts.push_back(vad::piapi::EventTs::make_param(0, kv.first, kv.second));
    // Filled after evts is complete, because these addresses would not survive a reallocation.
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : evts)
        ptrs.push_back(&e);
    vad::piapi::ProcInfo p;
    float* op[2] = { out0.data(), out1.data() };
    p.out_buf_arr = op;
    p.nbr_in_chn = 2;
    p.nbr_out_chn = 2;
    p.nbr_spl = blk;
    p.evt_arr = ptrs.data();
    p.nbr_evt = int(ptrs.size());
    // p keeps pointing at this array, so the loop moves the input by rewriting its two entries.
    // Both channels get the same signal.
    const float* ip[2] = { in.data(), in.data() };
    p.in_buf_arr = ip;
    unit->process_block(p);
    // The settings were delivered by the block above; a zero count keeps them from being sent
    // again in the timed blocks.
    p.nbr_evt = 0;
    int pos = 0;
    // Per-block wall times; their 99th percentile stands for the worst block (the largest one
    // on a shared machine is a preemption, not the unit).
    std::vector<double> blk_times;
    // Room for 1048576 times, reserved up front so that push_back never allocates inside the loop.
    blk_times.reserve(1 << 20);
    for (auto _ : state)
    {
        ip[0] = ip[1] = in.data() + pos;
        const auto t0 = std::chrono::steady_clock::now();
        unit->process_block(p);
        const auto t1 = std::chrono::steady_clock::now();
        // Once the reserve is full, further blocks still count in the mean but no longer in the
        // percentile.
        if (blk_times.size() < blk_times.capacity())
            blk_times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        benchmark::DoNotOptimize(out0.data());
        // len is a multiple of blk, so pos + blk never passes the end of the input.
        pos = (pos + blk) % len;
    }
    // The inverted rate is stored in seconds per sample, which the reporter scales for display.
    state.counters["ns_per_spl"] = benchmark::Counter(double(state.iterations()) * blk,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::sort(blk_times.begin(), blk_times.end());
    // With 1000 times the index is 990, and with one it is 0, so it always stays below the size.
    const double p99 = blk_times.empty() ? 0.0 : blk_times[blk_times.size() * 99 / 100];
    state.counters["p99_blk_ns_per_spl"] = p99 / blk;
}

void BM_DiodeClipper(benchmark::State& s) { run_unit<vad::pi::dclip::DiodeClipper>(s, {}); }
void BM_DiodeClipperPreclipping(benchmark::State& s)
{
    // Gain x100 into a 0 dB preclip level: crossings on every cycle.
    run_unit<vad::pi::dclip::DiodeClipper>(s, { { vad::pi::dclip::Param_GAIN, 0.75f },
                                                 { vad::pi::dclip::Param_PRECLIP, 0.0f } });
}
void BM_DistTone(benchmark::State& s) { run_unit<vad::pi::dtone1::DistTone>(s, {}); }
void BM_Wah(benchmark::State& s) { run_unit<vad::pi::wah1::Wah>(s, {}); }
void BM_Wah2(benchmark::State& s) { run_unit<vad::pi::wah2::Wah2>(s, {}); }
void BM_DistoPwm(benchmark::State& s) { run_unit<vad::pi::distpwm::DistoPwm>(s, {}); }
void BM_DistoPwm2(benchmark::State& s) { run_unit<vad::pi::distpwm2::DistoPwm2>(s, {}); }
void BM_DistoPwm2FourSines(benchmark::State& s)
{
    using namespace vad::pi::distpwm2;
    Setting st;
    // Gives every oscillator the same type and full level; osc_param turns oscillator and
    // parameter into the flat index that the event needs.
    for (int k = 0; k < nbr_osc; ++k)
    {
        st.push_back({ osc_param(k, OscParam_TYPE), 0.75f });
        st.push_back({ osc_param(k, OscParam_LEVEL), 1.0f });
    }
    run_unit<DistoPwm2>(s, st);
}

// Expands to calls chained onto the registration, so each benchmark runs once per rate.
#define BLOCKS_DIST_WAH_RATES ->Arg(44100)->Arg(96000)->Arg(192000)
BENCHMARK(BM_DiodeClipper) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_DiodeClipperPreclipping) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_DistTone) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_Wah) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_Wah2) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_DistoPwm) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_DistoPwm2) BLOCKS_DIST_WAH_RATES;
BENCHMARK(BM_DistoPwm2FourSines) BLOCKS_DIST_WAH_RATES;
#undef BLOCKS_DIST_WAH_RATES

} // namespace blocks_dist_wah

// Driven low-pass, notch reducer, multiband gate and speaker emulator: ns per stereo host sample
// in 64-sample blocks of 2 in / 2 out on noise at -12 dBFS, at 44.1, 96 and 192 kHz, for the
// defaults, the worst settings and an event on every parameter in every block.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/lpfs/Squeezer.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzcl/NoiseChlorine.h"
#include "units/spkem/SpeakerEmu.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace bench_filter_dynamics
{

using namespace vad;
constexpr int kBlock = 64;
// 16384 samples, or 256 blocks.
constexpr int kSignalLen = 1 << 14;

// Travels as a plain integer in the second benchmark argument and is cast back in run_unit.
enum Mode
{
    Mode_DEFAULTS = 0,
    Mode_WORST,
    Mode_EVENTS
};

// Settings per unit for the worst case, as (index, normalised value).
template <class U>
std::vector<std::pair<int, float>> worst_settings();
// The primary template has no body, so a unit added without its own specialisation fails at link
// time.
template <>
std::vector<std::pair<int, float>> worst_settings<pi::lpfs::Squeezer>()
{
    return { { 1, 1.0f }, { 3, 1.0f }, { 4, 0.5f } };
}
template <>
std::vector<std::pair<int, float>> worst_settings<pi::nzcl::NoiseChlorine>()
{
    std::vector<std::pair<int, float>> s { { 0, 1.0f } };
    // Touches every third index: 3, 6, 9 and so on up to 24.
    for (int i = 0; i < 8; ++i)
        s.push_back ({ 3 + 3 * i, 0.6f }); // eight active notches per channel
    return s;
}
template <>
std::vector<std::pair<int, float>> worst_settings<pi::nzbl::NoiseBleach>()
{
    std::vector<std::pair<int, float>> s { { 0, 0.9f } };
    // Indices 1 to 8 all get the middle value, next to 0.9 on index 0.
    for (int b = 0; b < 8; ++b)
        s.push_back ({ 1 + b, 0.5f });
    return s;
}
template <>
std::vector<std::pair<int, float>> worst_settings<pi::spkem::SpeakerEmu>()
{
    return { { 0, 0.5f } }; // "1A", 16 sections
}

// Sends the start settings in one untimed block, then times blocks that carry either no events or
// one per parameter, depending on the mode.
template <class U>
void run_unit (benchmark::State& state)
{
    const double fs = double (state.range (0));
    const Mode mode = Mode (state.range (1));
    PluginPoolHostMini host;
    auto unit = std::make_unique<U> (host);
    int latency = 0;
    unit->reset (fs, kBlock, latency);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> ud (-0.25f, 0.25f);
    std::vector<float> sig_l (kSignalLen), sig_r (kSignalLen);
    for (int i = 0; i < kSignalLen; ++i)
    {
        sig_l[size_t (i)] = ud (rng);
        sig_r[size_t (i)] = ud (rng);
    }
    std::vector<float> out_l (kBlock), out_r (kBlock);
    const int nbr_param = unit->use_desc().get_nbr_param (piapi::ParamCateg_GLOBAL);
    std::vector<piapi::EventTs> evts;
    // The events mode also starts from the worst settings, but its first timed block overwrites
    // every parameter.
    if (mode != Mode_DEFAULTS)
        for (const auto& s : worst_settings<U>())
            evts.push_back (piapi::EventTs::make_param (0, s.first, s.second));
    std::vector<const piapi::EventTs*> ptrs;
    // Rebuilds the pointer list on each call, so callers may rewrite their events in between.
    // Clearing keeps the capacity, so the list stops allocating once it has reached its largest
    // size.
    auto send = [&] (const std::vector<piapi::EventTs>& e, int pos) {
        ptrs.clear();
        for (const auto& v : e)
            ptrs.push_back (&v);
        const float* in[2] = { sig_l.data() + pos, sig_r.data() + pos };
        float* out[2] = { out_l.data(), out_r.data() };
        piapi::ProcInfo p;
        p.in_buf_arr = in;
        p.out_buf_arr = out;
        p.nbr_in_chn = 2;
        p.nbr_out_chn = 2;
        p.nbr_spl = kBlock;
        p.evt_arr = ptrs.empty() ? nullptr : ptrs.data();
        p.nbr_evt = int (ptrs.size());
        unit->process_block (p);
    };
    send (evts, 0);
    std::vector<piapi::EventTs> every (static_cast<size_t> (nbr_param));
    int pos = 0;
    long blocks = 0;
    for (auto _ : state)
    {
        // The modulus is 16320, so pos runs 64, 128 up to 16256 and then returns to 0. A full
        // block always fits behind it.
        pos = (pos + kBlock) % (kSignalLen - kBlock);
        if (mode == Mode_EVENTS)
        {
            // Values climb by 1/96 per block and are offset by one step between neighbouring
            // parameters, so each one changes every time. A sum of 96 gives 1.0 and 97 falls back
            // to 0. Building these events is part of the measured time.
            for (int p = 0; p < nbr_param; ++p)
                every[size_t (p)] = piapi::EventTs::make_param (0, p, float ((blocks + p) % 97) / 96.0f);
            send (every, pos);
        }
        else
        {
            ptrs.clear();
            send ({}, pos);
        }
        benchmark::DoNotOptimize (out_l.data());
        ++blocks;
    }
    // Inverting the rate gives seconds per stereo sample, including the event handling in send.
    state.counters["ns_per_stereo_sample"]
        = benchmark::Counter (double (blocks * kBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The value left by the reset, reported unchanged beside the timing.
    state.counters["latency"] = latency;
}

// Three rates times three modes give nine runs per unit; the rate is range (0) and the mode range
// (1).
void rates_and_modes (benchmark::internal::Benchmark* b)
{
    for (int fs : { 44100, 96000, 192000 })
        for (int m : { Mode_DEFAULTS, Mode_WORST, Mode_EVENTS })
            b->Args ({ fs, m });
}

// Registers the template directly, so the unit's type appears in the benchmark name.
BENCHMARK_TEMPLATE (run_unit, pi::lpfs::Squeezer)->Apply (rates_and_modes);
BENCHMARK_TEMPLATE (run_unit, pi::nzcl::NoiseChlorine)->Apply (rates_and_modes);
BENCHMARK_TEMPLATE (run_unit, pi::nzbl::NoiseBleach)->Apply (rates_and_modes);
BENCHMARK_TEMPLATE (run_unit, pi::spkem::SpeakerEmu)->Apply (rates_and_modes);

} // namespace bench_filter_dynamics

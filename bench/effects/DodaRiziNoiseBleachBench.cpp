// Cost of the DodaRizi reverb and the Noise Bleach unit per stereo sample in 64-sample blocks at
// 44.1, 96 and 192 kHz, at their defaults and with their parameters moving; DodaRizi's worst
// block (a "Size" change clearing every buffer) in microseconds; the Noise Bleach gate driven
// alone through the same record, so that the adapter's own cost is the difference; the Noise
// Bleach slot as the chain runs it, its analysis recording.

#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"
#include "effects/own/Didadu_FX_Reverbs.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "messages/COMMAND_POST.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzbl/NoiseBleachExchange.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace
{
struct DodaBenchSignal
{
    float left[64], right[64], ramp[65], aux_left[64], aux_right[64];
    DodaBenchSignal()
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.3f * std::sin (0.05f * (float) i);
            right[i] = -0.7f * left[i];
            aux_left[i] = 0.1f * std::cos (0.02f * (float) i);
            aux_right[i] = aux_left[i];
        }
        for (int i = 0; i < 65; ++i)
            ramp[i] = 0.2f + 0.6f * (float) i / 64.0f;
    }
};

struct DodaBenchConstant
{
    float values[65];
    explicit DodaBenchConstant (float x) { std::fill (std::begin (values), std::end (values), x); }
};

void doda_bench_items (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * 64);
}

// DodaRizi at its defaults (arg 1 = 0) or with "Send" and "Dry/Wet" moving and the colour
// filter on (1); arg 0 the rate. A moving "Size" clears every block: see the next benchmark.
void BM_DodaRizi (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    DodaBenchSignal s;
    DodaBenchConstant one (1.0f);
    const bool moving = state.range (1) != 0;
    auto doda = std::make_unique<Didadu_FX_Reverb> ((double) state.range (0), 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    float colour = 0.3f;
    for (auto _ : state)
    {
        if (moving)
        {
            colour = colour > 0.45f ? 0.3f : colour + 0.001f;
            doda->filter (s.left, s.right, s.ramp, 1, s.ramp, 1, colour, 0.5f, 0.5f, 0.5f, 0.3f, 0.6f, true, 64);
        }
        else
            doda->filter (s.left, s.right, one.values, 0, one.values, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, true, 64);
        benchmark::DoNotOptimize (s.left);
    }
    doda_bench_items (state);
    state.counters["bytes_per_instance"] = (double) sizeof (Didadu_FX_Reverb)
        + 2.0 * (Didadu_FX_Reverb::kAllPassCount * Didadu_FX_Reverb::kAllPassSize + Didadu_FX_Reverb::kTapSize)
              * sizeof (double);
}
BENCHMARK (BM_DodaRizi)->Args ({ 44100, 0 })->Args ({ 96000, 0 })->Args ({ 192000, 0 })->Args ({ 44100, 1 })
    ->Args ({ 192000, 1 });

// One block in which "Size" changes: the resize clears 2.1 MB whatever the rate. Per block.
void BM_DodaRiziSizeChangeBlock (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    DodaBenchSignal s;
    DodaBenchConstant one (1.0f);
    auto doda = std::make_unique<Didadu_FX_Reverb> ((double) state.range (0), 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    float size = 0.5f;
    for (auto _ : state)
    {
        size = size == 0.5f ? 0.6f : 0.5f;
        doda->filter (s.left, s.right, one.values, 0, one.values, 0, 0.5f, size, 0.5f, 0.5f, 0.5f, 0.5f, true, 64);
        benchmark::DoNotOptimize (s.left);
    }
}
BENCHMARK (BM_DodaRiziSizeChangeBlock)->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

// Noise Bleach: arg 0 the rate; arg 1: 0 the slot's defaults, 1 every band level and the mix
// moving, 2 moving with an auxiliary pair.
void BM_NoiseBleach (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    DodaBenchSignal s;
    DodaBenchConstant one (1.0f), zero (0.0f), level (0.3f);
    const int mode = (int) state.range (1);
    auto bleach = std::make_unique<Didadu_FX_Noise_Bleach> ((double) state.range (0));
    const float* sub = mode == 0 ? one.values : s.ramp;
    const int v = mode == 0 ? 0 : 1;
    const float* mix = mode == 0 ? one.values : level.values;
    int triggers[67] = {};
    for (auto _ : state)
    {
        bleach->filter (s.left, s.right, mode == 2 ? s.aux_left : nullptr, mode == 2 ? s.aux_right : nullptr, triggers,
                        sub, v, false, sub, v, false, sub, v, false, sub, v, false, sub, v, false, sub, v, false, sub, v,
                        false, sub, v, false, false, false, false, false, 1.0f, mix, 0, true, 0, 64, true);
        benchmark::DoNotOptimize (s.left);
    }
    doda_bench_items (state);
}
BENCHMARK (BM_NoiseBleach)->Args ({ 44100, 0 })->Args ({ 96000, 0 })->Args ({ 192000, 0 })->Args ({ 44100, 1 })
    ->Args ({ 192000, 1 })->Args ({ 44100, 2 });

// The gate alone with the record the adapter builds (21 outputs, exchange block) and the same
// events: arg 1 as above for 0 and 1.
void BM_NoiseBleachGateAlone (benchmark::State& state)
{
    namespace x = vad::pi::nzbl::exchange;
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    DodaBenchSignal s;
    const bool moving = state.range (1) != 0;
    vad::PluginPoolHostMini host;
    vad::pi::nzbl::NoiseBleach gate (host);
    int latency = 0;
    gate.reset ((double) state.range (0), 64, latency);
    std::vector<float> out ((size_t) 20 * 64);
    float xchg[x::size];
    vad::piapi::EventTs events[9];
    const vad::piapi::EventTs* list[9];
    for (int p = 0; p < 9; ++p)
    {
        // The values the adapter sends: the global level at 1, the band levels at the slot's
        // default 1, or at the moving ramp's first value.
        events[p] = vad::piapi::EventTs::make_param (0, p, p == 0 ? 1.0f : moving ? 0.2f : 1.0f);
        list[p] = &events[p];
    }
    float* dst[x::nbr_out_full];
    for (int c = 0; c < 20; ++c)
        dst[c] = out.data() + (size_t) c * 64;
    dst[x::out_exchange] = xchg;
    const float* src[2] = { s.left, s.right };
    bool first = true;
    for (auto _ : state)
    {
        x::fill_default (xchg);
        xchg[x::monitor_on] = 1.0f;
        vad::piapi::ProcInfo proc;
        proc.in_buf_arr = src;
        proc.out_buf_arr = dst;
        proc.nbr_in_chn = 2;
        proc.nbr_out_chn = x::nbr_out_full;
        proc.nbr_spl = 64;
        proc.evt_arr = list;
        proc.nbr_evt = moving || first ? 9 : 0;
        first = false;
        gate.process_block (proc);
        benchmark::DoNotOptimize (out.data());
    }
    doda_bench_items (state);
}
BENCHMARK (BM_NoiseBleachGateAlone)->Args ({ 44100, 0 })->Args ({ 96000, 0 })->Args ({ 192000, 0 })
    ->Args ({ 44100, 1 })->Args ({ 192000, 1 });

// The Noise Bleach slot (type 12) as the chain runs it: bands open, the analysis recording, and
// with arg 1 = 1 the waveform setting on (the analysis then keeps the display waveforms); posts
// are freed at once, as the engine's pump does with no editor open.
void BM_NoiseBleachSlot (benchmark::State& state)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    DodaBenchSignal s;
    juce::XmlElement element ("FX");
    element.setAttribute ("ID_LV", -1);
    element.setAttribute ("ID_SG", 12);
    Engine_FX slot (&element, (double) state.range (0), 0, false, nullptr);
    std::vector<SG_Processor*> evaluators;
    slot.SG_Process_Construct_LEVEL_FX (&evaluators, nullptr);
    slot.prepareToPlay ((double) state.range (0), 64, 0, nullptr);
    slot.compute_waveforms = state.range (1) != 0;
    for (size_t k = 0; k < evaluators.size(); ++k)
    {
        const float v = k < 16 ? 0.0f : (k == 20 || k >= 32) ? 1.0f : 0.0f; // bands open, GENERAL, Dry/Wet, On
        std::fill (std::begin (evaluators[k]->values), std::end (evaluators[k]->values), v);
        evaluators[k]->varies = 0;
    }
    int triggers[67] = {};
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.resetToDefault();
    juce::MidiBuffer midi;
    bool follow = false;
    float offset = 0.0f;
    std::vector<COMMAND_POST*> posts;
    posts.reserve (16);
    for (auto _ : state)
    {
        slot.process_Stereo (s.left, s.right, nullptr, nullptr, nullptr, nullptr, triggers, &position, &follow, &offset,
                             true, nullptr, midi, 0, 0, nullptr, 64, false, false);
        slot.fill_all_posts (&posts);
        for (auto*& record : posts)
            COMMAND_POST_free (&record);
        posts.clear();
        benchmark::DoNotOptimize (s.left);
    }
    for (auto* e : evaluators)
        delete e;
    doda_bench_items (state);
}
BENCHMARK (BM_NoiseBleachSlot)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 96000, 1 })->Args ({ 192000, 1 });
} // namespace

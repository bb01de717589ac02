// Real-time factor of the block road over the built-in template chain: audio seconds processed
// per second of CPU time, with INIT, with every published knob automated, and the share of it
// that the shape generator evaluation takes.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "modulation/SG_Processor.h"
#include "resources/FactoryPresetBundle.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Bench
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<KALBAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    explicit Bench (double rate = kRate, int block = kBlock) : buffer (2, block)
    {
        // The processor writes its data folders: keep them out of the real home folder.
        const auto home = std::filesystem::temp_directory_path() / "ostrel-bench-home";
        std::filesystem::create_directories (home);
        ::setenv ("HOME", home.c_str(), 1);
        processor = std::make_unique<KALBAudioProcessor>();
        processor->prepareToPlay (rate, block);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        // Past the start-up fade.
        for (int b = 0; b < 100; ++b)
            processor->processBlock (buffer, midi);
    }
};

void report (benchmark::State& state, double rate = kRate, int block = kBlock)
{
    // With kIsRate the counter is divided by the elapsed time: audio seconds per CPU second.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate);
}

void BM_ProcessBlockTemplateInit (benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
    {
        b.processor->processBlock (b.buffer, b.midi);
        benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (BM_ProcessBlockTemplateInit)->Unit (benchmark::kMicrosecond);

// INIT at 192 kHz in 64-sample blocks: the highest rate with the shortest blocks a host gives.
void BM_ProcessBlockTemplateInit192k64 (benchmark::State& state)
{
    Bench b (192000.0, 64);
    for (auto _ : state)
    {
        b.processor->processBlock (b.buffer, b.midi);
        benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
    }
    report (state, 192000.0, 64);
}
BENCHMARK (BM_ProcessBlockTemplateInit192k64)->Unit (benchmark::kMicrosecond);

// Every factory preset in turn, 2 s of audio each after its load settled: the real-time factor of
// the costliest one (and its index) and of all of them together.
void BM_ProcessBlockFactoryPresets (benchmark::State& state)
{
    Bench b;
    constexpr int kBlocks = (int) (2.0 * kRate / kBlock);
    for (auto _ : state)
    {
        double slowest = 1e30, total = 0.0;
        int slowestIndex = -1;
        for (int i = 0; i < PRESET_BUNDLE_COUNT; ++i)
        {
            std::unique_ptr<juce::XmlElement> xml;
            const char* text = PRESET_BUNDLE_STRINGS[i];
            if (PresetText_decode (text, std::strlen (text), xml) != PRESET_TEXT_OK)
                continue;
            b.processor->root_chain->Load_VEXO_Preset (nullptr, std::move (xml));
            for (int k = 0; k < 20; ++k) // the load's fade
                b.processor->processBlock (b.buffer, b.midi);
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kBlocks; ++k)
            {
                b.processor->processBlock (b.buffer, b.midi);
                benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
            }
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            total += seconds;
            const double factor = 2.0 / seconds;
            if (factor < slowest)
                slowest = factor, slowestIndex = i;
        }
        state.counters["costliest_realtime_x"] = slowest;
        state.counters["costliest_index"] = slowestIndex;
        state.counters["all_realtime_x"] = 2.0 * PRESET_BUNDLE_COUNT / total;
    }
}
BENCHMARK (BM_ProcessBlockFactoryPresets)->Unit (benchmark::kMillisecond)->Iterations (1);

// A shape drag in the editor: every block brings one 1030 with the dragged shape (state.range(0)
// segments) for the first generator of the tree that has shapes; the engine replaces the shape,
// answers with its copies, and the editor side takes and frees them between blocks (not timed).
// Reports the mean, the 99.9th percentile and the worst block of the audio thread's work.
void BM_ProcessBlockWhileADragSends1030EveryBlock (benchmark::State& state)
{
    Bench b;
    SG* node = nullptr;
    for (auto* candidate : *b.processor->root_chain->SG_LIST)
        if (candidate != nullptr && candidate->data != nullptr && ! candidate->SG_LFO_SHAPE.empty())
        {
            node = candidate;
            break;
        }
    if (node == nullptr)
    {
        state.SkipWithError ("no generator with shapes in the template");
        return;
    }
    const int segments = (int) state.range (0);
    std::vector<COMMAND_POST*> out, in;
    std::vector<double> block_us;
    block_us.reserve (1 << 20);
    double worst_us = 0.0, total_us = 0.0;
    long blocks = 0;
    int step = 0;
    for (auto _ : state)
    {
        auto* shape = new KALB_SHAPE_Store();
        const float lift = 0.25f * (float) (step++ % 64) / 64.0f;
        for (int k = 0; k < segments; ++k)
        {
            const float x1 = (float) k / (float) segments, x2 = (float) (k + 1) / (float) segments;
            shape->push_segment (new KALB_SHAPE_SEGMENT_Store (x1, (k % 2) ? 0.8f : 0.2f + lift, 0.5f, 0.5f, x2,
                                                               (k % 2) ? 0.2f + lift : 0.8f));
        }
        auto* r = COMMAND_POST_new();
        r->sender = true;
        r->code = 1030;
        r->id0 = node->data->ID_RK;
        r->id1 = node->data->ID_LV;
        r->id2 = node->data->ID_FX;
        r->id3 = node->data->ID_SG;
        r->i0 = 0;
        COMMAND_POST_attach (*r, COMMAND_POST_owned (shape));
        out.push_back (r);
        b.processor->ring_b.push_all (out);
        out.clear();

        const auto t0 = std::chrono::steady_clock::now();
        b.processor->processBlock (b.buffer, b.midi);
        const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime (us * 1e-6);
        worst_us = std::max (worst_us, us);
        total_us += us;
        ++blocks;
        if (block_us.size() < block_us.capacity())
            block_us.push_back (us);

        b.processor->ring_a.take_all (in);
        for (auto*& record : in)
            COMMAND_POST_free (&record);
        in.clear();
    }
    state.counters["mean_block_us"] = total_us / (double) std::max (blocks, 1L);
    state.counters["worst_block_us"] = worst_us;
    // The worst block on a shared machine is its scheduler's; the 99.9th percentile is ours.
    if (! block_us.empty())
    {
        const auto k = block_us.begin() + (long) ((double) (block_us.size() - 1) * 0.999);
        std::nth_element (block_us.begin(), k, block_us.end());
        state.counters["p999_block_us"] = *k;
    }
}
BENCHMARK (BM_ProcessBlockWhileADragSends1030EveryBlock)
    ->Arg (64)
    ->Arg (1024)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// Every host parameter moves every block, as a host automating all knobs at once does.
void BM_ProcessBlockTemplateAllKnobsMoving (benchmark::State& state)
{
    Bench b;
    const auto& parameters = b.processor->getParameters();
    state.counters["parameters"] = (double) parameters.size();
    double phase = 0.0;
    for (auto _ : state)
    {
        phase += 0.01;
        for (int p = 0; p < parameters.size(); ++p)
            parameters[p]->setValue (0.5f + 0.5f * (float) std::sin (phase + p));
        b.processor->processBlock (b.buffer, b.midi);
        benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (BM_ProcessBlockTemplateAllKnobsMoving)->Unit (benchmark::kMicrosecond);

// The evaluation of the tree's shape generators alone, four 64-sample sub-blocks per block: its
// time over the INIT block's time is the evaluators' share.
void BM_TemplateEvaluatorsOnly (benchmark::State& state)
{
    Bench b;
    auto* root = b.processor->root_chain;
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.resetToDefault();
    position.bpm = 120.0;
    position.timeSigNumerator = position.timeSigDenominator = 4;
    float left[64] = {}, right[64] = {};
    int triggers[SG_Processor::kTriggerWords] = {};
    for (auto _ : state)
    {
        for (int s = 0; s < kBlock / 64; ++s)
            root->SG_Process_execute_node (&position, left, right, triggers, 64, false, false, 0.0f, false);
        benchmark::ClobberMemory();
    }
    report (state);
}
BENCHMARK (BM_TemplateEvaluatorsOnly)->Unit (benchmark::kMicrosecond);
} // namespace

// Real-time factor of the block road over the built-in template chain: audio seconds processed
// per second of CPU time, with INIT, with every published knob automated, and the share of it
// that the shape generator evaluation takes.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "modulation/SG_Processor.h"
#include "resources/FactoryPresetBundle.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>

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

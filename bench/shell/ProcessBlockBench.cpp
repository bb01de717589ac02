// Real-time factor of the block road over the built-in template chain: audio seconds processed
// per second of CPU time, with INIT, with every published knob automated, and the share of it
// that the shape generator evaluation takes.

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG_Processor.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;

    Bench()
    {
        // The processor writes its data folders: keep them out of the real home folder.
        const auto home = std::filesystem::temp_directory_path() / "ostrel-bench-home";
        std::filesystem::create_directories (home);
        ::setenv ("HOME", home.c_str(), 1);
        processor = std::make_unique<KALBAudioProcessor>();
        processor->prepareToPlay (kRate, kBlock);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        // Past the start-up fade.
        for (int b = 0; b < 100; ++b)
            processor->processBlock (buffer, midi);
    }
};

void report (benchmark::State& state)
{
    // With kIsRate the counter is divided by the elapsed time: audio seconds per CPU second.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * kBlock / kRate,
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

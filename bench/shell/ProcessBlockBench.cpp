// Real-time factor of the block road: audio seconds processed per second of CPU time.

#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace
{
void BM_ProcessBlockEmptyChain (benchmark::State& state)
{
    // The processor writes its data folders: keep them out of the real home folder.
    const auto home = std::filesystem::temp_directory_path() / "ostrel-bench-home";
    std::filesystem::create_directories (home);
    ::setenv ("HOME", home.c_str(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // With kIsRate the counter is divided by the elapsed time: audio seconds per CPU second.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProcessBlockEmptyChain)->Unit (benchmark::kMicrosecond);
} // namespace

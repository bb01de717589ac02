// The built plug-in through JUCE's own VST2 and VST3 hosts, in one process: 48 kHz, 256-sample
// blocks of quiet noise through the built-in structure (INIT). The "rt_factor" counter is audio
// time over processing time; the two formats differ only in their wrappers.

#include "HostCheckSupport.h"
#include "TestHome.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

juce::AudioPluginInstance& instance_of (ostrel_host::Format format)
{
    static std::map<ostrel_host::Format, std::unique_ptr<juce::AudioPluginInstance>> loaded;
    auto& slot = loaded[format];
    if (slot == nullptr)
    {
        slot = ostrel_host::load_plugin (format, kRate, kBlock);
        if (slot != nullptr)
            slot->prepareToPlay (kRate, kBlock);
    }
    return *slot;
}

void host_format_blocks (benchmark::State& state, ostrel_host::Format format)
{
    auto& plugin = instance_of (format);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
    juce::AudioBuffer<float> input (buffer);
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        plugin.processBlock (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double audioSeconds = (double) state.iterations() * kBlock / kRate;
    state.counters["rt_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void BM_Vst2Blocks (benchmark::State& state) { host_format_blocks (state, ostrel_host::Format::vst2); }
void BM_Vst3Blocks (benchmark::State& state) { host_format_blocks (state, ostrel_host::Format::vst3); }
BENCHMARK (BM_Vst2Blocks)->MinTime (2.0)->UseRealTime();
BENCHMARK (BM_Vst3Blocks)->MinTime (2.0)->UseRealTime();
BENCHMARK (BM_Vst2Blocks)->MinTime (2.0)->UseRealTime();
BENCHMARK (BM_Vst3Blocks)->MinTime (2.0)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

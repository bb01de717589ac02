// The built plug-in through JUCE's own VST2 and VST3 hosts, in one process: 48 kHz, 256-sample
// blocks of quiet noise, the two formats interleaved. INIT (the built-in structure) runs with the
// host stopped and playing (120 BPM, 4/4, the play head moving block by block); factory presets
// run while the host plays. The "rt_factor" counter is audio time over processing time; the two
// formats differ only in their wrappers.
//
// Presets: OSTREL_BENCH_PRESETS names them ("folder/name" as the bundle's texts end, separated by
// ";"), or "all" measures every factory preset for a short time each (to find the costliest ones).
// Pin the run to one core (taskset -c N) to compare figures.
//
// Instruction counts of the timed blocks alone (the warm-up left out): OSTREL_BENCH_ITERATIONS=N
// and `valgrind --tool=callgrind --toggle-collect='*measured_block*'`, total over N.

#include "HostCheckSupport.h"
#include "TestHome.h"

#include "engine/chain/PresetText.h"
#include "resources/FactoryPresetBundle.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/// A host transport at 120 BPM in 4/4 that the bench moves on by one block after each block.
class MovingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void start (bool playing)
    {
        samples = 0;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        place();
    }
    void advance (int block)
    {
        if (info.getIsPlaying())
            samples += block;
        place();
    }

private:
    void place()
    {
        const double seconds = (double) samples / kRate;
        const double ppq = seconds * 2.0;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (4.0 * (double) (long long) (ppq / 4.0));
    }

    PositionInfo info;
    juce::int64 samples = 0;
};

struct Hosted
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    MovingPlayHead head;
    int preset = -1; // the factory preset loaded (-1: the built-in structure, never asked for again)
};

/// Both formats' instances, released by main before JUCE shuts down.
std::map<ostrel_host::Format, Hosted>& hosted()
{
    static std::map<ostrel_host::Format, Hosted> loaded;
    return loaded;
}

/// The "folder/name" of a bundled preset text: what follows its last ":END", up to the last "(".
std::string preset_name (int index)
{
    const std::string text = PRESET_BUNDLE_STRINGS[index];
    const auto end = text.rfind (":END");
    if (end == std::string::npos)
        return "preset " + std::to_string (index);
    std::string tail = text.substr (end + 4);
    const auto paren = tail.rfind ('(');
    if (paren != std::string::npos)
        tail = tail.substr (0, paren);
    while (! tail.empty() && (tail.back() == ' ' || tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    while (! tail.empty() && (tail.front() == ' ' || tail.front() == '\n' || tail.front() == '\r'))
        tail.erase (0, 1);
    return tail;
}

/// The host state of a bundled preset: its element as the plug-in stores a state.
juce::MemoryBlock preset_state (int index)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::XmlElement> xml;
    const char* text = PRESET_BUNDLE_STRINGS[index];
    if (PresetText_decode (text, std::strlen (text), xml) == PRESET_TEXT_OK && xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/// The instance of `format` with factory preset `preset` loaded (0 is "INIT"), prepared, its play
/// head at bar 1; null when the plug-in cannot be loaded.
juce::AudioPluginInstance* instance_of (ostrel_host::Format format, int preset, bool playing)
{
    auto& slot = hosted()[format];
    if (slot.plugin == nullptr)
    {
        slot.plugin = ostrel_host::load_plugin (format, kRate, kBlock);
        if (slot.plugin == nullptr)
            return nullptr;
        slot.plugin->setPlayHead (&slot.head);
        slot.plugin->prepareToPlay (kRate, kBlock);
    }
    if (preset != slot.preset)
    {
        const auto state = preset_state (preset);
        if (state.getSize() == 0)
            return nullptr;
        ostrel_host::set_plugin_state (*slot.plugin, format, state);
        slot.preset = preset;
    }
    slot.head.start (playing);
    return slot.plugin.get();
}

/// One timed block: a function of its own, so that callgrind can count these blocks alone.
[[gnu::noinline]] void measured_block (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer,
                                       const juce::AudioBuffer<float>& input, juce::MidiBuffer& midi,
                                       MovingPlayHead& head)
{
    buffer.makeCopyOf (input, true);
    plugin.processBlock (buffer, midi);
    midi.clear();
    head.advance (kBlock);
}

void host_format_blocks (benchmark::State& state, ostrel_host::Format format, int preset, bool playing)
{
    auto* plugin = instance_of (format, preset, playing);
    if (plugin == nullptr)
    {
        state.SkipWithError ("the plug-in or the preset did not load");
        return;
    }
    auto& head = hosted()[format].head;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
    juce::AudioBuffer<float> input (buffer);
    // A preset's first blocks build what it needs (fades, captures), and every evaluator runs until
    // the chain's first periodic preparation after the load (500 evaluations, 125 blocks here)
    // tells the steady ones apart: not what a playing host pays. Two seconds lie past both.
    constexpr int kWarmUpBlocks = (int) (2.0 * kRate) / kBlock;
    for (int b = 0; b < kWarmUpBlocks; ++b)
    {
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
        midi.clear();
        head.advance (kBlock);
    }
    for (auto _ : state)
    {
        measured_block (*plugin, buffer, input, midi, head);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double audioSeconds = (double) state.iterations() * kBlock / kRate;
    state.counters["rt_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void register_pair (const std::string& label, int preset, bool playing, double minTime)
{
    using ostrel_host::Format;
    // OSTREL_BENCH_ITERATIONS fixes the number of blocks (for instruction counts under callgrind).
    const char* iterations = std::getenv ("OSTREL_BENCH_ITERATIONS");
    for (const auto format : { Format::vst2, Format::vst3 })
    {
        auto* b = benchmark::RegisterBenchmark ((std::string (ostrel_host::format_name (format)) + "/" + label).c_str(),
                                                [format, preset, playing] (benchmark::State& state) {
                                                    host_format_blocks (state, format, preset, playing);
                                                });
        if (iterations != nullptr)
            b->Iterations (std::max (1, std::atoi (iterations)));
        else
            b->MinTime (minTime);
        b->UseRealTime();
    }
}

void register_benchmarks()
{
    std::vector<int> presets;
    const char* wanted = std::getenv ("OSTREL_BENCH_PRESETS");
    const bool all = wanted != nullptr && std::strcmp (wanted, "all") == 0;
    if (wanted != nullptr && ! all)
    {
        const juce::StringArray names = juce::StringArray::fromTokens (wanted, ";", "");
        for (int i = 0; i < PRESET_BUNDLE_COUNT; ++i)
            if (names.contains (juce::String (preset_name (i))))
                presets.push_back (i);
    }
    else if (all)
        for (int i = 0; i < PRESET_BUNDLE_COUNT; ++i)
            presets.push_back (i);

    // Each pair in every round (OSTREL_BENCH_ROUNDS, 2 by default), interleaved, so that a busy
    // moment of the machine shows as a spread.
    const char* roundsText = std::getenv ("OSTREL_BENCH_ROUNDS");
    const int rounds = all ? 1 : (roundsText != nullptr ? std::max (1, std::atoi (roundsText)) : 2);
    for (int round = 0; round < rounds; ++round)
    {
        if (! all)
        {
            register_pair ("INIT/stopped", 0, false, 2.0);
            register_pair ("INIT/playing", 0, true, 2.0);
        }
        for (const int p : presets)
            if (p != 0 || all)
                register_pair (preset_name (p) + "/playing", p, true, all ? 0.1 : 2.0);
    }
}
} // namespace

int main (int argc, char** argv)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    register_benchmarks();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-ins go while JUCE still runs, as a host closes its session before it quits.
    hosted().clear();
    return 0;
}

// The preset browser's list work: the cache rebuilt from 2000 preset files of 20 KB and read back,
// the selector's list refreshed with 5000 entries in 50 packs, the preset menu built without being
// shown, and a preset load from the bar's read-ahead element against one from the file.

#include "BareXServer.h"
#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "gui/KALB_GUI_PRESET.h"
#include "gui/presets/PresetCacheManager.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace juce
{
// JUCE's own event loop step (juce_events, Linux): waits for the next message when told not to return.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace preset_browser_bench
{
/// A home of its own, set before the first JUCE call reads it.
const juce::File& bench_home()
{
    static const juce::File home = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("ostrel_preset_bench_" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    return home;
}
const bool home_ready = ! bench_home().getFullPathName().isEmpty();

juce::ScopedJuceInitialiser_GUI& gui()
{
    static auto* g = new juce::ScopedJuceInitialiser_GUI();
    return *g;
}

/// 2000 preset files of 20 KB (a block of text, ":END", a tail) in a folder of their own.
juce::File twenty_kb_presets()
{
    static const juce::File folder = []
    {
        auto f = bench_home().getChildFile ("bench/Presets");
        f.createDirectory();
        const auto body = juce::String::repeatedString ("QUJD", 5 * 1024 - 8);
        for (int i = 0; i < 2000; ++i)
        {
            const auto name = "Preset " + juce::String (i).paddedLeft ('0', 4);
            f.getChildFile (name + ".txt").replaceWithText ("VEXO Ostrel 15_PRESET:" + body + ":END" + name + "(A10)");
        }
        return f;
    }();
    return folder;
}

/// `count` records spread over `packs` packs (none: all in the Presets folder).
juce::Array<PresetInfo> records (const juce::File& presets, int count, int packs)
{
    juce::Array<PresetInfo> list;
    for (int i = 0; i < count; ++i)
    {
        PresetInfo info;
        const auto name = "Preset " + juce::String (i);
        const auto relative = packs > 0 ? "Pack " + juce::String (i % packs) + "/" + name : name;
        info.name = relative;
        info.rank = (i % 7 == 0) ? "A11" : "A10";
        info.path = presets.getChildFile (relative + ".txt").getFullPathName();
        list.add (info);
    }
    return list;
}

void Cache_rebuildFromDisk2000x20KB (benchmark::State& state)
{
    const auto folder = twenty_kb_presets();
    PresetCacheManager cache (bench_home().getChildFile ("bench/presets_cache.json"), folder);
    for (auto _ : state)
    {
        cache.rebuildCacheFromDisk();
        benchmark::DoNotOptimize (cache.presets.size());
    }
    state.counters["presets"] = (double) cache.presets.size();
}
BENCHMARK (Cache_rebuildFromDisk2000x20KB)->Unit (benchmark::kMillisecond);

void Cache_load2000Records (benchmark::State& state)
{
    const auto folder = twenty_kb_presets();
    PresetCacheManager cache (bench_home().getChildFile ("bench/presets_cache_load.json"), folder);
    cache.rebuildCacheFromDisk();
    for (auto _ : state)
    {
        cache.presets.clear();
        cache.loadCache();
        benchmark::DoNotOptimize (cache.presets.size());
    }
    state.counters["presets"] = (double) cache.presets.size();
}
BENCHMARK (Cache_load2000Records)->Unit (benchmark::kMillisecond);

/// The bar of a fresh data folder, its list replaced by `count` records in `packs` packs.
KALB_GUI_PRESET& bar_with (int count, int packs)
{
    gui();
    static juce::MidiKeyboardState keyboard;
    static std::unique_ptr<KALB_GUI_PRESET> bar;
    if (bar == nullptr)
        bar = std::make_unique<KALB_GUI_PRESET> (keyboard);
    bar->cache_manager->presets = records (bar->cache_manager->presetsFolder, count, packs);
    bar->selector->clear_selections();
    return *bar;
}

void Bar_refreshPresetList5000In50Packs (benchmark::State& state)
{
    auto& bar = bar_with (5000, 50);
    for (auto _ : state)
    {
        bar.refresh_preset_list (nullptr);
        benchmark::DoNotOptimize (bar.selector->entries.size());
    }
    state.counters["entries"] = (double) bar.selector->entries.size();
    state.counters["packs"] = (double) bar.selector->packs.size();
}
BENCHMARK (Bar_refreshPresetList5000In50Packs)->Unit (benchmark::kMillisecond);

void Selector_buildPresetMenu (benchmark::State& state)
{
    const int count = (int) state.range (0);
    auto& bar = bar_with (count, count / 100);
    bar.refresh_preset_list (nullptr);
    for (auto _ : state)
    {
        auto menu = bar.selector->build_preset_menu();
        benchmark::DoNotOptimize (menu.getNumItems());
    }
}
BENCHMARK (Selector_buildPresetMenu)->Arg (1500)->Arg (5000)->Unit (benchmark::kMillisecond);

/// The factory INIT preset of the bench home, and the processor whose chain loads it.
KALBAudioProcessor& processor()
{
    gui();
    static auto* p = new KALBAudioProcessor();
    return *p;
}

juce::String init_path()
{
    juce::String folder, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (folder, unused);
    return folder + "INIT.txt";
}

/// Frees what a load posted for the editor (no editor takes it here).
void drain_posts (KALBAudioProcessor& p)
{
    std::vector<COMMAND_POST*> posts;
    p.root_chain->fill_all_posts (&posts);
    KALB_free_all (posts);
}

void Load_fromThePath (benchmark::State& state)
{
    auto& p = processor();
    const auto path = init_path();
    for (auto _ : state)
    {
        p.root_chain->Load_VEXO_Preset (path.toRawUTF8(), nullptr);
        drain_posts (p);
    }
}
BENCHMARK (Load_fromThePath)->Unit (benchmark::kMillisecond);

void Load_fromTheReadAheadElement (benchmark::State& state)
{
    auto& p = processor();
    const auto path = init_path();
    juce::MemoryBlock text;
    std::unique_ptr<juce::XmlElement> element;
    if (PresetText_read_file (path.toRawUTF8(), text) != PRESET_TEXT_OK
        || PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), element) != PRESET_TEXT_OK)
    {
        state.SkipWithError ("INIT cannot be read");
        return;
    }
    for (auto _ : state)
    {
        // The bar reads ahead on the message thread; only the engine's part is timed.
        state.PauseTiming();
        auto copy = std::make_unique<juce::XmlElement> (*element);
        state.ResumeTiming();
        p.root_chain->Load_VEXO_Preset (path.toRawUTF8(), std::move (copy));
        drain_posts (p);
    }
}
BENCHMARK (Load_fromTheReadAheadElement)->Unit (benchmark::kMillisecond);

/// The span measured: 10 s, or OSTREL_BENCH_IDLE_MS milliseconds (a profiler's shorter look).
int editor_idle_ms()
{
    return juce::SystemStats::getEnvironmentVariable ("OSTREL_BENCH_IDLE_MS", "10000").getIntValue();
}

/// Runs the message loop the way a host's does, waiting in the system's poll between messages
/// (`runDispatchLoopUntil` would wake every millisecond and be the largest cost measured).
void run_event_loop_for (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    juce::Timer::callAfterDelay (ms, [] {}); // a message at the end, should nothing else arrive
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/// CPU time of the whole process over 10 s of message loop with the editor open on the screen and
/// nothing moving (needs an X display: run under xvfb-run).
void Editor_idleCpuOverTenSeconds (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no X display");
        return;
    }
    ostrel_test::prepare_bare_x_server();
    auto& p = processor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    // The fade-in and the first frames settle before the measure starts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    for (auto _ : state)
    {
        const auto cpu_before = std::clock();
        run_event_loop_for (editor_idle_ms());
        const double cpu = (double) (std::clock() - cpu_before) / CLOCKS_PER_SEC;
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / (editor_idle_ms() / 1000.0);
    }
    editor.reset();
}
BENCHMARK (Editor_idleCpuOverTenSeconds)->Iterations (1)->Unit (benchmark::kSecond);

/// The same for the preset bar alone in a window of the editor's width (its timer, meters and
/// painting, nothing else).
void Bar_idleCpuOverTenSeconds (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no X display");
        return;
    }
    ostrel_test::prepare_bare_x_server();
    gui();
    juce::MidiKeyboardState keyboard;
    KALB_GUI_PRESET bar (keyboard);
    bar.setBounds (0, 0, 1056, 37);
    bar.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    bar.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    for (auto _ : state)
    {
        const auto cpu_before = std::clock();
        run_event_loop_for (editor_idle_ms());
        const double cpu = (double) (std::clock() - cpu_before) / CLOCKS_PER_SEC;
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / (editor_idle_ms() / 1000.0);
    }
    state.counters["timers_running"] = (double) ((int) bar.isTimerRunning() + (int) bar.selector->isTimerRunning()
                                                 + (int) bar.meter_in->isTimerRunning()
                                                 + (int) bar.meter_out->isTimerRunning());
}
BENCHMARK (Bar_idleCpuOverTenSeconds)->Iterations (1)->Unit (benchmark::kSecond);

/// The yardstick for the two above: an empty window of the bar's size in the same loop (what the
/// framework's own threads and the X connection cost with nothing of ours running).
void Window_idleCpuOverTenSecondsBaseline (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no X display");
        return;
    }
    ostrel_test::prepare_bare_x_server();
    gui();
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (0, 0, 1056, 37);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    for (auto _ : state)
    {
        const auto cpu_before = std::clock();
        run_event_loop_for (editor_idle_ms());
        const double cpu = (double) (std::clock() - cpu_before) / CLOCKS_PER_SEC;
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / (editor_idle_ms() / 1000.0);
    }
}
BENCHMARK (Window_idleCpuOverTenSecondsBaseline)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace preset_browser_bench

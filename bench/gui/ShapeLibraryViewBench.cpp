// The shape library view of the open editor: the CPU share of the editor left in the library
// view over a kind folder of 500 shape files with the mouse still (process CPU seconds per second
// of wall time over 10 s, getrusage), against the same editor in the edit view, and the edit view
// while a host plays; and the cost of a load of the library over 200 and 1000 files. Needs an X display (xvfb-run -a); skipped without.

#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "shell/KALBAudioProcessor.h"

#include "BareXServer.h"
#include "TestHome.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace juce
{
// JUCE's own event loop step (juce_events, Linux): waits for the next message when told not to return.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace shape_library_view_bench
{
double cpu_seconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec + 1.0e-6 * (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/// Runs the message loop the way a host's does, waiting in the system's poll between messages
/// (`runDispatchLoopUntil` wakes every millisecond and would be the largest cost measured).
void run_event_loop_for (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    juce::Timer::callAfterDelay (ms, [] {}); // a message at the end, should nothing else arrive
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

bool has_display()
{
    ostrel_test::prepare_bare_x_server();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/// `files` shape files of 16 segments in sets of three, in the kind folder of `kind`.
void fill_folder (int kind, int files)
{
    const juce::File dir (ShapeLibrary_kind_folder (kind));
    dir.deleteRecursively();
    dir.createDirectory();
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    auto* shape = new KALB_SHAPE_Store();
    for (int i = 0; i < 16; ++i)
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / 16.0f, 0.2f, 0.5f, 0.5f, (float) (i + 1) / 16.0f,
                                                           0.8f - 0.03f * (float) i));
    sg.SG_LFO_SHAPE.push_back (shape);
    for (int n = 0; n < files; ++n)
    {
        juce::String path = dir.getChildFile ("Curve " + juce::String (n / 3) + "_" + juce::String (n % 3) + ".xml").getFullPathName();
        sg.Save_Shape_to_Path (path, 0);
    }
}

/// The open editor with the shape editor on the master shape generator, the engine driven by the
/// editor's own idle drive.
struct OpenShapeEditor
{
    ostrel_test::ScopedTestHome home { true };
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KALBAudioProcessor> processor = std::make_unique<KALBAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KALB_GUI_MAIN* main = nullptr;

    OpenShapeEditor()
    {
        processor->prepareToPlay (44100.0, 256);
        editor.reset (processor->createEditorIfNeeded());
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        main = dynamic_cast<KALBAudioProcessorEditor&> (*editor).get_main_window();
        pump (1500);
        main->handleCommandMessage (5001);
        for (int i = 0; i < 300 && ! bound(); ++i)
            pump (10);
    }
    ~OpenShapeEditor()
    {
        editor.reset();
        processor.reset();
    }
    bool bound() const
    {
        return main->shape_editor != nullptr && main->shape_editor->library->SG_Current != nullptr;
    }
    KALB_SG_EDITOR_LOAD& library() { return *main->shape_editor->library; }

    /// The library view (true, opened as LOAD MORPH opens it) or the edit view.
    void show_library (bool shown)
    {
        auto& frame = *main->shape_editor;
        if (shown != frame.library_shown)
            frame.handleCommandMessage (shown ? 5043 : 5283);
    }
};

/// The open shape editor, or null (the benchmark skipped with the reason) without a display or
/// when it did not open.
std::unique_ptr<OpenShapeEditor> open_shape_editor_or_skip (benchmark::State& state)
{
    if (! has_display())
    {
        state.SkipWithError ("needs an X display");
        return nullptr;
    }
    auto open = std::make_unique<OpenShapeEditor>();
    if (! open->bound())
    {
        state.SkipWithError ("the shape editor did not open");
        return nullptr;
    }
    return open;
}

/// CPU seconds per second of wall time over `seconds`.
double cpu_share (int seconds)
{
    const double start = cpu_seconds();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    run_event_loop_for (seconds * 1000);
    const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
    return (cpu_seconds() - start) / wall;
}
} // namespace shape_library_view_bench

static void BM_ShapeLibraryViewAtRestCpuShare (benchmark::State& state)
{
    using namespace shape_library_view_bench;
    auto opened = open_shape_editor_or_skip (state);
    if (opened == nullptr)
        return;
    auto& open = *opened;
    const bool library = state.range (0) != 0;
    fill_folder (open.library().sg_kind, 500);
    open.library().Load_All_Shapes();
    open.show_library (library);
    pump (1000); // the first paints
    const int paints_before = open.library().paints;
    for (auto _ : state)
        state.SetIterationTime (cpu_share (10));
    state.counters["entries"] = open.library().morph_count;
    state.counters["library_paints"] = open.library().paints - paints_before;
    state.counters["canvas_resting"] = open.main->shape_editor->canvas->is_resting() ? 1 : 0;
    state.counters["live_position"] = open.main->shape_editor->canvas->live_position;
    state.SetLabel (library ? "library view, 500 files" : "edit view");
}
BENCHMARK (BM_ShapeLibraryViewAtRestCpuShare)->Arg (1)->Arg (0)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);

// The edit view while a host plays: an audio thread runs 256-sample blocks at the pace of 44.1 kHz
// with a tone whose level rises and falls once a second and a transport at 120 BPM. The share
// counts the whole process: the audio blocks, the editor's 1 ms tick (the engine runs) and the
// canvas with the engine's feed; the counters give the last feed values the canvas took and how
// often its composite was rebuilt.
static void BM_ShapeEditorWithAudioRunningCpuShare (benchmark::State& state)
{
    using namespace shape_library_view_bench;
    auto opened = open_shape_editor_or_skip (state);
    if (opened == nullptr)
        return;
    auto& open = *opened;
    open.show_library (false);
    // A host playing at 120 BPM: the tempo-synced generator's playhead runs with its transport.
    struct Transport : juce::AudioPlayHead
    {
        std::atomic<long long> samples { 0 };
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            const auto n = samples.load();
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature {});
            info.setTimeInSamples (n);
            info.setTimeInSeconds ((double) n / 44100.0);
            info.setPpqPosition ((double) n / 44100.0 * 2.0);
            info.setPpqPositionOfLastBarStart (std::floor ((double) n / 44100.0 * 2.0 / 4.0) * 4.0);
            info.setIsPlaying (true);
            return info;
        }
    } transport;
    open.processor->setPlayHead (&transport);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        long long n = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (256.0 / 44100.0 * 1.0e6));
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i, ++n)
            {
                const float level = 0.5f - 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * (double) n / 44100.0);
                const float v = level * (float) std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 44100.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            midi.clear();
            open.processor->processBlock (buffer, midi);
            transport.samples += 256;
            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });
    pump (1000); // the engine is seen running, the first frames are drawn
    const int blocks_before = blocks.load();
    const auto canvas_paints = [&] { return open.main->shape_editor->canvas->layer_redraws[10]; };
    const int paints_before = canvas_paints();
    for (auto _ : state)
        state.SetIterationTime (cpu_share (10));
    stop = true;
    audio.join();
    open.processor->setPlayHead (nullptr);
    state.counters["blocks"] = blocks.load() - blocks_before;
    state.counters["canvas_composites"] = canvas_paints() - paints_before;
    auto& c = *open.main->shape_editor->canvas;
    state.counters["live_display"] = c.live_display ? 1 : 0;
    state.counters["live_value"] = c.live_value;
    state.counters["live_position"] = c.live_position;
    state.counters["sg_mode"] = c.sg_mode;
    state.SetLabel ("edit view, audio running");
}
BENCHMARK (BM_ShapeEditorWithAudioRunningCpuShare)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_ShapeLibraryViewLoad (benchmark::State& state)
{
    using namespace shape_library_view_bench;
    auto opened = open_shape_editor_or_skip (state);
    if (opened == nullptr)
        return;
    auto& open = *opened;
    fill_folder (open.library().sg_kind, (int) state.range (0));
    open.show_library (true);
    for (auto _ : state)
        open.library().Load_All_Shapes();
    state.counters["entries"] = open.library().morph_count;
}
BENCHMARK (BM_ShapeLibraryViewLoad)->Arg (200)->Arg (1000)->Unit (benchmark::kMillisecond);

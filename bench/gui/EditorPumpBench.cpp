// The editor's pump on the message thread: an empty tick while blocks arrive, one tick that takes a
// batch of 4096 knob updates (514), and a 255-element panel list (512) taken in one pass. The tests
// check what these do (tests/gui/EditorPumpWorkTest.cpp); the times are measured here.

#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace editor_pump_bench
{
/// A processor with an open editor whose timer the benchmark ticks, in a home of its own.
struct PumpRig
{
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;

    PumpRig()
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("ostrel_pump_bench_" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<KALBAudioProcessor>();
        processor->prepareToPlay (44100.0, 256);
        block();
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor->stopTimer();
    }

    ~PumpRig()
    {
        delete editor;
        processor.reset();
        gui.reset();
        home.deleteRecursively();
    }

    void block()
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    static COMMAND_POST* post (int code, int i0, int i1, int i2, int i3, float f0)
    {
        auto* r = new COMMAND_POST();
        r->code = code;
        r->i0 = i0, r->i1 = i1, r->i2 = i2, r->i3 = i3;
        r->f0 = r->f1 = r->f2 = f0;
        return r;
    }

    static COMMAND_POST* list_of_255()
    {
        auto* r = post (512, 0, 0, 1, 0, 0.0f);
        auto* list = new FFX_Element_List();
        for (int i = 0; i < 255; ++i)
            list->push_back (new FFX_Element());
        COMMAND_POST_attach (*r, FFX_Element_List_payload (list));
        return r;
    }

    void execute (COMMAND_POST* record)
    {
        std::vector<COMMAND_POST*> records { record };
        editor->get_main_window()->COMMAND_execute_GUI_POST (&records);
        KALB_free_all (records);
    }
};

void Pump_emptyTick (benchmark::State& state)
{
    PumpRig rig;
    int ticks = 0;
    for (auto _ : state)
    {
        // A block every 100 ticks keeps the watchdog and the idle drive away, as a host's blocks do.
        if (++ticks % 100 == 0)
        {
            state.PauseTiming();
            rig.block();
            rig.editor->timerCallback();
            state.ResumeTiming();
        }
        rig.editor->timerCallback();
    }
}
BENCHMARK (Pump_emptyTick)->Unit (benchmark::kMicrosecond);

void Pump_tickOf4096KnobUpdates (benchmark::State& state)
{
    PumpRig rig;
    rig.execute (PumpRig::list_of_255());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<COMMAND_POST*> batch;
        for (int i = 0; i < 4096; ++i)
        {
            batch.push_back (PumpRig::post (514, i % 255, 16, 16, 1, 0.5f));
            COMMAND_POST_attach (*batch.back(), COMMAND_POST_owned (new KALB_SHAPE_Store()));
            COMMAND_POST_attach2 (*batch.back(), COMMAND_POST_owned (new KALB_KNOB_ANIMATION()));
        }
        rig.processor->ring_a.push_all (batch);
        state.ResumeTiming();
        rig.editor->timerCallback();
    }
}
BENCHMARK (Pump_tickOf4096KnobUpdates)->Unit (benchmark::kMillisecond);

void Pump_listOf255Elements (benchmark::State& state)
{
    PumpRig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* record = PumpRig::list_of_255();
        state.ResumeTiming();
        rig.execute (record);
    }
}
BENCHMARK (Pump_listOf255Elements)->Unit (benchmark::kMillisecond);
} // namespace editor_pump_bench

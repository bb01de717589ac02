// A preset gives the same values whatever was loaded before it: loads of two factory presets in
// turn through the preset bar's own load command, a MIDI switch on channel 2 and a host restoring
// its state, with the host's blocks running and with processing suspended (the editor's idle
// drive alone), each compared value for value with that preset's first load in a fresh processor.
#include "../GuiTestSupport.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/KALB_GUI_PRESET.h"
#include "modulation/SG.h"
#include "files/DataFolders.h"
#include "shell/PresetLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace preset_reload_test
{
const char* const first_preset = "Arp Octaves F#";
const char* const second_preset = "Bad Look F";

enum class Road
{
    bar,
    midi,
    state
};

/// Every value a musician hears or sees after a load, each with a name for the failure report.
struct Values
{
    std::vector<juce::String> names;
    std::vector<float> values;
    std::vector<std::pair<juce::String, juce::String>> texts; ///< panel knobs: name, value text

    void add (const juce::String& name, float v)
    {
        names.push_back (name);
        values.push_back (v);
    }
};

/// The names of the values that differ from `expected` (by more than float noise).
std::vector<juce::String> differences (const Values& got, const Values& expected)
{
    std::vector<juce::String> out;
    if (got.values.size() != expected.values.size())
        return { "value count " + juce::String ((int) got.values.size()) + " against "
                 + juce::String ((int) expected.values.size()) };
    for (size_t i = 0; i < got.values.size(); ++i)
        if (std::abs (got.values[i] - expected.values[i]) > 1e-6f)
            out.push_back (got.names[i] + " " + juce::String (got.values[i], 5) + " instead of "
                           + juce::String (expected.values[i], 5));
    for (size_t i = 0; i < got.texts.size() && i < expected.texts.size(); ++i)
        if (got.texts[i].second != expected.texts[i].second)
            out.push_back (got.texts[i].first + " text \"" + got.texts[i].second + "\" instead of \""
                           + expected.texts[i].second + "\"");
    return out;
}

/// One processor with its editor (not on the screen, ticked by the test) in the current HOME.
struct Session
{
    shell_test::ManualClock clock;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;
    bool blocks = true;

    explicit Session (bool withBlocks) : blocks (withBlocks)
    {
        processor = std::make_unique<KALBAudioProcessor>();
        clock.attach (*processor);
        processor->prepareToPlay (48000.0, 256);
        processor->set_VEXO_Preference (4, true, nullptr); // MIDI preset switching
        shell_test::run_block (*processor, 256);
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor->stopTimer();
        if (! blocks)
            processor->suspendProcessing (true);
        for (int i = 0; i < 40; ++i)
            round();
    }

    ~Session()
    {
        delete editor;
        processor.reset();
    }

    KALB_GUI_MAIN& main() { return *editor->get_main_window(); }
    KALB_GUI_PRESET& bar() { return *main().preset_bar; }

    /// 12 ms of the host's life: a block of 256 samples (or none while suspended) and editor ticks.
    void round (juce::MidiBuffer* midi = nullptr)
    {
        clock.now += 12;
        editor->timerCallback();
        if (blocks || midi != nullptr)
            shell_test::run_block (*processor, 256, 0.0f, midi);
        editor->timerCallback();
        main().timerCallback();
        gui_test::deliver_messages();
    }

    bool load_finished() const
    {
        const auto& p = *processor;
        return ! p.preset_fade_out && ! p.preset_fade_in && p.preset_loader->is_done (p.preset_loader->get_last_request())
               && ! p.preset_loader->is_applying();
    }

    /// Runs until the loader has taken a request after `before` (when `requested`), applied it
    /// and its fade is over, then 1.2 s more of rounds, so that every feed of the editor has had
    /// its turns.
    void settle (bool requested, uint32_t before)
    {
        auto& loader = *processor->preset_loader;
        ASSERT_TRUE (ostrel_test::wait_until (
            [&]
            {
                round();
                return (! requested || loader.get_last_request() != before) && load_finished();
            },
            ostrel_test::kSafetyLimit, std::chrono::microseconds (0)))
            << "the load never finished";
        for (int i = 0; i < 100; ++i)
            round();
        // The processor's own timer tells the host of knobs that follow another; it runs on real
        // time, so the test gives it its turn here.
        processor->tell_host_moved_values();
    }

    void load (Road road, const juce::String& name, const juce::MemoryBlock& state)
    {
        const auto before = processor->preset_loader->get_last_request();
        switch (road)
        {
            case Road::bar:
                bar().selector->set_current_selection_from_preset_name (name);
                bar().handleCommandMessage (5123);
                break;
            case Road::midi:
            {
                // The switch comes in a block; a suspended host runs that one block only.
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (2, name == first_preset ? 60 : 62, (juce::uint8) 100), 0);
                processor->suspendProcessing (false);
                round (&midi);
                processor->suspendProcessing (! blocks);
                break;
            }
            case Road::state:
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
        }
        settle (road != Road::state, before);
    }

    Values values()
    {
        Values out;
        for (auto* parameter : processor->getParameters())
            out.add ("host parameter " + parameter->getName (64), parameter->getValue());
        auto& root = *processor->root_chain;
        for (size_t i = 0; i < root.MASTER_SG_LIST->size(); ++i)
        {
            SG* master = (*root.MASTER_SG_LIST)[i];
            if (master == nullptr || master->data->excluded)
                continue;
            const SG_DATA& m = *master->data;
            const juce::String label = juce::String::fromUTF8 (m.SG_FINAL_LABEL).upToFirstOccurrenceOf (":", false, false)
                                       + " (" + juce::String ((int) i) + ")";
            SG* node = root.get_SG (m.ID_RK, m.ID_LV, m.ID_FX, m.ID_SG);
            // A knob that follows another moves with its parent's shape while blocks run, and a
            // node that runs a shape by itself (every mode but 0) moves with the time: only a knob
            // that holds a value holds the preset's.
            if (node != nullptr && (node->data->CONNECTED_TO_PARENT_SG != -1 || node->data->SG_MODE != 0))
                continue;
            out.add ("master knob " + label, m.SG_GUI_POS_CURRENT_IN);
            if (node != nullptr)
            {
                out.add ("knob node " + label, node->data->SG_GUI_POS_CURRENT_IN);
                out.add ("knob node input port " + label, node->data->SGC_GUI_CURRENT_IN[SG_PORT_IN]);
            }
        }
        auto& panel = *main().front_panel;
        for (size_t i = 0; i < panel.FFX_ALL_ELEMENTS.size(); ++i)
            if (const auto* e = panel.FFX_ALL_ELEMENTS[i]; e != nullptr && e->host_param_index >= 0)
            {
                out.add ("panel knob " + juce::String ((int) i), e->value);
                out.texts.emplace_back ("panel knob " + juce::String ((int) i), juce::String::fromUTF8 (e->value_text));
            }
        return out;
    }
};

juce::File presets_folder()
{
    juce::String folder, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (folder, unused);
    return juce::File (folder);
}

/// The bar's name of a factory preset (its path below the Presets folder, no ".txt").
juce::String relative_name (const char* preset)
{
    const auto found = presets_folder().findChildFiles (juce::File::findFiles, true, juce::String (preset) + ".txt");
    EXPECT_EQ (found.size(), 1) << preset;
    return found.isEmpty() ? juce::String() : found[0].getRelativePathFrom (presets_folder()).dropLastCharacters (4);
}

struct PresetReload : public ::testing::Test
{
    // A first start: the factory presets are written once, for every processor of the test.
    ostrel_test::ScopedTestHome home { true };
    juce::ScopedJuceInitialiser_GUI gui;

    juce::String names[2];
    juce::MemoryBlock states[2]; // what a host saved after each preset's load

    void SetUp() override
    {
        {
            Session first (true); // writes the factory presets
        }
        for (int k = 0; k < 2; ++k)
        {
            names[k] = relative_name (k == 0 ? first_preset : second_preset);
            // The MIDI switch's copies: "=C3" answers note 60, "=D3" note 62.
            const auto source = presets_folder().getChildFile (names[k] + ".txt");
            ASSERT_TRUE (source.copyFileTo (presets_folder().getChildFile (k == 0 ? "=C3 First.txt" : "=D3 Second.txt")));
        }
        for (int k = 0; k < 2; ++k)
        {
            Session s (true);
            s.load (Road::bar, names[k], {});
            s.processor->getStateInformation (states[k]);
        }
    }

    void check_sequence (Road road, bool blocks, const std::vector<int>& sequence)
    {
        Values expected[2];
        for (int k = 0; k < 2; ++k)
        {
            Session fresh (blocks);
            fresh.load (road, road == Road::midi ? juce::String (k == 0 ? first_preset : second_preset) : names[k],
                        states[k]);
            expected[k] = fresh.values();
            const auto shown = std::count_if (expected[k].texts.begin(), expected[k].texts.end(),
                                              [] (const auto& t) { return t.second.isNotEmpty(); });
            ASSERT_GT (shown, 2) << "the panel shows the knobs' value texts";
        }
        Session s (blocks);
        for (size_t step = 0; step < sequence.size(); ++step)
        {
            const int k = sequence[step];
            s.load (road, road == Road::midi ? juce::String (k == 0 ? first_preset : second_preset) : names[k], states[k]);
            const auto wrong = differences (s.values(), expected[k]);
            juce::String report;
            for (size_t i = 0; i < wrong.size() && i < 12; ++i)
                report << "\n  " << wrong[i];
            EXPECT_TRUE (wrong.empty()) << "load " << (step + 1) << " (" << (k == 0 ? first_preset : second_preset)
                                        << "): " << wrong.size() << " values differ from its first load" << report;
        }
    }
};

struct Case
{
    const char* name;
    Road road;
    bool blocks;
};

const Case cases[] = {
    { "the bar's load, blocks running", Road::bar, true },
    { "the bar's load, processing suspended", Road::bar, false },
    { "a MIDI switch, blocks running", Road::midi, true },
    { "a MIDI switch, processing suspended after it", Road::midi, false },
    { "a host restore, blocks running", Road::state, true },
    { "a host restore, processing suspended", Road::state, false },
};

TEST_F (PresetReload, EveryLoadGivesThePresetsOwnValuesWhateverCameBefore)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        check_sequence (c.road, c.blocks, { 0, 1, 0, 1, 0, 1 });
        check_sequence (c.road, c.blocks, { 1, 0, 1 });
    }
}
} // namespace preset_reload_test

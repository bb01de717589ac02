// What only the VST3 build is asked: parameter ids that never change once released, state that
// moves between the VST2 and VST3 builds unchanged, MIDI notes reaching the plug-in without a
// controller emulation, and the editor opening in the host's window.

#include "HostCheckSupport.h"
#include "TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
using ostrel_host::Format;

#if OSTREL_HOST_PARAM_CHECKS
// The host parameter identifiers and the VST3 ids JUCE derives from them. Projects store these
// ids: a change here loses every saved automation lane.
TEST (Vst3Host, ParameterIdsArePinned)
{
    struct Case
    {
        const char* identifier;
        juce::uint32 id;
    };
    const Case cases[] = {
        { "p1", 3521u },    { "p2", 3522u },    { "p3", 3523u },    { "p5", 3525u },    { "p6", 3526u },
        { "p10", 109199u }, { "p12", 109201u }, { "p14", 109203u }, { "p15", 109204u }, { "p16", 109205u },
        { "p23", 109233u }, { "p24", 109234u }, { "p27", 109237u }, { "p28", 109238u }, { "p29", 109239u },
        { "p31", 109262u }, { "p32", 109263u },
    };

    auto plugin = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ostrel_host::published_parameters (*plugin);
    ASSERT_EQ ((size_t) parameters.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[(int) i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (cases[i].id)) << cases[i].identifier;
        EXPECT_EQ ((juce::uint32) juce::String (cases[i].identifier).hashCode(), cases[i].id) << cases[i].identifier;
    }
}

TEST (Vst3Host, ChoiceParametersHaveTheirStepCountsAndTexts)
{
    auto plugin = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto* note = ostrel_host::find_parameter (*plugin, "Flux Center Note");
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getNumSteps(), 128);
    EXPECT_EQ (note->getText (60.0f / 127.0f, 32), juce::String ("C3"));
    EXPECT_EQ (note->getText (1.0f, 32), juce::String ("G8"));

    int choices = 0;
    for (auto* parameter : ostrel_host::published_parameters (*plugin))
        if (parameter->getNumSteps() < 1000)
        {
            ++choices;
            EXPECT_FALSE (parameter->getText (0.0f, 32).isEmpty()) << parameter->getName (64);
        }
    EXPECT_GE (choices, 2);
}
#endif

TEST (Vst3Host, StateMovesBetweenTheVst2AndVst3BuildsUnchanged)
{
    auto vst2 = ostrel_host::load_plugin (Format::vst2, 44100.0, 256);
    auto vst3 = ostrel_host::load_plugin (Format::vst3, 44100.0, 256);
    ASSERT_NE (vst2, nullptr);
    ASSERT_NE (vst3, nullptr);

    ostrel_host::set_plugin_state (*vst2, Format::vst2, ostrel_host::state_with_height_and_name (640, "From Two"));
    const auto fromVst2 = ostrel_host::plugin_state (*vst2, Format::vst2);
    ostrel_host::set_plugin_state (*vst3, Format::vst3, fromVst2);
    EXPECT_EQ (ostrel_host::plugin_state (*vst3, Format::vst3), fromVst2);

    ostrel_host::set_plugin_state (*vst3, Format::vst3, ostrel_host::state_with_height_and_name (700, "From Three"));
    const auto fromVst3 = ostrel_host::plugin_state (*vst3, Format::vst3);
    ostrel_host::set_plugin_state (*vst2, Format::vst2, fromVst3);
    EXPECT_EQ (ostrel_host::plugin_state (*vst2, Format::vst2), fromVst3);
}

juce::File presets_folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("VEXO Audio")
        .getChildFile ("VEXO Ostrel 15")
        .getChildFile ("Presets");
}

juce::String preset_name_in_state (juce::AudioPluginInstance& plugin)
{
    const auto state = ostrel_host::plugin_state (plugin, Format::vst3);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr || xml->getFirstChildElement() == nullptr)
        return {};
    return xml->getFirstChildElement()->getStringAttribute ("LP");
}

// With preset switching on, a note-on on channel 2 loads the "=" preset of its note.
TEST (Vst3Host, MidiNoteOnChannelTwoLoadsItsPreset)
{
    {
        // The first start writes the data folders and the factory presets.
        auto first = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
        ASSERT_NE (first, nullptr);
    }
    const auto presets = presets_folder();
    juce::Array<juce::File> factory;
    presets.findChildFiles (factory, juce::File::findFiles, true, "*.txt");
    juce::File source;
    for (const auto& f : factory)
        if (f.getFileNameWithoutExtension() != "INIT")
            source = f;
    ASSERT_TRUE (source.existsAsFile());
    const auto target = presets.getChildFile ("=C3 Host Switch.txt");
    ASSERT_TRUE (source.copyFileTo (target));
    ASSERT_TRUE (presets.getSiblingFile ("Preferences").getChildFile ("use_PRESETCH2.txt").replaceWithText ("ON"));

    auto plugin = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    const auto before = preset_name_in_state (*plugin);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    ostrel_host::run_blocks (*plugin, 120, 256, midi); // 0.64 s: the preset change fades out, loads and fades in
    // The preset file is read on the plug-in's loader thread, which this test's back-to-back blocks
    // outrun; a host's blocks come at intervals and keep coming.
    // The check waits for the new name, two blocks at a time, within the tests' safety limit.
    ostrel_test::wait_until ([&] {
        ostrel_host::run_blocks (*plugin, 2, 256);
        return preset_name_in_state (*plugin) != before;
    }, ostrel_test::kSafetyLimit, std::chrono::milliseconds (10));

    EXPECT_NE (preset_name_in_state (*plugin), before);

    plugin->releaseResources();
}



// Needs a display: run under xvfb-run (the "display" test of the host checks).
// A preset switch tells the host every value it changed, as a change of the plug-in's: after
// switches between two presets in turn (A B A B), what the host holds of each parameter is what a
// host reads back from the plug-in when it restores the state saved after that preset's switch.
TEST (Vst3Host, PresetSwitchesTellTheHostEveryValueTheyChanged)
{
    {
        auto first = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
        ASSERT_NE (first, nullptr);
    }
    const auto presets = presets_folder();
    const char* const sources[] = { "Arp Octaves F#.txt", "Bad Look F.txt" };
    const char* const targets[] = { "=C3 First.txt", "=D3 Second.txt" };
    const int notes[] = { 60, 62 };
    for (int k = 0; k < 2; ++k)
    {
        const auto found = presets.findChildFiles (juce::File::findFiles, true, sources[k]);
        ASSERT_EQ (found.size(), 1) << sources[k];
        ASSERT_TRUE (found[0].copyFileTo (presets.getChildFile (targets[k])));
    }
    ASSERT_TRUE (presets.getSiblingFile ("Preferences").getChildFile ("use_PRESETCH2.txt").replaceWithText ("ON"));

    using Values = std::vector<std::pair<juce::String, float>>;
    auto host_values = [] (juce::AudioPluginInstance& plugin)
    {
        Values values;
        for (auto* parameter : ostrel_host::published_parameters (plugin))
            values.emplace_back (parameter->getName (64), parameter->getValue());
        return values;
    };
    auto same = [] (const Values& a, const Values& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i].second - b[i].second) > 1e-6f)
                return false;
        return true;
    };
    // Blocks keep coming and the message loop runs (the plug-in's timers, the host's dispatch).
    auto host_round = [] (juce::AudioPluginInstance& plugin)
    {
        ostrel_host::run_blocks (plugin, 2, 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };
    auto switch_to = [&] (juce::AudioPluginInstance& plugin, int k)
    {
        const auto before = preset_name_in_state (plugin);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, notes[k], (juce::uint8) 100), 0);
        ostrel_host::run_blocks (plugin, 1, 256, midi);
        return ostrel_test::wait_until ([&] {
            host_round (plugin);
            return preset_name_in_state (plugin) != before;
        }, ostrel_test::kSafetyLimit, std::chrono::milliseconds (0));
    };

    Values expected[2];
    for (int k = 0; k < 2; ++k)
    {
        auto fresh = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        fresh->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (switch_to (*fresh, k)) << sources[k];
        auto reader = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
        ASSERT_NE (reader, nullptr);
        ostrel_host::set_plugin_state (*reader, Format::vst3, ostrel_host::plugin_state (*fresh, Format::vst3));
        expected[k] = host_values (*reader);
    }
    ASSERT_FALSE (same (expected[0], expected[1])) << "the two presets differ";

    auto plugin = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    for (const int k : { 0, 1, 0, 1 })
    {
        ASSERT_TRUE (switch_to (*plugin, k)) << sources[k];
        ostrel_test::wait_until ([&] {
            host_round (*plugin);
            return same (host_values (*plugin), expected[k]);
        }, ostrel_test::kSafetyLimit, std::chrono::milliseconds (0));
        const auto got = host_values (*plugin);
        ASSERT_EQ (got.size(), expected[k].size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i].second, expected[k][i].second, 1e-6f)
                << sources[k] << ": the host holds another " << got[i].first;
    }
}

TEST (Vst3HostDisplay, EditorOpensAndClosesInTheHostWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    ostrel_host::prepare_bare_x_server();
    ostrel_host::keep_gl_driver_loaded();
    auto plugin = ostrel_host::load_plugin (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (plugin->hasEditor());
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::DocumentWindow window ("host", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        for (int i = 0; i < 20; ++i)
        {
            ostrel_host::run_blocks (*plugin, 1, 256);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        window.clearContentComponent();
    }
    ostrel_host::run_blocks (*plugin, 2, 256);
    plugin->releaseResources();
}
} // namespace

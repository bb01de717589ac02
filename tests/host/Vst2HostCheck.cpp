// What only the VST2 build is asked: a host saves the whole program bank the way a project does,
// with the plug-in's chunk inside, and restores it in another instance.

#include "HostCheckSupport.h"
#include "TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using ostrel_host::Format;

TEST (Vst2Host, ProgramBankSavedInOneInstanceRestoresInAnother)
{
    auto first = ostrel_host::load_plugin (Format::vst2, 44100.0, 512);
    auto second = ostrel_host::load_plugin (Format::vst2, 44100.0, 512);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto restored = ostrel_host::state_with_height_and_name (777, "*Warm Pad");
    ASSERT_TRUE (juce::VSTPluginFormat::setChunkData (first.get(), restored.getData(), (int) restored.getSize(), false));

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock chunk;
    ASSERT_TRUE (juce::VSTPluginFormat::getChunkData (second.get(), chunk, false));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PRESET"));
    auto* data = xml->getFirstChildElement();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getIntAttribute ("GUIH"), 777);
    EXPECT_EQ (data->getStringAttribute ("LP"), juce::String ("*Warm Pad"));
    EXPECT_EQ (data->getStringAttribute ("FV"), juce::String ("1"));

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain);
}
// What a validator's editor tests do: show the editor, let it idle, resize it, close and reopen it
// ten times, while a thread keeps calling processBlock. Needs an X display (run under xvfb-run).
TEST (Vst2HostDisplay, EditorOpensIdlesResizesAndReopensWhileProcessing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    ostrel_host::prepare_bare_x_server();
    ostrel_host::keep_gl_driver_loaded();
    auto plugin = ostrel_host::load_plugin (Format::vst2, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    std::atomic<bool> run { true };
    std::atomic<int> blocks { 0 };
    bool finite = true;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (run)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
            plugin->processBlock (buffer, midi);
            finite = finite && ostrel_host::all_finite (buffer);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        if (round % 3 == 0)
        {
            editor->setSize (editor->getWidth() * 5 / 4, editor->getHeight() * 5 / 4);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
    // The blocks went on while the editor came and went: awaited, however slow the machine.
    EXPECT_TRUE (ostrel_test::wait_until ([&] { return blocks.load() > 50; }));
    run = false;
    audio.join();
    EXPECT_TRUE (finite);
    plugin->releaseResources();
}
// Gestures and values of every hosted parameter, as the host sees them (any thread).
struct Vst2GestureLog : juce::AudioProcessorParameter::Listener
{
    std::mutex lock;
    std::map<int, std::map<juce::String, int>> counts; // parameter index -> event -> count
    void note (int index, const char* what)
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++counts[index][what];
    }
    void parameterValueChanged (int index, float) override { note (index, "value"); }
    void parameterGestureChanged (int index, bool starting) override { note (index, starting ? "begin" : "end"); }
};

bool vst2_xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

// Where the built-in layout puts a node's knob, as a fraction of the front panel: its grid cell's
// centre (the panel's grid starts at the left margin and splits the rest into equal cells).
juce::Point<float> vst2_knob_in_panel (const juce::XmlElement& layout, const juce::String& node_name)
{
    const auto* panel = layout.getChildByName ("PANEL");
    if (panel == nullptr)
        return { -1.0f, -1.0f };
    const float left = (float) panel->getDoubleAttribute ("left_margin");
    const int columns = juce::jmax (1, panel->getIntAttribute ("grid_columns"));
    const int rows = juce::jmax (1, panel->getIntAttribute ("grid_rows"));
    for (const auto* level : layout.getChildWithTagNameIterator ("LEVEL"))
        for (const auto* node : level->getChildWithTagNameIterator ("NODE"))
            if (node->getStringAttribute ("name") == node_name)
            {
                juce::StringArray cell;
                cell.addTokens (node->getStringAttribute ("cell"), " ", "");
                if (cell.size() < 2)
                    break;
                const float c = (float) cell[0].getIntValue(), r = (float) cell[1].getIntValue();
                return { left + (c + 0.5f) * (1.0f - left) / (float) columns, (r + 0.5f) / (float) rows };
            }
    return { -1.0f, -1.0f };
}

// A user drags a knob of the front panel in the host's editor window with the real pointer: the
// host sees one gesture begin, the values and one gesture end, all on one parameter.
TEST (Vst2HostDisplay, XdotoolDragOfAKnobIsOneGestureOnItsParameter)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    if (! vst2_xdotool ("version"))
        GTEST_SKIP() << "xdotool is missing";
    ostrel_host::prepare_bare_x_server();
    ostrel_host::keep_gl_driver_loaded();
    const auto layout = juce::XmlDocument::parse (juce::File (OSTREL_STRUCTURE_TEMPLATE_XML));
    ASSERT_NE (layout, nullptr);
    const auto* panel_spec = layout->getChildByName ("PANEL");
    ASSERT_NE (panel_spec, nullptr);
    const float proportion = (float) panel_spec->getDoubleAttribute ("proportion");
    ASSERT_GT (proportion, 1.0f);
    const auto knob = vst2_knob_in_panel (*layout, "Flux:Flux"); // the Flux Chaos knob
    ASSERT_GE (knob.x, 0.0f);

    auto plugin = ostrel_host::load_plugin (Format::vst2, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    Vst2GestureLog log;
    for (auto* parameter : plugin->getParameters())
        parameter->addListener (&log);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    // The front panel fills the editor's width at the bottom, its height the width over the proportion.
    const auto area = editor->getScreenBounds();
    const float W = (float) area.getWidth(), P = W / proportion;
    const int x = area.getX() + juce::roundToInt (knob.x * W);
    const int y = area.getBottom() - juce::roundToInt (P) + juce::roundToInt (knob.y * P);
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); };
    auto seen = [&log] (const char* what)
    {
        const std::lock_guard<std::mutex> hold (log.lock);
        for (const auto& entry : log.counts)
            if (entry.second.count (what) != 0)
                return true;
        return false;
    };
    auto move_to = [&] (int dy) { vst2_xdotool ("mousemove " + juce::String (x) + " " + juce::String (y - dy)); };

    // The panel takes the press once the engine's first element list has reached it (the engine
    // runs by the editor's idle drive): the press is tried again until a drag begins a gesture.
    bool begun = false;
    ASSERT_TRUE (ostrel_test::wait_until ([&] {
        {
            const std::lock_guard<std::mutex> hold (log.lock);
            log.counts.clear();
        }
        move_to (0);
        vst2_xdotool ("mousedown 1");
        for (int round = 0; round < 200 && ! begun; ++round)
        {
            move_to (4 + round % 2);
            pump();
            begun = seen ("begin");
        }
        if (! begun)
        {
            vst2_xdotool ("mouseup 1");
            for (int round = 0; round < 200; ++round)
                pump();
        }
        return begun;
    }, ostrel_test::kSafetyLimit, std::chrono::milliseconds (0)))
        << "no press on the knob at (" << x << ", " << y << ") began a gesture";

    for (int d = 8; d <= 40; d += 4)
    {
        move_to (d);
        pump();
    }
    vst2_xdotool ("mouseup 1");
    // The release ends the gesture on the message thread; the check waits for that event.
    EXPECT_TRUE (ostrel_test::wait_until ([&] { pump(); return seen ("end"); }, ostrel_test::kSafetyLimit,
                                          std::chrono::milliseconds (0)))
        << "the release never ended the gesture";
    std::map<int, std::map<juce::String, int>> seen_events;
    {
        const std::lock_guard<std::mutex> hold (log.lock);
        seen_events = log.counts;
    }
    int gesturing = 0;
    for (const auto& [index, events] : seen_events)
    {
        auto count = [&events] (const char* what) { auto it = events.find (what); return it == events.end() ? 0 : it->second; };
        if (count ("begin") == 0 && count ("end") == 0)
            continue;
        ++gesturing;
        EXPECT_EQ (count ("begin"), 1) << "parameter " << index;
        EXPECT_EQ (count ("end"), 1) << "parameter " << index;
        EXPECT_GT (count ("value"), 3) << "parameter " << index;
    }
    EXPECT_EQ (gesturing, 1) << "the drag at (" << x << ", " << y << ") moves one knob";

    for (auto* parameter : plugin->getParameters())
        parameter->removeListener (&log);
    editor.reset();
    for (int round = 0; round < 10; ++round)
        pump();
    plugin->releaseResources();
}
} // namespace

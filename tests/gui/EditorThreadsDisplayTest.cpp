// The editor open in a real window while a host's threads work on the processor at the same time:
// an audio thread runs blocks (with MIDI program changes that switch presets and note-ons that move
// "Flux Center Note"), a third thread automates every host parameter inside change gestures and asks
// for value texts, and the preset bar asks for the next preset on the message thread, whose 1 ms
// editor timer pumps both command rings. Under ThreadSanitizer (scripts/tsan.sh) this is the run that
// looks for races between those threads; in every build it checks that each side kept working.
#include "GuiTestSupport.h"

#include "BareXServer.h"
#include "TestWait.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/KALB_GUI_PRESET.h"
#include "resources/FactoryPresetBundle.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace editor_threads_test
{
constexpr int kSwitchPresets = 4; // "=1 Switch 1" .. "=4 Switch 4" on MIDI programs 1..4

struct EditorThreadsFixture : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;

    void SetUp() override
    {
        ostrel_test::prepare_bare_x_server();
        // The editor's animations run on the real clock here: its own timer drives them.
        KALB_GUI_SERVICES::get().millisecond_counter = [] { return juce::Time::getMillisecondCounter(); };
        for (int k = 1; k <= kSwitchPresets; ++k)
            shell_test::presets_folder()
                .getChildFile ("=" + juce::String (k) + " Switch " + juce::String (k) + ".txt")
                .replaceWithText (PRESET_BUNDLE_STRINGS[k * 7]);
        processor = std::make_unique<KALBAudioProcessor>();
        processor->set_VEXO_Preference (4, true, nullptr); // MIDI preset switching
        processor->prepareToPlay (48000.0, 256);
        shell_test::run_block (*processor, 256);
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        gui_test::deliver_messages();
    }

    void TearDown() override
    {
        delete editor;
        editor = nullptr;
        processor.reset();
    }

    KALB_GUI_PRESET& bar() { return *editor->get_main_window()->preset_bar; }
};
} // namespace editor_threads_test

using namespace editor_threads_test;

TEST_F (EditorThreadsFixture, DisplayEditorKeepsWorkingWhileAHostRunsBlocksSwitchesPresetsAndAutomates)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    constexpr int kBlocks = 1200, kAutomationRounds = 150, kBarLoads = 4;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, rounds { 0 }, bad_samples { 0 };

    // The host's audio thread: 256-sample blocks of noise, a program change on MIDI channel 2 every
    // 100 blocks and a note-on every 7th block, paced about as a host at 48 kHz would.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        juce::Random random (3);
        for (int b = 0; b < kBlocks && ! stop.load(); ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));
            midi.clear();
            if (b % 100 == 50)
                midi.addEvent (juce::MidiMessage::programChange (2, 1 + (b / 100) % kSwitchPresets), 0);
            if (b % 7 == 3)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 48, (juce::uint8) 100), 10);
            processor->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    bad_samples += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
            blocks = b + 1;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The host's automation from a thread of its own: every parameter inside its gesture, and the
    // value texts a host asks for on the thread it likes.
    std::thread host ([&] {
        juce::Random random (5);
        const auto& parameters = processor->getParameters();
        for (int r = 0; r < kAutomationRounds && ! stop.load(); ++r)
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                const auto text = parameter->getCurrentValueAsText();
                juce::ignoreUnused (text);
            }
            rounds = r + 1;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // The message thread: the editor's own timer pumps the rings; the bar asks for the next preset
    // now and then, and the names it shows are collected.
    std::set<juce::String> shown;
    int bar_loads = 0;
    int pumped = 0;
    const bool finished = ostrel_test::wait_until ([&] {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (++pumped % 60 == 0 && bar_loads < kBarLoads)
        {
            bar().handleCommandMessage (5125); // the next preset
            ++bar_loads;
        }
        shown.insert (bar().selector->get_Current_Selected_char());
        return blocks.load() == kBlocks && rounds.load() == kAutomationRounds && bar_loads == kBarLoads;
    }, std::chrono::minutes (10), std::chrono::milliseconds (0)); // about 4 s here, a minute under ThreadSanitizer
    stop = true;
    audio.join();
    host.join();
    ASSERT_TRUE (finished);

    EXPECT_EQ (bad_samples.load(), 0);
    EXPECT_GE (shown.size(), 3u) << "presets switched by MIDI and by the bar reached the editor's bar";
    EXPECT_FALSE (editor->get_main_window()->front_panel->FFX_ALL_ELEMENTS.empty());
    for (auto* parameter : processor->getParameters())
    {
        const float v = parameter->getValue();
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << parameter->getName (64);
    }
}

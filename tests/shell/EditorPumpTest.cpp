#include "ShellTestSupport.h"
#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <gtest/gtest.h>

using namespace shell_test;

namespace
{
/// A processor with a hand-moved clock and an open editor.
struct EditorFixture : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    ManualClock clock;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;

    void SetUp() override
    {
        processor = std::make_unique<KALBAudioProcessor>();
        clock.attach (*processor);
        processor->prepareToPlay (44100.0, 256);
        run_block (*processor, 256);
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->stopTimer(); // the test ticks by hand
    }

    void TearDown() override
    {
        delete editor;
        processor.reset();
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            ++clock.now;
            editor->timerCallback();
        }
    }

    /// How often the front panel applied the engine's hide/show post 523.
    int hide_show_updates() const { return editor->get_main_window()->front_panel->hide_show_updates; }
};
} // namespace

TEST_F (EditorFixture, OpeningAndClosingTheEditorSetsAndClearsTheOpenFlag)
{
    EXPECT_TRUE (processor->editor_open);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    EXPECT_NE (editor->get_curve_table(), nullptr);
    EXPECT_NE (editor->get_curve_table(), processor->bezier_table);
    EXPECT_STREQ (editor->get_device_name(), processor->root_chain->device_name);
    delete editor;
    editor = nullptr;
    EXPECT_FALSE (processor->editor_open);
}

TEST_F (EditorFixture, EditorHeightReachesTheEngineAndTheHostState)
{
    tick();                        // the 1028 post goes into ring B
    run_block (*processor, 256);   // the engine pump executes it
    EXPECT_EQ (processor->editor_height, editor->getHeight());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Preset_Data")->getIntAttribute ("GUIH"), editor->getHeight());
}

TEST_F (EditorFixture, EditorGetsThePreferencesAtCreation)
{
    auto& main = *editor->get_main_window();
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ (main.preset_bar->settings_panel->toggles[(size_t) i]->on, processor->get_VEXO_Preference (i)) << i;
        EXPECT_EQ (main.front_panel->preferences[i], processor->get_VEXO_Preference (i)) << i;
        EXPECT_EQ (main.pref_cache[i], processor->get_VEXO_Preference (i)) << i;
    }
}

TEST_F (EditorFixture, EnginePostsReachTheEditorThroughRingA)
{
    const int before = hide_show_updates();
    processor->___POST (false, 523, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    run_block (*processor, 256);
    tick();
    EXPECT_EQ (hide_show_updates(), before + 1);
    EXPECT_EQ (processor->ring_a.get_fill(), 0);
}

TEST_F (EditorFixture, WatchdogRunsTheEnginePumpFromThe200thStalledTickOn)
{
    // The clock stays within a second of the last block, so no idle drive interferes. The tick
    // that createEditor runs recorded the block count and posted 1028 into the editor's queue.
    editor->timerCallback(); // 1st stalled tick: 1028 goes into ring B
    ASSERT_EQ (processor->ring_b.get_fill(), 1);
    for (int i = 2; i < 200; ++i)
        editor->timerCallback();
    EXPECT_EQ (processor->ring_b.get_fill(), 1) << "pump ran before the 200th stalled tick";
    EXPECT_EQ (processor->editor_height, 0);
    editor->timerCallback(); // 200th stalled tick
    EXPECT_EQ (processor->ring_b.get_fill(), 0);
    EXPECT_EQ (processor->editor_height, editor->getHeight());

    // From then on on every tick, until blocks arrive again.
    const int before = hide_show_updates();
    processor->___POST (false, 523, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    editor->timerCallback();
    EXPECT_EQ (processor->get_post_count(), 0);
    editor->timerCallback();
    EXPECT_EQ (hide_show_updates(), before + 1);

    run_block (*processor, 256);
    editor->timerCallback(); // count moved: watchdog resets
    processor->___POST (false, 523, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    editor->timerCallback();
    EXPECT_EQ (processor->get_post_count(), 1) << "watchdog still running after blocks came back";
}

TEST_F (EditorFixture, IdleDriveAfterASecondWithoutBlocksEveryTenMilliseconds)
{
    // Without the template's volume slot nothing but the drive touches the follow flag.
    empty_root_chain (*processor);
    SubBlockLog log;
    log.attach (*processor);
    EXPECT_FALSE (processor->follow_transport);
    const auto blocks = processor->block_count.load();

    clock.now += 1000;
    editor->timerCallback();
    EXPECT_TRUE (log.blocks.empty()) << "1000 ms is not yet idle";

    clock.now += 1;
    editor->timerCallback();
    using Split = std::vector<std::pair<juce::int64, juce::int64>>;
    EXPECT_EQ (log.blocks, (Split { { 0, 64 }, { 64, 64 }, { 128, 64 }, { 192, 64 } }));
    EXPECT_TRUE (processor->follow_transport);
    EXPECT_EQ (processor->block_count.load(), blocks) << "an idle drive is not a host block";

    log.blocks.clear();
    clock.now += 10;
    editor->timerCallback();
    EXPECT_TRUE (log.blocks.empty()) << "10 ms since the last drive is not enough";
    clock.now += 1;
    editor->timerCallback();
    EXPECT_EQ (log.blocks.size(), 4u);

    // A host block stops the drives; the follow flag stays set.
    run_block (*processor, 256);
    log.blocks.clear();
    clock.now += 20;
    editor->timerCallback();
    EXPECT_TRUE (log.blocks.empty());
    EXPECT_TRUE (processor->follow_transport);
}

TEST_F (EditorFixture, SuspendedHostStopsThePumpWithoutTouchingTheRings)
{
    processor->___POST (false, 523, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    run_block (*processor, 256);
    const auto fill = processor->ring_a.get_fill();
    ASSERT_GE (fill, 1);
    processor->suspendProcessing (true);
    EXPECT_FALSE (editor->COMMAND_RING_Main_POST_Routine_GUI());
    EXPECT_EQ (processor->ring_a.get_fill(), fill);
    processor->suspendProcessing (false);
}

TEST_F (EditorFixture, SuspendedHostMakesTheEditorDriveTheEngineAndTheSceneKeepsMoving)
{
    // A block a moment ago, then the host suspends: the editor drives the engine at once, every
    // 11 ms, and what the drives post reaches the panel.
    run_block (*processor, 256);
    processor->suspendProcessing (true);
    SubBlockLog log;
    log.attach (*processor);
    const int before = hide_show_updates();
    processor->___POST (false, 523, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    clock.now += 20;
    editor->timerCallback();
    EXPECT_EQ (log.blocks.size(), 4u) << "one silent block of 256 samples, in four sub-blocks";
    EXPECT_FALSE (editor->is_engine_running());
    EXPECT_EQ (hide_show_updates(), before + 1) << "the drive's posts reach the panel";
    EXPECT_EQ (processor->ring_a.get_fill(), 0);
    clock.now += 5;
    editor->timerCallback();
    EXPECT_EQ (log.blocks.size(), 4u) << "not before 11 ms";
    clock.now += 6;
    editor->timerCallback();
    EXPECT_EQ (log.blocks.size(), 8u);
    processor->suspendProcessing (false);
    processor->sub_block_observer = nullptr;
}

TEST_F (EditorFixture, SuspendedBlockCountsButLeavesTheBufferUntouched)
{
    processor->suspendProcessing (true);
    const auto blocks = processor->block_count.load();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN()); // left exactly as given
    buffer.setSample (1, 5, 0.75f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->block_count.load(), blocks + 1);
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 3)));
    EXPECT_EQ (buffer.getSample (1, 5), 0.75f);
    EXPECT_TRUE (processor->resync_pending);
    processor->suspendProcessing (false);
}

TEST_F (EditorFixture, ClosingTheEditorKeepsTheValueLockMode)
{
    processor->value_lock_mode = 2;
    processor->root_chain->value_lock_mode = 2;
    delete editor;
    editor = nullptr;
    for (int i = 0; i < 3; ++i)
        run_block (*processor, 256);
    EXPECT_EQ (processor->value_lock_mode, 2);
    EXPECT_EQ (processor->root_chain->value_lock_mode, 2);

    editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->stopTimer();
    EXPECT_EQ (processor->root_chain->value_lock_mode, 2);
}

TEST_F (EditorFixture, ReopenedEditorTakesTheRestoredHeight)
{
    // A screen wide enough that 777 pixels of height fit under the width limit.
    KALB_GUI_SERVICES_SCOPE restore;
    KALB_GUI_SERVICES::get().screen_areas = []
    {
        juce::Array<juce::Rectangle<int>> areas;
        areas.add ({ 0, 0, 6000, 3000 });
        return areas;
    };
    delete editor;
    editor = nullptr;
    juce::XmlElement preset ("PRESET");
    auto* data = preset.createNewChildElement ("Preset_Data");
    data->setAttribute ("GUIH", 777);
    data->setAttribute ("LP", "From Host");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (preset, block);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->stopTimer();
    EXPECT_EQ (editor->getHeight(), 777);
    EXPECT_EQ (editor->getWidth(), (int) (editor->get_aspect_ratio() * 777)) << "the width follows the ratio";
    tick();                      // the new editor's height post goes into ring B
    run_block (*processor, 256); // and is executed after the closed editor's last one
    EXPECT_EQ (processor->editor_height, 777);
}

TEST_F (EditorFixture, AnIdleEngineThatShowsNothingIsDrivenLessOftenUntilSomethingChanges)
{
    // Nothing in the chain moves: once 45 drives in a row changed nothing on the panel (its timer
    // rests) and the editor sent no command, the engine is driven every 100 ms; a change on the
    // panel or a command brings the 11 ms drives back at once.
    empty_root_chain (*processor);
    SubBlockLog log;
    log.attach (*processor);
    auto& panel = *editor->get_main_window()->front_panel;
    clock.now += 1001; // no block for more than a second
    auto drives_over = [&] (int ms)
    {
        const auto before = log.blocks.size();
        for (int i = 0; i < ms; ++i)
        {
            tick();
            panel.stopTimer(); // the panel rests: nothing it shows changed
        }
        return (int) (log.blocks.size() - before) / 4; // a drive is four sub-blocks of 64
    };
    EXPECT_EQ (drives_over (45 * 11), 45) << "every 11 ms at first";
    EXPECT_EQ (drives_over (1000), 10) << "then every 100 ms";

    panel.wake(); // an engine post changed something on the panel
    EXPECT_EQ (drives_over (110), 10) << "a change brings the 11 ms back";
    drives_over (1000);
    editor->get_main_window()->___POST (true, 1062, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ (drives_over (110), 10) << "so does a command of the editor";
    processor->sub_block_observer = nullptr;
}

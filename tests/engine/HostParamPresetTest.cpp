// The host parameter steps around a preset load: defaults before it (with value locks) and the
// loaded values published to the host after it, keeping recent host changes of choices.

#include "HostParamTestSupport.h"

#include "engine/chain/HostParamWriter.h"
#include "labels/KALB_Labels.h"
#include "files/DataFolders.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <map>

using host_param_test::Knob;
using host_param_test::Posts;
using host_param_test::Root;

namespace
{
// Runs hand-built root chains through the two steps around a preset load and checks the live
// nodes, master copies, host parameters and posts. A test adds its knobs, builds the parameter
// records from them, sets and routes host values where it needs them, writes the loaded value into
// the live node as a preset would, and then calls the step. The tests on the ten-second rule share
// this counter: the chain reads it through fake_clock, and adding to it moves time on without
// waiting.
juce::uint32 fake_now = 0;
juce::uint32 fake_clock()
{
    return fake_now;
}

constexpr int code_panel_refresh = kPostPanelRefresh;

struct Clocked : ::testing::Test
{
    Clocked() { fake_now = 1000000; }
};

// A host that records the values the plug-in sends it.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    std::vector<std::pair<int, float>> changes;
    void parameterValueChanged (int index, float value) override { changes.emplace_back (index, value); }
    void parameterGestureChanged (int, bool) override {}
};

TEST_F (Clocked, ChoiceTheHostMovedWhilePlayingKeepsItsValueForTenSeconds)
{
    struct Case
    {
        bool playing;        // transport state when the host moved the choice
        juce::uint32 later;  // milliseconds from that change to the load
        bool keeps;
    };
    // The window is half open: at 9999 ms the host's value still wins, at 10000 ms the loaded one
    // does.
    const Case cases[] = {
        { true, 2000, true },
        { true, 9999, true },
        { true, 10000, false },
        { true, 60000, false },
        { false, 2000, false }, // a change while stopped is not kept
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("playing " + std::to_string (c.playing) + ", " + std::to_string (c.later) + " ms");
        Root root;
        root.chain->host_param_millisecond_clock = &fake_clock;
        // Code 71 makes a choice of four entries, so index i has the normalised value i / 3.
        const int at = root.add ({ 1, 0, 1, "MODE", 71, 0.0f, 0 });
        auto& list = root.build();
        auto* p = list[0]->choice_parameter;

        p->setValueNotifyingHost (1.0f);
        // Routing takes in the change together with the transport state, so it has to run before
        // fake_now moves: the milliseconds in later count from here.
        root.chain->HOST_PARAM_update_from_host (false, c.playing);
        ASSERT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 1.0f);

        // The preset brings the value 1/3.
        fake_now += c.later;
        root.live (at).SG_GUI_POS_CURRENT_IN = 1.0f / 3.0f;
        root.chain->HOST_PARAM_update_all_values_after_preset_Load();
        if (c.keeps)
        {
            EXPECT_EQ (p->getIndex(), 3);
            EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_CURRENT_IN, 1.0f);
            // The tree too, so the state saved next holds what the host shows.
            EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 1.0f);
            EXPECT_FLOAT_EQ (root.live (at).SGC_GUI_CURRENT_IN[SG_PORT_IN], 1.0f);
        }
        else
        {
            EXPECT_EQ (p->getIndex(), 1);
            EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_CURRENT_IN, 1.0f / 3.0f);
        }
    }
}

// A value the plug-in wrote itself while the host played (a panel click, the value of an earlier
// load) is no change of the host's: the next load gives the choice its own value.
TEST_F (Clocked, AChoiceThePlugInWroteWhilePlayingTakesTheNextLoadsValue)
{
    Root root;
    root.chain->host_param_millisecond_clock = &fake_clock;
    const int at = root.add ({ 1, 0, 1, "MODE", 71, 0.0f, 0 });
    auto& list = root.build();
    juce::AudioProcessorParameter* p = list[0]->choice_parameter;

    // Unlike setValueNotifyingHost in the test above, this is the plug-in's own way to write, so
    // the routing that follows must not note the value as a host change.
    KALB_HOST_PARAM_WRITER::set_in_gesture (*list[0], 1.0f);
    root.chain->HOST_PARAM_update_from_host (false, true);
    ASSERT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 1.0f);

    // The first load comes 2000 ms after the write, well inside ten seconds, so age cannot be the
    // reason the loaded value wins; only the origin of the write can.
    for (const float loaded : { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f })
    {
        fake_now += 2000;
        root.live (at).SG_GUI_POS_CURRENT_IN = loaded;
        root.chain->HOST_PARAM_update_all_values_after_preset_Load();
        // The step has just written to the parameter itself. Routing here while playing shows that
        // this write is not taken for a host change, which would make the next pass keep the old
        // value.
        root.chain->HOST_PARAM_update_from_host (false, true);
        EXPECT_NEAR (p->getValue(), loaded, 1e-6f);
        EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_CURRENT_IN, loaded);
        EXPECT_FLOAT_EQ (root.live (at).SGC_GUI_CURRENT_IN[SG_PORT_IN], loaded);
    }

    // The host's own change while playing still counts.
    p->setValue (0.0f);
    root.chain->HOST_PARAM_update_from_host (false, true);
    fake_now += 2000;
    // The host's 0 is 2000 ms old at this point and must win over the loaded 1.0, so the step
    // writes 0 back into the live node.
    root.live (at).SG_GUI_POS_CURRENT_IN = 1.0f;
    root.chain->HOST_PARAM_update_all_values_after_preset_Load();
    EXPECT_EQ (list[0]->choice_parameter->getIndex(), 0);
    EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 0.0f);
}

// Having no recorded change must not read as a change at time 0: with the counter at 300 the
// difference would be 300 ms, inside the window, and the choice would stay at index 0 instead of
// taking the loaded 2/3, index 2.
TEST_F (Clocked, ChoiceNeverMovedByTheHostTakesTheLoadedValueEvenRightAfterStartUp)
{
    fake_now = 300; // the counter is still small just after the machine started
    Root root;
    root.chain->host_param_millisecond_clock = &fake_clock;
    const int at = root.add ({ 1, 0, 1, "MODE", 71, 0.0f, 0 });
    auto& list = root.build();
    root.live (at).SG_GUI_POS_CURRENT_IN = 2.0f / 3.0f;
    root.chain->HOST_PARAM_update_all_values_after_preset_Load();
    EXPECT_EQ (list[0]->choice_parameter->getIndex(), 2);
}

// The ten-second rule is for choices: here the host's 0.9 was routed while playing at the same
// clock time as the load, and the loaded 0.125 still wins.
TEST_F (Clocked, FloatsAlwaysTakeTheLoadedValueAndTellTheHost)
{
    Root root;
    root.chain->host_param_millisecond_clock = &fake_clock;
    const int at = root.add ({ 1, 0, 1, "LEVEL", 7, 0.0f, 0 });
    root.add ({ 2, 0, 2, "GONE", 7, 0.0f, 0 });
    auto& list = root.build();
    // This is destroyed before root, whose parameters would keep a pointer to it, so it must be
    // removed at the end. The checks in between have to stay EXPECT, as a failed ASSERT would
    // return early and skip the removal.
    HostListener host;
    for (auto* r : list)
        r->get_parameter()->addListener (&host);

    list[0]->float_parameter->setValueNotifyingHost (0.9f);
    list[1]->float_parameter->setValueNotifyingHost (0.9f);
    root.chain->HOST_PARAM_update_from_host (false, true);
    host.changes.clear();

    list[1]->master_position = 50; // its knob is no longer there: the host hears 0
    root.live (at).SG_GUI_POS_CURRENT_IN = 0.125f;
    root.chain->HOST_PARAM_update_all_values_after_preset_Load();

    EXPECT_FLOAT_EQ (list[0]->float_parameter->get(), 12.5f);
    EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_CURRENT_IN, 0.125f);
    EXPECT_FLOAT_EQ (list[1]->float_parameter->get(), 0.0f);
    EXPECT_EQ (host.changes.size(), 2u);
    for (auto* r : list)
        r->get_parameter()->removeListener (&host);
}

TEST (HostParamAfterLoad, MarksEveryNodeForTheKnobFeedAndRefreshesThePanel)
{
    Root root;
    root.add ({ 1, 0, 1, "A", 7, 0.0f, 0 });
    root.add ({ 2, 0, -1, "B", 7, 0.0f, 0 });
    root.build();
    // These three start away from the values expected below, so the checks cannot pass on fields
    // the step left alone.
    root.chain->warm_up_pulses_left = 0;
    root.chain->warm_up_timer = 0.5;
    root.chain->active_list_time = 1234;

    root.chain->HOST_PARAM_update_all_values_after_preset_Load();

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (root.live (i).changed);
        EXPECT_TRUE (root.live (i).morph_changed);
    }
    Posts posts { root.take_posts() };
    ASSERT_EQ (posts.count (code_panel_refresh), 1);
    const auto* p = posts.first (code_panel_refresh);
    EXPECT_EQ (p->id0, -1);
    EXPECT_EQ (p->id3, -1);
    EXPECT_EQ (p->payload, nullptr);
    EXPECT_EQ (root.chain->warm_up_pulses_left, 3);
    EXPECT_DOUBLE_EQ (root.chain->warm_up_timer, 0.017);
    EXPECT_EQ (root.chain->active_list_time, 0u);
}

TEST (HostParamBeforeLoad, UnlockedKnobsReturnToTheirDefaults)
{
    struct Case
    {
        int lock_mode;
        int lock_group;
        bool reset;
    };
    // The same group can be kept under one mode and reset under another: group 4 resets in mode 1
    // but stays in mode 2. Modes -1 and 5 reset even group 0, which mode 0 keeps.
    const Case cases[] = {
        { -1, 0, true }, { 0, 0, false }, { 0, 3, false }, { 0, 1, true },  { 1, 3, false },
        { 1, 4, true },  { 2, 4, false }, { 2, 7, true },  { 2, 6, false }, { 5, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.lock_mode) + ", group " + std::to_string (c.lock_group));
        Root root;
        const int f = root.add ({ 1, 0, 1, "LEVEL", 7, 0.4f, 0 });
        const int ch = root.add ({ 2, 0, 2, "MODE", 71, 0.6f, 0 });
        root.build();
        root.chain->value_lock_mode = c.lock_mode;
        for (int at : { f, ch })
        {
            // Only the master copy gets the group, so the step has to look it up there, also when
            // it decides about the live node.
            root.master (at).SG_VPG[KALB_VPG_LOCK] = c.lock_group;
            for (SG_DATA* d : { &root.live (at), &root.master (at) })
                d->SG_GUI_POS_CURRENT_IN = d->SG_GUI_POS_CURRENT_OUT = d->SG_GUI_POS_FOLLOW_OUT = 0.9f;
        }

        root.chain->HOST_PARAM_init_all_values_before_preset_Load();

        for (SG_DATA* d : { &root.live (f), &root.master (f) })
        {
            EXPECT_FLOAT_EQ (d->SG_GUI_POS_CURRENT_IN, c.reset ? 0.4f : 0.9f);
            EXPECT_FLOAT_EQ (d->SG_GUI_POS_CURRENT_OUT, 0.9f) << "a float keeps its outputs";
        }
        for (SG_DATA* d : { &root.live (ch), &root.master (ch) })
        {
            EXPECT_FLOAT_EQ (d->SG_GUI_POS_CURRENT_IN, c.reset ? 0.6f : 0.9f);
            EXPECT_FLOAT_EQ (d->SG_GUI_POS_CURRENT_OUT, c.reset ? 0.6f : 0.9f);
            EXPECT_FLOAT_EQ (d->SG_GUI_POS_FOLLOW_OUT, c.reset ? 0.6f : 0.9f);
        }
    }
}

TEST (HostParamBeforeLoad, UserLockKeepsTheKnobsMarkedInTheLockFile)
{
    ostrel_test::ScopedTestHome home;
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const juce::File lockFile (folder + "userlock.txt");

    Root root;
    for (int i = 0; i < 3; ++i)
        root.add ({ 1 + i, 0, i, "K", 7, 0.25f, 0 });
    root.build();
    root.chain->value_lock_mode = 3;

    // Has to run before each step: the first step puts position 1 back to its default 0.25, and
    // the second must start from moved knobs again.
    auto move_all = [&root] {
        for (int i = 0; i < 3; ++i)
            root.live (i).SG_GUI_POS_CURRENT_IN = 0.75f;
    };

    // Positions 0 and 2 are locked.
    ASSERT_TRUE (lockFile.replaceWithText ("101", false, false, nullptr));
    move_all();
    // Each character stands for a master list position, 1 for keep and 0 for reset: position 1
    // falls back to 0.25, its neighbours stay at 0.75.
    root.chain->HOST_PARAM_init_all_values_before_preset_Load();
    EXPECT_FLOAT_EQ (root.live (0).SG_GUI_POS_CURRENT_IN, 0.75f);
    EXPECT_FLOAT_EQ (root.live (1).SG_GUI_POS_CURRENT_IN, 0.25f);
    EXPECT_FLOAT_EQ (root.live (2).SG_GUI_POS_CURRENT_IN, 0.75f);

    // A missing file is made with every flag set, so nothing is reset.
    ASSERT_TRUE (lockFile.deleteFile());
    move_all();
    root.chain->HOST_PARAM_init_all_values_before_preset_Load();
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (root.live (i).SG_GUI_POS_CURRENT_IN, 0.75f);
    EXPECT_EQ (lockFile.loadFileAsString(), juce::String::repeatedString ("1", 256));
}
} // namespace

// After every load the panel gets the value text of each knob that shows one ("+" and "*" labels,
// choices), also when it is the text it got last time (the panel may hold another since).
TEST (HostParamAfterLoad, SendsTheValueTextOfEveryKnobThatShowsOne)
{
    constexpr int code_master_label = kPostLabelValue;
    Root root;
    const int plus = root.add ({ 1, 0, 1, "+DRIVE", 7, 0.0f, 0 });
    const int star = root.add ({ 2, 0, 2, "*TONE", 7, 0.0f, 0 });
    const int choice = root.add ({ 3, 0, 3, "MODE", 71, 0.0f, 0 });
    const int plain = root.add ({ 4, 0, 4, "PLAIN", 7, 0.0f, 0 });
    root.build();
    // The values are the same on every pass, so a sender that skips unchanged texts would fail
    // from the second load on.
    for (int load = 0; load < 30; ++load)
    {
        SCOPED_TRACE ("load " + std::to_string (load + 1));
        root.live (plus).SG_GUI_POS_CURRENT_IN = 0.25f;
        root.live (star).SG_GUI_POS_CURRENT_IN = 0.5f;
        root.chain->HOST_PARAM_update_all_values_after_preset_Load (load % 2 == 1);
        Posts posts { root.take_posts() };
        // Keyed by i0, the master list position. A second post for a knob would replace the first,
        // so this shows which knobs were sent, not how often.
        std::map<int, const COMMAND_POST*> labels;
        for (const auto* r : posts.records)
            if (r->code == code_master_label)
                labels[r->i0] = r;
        // These have to be ASSERT: operator[] on a missing key yields a null pointer, which would
        // be dereferenced below.
        ASSERT_EQ (labels.size(), 3u);
        ASSERT_EQ (labels.count (plus), 1u);
        ASSERT_EQ (labels.count (star), 1u);
        EXPECT_EQ (labels.count (choice), 1u);
        EXPECT_EQ (labels.count (plain), 0u);
        EXPECT_EQ (labels[plus]->i1, 0);
        EXPECT_EQ (labels[star]->i1, 1) << "a \"*\" label is marked as the knob feed marks it";
        juce::String text;
        UNIT_get_LABEL (false, text, 7, 0.25f);
        EXPECT_EQ (juce::String::fromUTF8 (labels[plus]->text), text);
    }
}

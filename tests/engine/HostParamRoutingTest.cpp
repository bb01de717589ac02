// Host values reach the master knobs and their live nodes once per block.

#include "HostParamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using host_param_test::Knob;
using host_param_test::Posts;
using host_param_test::Root;

namespace
{
// Sets parameters the way a host does, routes them with HOST_PARAM_update_from_host as a block
// would, and checks where each value lands: last_value in its record, the master copy, the live
// node and, for the flux scale choice, a post. The call's first argument forces values that have
// not changed, the second is the transport state. Knobs have to be added before the records are
// built, and several tests give a node an unlikely start value so that a write can be told from no
// write.
constexpr int code_flux_scale = kPostFluxScale;

// A root with one float knob at level 1 and one choice knob (four choices) at level 2.
struct TwoKnobs : ::testing::Test
{
    // The order of these members matters, as C++ initialises them from top to bottom: the knobs go
    // into root first, build makes records from them, and record_at can then find them. It returns
    // null for a position without a record, so both knobs must get one.
    Root root;
    int level_knob = root.add ({ 1, 0, 3, "LEVEL", 7, 0.0f, 0 });
    int mode_knob = root.add ({ 2, 0, 4, "MODE", 71, 0.0f, 0 });
    std::vector<KALB_HOST_PARAM*>& list = root.build();
    KALB_HOST_PARAM& level = *root.record_at (level_knob);
    KALB_HOST_PARAM& mode = *root.record_at (mode_knob);
};

TEST_F (TwoKnobs, HostAutomationMovesTheMasterAndItsLiveNode)
{
    level.float_parameter->setValueNotifyingHost (0.25f);
    root.chain->prepare_request = false;
    root.live (level_knob).value_set = true;

    root.chain->HOST_PARAM_update_from_host (false, false);

    EXPECT_FLOAT_EQ (root.master (level_knob).SG_GUI_POS_CURRENT_IN, 0.25f);
    const auto& live = root.live (level_knob);
    EXPECT_FLOAT_EQ (live.SG_GUI_POS_CURRENT_IN, 0.25f);
    EXPECT_FLOAT_EQ (live.SGC_GUI_CURRENT_IN[SG_PORT_IN], 0.25f);
    EXPECT_FALSE (live.value_set);
    EXPECT_TRUE (root.chain->prepare_request);
    EXPECT_FLOAT_EQ (level.last_value, 0.25f);
}

// Assigning to the parameter takes a value of its 0..100 range, while knobs hold 0..1, so 62.5 has
// to arrive as 0.625.
TEST_F (TwoKnobs, HostSetValueOnTheFloatScaleArrivesNormalised)
{
    *level.float_parameter = 62.5f; // the host's own 0..100 value
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_FLOAT_EQ (root.live (level_knob).SG_GUI_POS_CURRENT_IN, 0.625f);
}

// Without force, routing compares the host's value with last_value and not with the knob, so a
// knob moved on the panel stays at 0.9 until the host value changes or a caller forces the old
// 0.5.
TEST_F (TwoKnobs, UnchangedValuesAreRoutedAgainOnlyWhenForced)
{
    level.float_parameter->setValueNotifyingHost (0.5f);
    root.chain->HOST_PARAM_update_from_host (false, false);

    // The panel moves the knob; an unchanged host value leaves it there.
    root.live (level_knob).SG_GUI_POS_CURRENT_IN = 0.9f;
    root.master (level_knob).SG_GUI_POS_CURRENT_IN = 0.9f;
    root.chain->prepare_request = false;
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_FLOAT_EQ (root.live (level_knob).SG_GUI_POS_CURRENT_IN, 0.9f);
    EXPECT_FALSE (root.chain->prepare_request);

    root.chain->HOST_PARAM_update_from_host (true, false);
    EXPECT_FLOAT_EQ (root.live (level_knob).SG_GUI_POS_CURRENT_IN, 0.5f);
    EXPECT_FLOAT_EQ (root.master (level_knob).SG_GUI_POS_CURRENT_IN, 0.5f);
    EXPECT_FLOAT_EQ (root.live (mode_knob).SG_GUI_POS_CURRENT_IN, 0.0f) << "forced: the choice at 0 too";
}

TEST_F (TwoKnobs, FirstRoutingSendsEveryValueZeroIncluded)
{
    // A host that sets a knob fully down before the first block (automation at its bottom, a
    // project restored value by value) must be heard: 0 is routed like any other first value.
    root.live (level_knob).SG_GUI_POS_CURRENT_IN = 0.7f;
    root.live (mode_knob).SG_GUI_POS_CURRENT_IN = 0.7f;
    mode.choice_parameter->setValueNotifyingHost (1.0f);

    // The level parameter still has its 0 here, so a record that started out as if 0 had been sent
    // would see no change and leave the knob at 0.7.
    root.chain->HOST_PARAM_update_from_host (false, false);

    EXPECT_FLOAT_EQ (root.live (level_knob).SG_GUI_POS_CURRENT_IN, 0.0f) << "host value 0 reaches the knob";
    EXPECT_FLOAT_EQ (level.last_value, 0.0f);
    EXPECT_FLOAT_EQ (root.live (mode_knob).SG_GUI_POS_CURRENT_IN, 1.0f);

    // Once routed, an unchanged 0 is left alone like any unchanged value.
    root.live (level_knob).SG_GUI_POS_CURRENT_IN = 0.7f;
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_FLOAT_EQ (root.live (level_knob).SG_GUI_POS_CURRENT_IN, 0.7f);
}

TEST (HostParamRouting, ChoiceIndexGivesItsStepValue)
{
    struct Case
    {
        int code;
        float host_value; // normalised, as a host sets it
        float routed;
    };
    // The host's value picks index round (value * (count - 1)), which is routed as index / (count
    // - 1): with four choices 0.4 gives 1.2, index 1 and 1/3, while 0.6 gives 1.8, index 2 and
    // 2/3. A single choice would divide by zero, so it has a fixed result.
    const Case cases[] = {
        { 71, 1.0f, 1.0f },                // index 3 of 4
        { 71, 1.0f / 3.0f, 1.0f / 3.0f },  // index 1 of 4
        { 71, 0.4f, 1.0f / 3.0f },         // the host's value snaps to an index
        { 71, 0.6f, 2.0f / 3.0f },
        { 11, 1.0f, 1.0f },                // two choices: on
        { 100, 0.25f, 256.0f / 1023.0f },  // 1024 choices: index round (255.75)
        { 105, 0.0f, 1.0f },               // a single choice always routes 1
        { 105, 0.3f, 1.0f },
    };
    for (const auto& c : cases)
    {
        Root root;
        const int at = root.add ({ 1, 0, 1, "CHOICE", c.code, 0.0f, 0 });
        auto& list = root.build();
        root.live (at).SG_GUI_POS_CURRENT_IN = -1.0f;
        list[0]->get_parameter()->setValueNotifyingHost (c.host_value);
        root.chain->HOST_PARAM_update_from_host (true, false);
        EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, c.routed) << "code " << c.code << " at " << c.host_value;
    }
}

// Without a count there are no steps to choose from, so the host's 0.8 turns into 0. The live node
// starts at 0.6 to show that this 0 is really written.
TEST (HostParamRouting, MultiButtonWithoutCountRoutesZero)
{
    Root root;
    const int at = root.add ({ 1, 0, 1, "BUTTONS", 51, 0.0f, 0 });
    auto& list = root.build();
    list[0]->get_parameter()->setValueNotifyingHost (0.8f);
    root.live (at).SG_GUI_POS_CURRENT_IN = 0.6f;
    root.chain->HOST_PARAM_update_from_host (true, false);
    EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 0.0f);
}

// Level -1 stops at the master copy: the live node keeps its 0, and with nothing changed there
// prepare_request stays down.
TEST (HostParamRouting, KnobsOnANegativeLevelMoveOnlyTheMasterCopy)
{
    Root root;
    const int at = root.add ({ -1, 0, 1, "SLOT KNOB", 7, 0.0f, 0 });
    auto& list = root.build();
    root.chain->prepare_request = false;
    list[0]->get_parameter()->setValueNotifyingHost (0.4f);
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_CURRENT_IN, 0.4f);
    EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_CURRENT_IN, 0.0f);
    EXPECT_FALSE (root.chain->prepare_request);
}

TEST (HostParamRouting, RecordWhosePositionNoLongerHoldsAKnobIsSkipped)
{
    Root root;
    root.add ({ 1, 0, 1, "A", 7, 0.0f, 0 });
    const int b = root.add ({ 2, 0, 2, "B", 7, 0.0f, 0 });
    auto& list = root.build();
    // Position 99 lies past the end of the two-knob list, so routing has to check it before use,
    // and one stale record must not keep the next from being routed.
    list[0]->master_position = 99;
    for (auto* r : list)
        r->get_parameter()->setValueNotifyingHost (0.3f);
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_FLOAT_EQ (root.live (0).SG_GUI_POS_CURRENT_IN, 0.0f);
    EXPECT_FLOAT_EQ (root.live (b).SG_GUI_POS_CURRENT_IN, 0.3f);
    EXPECT_FLOAT_EQ (list[0]->last_value, 0.3f) << "the value is still taken";
}

TEST (HostParamRouting, FluxScaleChoicePostsTheScaleAndTheCentreNote)
{
    struct Case
    {
        float centre;
        // The centre times 127, rounded and held within 0..127: 0.25 gives 31.75 and so 32, -0.2
        // gives 0 and 3.0 gives 127.
        int note;
    };
    // The note rounds to the nearest of 128 steps.
    const Case cases[] = { { 0.25f, 32 }, { 60.0f / 127.0f, 60 }, { 1.0f, 127 }, { 0.0f, 0 },
                           { 1.0f / 127.0f, 1 }, { -0.2f, 0 }, { 3.0f, 127 } };
    for (const auto& c : cases)
    {
        Root root;
        // An excluded working copy comes first; the note is read from the knob after it.
        const int copy = root.add ({ 16, 0, -1, "CENTER NOTE COPY", 3, 0.0f, 0 });
        root.master (copy).excluded = true;
        // If the copy were read, every row would post 114, from 0.9 * 127 = 114.3, a note no row
        // expects.
        root.master (copy).SG_GUI_POS_CURRENT_IN = 0.9f;
        const int centre = root.add ({ 16, 0, -1, "CENTER NOTE", 3, 0.0f, 0 });
        const int scale = root.add ({ 17, 0, 21, "SCALE", 50, 0.0f, 0 });
        root.build();
        root.master (centre).SG_GUI_POS_CURRENT_IN = c.centre;
        root.record_at (scale)->get_parameter()->setValueNotifyingHost (0.57f);
        root.chain->HOST_PARAM_update_from_host (false, false);

        Posts posts { root.take_posts() };
        ASSERT_EQ (posts.count (code_flux_scale), 1) << c.centre;
        const auto* p = posts.first (code_flux_scale);
        EXPECT_EQ (p->i1, c.note) << c.centre;
        EXPECT_EQ (p->i0, root.chain->get_OSTREL_Scale());
        EXPECT_EQ (p->i2, 0);
        EXPECT_EQ (p->payload, nullptr);
        EXPECT_EQ (p->text, nullptr);
        EXPECT_FALSE (p->sender);
    }
}

TEST (HostParamRouting, FluxScalePostNeedsTheChoiceKnobAtLevel17Generator0)
{
    struct Case
    {
        int level, generator, code;
        int posts;
    };
    // Each row after the first changes one thing, the code, the generator or the level, so each
    // condition is shown to be needed by itself.
    const Case cases[] = {
        { 17, 0, 50, 1 },
        { 17, 0, 7, 0 },  // a float knob there posts nothing
        { 17, 1, 50, 0 },
        { 16, 0, 50, 0 },
    };
    for (const auto& c : cases)
    {
        Root root;
        root.add ({ c.level, c.generator, 1, "K", c.code, 0.0f, 0 });
        auto& list = root.build();
        list[0]->get_parameter()->setValueNotifyingHost (0.5f);
        root.chain->HOST_PARAM_update_from_host (false, false);
        Posts posts { root.take_posts() };
        EXPECT_EQ (posts.count (code_flux_scale), c.posts) << c.level << "/" << c.generator << " code " << c.code;
        // Without a centre-note knob the note is 0.
        if (c.posts == 1)
        {
            EXPECT_EQ (posts.first (code_flux_scale)->i1, 0);
        }
    }
}

TEST (HostParamRouting, MorphSourcesCountHostChangesWhileTheShapeEditorIsOpen)
{
    struct Case
    {
        const char* label;
        bool editor_open;
        int counter; // -1: none counted
    };
    // The digit n after the name counts in slot n - 1, in either letter case: 3 counts in slot 2
    // and 8 in slot 7. The digits 0 and 9 and a missing digit lie outside the eight slots and must
    // count nowhere.
    const Case cases[] = {
        { "SRC:MORPHMENUSRC3:", true, 2 },
        { "SRC:morphmenusrc8:X", true, 7 },
        { "SRC:MORPHMENUSRC3:", false, -1 },
        { "SRC:MORPHMENUSRC9:", true, -1 },
        { "SRC:MORPHMENUSRC0:", true, -1 },
        { "SRC:MORPHMENUSRC:", true, -1 },
    };
    for (const auto& c : cases)
    {
        Root root;
        root.add ({ 1, 0, 1, c.label, 7, 0.0f, 0 });
        auto& list = root.build();
        root.chain->shape_editor_open = c.editor_open;
        list[0]->get_parameter()->setValueNotifyingHost (0.5f);
        root.chain->HOST_PARAM_update_from_host (false, false);
        list[0]->get_parameter()->setValueNotifyingHost (0.6f);
        root.chain->HOST_PARAM_update_from_host (false, false);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (root.chain->morph_source_counters[k], k == c.counter ? 2 : 0) << c.label << " counter " << k;
    }
}

// Digit 2 would mean slot 1 for a float; with code 71 the knob is a choice and the slot stays at 0
// even with the editor open.
TEST (HostParamRouting, ChoiceKnobsDoNotCountAsMorphSources)
{
    Root root;
    root.add ({ 1, 0, 1, "SRC:MORPHMENUSRC2:", 71, 0.0f, 0 });
    auto& list = root.build();
    root.chain->shape_editor_open = true;
    list[0]->get_parameter()->setValueNotifyingHost (1.0f);
    root.chain->HOST_PARAM_update_from_host (false, false);
    EXPECT_EQ (root.chain->morph_source_counters[1], 0);
}

TEST (HostParamMorph, ReadsAndRoutesTheFloatOfAMasterPosition)
{
    Root root;
    const int a = root.add ({ 1, 0, 1, "MORPH", 7, 0.0f, 0 });
    const int b = root.add ({ 2, 0, 2, "MODE", 71, 0.0f, 0 });
    // 0.5 is the answer when there is no float to read: before the records exist, for a choice and
    // for a position without a record.
    EXPECT_FLOAT_EQ (root.chain->get_HOST_PARAM_shape_morph (a), 0.5f) << "no list yet";

    root.build();
    root.record_at (a)->float_parameter->setValueNotifyingHost (0.8f);
    // More than a read: this call also routes. No HOST_PARAM_update_from_host runs in this test,
    // yet the live node, the master copy and last_value hold 0.8 afterwards.
    EXPECT_FLOAT_EQ (root.chain->get_HOST_PARAM_shape_morph (a), 0.8f);
    EXPECT_FLOAT_EQ (root.live (a).SG_GUI_POS_CURRENT_IN, 0.8f);
    EXPECT_FLOAT_EQ (root.master (a).SG_GUI_POS_CURRENT_IN, 0.8f);
    EXPECT_FLOAT_EQ (root.record_at (a)->last_value, 0.8f);

    EXPECT_FLOAT_EQ (root.chain->get_HOST_PARAM_shape_morph (b), 0.5f) << "a choice has no float";
    EXPECT_FLOAT_EQ (root.chain->get_HOST_PARAM_shape_morph (7), 0.5f) << "no record there";
}

TEST (HostParamRouting, UnchangedValuesDoNoTreeWork)
{
    // Without a change no knob is touched and nothing is posted, block after block.
    Root root;
    for (int i = 0; i < 40; ++i)
        root.add ({ 1 + i, 0, i, "K", i % 2 == 0 ? 7 : 71, 0.0f, 0 });
    // The one knob here whose routing posts, so a needless second routing would show in the queue.
    root.add ({ 17, 0, 99, "SCALE", 50, 0.0f, 0 });
    root.build();
    // The first routing sends every value, so it is done and its posts are set aside before the
    // unchanged blocks start.
    root.chain->HOST_PARAM_update_from_host (true, false);
    Posts discarded { root.take_posts() };
    root.chain->prepare_request = false;
    for (int block = 0; block < 100; ++block)
        root.chain->HOST_PARAM_update_from_host (false, true);
    Posts posts { root.take_posts() };
    EXPECT_TRUE (posts.records.empty());
    EXPECT_FALSE (root.chain->prepare_request);
}
} // namespace

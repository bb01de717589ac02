// The front panel's element model: list taking, updates and echoes, hide and show links, visual
// tables, value texts, edits per mode and link kind, step snapping, button grids, the lock file
// and the preference table.

#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "files/DataFolders.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace panel_model_test
{
// Returns a raw pointer that the caller must hand on to a list; once the panel takes that list it
// owns the element. strncpy writes at most kTextSize - 1 characters, so a longer label is cut and
// the last byte stays as the constructor left it. The link number goes into preset_index, which
// H(n) and S(n) in a switch's label are matched against.
FFX_Element* element (int kind, const char* label, int link_number = -1)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->preset_index = link_number;
    return e;
}

// Every ramp has the same single segment, so two ramps of equal speed have equal content at
// different addresses. The speed is what tells them apart in the tests. The receiver takes over
// the pointer: either an element's curve field or the update call.
KALB_SHAPE_Store* ramp (float speed = 1.0f)
{
    auto* s = new KALB_SHAPE_Store();
    s->add_segment_abcdef (0.0, 0.0, 50000.0, 50000.0, 64.0, 100000.0);
    s->speed = speed;
    return s;
}

/// Records the gestures and values a host sees.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    std::vector<juce::String> events;
    void parameterValueChanged (int, float v) override { events.push_back ("value " + juce::String (v, 3)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    // Matches whole strings, so counting "begin" or "end" is not disturbed by the "value ..."
    // entries in the same list.
    int count (const juce::String& what) const { return (int) std::count (events.begin(), events.end(), what); }
};

/// A panel with host links: link 0 a float parameter, link 1 a choice of five.
struct PanelFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KALB_OPENGL_FINAL_FX> panel = std::make_unique<KALB_OPENGL_FINAL_FX>();
    std::vector<KALB_HOST_PARAM*> links;
    HostListener float_events, choice_events;

    void SetUp() override
    {
        auto* f = new KALB_HOST_PARAM();
        // The range of 0 to 100 keeps the normalised and the real value apart: an edit to 0.5 must
        // read back as 50 from get().
        f->float_parameter = new juce::AudioParameterFloat ("p0", "Gain", 0.0f, 100.0f, 0.0f);
        f->float_parameter->addListener (&float_events);
        auto* c = new KALB_HOST_PARAM();
        c->choice = true;
        c->choice_parameter = new juce::AudioParameterChoice ("p1", "Mode", juce::StringArray { "A", "B", "C", "D", "E" }, 0);
        c->choice_parameter->addListener (&choice_events);
        links = { f, c };
    }

    void TearDown() override
    {
        // The panel goes first because its destructor ends a gesture left open and reaches the
        // links through HOST_PARAMS. Deleting the links earlier would leave it with dangling
        // pointers.
        panel.reset();
        for (auto* l : links)
            delete l;
    }

    // Copies the pointers into a new heap list and passes it to the panel, which owns the list and
    // its elements from then on. A test may keep its own element pointers only until the next
    // take. A failed ASSERT_TRUE leaves just this helper, not the calling test.
    void take (std::vector<FFX_Element*> elements)
    {
        ASSERT_TRUE (panel->set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (elements)));
        panel->HOST_PARAMS = &links;
    }

    // Returns what was queued since the last call, so a test calls it once to discard earlier
    // posts and again after the edit it checks. Each post is copied before it is freed, which
    // keeps code, f0 and i0 readable afterwards.
    std::vector<std::pair<int, COMMAND_POST>> posts()
    {
        std::vector<COMMAND_POST*> out;
        panel->fill_all_posts (&out);
        std::vector<std::pair<int, COMMAND_POST>> result;
        for (auto* r : out)
        {
            result.emplace_back (r->code, *r);
            COMMAND_POST_free (&r);
        }
        return result;
    }

    // Takes the posts out of the queue just as posts() does. For one edit, call either this or
    // posts(), since the second call would find nothing.
    std::vector<int> codes()
    {
        std::vector<int> c;
        for (auto& p : posts())
            c.push_back (p.first);
        return c;
    }
};
} // namespace panel_model_test

using namespace panel_model_test;

// Pins the limit from both sides: 255 elements are taken and 256 refused. The different labels
// prove that the refused list left the old elements in place, which the equal size alone would not
// show if the list had been cut to 255.
TEST_F (PanelFixture, ListsUpTo255AreTakenLargerOnesFreedAndTheOldListKept)
{
    std::vector<FFX_Element*> full;
    for (int i = 0; i < 255; ++i)
        full.push_back (element (17, "Knob"));
    take (full);
    EXPECT_EQ (panel->FFX_ALL_ELEMENTS.size(), 255u);

    auto* overfull = new FFX_Element_List();
    for (int i = 0; i < 256; ++i)
        overfull->push_back (element (17, "Other"));
    EXPECT_FALSE (panel->set_FFX_List_And_Rebuilt_OPENGL (overfull)) << "freed whole (the leak checker sees it)";
    EXPECT_EQ (panel->FFX_ALL_ELEMENTS.size(), 255u);
    EXPECT_STREQ (panel->FFX_ALL_ELEMENTS[0]->label, "Knob");

    EXPECT_FALSE (panel->set_FFX_List_And_Rebuilt_OPENGL (nullptr));

    // An empty list replaces the old one and clears the link tables.
    take ({ element (23, "On:H(1)"), element (9, "Curve", 1) });
    // The outer index is the switch's list position and the entries are the positions of its
    // targets, not their link numbers. Here position and number happen to be both 1.
    EXPECT_EQ (panel->HIDE_LINKS[0], std::vector<int> { 1 });
    take ({});
    EXPECT_TRUE (panel->FFX_ALL_ELEMENTS.empty());
    EXPECT_TRUE (panel->HIDE_LINKS[0].empty());
    EXPECT_EQ (panel->FFX_SHORT_SHAPES[0], nullptr);
}

TEST_F (PanelFixture, NullElementsAndLabelsWithoutTerminatorAreHarmless)
{
    auto* unterminated = element (23, "");
    // Overwrites the whole array including its last byte, so any strlen or strcmp on the label
    // would run past it unless the panel writes a terminator when it takes the list.
    std::memset (unterminated->label, 'A', sizeof (unterminated->label));
    take ({ nullptr, unterminated, element (17, "Knob") });
    panel->update_HIDE_SHOW_FFX();
    panel->update_VISUAL_DST_SRC();
    panel->set_FFX_Label_Value (0, "x", true);
    // The test keeps no pointer to the ramp or the animation, so the call has to take them over
    // even though slot 0 holds no element.
    panel->set_FFX_UPDATE_OPENGL (0, 1, 1, 1, 0.5f, 0.5f, 0.5f, false, ramp(), new KALB_KNOB_ANIMATION());
    EXPECT_FALSE (panel->_____Set_Parameter_from_GUI (false, true, 0, 0, 0.5f));
    EXPECT_EQ (std::strlen (panel->FFX_ALL_ELEMENTS[1]->label), 127u) << "terminated inside its 128 bytes";
}

TEST_F (PanelFixture, HideAndShowLinksSetTheActiveFlags)
{
    // 0 hides link number 5; 1 shows it; 2 also shows 6; elements 3 (kind 17) and 4 (kind 17, number 6).
    take ({ element (23, "Hide:H(5)"), element (23, "Show:S(5)"), element (23, "Show 6:S(6)"),
            element (17, "Target", 5), element (17, "Other", 6), element (1, "Back", 5) });
    // Both switches name link number 5, carried by the elements at positions 3 and 5. The kind 1
    // element is listed too, although its active flag does not follow the links.
    EXPECT_EQ (panel->HIDE_LINKS[0], (std::vector<int> { 3, 5 }));
    EXPECT_EQ (panel->SHOW_LINKS[1], (std::vector<int> { 3, 5 }));

    // Sends the same number as value, output and live value with a constant 16, 16, 1 grid, so the
    // value is all that changes between calls.
    auto set = [this] (int pos, float v) { panel->set_FFX_UPDATE_OPENGL (pos, 16, 16, 1, v, v, v, false, nullptr, nullptr); };
    // Show links override hide links: a show-linked element is active exactly while a show link is on.
    EXPECT_FALSE (panel->FFX_ACTIVE[3]);
    set (1, 1.0f);
    EXPECT_TRUE (panel->FFX_ACTIVE[3]);
    set (0, 1.0f);
    // The hide state is kept in its own table even while a show link overrides it. FFX_ACTIVE
    // holds the combined result, so turning the show switch off at the next step makes the element
    // inactive.
    EXPECT_TRUE (panel->HIDE_FFX[3]);
    EXPECT_TRUE (panel->FFX_ACTIVE[3]) << "a show link wins over a hide link";
    set (1, 0.0f);
    EXPECT_FALSE (panel->FFX_ACTIVE[3]);
    EXPECT_TRUE (panel->FFX_ACTIVE[5]) << "kind 1 is not governed by links";

    // Two show links on one element: active while either is on.
    take ({ element (23, "A:S(7)"), element (23, "B:S(7)"), element (9, "Curve", 7) });
    set (0, 0.0f), set (1, 0.0f);
    EXPECT_FALSE (panel->FFX_ACTIVE[2]);
    set (1, 1.0f);
    EXPECT_TRUE (panel->FFX_ACTIVE[2]);
    // The switch updated last is the one turned off. The flag must therefore come from all show
    // links of the target; taking just the latest update would wrongly make it inactive.
    set (0, 1.0f), set (1, 0.0f);
    EXPECT_TRUE (panel->FFX_ACTIVE[2]);

    // A hide link alone: the target is inactive while the switch is on.
    take ({ element (23, "H:H(3)"), element (11, "Display", 3) });
    set (0, 1.0f);
    EXPECT_FALSE (panel->FFX_ACTIVE[1]);
    // A switch need not be at exactly 0 to count as off: 0.2 already releases the target.
    set (0, 0.2f);
    EXPECT_TRUE (panel->FFX_ACTIVE[1]);
}

TEST_F (PanelFixture, CurveUpdatesKeepOrClampTheSpeedAndEchoesSpareTheDraggedKnob)
{
    auto* curve = element (10, "Morph");
    curve->curve = ramp (1.0f);
    auto* knob = element (17, "Gain");
    knob->host_param_index = 0;
    auto* choice = element (17, "Mode");
    choice->host_param_index = 1;
    take ({ curve, knob, choice });
    ASSERT_NE (panel->FFX_SHORT_SHAPES[0], nullptr);
    EXPECT_EQ (panel->FFX_SHORT_SHAPES[0]->segments.size(), 1u);

    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0, 0, 0, false, ramp (1.0f), nullptr);
    EXPECT_EQ (curve->curve->speed, 1.0f);
    // The speed limit applies to the element's own curve, which stops at 1000, while the entry in
    // FFX_SHORT_SHAPES keeps the 2500 it was given. Code reading a speed must know which of the
    // two it uses.
    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0, 0, 0, false, ramp (2500.0f), nullptr);
    EXPECT_EQ (curve->curve->speed, 1000.0f);
    EXPECT_EQ (panel->FFX_SHORT_SHAPES[0]->speed, 2500.0f);

    // The engine's echo of a dragged float knob moves only its outputs.
    knob->value = 0.3f;
    // DRAG_INDEX is a list position, not a host parameter index. While it names a float knob, an
    // update must not overwrite value, or the engine's late echo would pull the knob back from
    // where the user holds it.
    panel->DRAG_INDEX = 1;
    panel->set_FFX_UPDATE_OPENGL (1, 16, 16, 1, 0.9f, 0.8f, 0.7f, false, nullptr, nullptr);
    EXPECT_EQ (knob->value, 0.3f);
    EXPECT_EQ (knob->out_value, 0.8f);
    EXPECT_EQ (knob->live_value, 0.7f);
    panel->DRAG_INDEX = 2;
    panel->set_FFX_UPDATE_OPENGL (2, 16, 16, 1, 0.9f, 0.8f, 0.7f, false, nullptr, nullptr);
    EXPECT_EQ (choice->value, 0.9f) << "a choice link takes all three";
    // With no drag going on, the same update that was held back above now reaches value as well.
    panel->DRAG_INDEX = -1;
    panel->set_FFX_UPDATE_OPENGL (1, 16, 16, 1, 0.9f, 0.8f, 0.7f, false, nullptr, nullptr);
    EXPECT_EQ (knob->value, 0.9f);

    // Grid changes ask for layer 1; indices outside the list free their payloads and change nothing.
    panel->LAYER_DIRTY[1] = false;
    // The knob last had a 16, 16, 1 grid, so this is a real change. The layer flag is cleared just
    // before, so it can be set only by this call.
    panel->set_FFX_UPDATE_OPENGL (1, 8, 4, 3, 0.9f, 0.8f, 0.7f, false, nullptr, nullptr);
    EXPECT_TRUE (panel->LAYER_DIRTY[1]);
    EXPECT_EQ (knob->shape_count, 3);
    // Covers a negative index, the first one past this three-element list, both sides of the 255
    // limit and a far larger number. Each call gets a fresh ramp and animation because the call
    // consumes them.
    for (int pos : { -1, 3, 255, 256, 100000 })
        panel->set_FFX_UPDATE_OPENGL (pos, 1, 1, 1, 0, 0, 0, true, ramp(), new KALB_KNOB_ANIMATION());
}

TEST_F (PanelFixture, LiveFlagMarksOnceAndTrailsReachTheElement)
{
    take ({ element (17, "Knob") });
    panel->FFX_REDRAW[0] = false;
    KALB_KNOB_ANIMATION* trail = new KALB_KNOB_ANIMATION();
    // The panel interleaves the three arrays into trail_feed as position, value, strength for each
    // point. Point 0 fills entries 0 to 2 and point 1 entries 3 to 5, hence the expected run from
    // 0.1 to 0.6.
    trail->positions[0] = 0.1f, trail->values[0] = 0.2f, trail->strengths[0] = 0.3f;
    trail->positions[1] = 0.4f, trail->values[1] = 0.5f, trail->strengths[1] = 0.6f;
    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0.5f, 0.5f, 0.5f, true, nullptr, trail);
    EXPECT_TRUE (panel->LIVE_FLAG[0]);
    EXPECT_TRUE (panel->FFX_REDRAW[0]);
    const float expected[6] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (panel->FFX_ALL_ELEMENTS[0]->trail_feed[k], expected[k]) << k;
    panel->FFX_REDRAW[0] = false;
    // The value moves from 0.5 to 0.6, which would mark a knob that is not live. The redraw mark
    // came with the switch to live; further live updates leave it alone.
    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0.6f, 0.6f, 0.6f, true, nullptr, nullptr);
    EXPECT_FALSE (panel->FFX_REDRAW[0]) << "an animated knob draws live; its layer stays";
}

TEST_F (PanelFixture, RepeatedFeedOfAnUnchangedElementDrawsNothingAgain)
{
    auto* curve = element (10, "Morph");
    curve->curve = ramp (1.0f);
    take ({ curve, element (17, "Knob"), element (23, "Switch") });
    struct Step { int pos; float value; bool with_shape; bool marks; const char* what; };
    // The order matters: each second row repeats the row before it and relies on the state that
    // row left behind. The first shape counts as new because its speed is 2 while the element
    // started with 1.
    const Step steps[] = {
        { 0, 0.0f, true, true, "a new shape on a curve display" },
        { 0, 0.0f, true, false, "the same shape again" },
        { 1, 0.4f, false, true, "a new knob value" },
        { 1, 0.4f, false, false, "the same knob value again" },
        { 2, 1.0f, false, true, "a switch turned on" },
        { 2, 1.0f, false, false, "the switch still on" },
    };
    for (const auto& step : steps)
    {
        panel->FFX_REDRAW[(size_t) step.pos] = false;
        // Each shape step passes a newly allocated ramp, so "the same shape" has to be found by
        // comparing content. A comparison of pointers would mark the element every time.
        panel->set_FFX_UPDATE_OPENGL (step.pos, 16, 16, 1, step.value, step.value, step.value, false,
                                      step.with_shape ? ramp (2.0f) : nullptr, nullptr);
        EXPECT_EQ ((bool) panel->FFX_REDRAW[(size_t) step.pos], step.marks) << step.what;
    }
    EXPECT_EQ (panel->FFX_SHORT_SHAPES[0]->speed, 2.0f);
}

TEST_F (PanelFixture, ValueTextsAreCutOnACharacterAndPlusLabelsEmptyOnForce)
{
    take ({ element (17, "+Gain"), element (17, "Plain"), element (23, "+Switch") });
    const juce::String long_text = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100);
    panel->set_FFX_Label_Value (1, long_text.toRawUTF8(), false);
    // Each character takes two bytes in UTF-8. A cut at 127 bytes would split the 64th character,
    // so 63 whole ones remain: 63 * 2 = 126.
    EXPECT_EQ (std::strlen (panel->FFX_ALL_ELEMENTS[1]->value_text), 126u);
    EXPECT_STREQ (panel->FFX_ALL_ELEMENTS[1]->value_text_copy, panel->FFX_ALL_ELEMENTS[1]->value_text);

    panel->set_FFX_Label_Value (0, "3.5 dB", false);
    EXPECT_STREQ (panel->FFX_ALL_ELEMENTS[0]->value_text, "3.5 dB");
    EXPECT_TRUE (panel->LAYER_DIRTY[3]);
    // Forcing empties the shown text of a label that begins with +, but value_text_copy still gets
    // the new text. The two fields, equal after an unforced call, differ from here on.
    panel->set_FFX_Label_Value (0, "4.0 dB", true);
    EXPECT_STREQ (panel->FFX_ALL_ELEMENTS[0]->value_text, "") << "forced: emptied after setting";
    EXPECT_STREQ (panel->FFX_ALL_ELEMENTS[0]->value_text_copy, "4.0 dB");
    EXPECT_EQ (panel->VALUE_SHOW_TIME[0], 1.0f);
    panel->set_FFX_Label_Value (2, nullptr, false);
    EXPECT_EQ (panel->VALUE_SHOW_TIME[2], 3.0f) << "a switch keeps its text three times longer";
    panel->set_FFX_Label_Value (1, nullptr, true);
    EXPECT_EQ (panel->VALUE_SHOW_TIME[1], 0.0f);
    panel->set_FFX_Label_Value (7, "x", true); // outside the list
}

TEST_F (PanelFixture, VisualTablesLinkModulatorsAndResetOnANewList)
{
    auto* display = element (9, "Display:VISUAL:VISUALDST2:");
    auto* range = element (17, "Range:VISUAL:VISUALRNG2:");
    range->out_value = 0.25f;
    auto* lonely = element (17, "Offset:VISUAL:VISUALOFS7:");
    lonely->out_value = 0.75f;
    take ({ display, range, lonely });
    // Labels count from 1 and the tables from 0, so VISUALDST2 gives 1. VISUAL_SRC has two
    // meanings: for a destination it is its own number, for a modulator the list position of the
    // destination it drives, here 0 for the range knob.
    EXPECT_EQ (panel->VISUAL_SRC[0], 1) << "a destination keeps its own number";
    EXPECT_EQ (panel->VISUAL_DST[1], 1);
    EXPECT_EQ (panel->VISUAL_MODE[1], 1);
    EXPECT_EQ (panel->VISUAL_SRC[1], 0);
    // The first index is the element and the second the modulator's mode: 1 for RNG, 2 for OFS.
    // The range knob's out_value of 0.25 is therefore found in the display's row as well.
    EXPECT_EQ (panel->VISUAL_VALUES[0][1], 0.25f) << "the destination carries its modulator's value";
    EXPECT_EQ (panel->VISUAL_SRC[2], -1) << "no element carries destination 6";
    EXPECT_EQ (panel->VISUAL_VALUES[2][2], 0.75f);

    take ({ element (17, "Plain") });
    // Both entries held real links a moment ago, 0 and 0.25. Left in place, they would tie the
    // plain knob to elements that no longer exist; -1 stands for no link and no value.
    EXPECT_EQ (panel->VISUAL_SRC[1], -1);
    EXPECT_EQ (panel->VISUAL_VALUES[0][1], -1.0f);
}

TEST_F (PanelFixture, ClickFlashSettingsComeFromTheLastFlashSwitch)
{
    auto* a = element (23, "A");
    a->FFX_PARAM[24] = 1.0f;
    a->FFX_PARAM[26] = 0.1f;
    auto* b = element (23, "B");
    b->FFX_PARAM[24] = 1.0f;
    b->FFX_PARAM[26] = 0.3f;
    b->FFX_PARAM[32] = 1.0f;
    // Each channel is cut to a whole number, then masked: 300.7 becomes 300 and then 44 (0x2C),
    // 16.9 becomes 16 (0x10) and 255 stays 0xFF. Clamping or rounding would give another colour.
    // The top byte is 0xFF.
    b->colours[10][0] = 300.7f, b->colours[10][1] = 16.9f, b->colours[10][2] = 255.0f;
    take ({ a, b });
    EXPECT_EQ (panel->FLASH_SHAPE_A[1], 0.3f);
    EXPECT_TRUE (panel->FLASH_SHAPE_B_ON);
    EXPECT_EQ (panel->FLASH_COLOUR, 0xFF2C10FFu) << "300 masked with 0xFF is 0x2C";
    EXPECT_EQ (panel->FULL_REDRAW_COUNTDOWN, 17);
}

TEST (PanelSteps, ParameterFortyEightSnapsToEvenSteps)
{
    struct Case { float p48, in, out; };
    // At 0.05 values snap to the nearest quarter: 0.37 / 0.25 = 1.48 rounds to 1 and gives 0.25,
    // while 0.38 / 0.25 = 1.52 rounds to 2 and gives 0.5. At 0.03, 0.26 lands on 0.5, as half
    // steps would have it. At 0.02, 0 and 1 the value passes unchanged.
    const Case cases[] = {
        { 0.05f, 0.37f, 0.25f }, { 0.05f, 0.38f, 0.5f }, { 0.05f, 0.999f, 1.0f }, { 0.05f, 0.0f, 0.0f },
        { 0.05f, 0.13f, 0.25f }, { 0.03f, 0.26f, 0.5f }, { 0.02f, 0.37f, 0.37f }, { 1.0f, 0.37f, 0.37f },
        { 0.0f, 0.37f, 0.37f },
    };
    for (const auto& c : cases)
    {
        ostrel_test::ScopedTestHome home;
        juce::ScopedJuceInitialiser_GUI gui;
        KALB_OPENGL_FINAL_FX panel;
        juce::AudioParameterFloat p ("p0", "Gain", 0.0f, 1.0f, 0.0f);
        KALB_HOST_PARAM link;
        link.float_parameter = &p;
        // The parameter lives on the stack here, unlike in the fixture where it comes from new and
        // is left to the link. The link must not delete it, so ownership is switched off and the
        // pointer cleared before the scope ends.
        link.owns_parameter = false;
        std::vector<KALB_HOST_PARAM*> links { &link };
        auto* e = element (17, "Knob");
        e->host_param_index = 0;
        e->FFX_PARAM[48] = c.p48;
        panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { e });
        panel.HOST_PARAMS = &links;
        panel._____Set_Parameter_from_GUI (false, true, 0, 0, c.in);
        EXPECT_FLOAT_EQ (e->value, c.out) << c.p48 << " " << c.in;
        // The knob and the host parameter must both get the snapped value; the range of 0 to 1
        // lets them be compared directly.
        EXPECT_FLOAT_EQ (p.get(), c.out);
        link.float_parameter = nullptr;
    }
}

TEST_F (PanelFixture, EditsPostPerModeAndLinkKind)
{
    auto* knob = element (17, "+Gain:UPDATEALLPROC");
    knob->host_param_index = 0;
    auto* mode = element (17, "Mode");
    mode->host_param_index = 1;
    mode->out_value = 0.25f;
    take ({ knob, mode, element (17, "Unlinked") });
    // Discards whatever taking the list may have queued, so the exact code lists below hold only
    // posts from the edits.
    posts();

    // Without the to-host flag: 1068, then 1048, and nothing else moves.
    knob->value = 0.1f;
    // The second argument is the to-host flag and the fourth the edit mode: 1 starts a drag, 0
    // moves, 2 ends it and 3 resets. The result tells whether the label begins with + and is no
    // sign of success.
    EXPECT_TRUE (panel->_____Set_Parameter_from_GUI (false, false, 0, 1, 0.9f)) << "the label begins with +";
    EXPECT_EQ (codes(), (std::vector<int> { 1068, 1048 }));
    EXPECT_EQ (knob->value, 0.1f);
    EXPECT_TRUE (float_events.events.empty());

    // A float drag: 1049 with the start value, one gesture, 1051 at the end; mode 2 keeps the value.
    panel->EDIT_START_VALUE = 0.1f;
    panel->_____Set_Parameter_from_GUI (false, true, 0, 1, 0.4f);
    EXPECT_TRUE (links[0]->hold);
    panel->_____Set_Parameter_from_GUI (false, true, 0, 0, 0.5f);
    // The 0.9 sent with the end of the drag must be ignored. Both the knob and the host keep the
    // 0.5 of the last move, which is 50 in the parameter's range.
    panel->_____Set_Parameter_from_GUI (false, true, 0, 2, 0.9f);
    EXPECT_FALSE (links[0]->hold);
    EXPECT_EQ (knob->value, 0.5f) << "the end of a drag leaves the value";
    EXPECT_EQ (float_events.count ("begin"), 1);
    EXPECT_EQ (float_events.count ("end"), 1);
    EXPECT_NEAR (links[0]->float_parameter->get(), 50.0f, 1e-3f);
    auto p = posts();
    ASSERT_EQ (p.size(), 5u);
    EXPECT_EQ (p[1].first, 1049);
    EXPECT_EQ (p[1].second.f0, 0.1f);
    EXPECT_EQ (p[1].second.i0, 0);
    EXPECT_EQ (p[4].first, 1051);

    // A mode-3 reset of a float link sends no post; of a choice link 1050 (old output) and 1051.
    panel->_____Set_Parameter_from_GUI (false, true, 0, 3, 0.0f);
    EXPECT_EQ (codes(), (std::vector<int> { 1068 }));
    EXPECT_EQ (knob->value, 0.0f);
    // A reset is a complete gesture in one call, so begin and end are each seen once. With five
    // choices 0.5 means index 0.5 * 4 = 2. Post 1050 carries the old out_value of 0.25, and 1068
    // is absent for this label, which has neither + nor UPDATEALLPROC.
    panel->_____Set_Parameter_from_GUI (false, true, 1, 3, 0.5f);
    p = posts();
    ASSERT_EQ (p.size(), 2u);
    EXPECT_EQ (p[0].first, 1050);
    EXPECT_EQ (p[0].second.f0, 0.25f);
    EXPECT_EQ (p[1].first, 1051);
    EXPECT_EQ (links[1]->choice_parameter->getIndex(), 2);
    EXPECT_EQ (mode->value, 0.5f);
    EXPECT_EQ (choice_events.count ("begin"), 1);
    EXPECT_EQ (choice_events.count ("end"), 1);

    // Refusals and links that are missing.
    EXPECT_TRUE (panel->_____Set_Parameter_from_GUI (false, true, 0, 0, 0.5f));
    EXPECT_FALSE (panel->_____Set_Parameter_from_GUI (false, true, 2, 0, 0.5f)) << "no link: label result";
    EXPECT_FALSE (panel->_____Set_Parameter_from_GUI (false, true, -1, 0, 0.5f));
    EXPECT_FALSE (panel->_____Set_Parameter_from_GUI (false, true, 3, 0, 0.5f));
    // Without a link table the result is false even for a label that begins with +. This differs
    // from an element that merely has no link, where the label decides.
    panel->HOST_PARAMS = nullptr;
    EXPECT_FALSE (panel->_____Set_Parameter_from_GUI (false, true, 0, 0, 0.5f));
    panel->HOST_PARAMS = &links;
    // The knob stood at 0.5 from the edit above, so the 0 comes from this call. NaN fails every
    // ordinary comparison, so a clamp has to be written to catch it.
    panel->_____Set_Parameter_from_GUI (false, true, 0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (knob->value, 0.0f) << "NaN edits clamp";
}

TEST_F (PanelFixture, AGestureLeftOpenIsEndedWhenThePanelCloses)
{
    auto* knob = element (17, "Gain");
    knob->host_param_index = 0;
    take ({ knob });
    panel->_____Set_Parameter_from_GUI (false, true, 0, 1, 0.4f);
    EXPECT_TRUE (links[0]->hold);
    // Closes the panel while the links and the listener are still alive, so the closing gesture
    // can be observed. The reset in TearDown then finds an empty pointer and does nothing.
    panel.reset();
    EXPECT_FALSE (links[0]->hold);
    EXPECT_EQ (float_events.count ("begin"), 1);
    EXPECT_EQ (float_events.count ("end"), 1);
}

TEST (PanelButtons, GridCellsComeExtraRowFirstThenRowsBottomUp)
{
    FFX_Element e;
    e.x = 0.3f, e.y = 0.1f, e.w = 0.3f, e.h = 0.2f;
    std::strcpy (e.label, "Grid:H(2)");
    // Arguments are columns, rows, cells in the extra row and two margins. The caller owns the
    // vector and every cell in it; the unique_ptr frees just the vector, so the cells are deleted
    // one by one.
    std::unique_ptr<std::vector<FFX_Element*>> cells (KALB_OPENGL_FINAL_FX::get_Button_Sub_Element (&e, 3, 1, 2, 0.0f, 0.0f));
    ASSERT_NE (cells, nullptr);
    ASSERT_EQ (cells->size(), 5u);
    // Rows of 0.1: the extra row below, centred by half a cell.
    const float expected[5][2] = { { 0.35f, 0.2f }, { 0.45f, 0.2f }, { 0.3f, 0.1f }, { 0.4f, 0.1f }, { 0.5f, 0.1f } };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR ((*cells)[i]->x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR ((*cells)[i]->y, expected[i][1], 1e-6f) << i;
        EXPECT_NEAR ((*cells)[i]->w, 0.1f, 1e-6f);
        EXPECT_STREQ ((*cells)[i]->label, "Grid:H(2)");
        EXPECT_EQ ((*cells)[i]->curve, nullptr);
        EXPECT_EQ ((*cells)[i]->options[35], FFX_Element::kOptionUnset) << "the copy parses its own options";
        delete (*cells)[i];
    }
    // Margins shrink each cell by 0.35 of its size per unit on both sides.
    cells.reset (KALB_OPENGL_FINAL_FX::get_Button_Sub_Element (&e, 2, 2, 0, 1.0f, 0.0f));
    ASSERT_EQ (cells->size(), 4u);
    // A 2 by 2 grid has cells 0.3 / 2 = 0.15 wide. A margin of 1 takes 0.35 of that from each
    // side, leaving 0.3 of it, or 0.045, starting at 0.3 + 0.0525 = 0.3525.
    EXPECT_NEAR ((*cells)[0]->w, 0.15f * 0.3f, 1e-6f);
    EXPECT_NEAR ((*cells)[0]->x, 0.3f + 0.15f * 0.35f, 1e-6f);
    for (auto* c : *cells)
        delete c;
    // Zero columns, zero rows and negative counts have no cell size to work with. The last case
    // asks for 10,000,000,000 cells, more than a 32-bit int can hold, so the limit must be checked
    // without trusting a plain int product.
    for (auto bad : { std::make_tuple (0, 1, 0), std::make_tuple (3, 0, 0), std::make_tuple (-1, 2, 1),
                      std::make_tuple (100000, 100000, 0) })
        EXPECT_EQ (KALB_OPENGL_FINAL_FX::get_Button_Sub_Element (&e, std::get<0> (bad), std::get<1> (bad),
                                                                std::get<2> (bad), 0, 0),
                   nullptr);
}

TEST (PanelLockFile, WritingReplacesTheFileWithExactly256Bytes)
{
    ostrel_test::ScopedTestHome home;
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const auto file = juce::File (folder).getChildFile ("userlock.txt");
    // The old file is longer than the new one and all ones. A write that failed to shorten it
    // would show in the size, and one that skipped bytes would show in the '0' expected at index
    // 1.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("1", 1000)));
    bool locks[256] = {};
    locks[0] = locks[255] = true;
    ASSERT_TRUE (_VEXO_set_all_lock_user (locks));
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_EQ (data.getSize(), 256u);
    const auto* bytes = static_cast<const char*> (data.getData());
    EXPECT_EQ (bytes[0], '1');
    EXPECT_EQ (bytes[1], '0');
    EXPECT_EQ (bytes[255], '1');
    // The lock file must be the only one in the folder, except for helpactive.txt, which is
    // counted if it exists. A leftover temporary file would raise the number.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1 + (int) juce::File (folder).getChildFile ("helpactive.txt").existsAsFile())
        << "no temporary file is left behind";

    // A folder in the file's place: nothing is written, nothing deleted.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_FALSE (_VEXO_set_all_lock_user (locks));
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (PanelFixture, PreferencesSetTheirFieldsAndTheTimerPeriod)
{
    KALB_GUI_SERVICES_SCOPE restore;
    std::vector<juce::String> boxes;
    // The replacement handler refers to the local boxes vector, so it must not stay in the shared
    // services after this test ends.
    KALB_GUI_SERVICES::get().show_box = [&boxes] (const juce::String& t, const juce::String&) { boxes.push_back (t); };

    EXPECT_EQ (panel->timer_period_ms, 5);
    panel->set_Preference (13, true, false);
    EXPECT_EQ (panel->timer_period_ms, 5) << "the value it already has leaves the timer";
    panel->set_Preference (13, false, false);
    EXPECT_EQ (panel->timer_period_ms, 35);
    // The third argument separates a change made by the user from one applied when the editor
    // opens. It matters here: switching on gives a period of 1 ms, not the 5 ms the panel starts
    // with.
    panel->set_Preference (13, true, true);
    EXPECT_EQ (panel->timer_period_ms, 1);

    struct Case { int index; bool KALB_OPENGL_FINAL_FX::*field; };
    const Case cases[] = { { 5, &KALB_OPENGL_FINAL_FX::PREF_FULL_GL }, { 7, &KALB_OPENGL_FINAL_FX::PREF_WHEEL_KNOBS },
                           { 10, &KALB_OPENGL_FINAL_FX::PREF_HIDE_CURSOR }, { 12, &KALB_OPENGL_FINAL_FX::PREF_WAVE_GLOW },
                           { 14, &KALB_OPENGL_FINAL_FX::PREF_HALF_GLOW }, { 18, &KALB_OPENGL_FINAL_FX::PREF_HIGH_CONTRAST },
                           { 19, &KALB_OPENGL_FINAL_FX::PREF_RIGHT_CLICK_MENU } };
    for (const auto& c : cases)
    {
        // Toggles from whatever the field holds, so the check does not depend on the default and
        // fails if an index sets another field.
        const bool before = (*panel).*c.field;
        panel->set_Preference (c.index, ! before, false);
        EXPECT_NE ((*panel).*c.field, before) << c.index;
    }
    // The loop above already toggled preference 18, so the flag is cleared first. Setting the same
    // value again must not ask for a redraw; only a real change may.
    panel->LAYER_DIRTY[0] = false;
    panel->set_Preference (18, panel->PREF_HIGH_CONTRAST, false);
    EXPECT_FALSE (panel->LAYER_DIRTY[0]);
    panel->set_Preference (18, ! panel->PREF_HIGH_CONTRAST, false);
    EXPECT_TRUE (panel->LAYER_DIRTY[0]);
    EXPECT_EQ (panel->PANEL_SIZE, -1);

    panel->set_Preference (8, true, false);
    EXPECT_TRUE (boxes.empty()) << "never when the editor opens";
    panel->set_Preference (8, true, true);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0], "VEXO Ostrel 15 need restart.");
    for (int index : { -1, 24, 1000 })
        panel->set_Preference (index, true, true);
}

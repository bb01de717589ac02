// The built-in template's front panel as a musician meets it: a right click on a choice knob lists
// its choices, and a curve tile opens the shape editor in the tile's own colours. The real
// processor, template and editor; only the desktop answers.
#include "GuiTestSupport.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"

using namespace gui_test;

namespace
{
// These tests open the real editor and act on its front panel with made-up mouse events, finding
// elements by label or by kind and clicking at their centres. Much of the result arrives later,
// through timers and messages, so the tests wait for a condition or run those steps by hand before
// they check. One test follows a right click through the recorded menu to the host parameter. The
// other opens the shape editor from each editable curve tile, compares colours and returns to the
// panel before the next tile.
struct TemplatePanelFixture : public EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The elements and the host parameter links may not be there right after the base set-up,
        // and the tests index both. A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE (run_until ([this] { return ! panel().FFX_ALL_ELEMENTS.empty() && panel().HOST_PARAMS != nullptr; }));
        ASSERT_GT (panel().getWidth(), 0);
    }

    /// The panel element whose label names `name` (the label without its prefix, up to its first ":").
    int element_named (const juce::String& name)
    {
        const auto& list = panel().FFX_ALL_ELEMENTS;
        // Leading plus signs and asterisks are dropped and the rest is cut at the first colon, so
        // "+LFO Rate:x" matches "LFO Rate". The comparison is exact, the first match wins and
        // empty slots are passed over.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] != nullptr
                && juce::String::fromUTF8 (list[i]->label).trimCharactersAtStart ("+*").upToFirstOccurrenceOf (":", false, false)
                       == name)
                return (int) i;
        return -1;
    }

    juce::Point<float> centre (const FFX_Element& e)
    {
        // Element positions and sizes are fractions of the panel: x = 0.2 and w = 0.1 on a panel
        // 1000 wide give a centre at 250.
        const float W = (float) panel().getWidth(), H = (float) panel().getHeight();
        return { (e.x + 0.5f * e.w) * W, (e.y + 0.5f * e.h) * H };
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &panel(), &panel(), t, p, t, 1, false);
    }

    void click (juce::Point<float> p, juce::ModifierKeys::Flags button)
    {
        panel().mouseDown (event (p, juce::ModifierKeys (button)));
        panel().mouseUp (event (p, juce::ModifierKeys (button)));
    }
};
} // namespace

TEST_F (TemplatePanelFixture, RightClickOnEachChoiceKnobListsItsChoices)
{
    ASSERT_TRUE (run_until ([this] { return panel().PREF_RIGHT_CLICK_MENU; })) << "\"R.Click Knob Menu\" is on by default";
    struct Case { const char* name; int choices; };
    for (const Case c : { Case { "LFO Rate", 25 }, Case { "Scale Snap", 38 }, Case { "Flux Center Note", 128 } })
    {
        SCOPED_TRACE (c.name);
        const int index = element_named (c.name);
        ASSERT_GE (index, 0);
        auto& knob = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        // A negative index must stop the test here, because the cast to size_t below would turn it
        // into a huge one.
        ASSERT_GE (knob.host_param_index, 0);
        auto* link = (*panel().HOST_PARAMS)[(size_t) knob.host_param_index];
        ASSERT_NE (link, nullptr);
        ASSERT_NE (link->choice_parameter, nullptr);
        ASSERT_EQ (link->choice_parameter->choices.size(), c.choices);

        // The third choice from the list the right click opens.
        desktop.menus.clear();
        // Menu entries count from 1, as the first line's "1 " shows, so answer 3 must leave the
        // parameter at index 2.
        desktop.menu_answers = { 3 };
        click (centre (knob), juce::ModifierKeys::rightButtonModifier);
        // The panel's mouse timer and the message queue are stepped by hand, so that what the
        // click set going is finished before the menus are counted.
        panel().mouse_timer_step();
        deliver_messages();
        ASSERT_EQ (desktop.menus.size(), 1u) << "the value list opens";
        juce::StringArray lines;
        list_menu (desktop.menus[0], lines);
        ASSERT_EQ (lines.size(), c.choices);
        EXPECT_TRUE (lines[0].startsWith ("1 " + link->choice_parameter->choices[0]));
        EXPECT_EQ (link->choice_parameter->getIndex(), 2) << "the chosen entry reaches the host parameter";

        // A stepped knob's drag and wheel land on the same positions as the host's choices.
        const float steps = std::floor (knob.FFX_PARAM[48] * 100.0f);
        if (steps >= 3.0f)
            EXPECT_EQ ((int) steps, c.choices);
        else
            EXPECT_GT (knob.FFX_PARAM[48], 0.0f);
    }
}

TEST_F (TemplatePanelFixture, EachCurveTileOpensTheShapeEditorInTheTilesColours)
{
    const auto& list = panel().FFX_ALL_ELEMENTS;
    int opened = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto* e = list[i];
        // Hidden tiles and tiles with NOEDIT in their label are left out, since a click is not
        // expected to open the editor for them.
        if (e == nullptr || (e->kind != 9 && e->kind != 10) || ! e->visible || juce::String (e->label).containsIgnoreCase (":NOEDIT:"))
            continue;
        const auto label = juce::String::fromUTF8 (e->label);
        SCOPED_TRACE (label);
        const auto colour = [e] (int k)
        { return juce::Colour ((juce::uint8) e->colours[k][0], (juce::uint8) e->colours[k][1], (juce::uint8) e->colours[k][2]); };
        const auto fill = colour (3), line = colour (4);

        // A click on the tile opens the shape editor on its generator.
        click (centre (*e), juce::ModifierKeys::leftButtonModifier);
        // Being visible is not enough: the level and index must match too, so that the colours
        // below are read while this tile's own generator is being edited.
        ASSERT_TRUE (run_until ([this, e]
        {
            auto* shape_editor = main().shape_editor.get();
            return shape_editor != nullptr && shape_editor->isVisible() && main().edited_sg != nullptr
                   && main().edited_sg->data->ID_LV == e->sg_level && main().edited_sg->data->ID_SG == e->sg_index;
        }));
        auto& canvas = *main().shape_editor->canvas;
        // The mask removes the alpha byte, so just red, green and blue are compared. The tile's
        // colour 4 serves twice, for the curve and for the selection.
        EXPECT_EQ (canvas.palette[3].getARGB() & 0xFFFFFFu, fill.getARGB() & 0xFFFFFFu) << "the editor's fill is the tile's";
        EXPECT_EQ (canvas.palette[5].getARGB() & 0xFFFFFFu, line.getARGB() & 0xFFFFFFu) << "the editor's curve is the tile's";
        EXPECT_EQ (canvas.palette[4].getARGB() & 0xFFFFFFu, line.getARGB() & 0xFFFFFFu) << "the selection is the tile's";
        EXPECT_FALSE (canvas.palette_from_level);
        ++opened;

        main().handleCommandMessage (5000); // back to the panel
        // The next click is aimed at the panel, so the editor has to be gone first.
        ASSERT_TRUE (run_until ([this] { return ! main().shape_editor->isVisible(); }));
    }
    // Without this minimum the test would pass even if the filter above had skipped every element.
    EXPECT_GE (opened, 10) << "the template's curve tiles";
}

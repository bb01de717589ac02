// The properties panel in the real editor window under xvfb-run: the shape editor is opened by the
// engine, gestures go through the window's peer so that JUCE's own mouse source makes the enter,
// press and wheel events. Checks tool clicks, grid buttons, the snap switch, hover help and the
// wheel against the engine's answers, the dim overlay and the header in a snapshot, and saves the
// snapshots under gui_screenshots/ of the working folder.

#include "../GuiTestSupport.h"

#include "BareXServer.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "modulation/SG.h"

#include <cstring>
#include <iostream>

namespace shape_props_display_test
{
void props_display_save (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "gui_screenshots", name + ".png");
}

/// Mean brightness over every second pixel of an area.
float props_display_brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            sum += image.getPixelAt (x, y).getBrightness(), ++n;
    return n > 0 ? (float) (sum / n) : 0.0f;
}

struct PropsDisplayFixture : public gui_test::EditorFixture
{
    SG* node = nullptr;
    juce::int64 time = 200000;

    void SetUp() override
    {
        ostrel_test::prepare_bare_x_server();
        KALB_GUI_SERVICES::get().screen_areas = []
        {
            juce::Array<juce::Rectangle<int>> areas;
            for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
                areas.add (d.userArea);
            return areas;
        };
        gui_test::EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        gui_test::deliver_messages();
        ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";

        for (auto* candidate : *processor->root_chain->SG_LIST)
            if (candidate != nullptr && candidate->data != nullptr && candidate->data->SG_MODE == 1
                && ! candidate->SG_LFO_SHAPE.empty())
            {
                node = candidate;
                break;
            }
        ASSERT_NE (node, nullptr);
        const auto& d = *node->data;
        main().___POST (true, 1002, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        exchange (3);
        ASSERT_NE (main().shape_editor, nullptr);
        ASSERT_TRUE (props().isShowing());
    }

    KALB_SG_EDITOR_PROPS& props() { return *main().shape_editor->properties; }

    void exchange (int rounds = 2)
    {
        for (int i = 0; i < rounds; ++i)
        {
            gui_test::deliver_messages();
            tick();
            shell_test::run_block (*processor, 256);
            tick();
        }
    }
    /// The fade of the window's black cover runs out.
    void fade_in()
    {
        desktop.now += 2000;
        main().timerCallback();
    }
    /// The editor-window position of the centre of `child`.
    juce::Point<float> centre_of (juce::Component& child)
    {
        return editor->getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }
    void mouse (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 300; // never a double click
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, time);
    }
    void click (juce::Component& child, bool right = false)
    {
        const auto p = centre_of (child);
        mouse (p, {});
        mouse (p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
        mouse (p, {});
        gui_test::deliver_messages();
    }
    void wheel (juce::Point<float> p, float dy)
    {
        mouse (p, {});
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        time += 300;
        editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, w);
        gui_test::deliver_messages();
    }
    int tool_on()
    {
        int on = -1;
        for (int b = 0; b <= 5; ++b)
            if (props().tool_buttons[b]->state == 1)
                on = on == -1 ? b : -2;
        return on;
    }
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }
    juce::Rectangle<int> in_editor (juce::Component& child, juce::Rectangle<int> area)
    {
        return editor->getLocalArea (&child, area);
    }
};
} // namespace shape_props_display_test

using namespace shape_props_display_test;

TEST_F (PropsDisplayFixture, DisplayPanelIsDimmedUntilTheFadeThenShowsHeaderAndTools)
{
    std::strncpy (main().edited_sg->data->SG_NAME, "Slow Wobble:alt_3", sizeof (main().edited_sg->data->SG_NAME));
    props().repaint();
    auto& p = props();
    const auto header = in_editor (p, { 0, 0, p.getWidth() - 10 * (7 * p.getHeight() / 100) / 6, 7 * p.getHeight() / 100 });
    const auto whole = in_editor (p, p.getLocalBounds());

    const auto dark = snapshot();
    props_display_save (dark, "props_1_dimmed");
    EXPECT_EQ (p.dim_level, 1.0f);
    EXPECT_LT (props_display_brightness (dark, whole), 0.005f) << "the overlay covers the whole panel";

    fade_in();
    EXPECT_EQ (p.dim_level, 0.0f);
    const auto shot = snapshot();
    props_display_save (shot, "props_2_tools");
    EXPECT_EQ (p.get_header_text(), "SLOW WOBBLE");
    EXPECT_GT (props_display_brightness (shot, header), 0.01f) << "the name is drawn in the header";
    EXPECT_EQ (shot.getPixelAt (whole.getX() + 1, whole.getY() + 1).getARGB(), 0xff000000u) << "a black panel";
    // Every visible button sits inside the panel, beside the strip's place, with none overlapping.
    for (int a = 0; a < KALB_SG_EDITOR_PROPS::kButtonCount; ++a)
    {
        auto& button = *p.tool_buttons[a];
        if (! button.isVisible())
            continue;
        EXPECT_FALSE (button.getBounds().isEmpty()) << a;
        EXPECT_TRUE (p.getLocalBounds().contains (button.getBounds())) << a;
        EXPECT_LE (button.getRight(), p.thumb_strip->getX()) << a;
        for (int b = a + 1; b < KALB_SG_EDITOR_PROPS::kButtonCount; ++b)
            if (p.tool_buttons[b]->isVisible())
            {
                EXPECT_FALSE (button.getBounds().intersects (p.tool_buttons[b]->getBounds())) << a << " and " << b;
            }
        EXPECT_FALSE (button.getBounds().intersects (p.help_panel->getBounds())) << a;
    }
    EXPECT_GT (props_display_brightness (shot, in_editor (p, p.tool_buttons[27]->getBounds())), 0.02f) << "the Load button is drawn";
    EXPECT_LT (props_display_brightness (shot, in_editor (p, p.thumb_strip->getBounds().withTrimmedBottom (p.thumb_strip->getHeight() / 4))), 0.005f) << "the strip stays hidden";
}

TEST_F (PropsDisplayFixture, DisplayClicksHoverAndWheelReachTheEngine)
{
    fade_in();
    auto& p = props();

    // A click on the attack pencil: one tool on, the engine's pencil mode 3.
    click (*p.tool_buttons[4]);
    exchange();
    EXPECT_EQ (tool_on(), 4);
    EXPECT_EQ (p.clicked_tool, 4);
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 3);
    click (*p.tool_buttons[0]);
    exchange();
    EXPECT_EQ (tool_on(), 0);
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 0);

    // Grid X with the right button steps up; the link carries grid Y along.
    const int x0 = p.tool_buttons[7]->number;
    click (*p.tool_buttons[7], true);
    exchange();
    const int x1 = p.tool_buttons[7]->number;
    EXPECT_GT (x1 == 2 ? 65 : x1, x0) << "a step up (64 wraps to 2)";
    EXPECT_EQ (node->data->SG_GRID_X, x1);
    if (node->data->SG_GRID_XY_LINK != 0)
    {
        EXPECT_EQ (node->data->SG_GRID_Y, x1);
    }

    // The snap switch toggles and tells the engine.
    const int snap = node->data->SG_GRID_SNAP;
    click (*p.tool_buttons[6]);
    exchange();
    EXPECT_NE (node->data->SG_GRID_SNAP, snap);
    EXPECT_EQ (p.tool_buttons[6]->state, node->data->SG_GRID_SNAP);

    // Hover help: the pointer over RANDOMIZE, then over UNDO.
    mouse (centre_of (*p.tool_buttons[14]), {});
    gui_test::deliver_messages();
    EXPECT_TRUE (p.help_panel->help_text.startsWith ("RANDOMIZE"));
    EXPECT_EQ (p.hovered_function, 14);
    desktop.now += 600; // the help text fades in on the editor's clock
    p.help_panel->timerCallback();
    const auto hover_shot = snapshot();
    EXPECT_GT (props_display_brightness (hover_shot, in_editor (p, p.help_panel->getLocalBounds())), 0.01f)
        << "the help text is drawn over row 5";
    props_display_save (hover_shot, "props_3_hover_help");
    mouse (centre_of (*p.tool_buttons[29]), {});
    gui_test::deliver_messages();
    EXPECT_TRUE (p.help_panel->help_text.startsWith ("UNDO"));
    EXPECT_EQ (p.hovered_function, 255);

    // The wheel over the help panel steps grid X: turned down (negative delta) one step down.
    const int before = p.tool_buttons[7]->number;
    wheel (centre_of (*p.help_panel), -0.3f);
    exchange();
    const int after = p.tool_buttons[7]->number;
    EXPECT_EQ (after, ShapeEditorGrid_step (before, false, false));
    EXPECT_EQ (node->data->SG_GRID_X, after);
    props_display_save (snapshot(), "props_4_after_wheel");
}

// The front panel played with a real pointer: the editor in a window of the X server, xdotool
// moving, pressing and dragging over a template knob, a double-click that resets it, and the value
// menu that a right click on a stepped knob opens (Escape closes it). Snapshots go to
// gui_screenshots/ for a person to look at.

#include "GuiTestSupport.h"

#include "BareXServer.h"
#include "TestWait.h"
#include "gui/KALB_WINDOW_EVENTS.h"
#include "engine/chain/KALB_HOST_PARAM.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace panel_mouse_display_test
{
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    std::vector<juce::String> events;
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    int count (const juce::String& what) const { return (int) std::count (events.begin(), events.end(), what); }
};

void save_shot (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "gui_screenshots", name);
}

bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

struct MouseDisplayFixture : public gui_test::EditorFixture
{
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
        EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        pump (100);
        desktop.now += 400;
        main().timerCallback();
        // The engine's first layout arrives within a few ticks; the count only ends a fault.
        for (int i = 0; i < ostrel_test::kSafetyLimitMs / 5 && (panel().FFX_ALL_ELEMENTS.empty() || panel().HOST_PARAMS == nullptr); ++i)
        {
            tick();
            pump (5);
        }
    }

    /// Runs the message loop so that the X server's events reach the window (with the events already
    /// read into the client's queue, as the editor's timer hands them over in a host).
    static void pump (int ms)
    {
        KALB_hand_queued_window_events_to_the_event_loop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
    // Pumps until `done` holds: a loaded X server delivers the pointer's events late. The limit
    // (the tests' safety limit) is one only a fault reaches.
    template <typename Done>
    static void pump_until (Done done)
    {
        for (int waited = 0; waited < ostrel_test::kSafetyLimitMs && ! done(); waited += 25)
            pump (25);
    }

    /// A visible, editable knob with a host parameter; `stepped` asks for a choice-linked stepped one.
    int find_knob (bool stepped)
    {
        auto& p = panel();
        for (int i = 0; i < (int) p.FFX_ALL_ELEMENTS.size(); ++i)
        {
            auto* e = p.FFX_ALL_ELEMENTS[(size_t) i];
            if (e == nullptr || e->kind != 17 || ! e->visible || ! p.FFX_PROPS_ALLOW_EDIT (i) || e->host_param_index < 0
                || e->host_param_index >= (int) p.HOST_PARAMS->size() || e->options[16] == 1 || e->w * (float) p.getWidth() < 20.0f)
                continue;
            auto* link = (*p.HOST_PARAMS)[(size_t) e->host_param_index];
            if (link == nullptr || link->get_parameter() == nullptr)
                continue;
            const bool is_stepped = e->FFX_PARAM[48] > 0.0f && e->FFX_PARAM[48] < 1.0f && link->choice;
            if (is_stepped == stepped && (stepped || e->FFX_PARAM[48] <= 0.0f || e->FFX_PARAM[48] >= 1.0f))
                return i;
        }
        return -1;
    }

    juce::Point<int> screen_centre (int index)
    {
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        const float W = (float) panel().getWidth(), H = (float) panel().getHeight();
        return panel().localPointToGlobal (juce::Point<float> ((e.x + 0.5f * e.w) * W, (e.y + 0.5f * e.h) * H)).roundToInt();
    }

    juce::Image shot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }
};
} // namespace panel_mouse_display_test

using namespace panel_mouse_display_test;

TEST_F (MouseDisplayFixture, DisplayXdotoolDragsAKnobInOneGestureAndADoubleClickResetsIt)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    if (! xdotool ("version"))
        GTEST_SKIP() << "xdotool is missing";
    ASSERT_FALSE (panel().FFX_ALL_ELEMENTS.empty());
    const int k = find_knob (false);
    ASSERT_GE (k, 0) << "the template has a continuous knob";
    auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) k];
    auto* parameter = (*panel().HOST_PARAMS)[(size_t) e.host_param_index]->get_parameter();
    GestureLog log;
    parameter->addListener (&log);

    // Start in the lower part of the range so that the drag has room upwards.
    panel()._____Set_Parameter_from_GUI (false, true, k, 3, 0.2f);
    log.events.clear();
    const auto c = screen_centre (k);
    xdotool ("mousemove " + juce::String (c.x) + " " + juce::String (c.y));
    pump_until ([&] { return panel().HOVER_ACTIVE; });
    const auto before = shot();
    save_shot (before, "mouse_1_hover.png");
    EXPECT_TRUE (panel().HOVER_ACTIVE) << "the pointer is over the knob";

    // Each step waits for the event it needs: the press for the knob to take it (the gesture begins
    // with the drag), every move for its value, the release for the gesture's end.
    xdotool ("mousedown 1");
    pump_until ([&] { return panel().PRESS_ACTIVE && panel().PRESS_INDEX == k; });
    for (int d = 4; d <= 40; d += 4)
    {
        const int values = log.count ("value");
        xdotool ("mousemove " + juce::String (c.x) + " " + juce::String (c.y - d));
        pump_until ([&] { return log.count ("value") > values; });
    }
    xdotool ("mouseup 1");
    pump_until ([&] { return log.count ("end") == 1; });
    const auto after = shot();
    save_shot (after, "mouse_2_dragged.png");
    EXPECT_EQ (log.count ("begin"), 1);
    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_GT (log.count ("value"), 3);
    EXPECT_NEAR (e.value, 0.2f + 40 * 0.0058f, 0.03f) << "0.0058 per pixel upwards";

    // The knob's box shows the change.
    const auto box = juce::Rectangle<int> (c.x - 25, c.y - 25, 50, 50) - editor->getScreenPosition();
    int changed = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 20) << "the needle moved";

    // A double-click returns the knob to its default.
    log.events.clear();
    xdotool ("mousemove " + juce::String (c.x) + " " + juce::String (c.y));
    pump_until ([&] { return panel().HOVER_ACTIVE; });
    xdotool ("click --repeat 2 --delay 60 1");
    // The second press resets the knob; the wait ends once every gesture begun has ended.
    pump_until ([&] {
        return std::abs (e.value - e.default_value) <= 1e-4f && log.count ("begin") > 0
               && log.count ("begin") == log.count ("end");
    });
    EXPECT_NEAR (e.value, e.default_value, 1e-4f);
    EXPECT_EQ (log.count ("begin"), log.count ("end"));
    save_shot (shot(), "mouse_3_double_clicked.png");
    parameter->removeListener (&log);
}

TEST_F (MouseDisplayFixture, DisplayRightClickOnAStepKnobOpensTheValueMenuAndEscapeClosesIt)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    if (! xdotool ("version"))
        GTEST_SKIP() << "xdotool is missing";
    // Real menu windows, not the recorder.
    KALB_GUI_SERVICES::get().show_menu = [] (juce::PopupMenu menu, juce::Component* target, int min_width,
                                             std::function<void (int)> done)
    {
        auto options = juce::PopupMenu::Options().withMinimumWidth (min_width);
        if (target != nullptr)
            options = options.withTargetComponent (target);
        menu.showMenuAsync (options, std::move (done));
    };
    panel().set_Preference (19, true, false);

    int k = find_knob (true);
    std::vector<KALB_HOST_PARAM*> own_links;
    if (k < 0)
    {
        // No choice-linked step knob in this layout: one of our own in the same window.
        auto* link = new KALB_HOST_PARAM();
        link->choice = true;
        link->choice_parameter = new juce::AudioParameterChoice ("c0", "Mode", juce::StringArray { "Sine", "Triangle", "Square", "Saw" }, 0);
        own_links.push_back (link);
        auto* knob = new FFX_Element();
        knob->kind = 17;
        std::strcpy (knob->label, "Mode");
        knob->x = 0.4f, knob->y = 0.3f, knob->w = 0.06f, knob->h = 0.3f;
        knob->host_param_index = 0;
        knob->FFX_PARAM[48] = 0.04f;
        ASSERT_TRUE (panel().set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { knob }));
        panel().HOST_PARAMS = &own_links;
        k = 0;
        pump (100);
        std::cout << "[ NOTE ] no choice-linked step knob in the layout; using a panel list of one\n";
    }
    const int peers = juce::ComponentPeer::getNumPeers();
    const auto c = screen_centre (k);
    xdotool ("mousemove " + juce::String (c.x) + " " + juce::String (c.y));
    pump_until ([&] { return panel().HOVER_ACTIVE; });
    xdotool ("click 3");
    pump_until ([&] { return juce::ComponentPeer::getNumPeers() > peers; });
    EXPECT_EQ (juce::ComponentPeer::getNumPeers(), peers + 1) << "a menu window is up";
    pump (300); // the menu window drawn for the root screenshot below, a picture for people only
    if (juce::ComponentPeer::getNumPeers() > peers)
        if (auto* menu_window = &juce::ComponentPeer::getPeer (juce::ComponentPeer::getNumPeers() - 1)->getComponent())
        {
            const auto image = menu_window->createComponentSnapshot (menu_window->getLocalBounds());
            save_shot (image, "mouse_5_value_menu_window.png");
            EXPECT_GE (image.getHeight(), 4 * 20) << "four items of the 20-pixel menu font";
        }
    std::system (("import -window root " + juce::File::getCurrentWorkingDirectory()
                      .getChildFile ("gui_screenshots/mouse_4_value_menu.png").getFullPathName().quoted() + " >/dev/null 2>&1")
                     .toRawUTF8());
    xdotool ("key Escape");
    pump_until ([&] { return juce::ComponentPeer::getNumPeers() <= peers; });
    EXPECT_EQ (juce::ComponentPeer::getNumPeers(), peers) << "Escape closed it";
    if (! own_links.empty())
    {
        panel().set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List());
        panel().HOST_PARAMS = nullptr;
        for (auto* l : own_links)
            delete l;
    }
}

TEST_F (MouseDisplayFixture, DisplayTheHelpToggleOpensTheHelpPanelWhichShowsTheHoveredKnobsText)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    if (! xdotool ("version"))
        GTEST_SKIP() << "xdotool is missing";
    auto& button = *bar().help_button;
    const auto b = button.localPointToGlobal (button.getLocalBounds().getCentre());
    xdotool ("mousemove " + juce::String (b.x) + " " + juce::String (b.y));
    pump_until ([&] { return button.hovered; });
    EXPECT_TRUE (button.hovered);
    xdotool ("click 1");
    pump_until ([&] { return button.active && bar().help_open && bar().help_panel->help_open; });
    EXPECT_TRUE (button.active);
    EXPECT_TRUE (bar().help_open);
    EXPECT_TRUE (bar().help_panel->help_open);
    for (int i = 0; i < 40; ++i)
    {
        desktop.now += 10;
        bar().timerCallback();
    }

    // A knob whose label carries help after "::".
    int k = -1;
    juce::String help;
    for (int i = 0; i < (int) panel().FFX_ALL_ELEMENTS.size() && k < 0; ++i)
        if (auto* e = panel().FFX_ALL_ELEMENTS[(size_t) i]; e != nullptr && e->kind == 17 && e->visible)
            if (const auto label = juce::String::fromUTF8 (e->label); label.contains ("::"))
                k = i, help = label.fromLastOccurrenceOf ("::", false, false);
    if (k >= 0)
    {
        const auto c = screen_centre (k);
        xdotool ("mousemove " + juce::String (c.x) + " " + juce::String (c.y));
        pump_until ([&] { return bar().help_panel->text_shown && bar().help_panel->help_text.isNotEmpty(); });
        EXPECT_EQ (bar().help_panel->help_text.upToLastOccurrenceOf (".", false, false), help.upToLastOccurrenceOf (".", false, false));
        EXPECT_TRUE (bar().help_panel->text_shown);
        for (int i = 0; i < 60; ++i)
        {
            desktop.now += 10;
            bar().help_panel->step();
        }
        EXPECT_EQ (bar().help_panel->text_alpha, 1.0f);
        EXPECT_GT (bar().help_panel->icon_phase, 0.0f) << "the icon animates away";
    }
    save_shot (shot(), "mouse_6_help_on.png");

    xdotool ("mousemove " + juce::String (b.x) + " " + juce::String (b.y));
    pump_until ([&] { return button.hovered; });
    xdotool ("click 1");
    pump_until ([&] { return ! button.active; });
    EXPECT_FALSE (button.active);
    EXPECT_FALSE (bar().help_panel->help_open);
}

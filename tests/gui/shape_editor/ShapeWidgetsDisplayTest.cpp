// The shape editor's widgets on a real window of the X server, driven through the window's peer
// with JUCE's own mouse source: the 31 tool buttons and the close cross, the knob's drag, wheel,
// double click and held-end repeat, the port tabs' relaying, the rate editor's arrows and typed
// input, and the thumbnail's press, stars, flashes, hover animation and trash. Snapshots go to
// test-artifacts/shape_editor/ for a person to look at.

#include "../GuiTestSupport.h"
#include "BareXServer.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/shape_editor/KALB_KNOB_SHOW.h"
#include "gui/shape_editor/KALB_SG_EDITOR_BUTTON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CLOSE.h"
#include "gui/shape_editor/KALB_SG_KNOB.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER_RATE.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace shape_widgets_display
{
/// A parent that records the command messages its children post.
struct SwdRecorder : juce::Component
{
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
    int count (int code) const { return (int) std::count (codes.begin(), codes.end(), code); }
};

void swdSave (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "test-artifacts/shape_editor", name);
}

struct SwdFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    SwdRecorder window;
    juce::int64 time = juce::Time::currentTimeMillis();

    void SetUp() override
    {
        // The trash lives under the test's own home.
        unsetenv ("XDG_DATA_HOME");
        ostrel_test::prepare_bare_x_server();
        window.setSize (900, 600);
        window.addToDesktop (0);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        pump();
    }
    void TearDown() override { window.removeFromDesktop(); }

    /// Delivers what the injected events posted (the events themselves reach the peer directly).
    static void pump() { gui_test::deliver_messages(); }

    juce::Point<float> at (juce::Component& c, juce::Point<int> local)
    {
        return window.getLocalPoint (&c, local).toFloat();
    }
    void mouse (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, ++time);
    }
    void wheel (juce::Point<float> p, float delta, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w;
        w.deltaX = 0.0f, w.deltaY = delta, w.isReversed = false, w.isSmooth = false, w.isInertial = false;
        // The modifier state of a wheel event is the mouse source's current one.
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, ++time, w);
        juce::ModifierKeys::currentModifiers = {};
    }
    /// Enters `c` at `local`, presses and releases; a long pause first so it is never a double click.
    void click (juce::Component& c, juce::Point<int> local, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys mods = {})
    {
        time += 2000;
        const auto p = at (c, local);
        // Keyboard modifiers reach mouse events through JUCE's current modifier state, which
        // the X peer keeps from the server's events.
        juce::ModifierKeys::currentModifiers = mods;
        mouse (p, mods);
        mouse (p, button.withFlags (mods.getRawFlags()));
        mouse (p, mods);
        juce::ModifierKeys::currentModifiers = {};
        pump();
    }
    void double_click (juce::Component& c, juce::Point<int> local)
    {
        time += 2000;
        const auto p = at (c, local);
        mouse (p);
        for (int i = 0; i < 2; ++i)
        {
            mouse (p, juce::ModifierKeys::leftButtonModifier);
            mouse (p);
        }
        pump();
    }
    void leave() { mouse ({ 890.0f, 590.0f }); pump(); }
    juce::Image shot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds()); }
};

std::unique_ptr<KALB_SHAPE_Store> swdFlat (float y, float speed = 1.0f)
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    s->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, y, 0.5f, 0.5f, 1.0f, y));
    s->speed = speed;
    return s;
}
} // namespace shape_widgets_display

using namespace shape_widgets_display;

TEST_F (SwdFixture, ToolButtonsDisplaySendTheirCodesAndKeepTheirState)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    std::vector<std::unique_ptr<KALB_SG_EDITOR_BUTTON>> buttons;
    for (int k = 0; k < KALB_SG_EDITOR_BUTTON::kKindCount; ++k)
    {
        buttons.push_back (std::make_unique<KALB_SG_EDITOR_BUTTON> (k));
        window.addAndMakeVisible (*buttons.back());
        buttons.back()->setBounds (10 + (k % 6) * 140, 10 + (k / 6) * 50, k >= 11 && k <= 26 ? 44 : 130, 44);
    }
    buttons[5]->level_colour = juce::Colour (0xff3e8259);
    pump();
    swdSave (shot (window), "tool_buttons_normal.png");

    struct Case { int kind; juce::ModifierKeys button, mods; int code; int state_after; };
    using M = juce::ModifierKeys;
    const M L (M::leftButtonModifier), R (M::rightButtonModifier);
    const Case cases[] = {
        { 0, L, {}, 5006, 1 }, { 3, R, {}, 5009, 1 }, { 5, L, {}, 5011, 1 }, { 6, L, {}, 5013, 1 },
        { 6, L, {}, 5014, 0 }, { 7, L, {}, 5015, 0 }, { 7, R, {}, 5016, 0 }, { 8, R, {}, 5019, 1 },
        { 9, R, {}, 5018, 0 }, { 10, L, {}, 5061, 1 }, { 10, L, {}, 5062, 2 }, { 10, L, {}, 5060, 0 },
        { 11, L, {}, 5049, 0 }, { 14, R, {}, 5052, 0 }, { 17, R, {}, 5034, 0 }, { 17, L, {}, 5033, 0 },
        { 19, L, M (M::shiftModifier | M::altModifier), 5041, 0 }, { 19, L, M (M::altModifier), 5059, 0 },
        { 19, L, {}, 5042, 0 }, { 25, L, {}, 5039, 0 }, { 26, R, {}, 5040, 0 }, { 30, L, {}, 5048, 0 },
    };
    for (const auto& c : cases)
    {
        window.codes.clear();
        auto& b = *buttons[(size_t) c.kind];
        click (b, { b.getWidth() / 2, b.getHeight() / 2 }, c.button, c.mods);
        leave();
        std::vector<int> expected;
        if (c.kind >= 11 && c.kind <= 24)
            expected.push_back (5024);
        else if (c.kind == 25 || c.kind == 26)
            expected.push_back (5025);
        expected.insert (expected.end(), { 5027, c.code, 5026, 5027 });
        EXPECT_EQ (window.codes, expected) << "kind " << c.kind;
        EXPECT_EQ (b.state, c.state_after) << "kind " << c.kind;
        EXPECT_FALSE (b.is_hover);
    }
    EXPECT_EQ (buttons[10]->state, 0);
    // The pressed looks and the highlighted dice, each face once.
    for (auto& b : buttons)
        b->state = 1;
    buttons[12]->highlighted = true;
    pump();
    swdSave (shot (window), "tool_buttons_pressed.png");
    for (auto& b : buttons)
        b->state = 0;
    buttons[12]->state = 0;
    pump();
    swdSave (shot (window), "tool_buttons_highlighted.png");

    // The icons are drawn: a sheet-icon button differs from an empty body.
    const auto image = shot (*buttons[25]);
    int bright = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getHeight(); ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (bright, 20);
}

TEST_F (SwdFixture, CloseCrossDisplayPostsOnEnterAndPress)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    KALB_SG_EDITOR_CLOSE cross;
    window.addAndMakeVisible (cross);
    cross.setBounds (20, 20, 30, 30);
    click (cross, { 15, 15 });
    EXPECT_TRUE (cross.is_hover);
    leave();
    EXPECT_FALSE (cross.is_hover);
    EXPECT_EQ (window.codes, (std::vector<int> { 5031, 5000 }));
    cross.is_hover = true;
    const auto image = shot (cross);
    EXPECT_GT (image.getPixelAt (15, 15).getBrightness(), 0.8f); // the crossing point, white on hover
    EXPECT_EQ (image.getPixelAt (15, 3).getAlpha(), 0);          // no background
}

struct SwdKnobFixture : SwdFixture
{
    SG_GUI model;
    KALB_SG_KNOB knob;
    void SetUp() override
    {
        SwdFixture::SetUp();
        knob.model = &model;
        window.addAndMakeVisible (knob);
        knob.setBounds (300, 200, 100, 100);
        knob.wheel_enabled = true;
        pump();
    }
    juce::Point<float> centre() { return at (knob, { 50, 50 }); }
    float value() const { return model.pos_current_in; }
};

TEST_F (SwdKnobFixture, KnobDisplayDragScalesAndReBasesAtBothEnds)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    for (bool hide : { false, true })
    {
        knob.hide_pointer = hide;
        model.pos_current_in = 0.5f;
        window.codes.clear();
        time += 2000;
        const auto c = centre();
        mouse (c);
        mouse (c, juce::ModifierKeys::leftButtonModifier);
        // With the pointer hidden JUCE moves without screen limits: once the pointer leaves the
        // screen it is warped back to the knob's centre and later positions count from there.
        const int raw[5] = { -50, -3000, hide ? 10 : -2990, hide ? 9000 : 6000, hide ? -5 : 5995 };
        const auto drag = [&] (int i) { mouse (c.translated (0, (float) raw[i]), juce::ModifierKeys::leftButtonModifier); };
        drag (0);
        EXPECT_NEAR (value(), 0.5f + 50 * 0.0068f, 1e-5f) << "hide " << hide;
        // Far beyond the window upwards: held at 1; the first pixel back lowers it at once.
        drag (1);
        EXPECT_EQ (value(), 1.0f);
        drag (2);
        EXPECT_NEAR (value(), 1.0f - 10 * 0.0068f, 1e-5f) << "hide " << hide;
        // And far below it: held at 0, then back up by 5 pixels.
        drag (3);
        EXPECT_EQ (value(), 0.0f);
        drag (4);
        EXPECT_NEAR (value(), 5 * 0.0068f, 1e-5f) << "hide " << hide;
        EXPECT_EQ (knob.held_value, value());
        mouse (c.translated (0, (float) raw[4]));
        if (hide)
        {
            EXPECT_EQ (knob.press_position, c.roundToInt());
        }
        pump();
        EXPECT_EQ (std::count (window.codes.begin(), window.codes.end(), 1), 1);
        EXPECT_EQ (std::count (window.codes.begin(), window.codes.end(), 2), 1);
        EXPECT_EQ (window.codes.back(), 2);
        EXPECT_FALSE (knob.is_pressed);
        EXPECT_FALSE (knob.isTimerRunning());
    }
}

TEST_F (SwdKnobFixture, KnobDisplayWheelDoubleClickAndOneEndPerGesture)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    model.pos_current_in = 0.5f;
    model.pos_default = 0.25f;
    mouse (centre());
    struct Case { float delta; bool shift; float expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto w : { Case { 0.1f, false, 0.55f }, Case { 0.1f, true, 0.555f }, Case { 0.0f, false, 0.555f },
                    Case { nan, false, 0.555f }, Case { 1e6f, false, 1.0f }, Case { -1e6f, false, 0.0f } })
    {
        wheel (centre(), w.delta, w.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_NEAR (value(), w.expected, 1e-6f) << "delta " << w.delta;
    }
    EXPECT_EQ (window.count (2), 0);
    // A double click during the gesture restores the default and leaves held_value alone.
    knob.held_value = 0.75f;
    double_click (knob, { 50, 50 });
    EXPECT_EQ (value(), 0.25f);
    EXPECT_EQ (knob.held_value, 0.75f);
    // A wheel gesture: one 2 about 233 ms after the last event.
    window.codes.clear();
    wheel (centre(), 0.1f);
    desktop.now += 100;
    knob.timerCallback();
    desktop.now += 100;
    knob.timerCallback();
    pump();
    EXPECT_EQ (window.count (2), 0);
    desktop.now += 40;
    knob.timerCallback();
    knob.timerCallback();
    pump();
    EXPECT_EQ (window.count (2), 1);
    // Leaving during a wheel gesture ends it at once, once.
    window.codes.clear();
    wheel (centre(), -0.1f);
    leave();
    desktop.now += 1000;
    knob.timerCallback();
    pump();
    EXPECT_EQ (window.codes, (std::vector<int> { 0, 2 }));
    // Wheel off: nothing happens.
    knob.wheel_enabled = false;
    window.codes.clear();
    const float before = value();
    wheel (centre(), 0.3f);
    pump();
    EXPECT_EQ (value(), before);
    EXPECT_TRUE (window.codes.empty());
}

TEST_F (SwdKnobFixture, KnobDisplayHeldAtAnEndJittersAndHitCircle)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    model.pos_current_in = 0.9f;
    time += 2000;
    mouse (centre());
    mouse (centre(), juce::ModifierKeys::leftButtonModifier);
    mouse (centre().translated (0, -100), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (knob.held_value, 1.0f);
    pump();
    window.codes.clear();
    for (int i = 0; i < 20; ++i)
    {
        desktop.now += 5;
        knob.timerCallback();
        EXPECT_GE (value(), 0.999995f);
        EXPECT_LE (value(), 1.0f);
    }
    pump();
    EXPECT_GE (window.count (0), 20);
    mouse (centre().translated (0, -100));
    pump();
    // A still press away from the ends sends only 1.
    model.pos_current_in = 0.4f;
    window.codes.clear();
    time += 2000;
    mouse (centre(), juce::ModifierKeys::leftButtonModifier);
    knob.held_value = 0.4f;
    for (int i = 0; i < 5; ++i)
        knob.timerCallback();
    mouse (centre());
    pump();
    EXPECT_EQ (window.codes, (std::vector<int> { 1, 2 }));
    // Hit circle of radius 150 / 512 of the height; a hidden centre takes no mouse.
    EXPECT_TRUE (knob.hitTest (50, 50));
    EXPECT_TRUE (knob.hitTest (50, 22));
    EXPECT_FALSE (knob.hitTest (50, 20));
    EXPECT_FALSE (knob.hitTest (5, 5));
    knob.centre_hidden = true;
    EXPECT_FALSE (knob.hitTest (50, 50));
    window.codes.clear();
    click (knob, { 50, 50 });
    EXPECT_TRUE (window.codes.empty());
    // The arc modes, looked at once: scale with centre, centred scale, the short top mark, no scale.
    knob.centre_hidden = false;
    model.pos_follow_out = 0.7f;
    model.pos_current_in = 0.3f;
    swdSave (shot (knob), "knob_mode0.png");
    model.arc_mode = 1;
    model.pos_follow_out = 0.501f;
    knob.glow = true;
    const auto top = shot (knob);
    swdSave (top, "knob_mode1_top.png");
    EXPECT_NEAR (top.getPixelAt (50, 20).getBrightness(), 0.79f, 0.1f); // the grey top mark
    model.arc_mode = 2;
    const auto bare = shot (knob);
    EXPECT_EQ (bare.getPixelAt (50, 20).getAlpha(), 0);
}

TEST_F (SwdFixture, PortTabsDisplayRelayTheirKnobs)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    const char* names[18] = { "In", "Up", "Down", "Inertia", "MORPH", "Rate", "Sync", "REC", "Retrig",
                              "Resync", "A", "D", "S", "R", "Trig", "Other", "Proc", "Mixer" };
    std::vector<std::unique_ptr<KALB_KNOB_SHOW>> tabs;
    for (int k = 0; k < 18; ++k)
    {
        tabs.push_back (std::make_unique<KALB_KNOB_SHOW> (k));
        auto& t = *tabs.back();
        EXPECT_EQ (KALB_KNOB_SHOW::get_port_name (k), names[k]);
        EXPECT_EQ (t.value_id, 5196 + k);
        EXPECT_EQ (t.end_id, 5234 + k);
        EXPECT_EQ (t.knob->has_accent, k == 4);
        EXPECT_EQ (t.knob->glow, k >= 15);
        EXPECT_EQ (t.model->arc_mode, k == 17 ? 1 : 0);
        EXPECT_EQ (t.model->pos_default, k == 17 ? 0.5f : 0.0f);
        EXPECT_FALSE (t.knob->wheel_enabled || t.knob->hide_pointer);
        window.addAndMakeVisible (t);
        t.setBounds (10 + (k % 9) * 90, 10 + (k / 9) * 110, 80, 100);
        t.set_port_follow (0.1f + 0.05f * (float) k);
    }
    pump();
    swdSave (shot (window), "port_tabs.png");
    // The knob sits as a square of 0.82 h, moved down by 0.19 h.
    EXPECT_EQ (tabs[0]->knob->getBounds(), juce::Rectangle<int> (-1, 28, 82, 82));

    // Dragging tab 4's knob: the tab takes the value before the panel hears 5200, then 5238.
    struct Panel : SwdRecorder
    {
        KALB_KNOB_SHOW* tab = nullptr;
        std::vector<float> seen;
        void handleCommandMessage (int code) override
        {
            SwdRecorder::handleCommandMessage (code);
            if (code == tab->value_id)
                seen.push_back (tab->port_value);
        }
    };
    auto& tab = *tabs[4];
    Panel panel;
    panel.tab = &tab;
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 300, 200, 200);
    panel.addAndMakeVisible (tab);
    tab.setBounds (10, 10, 80, 100);
    pump();
    const auto knob_centre = tab.knob->getBounds().getCentre();
    time += 2000;
    const auto p = at (tab, knob_centre);
    mouse (p);
    mouse (p, juce::ModifierKeys::leftButtonModifier);
    mouse (p.translated (0, -20), juce::ModifierKeys::leftButtonModifier);
    pump();
    ASSERT_FALSE (panel.seen.empty());
    EXPECT_NEAR (panel.seen.back(), 20 * 0.0068f, 1e-5f);
    // An engine refresh while the knob is held leaves the input alone but moves the arc.
    EXPECT_FALSE (tab.set_port_value (0.9f));
    EXPECT_NEAR (tab.model->pos_current_in, 20 * 0.0068f, 1e-5f);
    EXPECT_TRUE (tab.set_port_follow (0.33f));
    EXPECT_EQ (tab.model->pos_follow_out, 0.33f);
    mouse (p.translated (0, -20));
    pump();
    // The pointer went straight onto the knob: the tab itself was never entered.
    EXPECT_EQ (panel.count (5028), 0);
    EXPECT_EQ (panel.count (5200), (int) panel.seen.size());
    EXPECT_EQ (panel.count (5238), 1);
    EXPECT_EQ (panel.codes.back(), 5238);
    // Released: a new value is written to all three places; the same value writes nothing.
    EXPECT_TRUE (tab.set_port_value (0.9f));
    EXPECT_EQ (tab.model->pos_current_in, 0.9f);
    EXPECT_EQ (tab.knob->held_value, 0.9f);
    EXPECT_FALSE (tab.set_port_value (0.9f));
    EXPECT_TRUE (tab.set_port_out (0.2f));
    EXPECT_EQ (tab.model->pos_current_out, 0.2f);
    // Clicking the name sends nothing beyond the entry's 5028.
    panel.codes.clear();
    click (tab, { 40, 5 });
    EXPECT_EQ (panel.codes, (std::vector<int> { 5028 }));
}

struct SwdRateFixture : SwdFixture
{
    KALB_SHAPE_PREVIEW_CONTAINER_RATE rate;
    void SetUp() override
    {
        SwdFixture::SetUp();
        window.addAndMakeVisible (rate);
        rate.setBounds (100, 100, 150, 30);
        pump();
    }
};

TEST_F (SwdRateFixture, RateEditorDisplayArrowsAndTypedSpeeds)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    EXPECT_TRUE (rate.isTimerRunning());
    swdSave (shot (rate), "rate_1.png");
    // The left arrow at 1 keeps 1 and still reports; the right one steps by exactly 1.
    click (*rate.left_arrow, { 10, 15 });
    EXPECT_EQ (rate.speed, 1.0f);
    EXPECT_EQ (window.count (5274), 1);
    rate.set_CURRENT_SHAPE_SPEED (2.5f, false);
    click (*rate.right_arrow, { 10, 15 });
    EXPECT_EQ (rate.speed, 3.5f);
    click (*rate.left_arrow, { 10, 15 });
    click (*rate.left_arrow, { 10, 15 });
    EXPECT_EQ (rate.speed, 1.5f);
    EXPECT_EQ (window.count (5274), 4);
    rate.set_CURRENT_SHAPE_SPEED (1000.0f, false);
    click (*rate.right_arrow, { 10, 15 });
    EXPECT_EQ (rate.speed, 1000.0f);
    EXPECT_EQ (window.count (5274), 5);
    // Typing through the label's own editor.
    struct Case { const char* typed; float speed; };
    for (auto c : { Case { "2x", 2.0f }, Case { "abc", 1.0f }, Case { "1e9", 1000.0f }, Case { "nan", 1.0f },
                    Case { "7", 7.0f }, Case { "-3", 1.0f }, Case { "12.25", 12.25f } })
    {
        window.codes.clear();
        rate.set_CURRENT_SHAPE_SPEED (50.0f, false);
        double_click (*rate.label, { 20, 15 });
        auto* editor = rate.label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << c.typed;
        rate.timerCallback();
        EXPECT_TRUE (rate.editing_colours);
        EXPECT_EQ (rate.label->findColour (juce::TextEditor::textColourId), juce::Colours::white);
        editor->setText (c.typed, false);
        rate.label->hideEditor (false);
        pump();
        EXPECT_EQ (rate.speed, c.speed) << c.typed;
        EXPECT_EQ (window.codes, (std::vector<int> { 5274 })) << c.typed;
        rate.timerCallback();
        EXPECT_FALSE (rate.editing_colours);
    }
    rate.set_CURRENT_SHAPE_SPEED (2.0f, false);
    swdSave (shot (rate), "rate_2.png");
    // A hidden editor stops its timer; painting starts it again.
    rate.setVisible (false);
    EXPECT_FALSE (rate.isTimerRunning());
}

struct SwdThumbFixture : SwdFixture
{
    fast_Bezier table;
    SG sg;
    SwdRecorder strip;
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER> thumb;
    void SetUp() override
    {
        SwdFixture::SetUp();
        window.addAndMakeVisible (strip);
        strip.setBounds (50, 50, 400, 300);
        thumb = std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER> (&sg, 1, 2, 3, 4, 0, &table);
        strip.addAndMakeVisible (*thumb);
        thumb->setBounds (10, 10, 240, 168);
        pump();
    }
    void TearDown() override
    {
        thumb.reset();
        SwdFixture::TearDown();
    }
    juce::File shapes_folder()
    {
        auto f = juce::File (juce::String (home.path())).getChildFile ("shapes");
        f.createDirectory();
        return f;
    }
    juce::Point<int> star_centre (int k)
    {
        const int b = juce::roundToInt (thumb->getWidth() / 6.0);
        return { k * b, juce::roundToInt (0.88 * b) };
    }
};

TEST_F (SwdThumbFixture, ThumbnailDisplayLibraryPressStarsAndFlash)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    thumb->set_library (true);
    thumb->press_id = 40007, thumb->double_click_id = 60007;
    for (float y : { 0.2f, 0.8f, 0.4f })
        thumb->add_Container_LFO_SHAPE (swdFlat (y, 3.0f).release());
    auto first = swdFlat (0.2f, 3.0f);
    thumb->Update_Shape_from_engine (first.get());
    auto path = shapes_folder().getChildFile ("Curve_0.xml").getFullPathName();
    juce::File (path).replaceWithText ("x", false, false, nullptr);
    thumb->set_preview_Path (path);
    EXPECT_EQ (thumb->rating, 0);
    EXPECT_FALSE (thumb->isTimerRunning());

    // A press outside the stars: the press id, and a flash of 0.8 that fades by 0.00148 per ms.
    click (*thumb, { 120, 140 });
    EXPECT_EQ (strip.codes, (std::vector<int> { 40007, 5260 }));
    EXPECT_NEAR (thumb->flash_level, 0.8f, 1e-6f);
    EXPECT_TRUE (thumb->isTimerRunning());
    swdSave (shot (*thumb), "thumb_flash.png");
    desktop.now += 270;
    thumb->timerCallback();
    EXPECT_NEAR (thumb->flash_level, 0.8f - 270 * 0.00148f, 1e-4f);
    desktop.now += 300;
    thumb->timerCallback();
    EXPECT_EQ (thumb->flash_level, 0.0f);
    leave();
    EXPECT_FALSE (thumb->isTimerRunning());

    // Star 3 writes 3; star 3 again clears and removes the file; nothing is posted.
    strip.codes.clear();
    const auto rating_file = juce::File (path).withFileExtension ("txt");
    click (*thumb, star_centre (3));
    EXPECT_EQ (thumb->rating, 3);
    EXPECT_EQ (rating_file.loadFileAsString(), "3");
    click (*thumb, star_centre (5));
    EXPECT_EQ (rating_file.loadFileAsString(), "5");
    swdSave (shot (*thumb), "thumb_stars_5.png");
    click (*thumb, star_centre (5));
    EXPECT_EQ (thumb->rating, 0);
    EXPECT_FALSE (rating_file.exists());
    EXPECT_EQ (strip.count (40007), 0);
    EXPECT_EQ (thumb->flash_level, 0.0f);
    // A double click on a star does nothing; elsewhere it posts its id and flashes.
    strip.codes.clear();
    double_click (*thumb, star_centre (2));
    EXPECT_EQ (strip.count (60007), 0);
    double_click (*thumb, { 120, 140 });
    EXPECT_EQ (strip.count (60007), 1);
    leave();
    // Without a path the stars are not stars: a press there posts the press id.
    juce::String none;
    thumb->set_preview_Path (none);
    strip.codes.clear();
    click (*thumb, star_centre (1));
    EXPECT_EQ (strip.count (40007), 1);
    leave();
}

TEST_F (SwdThumbFixture, ThumbnailDisplayHoverAnimatesAMorphEntry)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    thumb->set_library (true);
    for (float y : { 0.1f, 0.9f })
        thumb->add_Container_LFO_SHAPE (swdFlat (y, 2.0f).release());
    thumb->entry_generator->data->SG_SHAPE_MORPH_MODE = 2;
    thumb->Update_Shape_to_pixel();
    EXPECT_NEAR (thumb->column_values[100], 0.1f, 1e-4f);
    time += 2000;
    mouse (at (*thumb, { 120, 100 }));
    pump();
    EXPECT_TRUE (thumb->hovered && thumb->entry_playing && thumb->isTimerRunning());
    desktop.now += 500;
    thumb->timerCallback();
    EXPECT_NEAR (thumb->entry_phase, 0.5f, 1e-4f);
    EXPECT_NEAR (thumb->column_values[100], 0.5f, 1e-3f);
    swdSave (shot (*thumb), "thumb_hover_entry.png");
    desktop.now += 1000;
    thumb->timerCallback();
    EXPECT_NEAR (thumb->column_values[100], 0.5f, 1e-3f); // phase 1.5: on the way back
    leave();
    EXPECT_FALSE (thumb->entry_playing);
    EXPECT_EQ (thumb->entry_phase, 0.0f);
    EXPECT_NEAR (thumb->column_values[100], 0.1f, 1e-4f);
    EXPECT_FALSE (thumb->isTimerRunning());
}

TEST_F (SwdThumbFixture, ThumbnailDisplayStripCloseAndRate)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    auto shape = swdFlat (0.5f, 2.5f);
    thumb->Update_Shape_from_engine (shape.get());
    EXPECT_EQ (thumb->speed, 2.5f);
    EXPECT_EQ (thumb->rate_editor->speed, 2.5f);
    pump();
    EXPECT_TRUE (window.codes.empty() && strip.codes.empty()); // a loaded speed is not a user change
    swdSave (shot (*thumb), "thumb_strip_badge.png");
    // A click on the strip thumbnail itself reaches the strip, not the thumbnail.
    EXPECT_EQ (thumb->getComponentAt (120, 100), nullptr);
    // 5277 shows the cross; pressing it marks the thumbnail and asks the panel.
    thumb->postCommandMessage (5277);
    pump();
    ASSERT_TRUE (thumb->close_button->isVisible());
    swdSave (shot (*thumb), "thumb_strip_close.png");
    click (*thumb->close_button, { 5, 5 });
    EXPECT_TRUE (thumb->delete_mark);
    EXPECT_EQ (window.count (5259), 1);
    thumb->postCommandMessage (5278);
    pump();
    EXPECT_FALSE (thumb->close_button->isVisible());
    // The rate editor shown: an arrow changes the speed and the panel hears 5274.
    thumb->set_rate_shown (true);
    pump();
    ASSERT_TRUE (thumb->rate_editor->isVisible());
    click (*thumb->rate_editor->right_arrow, { 5, 5 });
    pump();
    EXPECT_EQ (thumb->speed, 3.5f);
    EXPECT_TRUE (thumb->speed_changed);
    EXPECT_EQ (window.count (5274), 1);
    swdSave (shot (*thumb), "thumb_strip_rate.png");
    // The strip's flashes: 0.8 fades, 1.16 blinks first.
    thumb->start_flash (1.16f);
    desktop.now += 60;
    thumb->timerCallback();
    EXPECT_NEAR (thumb->flash_level, 1.16f - 60 * 0.00148f, 1e-4f);
}

TEST_F (SwdThumbFixture, ThumbnailDisplayMorphEntryFilesGoToTheTrash)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    thumb->set_library (true);
    const auto folder = shapes_folder().getChildFile ("a b %25 \xc3\xa9\nz");
    ASSERT_TRUE (folder.createDirectory());
    const juce::String stem = folder.getChildFile ("Curve_").getFullPathName();
    for (int k : { 0, 1, 2 })
        juce::File (stem + juce::String (k) + ".xml").replaceWithText ("shape " + juce::String (k), false, false, nullptr);
    juce::File (stem + "0.txt").replaceWithText ("4", false, false, nullptr);
    const auto keep = folder.getChildFile ("Other_0.xml");
    keep.replaceWithText ("other", false, false, nullptr);
    // A same-named file already in the trash.
    const auto trash = juce::File (juce::String (home.path())).getChildFile (".local/share/Trash");
    trash.getChildFile ("files").createDirectory();
    trash.getChildFile ("files/Curve_1.xml").replaceWithText ("older", false, false, nullptr);

    auto path = stem + "0.xml";
    thumb->set_preview_Path (path);
    thumb->postCommandMessage (5000);
    pump();
    EXPECT_EQ (window.count (5056), 1);
    for (int k : { 0, 1, 2 })
        EXPECT_FALSE (juce::File (stem + juce::String (k) + ".xml").exists()) << k;
    EXPECT_FALSE (juce::File (stem + "0.txt").exists());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (trash.getChildFile ("files/Curve_1.xml").loadFileAsString(), "older");
    // Every moved file has its record, whose Path names where it came from.
    const auto infos = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo");
    EXPECT_EQ (infos.size(), 4);
    int restorable = 0;
    for (const auto& info : infos)
    {
        const auto lines = juce::StringArray::fromLines (info.loadFileAsString());
        ASSERT_EQ (lines[0], "[Trash Info]");
        const auto original = juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("Path=", false, false));
        EXPECT_TRUE (original.startsWith (folder.getFullPathName())) << original;
        EXPECT_TRUE (lines[2].startsWith ("DeletionDate="));
        const auto moved = trash.getChildFile ("files").getChildFile (info.getFileNameWithoutExtension());
        ASSERT_TRUE (moved.existsAsFile());
        if (juce::File (original).getFileName().startsWith ("Curve_"))
            ++restorable;
    }
    EXPECT_EQ (restorable, 4);
    // A single shape (not the first of an entry) is not an entry: nothing moves, 5056 still goes.
    const auto single = folder.getChildFile ("Single.xml");
    single.replaceWithText ("one", false, false, nullptr);
    auto single_path = single.getFullPathName();
    thumb->set_preview_Path (single_path);
    thumb->postCommandMessage (5000);
    pump();
    EXPECT_EQ (window.count (5056), 2);
    EXPECT_TRUE (single.existsAsFile());
    EXPECT_EQ (trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo").size(), 4);
}

TEST_F (SwdFixture, SelectorArrowsDisplayPostTheirCodes)
{
    ASSERT_NE (window.getPeer(), nullptr) << "needs an X display";
    KALB_SG_SELECTOR_ARROW left (0, false), right (0, true), dice (1, false);
    struct Case { KALB_SG_SELECTOR_ARROW* arrow; juce::ModifierKeys button; std::vector<int> codes; };
    int x = 10;
    for (auto* a : { &left, &right, &dice })
    {
        window.addAndMakeVisible (*a);
        a->setBounds (x, 10, 30, 30);
        x += 50;
    }
    const juce::ModifierKeys L (juce::ModifierKeys::leftButtonModifier), R (juce::ModifierKeys::rightButtonModifier);
    const Case cases[] = { { &left, L, { 5105, 5130 } }, { &right, L, { 5106, 5130 } }, { &right, R, { 5106, 5130 } },
                           { &dice, L, { 5158, 5109, 5130 } }, { &dice, R, { 5158, 5110, 5130 } } };
    for (const auto& c : cases)
    {
        window.codes.clear();
        click (*c.arrow, { 15, 15 }, c.button);
        EXPECT_TRUE (c.arrow->hover);
        EXPECT_FALSE (c.arrow->pressed);
        leave();
        EXPECT_EQ (window.codes, c.codes);
    }
}

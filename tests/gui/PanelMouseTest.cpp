// The front panel's mouse editing: drag laws, the lock-mode threshold, buttons and grids, curve
// display presses, masters, the double-click table, the wheel, the release rules, and the ends of
// gestures when the pointer, the list or the panel goes away.

#include "FailingWrites.h"
#include "GuiTestSupport.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "engine/chain/PresetLocks.h"
#include "files/DataFolders.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace panel_mouse_test
{
/// Records the gestures and values a host sees.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    std::vector<juce::String> events;
    void parameterValueChanged (int, float v) override { events.push_back ("value " + juce::String (v, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    int count (const juce::String& what) const { return (int) std::count (events.begin(), events.end(), what); }
};

/// The panel's parent: records the component messages the panel posts.
struct MessageSink : juce::Component
{
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
};

constexpr int kW = 1000, kH = 400;

FFX_Element* element (int kind, const char* label, float x, float y, float w, float h, int host = -1)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = x, e->y = y, e->w = w, e->h = h;
    e->host_param_index = host;
    return e;
}

/// A knob in column `column` (of ten), 0.1 wide: centre (100 column + 50, 80), hit radius 30.
FFX_Element* knob (const char* label, int column, int host, float value = 0.0f)
{
    auto* e = element (17, label, 0.1f * (float) column, 0.1f, 0.1f, 0.2f, host);
    e->value = e->out_value = value;
    return e;
}

juce::Point<float> knob_centre (int column) { return { 100.0f * (float) column + 50.0f, 80.0f }; }

KALB_SHAPE_Short* short_ramp()
{
    KALB_SHAPE_Store store;
    store.add_segment_abcdef (0.0, 0.0, 50000.0, 50000.0, 64.0, 100000.0);
    auto* s = new KALB_SHAPE_Short();
    store.copy_to_short_remove_zero_points (s);
    return s;
}

struct MouseFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    MessageSink parent;
    std::unique_ptr<KALB_OPENGL_FINAL_FX> panel = std::make_unique<KALB_OPENGL_FINAL_FX>();
    std::vector<KALB_HOST_PARAM*> links;
    GestureLog log[6];

    /// Links 0..3 are floats; 4 a choice of four, 5 a choice of five.
    void SetUp() override
    {
        for (int k = 0; k < 6; ++k)
        {
            auto* link = new KALB_HOST_PARAM();
            if (k < 4)
                link->float_parameter = new juce::AudioParameterFloat ("p" + juce::String (k), "F", 0.0f, 100.0f, 0.0f);
            else
            {
                link->choice = true;
                link->choice_parameter = new juce::AudioParameterChoice (
                    "p" + juce::String (k), "C",
                    k == 4 ? juce::StringArray { "A", "B", "C", "D" } : juce::StringArray { "V", "W", "X", "Y", "Z" }, 0);
            }
            link->get_parameter()->addListener (&log[k]);
            links.push_back (link);
        }
        parent.setBounds (0, 0, kW, kH);
        parent.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, kW, kH);
        panel->USER_LOCK_RELOAD = false;
    }

    void TearDown() override
    {
        panel.reset();
        for (auto* l : links)
            delete l;
    }

    void take (std::vector<FFX_Element*> elements)
    {
        ASSERT_TRUE (panel->set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (elements)));
        panel->HOST_PARAMS = &links;
        drain();
    }

    FFX_Element& at (int i) { return *panel->FFX_ALL_ELEMENTS[(size_t) i]; }

    juce::MouseEvent event (juce::Point<float> pos, juce::Point<float> down, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, panel.get(), panel.get(), t, down, t, clicks, pos != down);
    }

    static juce::ModifierKeys left (bool shift = false)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
    }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

    void press (juce::Point<float> p, juce::ModifierKeys m = left()) { panel->mouseDown (event (p, p, m)); }
    void drag_to (juce::Point<float> down, juce::Point<float> p, juce::ModifierKeys m = left()) { panel->mouseDrag (event (p, down, m)); }
    void release (juce::Point<float> down, juce::Point<float> p, juce::ModifierKeys m = left()) { panel->mouseUp (event (p, down, m)); }
    void click (juce::Point<float> p, juce::ModifierKeys m = left())
    {
        press (p, m);
        release (p, p, m);
    }
    void double_click (juce::Point<float> p)
    {
        click (p);
        press (p);
        panel->mouseDoubleClick (event (p, p, left(), 2));
        release (p, p);
    }
    /// Press, drag by `dy` pixels (up is negative) in steps of `step`, release.
    void drag (juce::Point<float> from, int dy, juce::ModifierKeys m = left(), int step = 1)
    {
        press (from, m);
        for (int d = step; std::abs (d) <= std::abs (dy); d += step)
            drag_to (from, from + juce::Point<float> (0.0f, (float) (dy < 0 ? -d : d)), m);
        if (std::abs (dy) % step != 0)
            drag_to (from, from + juce::Point<float> (0.0f, (float) dy), m);
        release (from, from + juce::Point<float> (0.0f, (float) dy), m);
    }

    float host (int link) const { return links[(size_t) link]->get_parameter()->getValue(); }

    std::vector<COMMAND_POST*> posts_list()
    {
        std::vector<COMMAND_POST*> out;
        panel->fill_all_posts (&out);
        return out;
    }
    std::vector<int> codes()
    {
        auto out = posts_list();
        std::vector<int> c;
        for (auto* r : out)
        {
            c.push_back (r->code);
            COMMAND_POST_free (&r);
        }
        return c;
    }
    int count_code (const std::vector<int>& c, int code) { return (int) std::count (c.begin(), c.end(), code); }

    /// Delivers the panel's component messages and the menu answers; returns and clears the messages.
    std::vector<int> drain()
    {
        gui_test::deliver_messages();
        auto c = parent.codes;
        parent.codes.clear();
        return c;
    }
};
} // namespace panel_mouse_test

using namespace panel_mouse_test;

TEST_F (MouseFixture, DragLawsSnapAndFineModes)
{
    auto* stepped = knob ("Steps", 2, 1);
    stepped->FFX_PARAM[48] = 0.05f; // five steps
    take ({ knob ("Gain", 0, 0), knob ("Mode", 4, 4), stepped });

    struct Case { int index, column, link, dy; bool shift; float expected; const char* what; };
    const Case cases[] = {
        { 0, 0, 0, -100, false, 0.58f, "0.0058 per pixel" },
        { 0, 0, 0, -173, false, 1.0f, "the whole range in 173 pixels" },
        { 0, 0, 0, -100, true, 0.01f, "shift: 0.0001 per pixel" },
        { 2, 2, 1, -20, false, 0.25f, "five steps: 0.0174 per pixel, snapped" },
        { 2, 2, 1, -40, true, 0.75f, "stepped knobs ignore shift" },
        { 1, 4, 4, -20, true, 1.0f / 3.0f, "a choice of four drags with four steps, never fine" },
    };
    for (const auto& c : cases)
    {
        at (c.index).value = 0.0f;
        links[(size_t) c.link]->get_parameter()->setValueNotifyingHost (0.0f);
        log[c.link].events.clear();
        drag (knob_centre (c.column), c.dy, left (c.shift), c.dy < -50 ? 5 : 1);
        EXPECT_NEAR (host (c.link), c.expected, 1e-4f) << c.what;
        EXPECT_EQ (log[c.link].count ("begin"), 1) << c.what;
        EXPECT_EQ (log[c.link].count ("end"), 1) << c.what;
        EXPECT_FALSE (links[(size_t) c.link]->hold);
        EXPECT_EQ (panel->DRAG_INDEX, -1);
        EXPECT_EQ (panel->RELEASE_INDEX, c.index);
    }

    // A right-button drag is fine as well.
    at (0).value = 0.0f;
    drag (knob_centre (0), -100, right());
    EXPECT_NEAR (host (0), 0.01f, 1e-4f);
}

TEST_F (MouseFixture, TheAnchorFollowsPastTheEndsAndAClickChangesNothing)
{
    take ({ knob ("Gain", 0, 0, 0.5f) });
    const auto c = knob_centre (0);
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, 1.0f));
    drag_to (c, c + juce::Point<float> (0.0f, -200.0f));
    EXPECT_EQ (host (0), 1.0f);
    drag_to (c, c + juce::Point<float> (0.0f, -199.0f));
    EXPECT_LT (host (0), 1.0f) << "turning back moves at the first pixel";
    EXPECT_NEAR (host (0), 1.0f - 0.0058f, 1e-4f);
    drag_to (c, c + juce::Point<float> (0.0f, 5000.0f));
    EXPECT_EQ (host (0), 0.0f) << "far past the screen edge";
    drag_to (c, c + juce::Point<float> (0.0f, 4999.0f));
    EXPECT_NEAR (host (0), 0.0058f, 1e-4f);
    release (c, c + juce::Point<float> (0.0f, 4999.0f));
    EXPECT_EQ (log[0].count ("begin"), 1);
    EXPECT_EQ (log[0].count ("end"), 1);

    // A click without movement begins no gesture and leaves the value.
    log[0].events.clear();
    codes();
    click (c);
    EXPECT_TRUE (log[0].events.empty());
    EXPECT_EQ (panel->RELEASE_INDEX, 0);
    EXPECT_FALSE (panel->DRAG_ACTIVE);
}

TEST_F (MouseFixture, LockModeTogglesBelowEighteenPixelsAndDragsBeyond)
{
    take ({ knob ("Gain:ISUNITDST(1)", 0, 0, 0.5f), knob ("Module:ISUNITSRC(1)", 5, 1, 0.0f) });
    panel->LOCK_MODE_FLAGS[3] = true;
    codes();

    // Moved 17 pixels: the lock toggles, the value and the module stay, no gesture begins; each
    // sub-threshold drag event only asks the engine for the value text.
    drag (knob_centre (0), -17);
    EXPECT_TRUE (panel->USER_LOCK[0]);
    EXPECT_EQ (at (0).value, 0.5f);
    EXPECT_EQ (at (1).value, 0.0f) << "a sub-threshold drag does not switch the module on";
    EXPECT_TRUE (log[0].events.empty());
    EXPECT_TRUE (log[1].events.empty());
    const auto c = codes();
    EXPECT_EQ (count_code (c, 1048), 17);
    EXPECT_EQ (count_code (c, 1049), 0);

    // Moved 18 pixels: the value changes inside one gesture, the lock stays, the module switches on.
    drag (knob_centre (0), -30);
    EXPECT_TRUE (panel->USER_LOCK[0]);
    EXPECT_NEAR (host (0), 0.5f + (30 - 0) * 0.0058f, 1e-4f);
    EXPECT_EQ (log[0].count ("begin"), 1);
    EXPECT_EQ (at (1).value, 1.0f) << "a real edit switches the element's master on";

    // A left press on a switch toggles its lock; a right press on it asks for the lock menu.
    take ({ element (23, "Switch", 0.5f, 0.5f, 0.1f, 0.1f, 0) });
    panel->LOCK_MODE_FLAGS[3] = true;
    const bool was = panel->USER_LOCK[0];
    click ({ 520.0f, 220.0f });
    EXPECT_NE (panel->USER_LOCK[0], was);
    EXPECT_EQ (at (0).value, 0.0f) << "lock edit mode never switches";
    press ({ 520.0f, 220.0f }, right());
    EXPECT_TRUE (panel->mouse.lock_menu_request);
}

TEST_F (MouseFixture, ALockEditOnAFullDiskKeepsTheStoredLocks)
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const auto file = juce::File (folder).getChildFile ("userlock.txt");
    take ({ element (23, "Switch", 0.5f, 0.5f, 0.1f, 0.1f, 0) });
    panel->LOCK_MODE_FLAGS[3] = true;
    // The lock is set and stored.
    click ({ 520.0f, 220.0f });
    ASSERT_TRUE (panel->USER_LOCK[0]);
    const auto stored = "1" + std::string (255, '0');
    ASSERT_EQ (file.loadFileAsString().toStdString(), stored);

    // Cleared on a full disk: the panel shows the flag it was given, the writer says it failed.
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] {
                   click ({ 520.0f, 220.0f });
                   return (panel->USER_LOCK[0] ? 1 : 0) + (_VEXO_set_all_lock_user (panel->USER_LOCK) ? 2 : 0);
               }),
               0);
    EXPECT_EQ (file.loadFileAsString().toStdString(), stored);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "no temporary file is left";

    // Read again, as the next preset load and the next panel do: the stored lock.
    bool flags[256] = {};
    _VEXO_get_all_lock_user (flags);
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ (flags[k], k == 0) << k;
}

TEST_F (MouseFixture, GridsTogglesAndMomentaryButtons)
{
    // A grid of 3 columns and 2 rows over (0.1, 0.5, 0.3, 0.2): cells 100 x 40 pixels.
    auto* grid = element (23, "Grid", 0.1f, 0.5f, 0.3f, 0.2f, 0);
    grid->FFX_PARAM[16] = 2.5f / 9.0f;
    grid->FFX_PARAM[17] = 1.5f / 9.0f;
    auto* small = element (23, "Pair", 0.5f, 0.5f, 0.2f, 0.2f, 1);
    small->FFX_PARAM[16] = 1.5f / 9.0f; // 2 columns, 1 row, 1 extra cell
    small->FFX_PARAM[15] = 1.5f / 9.0f;
    auto* toggle = element (23, "Toggle", 0.8f, 0.5f, 0.05f, 0.1f, 2);
    toggle->FFX_PARAM[13] = 1.0f;
    auto* momentary = element (23, "Shot", 0.9f, 0.5f, 0.05f, 0.1f, 3);
    take ({ grid, small, toggle, momentary });

    struct Case { float x, y; int link; float expected; };
    const Case cases[] = {
        { 150, 270, 0, 0.0f }, { 250, 270, 0, 0.2f }, { 350, 270, 0, 0.4f },   // bottom row
        { 150, 210, 0, 0.6f }, { 250, 210, 0, 0.8f }, { 350, 210, 0, 1.0f },   // top row
        { 600, 250, 1, 0.0f }, { 550, 210, 1, 0.5f }, { 650, 210, 1, 1.0f },   // extra cell, then the row
    };
    for (const auto& c : cases)
    {
        codes();
        press ({ c.x, c.y });
        EXPECT_NEAR (host (c.link), c.expected, 1e-6f) << c.x << " " << c.y;
        const auto posted = codes();
        EXPECT_EQ (count_code (posted, 1067), 1);
        release ({ c.x, c.y }, { c.x, c.y });
        EXPECT_EQ (drain(), (std::vector<int> { 5077 }));
    }

    // A toggle goes on at the press; on, it goes to 0 at the press and again at the release.
    click ({ 820.0f, 220.0f });
    EXPECT_EQ (at (2).value, 1.0f);
    press ({ 820.0f, 220.0f });
    EXPECT_EQ (at (2).value, 0.0f);
    EXPECT_TRUE (panel->mouse.button_held);
    codes();
    release ({ 820.0f, 220.0f }, { 820.0f, 220.0f });
    EXPECT_EQ (at (2).value, 0.0f);
    EXPECT_EQ (codes(), (std::vector<int> { 1067 }));
    EXPECT_FALSE (panel->mouse.button_held);

    // A momentary button is 1 while held and 0 after the release.
    press ({ 920.0f, 220.0f });
    EXPECT_EQ (at (3).value, 1.0f);
    EXPECT_EQ (host (3), 1.0f);
    release ({ 920.0f, 220.0f }, { 920.0f, 220.0f });
    EXPECT_EQ (at (3).value, 0.0f);
    EXPECT_EQ (log[3].count ("begin"), 2);
    EXPECT_EQ (log[3].count ("end"), 2);
    drain();
}

TEST_F (MouseFixture, ALitToggleOfASleepingModuleWakesTheModuleAndStaysLit)
{
    auto* toggle = element (23, "Toggle:ISUNITDST(3)", 0.8f, 0.5f, 0.05f, 0.1f, 0);
    toggle->FFX_PARAM[13] = 1.0f;
    toggle->value = 1.0f;
    auto* module = element (23, "Module:ISUNITSRC(3)", 0.5f, 0.5f, 0.05f, 0.1f, 1);
    module->FFX_PARAM[13] = 1.0f;
    take ({ toggle, module });
    EXPECT_EQ (panel->mouse.master_element[2], 1);
    EXPECT_EQ (panel->mouse.FFX_Master_On_Mask[0], (uint64_t) 1 << 2);
    codes();
    click ({ 820.0f, 220.0f });
    EXPECT_EQ (at (1).value, 1.0f) << "the master is on";
    EXPECT_EQ (at (0).value, 1.0f) << "the toggle stays lit";
    EXPECT_FALSE (panel->mouse.button_held) << "the release does not switch it off";
    const auto c = codes();
    EXPECT_EQ (count_code (c, 1068), 1);
    EXPECT_GE (count_code (c, 1067), 2);

    // Masters on a synthetic list: tags outside 1..32 name none.
    take ({ element (23, "A:ISUNITSRC(0)", 0, 0, 0.1f, 0.1f), element (23, "B:ISUNITSRC(33)", 0, 0, 0.1f, 0.1f),
            element (23, "C:ISUNITDST(32):ISUNITSRC(32)", 0, 0, 0.1f, 0.1f, 0) });
    for (int m = 0; m < 31; ++m)
        EXPECT_EQ (panel->mouse.master_element[m], -1);
    EXPECT_EQ (panel->mouse.master_element[31], 2);
    EXPECT_EQ (panel->mouse.FFX_Master_On_Mask[2], (uint64_t) 1 << 31);
    panel->Activate_Master (31); // an element that is its own master switches on once
    EXPECT_EQ (at (2).value, 1.0f);
}

TEST_F (MouseFixture, CurveDisplayPressesOpenTheEditorOrAskForTheMorphMenu)
{
    auto* display = element (9, "Curve:MORPHMENUDST2:", 0.3f, 0.5f, 0.3f, 0.3f);
    display->sg_level = 3;
    display->sg_index = 7;
    display->shape_count = 4;
    take ({ display, knob ("Morph:MORPHMENUSRC2:", 0, 0, 0.6f) });
    panel->FFX_SHORT_SHAPES[0] = short_ramp();
    codes();
    click ({ 400.0f, 250.0f });
    auto records = posts_list();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0]->code, 1002);
    EXPECT_EQ (records[0]->id1, 3);
    EXPECT_EQ (records[0]->id3, 7);
    EXPECT_EQ (records[0]->f1, 1.0f);
    KALB_free_all (records);
    EXPECT_EQ (drain(), (std::vector<int> { 5078, 5077 }));

    // A right press asks for the morph menu about the linked knob.
    press ({ 400.0f, 250.0f }, right());
    EXPECT_TRUE (panel->mouse.morph_menu_request);
    EXPECT_EQ (panel->mouse.morph_menu_index, 0);
    EXPECT_EQ (panel->mouse.morph_param_index, 1);
    EXPECT_FLOAT_EQ (panel->mouse.morph_position, 0.6f);
    EXPECT_EQ (panel->mouse.morph_count, 4);
    EXPECT_TRUE (panel->mouse.morph_can_insert);
    EXPECT_TRUE (panel->mouse.morph_can_remove);
    ASSERT_NE (panel->mouse.morph_menu_shape, nullptr);
    EXPECT_EQ (panel->mouse.morph_menu_shape->segments.size(), 1u);
    EXPECT_TRUE (codes().empty());

    // A display whose module is off: the press only switches the module on.
    auto* sleeping = element (10, "Curve:ISUNITDST(1)", 0.3f, 0.5f, 0.3f, 0.3f);
    take ({ sleeping, element (23, "Module:ISUNITSRC(1)", 0.8f, 0.5f, 0.05f, 0.1f, 0) });
    codes();
    click ({ 400.0f, 250.0f });
    EXPECT_EQ (at (1).value, 1.0f);
    const auto c = codes();
    EXPECT_EQ (count_code (c, 1002), 0);
    EXPECT_EQ (count_code (c, 1067), 1);

    // Kind 11 takes no press; a display without a linked knob asks for nothing (the request
    // left above is the mouse timer's to show, and no tick runs here).
    panel->mouse.morph_menu_request = false;
    take ({ element (11, "Other", 0.3f, 0.5f, 0.3f, 0.3f), element (9, "Curve", 0.3f, 0.5f, 0.3f, 0.3f) });
    panel->FFX_SHORT_SHAPES[1] = short_ramp();
    press ({ 400.0f, 250.0f }, right());
    EXPECT_FALSE (panel->mouse.morph_menu_request);
    click ({ 400.0f, 250.0f });
    EXPECT_EQ (codes(), (std::vector<int> { 1002 }));
    drain();
}

TEST_F (MouseFixture, TheEditIconAsksForTheMorphMenuWhenASourceIsLinkedAndOtherwiseOpensTheEditor)
{
    // The icon's square at the display's left edge: side s = max(0.05 hp, 0.023 H), left x + 0.2 s.
    const float x = 0.3f, y = 0.5f, w = 0.3f, h = 0.3f;
    const float hp = h * (float) kH, s = std::max (0.05f * hp, 0.023f * (float) kH);
    const juce::Point<float> icon (x * (float) kW + 0.7f * s, y * (float) kH + 0.5f * hp);
    auto hover = [this, icon]
    {
        panel->mouseMove (event (icon, icon, {}));
        ASSERT_TRUE (panel->CURVE_BUTTON_HOVER);
    };

    auto* linked = element (9, "Curve:MORPHMENUDST2:", x, y, w, h);
    linked->shape_count = 3;
    take ({ linked, knob ("Morph:MORPHMENUSRC2:", 0, 0, 0.5f) });
    panel->FFX_SHORT_SHAPES[0] = short_ramp();
    codes();
    hover();
    click (icon);
    EXPECT_TRUE (panel->mouse.morph_menu_request) << "a left click on the icon raises the morph menu";
    EXPECT_EQ (count_code (codes(), 1002), 0);
    drain();
    panel->mouse.morph_menu_request = false; // the mouse timer's to show; no tick runs here

    // No linked source (the built-in panel has none): the click has its ordinary effect.
    take ({ element (9, "Curve", x, y, w, h) });
    delete panel->FFX_SHORT_SHAPES[0];
    panel->FFX_SHORT_SHAPES[0] = short_ramp();
    codes();
    hover();
    click (icon);
    EXPECT_FALSE (panel->mouse.morph_menu_request);
    EXPECT_EQ (codes(), (std::vector<int> { 1002 }));
    EXPECT_EQ (drain(), (std::vector<int> { 5078, 5077 }));
    press (icon, right());
    EXPECT_TRUE (codes().empty()) << "a right press there still opens nothing";
    drain();
}

TEST_F (MouseFixture, DoubleClicksFollowTheKnobsOptions)
{
    auto* morph_display = element (9, "Shape:MORPHMENUDST4:", 0.0f, 0.6f, 0.2f, 0.2f);
    morph_display->shape_count = 5;
    take ({ knob ("NOTE:Key", 0, 0), knob ("+LFE:Rate", 1, 0), knob ("Fine:PITCH24", 2, 0), knob ("Fine:PITCH1212", 3, 0),
            knob ("RATE", 4, 0), knob ("Wild:DBCLRAND:", 5, 0), knob ("Phase:NAME_OSC_PHASE_GLOBAL:", 6, 0),
            knob ("Plain", 7, 0), knob ("Morph:MORPHMENUSRC4:", 8, 0), morph_display });
    for (int i = 0; i < 9; ++i)
        at (i).default_value = 0.25f;

    const float L = -0.6f, C = 0.0f, R = 0.6f;
    struct Case { int index; float value, side, expected; bool flash; };
    const Case cases[] = {
        { 0, 60.0f / 127.0f, R, 72.0f / 127.0f, true }, { 0, 60.0f / 127.0f, L, 48.0f / 127.0f, true },
        { 0, 0.7f, C, 0.25f, false }, { 0, 1.0f, R, 1.0f, false },
        { 1, 0.3f, R, 0.5f, true }, { 1, 0.3f, L, 0.25f, true }, { 1, 0.745f, R, 1.0f, true }, { 1, 0.745f, L, 0.5f, true },
        { 2, 0.5f, R, 0.625f, true }, { 3, 0.5f, L, 11.0f / 24.0f, true },
        { 4, 0.5f, R, 16.0f / 24.0f, true }, { 4, 0.5f, L, 10.0f / 24.0f, true }, { 4, 4.0f / 24.0f, R, 4.0f / 24.0f, false },
        { 4, 4.0f / 24.0f, L, 4.0f / 24.0f, false }, { 4, 0.5f, C, 0.25f, false },
        { 6, 0.0f, L, 0.5f, false }, { 6, 0.3f, R, 0.25f, false },
        { 7, 0.9f, L, 0.25f, false },
        { 8, 0.3f, R, 0.5f, true }, { 8, 0.5f, L, 0.25f, true },
    };
    for (const auto& c : cases)
    {
        at (c.index).value = c.value;
        panel->mouse.dblclick_flash = 0.0f;
        codes();
        double_click (knob_centre (c.index) + juce::Point<float> (c.side * 30.0f, 0.0f));
        EXPECT_NEAR (at (c.index).value, c.expected, 1e-6f) << c.index << " " << c.value << " " << c.side;
        EXPECT_EQ (panel->mouse.dblclick_flash > 0.0f, c.flash) << c.index << " " << c.value << " " << c.side;
        EXPECT_EQ (count_code (codes(), 1067), c.index == 6 ? 0 : 1) << c.index;
        EXPECT_FALSE (panel->DRAG_ACTIVE);
        EXPECT_EQ (panel->mouse.wheel_value_element, c.index);
    }
    for (int k = 0; k < 20; ++k)
    {
        double_click (knob_centre (5) + juce::Point<float> ((float) (k % 3 - 1) * 18.0f, 0.0f));
        EXPECT_LT (at (5).value, 1.0f);
        EXPECT_GE (at (5).value, 0.0f);
    }
    // The pair's presses and releases leave no gesture open.
    for (const auto& l : log)
        EXPECT_EQ (l.count ("begin"), l.count ("end"));
    EXPECT_FALSE (links[0]->hold);

    // A morph display without shapes sends the side double-click to 0; with one shape nothing moves.
    at (9).shape_count = 0;
    at (8).value = 0.6f;
    double_click (knob_centre (8) + juce::Point<float> (18.0f, 0.0f));
    EXPECT_EQ (at (8).value, 0.0f);
    at (9).shape_count = 1;
    at (8).value = 0.6f;
    double_click (knob_centre (8) + juce::Point<float> (18.0f, 0.0f));
    EXPECT_EQ (at (8).value, 0.6f);

    // The step flash sits on the knob's centre with 1.6 radii.
    at (4).value = 0.5f;
    double_click (knob_centre (4) + juce::Point<float> (-18.0f, 0.0f));
    EXPECT_TRUE (panel->mouse.dblclick_flash_left);
    EXPECT_EQ (panel->mouse.dblclick_flash_x, 450.0f);
    EXPECT_EQ (panel->mouse.dblclick_flash_y, 80.0f);
    EXPECT_FLOAT_EQ (panel->mouse.dblclick_flash_radius, 48.0f);
    EXPECT_FLOAT_EQ (panel->mouse.dblclick_flash_width, 80.0f);
    // Drawn as ring A: the pie's square (half its size) spans the flash radius on each side, and the
    // ring's inner edge is the knob's own radius.
    EXPECT_EQ (panel->RING_A_LEVEL, 1.0f);
    EXPECT_TRUE (panel->RING_A_LEFT);
    EXPECT_EQ (panel->RING_A_CENTRE, juce::Point<float> (450.0f, 80.0f));
    EXPECT_FLOAT_EQ (panel->RING_A_SIZE / 2.0f, 2.0f * 48.0f);
    EXPECT_FLOAT_EQ (panel->RING_A_INNER / panel->RING_A_SIZE, 1.0f / 1.6f);

    // Lock edit mode ignores double-clicks.
    panel->LOCK_MODE_FLAGS[3] = true;
    at (7).value = 0.9f;
    panel->mouseDoubleClick (event (knob_centre (7), knob_centre (7), left(), 2));
    EXPECT_EQ (at (7).value, 0.9f);
    drain();
}

TEST_F (MouseFixture, TheWheelMovesKnobsWhenAllowed)
{
    auto* stepped = knob ("Steps", 3, 1, 0.0f);
    stepped->FFX_PARAM[48] = 0.05f;
    take ({ knob ("A", 0, 0, 0.5f), knob ("B", 0, 2, 0.5f), stepped });
    auto wheel = [this] (juce::Point<float> p, float dy, bool shift)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        panel->mouseWheelMove (event (p, p, shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys()), w);
    };
    wheel (knob_centre (0), 0.1f, false);
    EXPECT_EQ (at (0).value, 0.5f) << "the preference is off";
    panel->PREF_WHEEL_KNOBS = true;
    wheel (knob_centre (0), 0.1f, false);
    const float step = 0.1f * 2.3f * 0.5f * 0.333f;
    EXPECT_NEAR (at (0).value, 0.5f + step, 1e-6f);
    EXPECT_NEAR (at (1).value, 0.5f + step, 1e-6f) << "overlapping knobs both move";
    wheel (knob_centre (0), 0.1f, true);
    EXPECT_NEAR (at (0).value, 0.5f + 1.1f * step, 1e-6f) << "shift moves ten times less";
    EXPECT_TRUE (panel->WHEEL_ACTIVE);
    EXPECT_EQ (panel->WHEEL_INDEX, 1);
    EXPECT_EQ (panel->mouse.wheel_show, 4.0f);
    EXPECT_TRUE (log[0].events.size() >= 2 && log[0].count ("begin") == 0) << "the wheel sets without a gesture";

    // A stepped knob adds small turns up until they reach the next position.
    for (int k = 0; k < 3; ++k)
        wheel (knob_centre (3), 0.1f, false);
    EXPECT_EQ (at (2).value, 0.0f);
    wheel (knob_centre (3), 0.1f, false);
    EXPECT_EQ (at (2).value, 0.25f);

    // Huge and NaN deltas clamp or do nothing.
    wheel (knob_centre (0), 1.0e6f, false);
    EXPECT_EQ (at (0).value, 1.0f);
    wheel (knob_centre (3), -1.0e6f, false);
    EXPECT_EQ (at (2).value, 0.0f);
    wheel (knob_centre (0), std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ (at (0).value, 1.0f);

    // The timer fades the wheel highlight out (0.9 s at the panel's pace).
    for (int k = 0; k < 100; ++k)
    {
        desktop.now += 10;
        panel->mouse_timer_step();
    }
    EXPECT_FALSE (panel->WHEEL_ACTIVE);
    EXPECT_EQ (panel->WHEEL_INDEX, -1);
}

TEST_F (MouseFixture, ReleasesSpringBackAndRequestMenus)
{
    auto* spring = knob ("Bend:MOUSEUPDEFAULT", 0, 0, 0.5f);
    spring->default_value = 0.5f;
    auto* choice = knob ("Mode", 2, 5, 0.0f);
    choice->FFX_PARAM[48] = 0.05f;
    auto* source = knob ("Morph:MORPHMENUSRC3:", 4, 1, 0.6f);
    auto* display = element (9, "Shape:MORPHMENUDST3:", 0.0f, 0.6f, 0.2f, 0.2f);
    display->shape_count = 3;
    auto* dynamic = element (9, "Dyn:MORPHMENUDST5::ISDYNA:", 0.3f, 0.6f, 0.2f, 0.2f);
    take ({ spring, choice, source, display, knob ("Other:MORPHMENUSRC5:", 6, 2), dynamic });
    panel->FFX_SHORT_SHAPES[3] = short_ramp();
    panel->FFX_SHORT_SHAPES[5] = short_ramp();

    drag (knob_centre (0), -50);
    EXPECT_EQ (at (0).value, 0.5f) << "a spring-back knob returns to its default";
    EXPECT_EQ (log[0].count ("begin"), 2) << "the drag's gesture and the spring-back's";
    EXPECT_EQ (log[0].count ("end"), 2);

    // A right click on a stepped knob asks for the value list when preference 19 is on.
    click (knob_centre (2), right());
    EXPECT_FALSE (panel->mouse.value_menu_request);
    panel->PREF_RIGHT_CLICK_MENU = true;
    click (knob_centre (2), right());
    EXPECT_TRUE (panel->mouse.value_menu_request);
    EXPECT_EQ (panel->mouse.value_menu_element, 1);

    // A right click on a morph source asks for its display's menu, but not for an ":ISDYNA:" one.
    click (knob_centre (4), right());
    EXPECT_TRUE (panel->mouse.morph_menu_request);
    EXPECT_EQ (panel->mouse.morph_menu_index, 3);
    EXPECT_EQ (panel->mouse.morph_param_index, 2);
    EXPECT_FLOAT_EQ (panel->mouse.morph_position, 0.6f);
    panel->mouse.morph_menu_request = false;
    panel->mouse.morph_menu_shape.reset();
    click (knob_centre (6), right());
    EXPECT_FALSE (panel->mouse.morph_menu_request);
    EXPECT_EQ (panel->mouse.morph_menu_shape, nullptr);

    // Source digits outside 1..8 name no display.
    std::strcpy (at (2).label, "Morph:MORPHMENUSRC9:");
    auto* nine = element (9, "Shape:MORPHMENUDST9:", 0.6f, 0.6f, 0.2f, 0.2f);
    panel->FFX_ALL_ELEMENTS.push_back (nine);
    panel->FFX_SHORT_SHAPES[6] = short_ramp();
    click (knob_centre (4), right());
    EXPECT_FALSE (panel->mouse.morph_menu_request);
    drain();
}

TEST_F (MouseFixture, OpenGesturesEndWhenTheListThePanelOrTheMouseGoes)
{
    take ({ knob ("Gain", 0, 0, 0.5f), knob ("Tone", 1, 1, 0.5f) });
    const auto c = knob_centre (0);

    // A new list while dragging: the gesture ends and the old indices move nothing any more.
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, -20.0f));
    EXPECT_TRUE (links[0]->hold);
    take ({ knob ("Tone", 0, 1, 0.5f) });
    drag_to (c, c + juce::Point<float> (0.0f, -60.0f));
    release (c, c + juce::Point<float> (0.0f, -60.0f));
    EXPECT_FALSE (links[0]->hold);
    EXPECT_EQ (log[0].count ("begin"), 1);
    EXPECT_EQ (log[0].count ("end"), 1);
    EXPECT_TRUE (log[1].events.empty()) << "the new element under the old index is untouched";

    // A double-click inside a drag ends the drag's gesture.
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, -20.0f));
    panel->mouseDoubleClick (event (c, c, left(), 2));
    release (c, c);
    EXPECT_EQ (log[1].count ("begin"), log[1].count ("end"));
    EXPECT_FALSE (links[1]->hold);

    // A press whose release never came is ended by the next press.
    log[1].events.clear();
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, -20.0f));
    press (c);
    EXPECT_EQ (log[1].count ("end"), 1);
    release (c, c);

    // Hiding the panel mid-drag ends the gesture with the current value.
    log[1].events.clear();
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, -10.0f));
    codes();
    panel->setVisible (false);
    EXPECT_EQ (log[1].count ("end"), 1);
    EXPECT_EQ (count_code (codes(), 1051), 1);
    EXPECT_FALSE (links[1]->hold);
    panel->setVisible (true);

    // Closing the panel mid-drag ends it as well.
    log[1].events.clear();
    press (c);
    drag_to (c, c + juce::Point<float> (0.0f, -10.0f));
    panel.reset();
    EXPECT_EQ (log[1].count ("begin"), 1);
    EXPECT_EQ (log[1].count ("end"), 1);
    EXPECT_FALSE (links[1]->hold);
}

TEST_F (MouseFixture, PressesOnNothingAndOnTheAboutPanel)
{
    take ({ knob ("Gain", 0, 0, 0.5f), element (17, "Locked:NOEDIT:", 0.2f, 0.1f, 0.1f, 0.2f, 1) });
    panel->about_open = true;
    panel->about_alpha = 0.5f;
    drag (knob_centre (0), -50);
    EXPECT_FALSE (panel->about_open) << "the press only starts the about panel's fade-out";
    EXPECT_EQ (at (0).value, 0.5f);
    panel->about_alpha = 0.0f;
    drag (knob_centre (2), -50);
    EXPECT_TRUE (log[1].events.empty()) << ":NOEDIT: elements take no mouse";
    click ({ 990.0f, 390.0f });
    panel->mouseDoubleClick (event ({ 990.0f, 390.0f }, { 990.0f, 390.0f }, left(), 2));

    // An empty list: nothing happens anywhere.
    take ({});
    click (knob_centre (0));
    panel->mouseDoubleClick (event (knob_centre (0), knob_centre (0), left(), 2));
    EXPECT_TRUE (codes().empty());
}

TEST_F (MouseFixture, TheMouseTimersFadesKeepThePanelsPaceAndEnd)
{
    // The panel's frames come every second 5 ms tick and advance the fades by one tick, so a fade
    // at rate r takes 2 / r seconds; the mouse timer ticks every 5 ms and keeps that pace.
    ASSERT_EQ (panel->ticks_per_frame(), 2);
    take ({ knob ("+LFE:Rate", 1, 0, 0.3f) });
    auto ticks_until = [this] (const std::function<bool()>& done)
    {
        int n = 0;
        for (; n < 2000 && ! done(); ++n)
        {
            desktop.now += 5;
            panel->mouse_timer_step();
        }
        return n;
    };

    // A stepping double-click: its flash at 1.7 per second lasts 2 / 1.7 s, 235 ticks.
    const auto right = knob_centre (1) + juce::Point<float> (18.0f, 0.0f);
    panel->mouse.last_tick_ms = desktop.now;
    panel->mouseDoubleClick (event (right, right, left(), 2));
    ASSERT_EQ (panel->mouse.dblclick_flash, 1.0f);
    ASSERT_TRUE (panel->mouse.timer.isTimerRunning());
    EXPECT_NEAR (ticks_until ([this] { return panel->mouse.dblclick_flash <= 0.0f; }), 235, 1);
    EXPECT_FALSE (panel->mouse.timer.isTimerRunning()) << "the ended flash stops the timer";

    // A wheel step: the highlight falls from 1 at 2.2 per second, 2 / 2.2 s, 182 ticks (and the first
    // tick that clamps the 4 to 1).
    panel->PREF_WHEEL_KNOBS = true;
    juce::MouseWheelDetails w {};
    w.deltaY = 0.1f;
    const auto c = knob_centre (1);
    panel->mouse.last_tick_ms = desktop.now;
    panel->mouseWheelMove (event (c, c, juce::ModifierKeys()), w);
    ASSERT_TRUE (panel->WHEEL_ACTIVE);
    EXPECT_NEAR (ticks_until ([this] { return ! panel->WHEEL_ACTIVE; }), 183, 1);
    EXPECT_EQ (panel->WHEEL_INDEX, -1);
    EXPECT_FALSE (panel->mouse.timer.isTimerRunning()) << "the ended highlight stops the timer";
}

namespace panel_mouse_test
{
/// The template's panel in an open editor with no audio device: the host never prepared the
/// processor nor sent a block, so only the editor's idle drive runs the engine.
struct IdleEditorFixture : gui_test::EditorFixture
{
    void SetUp() override
    {
        processor = std::make_unique<KALBAudioProcessor>();
        clock.attach (*processor);
        open_editor();
        editor->setBounds (0, 0, 1056, 387);
        desktop.now += 400;
        main().timerCallback();
        clock.now += 1001; // a second without a host block: the editor drives the engine itself
        for (int i = 0; i < 400 && (panel().FFX_ALL_ELEMENTS.empty() || panel().HOST_PARAMS == nullptr); ++i)
            idle (1);
        idle (300);
    }

    /// `ms` editor ticks of one millisecond each, with the panel's timer and messages in step.
    void idle (int ms)
    {
        for (int i = 0; i < ms; ++i)
        {
            tick();
            desktop.now += 1;
            if (panel().isTimerRunning())
                panel().timerCallback();
        }
        gui_test::deliver_messages();
    }

    int find_label (const char* start)
    {
        for (int i = 0; i < (int) panel().FFX_ALL_ELEMENTS.size(); ++i)
            if (auto* e = panel().FFX_ALL_ELEMENTS[(size_t) i]; e != nullptr && std::strncmp (e->label, start, std::strlen (start)) == 0)
                return i;
        return -1;
    }

    juce::Point<float> centre (int index)
    {
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        return { (e.x + 0.5f * e.w) * (float) panel().getWidth(), (e.y + 0.5f * e.h) * (float) panel().getHeight() };
    }

    juce::MouseEvent event (juce::Point<float> pos, juce::Point<float> down, int clicks = 1)
    {
        const auto t = juce::Time::getCurrentTime();
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel(), &panel(), t, down, t, clicks, pos != down);
    }

    /// A drag by `dy` pixels in steps of one, with the drive running between the events.
    void drag (juce::Point<float> c, int dy)
    {
        panel().mouseDown (event (c, c));
        idle (20);
        for (int d = 1; d <= std::abs (dy); ++d)
        {
            panel().mouseDrag (event (c + juce::Point<float> (0.0f, (float) (dy < 0 ? -d : d)), c));
            idle (2);
        }
        panel().mouseUp (event (c + juce::Point<float> (0.0f, (float) dy), c));
        idle (20);
    }

    /// A double-click in the framework's order: press, release, press, release, then the double-click.
    void double_click (juce::Point<float> c)
    {
        panel().mouseDown (event (c, c));
        idle (60);
        panel().mouseUp (event (c, c));
        idle (60);
        panel().mouseDown (event (c, c, 2));
        idle (60);
        panel().mouseUp (event (c, c, 2));
        panel().mouseDoubleClick (event (c, c, 2));
    }

    float host_value (int index)
    {
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        return (*panel().HOST_PARAMS)[(size_t) e.host_param_index]->get_parameter()->getValue();
    }
};
} // namespace panel_mouse_test

TEST_F (IdleEditorFixture, ADoubleClickResetWithoutAudioReachesTheKnobTheHostAndTheNextDrag)
{
    // Two "+" percentage knobs of the template: Flux Chaos (default 0) and Gain (default 0.5).
    for (const char* name : { "+Flux Chaos", "+Gain::" })
    {
        SCOPED_TRACE (name);
        const int k = find_label (name);
        ASSERT_GE (k, 0);
        auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) k];
        ASSERT_GE (e.host_param_index, 0);
        const float start = e.value;
        const auto c = centre (k);
        drag (c, e.default_value < 0.5f ? -64 : 40);
        idle (300);
        const float dragged = e.value;
        ASSERT_GT (std::abs (dragged - e.default_value), 0.2f) << "the drag moved the knob away from its default";
        EXPECT_NEAR (host_value (k), dragged, 1e-4f);
        EXPECT_NE (dragged, start);

        double_click (c);
        idle (500);
        EXPECT_NEAR (e.value, e.default_value, 1e-4f) << "the knob shows the reset";
        EXPECT_NEAR (host_value (k), e.default_value, 1e-4f) << "the host parameter took it";

        // The next drag starts from the reset value, not from the value before the double-click.
        drag (c, -10);
        idle (300);
        EXPECT_NEAR (e.value, juce::jlimit (0.0f, 1.0f, e.default_value + 10 * 0.0058f), 0.01f);
        EXPECT_NEAR (host_value (k), e.value, 1e-4f);
    }
}

// The front panel's lock, morph-shape and value-list menus: items, enabled states, results, posts,
// the lock file, the one owner of the morph shape copy; and the popup menu look drawn into images.

#include "GuiTestSupport.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/CustomPopupMenu.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace panel_menus_test
{
// Stands in as the panel's parent and keeps the command codes it receives, in order of arrival.
// They pile up until a test clears them.
struct MessageSink : juce::Component
{
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
};

// All elements share one rectangle, 100 to 200 by 40 to 120 pixels on the 1000 by 400 panel,
// because most of these tests reach them by index. `host` is an index into the fixture's links,
// with -1 for no link.
FFX_Element* element (int kind, const char* label, int host = -1, int lock_groups = -1)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = 0.1f, e->y = 0.1f, e->w = 0.1f, e->h = 0.2f;
    e->host_param_index = host;
    e->lock_groups = lock_groups;
    return e;
}

struct MenuFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    MessageSink parent;
    std::unique_ptr<KALB_OPENGL_FINAL_FX> panel = std::make_unique<KALB_OPENGL_FINAL_FX>();
    // The fixture owns these. Index 0 is the float link made in SetUp; add_choice appends from
    // index 1 on.
    std::vector<KALB_HOST_PARAM*> links;

    void SetUp() override
    {
        auto* f = new KALB_HOST_PARAM();
        // The range is 0 to 100, but the tests read and set the normalised value, so 0.5 there
        // means 50.
        f->float_parameter = new juce::AudioParameterFloat ("p0", "F", 0.0f, 100.0f, 0.0f);
        links.push_back (f);
        parent.setBounds (0, 0, 1000, 400);
        parent.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1000, 400);
        panel->USER_LOCK_RELOAD = false;
    }

    void TearDown() override
    {
        // The panel holds a pointer to `links`, so it has to go before the links are deleted.
        panel.reset();
        for (auto* l : links)
            delete l;
    }

    void take (std::vector<FFX_Element*> elements)
    {
        ASSERT_TRUE (panel->set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (elements)));
        // The panel gets the address of the vector, not a copy, so a link added after this call is
        // visible to it too.
        panel->HOST_PARAMS = &links;
    }

    void add_choice (int count)
    {
        juce::StringArray names;
        for (int k = 0; k < count; ++k)
            names.add ("Item " + juce::String (k));
        // The parameter's ID takes the number of links so far, which keeps it different for each
        // choice added. Its index starts at 0.
        auto* c = new KALB_HOST_PARAM();
        c->choice = true;
        c->choice_parameter = new juce::AudioParameterChoice ("c" + juce::String (links.size()), "C", names, 0);
        links.push_back (c);
    }

    /// Shows the requested menus with `answer`, delivers the answer; returns the menu's lines.
    juce::StringArray show_with (int answer)
    {
        desktop.menus.clear();
        // The answer must be queued before the timer step that opens the menu, and it reaches the
        // panel when the messages are delivered. If no menu opens, the returned list is empty, and
        // an unused answer is overwritten by the next call.
        desktop.menu_answers = { answer };
        panel->mouse_timer_step();
        gui_test::deliver_messages();
        juce::StringArray lines;
        if (! desktop.menus.empty())
            gui_test::list_menu (desktop.menus.back(), lines);
        return lines;
    }

    // Collecting also empties the panel's queue, so a test can call this first to drop earlier
    // posts and then count just those of its own step. Whoever receives records frees them with
    // KALB_free_all.
    std::vector<COMMAND_POST*> posts()
    {
        std::vector<COMMAND_POST*> out;
        panel->fill_all_posts (&out);
        return out;
    }

    // Reads from disk on each call, so it shows what was really written and not the flags in
    // memory. A missing file gives an empty string.
    juce::String lock_file_text()
    {
        juce::String folder;
        _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
        return juce::File (folder).getChildFile ("userlock.txt").loadFileAsString();
    }

    /// A morph request about display 0 with `shapes` shapes and the knob (element 1) at `position`.
    void request_morph (int shapes, float position)
    {
        // The shape count is kept twice, in the element and in the request, and both must agree.
        // The request also stores a raw pointer to element 0, so it has to be made after take()
        // has installed the list it refers to.
        panel->FFX_ALL_ELEMENTS[0]->shape_count = shapes;
        auto& m = panel->mouse;
        auto store = std::make_unique<KALB_SHAPE_Store>();
        store->add_segment_abcdef (0.0, 0.0, 50000.0, 50000.0, 64.0, 100000.0);
        // The request owns this copy until a result hands it to a post or frees it; the tests
        // check for null afterwards to see that it has gone.
        m.morph_menu_shape = std::move (store);
        m.morph_menu_request = true;
        m.morph_menu_element = panel->FFX_ALL_ELEMENTS[0];
        m.morph_menu_index = 0;
        m.morph_count = shapes;
        // Ten shapes are the most a display holds and one the fewest, so 10 turns insertion off
        // and 1 turns removal off.
        m.morph_can_insert = shapes < 10;
        m.morph_can_remove = shapes > 1;
        m.morph_position = position;
        // This is an element index; the parameter is then found through that element's
        // host_param_index, which is 0 for the float link in these tests.
        m.morph_param_index = 1;
    }
};
} // namespace panel_menus_test

using namespace panel_menus_test;

TEST_F (MenuFixture, TheLockMenuSetsClearsInvertsAndCopiesLockGroups)
{
    // The user lock flag k belongs to element k, so the first four flags below stand for A, B, C
    // and D with lock groups 0, 6, 7 and 3.
    take ({ element (17, "A", -1, 0), element (17, "B", -1, 6), element (17, "C", -1, 7), element (17, "D", -1, 3) });
    panel->mouse.lock_menu_request = true;
    auto lines = show_with (11);
    // In the listed lines a trailing "-" marks a disabled item, a trailing "*" a ticked one, and
    // two leading spaces an item of a sub-menu.
    EXPECT_EQ (lines.joinIntoString ("|"), "11 Lock All|12 Lock None|4 Lock Invert|---|13 Exit Lock Mode -|---|"
                                           "14 Same as Lock 1|15 Same as Lock 2|16 Same as Lock 3");
    for (bool lock : panel->USER_LOCK)
        EXPECT_TRUE (lock);
    // All 256 flags are set and saved, one character each, although the panel has just four
    // elements.
    EXPECT_EQ (lock_file_text(), juce::String::repeatedString ("1", 256));
    EXPECT_EQ (parent.codes, (std::vector<int> { 5115 }));
    EXPECT_FALSE (panel->mouse.menu_open);

    struct Case { int answer; const char* first_four; bool rest; };
    const Case cases[] = {
        { 4, "0000", false },   // inverted from all set
        { 4, "1111", true },
        { 12, "0000", false },
        { 14, "1101", false },  // lock mode 1: groups 0, 6 and 3 hold it, 7 none
        { 15, "0101", false },  // mode 2: groups 6 and 3
        { 16, "0100", false },  // mode 3: group 6 only
    };
    // The cases build on each other: each starts from the flags the one before left, so the first
    // inversion needs the "Lock All" above and the second undoes the first. Their order matters.
    for (const auto& c : cases)
    {
        panel->mouse.lock_menu_request = true;
        show_with (c.answer);
        juce::String first;
        for (int k = 0; k < 4; ++k)
            first << (panel->USER_LOCK[k] ? "1" : "0");
        EXPECT_EQ (first, c.first_four) << c.answer;
        // Flag 200 has no element behind it. Lock All, None and Invert reach it too, while the
        // copies from a lock mode leave it clear.
        EXPECT_EQ (panel->USER_LOCK[200], c.rest) << c.answer;
        EXPECT_EQ (lock_file_text().substring (0, 4), c.first_four);
        EXPECT_EQ (lock_file_text().length(), 256);
    }

    // In a lock mode "Exit Lock Mode" is enabled and leaves it through 5111.
    parent.codes.clear();
    // Index 1 is the second lock mode; one active mode is enough to enable the item.
    panel->LOCK_MODE_FLAGS[1] = true;
    panel->mouse.lock_menu_request = true;
    lines = show_with (13);
    EXPECT_TRUE (lines.contains ("13 Exit Lock Mode"));
    // Leaving the mode changes no lock flag, so no 5115 comes with it.
    EXPECT_EQ (parent.codes, (std::vector<int> { 5111 }));

    // Dismissed, the menu swallows the next press.
    panel->mouse.lock_menu_request = true;
    // JUCE reports 0 for a menu closed without a choice. menu_open then stays set until the next
    // press, unlike after a chosen item.
    show_with (0);
    EXPECT_TRUE (panel->mouse.menu_open);
    const auto centre = juce::Point<float> (150.0f, 80.0f);
    const auto t = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0, panel.get(),
                                  panel.get(), t, centre, t, 1, false);
    // The point (150, 80) is the centre of the shared element rectangle, so this press lands on an
    // element and would start an ordinary press if it were not swallowed.
    panel->mouseDown (press);
    EXPECT_FALSE (panel->mouse.menu_open);
    EXPECT_FALSE (panel->PRESS_ACTIVE) << "the press that closed the menu did nothing else";
}

TEST_F (MenuFixture, AnUnwritableLockFileKeepsTheFlags)
{
    take ({ element (17, "A", -1, 0) });
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const auto file = juce::File (folder).getChildFile ("userlock.txt");
    // A directory at the file's path makes the write fail whatever rights the test runs with,
    // which changed permissions would not ensure.
    file.deleteRecursively();
    ASSERT_TRUE (file.createDirectory()); // a folder where the file should be
    panel->mouse.lock_menu_request = true;
    show_with (11);
    // The flag is set in memory even though saving failed, and the failed save must not remove
    // what stands at the path.
    EXPECT_TRUE (panel->USER_LOCK[0]);
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (MenuFixture, TheMorphMenuItemsFollowTheDisplayAndItsShapes)
{
    take ({ element (9, "Curve:MORPHMENUDST1::VISUAL"), element (17, "Morph:MORPHMENUSRC1:", 0) });
    request_morph (4, 0.6f);
    auto lines = show_with (0);
    EXPECT_EQ (lines.joinIntoString ("|"),
               "0 Create Basic Morphs|  20 Unipolar 0 to 1|  21 Unipolar 0 to Sine|  22 Unipolar 0 to Triangle|"
               "  23 Unipolar 0 to Square|  ---|  24 Bipolar Center to Sine|  25 Bipolar Center to Triangle|"
               "  26 Bipolar Center to Square|---|1 Insert This Morph|2 Remove This Morph|---|3 Start With This Morph|"
               "4 Start With This Morph (Ranged)|---|5 Reverse Shape Order");
    EXPECT_EQ (panel->mouse.morph_menu_shape, nullptr) << "dismissal frees the copy";
    EXPECT_FALSE (panel->mouse.menu_open) << "dismissing the morph menu swallows nothing";

    // Ten shapes: no insert; one shape: no remove, no reversal; a retime display has its own sub-menu.
    take ({ element (9, "*TIME:NOTRAIL:Curve"), element (17, "Morph", 0) });
    // A position of 0 with one shape is the lower edge: there is nothing to remove and no order to
    // reverse.
    request_morph (1, 0.0f);
    lines = show_with (0);
    EXPECT_TRUE (lines.contains ("0 Create Basic Retime"));
    EXPECT_TRUE (lines.contains ("  13 Basic Groove"));
    EXPECT_TRUE (lines.contains ("  16 Basic Forward/Reverse"));
    EXPECT_TRUE (lines.contains ("2 Remove This Morph -"));
    EXPECT_TRUE (lines.contains ("5 Reverse Shape Order -"));
    EXPECT_FALSE (lines.joinIntoString ("|").contains ("Ranged")) << "only a visual display offers the ranged start";
    request_morph (10, 0.0f);
    lines = show_with (0);
    EXPECT_TRUE (lines.contains ("1 Insert This Morph -"));
}

TEST_F (MenuFixture, MorphResultsPostWithTheShapeHandedOverOnce)
{
    take ({ element (9, "Curve:MORPHMENUDST1:"), element (17, "Morph:MORPHMENUSRC1:", 0) });
    // The two values differ, so the checks below can tell which field of the post each one ends up
    // in: the level in id1, the index in id3.
    panel->FFX_ALL_ELEMENTS[0]->sg_level = 2;
    panel->FFX_ALL_ELEMENTS[0]->sg_index = 9;
    posts();

    // Insert with four shapes at 0.6: after shape 1, knob to 0.5, the copy goes with the post.
    request_morph (4, 0.6f);
    // Taken before the menu runs, because the owner is empty afterwards and the post must carry
    // this very object, not another copy.
    auto* copy = panel->mouse.morph_menu_shape.get();
    show_with (1);
    auto records = posts();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0]->code, 1012);
    // Position 0.6 over four shapes is 0.6 * 3 = 1.8, so the morph lies after shape 1. The new
    // shape becomes number 2 of five, and 2 / 4 = 0.5 is the knob value checked below.
    EXPECT_EQ (records[0]->i0, 1);
    EXPECT_EQ (records[0]->id1, 2);
    EXPECT_EQ (records[0]->id3, 9);
    EXPECT_EQ (records[0]->payload, copy);
    EXPECT_EQ (panel->mouse.morph_menu_shape, nullptr);
    EXPECT_NEAR (links[0]->get_parameter()->getValue(), 0.5f, 1e-6f);
    KALB_free_all (records);

    struct Case { int answer, shapes; float position; int code, i0; bool knob_to_zero; };
    // Removal takes the nearest shape: 0.6 * 3 = 1.8 gives 2, a position of 1.0 gives 3, and a
    // single shape gives 0. A basic morph posts its item number less 20, so 22 gives 2.
    const Case cases[] = {
        { 2, 4, 0.6f, 1013, 2, false }, { 2, 1, 0.6f, 1013, 0, false }, { 2, 4, 1.0f, 1013, 3, false },
        { 5, 4, 0.6f, 1015, 0, false }, { 22, 4, 0.6f, 1017, 2, true }, { 3, 1, 0.6f, 1014, 0, true },
    };
    for (const auto& c : cases)
    {
        // Starting from 0.7 makes the last check meaningful: a zero left by an earlier case would
        // look like a reset.
        links[0]->float_parameter->setValueNotifyingHost (0.7f);
        request_morph (c.shapes, c.position);
        show_with (c.answer);
        records = posts();
        ASSERT_EQ (records.size(), 1u) << c.answer;
        EXPECT_EQ (records[0]->code, c.code);
        EXPECT_EQ (records[0]->i0, c.i0) << c.answer;
        // Of these results just 1014 carries the shape; the others free the copy, so the panel's
        // pointer is null either way.
        EXPECT_EQ (records[0]->payload != nullptr, c.code == 1014);
        EXPECT_EQ (links[0]->get_parameter()->getValue() == 0.0f, c.knob_to_zero) << c.answer;
        EXPECT_EQ (panel->mouse.morph_menu_shape, nullptr) << c.answer;
        KALB_free_all (records);
    }
}

TEST_F (MenuFixture, StartingWithAMorphAsksFirstAndCancelFreesTheCopy)
{
    take ({ element (9, "Curve:MORPHMENUDST1::VISUAL"), element (17, "Morph:MORPHMENUSRC1:", 0) });
    panel->VISUAL_VALUES[0][1] = 0.5f; // range
    panel->VISUAL_VALUES[0][2] = 1.0f; // offset
    posts();

    request_morph (3, 0.6f);
    desktop.question_answers = { false };
    // Both steps finish inside this call: the menu answer opens the question, and the queued
    // answer to the question is delivered with it.
    show_with (3);
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, "Delete All Current Shapes?");
    EXPECT_EQ (desktop.questions[0].second, "Delete All Current Shapes and start with this morph shape?");
    EXPECT_TRUE (posts().empty()) << "Cancel posts nothing";
    EXPECT_EQ (panel->mouse.morph_menu_shape, nullptr) << "and frees the copy";
    EXPECT_FALSE (panel->mouse.morph_box_open);

    // OK with the ranged start: y' = (y - 0.5) r + 0.5 r + (1 - r) o = 0.5 y + 0.5.
    request_morph (3, 0.6f);
    desktop.question_answers = { true };
    links[0]->float_parameter->setValueNotifyingHost (0.7f);
    show_with (4);
    auto records = posts();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0]->code, 1014);
    // The ranged start posts 1 here, where the plain start in the test above posts 0.
    EXPECT_EQ (records[0]->i0, 1);
    auto* shape = static_cast<KALB_SHAPE_Store*> (records[0]->payload);
    ASSERT_NE (shape, nullptr);
    // The segment made by request_morph runs from y = 0 to y = 1, so its ends become 0.5 * 0 + 0.5
    // = 0.5 and 0.5 * 1 + 0.5 = 1.
    EXPECT_FLOAT_EQ (shape->segments[0]->y1, 0.5f);
    EXPECT_FLOAT_EQ (shape->segments[0]->y2, 1.0f);
    EXPECT_EQ (links[0]->get_parameter()->getValue(), 0.0f) << "the morph knob starts at the first shape";
    KALB_free_all (records);

    // The panel closed while the box is open: the answer is ignored and nothing leaks.
    request_morph (3, 0.6f);
    desktop.question_answers = { true };
    desktop.menu_answers = { 3 };
    // show_with would deliver the messages at once. Here the panel has to be destroyed between
    // opening the menu and the delivery, so the pending callback finds it gone. The reset in
    // TearDown then has nothing left to do.
    panel->mouse_timer_step();
    panel.reset();
    gui_test::deliver_messages();
}

TEST_F (MenuFixture, TheValueMenuTicksTheCurrentChoiceAndSetsTheChosenOne)
{
    add_choice (5);
    auto* k = element (17, "Mode", 1);
    k->FFX_PARAM[48] = 0.05f;
    // The parameter itself still stands at index 0, so the tick must come from the element's
    // value: 0.6 * (5 - 1) = 2.4, rounded to 2, which is "Item 2".
    k->value = 0.6f;
    take ({ k });
    panel->mouse.value_menu_request = true;
    panel->mouse.value_menu_element = 0;
    // Item numbers are the choice index plus 1, since 0 means dismissal. Answer 5 is therefore
    // index 4, the last of five, with the normalised value 4 / 4 = 1.
    auto lines = show_with (5);
    EXPECT_EQ (lines.joinIntoString ("|"), "1 Item 0|2 Item 1|3 Item 2 *|4 Item 3|5 Item 4");
    EXPECT_EQ (links[1]->choice_parameter->getIndex(), 4);
    EXPECT_EQ (links[1]->get_parameter()->getValue(), 1.0f);
    EXPECT_TRUE (panel->LAYER_DIRTY[3]);

    // A knob without steps, a float link or no link shows nothing.
    for (int host : { 0, -1 })
    {
        take ({ element (17, "Plain", host) });
        // The step value is set for both links, so it is the link, not a lack of steps, that keeps
        // the menu away.
        panel->FFX_ALL_ELEMENTS[0]->FFX_PARAM[48] = 0.05f;
        panel->mouse.value_menu_request = true;
        panel->mouse.value_menu_element = 0;
        EXPECT_TRUE (show_with (1).isEmpty()) << host;
    }

    // One choice: a single ticked item that sets 1; a thousand choices show them all.
    for (int count : { 1, 1000 })
    {
        add_choice (count);
        // The link must already be added, because the element refers to the last one. A single
        // choice is an edge case, as the count less 1 that scales a position is then 0.
        auto* e = element (17, "Many", (int) links.size() - 1);
        e->FFX_PARAM[48] = 0.5f;
        take ({ e });
        panel->mouse.value_menu_request = true;
        panel->mouse.value_menu_element = 0;
        lines = show_with (1);
        EXPECT_EQ (lines.size(), count);
        EXPECT_TRUE (lines[0].endsWith ("*"));
        EXPECT_EQ (links.back()->choice_parameter->getIndex(), 0);
    }
}

TEST (PopupMenuLook, ItemsAreDrawnWithTheEditorsRules)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupMenuLookAndFeel look;
    ASSERT_NE (look.typeface, nullptr);
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), 20.0f);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF0A0C0E));
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), juce::Colour (0xFFE5E5E5));

    const juce::Colour back (0xFF000000);
    // Each call draws one item on an opaque black image, so a pixel equal to `back` means that
    // nothing was drawn there.
    auto draw = [&look, back] (int w, int h, bool separator, bool active, bool highlighted, bool ticked, bool sub,
                               const char* text, const char* shortcut = "")
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (back);
        look.drawPopupMenuItem (g, { 0, 0, w, h }, separator, active, highlighted, ticked, sub, text, shortcut, nullptr, nullptr);
        return image;
    };
    // The highest brightness in an area shows whether text or a symbol was drawn without depending
    // on the exact shape of the glyphs. The right and bottom edges are exclusive.
    auto brightest = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float best = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };

    // A separator: one row at alpha 0x4C of the text colour, 5 pixels in from each side.
    auto image = draw (200, 10, true, true, false, false, false, "");
    // For a height of 10 this is 4.5, which JUCE's rounding to the nearest even number turns into
    // 4, so row 5 must stay black.
    const int row = juce::roundToInt (10 * 0.5f - 0.5f);
    EXPECT_NE (image.getPixelAt (100, row), back);
    EXPECT_EQ (image.getPixelAt (100, row + 1), back);
    EXPECT_EQ (image.getPixelAt (2, row), back);
    // Five pixels off each side of a width of 9 leave less than nothing to draw.
    EXPECT_EQ (draw (9, 10, true, true, false, false, false, "").getPixelAt (4, row), back) << "too narrow: nothing";

    // Highlighted and active: grey fill, also for a ticked item (no gradient).
    image = draw (200, 30, false, true, true, true, false, "Item");
    EXPECT_EQ (image.getPixelAt (190, 15), juce::Colour (0xFF808080));
    EXPECT_EQ (image.getPixelAt (0, 0), back) << "the fill leaves a one-pixel border";

    // Ticked, not highlighted: the green gradient grows to the right; a white tick on the left.
    image = draw (200, 30, false, true, false, true, false, "Item");
    // Row 3 lies near the top edge, above the text, so the samples compare the gradient alone.
    EXPECT_GT (image.getPixelAt (195, 3).getGreen(), image.getPixelAt (60, 3).getGreen());
    EXPECT_GT (image.getPixelAt (195, 3).getGreen(), 150);
    EXPECT_GT (brightest (image, { 6, 2, 20, 26 }), 0.95f) << "the tick";

    // A ticked item with a sub-menu: no gradient, an arrow at the right.
    image = draw (200, 30, false, true, false, true, true, "Item");
    EXPECT_EQ (image.getPixelAt (100, 2), back);
    EXPECT_GT (brightest (image, { 180, 5, 20, 20 }), 0.5f) << "the arrow";

    // Inactive text is dimmed to half its alpha; active text is the full text colour.
    const float active = brightest (draw (200, 30, false, true, false, false, false, "Item"), { 0, 0, 200, 30 });
    const float inactive = brightest (draw (200, 30, false, false, false, false, false, "Item"), { 0, 0, 200, 30 });
    // The text colour 0xE5 has a brightness of about 0.9; at half alpha over black it comes to
    // about 0.45, and the limits leave room for smoothed glyph edges.
    EXPECT_GT (active, 0.85f);
    EXPECT_LT (inactive, 0.6f);
    EXPECT_GT (inactive, 0.3f);

    // A shortcut is drawn right-aligned.
    image = draw (300, 30, false, true, false, false, false, "Item", "Ctrl+Z");
    EXPECT_GT (brightest (image, { 240, 0, 60, 30 }), 0.5f);
    // The same item without a shortcut leaves this area dark, so the brightness above comes from
    // the shortcut.
    EXPECT_LT (brightest (draw (300, 30, false, true, false, false, false, "Item"), { 240, 0, 60, 30 }), 0.1f);
}

TEST (PopupMenuLook, MenusAndSubMenusShareOneLookAndTypeface)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CustomPopupMenu menu;
    CustomPopupMenu subs[11];
    for (auto& s : subs)
    {
        s.addItem (1, "x");
        menu.addSubMenu ("Sub", s);
    }
    EXPECT_EQ (menu.look.get(), subs[10].look.get());
    const auto* typeface = menu.look->typeface.get();
    // Built while `menu` still holds the look, so it must join that one and not load another
    // typeface.
    CustomPopupMenu later;
    EXPECT_EQ (later.look->typeface.get(), typeface);

    // Building preset-sized menus makes no look and parses no font: every menu and sub-menu takes
    // the one shared look (what made a menu slow to build was a look and a font per menu).
    const int looks = PopupMenuLookAndFeel::instances_made();
    // Ten rounds of one menu and eleven sub-menus build 120 menus, and the count of looks must not
    // move. `menu` stays alive throughout and keeps the shared look in use between rounds.
    for (int k = 0; k < 10; ++k)
    {
        CustomPopupMenu m;
        CustomPopupMenu s[11];
        for (auto& sub : s)
        {
            for (int i = 0; i < 20; ++i)
                sub.addItem (i + 1, "Preset " + juce::String (i));
            m.addSubMenu ("Pack", sub);
            EXPECT_EQ (sub.look.get(), menu.look.get());
        }
        EXPECT_EQ (m.look.get(), menu.look.get());
        EXPECT_EQ (m.look->typeface.get(), typeface);
    }
    EXPECT_EQ (PopupMenuLookAndFeel::instances_made(), looks);
}

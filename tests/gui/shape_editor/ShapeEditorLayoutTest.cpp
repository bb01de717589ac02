// The shape editor's geometry: the library's children, grid and paging, and the library's command
// ids. Expected bounds are worked out by hand from the proportions for sizes that avoid half-pixel
// ties.
#include "gui/shape_editor/ShapeEditorLayout.h"
#include "gui/shape_editor/ShapeEditorPanelInput.h"

#include <gtest/gtest.h>

#include <limits>

using Box = juce::Rectangle<int>;

// Feeds the library_width and the tops from ShapeLibrary_layout into ShapeLibrary_grid, as the two
// must agree: at 1300 x 800 the layout puts morph_top at pixel 145, level with the sort selector,
// and the paged grid starts 40 pixels lower at 185.
TEST (ShapeEditorLayout, LibraryChildrenAndPagedGrid)
{
    const auto l = ShapeLibrary_layout (1300, 800, 12);
    // The tops are fractions of the height, so the fixed 69 pixels are divided by 800: 0.095 +
    // 0.08625 = 0.18125, which is pixel 145.
    EXPECT_NEAR (l.morph_top, 0.095f + 69.0f / 800.0f, 1e-6f);
    EXPECT_EQ (l.close, Box (1264, 8, 32, 32));
    EXPECT_EQ (l.strip, Box (1186, 72, 98, 664));
    EXPECT_EQ (l.sort_selector, Box (256, 145, 177, 35));
    EXPECT_EQ (l.page_left, Box (129, 149, 24, 24));
    EXPECT_EQ (l.page_right, Box (148, 149, 24, 24));
    EXPECT_FLOAT_EQ (ShapeLibrary_layout (1300, 800, 0).morph_top, 0.045f);
    // The strip's frame (0.12 of its width outside it, a line of 0.06) stays inside the width, and
    // the grid stays left of the strip.
    for (const auto size : { juce::Point<int> (1300, 800), juce::Point<int> (1055, 425), juce::Point<int> (512, 266),
                             juce::Point<int> (2400, 700) })
    {
        const auto s = ShapeLibrary_layout (size.x, size.y, 12);
        // A line of 0.06 centred on the frame reaches 0.03 further out, hence 0.12 + 0.03 = 0.15.
        // At 1300 wide that is 1284 + 14.7 = 1298.7, just inside.
        EXPECT_LE ((double) s.strip.getRight() + 0.15 * s.strip.getWidth(), (double) size.x) << size.toString();
        EXPECT_EQ (s.strip.getX(), juce::roundToInt (s.library_width * (float) size.x)) << size.toString();
        const auto row = ShapeLibrary_grid (size.x, size.y, s.library_width, s.upper_top, 13, false, 0);
        // Index 12 is the last of the 13 columns, so its right edge is the furthest the grid
        // reaches.
        EXPECT_LT (row.bounds[12].getRight(), s.strip.getX()) << size.toString();
    }

    // 200 entries: ten rows of 13 fit, so two pages of 130.
    const auto g0 = ShapeLibrary_grid (1300, 800, l.library_width, l.morph_top, 200, true, 0);
    EXPECT_EQ (g0.per_page, 130);
    EXPECT_EQ (g0.last_page, 1);
    EXPECT_EQ (g0.page, 0);
    EXPECT_EQ (g0.bounds[0], Box (0, 185, 86, 57));
    // Rows hold 13 entries, so entry 14 is row 1, column 1. Columns are 86 apart and rows 59, two
    // more than the cell height of 57.
    EXPECT_EQ (g0.bounds[14], Box (86, 244, 86, 57));
    EXPECT_TRUE (g0.shown[129]);
    // Both bounds and shown are indexed by entry over all pages, not by slot on the current page,
    // so entry 130 exists here but is hidden.
    EXPECT_FALSE (g0.shown[130]);
    const auto g1 = ShapeLibrary_grid (1300, 800, l.library_width, l.morph_top, 200, true, 1);
    EXPECT_EQ (g1.page, 1);
    EXPECT_FALSE (g1.shown[129]);
    EXPECT_EQ (g1.bounds[130], Box (0, 185, 86, 57));
    // Entry 199 is slot 69 on the second page: row 5, column 4, giving x = 4 * 86 = 344 and y =
    // 185 + 5 * 59 = 480.
    EXPECT_EQ (g1.bounds[199], Box (344, 480, 86, 57));
    // A page past the last one falls back to the first page and is not clamped to the last.
    EXPECT_EQ (ShapeLibrary_grid (1300, 800, l.library_width, l.morph_top, 200, true, 5).page, 0);
    // One page: no paging at all.
    const auto one = ShapeLibrary_grid (1300, 800, l.library_width, l.morph_top, 20, true, 3);
    EXPECT_EQ (one.last_page, 0);
    EXPECT_EQ (one.page, 0);
    // The unpaged factory row from the top.
    const auto f = ShapeLibrary_grid (1300, 700, l.library_width, l.upper_top, 12, false, 0);
    EXPECT_EQ (f.bounds[11], Box (11 * 86, 45, 86, 57));
    EXPECT_TRUE (ShapeLibrary_grid (1300, 800, l.library_width, l.morph_top, 0, true, 0).bounds.empty());
}

// An id is 10000 + 30000 * list + 10000 * gesture + position. For 69999, the remainder 59999 gives
// list 1, gesture 2 and position 9999; ids outside 10000 to 69999 are not valid.
TEST (ShapeEditorLayout, LibraryIdsDecodeInRangeOrder)
{
    struct Case { int id; bool valid; int list, gesture, position; };
    const Case cases[] = { { 10000, true, 0, 0, 0 }, { 19999, true, 0, 0, 9999 }, { 20005, true, 0, 1, 5 },
                           { 30000, true, 0, 2, 0 }, { 40003, true, 1, 0, 3 },    { 50000, true, 1, 1, 0 },
                           { 69999, true, 1, 2, 9999 }, { 9999, false, 0, 0, 0 }, { 70000, false, 0, 0, 0 },
                           { -5, false, 0, 0, 0 } };
    for (const auto& c : cases)
    {
        const auto d = ShapeLibrary_decode_id (c.id);
        EXPECT_EQ (d.valid, c.valid) << c.id;
        // The other fields are compared for valid ids only; a rejected id promises nothing about
        // them.
        if (c.valid)
        {
            EXPECT_EQ (d.list, c.list) << c.id;
            EXPECT_EQ (d.gesture, c.gesture) << c.id;
            EXPECT_EQ (d.position, c.position) << c.id;
        }
    }
}

// Tool messages are 5006 plus the tool number, both on press and on release. Releasing the key
// returns to the clicked tool, unless that is the very tool the key picks; then it returns to tool
// 0, so that letting go still changes the tool.
TEST (ShapeEditorPanelInput, ModifierLatchesPickAToolWhileHeldAndHandBack)
{
    using MK = juce::ModifierKeys;
    struct Case { const char* what; int clicked; int key; int shown_while_held; int back_to; int message_back; };
    const Case cases[] = {
        { "Alt over the block selection", 5, MK::altModifier, 2, 5, 5011 },
        { "Alt after the step pencil was clicked", 2, MK::altModifier, 2, 0, 5006 },
        { "Ctrl over the decay pencil", 3, MK::ctrlModifier, 1, 3, 5009 },
        { "Ctrl after the line pencil was clicked", 1, MK::ctrlModifier, 1, 0, 5006 },
    };
    for (const auto& c : cases)
    {
        ShapeEditorPanelLatches latches;
        latches.clicked_tool = c.clicked;
        auto pressed = ShapeEditorPanel_poll_latches (latches, MK (c.key));
        EXPECT_EQ (pressed.show_tool, c.shown_while_held) << c.what;
        EXPECT_EQ (pressed.to_parent, (std::vector<int> { c.key == MK::altModifier ? 5008 : 5007 })) << c.what;
        // The poll reports changes, not states: a second poll with the same key down must send the
        // parent nothing.
        EXPECT_TRUE (ShapeEditorPanel_poll_latches (latches, MK (c.key)).to_parent.empty()) << c.what << ": held";
        auto released = ShapeEditorPanel_poll_latches (latches, MK());
        EXPECT_EQ (released.show_tool, c.back_to) << c.what;
        // The release also writes the tool it went back to into the latches, so the next press
        // starts from there.
        EXPECT_EQ (latches.clicked_tool, c.back_to) << c.what;
        EXPECT_EQ (released.to_parent, (std::vector<int> { c.message_back })) << c.what;
    }

    ShapeEditorPanelLatches latches;
    auto shift = ShapeEditorPanel_poll_latches (latches, MK (MK::shiftModifier));
    EXPECT_EQ (shift.snap_button, 1);
    EXPECT_EQ (shift.to_parent, (std::vector<int> { 5013 }));
    EXPECT_TRUE (latches.fine);
    // -1 means that no tool change is asked for; Shift affects the snap button and the fine flag.
    EXPECT_EQ (shift.show_tool, -1);
    auto up = ShapeEditorPanel_poll_latches (latches, MK());
    EXPECT_EQ (up.snap_button, 0);
    EXPECT_EQ (up.to_parent, (std::vector<int> { 5014 }));
}

TEST (ShapeEditorPanelInput, WheelAccumulatesBeforeItSteps)
{
    // The caller owns the accumulator, and each call adds to it, so small deltas add up across
    // events: -0.5, -1.0, then -1.5, which steps and leaves -0.5.
    float acc = 0.0f;
    // X11 gives about 0.2 per notch: 5 x delta, negated unless the reversed preference is on.
    EXPECT_TRUE (ShapeEditorPanel_wheel (acc, 0.1f, false, false, 16, false).empty());
    EXPECT_TRUE (ShapeEditorPanel_wheel (acc, 0.1f, false, false, 16, false).empty()); // exactly -1 is not past it
    EXPECT_EQ (ShapeEditorPanel_wheel (acc, 0.1f, false, false, 16, false), (std::vector<int> { 24 }));
    EXPECT_NEAR (acc, -0.5f, 1e-6f);

    acc = 0.0f;
    // Each of the two flags flips the sign, so one alone turns 0.3 into +1.5 and steps down from
    // 16 to 12, while both together cancel out and step up.
    EXPECT_EQ (ShapeEditorPanel_wheel (acc, 0.3f, false, true, 16, false), (std::vector<int> { 12 }));
    acc = 0.0f;
    EXPECT_EQ (ShapeEditorPanel_wheel (acc, 0.3f, true, true, 16, true), (std::vector<int> { 17 })); // reversed, fine
    acc = 0.0f;
    // Stepping up from 64 wraps round to 2.
    EXPECT_EQ (ShapeEditorPanel_wheel (acc, 0.3f, false, false, 64, false), (std::vector<int> { 2 }));
    acc = 0.0f;
    EXPECT_TRUE (ShapeEditorPanel_wheel (acc, std::numeric_limits<float>::quiet_NaN(), false, false, 16, false).empty());
    // A NaN must not reach the accumulator: every later sum would be NaN too and no comparison
    // would pass, so the wheel would stop working.
    EXPECT_EQ (acc, 0.0f);
    // One step per direction per event; the rest stays.
    acc = 0.0f;
    // The accumulator reaches +10, but a single step takes off just 1 and leaves 9 for later
    // events.
    EXPECT_EQ (ShapeEditorPanel_wheel (acc, -2.0f, false, false, 16, false), (std::vector<int> { 12 }));
    EXPECT_NEAR (acc, 9.0f, 1e-5f);
}

// Block operations without a window: the press's pieces and every drag step of move, copy,
// repeat and stretch, measured as the shape's level along x against the shape before the press;
// the block's snap targets and the segment limit of a repeat.

#include "ShapeEditOps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
fast_Bezier& block_drag_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

// A 400-pixel-wide edit state on the straight ramp from (0, 0) to (1, 1): its level at x is x,
// so every moved, copied or stretched piece shows where it came from.
struct BlockDragCanvas
{
    shape_edit_ops::RecordingEdit edit;
    KALB_SHAPE before;

    BlockDragCanvas (float lo, float hi)
    {
        edit.bezier = &block_drag_table();
        edit.area_w = 400.0f;
        edit.area_h = 200.0f;
        edit.set_grid (16, 16);
        edit.shape.clear_segments();
        edit.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
        edit.block_mode = true;
        edit.tool = 5;
        edit.sel_start = lo;
        edit.sel_end = hi;
        edit.Reselect();
        before.copy_from (&edit.shape);
    }

    // The press in a zone, as the canvas makes it.
    bool press (int zone)
    {
        if (zone == 2 || zone == 3)
            return edit.prepare_block_move_copy (zone);
        edit.begin_gesture();
        return edit.prepare_block_corner (zone);
    }

    // One drag step that brings the dragged value to `target` (shape units) without snapping.
    void drag_to (float target, bool snap = false)
    {
        const float from = (edit.block_op == 9 || edit.block_op == 10) ? edit.block_op_end : edit.block_op_start;
        const juce::ModifierKeys mods (snap ? 0 : juce::ModifierKeys::shiftModifier);
        edit.GL_mouseDrag (mods, 0.0f, 0.0f, (target - from) * edit.area_w, 0.0f, 0.0f, 0.0f);
    }

    float level (float x) { return edit.shape.get_value_at_X_Position (x, &block_drag_table()); }
    float original (float x) { return before.get_value_at_X_Position (x, &block_drag_table()); }
};

// Samples in the open range a..b (away from its ends, where a jump sits).
template <typename F>
void block_expect_over (float a, float b, F expected, BlockDragCanvas& c, const char* what)
{
    for (int k = 1; k < 8; ++k)
    {
        const float x = a + (b - a) * (float) k / 8.0f;
        EXPECT_NEAR (c.level (x), expected (x), 2e-3f) << what << " at x " << x;
    }
}
} // namespace

TEST (ShapeBlockDrag, MoveLeavesLevelZeroAndMovingBackRestoresTheShape)
{
    BlockDragCanvas c (0.25f, 0.5f);
    ASSERT_TRUE (c.press (2));
    EXPECT_EQ (c.edit.posts, (std::vector<int> { 5046 })) << "the press pushes one undo copy";
    c.drag_to (0.5f, true);
    EXPECT_FLOAT_EQ (c.edit.sel_start, 0.5f);
    EXPECT_FLOAT_EQ (c.edit.sel_end, 0.75f);
    block_expect_over (0.25f, 0.5f, [] (float) { return 0.0f; }, c, "the block's old place");
    block_expect_over (0.5f, 0.75f, [&] (float x) { return c.original (x - 0.25f); }, c, "the moved block");
    block_expect_over (0.0f, 0.25f, [&] (float x) { return c.original (x); }, c, "left of the block");
    block_expect_over (0.75f, 1.0f, [&] (float x) { return c.original (x); }, c, "right of the block");

    c.drag_to (0.25f, true);
    EXPECT_TRUE (c.edit.shape.same_geometry (&c.before)) << "the block back in place gives the shape as it was";

    // A move never lets the block pass x = 1.
    c.drag_to (5.0f);
    EXPECT_FLOAT_EQ (c.edit.sel_start, 0.75f);
    EXPECT_FLOAT_EQ (c.edit.sel_end, 1.0f);
}

TEST (ShapeBlockDrag, CopyKeepsTheBlockAndAddsASecondOne)
{
    BlockDragCanvas c (0.25f, 0.5f);
    ASSERT_TRUE (c.press (3));
    c.drag_to (0.5f, true);
    block_expect_over (0.25f, 0.5f, [&] (float x) { return c.original (x); }, c, "the block itself");
    block_expect_over (0.5f, 0.75f, [&] (float x) { return c.original (x - 0.25f); }, c, "its copy");
    EXPECT_FLOAT_EQ (c.edit.sel_start, 0.5f);
}

TEST (ShapeBlockDrag, RepeatRightFillsWholeAndPartialPeriods)
{
    BlockDragCanvas c (0.25f, 0.5f);
    ASSERT_TRUE (c.press (9));
    EXPECT_FLOAT_EQ (c.edit.block_op_anchor, 0.5f);
    c.drag_to (1.0f);
    block_expect_over (0.5f, 0.75f, [&] (float x) { return c.original (x - 0.25f); }, c, "first copy");
    block_expect_over (0.75f, 1.0f, [&] (float x) { return c.original (x - 0.5f); }, c, "second copy");
    EXPECT_FLOAT_EQ (c.edit.sel_end, 1.0f);
    EXPECT_GT (c.edit.trail_level[c.edit.trail_next], 0.0f) << "a repeat leaves a trail column";

    c.drag_to (0.6f);
    block_expect_over (0.5f, 0.6f, [&] (float x) { return c.original (x - 0.25f); }, c, "the first 0.1 of the block");
    block_expect_over (0.6f, 1.0f, [&] (float x) { return c.original (x); }, c, "beyond the stop");
}

TEST (ShapeBlockDrag, RepeatLeftRunsOnWithoutABreak)
{
    BlockDragCanvas c (0.5f, 0.75f);
    ASSERT_TRUE (c.press (6));
    c.drag_to (0.0f);
    block_expect_over (0.25f, 0.5f, [&] (float x) { return c.original (x + 0.25f); }, c, "first copy");
    block_expect_over (0.0f, 0.25f, [&] (float x) { return c.original (x + 0.5f); }, c, "second copy");
    EXPECT_FLOAT_EQ (c.edit.sel_start, 0.0f);
    EXPECT_FLOAT_EQ (c.edit.sel_end, 0.75f);
}

TEST (ShapeBlockDrag, StretchPlaysTheBlockSlowerOrSqueezesIt)
{
    BlockDragCanvas c (0.25f, 0.5f);
    ASSERT_TRUE (c.press (10));
    c.drag_to (0.75f);
    block_expect_over (0.25f, 0.75f, [&] (float x) { return c.original (0.25f + (x - 0.25f) * 0.5f); }, c, "half speed");
    c.drag_to (0.4f);
    block_expect_over (0.25f, 0.4f, [&] (float x) { return c.original (0.25f + (x - 0.25f) / 0.6f); }, c, "squeezed");
    block_expect_over (0.4f, 0.5f, [] (float) { return 0.0f; }, c, "uncovered");
    EXPECT_FLOAT_EQ (c.edit.sel_end, 0.4f);

    BlockDragCanvas left (0.25f, 0.5f);
    ASSERT_TRUE (left.press (7));
    left.drag_to (0.0f);
    block_expect_over (0.0f, 0.5f, [&] (float x) { return left.original (0.25f + x * 0.5f); }, left, "grown to the left");
    left.drag_to (2.0f);
    EXPECT_NEAR (left.edit.sel_start, 0.49f, 1e-6f) << "the left edge stops 0.01 before the right one";
}

TEST (ShapeBlockDrag, SnapTargetsHoldTheGridWithTheBlocksPhase)
{
    BlockDragCanvas c (0.3f, 0.4f);
    c.edit.Generate_Move_All_Block_Grid();
    const auto& t = c.edit.block_snap_x;
    auto has = [&] (float v) {
        return std::any_of (t.begin(), t.end(), [v] (float e) { return std::fabs (e - v) < 1e-5f; });
    };
    for (int k = 0; k <= 16; ++k)
        EXPECT_TRUE (has ((float) k / 16.0f)) << "grid line " << k;
    // The block's phase on the grid: 0.3 - 4 / 16.
    for (int k = 0; k < 15; ++k)
        EXPECT_TRUE (has (0.05f + (float) k / 16.0f)) << "shifted line " << k;
    EXPECT_TRUE (has (0.2f) && has (0.5f) && has (0.1f)) << "the block's own repetitions";
    EXPECT_TRUE (std::is_sorted (t.begin(), t.end()));
    EXPECT_EQ (std::adjacent_find (t.begin(), t.end()), t.end()) << "no duplicates";

    // Snapped and unsnapped drags: 0.52 goes to 0.5 (a repetition), with Shift it stays.
    ASSERT_TRUE (c.press (2));
    c.drag_to (0.52f, true);
    EXPECT_NEAR (c.edit.sel_start, 0.5f, 1e-6f);
    c.drag_to (0.52f, false);
    EXPECT_NEAR (c.edit.sel_start, 0.52f, 1e-5f);
}

TEST (ShapeBlockDrag, RepeatOfATinyBlockStaysWithinTheSegmentLimit)
{
    BlockDragCanvas c (0.5f, 0.501f);
    // A block with a bend inside, so every copy adds segments.
    c.edit.shape.Chop_Segment (0.5005f, &block_drag_table());
    c.edit.shape.segments[1]->y1 = 0.9f;
    c.edit.shape.Repare_in_case_lot_of_point_mess (false);
    ASSERT_TRUE (c.press (9));
    EXPECT_LE (c.edit.block_pieces[2]->count(), kalb_shape::kMaxSegments) << "the press stops tiling at the limit";
    for (float t : { 0.7f, 1.0f, 0.55f })
    {
        c.drag_to (t);
        EXPECT_LE (c.edit.shape.count(), kalb_shape::kMaxSegments);
        EXPECT_TRUE (std::isfinite (c.edit.sel_end));
    }
}

TEST (ShapeBlockDrag, StepsWithoutPiecesDoNothing)
{
    BlockDragCanvas c (0.25f, 0.5f);
    c.edit.block_op = 2;
    c.edit.block_op_start = 0.25f, c.edit.block_op_end = 0.5f;
    c.drag_to (0.6f);
    EXPECT_TRUE (c.edit.shape.same_geometry (&c.before));
    EXPECT_FLOAT_EQ (c.edit.sel_start, 0.25f);
}

#include "EditorShapeTestUtil.h"

#include <cmath>

using editor_shape_test::expect_valid;
using editor_shape_test::fill;

namespace
{
// Five points at x 0, 0.2, 0.4, 0.6, 0.8 and the end at 1, levels rising.
void editor_drag_five (KALB_SHAPE& shape)
{
    fill (shape, { { 0.0f, 0.1f, 0.5f, 0.5f, 0.2f, 0.2f },
                   { 0.2f, 0.2f, 0.5f, 0.5f, 0.4f, 0.3f },
                   { 0.4f, 0.3f, 0.5f, 0.5f, 0.6f, 0.4f },
                   { 0.6f, 0.4f, 0.5f, 0.5f, 0.8f, 0.5f },
                   { 0.8f, 0.5f, 0.5f, 0.5f, 1.0f, 0.6f } });
}
constexpr int kDragW = 100, kDragH = 100; // one pixel = 0.01 in both axes
} // namespace

TEST (EditorShapeDrag, LimitedSetterSnapsInsideTheLimits)
{
    struct Case
    {
        int grid;
        float x, lo, hi, expected;
    };
    for (const Case c : { Case { 8, 0.3f, 0.0f, 1.0f, 0.25f }, Case { 8, 0.3f, 0.26f, 0.7f, 0.375f },
                          Case { 8, 0.9f, 0.2f, 0.6f, 0.5f }, Case { 8, 0.3f, 0.26f, 0.3f, 0.26f },
                          Case { 0, 0.33f, 0.0f, 1.0f, 0.33f }, Case { 1, 0.33f, 0.0f, 1.0f, 0.33f },
                          Case { 8, NAN, 0.0f, 1.0f, 0.5f }, Case { 8, 0.3f, 0.6f, 0.4f, 0.6f },
                          // Past a limit that is a grid line: the line itself (32.999999 rounds to
                          // 33 in floats, which put the point a cell inside).
                          Case { 64, -0.5f, 0.5f, 1.0f, 0.5f }, Case { 64, 0.1f, 0.5f, 1.0f, 0.5f },
                          Case { 64, 2.0f, 0.0f, 0.5f, 0.5f }, Case { 64, 0.3f, 0.503f, 1.0f, 0.515625f } })
    {
        KALB_SHAPE_SEGMENT s (0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f);
        s.set_XY1_with_limit (c.grid, 0, c.x, 0.5f, c.lo, c.hi, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ (s.x1, c.expected) << c.grid << " " << c.x << " " << c.lo << ".." << c.hi;
    }
}

TEST (EditorShapeDrag, GroupDraggedPastItsLimitOnAGridKeepsItsOrder)
{
    // Points at 0.75 and 1 (with the end) dragged 0.5 to the left, past the point at 0.5 that
    // limits them, on a 64-line grid: the one that reaches 0.5 exactly and the one pushed beyond
    // it both stop on the line at 0.5 (before, the one beyond stopped a cell further right, past
    // the other).
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, 0.2f },
                   { 0.5f, 0.2f, 0.5f, 0.5f, 0.75f, 0.3f },
                   { 0.75f, 0.3f, 0.5f, 0.5f, 1.0f, 0.4f },
                   { 1.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.5f } });
    shape.Selection_Point_Select ({ 0.7f, -0.01f, 0.4f, 1.02f }, false, false);
    ASSERT_TRUE (shape.segments[2]->selected_start && shape.segments[3]->selected_start && shape.segments[3]->selected_end);
    shape.Drag_Start_X1 (2, 400, 200);
    shape.Drag (-200.0f, 0.0f, 64, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (shape.segments[2]->x1, 0.5f);
    EXPECT_EQ (shape.segments[3]->x1, 0.5f);
    for (int i = 0; i + 1 < shape.count(); ++i)
        EXPECT_LE (shape.segments[(size_t) i]->x1, shape.segments[(size_t) i + 1]->x1) << i;
    shape.end_drag();
    shape.Repare_in_case_lot_of_point_mess (false);
    expect_valid (shape);
}

TEST (EditorShapeDrag, FirstPointOnlyMovesUpAndDownAndCarriesTheLinkedEnd)
{
    KALB_SHAPE shape;
    editor_drag_five (shape);
    shape.link = true;
    shape.Drag_Start_X1 (0, kDragW, kDragH);
    shape.Drag (30.0f, -20.0f, 0, 0, true, 0.0f, 0.0f, 0.0f); // right and up
    EXPECT_EQ (shape.segments[0]->x1, 0.0f);
    EXPECT_NEAR (shape.segments[0]->y1, 0.3f, 1e-6f);
    EXPECT_NEAR (shape.segments.back()->y2, 0.3f, 1e-6f);
    EXPECT_EQ (shape.segments.back()->x2, 1.0f);
    expect_valid (shape);
}

TEST (EditorShapeDrag, SinglePointStopsAtItsNeighboursAndSnaps)
{
    KALB_SHAPE shape;
    editor_drag_five (shape);
    shape.Drag_Start_X1 (2, kDragW, kDragH);
    shape.Drag (50.0f, 0.0f, 0, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (shape.segments[2]->x1, 0.6f); // the next point's x
    EXPECT_FLOAT_EQ (shape.segments[1]->x2, 0.6f); // the previous segment follows
    shape.Drag (-3.0f, 0.0f, 8, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (shape.segments[2]->x1, 0.375f);
    shape.Drag (1000000.0f, -1000000.0f, 8, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (shape.segments[2]->x1, 0.5f); // the last grid line inside 0.2..0.6
    EXPECT_EQ (shape.segments[2]->y1, 1.0f);
    shape.Drag (NAN, 5.0f, 0, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (std::isfinite (shape.segments[2]->x1));
    shape.end_drag();
    expect_valid (shape);
}

TEST (EditorShapeDrag, SelectedRunMovesTogetherWithinItsOuterNeighbours)
{
    KALB_SHAPE shape;
    editor_drag_five (shape);
    shape.Selection_Point_Select ({ 0.15f, -0.01f, 0.5f, 1.02f }, false, false); // points 0.2, 0.4, 0.6
    ASSERT_TRUE (shape.segments[1]->selected_start && shape.segments[2]->selected_start && shape.segments[3]->selected_start);
    shape.Drag_Start_X1 (2, kDragW, kDragH);
    shape.Drag (5.0f, 10.0f, 0, 0, true, 0.0f, 0.0f, 0.0f); // right and down
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_NEAR (shape.segments[(size_t) i]->x1, 0.2f * (float) i + 0.05f, 1e-6f) << i;
        EXPECT_NEAR (shape.segments[(size_t) i]->y1, 0.1f + 0.1f * (float) i - 0.1f, 1e-6f) << i;
    }
    // Far right: every point of the run stops at the run's outer limit (0 .. 0.8).
    shape.Drag (1000.0f, 0.0f, 0, 0, true, 0.0f, 0.0f, 0.0f);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FLOAT_EQ (shape.segments[(size_t) i]->x1, 0.8f) << i;
    shape.end_drag();
    expect_valid (shape);
}

TEST (EditorShapeDrag, FallingBendFollowsThePointerDown)
{
    for (bool falling : { false, true })
    {
        KALB_SHAPE shape;
        fill (shape, { { 0.0f, falling ? 0.9f : 0.1f, 0.5f, 0.5f, 1.0f, falling ? 0.1f : 0.9f } });
        const float level_before = shape.segments[0]->y1 + shape.segments[0]->height * shape.segments[0]->bend_y;
        shape.Drag_Start_XC (0, kDragW, kDragH, 1.0f);
        const auto bend = shape.Drag (0.0f, 10.0f, 0, 0, true, 0.0f, 0.0f, 0.0f); // 10 px down
        const float level_after = shape.segments[0]->y1 + shape.segments[0]->height * shape.segments[0]->bend_y;
        EXPECT_NEAR (level_after, level_before - 0.1f, 1e-5f) << falling;
        EXPECT_EQ (bend.second, shape.segments[0]->bend_y);
    }
    KALB_SHAPE flat;
    fill (flat, { { 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f } });
    flat.Drag_Start_XC (0, kDragW, kDragH, 1.0f);
    EXPECT_FALSE (flat.is_dragging()); // a flat segment has no handle to drag
}

TEST (EditorShapeDrag, BlockStretchKeepsTheEdges)
{
    KALB_SHAPE shape;
    editor_drag_five (shape);
    // The block 0.2 .. 0.8 with its points selected; the point at 0.4 grabbed and moved right.
    shape.Selection_Point_Select ({ 0.2f, -0.01f, 0.6f + 0.0001f, 1.02f }, false, false);
    shape.Drag_Start_X1 (2, kDragW, kDragH);
    shape.Drag (10.0f, 0.0f, 0, 0, false, 0.2f, 0.8f, 0.0f);
    EXPECT_FLOAT_EQ (shape.segments[1]->x1, 0.2f); // left edge stays
    EXPECT_FLOAT_EQ (shape.segments[2]->x1, 0.5f); // the anchor follows the pointer
    EXPECT_NEAR (shape.segments[3]->x1, 0.8f - 0.2f * (0.3f / 0.4f), 1e-5f); // right part compressed
    EXPECT_FLOAT_EQ (shape.segments[4]->x1, 0.8f); // right edge stays
    // A block narrower than 0.001 moves nothing.
    KALB_SHAPE before (&shape);
    shape.Drag (-20.0f, 30.0f, 0, 0, false, 0.5f, 0.5005f, 0.0f);
    EXPECT_TRUE (shape.same_geometry (&before));
    shape.end_drag();
    expect_valid (shape);
}

TEST (EditorShapeDrag, BlockStretchKeepsAPointBetweenItsNeighbours)
{
    // A point outside the block grabbed in block mode: the stretch would put it at the block's
    // edge, past the points in between; it stays within its own limits instead.
    struct Case
    {
        int index;
        float dx, block_start, block_end, expected;
    };
    // Limits and block apart: the point stays; overlapping: the nearer of both limits holds.
    for (const Case c : { Case { 1, 30.0f, 0.5f, 0.7f, 0.2f }, Case { 4, -70.0f, 0.1f, 0.3f, 0.8f },
                          Case { 1, 30.0f, 0.1f, 0.7f, 0.4f }, Case { 2, 10.0f, 0.35f, 0.7f, 0.5f } })
    {
        KALB_SHAPE shape;
        editor_drag_five (shape);
        shape.Drag_Start_X1 (c.index, kDragW, kDragH);
        shape.Drag (c.dx, 0.0f, 0, 0, false, c.block_start, c.block_end, 0.0f);
        EXPECT_NEAR (shape.segments[(size_t) c.index]->x1, c.expected, 1e-6f) << c.index;
        shape.end_drag();
        shape.Repare_in_case_lot_of_point_mess (false);
        expect_valid (shape);
    }
}

TEST (EditorShapeDrag, BlockStretchKeepsPointsAtTheAnchorWithIt)
{
    // Points at the anchor's x (jumps and empty segments at x = 1) stretched with the block
    // 0.327153444 .. 1 by -73.8445 pixels: the formula for the points left of the anchor gives the
    // anchor's new x only up to rounding (here 6e-8 too far right), which put a segment's start
    // past its end. Every point at the anchor's x moves to exactly where the anchor goes.
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f },
                   { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f },
                   { 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f },
                   { 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f },
                   { 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f } });
    const float block_start = 0.327153444f, block_end = 1.0f;
    shape.Selection_Point_Select ({ block_start, -0.01f, block_end - block_start + 0.0001f, 1.02f }, false, false);
    for (const int anchor : { 3, 2, 4 })
    {
        KALB_SHAPE dragged (&shape);
        dragged.Drag_Start_X1 (anchor, 400, 200);
        dragged.Drag (-73.8445129f, 0.0f, 0, 0, false, block_start, block_end, 0.0f);
        const float at = dragged.segments[(size_t) anchor]->x1;
        EXPECT_LT (at, 1.0f) << anchor;
        for (int i = 2; i <= 4; ++i)
        {
            EXPECT_EQ (dragged.segments[(size_t) i]->x1, at) << anchor << ", point " << i;
        }
        for (int i = 0; i + 1 < dragged.count(); ++i)
        {
            EXPECT_LE (dragged.segments[(size_t) i]->x1, dragged.segments[(size_t) i + 1]->x1) << anchor << ", point " << i;
        }
        dragged.end_drag();
        dragged.Repare_in_case_lot_of_point_mess (false);
        expect_valid (dragged);
    }
}

TEST (EditorShapeDrag, RectangleSelectsThePointsInside)
{
    KALB_SHAPE shape;
    editor_drag_five (shape);
    shape.Selection_Point_Select ({ 0.3f, 0.0f, 0.6f, 1.0f }, true, false);
    std::vector<bool> first;
    for (const auto* s : shape.segments)
        first.push_back (s->selected_start);
    EXPECT_EQ (first, (std::vector<bool> { false, false, true, true, true }));
    EXPECT_FALSE (shape.segments.back()->selected_end); // 1.0 lies outside 0.3 .. 0.9
    // An empty rectangle selects nothing but still clears the selection.
    shape.Selection_Point_Select ({ 0.3f, 0.0f, 0.0f, 1.0f }, true, false);
    for (const auto* s : shape.segments)
        EXPECT_FALSE (s->selected_start || s->selected_bend || s->selected_end);
}

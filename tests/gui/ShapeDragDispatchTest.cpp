// The canvas's drag step without a window: dead zones and the shake that toggles them, group
// dead zones, the rubber band and the block's band with their snapping, the block's axis lock,
// stretch and tilt, the start marker, pencil strokes and the frame's messages.

#include "ShapeEditOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
fast_Bezier& drag_dispatch_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

// An edit state of 400 x 200 pixels on a zig-zag of four segments (points at x 0, 0.25, 0.5,
// 0.75 and 1).
struct DragDispatchCanvas
{
    shape_edit_ops::RecordingEdit edit;

    DragDispatchCanvas()
    {
        edit.bezier = &drag_dispatch_table();
        edit.area_w = 400.0f;
        edit.area_h = 200.0f;
        edit.shape.clear_segments();
        const float y[] = { 0.2f, 0.6f, 0.4f, 0.7f, 0.3f };
        for (int i = 0; i < 4; ++i)
            edit.shape.push_segment (new KALB_SHAPE_SEGMENT (i * 0.25f, y[i], 0.5f, 0.5f, (i + 1) * 0.25f, y[i + 1]));
        edit.shape.Repare_in_case_lot_of_point_mess (false);
        edit.Generate_Move_All_Select_Grid (false);
    }

    // The press on the start point of segment k as the canvas makes it.
    void press_point (int k)
    {
        edit.begin_gesture();
        edit.snap_strength = 3;
        edit.shape.Drag_Start_X1 (k, (int) edit.area_w, (int) edit.area_h);
    }

    // A movement to (press + offset) from a press at (px, py) in area pixels.
    void move (float px, float py, float ox, float oy, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        edit.GL_mouseDrag (juce::ModifierKeys (mods), px + ox, py + oy, ox * edit.view_width, oy, px, py);
    }

    const KALB_SHAPE_SEGMENT& seg (int i) const { return *edit.shape.segments[(size_t) i]; }
};
} // namespace

TEST (ShapeDragDispatch, DeadZonesHoldASinglePointUntilAShake)
{
    DragDispatchCanvas c;
    c.press_point (2); // (0.5, 0.4)
    // 5 px sideways and 20 px down: only the level moves while the dead zones are on.
    c.move (200.0f, 120.0f, 5.0f, 20.0f);
    EXPECT_FLOAT_EQ (c.seg (2).x1, 0.5f);
    EXPECT_NEAR (c.seg (2).y1, 0.4f - 20.0f / 200.0f, 1e-6f);
    EXPECT_FLOAT_EQ (c.seg (1).x2, 0.5f);
    EXPECT_EQ (c.edit.hover_help, 2);

    // A shake: quick reversals of the sideways direction, 20 ms apart, well above 0.5 px/ms.
    const float xs[] = { 30.0f, -30.0f, 30.0f };
    for (float x : xs)
    {
        c.edit.clock += 20;
        c.move (200.0f, 120.0f, x, 20.0f);
    }
    EXPECT_EQ (c.edit.snap_strength, 0);
    EXPECT_EQ (c.seg (0).glow_start, 3.0f);
    // Now the point follows the pointer both ways.
    c.move (200.0f, 120.0f, 5.0f, 20.0f);
    EXPECT_NEAR (c.seg (2).x1, 0.5f + 5.0f / 400.0f, 1e-6f);
    EXPECT_NEAR (c.seg (1).x2, c.seg (2).x1, 1e-7f);

    // A second shake within 2000 ms of the first toggles nothing.
    for (float x : xs)
    {
        c.edit.clock += 20;
        c.move (200.0f, 120.0f, x, 20.0f);
    }
    EXPECT_EQ (c.edit.snap_strength, 0);
    // After the pause it toggles the dead zones on again.
    c.edit.clock += 2500;
    for (float x : xs)
    {
        c.edit.clock += 20;
        c.move (200.0f, 120.0f, x, 20.0f);
    }
    EXPECT_EQ (c.edit.snap_strength, 3);
}

TEST (ShapeDragDispatch, SlowReversalsAreNoShake)
{
    struct Case
    {
        uint32_t step_ms;
        float swing_px;
        bool shakes;
    };
    // 200 ms between reversals is too slow a rhythm; 6 px in 20 ms is only 0.3 px/ms.
    for (const Case k : { Case { 20, 30.0f, true }, Case { 200, 30.0f, false }, Case { 20, 3.0f, false } })
    {
        DragDispatchCanvas c;
        c.press_point (2);
        const float xs[] = { k.swing_px, -k.swing_px, k.swing_px, -k.swing_px };
        for (float x : xs)
        {
            c.edit.clock += k.step_ms;
            c.move (200.0f, 120.0f, x, 0.0f);
        }
        EXPECT_EQ (c.edit.snap_strength == 0, k.shakes) << k.step_ms << " ms, " << k.swing_px << " px";
    }
}

TEST (ShapeDragDispatch, GroupKeepsItsLevelsInsideTheVerticalDeadZone)
{
    DragDispatchCanvas c;
    c.edit.shape.Selection_Point_Select ({ 0.2f, -0.01f, 0.6f, 1.02f }, false, false); // points 1, 2, 3
    c.press_point (2);
    c.move (200.0f, 120.0f, 0.0f, 6.0f);
    EXPECT_FLOAT_EQ (c.seg (1).y1, 0.6f);
    EXPECT_FLOAT_EQ (c.seg (3).y1, 0.7f);
    c.move (200.0f, 120.0f, 0.0f, 20.0f);
    for (int i : { 1, 2, 3 })
        EXPECT_NEAR (c.seg (i).y1, (i == 1 ? 0.6f : i == 2 ? 0.4f : 0.7f) - 0.1f, 1e-6f) << i;
    // Without the dead zones (snap strength 0) the group follows at once.
    c.edit.snap_strength = 0;
    c.move (200.0f, 120.0f, 0.0f, 6.0f);
    EXPECT_NEAR (c.seg (2).y1, 0.4f - 0.03f, 1e-6f);
}

TEST (ShapeDragDispatch, RubberBandEitherWaySelectsTheSame)
{
    auto band = [] (float from_x, float to_x) {
        DragDispatchCanvas c;
        c.edit.dragging_points = true;
        c.move (from_x, 10.0f, to_x - from_x, 180.0f);
        EXPECT_TRUE (c.edit.rubber_on);
        EXPECT_EQ (c.edit.cursor, 1);
        EXPECT_LE (c.edit.rubber_start, c.edit.rubber_end);
        EXPECT_LE (c.edit.rubber_start_y, c.edit.rubber_end_y);
        std::vector<int> picked;
        for (int i = 0; i < c.edit.shape.count(); ++i)
            if (c.seg (i).selected_start)
                picked.push_back (i);
        return picked;
    };
    const auto right = band (80.0f, 320.0f), left = band (320.0f, 80.0f);
    EXPECT_EQ (right, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (left, right);

    // Nothing before the pointer went 7 pixels sideways.
    DragDispatchCanvas c;
    c.edit.dragging_points = true;
    c.move (100.0f, 10.0f, 6.0f, 150.0f);
    EXPECT_FALSE (c.edit.rubber_on);
}

TEST (ShapeDragDispatch, BlockBandSnapsToTheGridWithFewTargets)
{
    struct Case
    {
        std::vector<float> targets;
        float from_px, to_px, start, end;
    };
    // Fewer than five targets: the grid lines of 8 cells; else the nearest target.
    for (const Case& k : { Case { {}, 55.0f, 262.0f, 0.125f, 0.625f },
                           Case { { 0.0f, 0.1f, 0.3f, 0.7f, 1.0f }, 55.0f, 262.0f, 0.1f, 0.7f },
                           Case { {}, 262.0f, 55.0f, 0.125f, 0.625f } })
    {
        DragDispatchCanvas c;
        c.edit.set_grid (8, 8);
        c.edit.block_mode = true;
        c.edit.dragging_points = true;
        c.edit.select_snap_x = k.targets;
        c.move (k.from_px, 50.0f, k.to_px - k.from_px, 10.0f);
        EXPECT_FLOAT_EQ (c.edit.rubber_start, k.start);
        EXPECT_FLOAT_EQ (c.edit.rubber_end, k.end);
        EXPECT_FLOAT_EQ (c.edit.rubber_start_y, -0.0002f);
        EXPECT_FLOAT_EQ (c.edit.rubber_end_y, 1.0002f);
        // The block keeps the press end first.
        EXPECT_FLOAT_EQ (c.edit.sel_start, k.from_px < k.to_px ? k.start : k.end);
    }
}

TEST (ShapeDragDispatch, BlockPointDragLocksAnAxisThenStretchesOrTilts)
{
    DragDispatchCanvas c;
    c.edit.block_mode = true;
    c.edit.points_visible = false;
    c.edit.sel_start = 0.25f;
    c.edit.sel_end = 0.75f;
    c.edit.Reselect();
    c.press_point (2); // anchor (0.5, 0.4) inside the block 0.25..0.75
    // Sideways by 40 px (0.1): the axis locks horizontally; the part left of the anchor stretches,
    // the part right of it is compressed; the edges stay.
    c.move (200.0f, 120.0f, 40.0f, 2.0f);
    EXPECT_EQ (c.edit.block_click, 1);
    EXPECT_NEAR (c.seg (2).x1, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ (c.seg (1).x1, 0.25f);
    EXPECT_FLOAT_EQ (c.seg (3).x1, 0.75f);
    EXPECT_EQ (c.edit.hover_help, 9);
    c.move (200.0f, 120.0f, 40.0f, 30.0f); // locked: the vertical movement is ignored
    EXPECT_FLOAT_EQ (c.seg (2).y1, 0.4f);
    EXPECT_EQ (c.edit.hover_help, 11);
    EXPECT_NEAR (c.edit.cursor_x, c.seg (2).x1, 1e-7f);

    // A vertical lock, then sideways movement: no tilt inside 230.5 / 13 px, a tilt beyond.
    DragDispatchCanvas v;
    v.edit.block_mode = true;
    v.edit.points_visible = false;
    v.edit.sel_start = 0.2f;
    v.edit.sel_end = 0.8f;
    v.edit.Reselect();
    v.press_point (2);
    v.move (200.0f, 120.0f, 1.0f, -20.0f); // anchor level 0.4 -> 0.5
    ASSERT_EQ (v.edit.block_click, 2);
    const float left_level = v.seg (1).y1, right_level = v.seg (3).y1;
    EXPECT_NEAR (v.seg (2).y1, 0.5f, 1e-6f);
    v.move (200.0f, 120.0f, 17.0f, -20.0f);
    EXPECT_FLOAT_EQ (v.edit.drag_direction, 0.0f);
    EXPECT_FLOAT_EQ (v.seg (1).y1, left_level);
    v.move (200.0f, 120.0f, 60.0f, -20.0f);
    EXPECT_LT (v.edit.drag_direction, 0.0f);
    // Tilted around the anchor's x: the left point rises, the right one falls, the anchor stays.
    EXPECT_GT (v.seg (1).y1, left_level);
    EXPECT_LT (v.seg (3).y1, right_level);
    EXPECT_NEAR (v.seg (2).y1, 0.5f, 1e-6f);
    EXPECT_EQ (v.edit.hover_help, 10);
}

TEST (ShapeDragDispatch, StartMarkerSnapsUnlessShiftAndStaysInRange)
{
    struct Case
    {
        float offset_px;
        int mods;
        float expected;
    };
    // Targets: the inner points 0.25, 0.5, 0.75 and the grid of 16.
    for (const Case k : { Case { 52.0f, 0, 0.125f }, Case { 52.0f, juce::ModifierKeys::shiftModifier, 0.13f },
                          Case { -52.0f, 0, -0.125f }, Case { 1.0e6f, 0, 1.0f }, Case { -1.0e6f, 0, -1.0f } })
    {
        DragDispatchCanvas c;
        c.edit.start_drag = true;
        c.edit.start_at_press = 0.0f;
        c.move (0.0f, 0.0f, k.offset_px, 0.0f, k.mods);
        EXPECT_NEAR (c.edit.shape.start, k.expected, 1e-6f) << k.offset_px;
        EXPECT_FLOAT_EQ (c.seg (0).x1, 0.0f);
    }
}

TEST (ShapeDragDispatch, PencilStrokeDrawsOnlyWithTheLeftButton)
{
    DragDispatchCanvas c;
    c.edit.set_grid (8, 8);
    c.edit.tool = 4;
    c.edit.pencil_drawing = true;
    c.edit.pencil_press_x = 10.0f;
    c.edit.pencil_press_y = 100.0f;
    KALB_SHAPE before (&c.edit.shape);
    c.move (10.0f, 100.0f, 1.0f, 0.0f, 0);
    EXPECT_TRUE (c.edit.shape.same_geometry (&before));
    c.move (10.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_NEAR (c.edit.shape.get_value_at_X_Position (0.06f, &drag_dispatch_table()), 0.5f, 1e-6f);
    // Far pointers are limited to the area: a fast stroke across everything stays valid.
    c.move (10.0f, 100.0f, 1.0e9f, -1.0e9f);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
    EXPECT_NEAR (c.edit.shape.get_value_at_X_Position (0.99f, &drag_dispatch_table()), 1.0f, 1e-6f);
}

TEST (ShapeDragDispatch, MessagesAndPassesOfOneStep)
{
    DragDispatchCanvas c;
    c.edit.shape.Selection_Point_Select ({ -0.01f, -0.01f, 1.02f, 1.02f }, false, false);
    c.press_point (2);
    c.edit.snap_strength = 0;
    c.edit.posts.clear();
    c.move (200.0f, 120.0f, 9.0f, 30.0f);
    c.move (200.0f, 120.0f, 9.0f, 31.0f);
    // 5097 with every step, 5101 only when the help code changes.
    EXPECT_EQ (c.edit.posts, (std::vector<int> { 5097, 5101, 5097 }));
    // One pass gives what the selection's N passes give: every pass starts from the press.
    KALB_SHAPE once (&c.edit.shape);
    for (int pass = 0; pass < 3; ++pass)
        c.edit.shape.Drag (9.0f, 31.0f, 0, 0, true, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (c.edit.shape.same_geometry (&once));
}

TEST (ShapeDragDispatch, FirstPointMovesOnlyUpAndDownAndTakesTheLinkedEnd)
{
    DragDispatchCanvas c;
    c.edit.shape.link = true;
    c.press_point (0);
    c.edit.snap_strength = 0;
    c.move (0.0f, 160.0f, 50.0f, -40.0f);
    EXPECT_FLOAT_EQ (c.seg (0).x1, 0.0f);
    EXPECT_NEAR (c.seg (0).y1, 0.4f, 1e-6f);
    EXPECT_NEAR (c.edit.shape.segments.back()->y2, 0.4f, 1e-6f);
}

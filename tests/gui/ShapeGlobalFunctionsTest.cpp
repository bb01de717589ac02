// The global shape functions of the canvas's editing state, headless through the real curve
// table: whole-shape and range rules, undo copies and messages, the flips, roll, smoothing of a
// part, the step-random mode, the segment limit.

#include "ShapeEditOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
fast_Bezier& global_functions_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

struct GlobalFunctionsCanvas
{
    shape_edit_ops::RecordingEdit edit;

    GlobalFunctionsCanvas()
    {
        edit.bezier = &global_functions_table();
        edit.area_w = 400.0f;
        edit.area_h = 200.0f;
        zigzag (8);
    }

    // n curved segments between 0.2 and 0.8.
    void zigzag (int n)
    {
        edit.shape.clear_segments();
        for (int i = 0; i < n; ++i)
            edit.shape.push_segment (new KALB_SHAPE_SEGMENT ((float) i / n, i % 2 ? 0.8f : 0.2f, 0.3f, 0.6f,
                                                             (float) (i + 1) / n, i % 2 ? 0.2f : 0.8f));
        edit.shape.Repare_in_case_lot_of_point_mess (false);
    }

    float at (float x) { return edit.shape.get_value_at_X_Position (x, &global_functions_table()); }
};

bool global_functions_any_selected (const KALB_SHAPE& shape)
{
    for (const auto* s : shape.segments)
        if (s->selected_start || s->selected_bend || s->selected_end)
            return true;
    return false;
}
} // namespace

TEST (ShapeGlobalFunctions, EveryFunctionIsOneUndoStepOnTheWholeShape)
{
    for (int n = 0; n <= 16; ++n)
    {
        GlobalFunctionsCanvas c;
        c.edit.shape.Selection_Point_Select ({ 0.3f, -0.01f, 0.3f, 1.02f }, true, false);
        KALB_SHAPE before (&c.edit.shape);
        c.edit.function_repeat = n == 1 || n == 15 ? 0 : -1;
        c.edit.frame_global_function (n);
        EXPECT_EQ (c.edit.history.get_undo_count(), 1) << n;
        EXPECT_TRUE (c.edit.history.peek_undo()->same_geometry (&before)) << n;
        ASSERT_GE (c.edit.posts.size(), 2u);
        EXPECT_EQ (c.edit.posts.front(), 5046) << n;
        EXPECT_EQ (c.edit.posts.back(), 5005) << n;
        EXPECT_FALSE (global_functions_any_selected (c.edit.shape)) << n;
        EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty()) << n;
        // The whole range is highlighted.
        for (const auto* s : c.edit.shape.segments)
            EXPECT_EQ (s->glow_start, 1.0f) << n;
    }
}

TEST (ShapeGlobalFunctions, BlockLimitsTheFunctionToItsRange)
{
    GlobalFunctionsCanvas c;
    c.edit.block_mode = true;
    c.edit.sel_start = 0.3f;
    c.edit.sel_end = 0.6f;
    // The levels are compared on the shape cut at the block's edges (a cut follows the curve
    // only as closely as its halves' bends can).
    c.edit.shape.Chop_Segment (0.3f, &global_functions_table());
    c.edit.shape.Chop_Segment (0.6f, &global_functions_table());
    float outside[4], inside[2];
    const float outside_x[] = { 0.05f, 0.2f, 0.7f, 0.95f }, inside_x[] = { 0.4f, 0.55f };
    for (int i = 0; i < 4; ++i)
        outside[i] = c.at (outside_x[i]);
    for (int i = 0; i < 2; ++i)
        inside[i] = c.at (inside_x[i]);
    c.edit.Global_Functions (&c.edit.shape, 7); // FLIP VERTICAL
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (c.at (outside_x[i]), outside[i], 2e-3f) << outside_x[i];
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR (c.at (inside_x[i]), 1.0f - inside[i], 2e-3f) << inside_x[i];
    // The shape was cut at both edges; the points in the block are highlighted, the others not.
    bool cut_lo = false, cut_hi = false;
    for (const auto* s : c.edit.shape.segments)
    {
        cut_lo = cut_lo || s->x1 == 0.3f;
        cut_hi = cut_hi || s->x1 == 0.6f;
        EXPECT_EQ (s->glow_start, (s->x1 >= 0.3f && s->x1 <= 0.6f) ? 1.0f : 0.0f) << s->x1;
    }
    EXPECT_TRUE (cut_lo && cut_hi);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
}

TEST (ShapeGlobalFunctions, SmoothOfAPartKeepsItsEdges)
{
    GlobalFunctionsCanvas c;
    c.zigzag (16);
    c.edit.block_mode = true;
    c.edit.sel_start = 0.25f;
    c.edit.sel_end = 0.75f;
    const float at_lo = c.at (0.25f), at_hi = c.at (0.75f - 1e-5f);
    c.edit.function_repeat = 0;
    c.edit.Global_Functions (&c.edit.shape, 1);
    EXPECT_NEAR (c.at (0.25f), at_lo, 0.02f);
    EXPECT_NEAR (c.at (0.75f - 1e-5f), at_hi, 0.02f);
    // No jump at either edge.
    EXPECT_NEAR (c.at (0.25f - 1e-4f), c.at (0.25f + 1e-4f), 0.02f);
    EXPECT_NEAR (c.at (0.75f - 1e-4f), c.at (0.75f + 1e-4f), 0.02f);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
}

TEST (ShapeGlobalFunctions, SmoothingStacksTowardsCoarserGrids)
{
    // The stacking counter picks the resampling grid: the 17th entry (8 cells) keeps far fewer
    // points of a fine zig-zag than the first (256), and counters beyond the table use its end.
    auto smoothed_count = [] (int repeat) {
        GlobalFunctionsCanvas run;
        run.zigzag (64);
        run.edit.function_repeat = repeat;
        run.edit.frame_global_function (1);
        EXPECT_TRUE (kalb_shape::find_invariant_fault (run.edit.shape).empty()) << repeat;
        // On the fine grid the result is stretched back to the levels the shape had (0.2 .. 0.8);
        // 8 cells sample the zig-zag only at its valleys, which leaves it flat.
        if (repeat == 0)
        {
            float lo = 1.0f, hi = 0.0f;
            for (const auto* s : run.edit.shape.segments)
                lo = std::min ({ lo, s->y1, s->y2 }), hi = std::max ({ hi, s->y1, s->y2 });
            EXPECT_NEAR (lo, 0.2f, 1e-4f);
            EXPECT_NEAR (hi, 0.8f, 1e-4f);
        }
        return run.edit.shape.count();
    };
    const int fine = smoothed_count (0), coarse = smoothed_count (16);
    EXPECT_GE (fine, 32);
    EXPECT_LE (coarse, 9);
    EXPECT_EQ (smoothed_count (1000), coarse);
}

TEST (ShapeGlobalFunctions, FlipsOfARamp)
{
    GlobalFunctionsCanvas c;
    c.edit.shape.clear_segments();
    c.edit.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.2f, 0.7f, 1.0f, 1.0f));
    c.edit.frame_global_function (6);
    ASSERT_EQ (c.edit.shape.count(), 1);
    const auto& h = *c.edit.shape.segments[0];
    EXPECT_EQ (h.y1, 1.0f);
    EXPECT_EQ (h.y2, 0.0f);
    EXPECT_NEAR (h.bend_x, 0.8f, 1e-6f);
    EXPECT_NEAR (h.bend_y, 0.3f, 1e-6f);
    // The flip vertical inverts levels and keeps the bends.
    c.edit.frame_global_function (7);
    const auto& v = *c.edit.shape.segments[0];
    EXPECT_EQ (v.y1, 0.0f);
    EXPECT_EQ (v.y2, 1.0f);
    EXPECT_NEAR (v.bend_x, 0.8f, 1e-6f);
    EXPECT_NEAR (v.bend_y, 0.3f, 1e-6f);
    EXPECT_EQ (c.edit.history.get_undo_count(), 2);
}

TEST (ShapeGlobalFunctions, RollOnGridWithShiftTurnsByOneCell)
{
    GlobalFunctionsCanvas c;
    c.edit.shape.clear_segments();
    c.edit.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.1f, 0.5f, 0.5f, 0.5f, 0.9f));
    c.edit.shape.push_segment (new KALB_SHAPE_SEGMENT (0.5f, 0.9f, 0.5f, 0.5f, 1.0f, 0.1f));
    c.edit.set_grid (16, 16);
    std::vector<float> old_levels;
    for (int i = 0; i < 20; ++i)
        old_levels.push_back (c.at ((float) i / 20.0f + 0.013f));
    c.edit.shift = true;
    c.edit.frame_global_function (12); // ROLL ON GRID LEFT
    for (int i = 0; i < 20; ++i)
    {
        float x = (float) i / 20.0f + 0.013f - 1.0f / 16.0f;
        if (x < 0.0f)
            x += 1.0f;
        EXPECT_NEAR (c.at (x), old_levels[(size_t) i], 3e-3f) << x;
    }
    // A roll by 0 changes nothing and does not simplify.
    GlobalFunctionsCanvas z;
    KALB_SHAPE before (&z.edit.shape);
    z.edit.Global_Functions_Shift (&z.edit.shape, 0.0f);
    EXPECT_TRUE (z.edit.shape.same_geometry (&before));
    for (float bad : { 1.0f, -1.0f, NAN, 5.0f })
    {
        z.edit.Global_Functions_Shift (&z.edit.shape, bad);
        EXPECT_TRUE (z.edit.shape.same_geometry (&before)) << bad;
    }
}

TEST (ShapeGlobalFunctions, DoubleAndMirrorSkipLongShapesButStayOneStep)
{
    for (int n : { 2, 3, 5 })
    {
        GlobalFunctionsCanvas c;
        c.zigzag (300);
        KALB_SHAPE before (&c.edit.shape);
        c.edit.frame_global_function (n);
        EXPECT_TRUE (c.edit.shape.same_geometry (&before)) << n;
        EXPECT_EQ (c.edit.history.get_undo_count(), 1);
    }
}

TEST (ShapeGlobalFunctions, ResultOverTheSegmentLimitIsTakenBack)
{
    // DOUBLE of the block 0..0.25 of 1000 segments puts 500 segments where 250 were: 1250.
    GlobalFunctionsCanvas c;
    c.zigzag (1000);
    c.edit.block_mode = true;
    c.edit.sel_start = 0.0f;
    c.edit.sel_end = 0.25f;
    KALB_SHAPE before (&c.edit.shape);
    c.edit.Global_Functions (&c.edit.shape, 2);
    EXPECT_TRUE (c.edit.shape.same_geometry (&before));
    EXPECT_EQ (c.edit.history.get_undo_count(), 1);
    EXPECT_EQ (c.edit.posts.back(), 5005);
    // The same on 600 segments (150 doubled to 300: 750) is kept.
    GlobalFunctionsCanvas d;
    d.zigzag (600);
    d.edit.block_mode = true;
    d.edit.sel_start = 0.0f;
    d.edit.sel_end = 0.25f;
    d.edit.Global_Functions (&d.edit.shape, 2);
    EXPECT_GT (d.edit.shape.count(), 700);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (d.edit.shape).empty());
}

TEST (ShapeGlobalFunctions, StepRandomDrawsOnePencilStepPerCell)
{
    struct Case
    {
        int tool;
        bool shift;
    };
    for (const Case k : { Case { 2, false }, Case { 3, false }, Case { 2, true } })
    {
        GlobalFunctionsCanvas c;
        c.edit.set_grid (8, 8);
        c.edit.tool = k.tool;
        c.edit.shift = k.shift;
        c.edit.pencil_bend[0] = c.edit.pencil_bend[1] = 0.5f;
        c.edit.step_random.setSeed (4242);
        c.edit.frame_global_function (8); // STEP RANDOM KEEP
        int rising = 0, falling = 0;
        for (int cell = 0; cell < 8; ++cell)
        {
            const float a = c.at (cell / 8.0f + 1e-3f), b = c.at ((cell + 1) / 8.0f - 1e-3f);
            // Each cell is one straight ramp between 0 and its level.
            EXPECT_TRUE (a < 0.02f || b < 0.02f) << cell << ": " << a << " " << b;
            (a < b ? rising : falling)++;
        }
        if (k.shift)
        {
            EXPECT_TRUE (rising > 0 && falling > 0);
        }
        else
        {
            EXPECT_EQ (k.tool == 3 ? rising : falling, 8);
        }
        EXPECT_EQ (c.edit.pencil_bend[0], 0.5f);
        EXPECT_EQ (c.edit.posts.back(), 5005);
        EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
    }
}

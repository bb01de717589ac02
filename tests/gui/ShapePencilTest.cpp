// The pencils' step pattern, step insertion, the line and step pieces and the pencil stroke of the
// canvas's editing state, headless, through the real curve table.

#include "ShapeEditOps.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
fast_Bezier& shape_pencil_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

void shape_pencil_flat (KALB_SHAPE& shape, float level)
{
    shape.clear_segments();
    shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, level, 0.5f, 0.5f, 1.0f, level));
}

void shape_pencil_expect_valid (const KALB_SHAPE& shape)
{
    const std::string fault = kalb_shape::find_invariant_fault (shape);
    EXPECT_TRUE (fault.empty()) << fault;
}

// Level just right of x and just left of x.
float shape_pencil_after (KALB_SHAPE& s, float x) { return s.get_value_at_X_Position (x + 1e-4f, &shape_pencil_table()); }
float shape_pencil_before (KALB_SHAPE& s, float x) { return s.get_value_at_X_Position (x - 1e-4f, &shape_pencil_table()); }
} // namespace

TEST (ShapePencil, DefaultPatternIsJumpThenFall)
{
    SHAPE_DRAW_Data draw;
    const auto& p = *draw.step_pattern;
    ASSERT_EQ (p.count(), 3);
    EXPECT_EQ (p.segments[0]->x1, 0.0f);
    EXPECT_EQ (p.segments[0]->x2, 0.0f);
    EXPECT_EQ (p.segments[0]->y1, 0.0f);
    EXPECT_EQ (p.segments[0]->y2, 1.0f);
    EXPECT_EQ (p.segments[1]->x2, 1.0f);
    EXPECT_EQ (p.segments[1]->y2, 0.0f);
    EXPECT_EQ (p.segments[2]->width, 0.0f);

    struct Case
    {
        float rise, fall, peak_x, fall_end;
    };
    for (const Case c : { Case { 0.3f, 0.9f, 0.25f, 1.0f }, Case { 0.2f, 0.3f, 0.2f, 0.5f }, Case { NAN, 2.0f, 0.0f, 1.0f },
                          Case { -1.0f, -1.0f, 0.0f, 0.0f } })
    {
        draw.rise_width = c.rise;
        draw.fall_width = c.fall;
        draw.update_from_current_tools();
        EXPECT_NEAR (draw.step_pattern->segments[0]->x2, c.peak_x, 1e-6f) << c.rise << " " << c.fall;
        EXPECT_NEAR (draw.step_pattern->segments[1]->x2, c.fall_end, 1e-6f) << c.rise << " " << c.fall;
    }
    // A stored shape of three segments is reused, any other replaced.
    auto* three = draw.get_store_shape_from_tool (nullptr);
    EXPECT_EQ (draw.get_store_shape_from_tool (three), three);
    auto* other = new KALB_SHAPE_Store();
    auto* made = draw.get_store_shape_from_tool (other);
    EXPECT_EQ (made->segments.size(), 3u);
    delete three;
    delete made;
}

TEST (ShapePencil, InsertStepLimitsCellsAndStepIndex)
{
    struct Case
    {
        int grid, step;
        float from, to;
    };
    // Grid 1 and 0 give two cells; a step index beyond the limited cell count is the last cell.
    for (const Case c : { Case { 1, 0, 0.0f, 0.5f }, Case { 0, 0, 0.0f, 0.5f }, Case { -5, 3, 0.5f, 1.0f },
                          Case { 128, 100, 63.0f / 64.0f, 1.0f }, Case { 1000000, 70, 63.0f / 64.0f, 1.0f },
                          Case { 8, -1, 0.0f, 0.125f } })
    {
        SHAPE_DRAW_Data draw;
        KALB_SHAPE shape;
        shape_pencil_flat (shape, 0.1f);
        draw.Insert_Step (c.step, 0.9f, -1, -1, -1, -1, &shape_pencil_table(), 1.0f, 0.0f, &shape, c.grid);
        shape_pencil_expect_valid (shape);
        // The default pattern jumps to the peak at the cell's start and falls to 0 at its end.
        EXPECT_NEAR (shape_pencil_after (shape, c.from), 0.9f, 0.02f) << c.grid << " " << c.step;
        EXPECT_NEAR (shape_pencil_before (shape, c.to), 0.0f, 0.02f) << c.grid << " " << c.step;
        for (const auto* s : shape.segments)
            EXPECT_FALSE (s->x1 >= 1.0f && s->width == 0.0f && s != shape.segments.back()) << "junk at x = 1";
    }
}

TEST (ShapePencil, AttackPencilRisesAcrossItsCell)
{
    SHAPE_DRAW_Data draw;
    draw.rise_width = 1.0f;
    draw.fall_width = 0.0f;
    draw.update_from_current_tools();
    KALB_SHAPE shape;
    shape_pencil_flat (shape, 0.3f);
    draw.Insert_Step (2, 0.6f, 0.5f, 0.5f, -1, -1, &shape_pencil_table(), 1.0f, 0.0f, &shape, 8);
    shape_pencil_expect_valid (shape);
    EXPECT_NEAR (shape_pencil_before (shape, 0.25f), 0.3f, 1e-3f);
    EXPECT_NEAR (shape_pencil_after (shape, 0.25f), 0.0f, 2e-3f);
    EXPECT_NEAR (shape.get_value_at_X_Position (0.3125f, &shape_pencil_table()), 0.3f, 0.01f);
    EXPECT_NEAR (shape_pencil_before (shape, 0.375f), 0.6f, 2e-3f);
    EXPECT_NEAR (shape_pencil_after (shape, 0.375f), 0.3f, 1e-3f);

    // With the peak on the grid, the rise aimed at x = 0 wraps to the end of the shape.
    draw.peak_on_grid = true;
    shape_pencil_flat (shape, 0.3f);
    draw.Insert_Step (0, 0.6f, 0.5f, 0.5f, -1, -1, &shape_pencil_table(), 1.0f, 0.0f, &shape, 8);
    shape_pencil_expect_valid (shape);
    EXPECT_NEAR (shape_pencil_after (shape, 0.875f), 0.0f, 2e-3f);
    EXPECT_NEAR (shape.get_value_at_X_Position (0.9375f, &shape_pencil_table()), 0.3f, 0.01f);
    EXPECT_NEAR (shape_pencil_before (shape, 1.0f), 0.6f, 2e-3f);
}

TEST (ShapePencil, RepeatsDrawRisingTeeth)
{
    SHAPE_DRAW_Data draw;
    KALB_SHAPE shape;
    shape_pencil_flat (shape, 0.0f);
    draw.Insert_Step (0, 0.2f, -1, -1, -1, -1, &shape_pencil_table(), 4.0f, 0.1f, &shape, 2);
    shape_pencil_expect_valid (shape);
    // The cell 0..0.5 holds four teeth, each jumping to its peak at its start.
    const float peaks[] = { 0.2f, 0.3f, 0.4f, 0.5f };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (shape_pencil_after (shape, 0.125f * (float) k), peaks[k], 0.01f) << k;
}

TEST (ShapePencil, LinePieceJoinsTheNeighbourLevel)
{
    KALB_SHAPE shape;
    shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.2f));
    shape.push_segment (new KALB_SHAPE_SEGMENT (0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.8f));
    shape.push_segment (new KALB_SHAPE_SEGMENT (0.5f, 0.8f, 0.5f, 0.5f, 1.0f, 0.8f));
    shape.Repare_in_case_lot_of_point_mess (false);
    KALB_SHAPE copy (&shape);
    // Left half of the cell 0.25..0.5: from the new level to the level right of the cell.
    shape.draw_step_Lin (0.25f, 0.5f, 0.3f, 0.6f, &shape_pencil_table());
    shape_pencil_expect_valid (shape);
    EXPECT_NEAR (shape_pencil_after (shape, 0.25f), 0.6f, 2e-3f);
    EXPECT_NEAR (shape_pencil_before (shape, 0.5f), 0.8f, 2e-3f);
    // Right half: from the level left of the cell to the new level.
    copy.draw_step_Lin (0.25f, 0.5f, 0.45f, 0.6f, &shape_pencil_table());
    EXPECT_NEAR (shape_pencil_after (copy, 0.25f), 0.2f, 2e-3f);
    EXPECT_NEAR (shape_pencil_before (copy, 0.5f), 0.6f, 2e-3f);
    // A level that is not a number draws nothing.
    KALB_SHAPE untouched (&copy);
    copy.draw_step_Lin (0.0f, 0.25f, 0.1f, NAN, &shape_pencil_table());
    copy.draw_step_H (0.0f, 0.25f, NAN, &shape_pencil_table());
    EXPECT_TRUE (copy.same_geometry (&untouched));
}

namespace
{
struct ShapeStrokeFixture : public ::testing::Test
{
    shape_edit_ops::RecordingEdit edit;
    void SetUp() override
    {
        edit.bezier = &shape_pencil_table();
        edit.area_w = 800.0f;
        edit.area_h = 900.0f;
        shape_pencil_flat (edit.shape, 0.5f);
    }
};
} // namespace

TEST_F (ShapeStrokeFixture, SnappedLevelsComeInBands)
{
    edit.set_grid (8, 4);
    edit.grid_snap = true;
    edit.tool = 4;
    struct Case
    {
        float from_top, level;
    };
    // floor(y / h * 4.5): the top 2/9 give 1, three bands of 2/9, the bottom 1/9 gives 0.
    for (const Case c : { Case { 0.1f, 1.0f }, Case { 0.3f, 0.75f }, Case { 0.5f, 0.5f }, Case { 0.7f, 0.25f },
                          Case { 0.95f, 0.0f } })
    {
        edit.pencil_press_x = 150.0f;
        edit.PENCIL_Draw (150, (int) (c.from_top * edit.area_h));
        EXPECT_NEAR (edit.pencil_cell_y, 1.0f - c.level, 1e-6f) << c.from_top;
        EXPECT_NEAR (edit.shape.get_value_at_X_Position (0.2f, edit.bezier), c.level, 1e-5f) << c.from_top;
    }
}

TEST_F (ShapeStrokeFixture, StepPencilJoinsEqualNeighbours)
{
    edit.set_grid (8, 8);
    edit.tool = 4;
    edit.pencil_press_x = 150.0f;
    edit.PENCIL_Draw (150, 270);
    edit.pencil_press_x = 250.0f;
    edit.PENCIL_Draw (250, 270);
    shape_pencil_expect_valid (edit.shape);
    int flat_at_level = 0;
    for (const auto* s : edit.shape.segments)
        if (std::fabs (s->y1 - 0.7f) < 1e-5f && std::fabs (s->y2 - 0.7f) < 1e-5f)
        {
            ++flat_at_level;
            EXPECT_NEAR (s->x1, 0.125f, 1e-6f);
            EXPECT_NEAR (s->x2, 0.375f, 1e-6f);
        }
    EXPECT_EQ (flat_at_level, 1);
    EXPECT_TRUE (edit.segment_glow_pending);
}

TEST_F (ShapeStrokeFixture, FastStrokeFillsEveryCellPassed)
{
    edit.set_grid (8, 8);
    edit.tool = 4;
    edit.pencil_press_x = 50.0f; // middle of cell 0
    edit.pencil_press_y = 0.0f;
    edit.PENCIL_Draw (50 + 320, 900); // 3.2 cells right, to the bottom
    shape_pencil_expect_valid (edit.shape);
    // Seven positions half a cell apart: cells 0 to 3 are all drawn, with falling levels.
    float previous = 2.0f;
    for (int cell = 0; cell <= 3; ++cell)
    {
        const float v = edit.shape.get_value_at_X_Position ((cell + 0.5f) / 8.0f, edit.bezier);
        EXPECT_LT (v, previous) << cell;
        previous = v;
    }
    EXPECT_NEAR (edit.shape.get_value_at_X_Position (4.5f / 8.0f, edit.bezier), 0.5f, 1e-5f);
    EXPECT_EQ (edit.pencil_press_x, 370.0f);
    // A pointer far outside the area is limited to it: at most 2 x grid + 1 applications.
    edit.PENCIL_Draw (-1000000, 2000000);
    shape_pencil_expect_valid (edit.shape);
    EXPECT_EQ (edit.pencil_press_x, 0.0f);
}

TEST_F (ShapeStrokeFixture, DecayPeakOnGridInTheLastCellDrawsAtCellZero)
{
    edit.set_grid (8, 8);
    edit.tool = 2;
    edit.shape_draw->peak_on_grid = true;
    edit.pencil_press_x = 780.0f;
    edit.PENCIL_Draw (780, 90); // right half of the last cell, one application
    shape_pencil_expect_valid (edit.shape);
    EXPECT_EQ (edit.pencil_cell_x0, 0.0f);
    EXPECT_NEAR (shape_pencil_after (edit.shape, 0.0f), 0.9f, 0.02f);
}

TEST_F (ShapeStrokeFixture, GridSetterLimitsToThePanelRange)
{
    struct Case
    {
        int in, out;
    };
    for (const Case c : { Case { 0, 2 }, Case { -7, 2 }, Case { 1, 2 }, Case { 16, 16 }, Case { 64, 64 },
                          Case { 1000000, 64 } })
    {
        edit.set_grid (c.in, c.in);
        EXPECT_EQ (edit.get_grid_x(), c.out);
        EXPECT_EQ (edit.get_grid_y(), c.out);
        edit.Generate_Move_All_Select_Grid (true);
        for (float v : edit.select_snap_x)
            EXPECT_TRUE (std::isfinite (v));
    }
}

TEST_F (ShapeStrokeFixture, EachEditIsOneUndoStepWithItsMessages)
{
    KALB_SHAPE before (&edit.shape);
    edit.run_edit ([&] { edit.shape.Chop_Segment (0.5f, edit.bezier); });
    EXPECT_EQ ((std::vector<int> { 5046, 5005 }), edit.posts);
    ASSERT_EQ (edit.history.get_undo_count(), 1);
    EXPECT_TRUE (edit.history.peek_undo()->same_geometry (&before));
    // An edit that changes nothing still pushes its copy and ends with 5005.
    edit.run_edit ([] {});
    EXPECT_EQ (edit.history.get_undo_count(), 2);
    EXPECT_EQ (edit.posts.back(), 5005);
    for (int i = 0; i < 200; ++i)
        edit.run_edit ([] {});
    EXPECT_EQ (edit.history.get_undo_count(), 169);
}

TEST_F (ShapeStrokeFixture, ResultAboveTheSegmentLimitIsTakenBack)
{
    edit.shape.clear_segments();
    for (int i = 0; i < 1024; ++i)
        edit.shape.push_segment (new KALB_SHAPE_SEGMENT (i / 1024.0f, (i % 2) * 0.5f, 0.5f, 0.5f, (i + 1) / 1024.0f,
                                                          ((i + 1) % 2) * 0.5f));
    edit.shape.Repare_in_case_lot_of_point_mess (false);
    KALB_SHAPE before (&edit.shape);
    edit.run_edit ([&] { edit.shape.Chop_Segment (0.3f / 1024.0f, edit.bezier); });
    EXPECT_TRUE (edit.shape.same_geometry (&before));
    EXPECT_EQ (edit.history.get_undo_count(), 1); // the undo copy stays pushed
    EXPECT_EQ (edit.posts.back(), 5005);
}

TEST_F (ShapeStrokeFixture, StoredShapesEnterSortedAndValid)
{
    // Out of x order as read from a preset: sorted before the repair.
    KALB_SHAPE_Store stored;
    stored.push_segment (new KALB_SHAPE_SEGMENT_Store (0.5f, 0.9f, 0.5f, 0.5f, 1.0f, 0.1f));
    stored.push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.9f));
    edit.load_from_store (&stored);
    shape_pencil_expect_valid (edit.shape);
    ASSERT_EQ (edit.shape.count(), 2);
    EXPECT_EQ (edit.shape.segments[0]->y1, 0.2f);
    EXPECT_EQ (edit.shape.segments[1]->x1, 0.5f);
    EXPECT_EQ (edit.shape.segments[1]->y2, 0.1f);

    // An empty one gives the default ramp; NaN, infinities and far values give a valid shape.
    KALB_SHAPE_Store empty;
    edit.load_from_store (&empty);
    shape_pencil_expect_valid (edit.shape);
    EXPECT_EQ (edit.shape.count(), 1);
    KALB_SHAPE_Store bad;
    bad.push_segment (new KALB_SHAPE_SEGMENT_Store (NAN, INFINITY, NAN, -INFINITY, 1000.0f, -1000.0f));
    bad.push_segment (new KALB_SHAPE_SEGMENT_Store (0.3f, 0.3f, 0.5f, 0.5f, 0.3f, 0.8f));
    bad.push_segment (new KALB_SHAPE_SEGMENT_Store (0.3f, 0.8f, 0.5f, 0.5f, 0.3f, 0.1f));
    edit.load_from_store (&bad);
    shape_pencil_expect_valid (edit.shape);
}

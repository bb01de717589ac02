/*
 * Exercises the editing operations of KALB_SHAPE: splitting a segment, pasting a pattern,
 * simplifying, rolling, normalizing and doubling. Each test fills a shape from literal segments
 * (x1, y1, bend x, bend y, x2, y2), applies the operation and compares counts, points or curve
 * values. Chopping and evaluating both take the shared curve table as an argument. fill clears the
 * shape before adding segments, so one shape can serve several checks in a row, and expect_valid
 * prints the broken rule of the segment list as text.
 */
#include "EditorShapeTestUtil.h"
#include "ShapeTestUtil.h"

#include <cmath>
#include <vector>

using editor_shape_test::expect_valid;
using editor_shape_test::fill;

TEST (EditorShapeSplit, StraightSegmentSplitsIntoStraightHalves)
{
    for (float x : { 0.1f, 0.37f, 0.5f, 0.9f })
    {
        KALB_SHAPE shape;
        fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.8f } });
        // The y passed in is the line's own height at x, for example 0.2 + 0.6 * 0.5 = 0.5, so the
        // new point lies on the segment and neither half has a reason to bend.
        shape.insert_point_in_segment (0, x, 0.2f + 0.6f * x, true);
        // ASSERT rather than EXPECT, because segments[1] is read below and must exist.
        ASSERT_EQ (shape.count(), 2);
        for (const auto* s : shape.segments)
        {
            EXPECT_EQ (s->bend_x, 0.5f) << x;
            EXPECT_EQ (s->bend_y, 0.5f) << x;
        }
        EXPECT_EQ (shape.segments[1]->glow_start, 1.0f);
        expect_valid (shape);
    }
}

TEST (EditorShapeSplit, CurvedSplitFollowsTheOldCurve)
{
    auto& table = shape_test::table();
    KALB_SHAPE before;
    // Bend y far below bend x makes the curve sag well under the diagonal, so a split that fell
    // back to straight halves would miss it clearly.
    fill (before, { { 0.0f, 0.0f, 0.9f, 0.1f, 1.0f, 1.0f } });
    // Chops a copy and leaves the source as the reference for the comparison below.
    KALB_SHAPE shape (&before);
    shape.Chop_Segment (0.5f, &table);
    ASSERT_EQ (shape.count(), 2);
    EXPECT_EQ (shape.segments[1]->x1, 0.5f);
    for (const auto* s : shape.segments)
    {
        EXPECT_NE (s->bend_x, s->bend_y); // both halves stay curved
        EXPECT_GE (s->bend_x, 0.15f);
        EXPECT_LE (s->bend_x, 0.85f);
    }
    // Keeps the largest gap over 101 positions, both ends included. The limit of 0.08 accepts
    // halves that only approximate the old curve, since each half has a single pair of bends to
    // follow it with.
    float worst = 0.0f;
    for (int i = 0; i <= 100; ++i)
    {
        const float x = (float) i / 100.0f;
        worst = std::max (worst, std::fabs (shape.get_value_at_X_Position (x, &table) - before.get_value_at_X_Position (x, &table)));
    }
    EXPECT_LT (worst, 0.08f);
    expect_valid (shape);
}

TEST (EditorShapeSplit, SplitAtTheLevelOfAnEndGivesFiniteBends)
{
    // A point at the level of the start makes the left half flat: its bend fraction has no box.
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.3f, 0.8f, 0.2f, 1.0f, 0.9f } });
    // The new y of 0.3 equals y1, so the left half has height 0 while the right half still rises
    // from 0.3 to 0.9. A division by the left height would show up as NaN or infinity in the
    // bends.
    shape.insert_point_in_segment (0, 0.4f, 0.3f, false);
    for (const auto* s : shape.segments)
    {
        EXPECT_TRUE (std::isfinite (s->bend_x));
        EXPECT_TRUE (std::isfinite (s->bend_y));
    }
    expect_valid (shape);
}

TEST (EditorShapeSplit, ChopAtEndsOrExistingPointAddsNothing)
{
    auto& table = shape_test::table();
    struct Case
    {
        float x;
        bool existed;
        int count;
    };
    // The shape has points at 0, 0.5 and 1. Only 0.25 falls inside a segment and raises the count
    // from 2 to 3; a position below the range and NaN are expected to be reported like an existing
    // point.
    for (const Case c : { Case { 0.0f, true, 2 }, Case { 1.0f, true, 2 }, Case { 0.5f, true, 2 }, Case { 0.25f, false, 3 },
                          Case { -1.0f, true, 2 }, Case { std::nanf (""), true, 2 } })
    {
        KALB_SHAPE shape;
        fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.6f }, { 0.5f, 0.6f, 0.5f, 0.5f, 1.0f, 0.3f } });
        // Starts as the opposite of the expected answer, so a call that left the reference
        // unwritten would fail the check.
        bool existed = ! c.existed;
        shape.Chop_Segment_with_index_returned (c.x, &table, existed);
        EXPECT_EQ (existed, c.existed) << c.x;
        EXPECT_EQ (shape.count(), c.count) << c.x;
    }
}

namespace
{
// Compares point i, counted over the segment starts plus the last end: a shape of n segments has
// points 0 to n. The failing ASSERT leaves only this helper, so the calling test goes on with its
// next point.
void editor_split_expect_point (const KALB_SHAPE& shape, size_t i, float x, float y)
{
    const auto p = editor_shape_test::points (shape);
    ASSERT_LT (i, p.size());
    EXPECT_NEAR (p[i].first, x, 1e-6f) << "point " << i;
    EXPECT_NEAR (p[i].second, y, 1e-6f) << "point " << i;
}
} // namespace

TEST (EditorShapeSplit, InsertedPatternIsJoinedByVerticalJumps)
{
    auto& table = shape_test::table();
    KALB_SHAPE rise;
    fill (rise, { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } });
    for (bool mirrored : { false, true })
    {
        KALB_SHAPE shape;
        fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.2f } });
        // The two cuts put points at 0.25 and 0.5, so the pattern replaces exactly the middle one
        // of three flat segments and the outer two keep their level of 0.2.
        shape.Chop_Segment (0.25f, &table);
        shape.Chop_Segment (0.5f, &table);
        // Passing the range ends in reverse order, 0.5 before 0.25, asks for the pattern mirrored:
        // it then falls from 1 to 0 instead of rising.
        if (mirrored)
            shape.insert_shape_STEP_no_repare (&rise, 0.5f, 0.25f, true);
        else
            shape.insert_shape_STEP_no_repare (&rise, 0.25f, 0.5f, true);
        // The insertion is followed by a separate repair call, and the list is checked only after
        // it.
        shape.Repare_in_case_lot_of_point_mess (false);
        expect_valid (shape);
        const float low = mirrored ? 1.0f : 0.0f, high = mirrored ? 0.0f : 1.0f;
        // Five segments: flat up to 0.25, a jump from 0.2 to low, the pattern, a jump from high
        // back to 0.2, and flat again to 1.
        ASSERT_EQ (shape.count(), 5) << mirrored;
        editor_split_expect_point (shape, 0, 0.0f, 0.2f);
        editor_split_expect_point (shape, 1, 0.25f, 0.2f);
        editor_split_expect_point (shape, 2, 0.25f, low);
        editor_split_expect_point (shape, 3, 0.5f, high);
        editor_split_expect_point (shape, 4, 0.5f, 0.2f);
        editor_split_expect_point (shape, 5, 1.0f, 0.2f);
    }
    // Without the cuts the straddling segment disappears and the pattern is stretched to the ends.
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.2f } });
    shape.insert_shape_STEP_no_repare (&rise, 0.25f, 0.5f, false);
    shape.Repare_in_case_lot_of_point_mess (false);
    ASSERT_EQ (shape.count(), 1);
    EXPECT_EQ (shape.segments[0]->y1, 0.0f);
    EXPECT_EQ (shape.segments[0]->y2, 1.0f);
}

TEST (EditorShapeSplit, SimplifyRemovesFlatMiddlePointsButNoPeak)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.4f, 0.5f, 0.5f, 0.5f, 0.4f }, { 0.5f, 0.4f, 0.5f, 0.5f, 1.0f, 0.4f } });
    shape.SIMPLIFY (0.0f, 1.0f, 0, false);
    EXPECT_EQ (shape.count(), 1);

    // A bump or dip of only 0.001 at the middle point must survive just as a large peak does.
    for (float d : { 0.001f, -0.001f, 0.3f })
    {
        fill (shape, { { 0.0f, 0.4f, 0.5f, 0.5f, 0.5f, 0.4f + d }, { 0.5f, 0.4f + d, 0.5f, 0.5f, 1.0f, 0.4f } });
        shape.SIMPLIFY (0.0f, 1.0f, 32, true);
        EXPECT_EQ (shape.count(), 2) << d;
    }
    // Outside the range nothing goes.
    fill (shape, { { 0.0f, 0.4f, 0.5f, 0.5f, 0.5f, 0.4f }, { 0.5f, 0.4f, 0.5f, 0.5f, 1.0f, 0.4f } });
    // The removable point sits at 0.5, left of the range that starts at 0.6.
    shape.SIMPLIFY (0.6f, 1.0f, 0, false);
    EXPECT_EQ (shape.count(), 2);
    // A straight rising run of three points is one ramp.
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.3f, 0.3f }, { 0.3f, 0.3f, 0.5f, 0.5f, 1.0f, 1.0f } });
    shape.SIMPLIFY (0.0f, 1.0f, 0, false);
    EXPECT_EQ (shape.count(), 1);
    expect_valid (shape);
}

TEST (EditorShapeSplit, RollLeftBringsTheNextPointToZero)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.25f, 0.8f }, { 0.25f, 0.8f, 0.5f, 0.5f, 1.0f, 0.2f } });
    shape.link = true;
    // The next point is at 0.25, so everything moves left by 0.25: the end at 1 lands on 0.75, and
    // the old first segment wraps round to fill 0.75 to 1.
    shape.do_Shift (false);
    expect_valid (shape);
    ASSERT_EQ (shape.count(), 2);
    editor_split_expect_point (shape, 0, 0.0f, 0.8f);
    editor_split_expect_point (shape, 1, 0.75f, 0.2f);
    editor_split_expect_point (shape, 2, 1.0f, 0.8f);
    EXPECT_FALSE (shape.link);

    // Rolling right and back left restores the points.
    shape.do_Shift (true);
    expect_valid (shape);
    // The inner point was at 0.75, so rolling right moves by 1 - 0.75 = 0.25 and carries the 0.8
    // level from 0 back to 0.25.
    editor_split_expect_point (shape, 1, 0.25f, 0.8f);
}

TEST (EditorShapeSplit, RollKeepsTheWrapAroundJump)
{
    KALB_SHAPE shape;
    // The two ends differ, 0.1 against 0.9, so wrapping round is a jump that the roll has to carry
    // along.
    fill (shape, { { 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.9f } });
    shape.do_Shift (true);
    expect_valid (shape);
    // The jump from 0.9 back to 0.1 now sits at 0.5, the old middle at 0.
    auto& table = shape_test::table();
    EXPECT_NEAR (shape.get_value_at_X_Position (0.0f, &table), 0.5f, 1e-6f);
    // The ramp from 0.5 to 0.9 gives about 0.892 here, and the one after the jump gives about
    // 0.108 at 0.51, hence the tolerance of 0.02.
    EXPECT_NEAR (shape.get_value_at_X_Position (0.49f, &table), 0.9f, 0.02f);
    EXPECT_NEAR (shape.get_value_at_X_Position (0.51f, &table), 0.1f, 0.02f);
}

TEST (EditorShapeSplit, RollWithJumpsPiledAtTheWrapPointKeepsTheCourse)
{
    // Four or more jumps sit at the end (rolling right) or at the start (rolling left), so no point
    // lies within the walk's reach and the roll amount is 0: the jumps move across the wrap point,
    // the ramp keeps its place, and the list must stay in x order.
    struct Case
    {
        bool to_right;
        std::vector<editor_shape_test::Seg> segs;
        // Height of the only sloping segment at x = 0.5: 0 to 0.2 gives 0.1, and 0.1 to 0.8 gives
        // 0.45.
        float level_at_half;
    };
    const Case cases[] = {
        { true,
          { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.2f }, { 1.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.4f },
            { 1.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.6f }, { 1.0f, 0.6f, 0.5f, 0.5f, 1.0f, 0.8f } },
          0.1f },
        { false,
          { { 0.0f, 0.8f, 0.5f, 0.5f, 0.0f, 0.6f }, { 0.0f, 0.6f, 0.5f, 0.5f, 0.0f, 0.4f },
            { 0.0f, 0.4f, 0.5f, 0.5f, 0.0f, 0.2f }, { 0.0f, 0.2f, 0.5f, 0.5f, 0.0f, 0.1f },
            { 0.0f, 0.1f, 0.5f, 0.5f, 1.0f, 0.8f } },
          0.45f },
    };
    auto& table = shape_test::table();
    for (const auto& c : cases)
    {
        // fill takes an initializer list, which cannot be made from the vector in the case, so the
        // segments are pushed one by one.
        KALB_SHAPE shape;
        for (const auto& g : c.segs)
            shape.push_segment (new KALB_SHAPE_SEGMENT (g.x1, g.y1, g.bx, g.by, g.x2, g.y2));
        shape.do_Shift (c.to_right);
        SCOPED_TRACE (c.to_right ? "right" : "left");
        expect_valid (shape);
        EXPECT_NEAR (shape.get_value_at_X_Position (0.5f, &table), c.level_at_half, 1e-3f);
        // Rolling on from there stays valid in both directions.
        for (int k = 0; k < 6; ++k)
        {
            // Bit 1 of k gives two rolls left, two right and two left again.
            shape.do_Shift ((k & 2) != 0);
            expect_valid (shape);
        }
    }
}

TEST (EditorShapeSplit, RollByAnAmountThatRoundsKeepsTheListInOrder)
{
    // Points whose distance to 1 is not exact in float: the moved values land on 0 and 1 only up
    // to rounding, and the roll must still leave a sorted, contiguous shape within 0..1.
    for (float x : { 0.1f, 1.0f / 3.0f, 0.3f, 0.7f, 0.9999999f, 1.0e-7f })
        for (bool right : { true, false })
        {
            KALB_SHAPE shape;
            // A vertical jump from 0.6 to 0.9 sits at x, so two points share each rounded position
            // and must stay in order. With 0.9999999 and 1e-7 the jump lies right beside an end.
            fill (shape, { { 0.0f, 0.3f, 0.5f, 0.5f, x, 0.6f }, { x, 0.6f, 0.5f, 0.5f, x, 0.9f },
                           { x, 0.9f, 0.5f, 0.5f, 1.0f, 0.1f } });
            // Repeated rolls in one direction let the rounding of one step feed into the next.
            for (int k = 0; k < 8; ++k)
            {
                shape.do_Shift (right);
                SCOPED_TRACE (testing::Message() << x << (right ? " right " : " left ") << k);
                expect_valid (shape);
            }
        }
}

TEST (EditorShapeSplit, NormalizeStretchesUnlessFullRange)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f }, { 0.5f, 0.75f, 0.5f, 0.5f, 1.0f, 0.5f } });
    // The levels span 0.25 to 0.75, so each becomes (y - 0.25) / 0.5: 0.25 gives 0, 0.75 gives 1
    // and 0.5 stays 0.5.
    shape.function_Normalize (0.0f, 1.0f);
    EXPECT_EQ (shape.segments[0]->y1, 0.0f);
    EXPECT_EQ (shape.segments[0]->y2, 1.0f);
    EXPECT_EQ (shape.segments[1]->y2, 0.5f);
    expect_valid (shape);

    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } });
    // The shape already spans 0 to 1, so it is expected to keep its levels although a narrower
    // range is passed.
    shape.function_Normalize (0.2f, 0.3f);
    EXPECT_EQ (shape.segments[0]->y1, 0.0f);
    EXPECT_EQ (shape.segments[0]->y2, 1.0f);

    fill (shape, { { 0.0f, 0.25f, 0.5f, 0.5f, 1.0f, 0.75f } });
    // A NaN bound must leave the levels alone.
    shape.function_Normalize (std::nanf (""), 1.0f);
    EXPECT_EQ (shape.segments[0]->y1, 0.25f);
}

TEST (EditorShapeSplit, DoubleRepeatsTheShapeAndRefusesLongShapes)
{
    auto& table = shape_test::table();
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } });
    KALB_SHAPE before (&shape);
    shape.function_DIV (&table);
    expect_valid (shape);
    // x and 0.5 + x both read the old shape at 2x, so 0.3 and 0.8 each compare with 0.6. The
    // positions keep clear of 0.5, where the ramp drops from 1 back to 0.
    for (float x : { 0.1f, 0.3f, 0.45f })
    {
        EXPECT_NEAR (shape.get_value_at_X_Position (x, &table), before.get_value_at_X_Position (2 * x, &table), 2e-3f);
        EXPECT_NEAR (shape.get_value_at_X_Position (0.5f + x, &table), before.get_value_at_X_Position (2 * x, &table), 2e-3f);
    }

    KALB_SHAPE long_shape;
    for (int i = 0; i < 257; ++i)
        long_shape.push_segment (new KALB_SHAPE_SEGMENT (i / 257.0f, 0.5f, 0.5f, 0.5f, (i + 1) / 257.0f, 0.5f));
    long_shape.Repare_in_case_lot_of_point_mess (false);
    // Copied after the repair, so a difference found below can come only from function_DIV.
    KALB_SHAPE kept (&long_shape);
    long_shape.function_DIV (&table);
    EXPECT_TRUE (long_shape.same_geometry (&kept));
}

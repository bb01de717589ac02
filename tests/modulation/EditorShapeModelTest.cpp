/*
 * Checks the editable shape: a chain of segments over the cycle 0..1, where each segment ends at
 * the point where the next begins. A bend is stored as a fraction of its segment's box. Repair,
 * point removal and clean-up change the chain and must leave it joined, while the copy tests build
 * new objects from an existing shape or segment. Hit testing and value lookup read the curve
 * through a lookup table, and the last tests make sure that values which are not finite stay out
 * of the geometry.
 */
#include "EditorShapeTestUtil.h"
#include "ShapeTestUtil.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>
#include <limits>

using editor_shape_test::fill;
using editor_shape_test::Seg;

TEST (EditorShapeModel, OneSegmentIsStretchedOverTheCycle)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.3f, 0.2f, 0.5f, 0.5f, 0.7f, 0.8f } });
    // A lone segment has to cover the whole cycle, so its x values go to 0 and 1 while its levels
    // stay at 0.2 and 0.8.
    shape.Repare_in_case_lot_of_point_mess (false);
    const auto* s = shape.segments[0];
    EXPECT_EQ (s->x1, 0.0f);
    EXPECT_EQ (s->x2, 1.0f);
    EXPECT_EQ (s->y1, 0.2f);
    EXPECT_EQ (s->y2, 0.8f);
    EXPECT_EQ (s->width, 1.0f);
    EXPECT_FLOAT_EQ (s->handle_weight, 100.0f); // |width| * 0.5 / 0.005

    // Equal levels leave a box without height, and the handle weight is then 0 however wide the
    // segment is.
    fill (shape, { { 0.3f, 0.4f, 0.5f, 0.5f, 0.7f, 0.4f } });
    shape.Repare_in_case_lot_of_point_mess (false);
    EXPECT_EQ (shape.segments[0]->handle_weight, 0.0f);
}

TEST (EditorShapeModel, RepairJoinsEachSegmentToTheStartOfTheNext)
{
    KALB_SHAPE shape;
    // The first segment ends at (0.5, 0.3) but the second starts at (0.6, 0.7). The later start
    // wins, and the width is recalculated from it.
    fill (shape, { { 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, 0.3f }, { 0.6f, 0.7f, 0.5f, 0.5f, 1.0f, 0.9f } });
    shape.Repare_in_case_lot_of_point_mess (false);
    EXPECT_EQ (shape.segments[0]->x2, 0.6f);
    EXPECT_EQ (shape.segments[0]->y2, 0.7f);
    EXPECT_FLOAT_EQ (shape.segments[0]->width, 0.6f);
    editor_shape_test::expect_valid (shape);
}

TEST (EditorShapeModel, RepairMergesOnlyOppositeVerticalJumps)
{
    KALB_SHAPE shape;
    // Up from 0.2 to 0.8 and straight back down to 0.3 at the same x: the two verticals become one
    // from 0.2 to 0.3.
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.2f },
                   { 0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.8f },
                   { 0.5f, 0.8f, 0.5f, 0.5f, 0.5f, 0.3f },
                   { 0.5f, 0.3f, 0.5f, 0.5f, 1.0f, 0.3f } });
    shape.Repare_in_case_lot_of_point_mess (true);
    ASSERT_EQ (shape.count(), 3);
    EXPECT_EQ (shape.segments[1]->x1, 0.5f);
    EXPECT_EQ (shape.segments[1]->x2, 0.5f);
    EXPECT_EQ (shape.segments[1]->y1, 0.2f);
    EXPECT_EQ (shape.segments[1]->y2, 0.3f);

    // Both verticals go up here, 0.2 to 0.5 to 0.8, so the point between them is kept and all four
    // segments stay.
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.2f },
                   { 0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f },
                   { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f },
                   { 0.5f, 0.8f, 0.5f, 0.5f, 1.0f, 0.8f } });
    shape.Repare_in_case_lot_of_point_mess (true);
    EXPECT_EQ (shape.count(), 4);
}

TEST (EditorShapeModel, RemovePointOutsideItsRangeDoesNothing)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.9f }, { 0.5f, 0.9f, 0.5f, 0.5f, 1.0f, 0.0f } });
    // With two segments only index 1 is an inner point. Index 0 is the start of the cycle, which
    // cannot be removed, and -1, 2 and 3 name no segment.
    for (int index : { -1, 0, 2, 3 })
    {
        EXPECT_FALSE (shape.remove_point_X1 (index)) << index;
        EXPECT_EQ (shape.count(), 2) << index;
    }
    shape.segments[1]->selected_start = true;
    EXPECT_TRUE (shape.remove_point_X1 (1));
    ASSERT_EQ (shape.count(), 1);
    const auto* s = shape.segments[0];
    EXPECT_EQ (s->x1, 0.0f);
    EXPECT_EQ (s->y1, 0.0f);
    EXPECT_EQ (s->x2, 1.0f);
    EXPECT_EQ (s->y2, 0.0f);
    // The removed point becomes the bend of the joined segment; x 0.5 lies halfway along the new
    // width of 1.
    EXPECT_FLOAT_EQ (s->bend_x, 0.5f);
    EXPECT_FLOAT_EQ (s->bend_y, 0.9f); // a flat box keeps the removed point's level
}

TEST (EditorShapeModel, CleanUpDropsVerticalJumpsAndJoinsCollinearStraights)
{
    KALB_SHAPE shape;
    // The vertical goes, and the segment after it now starts at 0.2, the level where the jump
    // began, not at 0.7 where it ended.
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.4f, 0.2f },
                   { 0.4f, 0.2f, 0.5f, 0.5f, 0.4f, 0.7f },
                   { 0.4f, 0.7f, 0.5f, 0.5f, 1.0f, 0.7f } });
    shape.Clean_Segment();
    ASSERT_EQ (shape.count(), 2);
    EXPECT_EQ (shape.segments[1]->x1, 0.4f);
    EXPECT_EQ (shape.segments[1]->y1, 0.2f);

    // Both halves are straight and have slope 1, so the point between them adds nothing to the
    // curve.
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f } });
    shape.Clean_Segment();
    ASSERT_EQ (shape.count(), 1);
    EXPECT_EQ (shape.segments[0]->x1, 0.0f);
    EXPECT_EQ (shape.segments[0]->y2, 1.0f);

    // Same points as before, but the first segment's bend lies off the diagonal. Joining would
    // change the curve, so both remain.
    fill (shape, { { 0.0f, 0.0f, 0.3f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f } });
    shape.Clean_Segment();
    EXPECT_EQ (shape.count(), 2);
}

TEST (EditorShapeModel, RangeCopyKeepsWholeSegmentsRescaled)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.2f },
                   { 0.25f, 0.2f, 0.5f, 0.5f, 0.5f, 0.6f },
                   { 0.5f, 0.6f, 0.5f, 0.5f, 0.75f, 0.4f },
                   { 0.75f, 0.4f, 0.5f, 0.5f, 1.0f, 1.0f } });
    // Selected in the source to show that a range copy starts without a selection.
    shape.segments[1]->selected_start = true;
    bool ok = false;
    KALB_SHAPE part (&shape, 0.25f, 0.75f, ok);
    EXPECT_TRUE (ok);
    ASSERT_EQ (part.count(), 2);
    // Positions are rescaled to the range: the source point at 0.5 becomes (0.5 - 0.25) / 0.5 =
    // 0.5, and 0.75 becomes 1.
    EXPECT_EQ (part.segments[0]->x1, 0.0f);
    EXPECT_EQ (part.segments[0]->x2, 0.5f);
    EXPECT_EQ (part.segments[1]->x2, 1.0f);
    EXPECT_FALSE (part.segments[0]->selected_start);

    // A range without width cannot be rescaled. The constructor then copies all four segments and
    // reports it through ok, so a caller must check ok before treating the result as a part.
    KALB_SHAPE whole (&shape, 0.6f, 0.6f, ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (whole.count(), 4);
}

TEST (EditorShapeModel, TransposedCopyExchangesAxes)
{
    const KALB_SHAPE_SEGMENT rising (0.2f, 0.1f, 0.3f, 0.7f, 0.6f, 0.9f);
    const KALB_SHAPE_SEGMENT falling (0.2f, 0.9f, 0.3f, 0.7f, 0.6f, 0.1f);
    // The new x is the old level, and the new y is 1 minus the old x: 0.2 becomes 0.8 and 0.6
    // becomes 0.4. Levels are taken in ascending order so that x1 stays below x2, which is why the
    // rising and the falling segment give the same result. The two bend values change places.
    for (const auto* source : { &rising, &falling })
    {
        const KALB_SHAPE_SEGMENT t (source, true, false);
        EXPECT_FLOAT_EQ (t.x1, 0.1f);
        EXPECT_FLOAT_EQ (t.y1, 0.8f);
        EXPECT_FLOAT_EQ (t.x2, 0.9f);
        EXPECT_FLOAT_EQ (t.y2, 0.4f);
        EXPECT_FLOAT_EQ (t.bend_x, 0.7f);
        EXPECT_FLOAT_EQ (t.bend_y, 0.3f);
    }
}

// The result is 0 for no hit, 1 for the curve, 2 for a segment's start point, 3 for a bend handle
// and 4 for the end of the last segment. The pointer's y counts from the top, so 0.75 means level
// 0.25. With the flag before the last argument set, handles and curve are ignored.
TEST (EditorShapeModel, HitTestOrderAndPointsOnly)
{
    auto& table = shape_test::table();
    KALB_SHAPE shape;
    // The bend handle of segment 0 sits at (0.25, 0.25), near nothing else.
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.1f } });
    float ox = 0, oy = 0;
    int index = -1;
    EXPECT_EQ (shape.get_X_Y_From_shape (0.25f, 0.75f, 100, 100, ox, oy, index, &table, false, 1.0f), 3);
    EXPECT_EQ (index, 0);
    EXPECT_EQ (shape.get_X_Y_From_shape (0.25f, 0.75f, 100, 100, ox, oy, index, &table, true, 1.0f), 0);
    EXPECT_EQ (shape.get_X_Y_From_shape (0.5f, 0.5f, 100, 100, ox, oy, index, &table, true, 1.0f), 2);
    EXPECT_EQ (index, 1);
    EXPECT_EQ (shape.get_X_Y_From_shape (0.0f, 1.0f, 100, 100, ox, oy, index, &table, true, 1.0f), 2);
    EXPECT_EQ (index, 0);
    // Pointer y 0.9 is level 0.1, the end of the cycle. No following segment starts there, so it
    // has a result of its own.
    EXPECT_EQ (shape.get_X_Y_From_shape (1.0f, 0.9f, 100, 100, ox, oy, index, &table, false, 1.0f), 4);
    EXPECT_EQ (index, 1);
    // The end point of the first segment is the start of the second, reported as such.
    EXPECT_EQ (shape.get_X_Y_From_shape (0.49f, 0.51f, 100, 100, ox, oy, index, &table, false, 1.0f), 2);
}

TEST (EditorShapeModel, HitTestFindsRisingAndFallingCurves)
{
    auto& table = shape_test::table();
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.8f } });
    float ox = 0, oy = 0;
    int index = -1;
    // A pointer 0.01 above the line at x = 0.7 hits the curve near it.
    EXPECT_EQ (shape.get_X_Y_From_shape (0.7f, 1.0f - 0.57f, 100, 100, ox, oy, index, &table, false, 1.0f), 1);
    // The returned point is compared with the line at its own ox, so it has to lie on the curve
    // but need not sit at x 0.7.
    EXPECT_NEAR (oy, 0.8f * ox, 1e-3f);
    EXPECT_EQ (shape.get_X_Y_From_shape (0.7f, 1.0f - 0.57f, 100, 100, ox, oy, index, &table, true, 1.0f), 0);

    // Falling and not symmetric about the middle level: the level is read within the box.
    fill (shape, { { 0.0f, 0.9f, 0.5f, 0.5f, 1.0f, 0.3f } });
    // (Away from the bend handle in the middle.)
    const float on_line = 0.9f - 0.6f * 0.3f;
    // The line is at 0.9 - 0.18 = 0.72 here and the pointer at 0.73, while the bend handle is far
    // off at (0.5, 0.6).
    EXPECT_EQ (shape.get_X_Y_From_shape (0.3f, 1.0f - (on_line + 0.01f), 100, 100, ox, oy, index, &table, false, 1.0f), 1);
    EXPECT_NEAR (oy, 0.9f - 0.6f * ox, 1e-3f);
    // Exactly on the curve is a hit, not a miss.
    EXPECT_EQ (shape.get_X_Y_From_shape (0.3f, 1.0f - on_line, 100, 100, ox, oy, index, &table, false, 1.0f), 1);
    // Far from the curve: nothing, but the index names the segment under the pointer.
    EXPECT_EQ (shape.get_X_Y_From_shape (0.5f, 0.9f, 100, 100, ox, oy, index, &table, false, 1.0f), 0);
    // Since the index is set even on a miss, a caller must go by the return value to know whether
    // something was hit.
    EXPECT_EQ (index, 0);
}

TEST (EditorShapeModel, LinkTogglesOnlyAtTheEnds)
{
    KALB_SHAPE shape;
    fill (shape, { { 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.8f } });
    // The second argument picks the segment's start when true and its end when false. These two
    // calls both name the inner point at 0.5, so the link stays off.
    shape.link_unlink (1, true);
    shape.link_unlink (0, false);
    EXPECT_FALSE (shape.link);
    shape.link_unlink (0, true);
    EXPECT_TRUE (shape.link);
    EXPECT_EQ (shape.segments[0]->x1, 0.0f);
    // Linking makes the first point take the level of the last, so 0.1 becomes 0.8. Unlinking from
    // the other end further down does not bring 0.1 back.
    EXPECT_EQ (shape.segments[0]->y1, 0.8f);
    shape.link_unlink (1, false);
    EXPECT_FALSE (shape.link);
    EXPECT_EQ (shape.segments[0]->y1, 0.8f);
    // Written straight into the field, so the level that linking would copy is not a number.
    shape.segments[1]->y2 = std::numeric_limits<float>::quiet_NaN();
    shape.link_unlink (0, true);
    EXPECT_EQ (shape.segments[0]->y1, 0.8f); // NaN never enters a point
}

TEST (EditorShapeModel, ValueLookupAtEndsJumpsAndEmpty)
{
    auto& table = shape_test::table();
    KALB_SHAPE shape;
    // A shape without segments reads as the middle level.
    EXPECT_EQ (shape.get_value_at_X_Position (0.3f, &table), 0.5f);
    fill (shape, { { 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.6f },
                   { 0.5f, 0.6f, 0.5f, 0.5f, 0.5f, 0.9f },
                   { 0.5f, 0.9f, 0.5f, 0.5f, 1.0f, 0.4f } });
    EXPECT_FLOAT_EQ (shape.get_value_at_X_Position (0.0f, &table), 0.2f);
    // Positions before the cycle read as its start, and so does NaN at the end of this test.
    EXPECT_FLOAT_EQ (shape.get_value_at_X_Position (-3.0f, &table), 0.2f);
    EXPECT_NEAR (shape.get_value_at_X_Position (0.25f, &table), 0.4f, 1e-3f);
    // All three segments touch x 0.5. The last one starting there decides, so the result is 0.9
    // and not 0.6.
    EXPECT_NEAR (shape.get_value_at_X_Position (0.5f, &table), 0.9f, 1e-3f); // after the jump
    EXPECT_FLOAT_EQ (shape.get_value_at_X_Position (1.0f, &table), 0.4f);
    EXPECT_FLOAT_EQ (shape.get_value_at_X_Position (std::numeric_limits<float>::quiet_NaN(), &table), 0.2f);
}

TEST (EditorShapeModel, NonFiniteGeometryNeverEntersASegment)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each value is replaced on its own, and infinities are not clamped to the nearer limit: y1 is
    // plus infinity but becomes 0, and x2 is minus infinity but becomes 1.
    const KALB_SHAPE_SEGMENT s (nan, inf, nan, -inf, -inf, nan);
    EXPECT_EQ (s.x1, 0.0f);
    EXPECT_EQ (s.y1, 0.0f); // a non-finite value takes the default ramp's point
    EXPECT_EQ (s.bend_x, 0.5f);
    EXPECT_EQ (s.bend_y, 0.5f);
    EXPECT_EQ (s.x2, 1.0f);
    EXPECT_EQ (s.y2, 1.0f);

    // A stored bend that is not a number loads straight.
    std::unique_ptr<KALB_SHAPE_Store> stored (shape_test::make_shape ({ { 0.0f, 0.0f, nan, nan, 1.0f, 1.0f } }));
    KALB_SHAPE shape;
    // The stored shape may hold NaN, so loading it into the editor has to filter the bends as the
    // constructor does.
    stored->update_to_SHAPE (&shape);
    EXPECT_EQ (shape.segments[0]->bend_x, 0.5f);
    EXPECT_EQ (shape.segments[0]->bend_y, 0.5f);
}

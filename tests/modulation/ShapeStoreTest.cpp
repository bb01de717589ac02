/*
 * Tests how a stored shape is evaluated, copied and converted. A lookup finds the segment that
 * holds x, remembers its index in last_segment and reads the bent curve through the shared table.
 * The copy tests build new stores by blending towards a ramp, folding about the centre, mirroring,
 * or passing through the short form, and compare segments or looked-up values. The last test sends
 * a malformed shape to the editor's form and back. Shapes are written as rows of x1, y1, xc, yc,
 * x2, y2.
 */
#include "ShapeTestUtil.h"

#include "modulation/KALB_SHAPE.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using shape_test::make_shape;

namespace
{

// With the default tolerance of 0 the values must be equal. A differing segment count ends only
// this helper, before it can index past the shorter list; the calling test goes on.
void expect_same_segments (const KALB_SHAPE_Store& a, const KALB_SHAPE_Store& b, float tol = 0.0f)
{
    ASSERT_EQ (a.segments.size(), b.segments.size());
    for (size_t i = 0; i < a.segments.size(); ++i)
    {
        const auto& s = *a.segments[i];
        const auto& t = *b.segments[i];
        EXPECT_NEAR (s.x1, t.x1, tol) << i;
        EXPECT_NEAR (s.y1, t.y1, tol) << i;
        EXPECT_NEAR (s.xc, t.xc, tol) << i;
        EXPECT_NEAR (s.yc, t.yc, tol) << i;
        EXPECT_NEAR (s.x2, t.x2, tol) << i;
        EXPECT_NEAR (s.y2, t.y2, tol) << i;
    }
}
} // namespace

TEST (ShapeLookup, EmptyStoreIsHalfEverywhere)
{
    // The middle value is the answer even for x outside 0 to 1, so there is no edge value to fall
    // back on.
    KALB_SHAPE_Store s;
    for (float x : { -1.0f, 0.0f, 0.3f, 1.0f, 5.0f })
        EXPECT_EQ (s.get_value_at_X_Position (x, &shape_test::table()), 0.5f);
}

TEST (ShapeLookup, RampEvaluatesToX)
{
    std::unique_ptr<KALB_SHAPE_Store> s (KALB_SHAPE_Store::make_default_ramp());
    for (float x : { 0.0f, 0.001f, 0.25f, 0.5f, 0.77f, 0.999f, 1.0f })
        EXPECT_FLOAT_EQ (s->get_value_at_X_Position (x, &shape_test::table()), x);
}

TEST (ShapeLookup, EdgesWinOverVerticalSegmentsAndClampX)
{
    // Vertical jumps at both ends: x = 0 and x = 1 still give the first y1 and the last y2.
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0.1f, 0.5f, 0.5f, 0, 0.4f },
                                                       { 0, 0.4f, 0.5f, 0.5f, 1, 0.6f },
                                                       { 1, 0.6f, 0.5f, 0.5f, 1, 0.9f } }));
    struct Case { float x; float expected; int lastSegment; };
    // By the rule that a shared boundary belongs to the later segment, x = 0 would give 0.4 from
    // segment 1. The edge rule comes first and gives 0.1 from segment 0; in the same way x = 1
    // gives 0.9 from segment 2. Halfway, segment 1 runs from 0.4 to 0.6 and gives 0.5.
    const Case cases[] = { { 0.0f, 0.1f, 0 }, { -3.0f, 0.1f, 0 }, { 1.0f, 0.9f, 2 }, { 7.0f, 0.9f, 2 }, { 0.5f, 0.5f, 1 } };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (s->get_value_at_X_Position (c.x, &shape_test::table()), c.expected) << c.x;
        EXPECT_EQ (s->last_segment, c.lastSegment) << c.x;
    }
}

TEST (ShapeLookup, BoundaryBelongsToTheLaterSegmentAndGapsGiveHalf)
{
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0, 0.5f, 0.5f, 0.5f, 0.2f }, { 0.5f, 0.8f, 0.5f, 0.5f, 1, 1 } }));
    // Both segments touch x = 0.5; the first would give 0.2, the second gives 0.8.
    EXPECT_FLOAT_EQ (s->get_value_at_X_Position (0.5f, &shape_test::table()), 0.8f);
    EXPECT_EQ (s->last_segment, 1);
    // A gap between 0.3 and 0.6 in a malformed shape.
    std::unique_ptr<KALB_SHAPE_Store> gap (make_shape ({ { 0, 0, 0.5f, 0.5f, 0.3f, 0.3f }, { 0.6f, 0.6f, 0.5f, 0.5f, 1, 1 } }));
    EXPECT_EQ (gap->get_value_at_X_Position (0.45f, &shape_test::table()), 0.5f);
    // Comparisons with NaN are false, so no segment can contain it and it gets the same middle
    // value as a gap.
    EXPECT_EQ (gap->get_value_at_X_Position (std::numeric_limits<float>::quiet_NaN(), &shape_test::table()), 0.5f);
}

TEST (ShapeLookup, ForwardScanFromAStaleCacheStillFindsTheSegment)
{
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0, 0.5f, 0.5f, 0.25f, 0.25f }, { 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f },
                                                       { 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f }, { 0.75f, 0.75f, 0.5f, 0.5f, 1, 1 } }));
    // 0.3 lies in segment 1. The remembered index starts before it, behind it, and outside the
    // list on either side, so it may serve as a hint but not be trusted as an index. It is set
    // anew each round because every lookup overwrites it.
    for (int start : { 0, 3, 17, -5 })
    {
        s->last_segment = start;
        EXPECT_FLOAT_EQ (s->get_value_at_X_Position (0.3f, &shape_test::table()), 0.3f) << start;
        EXPECT_EQ (s->last_segment, 1);
    }
}

TEST (ShapeCopies, BlendedCopyRunsFromRampToSource)
{
    std::unique_ptr<KALB_SHAPE_Store> src (make_shape ({ { 0, 0.9f, 0.2f, 0.8f, 0.4f, 0.1f }, { 0.4f, 0.1f, 0.7f, 0.3f, 1, 0.6f } }, 0.25f, 2.0f));
    src->linked = true;
    // The second argument is the blend amount: 1 reproduces the source exactly, with its link,
    // start and speed.
    KALB_SHAPE_Store same (src.get(), 1.0f);
    expect_same_segments (same, *src);
    EXPECT_TRUE (same.linked);
    EXPECT_EQ (same.start, 0.25f);
    EXPECT_EQ (same.speed, 2.0f);

    // At amount 0 the source's cuts in x stay, but each point takes y = x and the bends go
    // straight. The cut at 0.4 therefore sits at height 0.4, and the two segments together draw
    // the ramp.
    KALB_SHAPE_Store ramp (src.get(), 0.0f);
    ASSERT_EQ (ramp.segments.size(), 2u);
    for (const auto* s : ramp.segments)
    {
        EXPECT_EQ (s->y1, s->x1);
        EXPECT_EQ (s->y2, s->x2);
        EXPECT_EQ (s->xc, 0.5f);
        EXPECT_EQ (s->yc, 0.5f);
    }
}

TEST (ShapeCopies, FoldedCopyOfSpeedOneIsPointSymmetric)
{
    std::unique_ptr<KALB_SHAPE_Store> src (make_shape ({ { 0, 0.2f, 0.3f, 0.6f, 1, 0.6f } }));
    // At speed 1 the fold holds the source twice. The right copy maps x to 0.5 + x/2 and y to 0.5
    // + y/2, so the heights 0.2 and 0.6 become 0.6 and 0.8. The left copy maps them to (1 - x)/2
    // and (1 - y)/2, which swaps the ends: 0.6 becomes 0.2 at x = 0, and 0.2 becomes 0.4 at x =
    // 0.5.
    KALB_SHAPE_Store fold (src.get(), 1.0f, false, 0, 0.0f, &shape_test::table());
    ASSERT_EQ (fold.segments.size(), 2u);
    // Left half: the point mirror squeezed into 0..0.5 x 0..0.5; right half: the source in the upper quarter.
    const auto& l = *fold.segments[0];
    const auto& r = *fold.segments[1];
    EXPECT_FLOAT_EQ (l.x1, 0.0f); EXPECT_FLOAT_EQ (l.y1, 0.2f); EXPECT_FLOAT_EQ (l.x2, 0.5f); EXPECT_FLOAT_EQ (l.y2, 0.4f);
    EXPECT_FLOAT_EQ (r.x1, 0.5f); EXPECT_FLOAT_EQ (r.y1, 0.6f); EXPECT_FLOAT_EQ (r.x2, 1.0f); EXPECT_FLOAT_EQ (r.y2, 0.8f);
    for (float x : { 0.1f, 0.2f, 0.35f, 0.45f })
        EXPECT_NEAR (fold.get_value_at_X_Position (x, &shape_test::table()), 1.0f - fold.get_value_at_X_Position (1.0f - x, &shape_test::table()), 2e-3) << x;
}

TEST (ShapeCopies, FoldedCopyOfSpeedOneAndAHalfCutsTheOuterCopies)
{
    std::unique_ptr<KALB_SHAPE_Store> src (KALB_SHAPE_Store::make_default_ramp());
    src->speed = 1.5f;
    KALB_SHAPE_Store fold (src.get(), 1.0f, true, 3, 0.5f, &shape_test::table());
    ASSERT_EQ (fold.segments.size(), 4u);
    // At speed 1.5 a whole copy is 0.5 / 1.5 = 1/3 wide. To the right of the centre one copy ends
    // at 5/6 and the remaining 1/6 holds half of another, cut off at x = 1. The left side mirrors
    // this with an edge at 1/6.
    const float edges[] = { 0.0f, 1.0f / 6.0f, 0.5f, 5.0f / 6.0f, 1.0f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (fold.segments[i]->x1, edges[i], 1e-6) << i;
        EXPECT_NEAR (fold.segments[i]->x2, edges[i + 1], 1e-6) << i;
    }
}

TEST (ShapeCopies, FoldedCopyOfAHugeShapeUsesOneSegmentPerCopy)
{
    auto* src = new KALB_SHAPE_Store();
    // Each segment's end is computed by the same expression as the next one's start, so the 600
    // segments meet without rounding gaps.
    for (int i = 0; i < 600; ++i)
        src->push_segment (new KALB_SHAPE_SEGMENT_Store (i / 600.0f, 0.3f, 0.5f, 0.5f, (i + 1) / 600.0f, 0.7f));
    std::unique_ptr<KALB_SHAPE_Store> owner (src);
    // Copied segment by segment, the two halves would need 1200 segments; for a source this large
    // each half is reduced to a single one.
    KALB_SHAPE_Store fold (src, 1.0f, false, 0, 0.0f, &shape_test::table());
    EXPECT_EQ (fold.segments.size(), 2u);
}

TEST (ShapeCopies, MirrorTwiceRestoresAndMirrorReversesOrder)
{
    std::unique_ptr<KALB_SHAPE_Store> src (make_shape ({ { 0, 0.1f, 0.2f, 0.9f, 0.3f, 0.5f }, { 0.3f, 0.5f, 0.5f, 0.5f, 0.3f, 0.9f }, { 0.3f, 0.9f, 0.7f, 0.1f, 1, 0.2f } }));
    // Works on a copy, so the source stays as the reference for both comparisons.
    KALB_SHAPE_Store m (src.get());
    m.function_FLIP_H();
    // The old last segment, from 0.3 to 1, comes first and now spans 0 to 0.7. Its ends swap as
    // well, so it starts at the old final height of 0.2.
    EXPECT_NEAR (m.segments[0]->x1, 0.0f, 1e-6);
    EXPECT_NEAR (m.segments[0]->x2, 0.7f, 1e-6);
    EXPECT_FLOAT_EQ (m.segments[0]->y1, 0.2f);
    EXPECT_NEAR (m.get_value_at_X_Position (0.2f, &shape_test::table()), src->get_value_at_X_Position (0.8f, &shape_test::table()), 2e-3);
    m.function_FLIP_H();
    // Flipping twice computes 1 - x twice, which may round, hence a small tolerance instead of
    // equality.
    expect_same_segments (m, *src, 1e-6f);
}

TEST (ShapeCopies, PointsAndShortCopies)
{
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0.2f, 0.5f, 0.5f, 0.3f, 0.2f }, { 0.3f, 0.5f, 0.5f, 0.5f, 0.3f, 0.5f },
                                                       { 0.3f, 0.2f, 0.5f, 0.5f, 0.3f, 0.8f }, { 0.3f, 0.8f, 0.5f, 0.5f, 1, 1 } }));
    // The caller owns the vector and every pair in it. The smart pointer frees only the vector, so
    // the loop below has to delete the pairs.
    std::unique_ptr<std::vector<std::pair<float, float>*>> pts (s->get_points_vector());
    // Four segments give five points, repeated positions included; the zero-length segment is not
    // dropped here, unlike in the short copy below.
    EXPECT_EQ (pts->size(), 5u);
    EXPECT_EQ (pts->back()->first, 1.0f);
    for (auto* p : *pts)
        delete p;

    KALB_SHAPE_Short sh;
    // Set on the target, not on the source, to show that the copy leaves it standing, while
    // changed is taken over from the source.
    sh.linked = true;
    s->changed = 1.0f;
    s->copy_to_short_remove_zero_points (&sh);
    // A segment is dropped only when it has neither width nor height. The jump at x = 0.3 has no
    // width either, but it rises from 0.2 to 0.8.
    ASSERT_EQ (sh.segments.size(), 3u); // the zero-length point at (0.3, 0.5) is gone
    EXPECT_EQ (sh.segments[1]->y1, 0.2f); // the vertical jump stays
    EXPECT_EQ (sh.segments[1]->y2, 0.8f);
    EXPECT_TRUE (sh.linked);
    EXPECT_EQ (sh.changed, 1.0f);

    KALB_SHAPE_Store back;
    back.copy_from_short (&sh);
    EXPECT_EQ (back.segments.size(), 3u);
}

TEST (ShapeCopies, FileUnitsOfAddSegment)
{
    KALB_SHAPE_Store s;
    // x counts in 64ths, so 16 is 0.25 and 48 is 0.75, both exact in a float and compared as
    // equal. Heights and bends count in 1/100000, so 25000 is 0.25 and 70000 is 0.7.
    s.add_segment_abcdef (16, 25000, 30000, 70000, 48, 100000);
    const auto& g = *s.segments[0];
    EXPECT_EQ (g.x1, 0.25f);
    EXPECT_FLOAT_EQ (g.y1, 0.25f);
    EXPECT_FLOAT_EQ (g.xc, 0.3f);
    EXPECT_FLOAT_EQ (g.yc, 0.7f);
    EXPECT_EQ (g.x2, 0.75f);
    EXPECT_FLOAT_EQ (g.y2, 1.0f);
}

TEST (ShapeEditorConversion, ReversedXIsOrderedAndBadValuesTakeRampPoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0.7f, 0.1f, 0.5f, 0.5f, 0.2f, 0.9f }, { nan, nan, nan, 3.0f, nan, -2.0f } }, 0.3f, 2.0f));
    s->linked = true;
    KALB_SHAPE e;
    // The target starts with a segment of its own; the count of two below shows that the
    // conversion replaces the contents instead of adding to them.
    e.push_segment (new KALB_SHAPE_SEGMENT());
    s->update_to_SHAPE (&e);
    ASSERT_EQ (e.segments.size(), 2u);
    const auto& a = *e.segments[0];
    EXPECT_FLOAT_EQ (a.x1, 0.2f);
    EXPECT_FLOAT_EQ (a.x2, 0.7f);
    EXPECT_FLOAT_EQ (a.y1, 0.1f); // the y values keep their order
    EXPECT_FLOAT_EQ (a.y2, 0.9f);
    EXPECT_FLOAT_EQ (a.width, 0.5f);
    EXPECT_FLOAT_EQ (a.handle_weight, 0.5f * 0.5f / 0.005f);
    const auto& b = *e.segments[1];
    // A bend that is not a number loads straight (0.5); positions take the default ramp's points.
    EXPECT_EQ (b.x1, 0.0f); EXPECT_EQ (b.y1, 0.0f); EXPECT_EQ (b.bend_x, 0.5f); EXPECT_EQ (b.bend_y, 1.0f);
    EXPECT_EQ (b.x2, 1.0f); EXPECT_EQ (b.y2, 0.0f);
    EXPECT_TRUE (e.link);
    EXPECT_EQ (e.speed, 2.0f);

    // Goes back through the editor's form, so start, 0.3 here, must have been carried both ways.
    KALB_SHAPE_Store back (&e);
    EXPECT_EQ (back.segments.size(), 2u);
    EXPECT_TRUE (back.linked);
    EXPECT_EQ (back.start, 0.3f);
    EXPECT_EQ (back.changed, 0.0f);
    // The cast picks the constructor that takes an editor shape, since a bare nullptr would fit
    // more than one pointer type. A null source gives an empty store.
    KALB_SHAPE_Store none (static_cast<const KALB_SHAPE*> (nullptr));
    EXPECT_TRUE (none.segments.empty());
}

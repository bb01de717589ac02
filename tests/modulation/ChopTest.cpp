/*
 * Cuts shapes into cells and compares the resulting segments, whose six numbers are start, bend
 * and end, each as x then y. Cuts come from an even grid, from a list of boundaries, or from a
 * grid that keeps vertical segments. The optimizer tests then give several shapes in one SG a
 * common set of boundaries, so that they end with equal segment counts, and count the calls made
 * to the host. Curve values are read through one lookup table shared by the tests.
 */
#include "ShapeTestUtil.h"

#include "modulation/SG.h"
#include "modulation/ShapeChopOptimize.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <memory>

using shape_test::make_shape;

namespace
{

// A tolerance of 0 demands exact equality, which one test uses to prove that a segment was copied
// and not recalculated.
void expect_segment (const KALB_SHAPE_SEGMENT_Store& s, shape_test::Seg e, float tol = 1e-5f)
{
    EXPECT_NEAR (s.x1, e.x1, tol); EXPECT_NEAR (s.y1, e.y1, tol); EXPECT_NEAR (s.xc, e.xc, tol);
    EXPECT_NEAR (s.yc, e.yc, tol); EXPECT_NEAR (s.x2, e.x2, tol); EXPECT_NEAR (s.y2, e.y2, tol);
}

// Counts the optimizer's callbacks, so a test can tell a finished run from one that stopped early.
struct CountingHost : ChopOptimizeHost
{
    int transformed = 0, sent = 0;
    void Update_Morph_TRANSFORMED() override { ++transformed; }
    void GUI_Update_ALL_Editor (SG*) override { ++sent; }
};
} // namespace

TEST (ShapeChop, GridOfARampKeepsItsValues)
{
    std::unique_ptr<KALB_SHAPE_Store> s (KALB_SHAPE_Store::make_default_ramp());
    s->chop_on_grid (4, &shape_test::table());
    ASSERT_EQ (s->segments.size(), 4u);
    for (const auto* g : s->segments)
    {
        EXPECT_FLOAT_EQ (g->x2 - g->x1, 0.25f);
        // A straight rising cell has its bend on the diagonal of its own box, so both coordinates
        // agree.
        EXPECT_FLOAT_EQ (g->xc, g->yc);
    }
    for (float x : { 0.1f, 0.3f, 0.62f, 0.9f })
        EXPECT_NEAR (s->get_value_at_X_Position (x, &shape_test::table()), x, 1e-5);
}

TEST (ShapeChop, GridFindsTheJumpAtAGridLine)
{
    // Two flat levels, 0.2 and 0.8, meet at x 0.5 with no vertical segment between them. The cut
    // has to add one, giving two cells plus the jump.
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0.2f, 0.5f, 0.5f, 0.5f, 0.2f }, { 0.5f, 0.8f, 0.5f, 0.5f, 1, 0.8f } }));
    s->chop_on_grid (2, &shape_test::table());
    ASSERT_EQ (s->segments.size(), 3u);
    expect_segment (*s->segments[0], { 0, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f });
    expect_segment (*s->segments[1], { 0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.8f });
    expect_segment (*s->segments[2], { 0.5f, 0.8f, 0.5f, 0.8f, 1, 0.8f });
}

TEST (ShapeChop, LeadingVerticalIsLostOnTheGridButKeptByTheList)
{
    // The shape jumps from 0.2 to 0.8 at x 0 and then stays flat, so two levels exist at the first
    // boundary.
    auto make = [] { return make_shape ({ { 0, 0.2f, 0.5f, 0.5f, 0, 0.8f }, { 0, 0.8f, 0.3f, 0.6f, 1, 0.8f } }); };
    std::unique_ptr<KALB_SHAPE_Store> g (make());
    g->chop_on_grid (1, &shape_test::table());
    ASSERT_EQ (g->segments.size(), 1u);
    // The single cell starts at the level before the jump. Its middle reads 0.8, the top of the
    // 0.2 to 0.8 box, so the bend's y is (0.8 - 0.2) / 0.6 = 1.
    expect_segment (*g->segments[0], { 0, 0.2f, 0.5f, 1.0f, 1, 0.8f });

    std::unique_ptr<KALB_SHAPE_Store> v (make());
    std::vector<float> at { 0.0f, 1.0f };
    v->chop_on_grid_from_vector (at, &shape_test::table());
    // Two boundaries make one cell; the second segment is the vertical at x 0.
    ASSERT_EQ (v->segments.size(), 2u);
    EXPECT_EQ (v->segments[0]->x1, v->segments[0]->x2);
    EXPECT_FLOAT_EQ (v->segments[0]->y2, 0.8f);
    expect_segment (*v->segments[1], { 0, 0.8f, 0.3f, 0.6f, 1, 0.8f }); // its own bend, kept
}

TEST (ShapeChop, FlatCellsGetTheirBendByVariant)
{
    // A flat box has no height to express a bend as a fraction of. The even grid stores the level
    // itself as yc, while the list variant stores a centred 0.5.
    std::unique_ptr<KALB_SHAPE_Store> a (make_shape ({ { 0, 0.4f, 0.5f, 0.5f, 1, 0.4f } }));
    a->chop_on_grid (1, &shape_test::table());
    EXPECT_FLOAT_EQ (a->segments[0]->yc, 0.4f); // the guide's y
    std::unique_ptr<KALB_SHAPE_Store> b (make_shape ({ { 0, 0.4f, 0.2f, 0.9f, 1, 0.4f } }));
    std::vector<float> at { 0.0f, 0.5f, 1.0f };
    b->chop_on_grid_from_vector (at, &shape_test::table());
    ASSERT_EQ (b->segments.size(), 2u);
    EXPECT_EQ (b->segments[0]->xc, 0.5f);
    EXPECT_EQ (b->segments[0]->yc, 0.5f);
}

TEST (ShapeChop, ListKeepsExactBendOfAnUncutSegment)
{
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0.1f, 0.2f, 0.7f, 1, 0.9f } }));
    // Both boundaries coincide with the segment's own ends, so nothing is cut and the bend must
    // come back bit for bit.
    std::vector<float> whole { 0.0f, 1.0f };
    s->chop_on_grid_from_vector (whole, &shape_test::table());
    ASSERT_EQ (s->segments.size(), 1u);
    expect_segment (*s->segments[0], { 0, 0.1f, 0.2f, 0.7f, 1, 0.9f }, 0.0f);
    // This works on the result of the first chop; the boundary at 0.5 now falls inside the segment
    // and splits it.
    std::vector<float> halves { 0.0f, 0.5f, 1.0f };
    s->chop_on_grid_from_vector (halves, &shape_test::table());
    ASSERT_EQ (s->segments.size(), 2u);
    EXPECT_FLOAT_EQ (s->segments[0]->x2, 0.5f);
}

TEST (ShapeChop, KeepVerticalReturnsCellAlignedSegments)
{
    // Every segment already fills one quarter of the cycle, apart from the vertical at 0.5. Four
    // cells and that vertical make the five segments expected below.
    std::unique_ptr<KALB_SHAPE_Store> s (make_shape ({ { 0, 0.1f, 0.2f, 0.9f, 0.25f, 0.5f }, { 0.25f, 0.5f, 1.4f, -0.3f, 0.5f, 0.3f },
                                                       { 0.5f, 0.3f, 0.5f, 0.5f, 0.5f, 0.9f }, { 0.5f, 0.9f, 0.6f, 0.4f, 0.75f, 0.2f },
                                                       { 0.75f, 0.2f, 0.5f, 0.5f, 1, 1 } }));
    s->chop_on_grid_keep_vertical (4, &shape_test::table());
    ASSERT_EQ (s->segments.size(), 5u);
    expect_segment (*s->segments[0], { 0, 0.1f, 0.2f, 0.9f, 0.25f, 0.5f });
    // The incoming bend of 1.4 and -0.3 is limited to 0..1 on each axis.
    expect_segment (*s->segments[1], { 0.25f, 0.5f, 1.0f, 0.0f, 0.5f, 0.3f }); // bends clamped
    EXPECT_EQ (s->segments[2]->x1, s->segments[2]->x2);                      // the vertical survives
    expect_segment (*s->segments[3], { 0.5f, 0.9f, 0.6f, 0.4f, 0.75f, 0.2f });
    EXPECT_FLOAT_EQ (s->segments[4]->x2, 1.0f);
}

// With no cells to build, the old segments are still discarded, so a caller ends up with an empty
// shape and not with the original.
TEST (ShapeChop, BadCountsLeaveNoSegments)
{
    std::unique_ptr<KALB_SHAPE_Store> s (KALB_SHAPE_Store::make_default_ramp());
    s->chop_on_grid (0, &shape_test::table());
    EXPECT_TRUE (s->segments.empty());
    std::unique_ptr<KALB_SHAPE_Store> t (KALB_SHAPE_Store::make_default_ramp());
    std::vector<float> none;
    t->chop_on_grid_from_vector (none, &shape_test::table());
    EXPECT_TRUE (t->segments.empty());
}

TEST (ChopOptimize, StepPatternsShareTheFinestGrid)
{
    SG sg;
    // Emptied first, so that indices 0 and 1 are the two shapes pushed here.
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (shape_test::make_steps (8));
    sg.SG_LFO_SHAPE.push_back (shape_test::make_steps (16));
    CountingHost host;
    EXPECT_TRUE (ELG_CHOP_OPTIMIZE (&sg, false, false, false, &shape_test::table(), &host));
    // 16 cells with a vertical at each of the 15 inner boundaries make 31. Cells sit at even
    // indices, so cell 3 is segment 6. The coarser shape gets the same layout, even at boundaries
    // where its level does not change.
    for (const auto* s : sg.SG_LFO_SHAPE)
        EXPECT_EQ (s->segments.size(), 31u);
    // The 8-step shape keeps its levels: cell 3 (x 3/16..4/16) lies in its second step.
    EXPECT_FLOAT_EQ (sg.SG_LFO_SHAPE[0]->segments[6]->y1, 0.8f);
    EXPECT_EQ (sg.SG_LFO_MORPH_START.size(), 1u);
    EXPECT_EQ (host.transformed, 1);
    EXPECT_EQ (host.sent, 1);
}

TEST (ChopOptimize, NeighboursShareBoundariesWhenNotTogether)
{
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.3f, 0.6f, 1, 1 } }));
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.2f, 0.7f, 0.3f, 0.5f }, { 0.3f, 0.5f, 0.6f, 0.1f, 1, 0.9f } }));
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 1, 0.3f, 0.6f, 1, 0 } }));
    // Only the middle shape has a point at 0.3, and both neighbours are cut there to match. The
    // run also works without a host.
    ELG_CHOP_OPTIMIZE (&sg, false, false, false, &shape_test::table(), nullptr);
    for (const auto* s : sg.SG_LFO_SHAPE)
    {
        ASSERT_EQ (s->segments.size(), 2u);
        EXPECT_FLOAT_EQ (s->segments[1]->x1, 0.3f);
    }
    EXPECT_FLOAT_EQ (sg.SG_LFO_SHAPE[1]->segments[1]->xc, 0.6f); // uncut: kept exactly
}

TEST (ChopOptimize, MorphOnlyLeavesCurvesButStillRebuildsAndSends)
{
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.3f, 0.6f, 1, 1 } }));
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.2f, 0.7f, 0.3f, 0.5f }, { 0.3f, 0.5f, 0.6f, 0.1f, 1, 0.9f } }));
    CountingHost host;
    ELG_CHOP_OPTIMIZE (&sg, true, true, false, &shape_test::table(), &host);
    // The first shape stays whole although its neighbour has a point at 0.3, yet the morph is
    // rebuilt and the host is told.
    EXPECT_EQ (sg.SG_LFO_SHAPE[0]->segments.size(), 1u);
    EXPECT_EQ (sg.SG_LFO_MORPH_START.size(), 1u);
    EXPECT_EQ (host.sent, 1);

    SG single;
    // An SG with no shapes added is refused. The same host is passed again, so a count still at 1
    // shows that nothing was sent.
    EXPECT_FALSE (ELG_CHOP_OPTIMIZE (&single, true, false, false, &shape_test::table(), &host));
    EXPECT_EQ (host.sent, 1);
}

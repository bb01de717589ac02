/*
 * Checks the SG node: its start values, the choice of a fast path for simple shapes, deep copying,
 * and mixing its shapes by the morph position. Tests swap the shapes by clearing the list and
 * pushing new ones, usually followed by Update_Morph so that derived data match the new list.
 * Mixes, follow curves and shapes with extra points come back as new objects that the caller holds
 * in a unique_ptr, whereas the tests never delete what Update_SG_LFO_SHAPE_MORPHED returns.
 */
#include "ShapeTestUtil.h"

#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using shape_test::make_shape;

namespace
{
// A node holding flat shapes at the given levels, so a mix is easy to read off.
void set_flat_shapes (SG& sg, std::initializer_list<float> levels)
{
    // A new node already holds one ramp; without clearing it the given levels would begin at index
    // 1.
    sg.clear_SG_LFO_SHAPE();
    for (float v : levels)
        sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, v, 0.5f, 0.5f, 1, v } }));
    sg.Update_Morph();
}
} // namespace

TEST (SGNode, NewNodeHoldsOneRampAndItsStartValues)
{
    SG sg;
    ASSERT_EQ (sg.SG_LFO_SHAPE.size(), 1u);
    const auto& s = *sg.SG_LFO_SHAPE[0]->segments[0];
    EXPECT_EQ (s.x1, 0.0f); EXPECT_EQ (s.y2, 1.0f);
    EXPECT_EQ (sg.data->SG_MODE, 1);
    EXPECT_EQ (sg.data->SGC_GUI_CURRENT_IN[SG_PORT_RATE], 0.81f);
    EXPECT_EQ (sg.data->SGC_GUI_FOLLOW_OUT[SG_PORT_R], 0.2f);
    EXPECT_EQ (sg.data->SGC_P[3], -1);
    EXPECT_EQ (sg.data->SG_MIDIMAP_CH, -1);
    EXPECT_EQ (sg.data->tag_cache[1], -2);
    EXPECT_NE (sg.SG_LFO_SHAPE_MORPHED, nullptr);
    EXPECT_EQ (sg.is_in_out_fast_process(), 0); // mode 1
    sg.data->SG_MODE = 0;
    // The kind was already worked out for mode 1, so it is dropped before asking again. In mode 0
    // the start ramp counts as the identity, kind 1.
    sg.invalidate_fast_process();
    EXPECT_EQ (sg.is_in_out_fast_process(), 1);
}

TEST (SGNode, FastPathKinds)
{
    using shape_test::Seg;
    // kind is the expected answer of is_in_out_fast_process, where 0 means that no fast path
    // applies.
    struct Case { const char* name; std::vector<Seg> segs; float start, speed; int kind; };
    // Equal bends count as straight, so "inverse" qualifies with 0.3 and 0.3. The identity ramp
    // loses its fast path once start is 0.25 or speed is 2. "step" needs level parts on both sides
    // of the jump: a first part rising from 0.2 to 0.26 already gives 0. In the malformed pair the
    // second segment starts at 0.9 although the first ends at 1.
    const Case cases[] = {
        { "identity", { { 0, 0, 0.5f, 0.5f, 1, 1 } }, 0, 1, 1 },
        { "inverse", { { 0, 1, 0.3f, 0.3f, 1, 0 } }, 0, 1, 2 },
        { "half", { { 0, 0, 0.5f, 0.5f, 1, 0.5f } }, 0, 1, 3 },
        { "zero", { { 0, 0, 0.5f, 0.5f, 1, 0 } }, 0, 1, 4 },
        { "one", { { 0, 1, 0.5f, 0.5f, 1, 1 } }, 0, 1, 5 },
        { "middle", { { 0, 0.5f, 0.5f, 0.5f, 1, 0.5f } }, 0, 1, 6 },
        { "linear", { { 0, 0.25f, 0.5f, 0.5f, 1, 0.75f } }, 0, 1, 7 },
        { "bent", { { 0, 0, 0.2f, 0.8f, 1, 1 } }, 0, 1, 0 },
        { "two lines", { { 0, 0, 0.5f, 0.5f, 0.5f, 0.8f }, { 0.5f, 0.8f, 0.5f, 0.5f, 1, 0.2f } }, 0, 1, 8 },
        { "offset start", { { 0, 0, 0.5f, 0.5f, 1, 1 } }, 0.25f, 1, 0 },
        { "fast speed", { { 0, 0, 0.5f, 0.5f, 1, 1 } }, 0, 2, 0 },
        { "step", { { 0, 0.2f, 0.5f, 0.5f, 0.4f, 0.2f }, { 0.4f, 0.2f, 0.5f, 0.5f, 0.4f, 0.9f }, { 0.4f, 0.9f, 0.5f, 0.5f, 1, 0.9f } }, 0, 1, 9 },
        { "rising step", { { 0, 0.2f, 0.5f, 0.5f, 0.4f, 0.26f }, { 0.4f, 0.26f, 0.5f, 0.5f, 0.4f, 0.9f }, { 0.4f, 0.9f, 0.5f, 0.5f, 1, 0.9f } }, 0, 1, 0 },
        { "malformed pair ending at 1", { { 0, 0, 0.5f, 0.5f, 1, 1 }, { 0.9f, 1, 0.5f, 0.5f, 1, 1 } }, 0, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SG sg;
        sg.data->SG_MODE = 0;
        sg.clear_SG_LFO_SHAPE();
        auto* s = new KALB_SHAPE_Store();
        for (const auto& g : c.segs)
            s->push_segment (new KALB_SHAPE_SEGMENT_Store (g.x1, g.y1, g.xc, g.yc, g.x2, g.y2));
        // Set before the shape goes to the node, because both values decide whether a fast path is
        // allowed.
        s->start = c.start;
        s->speed = c.speed;
        sg.SG_LFO_SHAPE.push_back (s);
        sg.Update_Morph();
        EXPECT_EQ (sg.is_in_out_fast_process(), c.kind) << c.name;
    }
    SG linear;
    linear.data->SG_MODE = 0;
    linear.clear_SG_LFO_SHAPE();
    linear.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0.25f, 0.5f, 0.5f, 1, 0.75f } }));
    ASSERT_EQ (linear.is_in_out_fast_process(), 7);
    // The line is y = fast_coef[0] * x + fast_coef[1]: slope 0.75 - 0.25 = 0.5 and offset 0.25, so
    // x = 1 gives 0.75.
    EXPECT_FLOAT_EQ (linear.data->fast_coef[0], 0.5f);
    EXPECT_FLOAT_EQ (linear.data->fast_coef[1], 0.25f);

    SG negative;
    // With level -1 the answer is 1 whatever else is set: the node is still in its start mode 1
    // and its shape is bent, and either would otherwise give 0.
    negative.data->ID_LV = -1;
    negative.clear_SG_LFO_SHAPE();
    negative.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.2f, 0.9f, 1, 0.3f } }));
    EXPECT_EQ (negative.is_in_out_fast_process(), 1);
}

TEST (SGNode, FastPathIsWorkedOutAgainAfterTheShapesChange)
{
    SG sg;
    sg.data->SG_MODE = 0;
    // This query is needed so that a stored answer exists which the change of shapes can make
    // stale.
    ASSERT_EQ (sg.is_in_out_fast_process(), 1);
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.1f, 0.9f, 1, 1 } })); // the user draws a curve
    sg.Update_Morph();
    EXPECT_EQ (sg.is_in_out_fast_process(), 0);
}

TEST (SGNode, CopyIsDeepAndIndependent)
{
    // Allocated with new so that it can be deleted before the copy goes out of scope.
    auto* src = new SG();
    set_flat_shapes (*src, { 0.1f, 0.5f, 0.9f });
    // Gives the source a child, so the empty list in the copy shows that children are not taken
    // over.
    src->add_child (1, 2, 3, -1, 0.5f, false);
    SG copy (src);
    EXPECT_EQ (copy.SG_LFO_SHAPE.size(), 3u);
    // Three shapes have two neighbouring pairs, hence two entries in each morph list.
    EXPECT_EQ (copy.SG_LFO_MORPH_START.size(), 2u);
    EXPECT_EQ (copy.SG_LFO_MORPH_END.size(), 2u);
    EXPECT_TRUE (copy.childs.empty());
    EXPECT_NE (copy.SG_LFO_SHAPE[1], src->SG_LFO_SHAPE[1]);
    delete src;
    // Read after the source is gone; a copy that shared its shapes would now point at freed
    // memory.
    EXPECT_FLOAT_EQ (copy.SG_LFO_SHAPE[2]->segments[0]->y1, 0.9f);
}

TEST (SGNode, FollowCurveWithoutShapesIsTheRamp)
{
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    // With no shapes left, both the follow curve and the mix must still return a usable single
    // segment rather than null.
    std::unique_ptr<KALB_SHAPE_Store> c (sg.get_Current_Follow_Curve());
    ASSERT_EQ (c->segments.size(), 1u);
    EXPECT_EQ (c->segments[0]->y2, 1.0f);
    std::unique_ptr<KALB_SHAPE_Store> m (sg.get_Current_Morph_Mix());
    EXPECT_EQ (m->segments.size(), 1u);
}

TEST (SGMorph, PositionsPickAndMixNeighbours)
{
    SG sg;
    // The levels rise evenly, so in mode 2 the expected level equals the position: 0.75 * 2 = 1.5
    // is halfway between 0.5 and 1.0. Mode 0 takes one whole shape, so 0.8 * 2 = 1.6 picks index
    // 2. A position of -4 must act like 0.
    set_flat_shapes (sg, { 0.0f, 0.5f, 1.0f });
    struct Case { int mode; float position; float level; };
    // Linear: 0.2 mixes shapes 0 and 1 at 0.4; 0.3 mixes them at 0.6. Stepped: the nearest shape.
    const Case cases[] = { { 0, 0.5f, 0.5f }, { 0, 0.2f, 0.0f }, { 0, 0.8f, 1.0f }, { 2, 0.2f, 0.2f }, { 2, 0.3f, 0.3f },
                           { 2, 0.0f, 0.0f }, { 2, 1.0f, 1.0f }, { 2, 0.75f, 0.75f }, { 2, -4.0f, 0.0f } };
    for (const auto& c : cases)
    {
        sg.data->SG_SHAPE_MORPH_MODE = c.mode;
        sg.data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = c.position;
        std::unique_ptr<KALB_SHAPE_Store> m (sg.get_Current_Morph_Mix());
        ASSERT_EQ (m->segments.size(), 1u);
        EXPECT_NEAR (m->segments[0]->y1, c.level, 1e-6) << c.mode << " " << c.position;
    }
}

TEST (SGMorph, EasedWeights)
{
    struct Case { float x, w; };
    // The weights are symmetric about 0.5: those for 0.25 and 0.75 add up to 1. Near the ends the
    // easing holds back, so 0.25 gives only about 0.10.
    for (const Case& c : { Case { 0.25f, 0.1039f }, Case { 0.5f, 0.5f }, Case { 0.75f, 0.8961f }, Case { 0.0f, 0.0f }, Case { 1.0f, 1.0f } })
        EXPECT_NEAR (SG::eased_morph_weight (c.x), c.w, 1e-4) << c.x;
}

TEST (SGMorph, ExtraPointsTraceTheSparseShape)
{
    std::unique_ptr<KALB_SHAPE_Store> ramp (make_shape ({ { 0, 0, 0.3f, 0.4f, 1, 1 } }));
    std::unique_ptr<KALB_SHAPE_Store> dense (make_shape ({ { 0, 0, 0.5f, 0.5f, 0.5f, 0.3f }, { 0.5f, 0.3f, 0.5f, 0.5f, 1, 1 } }));
    // The sparse shape comes first and the dense one second. The result has as many segments as
    // the dense shape but still draws the sparse one.
    std::unique_ptr<KALB_SHAPE_Store> r (SG::Create_Morph_Extra_Point (ramp.get(), dense.get()));
    ASSERT_EQ (r->segments.size(), 2u);
    const auto& z = *r->segments[0];
    // The added segment has zero length at the start point, so it changes the count without
    // changing the curve; the original segment follows with its bends of 0.3 and 0.4 intact.
    EXPECT_EQ (z.x1, 0.0f); EXPECT_EQ (z.x2, 0.0f); EXPECT_EQ (z.y2, 0.0f); EXPECT_EQ (z.xc, 0.5f);
    const auto& s = *r->segments[1];
    EXPECT_EQ (s.x2, 1.0f); EXPECT_EQ (s.y2, 1.0f); EXPECT_EQ (s.xc, 0.3f); EXPECT_EQ (s.yc, 0.4f);

    // Many more dense points than sparse ones: always one segment per dense segment, ends kept.
    std::unique_ptr<KALB_SHAPE_Store> steps (shape_test::make_steps (40));
    std::unique_ptr<KALB_SHAPE_Store> three (make_shape ({ { 0, 0, 0.5f, 0.5f, 0.2f, 0.4f }, { 0.2f, 0.4f, 0.5f, 0.5f, 0.9f, 0.1f }, { 0.9f, 0.1f, 0.5f, 0.5f, 1, 1 } }));
    std::unique_ptr<KALB_SHAPE_Store> m (SG::Create_Morph_Extra_Point (three.get(), steps.get()));
    // Equal counts let two shapes be mixed segment by segment.
    ASSERT_EQ (m->segments.size(), steps->segments.size());
    EXPECT_EQ (m->segments.front()->x1, 0.0f);
    EXPECT_EQ (m->segments.back()->x2, 1.0f);
}

TEST (SGMorph, MixOfRisingAndFallingKeepsBendsInRange)
{
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0, 0.9f, 0.1f, 1, 1 } }));
    // Falls while the first shape rises. At weight 0.5 the mixed segment runs from 0.5 to 0.5, and
    // its height of 0 leaves nothing to express a bend as a fraction of.
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 1, 0.1f, 0.95f, 1, 0 } }));
    sg.Update_Morph();
    for (float x : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
    {
        std::unique_ptr<KALB_SHAPE_Store> m (sg.get_Morph_Mix (0, 1, x, 2));
        EXPECT_GE (m->segments[0]->xc, 0.0f); EXPECT_LE (m->segments[0]->xc, 1.0f);
        EXPECT_GE (m->segments[0]->yc, 0.0f); EXPECT_LE (m->segments[0]->yc, 1.0f);
    }
}

TEST (SGMorph, CachedShapeRebuildsOnlyWhenSomethingChanged)
{
    SG sg;
    set_flat_shapes (sg, { 0.0f, 1.0f });
    sg.data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = 0.25f;
    KALB_SHAPE_Store* first = sg.Update_SG_LFO_SHAPE_MORPHED (nullptr, false);
    // changed works as a handshake: the node sets it to 1 when it rebuilds the shape, and the
    // reader puts it back to 0. A later 1 therefore proves a new rebuild.
    first->changed = 0.0f; // a consumer has built its derived form
    EXPECT_EQ (sg.Update_SG_LFO_SHAPE_MORPHED (nullptr, false)->changed, 0.0f); // position unchanged
    sg.data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = 0.5f;
    KALB_SHAPE_Store* moved = sg.Update_SG_LFO_SHAPE_MORPHED (nullptr, false);
    EXPECT_EQ (moved->changed, 1.0f);
    moved->changed = 0.0f;
    // The position stays at 0.5, so only the refreshed morph data can cause the rebuild checked
    // next.
    sg.Update_Morph();
    EXPECT_EQ (sg.Update_SG_LFO_SHAPE_MORPHED (nullptr, false)->changed, 1.0f);

    bool flag = false;
    // Neither position nor shapes have changed since the last call, yet with true as the second
    // argument the caller's flag must be set.
    sg.Update_SG_LFO_SHAPE_MORPHED (&flag, true);
    EXPECT_TRUE (flag);
}

/*
 * Pins down the built-in shapes and the reordering of a node's shape list. The shape tests fill an
 * empty store by kind number and compare its segments with tables of points and bends, then check
 * what the flatten and half flags change. The order tests cover a helper that computes an order,
 * one that checks it is a permutation, and one that applies it to a node. In such an order, entry
 * i is the old index of the shape that ends up at place i.
 */
#include "modulation/FactoryShapes.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_ShapeList.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
// Starts from an empty store because filling appends; the segment counts in the tests are
// therefore exactly what one kind adds.
std::unique_ptr<KALB_SHAPE_Store> factory (int n, bool flatten = false, bool half = false)
{
    auto shape = std::make_unique<KALB_SHAPE_Store>();
    _fill_factory_shape (shape.get(), n, flatten, half);
    return shape;
}
} // namespace

TEST (FactoryShapes, SampledShapesPassThroughTheirPublishedPointsAndBends)
{
    // Nine points bound eight segments of equal width, with one bend each. Kind 2 follows 0.5 +
    // 0.5 sin(2 pi x), so its point at x = 1/8 is 0.8536. Kinds 3, 7 and 9 hold the points and
    // bends of kinds 2, 6 and 8 started later in the cycle, by two, four and six segments, so a
    // change to one table has to be made in its partner too.
    struct Case
    {
        int n;
        std::array<float, 9> y;
        std::array<float, 8> d;
    } cases[] = {
        { 2, { 0.5f, 0.8536f, 1.0f, 0.8536f, 0.5f, 0.1464f, 0.0f, 0.1464f, 0.5f },
          { 0.5412f, 0.7401f, 0.2599f, 0.4588f, 0.5412f, 0.7401f, 0.2599f, 0.4588f } },
        { 3, { 1.0f, 0.8536f, 0.5f, 0.1464f, 0.0f, 0.1464f, 0.5f, 0.8536f, 1.0f },
          { 0.2599f, 0.4588f, 0.5412f, 0.7401f, 0.2599f, 0.4588f, 0.5412f, 0.7401f } },
        { 6, { 0.0f, 0.6614f, 0.8660f, 0.9682f, 1.0f, 0.9682f, 0.8660f, 0.6614f, 0.0f },
          { 0.7319f, 0.5826f, 0.5967f, 0.7530f, 0.2470f, 0.4033f, 0.4174f, 0.2681f } },
        { 7, { 1.0f, 0.9682f, 0.8660f, 0.6614f, 0.0f, 0.6614f, 0.8660f, 0.9682f, 1.0f },
          { 0.2470f, 0.4033f, 0.4174f, 0.2681f, 0.7319f, 0.5826f, 0.5967f, 0.7530f } },
        { 8, { 0.5f, 0.9330f, 1.0f, 0.9330f, 0.5f, 0.0670f, 0.0f, 0.0670f, 0.5f },
          { 0.7638f, 0.7630f, 0.2370f, 0.2362f, 0.7638f, 0.7630f, 0.2370f, 0.2362f } },
        { 9, { 0.0f, 0.0670f, 0.5f, 0.9330f, 1.0f, 0.9330f, 0.5f, 0.0670f, 0.0f },
          { 0.2370f, 0.2362f, 0.7638f, 0.7630f, 0.2370f, 0.2362f, 0.7638f, 0.7630f } },
    };
    for (const auto& c : cases)
    {
        const auto shape = factory (c.n);
        ASSERT_EQ (shape->segments.size(), 8u) << c.n;
        for (int i = 0; i < 8; ++i)
        {
            const auto* s = shape->segments[(size_t) i];
            EXPECT_FLOAT_EQ (s->x1, (float) i * 0.125f);
            EXPECT_FLOAT_EQ (s->x2, (float) (i + 1) * 0.125f);
            // Segment i runs from point i to point i + 1, so neighbours share a point and the
            // curve has no jumps. The tolerance matches the four decimals of the tables.
            EXPECT_NEAR (s->y1, c.y[(size_t) i], 1e-4f) << "shape " << c.n << " point " << i;
            EXPECT_NEAR (s->y2, c.y[(size_t) i + 1], 1e-4f) << "shape " << c.n << " point " << i + 1;
            EXPECT_FLOAT_EQ (s->xc, 0.5f);
            EXPECT_NEAR (s->yc, c.d[(size_t) i], 1e-4f) << "shape " << c.n << " bend " << i;
        }
    }
}

TEST (FactoryShapes, FixedShapesHaveTheirCornersAndEndPoints)
{
    // lastX and lastY are the end point of the final segment. Kinds 5 and 11 end at 0.5 and 1, the
    // others here at 0.
    struct Case
    {
        int n;
        size_t segments;
        float lastX, lastY;
    } cases[] = { { 0, 4, 1, 0 }, { 1, 5, 1, 0 }, { 4, 2, 1, 0 }, { 5, 3, 1, 0.5f }, { 10, 2, 1, 0 }, { 11, 2, 1, 1 } };
    for (const auto& c : cases)
    {
        const auto shape = factory (c.n);
        ASSERT_EQ (shape->segments.size(), c.segments) << c.n;
        EXPECT_FLOAT_EQ (shape->segments.back()->x2, c.lastX) << c.n;
        EXPECT_FLOAT_EQ (shape->segments.back()->y2, c.lastY) << c.n;
        for (const auto* s : shape->segments)
        {
            // Both bends at 0.5 make a straight line, so these kinds are described by their
            // corners alone.
            EXPECT_FLOAT_EQ (s->xc, 0.5f);
            EXPECT_FLOAT_EQ (s->yc, 0.5f);
        }
    }
    EXPECT_TRUE (factory (12)->segments.empty());
    EXPECT_TRUE (factory (-1)->segments.empty());
    // None of these kinds is among the sampled ones (2, 3, 6, 7, 8, 9); for each of them the
    // function answers 0.5 at x = 0.3, whatever the segments look like.
    for (int n : { 0, 1, 4, 5, 10, 11, 12 })
        EXPECT_FLOAT_EQ (_get_Factory_Shapes_Y (0.3f, n), 0.5f) << n;
}

TEST (FactoryShapes, FlatteningKeepsBendsAndXValues)
{
    const auto sine = factory (2);
    for (bool half : { false, true })
    {
        // Flattening sets both ends of a segment to one level, 0 or with half 0.5. The bends
        // survive, so the curve shows again as soon as the points are moved apart.
        const auto flat = factory (2, true, half);
        ASSERT_EQ (flat->segments.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_FLOAT_EQ (flat->segments[i]->y1, half ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ (flat->segments[i]->y2, half ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ (flat->segments[i]->yc, sine->segments[i]->yc);
            EXPECT_FLOAT_EQ (flat->segments[i]->x1, sine->segments[i]->x1);
        }
    }
    // Kind 12 appends nothing but still flattens what the shape holds.
    auto held = factory (10);
    _fill_factory_shape (held.get(), 12, true, true);
    // Still two segments: a fill does not clear what the shape already holds.
    ASSERT_EQ (held->segments.size(), 2u);
    EXPECT_FLOAT_EQ (held->segments[0]->y2, 0.5f);
}

TEST (ShapeOrder, MovingTheLastShapeKeepsTheOthersInOrder)
{
    // Moving the last of four shapes to place 1 gives 0, 3, 1, 2: shape 3 steps in and shapes 1
    // and 2 move up. A target outside the list is clamped, so 9 of 3 means the last place and
    // changes nothing, and -4 means the first.
    struct Case
    {
        int k, n;
        std::vector<int> order;
    } cases[] = {
        { 1, 4, { 0, 3, 1, 2 } }, { 0, 3, { 2, 0, 1 } }, { 2, 3, { 0, 1, 2 } }, { 9, 3, { 0, 1, 2 } },
        { -4, 3, { 2, 0, 1 } }, { 0, 1, { 0 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (SG_order_moving_last_to (c.k, c.n), c.order) << c.k << " of " << c.n;
        EXPECT_TRUE (SG_is_shape_permutation (c.order.data(), (int) c.order.size(), c.n));
    }
}

TEST (ShapeOrder, ApplyingANonPermutationLeavesTheListAlone)
{
    SG node;
    node.clear_SG_LFO_SHAPE();
    for (int k = 0; k < 3; ++k)
        node.SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store());
    // Copies the list of pointers, not the shapes, so the comparisons below check that the very
    // same objects are still there and where they went.
    const auto before = node.SG_LFO_SHAPE;
    // Index 1 appears twice and 2 is missing; applied, this order would list one shape twice and
    // drop another.
    const int doubled[] = { 0, 1, 1 };
    EXPECT_FALSE (SG_apply_shape_order (&node, doubled, 3));
    EXPECT_FALSE (SG_apply_shape_order (&node, nullptr, 3));
    EXPECT_EQ (node.SG_LFO_SHAPE, before);
    const int rotate[] = { 1, 2, 0 };
    EXPECT_TRUE (SG_apply_shape_order (&node, rotate, 3));
    EXPECT_EQ (node.SG_LFO_SHAPE[0], before[1]);
    EXPECT_EQ (node.SG_LFO_SHAPE[2], before[0]);
}

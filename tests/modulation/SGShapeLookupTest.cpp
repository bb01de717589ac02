// The LFO's shape lookup gives exactly the store's lookup values through the curve table.
#include "modulation/SG_ShapeLookup.h"
#include "EvaluatorHarness.h"

#include <gtest/gtest.h>

#include <random>

TEST (SGShapeLookup, MatchesTheStoreLookupBitForBit)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    for (int shapeNo = 0; shapeNo < 40; ++shapeNo)
    {
        KALB_SHAPE_Store a, b;
        const int n = 1 + shapeNo % 9;
        float x = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x2 = i + 1 == n ? 1.0f : std::min (1.0f, x + u (rng) / n);
            // Mix bent, straight, vertical and identity-like segments.
            const float xc = (i % 4 == 1) ? 0.4f : u (rng), yc = (i % 4 == 1) ? 0.4f : (i % 5 == 2 ? 1.0f : u (rng));
            const float y1 = u (rng), y2 = u (rng);
            const float sx2 = (i % 7 == 3) ? x : x2; // a vertical jump now and then
            a.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, xc, yc, sx2, y2));
            b.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, xc, yc, sx2, y2));
            x = sx2;
        }
        SG_ShapeLookup lookup (&b, eval_test::curves());
        for (int k = 0; k <= 2000; ++k)
        {
            const float px = k == 2000 ? 1.0f : (k % 3 == 0 ? u (rng) : static_cast<float> (k) / 2000.0f);
            const float expected = a.get_value_at_X_Position (px, eval_test::curves());
            EXPECT_EQ (lookup.value_at (px), expected) << "shape " << shapeNo << " x " << px;
            EXPECT_EQ (b.last_segment, a.last_segment);
        }
    }
}

// A segment's value through the lookup is the curve table's value for that segment, bit for bit:
// inside it, at its ends, outside it and for x not a number, the segment named changing at will.
TEST (SGShapeLookup, SegmentValueMatchesTheCurveTable)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    fast_Bezier reference;
    for (int shapeNo = 0; shapeNo < 30; ++shapeNo)
    {
        KALB_SHAPE_Store shape;
        const int n = 1 + shapeNo % 7;
        float x = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x2 = i + 1 == n ? 1.0f : std::min (1.0f, x + u (rng) / n);
            // Bent, straight, vertical and identity segments.
            const bool identity = i % 6 == 4;
            const float xc = (i % 4 == 1 || identity) ? 0.4f : u (rng), yc = (i % 4 == 1 || identity) ? 0.4f : u (rng);
            const float sx2 = (i % 7 == 3) ? x : x2;
            const float y1 = identity ? x : u (rng), y2 = identity ? sx2 : u (rng);
            shape.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, xc, yc, sx2, y2));
            x = sx2;
        }
        SG_ShapeLookup lookup (&shape, eval_test::curves());
        for (int k = 0; k <= 600; ++k)
        {
            const int i = (k / 3 + (k % 5 == 0 ? 1 : 0)) % n; // mostly runs of one segment
            const auto& s = *shape.segments[static_cast<size_t> (i)];
            const float px = k % 97 == 0 ? std::nanf ("") : (k % 11 == 0 ? s.x2 : (k % 13 == 0 ? s.x1 : u (rng)));
            const float expected
                = reference.get_Y_01_from_X_01_DATA (px, s.x1, s.x2, s.y1, s.y2, s.xc, s.yc, s.x2 - s.x1, s.y2 - s.y1);
            const float got = lookup.segment_value (i, px);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (got)) << "shape " << shapeNo << " segment " << i;
            else
                EXPECT_EQ (got, expected) << "shape " << shapeNo << " segment " << i << " x " << px;
        }
    }
}

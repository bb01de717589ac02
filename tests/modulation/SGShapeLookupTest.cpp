// The LFO's shape lookup gives exactly the store's lookup values through the curve table.
#include "modulation/SG_ShapeLookup.h"
#include "EvaluatorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

namespace
{
// x sequences for a block read: what an LFO's or a follower's input does between two samples.
std::vector<float> x_sequence (int kind, int count, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    std::vector<float> xs (static_cast<size_t> (count));
    const float start = u (rng);
    for (int i = 0; i < count; ++i)
    {
        float& x = xs[static_cast<size_t> (i)];
        switch (kind)
        {
            // Steps far below a curve sample (1/1023 of a segment): the same sample for long runs.
            case 0: x = start + static_cast<float> (i) * 1.0e-6f; break;
            // Steps of about one curve sample of a segment a tenth wide: a new sample every few x.
            case 1: x = start + static_cast<float> (i) * 4.0e-5f; break;
            // Steps that cross segments and wrap round 1.
            case 2: x = std::fmod (start + static_cast<float> (i) * 0.037f, 1.0f); break;
            // Backwards.
            case 3: x = start - static_cast<float> (i) * 3.0e-4f; break;
            // Anywhere.
            case 4: x = u (rng); break;
            // Slow, with the odd sample that is not a number, negative, above 1, at 0, at 1, -0.
            default:
            {
                const float specials[] = { std::nanf (""), -0.25f, 1.5f, 0.0f, 1.0f, -0.0f, 0.99999994f,
                                           std::numeric_limits<float>::denorm_min() };
                x = (i % 9 == 4) ? specials[(i / 9) % 8] : start + static_cast<float> (i) * 2.0e-5f;
                break;
            }
        }
    }
    return xs;
}
} // namespace

// A block of x read in one pass (four at a time inside a segment, the curve samples held) gives
// what the store's lookup gives read x by x, bit for bit, and leaves the same last found segment:
// runs within one curve sample, across samples, across segments and round the wrap, backwards, at
// random, with NaN, limits and points outside the shape, for every block length up to 65 values.
TEST (SGShapeLookup, BlockReadMatchesTheStoreLookupBitForBit)
{
    std::mt19937 rng (23);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    int compared = 0;
    for (int shapeNo = 0; shapeNo < 24; ++shapeNo)
    {
        KALB_SHAPE_Store a, b;
        const int n = 1 + shapeNo % 10;
        float x = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x2 = i + 1 == n ? 1.0f : std::min (1.0f, x + (0.05f + u (rng)) / n);
            // Bent, straight (equal bends), identity, and now and then a vertical jump.
            const int form = (i + shapeNo) % 4;
            const bool identity = form == 3;
            const float xc = (form == 1 || identity) ? 0.4f : u (rng);
            const float yc = (form == 1 || identity) ? 0.4f : u (rng);
            const float sx2 = (i % 7 == 5) ? x : x2;
            const float y1 = identity ? x : u (rng), y2 = identity ? sx2 : u (rng);
            a.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, xc, yc, sx2, y2));
            b.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, xc, yc, sx2, y2));
            x = sx2;
        }
        for (int kind = 0; kind < 6; ++kind)
        {
            SG_ShapeLookup lookup (&b, eval_test::curves());
            for (int count = 1; count <= SG_Processor::kValues; ++count)
            {
                const std::vector<float> xs = x_sequence (kind, count, rng);
                std::vector<float> got (static_cast<size_t> (count), -1.0f);
                std::vector<float> inPlace = xs;
                KALB_SHAPE_Store c (&b);
                c.last_segment = b.last_segment;
                SG_ShapeLookup second (&c, eval_test::curves());
                lookup.values_at (xs.data(), got.data(), count);
                second.values_in_place (inPlace.data(), count);
                for (int i = 0; i < count; ++i)
                {
                    const float expected = a.get_value_at_X_Position (xs[static_cast<size_t> (i)], eval_test::curves());
                    ASSERT_EQ (got[static_cast<size_t> (i)], expected)
                        << "shape " << shapeNo << " kind " << kind << " count " << count << " i " << i << " x "
                        << xs[static_cast<size_t> (i)];
                    ASSERT_EQ (inPlace[static_cast<size_t> (i)], expected) << "in place";
                    ++compared;
                }
                ASSERT_EQ (b.last_segment, a.last_segment) << "shape " << shapeNo << " kind " << kind;
                ASSERT_EQ (c.last_segment, a.last_segment) << "in place";
            }
        }
    }
    EXPECT_GT (compared, 200000);
}

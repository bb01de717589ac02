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

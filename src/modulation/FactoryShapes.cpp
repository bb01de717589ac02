/*
 * Builds the built-in shapes as runs of segments on the unit square, by one of two routes. Shapes
 * made of straight lines come from point tables, while curved ones are sampled from a formula in
 * eight equal steps, with a bend that follows the curve between the sample points. Flattening
 * comes last, because it overwrites the heights of segments already in the shape.
 */
#include "modulation/FactoryShapes.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <cmath>

namespace
{
// Single-precision constants the sampled shapes are computed with.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

float clamp_between (float v, float lo, float hi) { return std::min (hi, std::max (lo, v)); }

// Upper half circle over 0..1: sqrt(1 - t^2) with t running -1..1.
float half_circle (float u)
{
    // Values of u outside 0..1 land on the ends, where the height is 0; u = 0.5 gives t = 0 and
    // the top, 1.
    const float t = u < 0.0f ? -1.0f : 2.0f * std::min (1.0f, u) - 1.0f;
    return std::sqrt (std::max (0.0f, 1.0f - t * t));
}

struct Point
{
    float x, y;
};

// Straight segments through consecutive points (bend 0.5, 0.5).
void append_polyline (KALB_SHAPE_Store* shape, const Point* points, int count)
{
    // Each neighbouring pair makes one segment, so count points give count - 1 segments and a
    // single point gives none.
    for (int i = 0; i + 1 < count; ++i)
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (points[i].x, points[i].y, 0.5f, 0.5f, points[i + 1].x,
                                                           points[i + 1].y));
}

// Eight segments sampled from the curve, each bent through the curve's value at its middle.
void append_sampled (KALB_SHAPE_Store* shape, int n)
{
    for (int i = 0; i < 8; ++i)
    {
        const float xa = (float) i * 0.125f;
        const float xb = (float) (i + 1) * 0.125f;
        const float xm = (xa + xb) * 0.5f;
        const float y1 = clamp_between (_get_Factory_Shapes_Y (xa, n), 0.0f, 1.0f);
        const float y2 = clamp_between (_get_Factory_Shapes_Y (xb, n), 0.0f, 1.0f);
        const float ym = _get_Factory_Shapes_Y (xm, n);
        const float x1 = std::min (clamp_between (xa, 0.0f, 1.0f), clamp_between (xb, 0.0f, 1.0f));
        const float x2 = std::max (clamp_between (xa, 0.0f, 1.0f), clamp_between (xb, 0.0f, 1.0f));

        // The bend is stored relative to the segment's own box, not in shape coordinates. With
        // equal steps the middle sample gives c = 0.5.
        float c = x2 > x1 ? (clamp_between (xm, x1, x2) - x1) / (x2 - x1) : clamp_between (xm, x1, x2);
        c = clamp_between (c, 0.0f, 1.0f);
        float d;
        // d is the share of the way from y1 to y2 covered at the middle, whether the segment rises
        // or falls. The first step of shape 2 goes from 0.5 to about 0.854 with 0.691 in the
        // middle, so d is about 0.54. Its third step falls from 1 to 0.854 through 0.962, giving
        // about 0.26. Equal ends have no height to divide by, so the middle value is used
        // directly.
        if (y2 > y1)
            d = (clamp_between (ym, y1, y2) - y1) / (y2 - y1);
        else if (y2 < y1)
            d = 1.0f - (clamp_between (ym, y2, y1) - y2) / (y1 - y2);
        else
            d = ym;
        d = clamp_between (d, 0.0f, 1.0f);
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (x1, y1, c, d, x2, y2));
    }
}
} // namespace

float _get_Factory_Shapes_Y (float x, int n)
{
    switch (n)
    {
        case 2: return 0.5f + 0.5f * std::sin (kTwoPi * x);
        case 3: return 0.5f + 0.5f * std::sin (kTwoPi * x + kHalfPi);
        case 6: return half_circle (x);
        case 7:
        {
            // The half circle moved by half a cycle: the height is 1 at x = 0 and x = 1 and drops
            // to 0 at x = 0.5.
            const float shifted = x < 0.5f ? x + 0.5f : x - 0.5f;
            const float t = 2.0f * shifted - 1.0f;
            return std::sqrt (std::max (0.0f, 1.0f - t * t));
        }
        case 8:
            // An upper half circle fills the first half and a lower one the second: 1 at x = 0.25,
            // 0.5 at x = 0.5 and 0 at x = 0.75.
            if (x < 0.5f)
                return 0.5f + 0.5f * half_circle (2.0f * x);
            return 0.5f - 0.5f * half_circle (2.0f * (x - 0.5f));
        // Shape 8 delayed by a quarter cycle, so it starts at 0 and peaks at x = 0.5.
        case 9: return _get_Factory_Shapes_Y (x <= 0.25f ? x + 0.75f : x - 0.25f, 8);
        default: return 0.5f;
    }
}

void _fill_factory_shape (KALB_SHAPE_Store* shape, int n, bool flatten, bool flat_at_half)
{
    if (shape == nullptr)
        return;

    // Two points with the same x make a vertical jump, as at 0.5 here. The counts passed in the
    // switch must match these tables.
    static const Point square[] = { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 1 }, { 1, 1 }, { 1, 0 } };
    static const Point pulse[] = { { 0, 0 }, { 0.25f, 0 }, { 0.25f, 1 }, { 0.75f, 1 }, { 0.75f, 0 }, { 1, 0 } };
    static const Point ramp[] = { { 0, 0 }, { 1, 1 }, { 1, 0 } };
    static const Point half_ramp[] = { { 0, 0.5f }, { 0.5f, 1 }, { 0.5f, 0 }, { 1, 0.5f } };
    static const Point triangle[] = { { 0, 0 }, { 0.5f, 1 }, { 1, 0 } };
    static const Point inverted_triangle[] = { { 0, 1 }, { 0.5f, 0 }, { 1, 1 } };

    switch (n)
    {
        case 0: append_polyline (shape, square, 5); break;
        case 1: append_polyline (shape, pulse, 6); break;
        case 4: append_polyline (shape, ramp, 3); break;
        case 5: append_polyline (shape, half_ramp, 4); break;
        case 10: append_polyline (shape, triangle, 3); break;
        case 11: append_polyline (shape, inverted_triangle, 3); break;
        case 2: case 3: case 6: case 7: case 8: case 9: append_sampled (shape, n); break;
        default: break;
    }

    // This runs for any n, so an unknown number still levels the segments the shape already holds.
    if (flatten)
    {
        const float level = flat_at_half ? 0.5f : 0.0f;
        for (auto* s : shape->segments)
            s->y1 = s->y2 = level;
    }
}

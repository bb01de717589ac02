// A shape lookup for the LFO's per-sample loop: the same values as
// KALB_SHAPE_Store::get_value_at_X_Position through fast_Bezier, with the segment's curve cell
// worked out once when the phase enters the segment instead of being tested on every sample.
#pragma once

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>

class SG_ShapeLookup
{
public:
    // Looks shape up through the curves of table; shape must stay unchanged while this is used.
    SG_ShapeLookup (KALB_SHAPE_Store* shape, const fast_Bezier* table) : s (shape), t (table) {}

    // The shape's value at x; updates the shape's last found segment like the store's lookup.
    [[gnu::always_inline]] inline float value_at (float x)
    {
        // Still inside the prepared segment (the common case): x is a number in [x1, x2).
        if (index >= 0 && x1 <= x && x < x2 && index == s->last_segment)
        {
            if (kind == 3)
                return curve_at (x);
            return lookup (x);
        }
        const int n = static_cast<int> (s->segments.size());
        if (n == 0 || ! (x == x))
            return 0.5f;
        if (x <= 0.0f)
        {
            s->last_segment = 0;
            return s->segments[0]->y1;
        }
        if (x >= 1.0f)
        {
            s->last_segment = n - 1;
            return s->segments[static_cast<size_t> (n - 1)]->y2;
        }
        {
            int from = s->last_segment % n;
            if (from < 0)
                from += n;
            int found = -1;
            for (int step = 0, i = from; step < n; ++step)
            {
                const KALB_SHAPE_SEGMENT_Store* c = s->segments[static_cast<size_t> (i)];
                if (c->x1 <= x && x < c->x2)
                {
                    found = i;
                    break;
                }
                if (++i == n)
                    i = 0;
            }
            if (found < 0)
            {
                index = -1;
                const KALB_SHAPE_SEGMENT_Store* c = s->segments[0];
                if (x < c->x1 || x > c->x2)
                    return 0.5f;
                enter (*c, -1);
                return lookup (x);
            }
            s->last_segment = found;
            enter (*s->segments[static_cast<size_t> (found)], found);
        }
        return lookup (x);
    }

    // The value of segment i of the shape at x, the one fast_Bezier::get_Y_01_from_X_01_DATA gives
    // for that segment; the segment is prepared when i changes. i must name a segment.
    [[gnu::always_inline]] inline float segment_value (int i, float x)
    {
        if (i != index)
            enter (*s->segments[static_cast<size_t> (i)], i);
        if (! (x == x))
            return kind == 0 ? y2 : 0.5f;
        return lookup (x);
    }

private:
    KALB_SHAPE_Store* s;
    const fast_Bezier* t;
    int index = -1;                       // segment prepared below, -1 none
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0; // its end points
    float width = 0, height = 0;
    int kind = 0;                         // 0 vertical, 1 identity, 2 straight, 3 curve table
    float fx = 0, fy = 0;                 // fractional grid position of the bend
    const float* c00 = nullptr;
    const float* c01 = nullptr;
    const float* c10 = nullptr;
    const float* c11 = nullptr;

    static float bend_in_grid (float b)
    {
        if (! (b == b))
            return 0.5f;
        return std::min (1.0f, std::max (0.0f, b));
    }

    void enter (const KALB_SHAPE_SEGMENT_Store& c, int i)
    {
        index = i;
        x1 = c.x1;
        x2 = c.x2;
        y1 = c.y1;
        y2 = c.y2;
        width = c.x2 - c.x1;
        height = c.y2 - c.y1;
        if (x1 == x2)
            kind = 0;
        else if (x1 == y1 && x2 == y2 && c.xc == c.yc)
            kind = 1;
        else if (x2 - x1 > 0.0001f && std::fabs (c.xc - c.yc) < 0.0001f)
            kind = 2;
        else
        {
            kind = 3;
            float f = bend_in_grid (c.xc) * 15.0f;
            if (f == 15.0f)
                f = 14.999999f;
            float g = bend_in_grid (c.yc) * 15.0f;
            if (g == 15.0f)
                g = 14.999999f;
            const int gi = static_cast<int> (f), gj = static_cast<int> (g);
            fx = f - static_cast<float> (gi);
            fy = g - static_cast<float> (gj);
            c00 = t->get_curve (gi, gj);
            c01 = t->get_curve (gi, gj + 1);
            c10 = t->get_curve (gi + 1, gj);
            c11 = t->get_curve (gi + 1, gj + 1);
        }
    }

    [[gnu::always_inline]] inline float blended (int m) const
    {
        return (1.0f - fx) * ((1.0f - fy) * c00[m] + fy * c01[m]) + fx * ((1.0f - fy) * c10[m] + fy * c11[m]);
    }

    [[gnu::always_inline]] inline float lookup (float x) const
    {
        if (kind == 0)
            return y2;
        if (x < x1 || x > x2)
            return 0.5f;
        if (kind == 1)
            return x;
        if (kind == 2)
        {
            const float u = std::min (1.0f, std::max (0.0f, (x - x1) / width));
            return (1.0f - u) * y1 + u * y2;
        }
        return curve_at (x);
    }

    // The curve-table value of a kind 3 segment at x inside it.
    [[gnu::always_inline]] inline float curve_at (float x) const
    {
        const float u = std::min (1.0f, std::max (0.0f, (x - x1) / width));
        const float v = u * 1023.0f;
        if (! (v >= 0.0f && v <= 1023.0f))
            return 0.5f;
        const int k = static_cast<int> (v);
        const float f = v - static_cast<float> (k);
        const float r = f > 0.0f ? (1.0f - f) * blended (k) + f * blended (std::min (k + 1, fast_Bezier::kSamples - 1))
                                 : blended (k);
        return r * height + y1;
    }
};

// A shape lookup for the evaluator's per-sample loops: the same values as
// KALB_SHAPE_Store::get_value_at_X_Position through fast_Bezier, with the segment's curve cell
// worked out once when the phase enters the segment instead of being tested on every sample, and
// the two blended curve samples around x kept while x stays between them.
#pragma once

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // value_at of xs[0], xs[1], ... xs[count - 1] in this order, into ys: the same values and the
    // same last found segment; ys may be xs (each x is read before its value is written). Four x
    // at a time while they lie in the straight, identity or curve segment entered last (a curve's
    // four on one curve sample).
    void values_at (const float* xs, float* ys, int count) { values_along (xs, ys, count); }
    // values_at with the values in place of the x they are read at.
    void values_in_place (float* xys, int count) { values_along (xys, xys, count); }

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

    // segment_value (i, xs[j]) into ys[j] for j = from, from + 1, ... four at a time for as long
    // as a whole group lies above 0 and in [x1, x2) of segment i; returns the first j not done.
    // i must name a segment.
    int segment_values (int i, const float* xs, float* ys, int from, int count)
    {
        if (i != index)
            enter (*s->segments[static_cast<size_t> (i)], i);
#if defined(__SSE2__)
        if (kind != 0)
            return segment_run<true> (xs, ys, from, count);
#endif
        return from;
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
    int sample = -1;                      // curve sample k whose blends are held below, -1 none
    float blend0 = 0, blend1 = 0;         // blended(k) and blended(min(k + 1, last sample))

    // Xs is float* when the values take the x's place: through a const view of the same array
    // the compiler would take the values still to be written for x read before being set.
    template <class Xs>
    void values_along (Xs xs, float* ys, int count)
    {
        int i = 0;
        while (i < count)
        {
#if defined(__SSE2__)
            if (kind != 0 && index >= 0 && index == s->last_segment)
                i = segment_run<false> (xs, ys, i, count);
            if (i >= count)
                break;
#endif
            ys[i] = value_at (xs[i]);
            ++i;
        }
    }

    static float bend_in_grid (float b)
    {
        if (! (b == b))
            return 0.5f;
        return std::min (1.0f, std::max (0.0f, b));
    }

    void enter (const KALB_SHAPE_SEGMENT_Store& c, int i)
    {
        index = i;
        sample = -1;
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

    [[gnu::always_inline]] inline float lookup (float x)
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

    // Holds the blends of curve sample k (the same values whenever they are worked out).
    [[gnu::always_inline]] inline void hold_sample (int k)
    {
        if (k == sample)
            return;
        sample = k;
        blend0 = blended (k);
        blend1 = blended (std::min (k + 1, fast_Bezier::kSamples - 1));
    }

    // The curve-table value of a kind 3 segment at x inside it.
    [[gnu::always_inline]] inline float curve_at (float x)
    {
        const float u = std::min (1.0f, std::max (0.0f, (x - x1) / width));
        const float v = u * 1023.0f;
        if (! (v >= 0.0f && v <= 1023.0f))
            return 0.5f;
        const int k = static_cast<int> (v);
        const float f = v - static_cast<float> (k);
        hold_sample (k);
        const float r = f > 0.0f ? (1.0f - f) * blend0 + f * blend1 : blend0;
        return r * height + y1;
    }

#if defined(__SSE2__)
    // lookup of xs[i], xs[i + 1], ... for as long as whole groups of four lie in [x1, x2) of the
    // entered segment of kind 1, 2 or 3 (and above 0 when AboveZero), the same operations lane by
    // lane; returns the first x not done. A group of a curve segment whose lanes fall on different
    // curve samples is done one x at a time.
    template <bool AboveZero, class Xs>
    int segment_run (Xs xs, float* ys, int i, int count)
    {
        const __m128 lo = _mm_set1_ps (x1), hi = _mm_set1_ps (x2), w = _mm_set1_ps (width);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        for (; i + 4 <= count; i += 4)
        {
            const __m128 x = _mm_loadu_ps (xs + i);
            // Ordered compares: a NaN lane leaves the group to the caller.
            __m128 within = _mm_and_ps (_mm_cmple_ps (lo, x), _mm_cmplt_ps (x, hi));
            if constexpr (AboveZero)
                within = _mm_and_ps (within, _mm_cmpgt_ps (x, zero));
            if (_mm_movemask_ps (within) != 0xF)
                break;
            if (kind == 1)
            {
                _mm_storeu_ps (ys + i, x);
                continue;
            }
            // min (1, max (0, q)) as std::min and std::max give it: max takes q only above 0 (so
            // 0 for a NaN), min takes it only below 1. u lies in [0, 1].
            const __m128 u = _mm_min_ps (_mm_max_ps (_mm_div_ps (_mm_sub_ps (x, lo), w), zero), one);
            if (kind == 2)
            {
                const __m128 y = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, u), _mm_set1_ps (y1)),
                                             _mm_mul_ps (u, _mm_set1_ps (y2)));
                _mm_storeu_ps (ys + i, y);
                continue;
            }
            // v lies in [0, 1023]: curve_at's test of it always passes.
            const __m128 v = _mm_mul_ps (u, _mm_set1_ps (1023.0f));
            const __m128i k = _mm_cvttps_epi32 (v);
            const int k0 = _mm_cvtsi128_si32 (k);
            if (_mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (k0)))) != 0xF)
            {
                for (int j = 0; j < 4; ++j)
                    ys[i + j] = curve_at (xs[i + j]);
                continue;
            }
            hold_sample (k0);
            const __m128 f = _mm_sub_ps (v, _mm_cvtepi32_ps (k));
            const __m128 b0 = _mm_set1_ps (blend0);
            const __m128 mixed
                = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, f), b0), _mm_mul_ps (f, _mm_set1_ps (blend1)));
            const __m128 inside = _mm_cmpgt_ps (f, zero);
            const __m128 r = _mm_or_ps (_mm_and_ps (inside, mixed), _mm_andnot_ps (inside, b0));
            _mm_storeu_ps (ys + i, _mm_add_ps (_mm_mul_ps (r, _mm_set1_ps (height)), _mm_set1_ps (y1)));
        }
        return i;
    }
#endif
};

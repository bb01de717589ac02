#pragma once

#include "modulation/fast_Bezier.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <initializer_list>

namespace shape_test
{
struct Seg
{
    float x1, y1, xc, yc, x2, y2;
};

// A store holding the given segments.
inline KALB_SHAPE_Store* make_shape (std::initializer_list<Seg> segs, float start = 0.0f, float speed = 1.0f)
{
    auto* s = new KALB_SHAPE_Store();
    for (const auto& g : segs)
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (g.x1, g.y1, g.xc, g.yc, g.x2, g.y2));
    s->start = start;
    s->speed = speed;
    return s;
}

// n flat steps of equal width, levels alternating 0.2 / 0.8, joined by vertical segments.
inline KALB_SHAPE_Store* make_steps (int n)
{
    auto* s = new KALB_SHAPE_Store();
    for (int i = 0; i < n; ++i)
    {
        const float a = static_cast<float> (i) / static_cast<float> (n);
        const float b = static_cast<float> (i + 1) / static_cast<float> (n);
        const float v = (i % 2) == 0 ? 0.2f : 0.8f;
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (a, v, 0.5f, 0.5f, b, v));
        if (i + 1 < n)
            s->push_segment (new KALB_SHAPE_SEGMENT_Store (b, v, 0.5f, 0.5f, b, (i % 2) == 0 ? 0.8f : 0.2f));
    }
    return s;
}
/// One bend-curve table shared by the tests of a binary (built on first use, never freed).
inline fast_Bezier& table()
{
    static auto* t = new fast_Bezier();
    return *t;
}
} // namespace shape_test

#pragma once

#include "modulation/KALB_SHAPE.h"
#include "modulation/KALB_SHAPE_Check.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace editor_shape_test
{
struct Seg
{
    float x1, y1, bx, by, x2, y2;
};

// Fills an editor shape with fresh segments from the given geometry.
inline void fill (KALB_SHAPE& shape, std::initializer_list<Seg> segs)
{
    shape.clear_segments();
    for (const auto& g : segs)
        shape.push_segment (new KALB_SHAPE_SEGMENT (g.x1, g.y1, g.bx, g.by, g.x2, g.y2));
}

// The segments' start points and the last end point, for readable comparisons.
inline std::vector<std::pair<float, float>> points (const KALB_SHAPE& shape)
{
    std::vector<std::pair<float, float>> out;
    for (const auto* s : shape.segments)
        out.emplace_back (s->x1, s->y1);
    if (! shape.segments.empty())
        out.emplace_back (shape.segments.back()->x2, shape.segments.back()->y2);
    return out;
}

inline void expect_valid (const KALB_SHAPE& shape)
{
    const std::string fault = kalb_shape::find_invariant_fault (shape);
    EXPECT_TRUE (fault.empty()) << fault;
}
} // namespace editor_shape_test

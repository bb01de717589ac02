#include "modulation/KALB_SHAPE.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
inline float clamp01 (float v)
{
    return std::min (1.0f, std::max (0.0f, v));
}
} // namespace

KALB_SHAPE_SEGMENT::KALB_SHAPE_SEGMENT (float ax1, float ay1, float bendX, float bendY, float ax2, float ay2)
    : x1 (clamp01 (ax1)), y1 (clamp01 (ay1)), bend_x (clamp01 (bendX)), bend_y (clamp01 (bendY)),
      x2 (clamp01 (ax2)), y2 (clamp01 (ay2))
{
    update_box();
}

void KALB_SHAPE_SEGMENT::update_box()
{
    if (x1 > x2)
        std::swap (x1, x2);
    width = x2 - x1;
    height = y2 - y1;
    // 0.005 is the smallest height at which the bend handle is worth showing.
    handle_weight = std::fabs (height) < 0.005f ? 0.0f : std::fabs (width) * 0.5f / 0.005f;
}

KALB_SHAPE::~KALB_SHAPE()
{
    clear_segments();
}

void KALB_SHAPE::clear_segments()
{
    for (auto* s : segments)
        delete s;
    segments.clear();
}

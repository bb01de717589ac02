#include "modulation/KALB_SHAPE_Check.h"

#include "modulation/KALB_SHAPE.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/ShapeImport.h"

#include <cmath>
#include <memory>

namespace
{
bool kalb_check_unit (float v)
{
    return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
}
} // namespace

std::string kalb_shape::find_invariant_fault (const KALB_SHAPE& shape)
{
    const int n = shape.count();
    if (n == 0)
        return "no segments";
    if (n > kMaxSegments)
        return "more than " + std::to_string (kMaxSegments) + " segments: " + std::to_string (n);
    if (! std::isfinite (shape.start) || ! std::isfinite (shape.speed))
        return "start or speed not finite";
    for (int i = 0; i < n; ++i)
    {
        const auto* s = shape.segments[(size_t) i];
        const std::string at = " in segment " + std::to_string (i);
        if (s == nullptr)
            return "null" + at;
        if (! kalb_check_unit (s->x1) || ! kalb_check_unit (s->y1) || ! kalb_check_unit (s->x2) || ! kalb_check_unit (s->y2))
            return "position outside 0..1" + at;
        if (! kalb_check_unit (s->bend_x) || ! kalb_check_unit (s->bend_y))
            return "bend outside 0..1" + at;
        if (s->x1 > s->x2)
            return "x1 > x2" + at;
        if (s->width != s->x2 - s->x1 || s->height != s->y2 - s->y1)
            return "width or height stale" + at;
        const float weight = std::fabs (s->height) < 0.005f ? 0.0f : std::fabs (s->width) * 0.5f / 0.005f;
        if (s->handle_weight != weight)
            return "handle_weight stale" + at;
        if (i + 1 < n)
        {
            const auto* next = shape.segments[(size_t) i + 1];
            if (next == nullptr || s->x2 != next->x1 || s->y2 != next->y1)
                return "gap after" + at;
        }
    }
    if (shape.segments.front()->x1 != 0.0f)
        return "first segment does not start at 0";
    if (shape.segments.back()->x2 != 1.0f)
        return "last segment does not end at 1";

    const KALB_SHAPE_Store stored (&shape);
    for (size_t i = 0; i < stored.segments.size(); ++i)
    {
        const auto* s = stored.segments[i];
        std::unique_ptr<KALB_SHAPE_SEGMENT_Store> c (shape_import::checked_segment (s->x1, s->y1, s->xc, s->yc, s->x2, s->y2));
        if (c->x1 != s->x1 || c->y1 != s->y1 || c->xc != s->xc || c->yc != s->yc || c->x2 != s->x2 || c->y2 != s->y2)
            return "import check changes stored segment " + std::to_string (i);
    }
    if (shape_import::checked_start (stored.start) != stored.start || shape_import::checked_speed (stored.speed) != stored.speed)
        return "import check changes start or speed";
    return {};
}

#include "modulation/KALB_SHAPE_Check.h"

#include "modulation/KALB_SHAPE.h"
#include "modulation/ShapeImport.h"

#include <cmath>

namespace
{
bool kalb_check_unit (float v)
{
    return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
}
} // namespace

// The fuzzer runs this after every edit, so a shape that passes costs no allocation: the texts are
// built only for a fault.
std::string kalb_shape::find_invariant_fault (const KALB_SHAPE& shape)
{
    const int n = shape.count();
    if (n == 0)
        return "no segments";
    if (n > kMaxSegments)
        return "more than " + std::to_string (kMaxSegments) + " segments: " + std::to_string (n);
    if (! std::isfinite (shape.start) || ! std::isfinite (shape.speed))
        return "start or speed not finite";
    auto in_segment = [] (const char* fault, int i) { return fault + std::string (" in segment ") + std::to_string (i); };
    for (int i = 0; i < n; ++i)
    {
        const auto* s = shape.segments[(size_t) i];
        if (s == nullptr)
            return in_segment ("null", i);
        if (! kalb_check_unit (s->x1) || ! kalb_check_unit (s->y1) || ! kalb_check_unit (s->x2) || ! kalb_check_unit (s->y2))
            return in_segment ("position outside 0..1", i);
        if (! kalb_check_unit (s->bend_x) || ! kalb_check_unit (s->bend_y))
            return in_segment ("bend outside 0..1", i);
        if (s->x1 > s->x2)
            return in_segment ("x1 > x2", i);
        if (s->width != s->x2 - s->x1 || s->height != s->y2 - s->y1)
            return in_segment ("width or height stale", i);
        const float weight = std::fabs (s->height) < 0.005f ? 0.0f : std::fabs (s->width) * 0.5f / 0.005f;
        if (s->handle_weight != weight)
            return in_segment ("handle_weight stale", i);
        if (i + 1 < n)
        {
            const auto* next = shape.segments[(size_t) i + 1];
            if (next == nullptr || s->x2 != next->x1 || s->y2 != next->y1)
                return in_segment ("gap after", i);
        }
    }
    if (shape.segments.front()->x1 != 0.0f)
        return "first segment does not start at 0";
    if (shape.segments.back()->x2 != 1.0f)
        return "last segment does not end at 1";

    // The stored form holds the same six values per segment; the engine's import check leaves
    // every value that is finite and inside 0..1 as it is (checked above), so only start and speed
    // remain to be put through it.
    if (shape_import::checked_start (shape.start) != shape.start || shape_import::checked_speed (shape.speed) != shape.speed)
        return "import check changes start or speed";
    return {};
}

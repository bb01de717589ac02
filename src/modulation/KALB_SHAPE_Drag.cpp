#include "modulation/KALB_SHAPE.h"

#include <algorithm>
#include <cmath>

namespace
{
// The first grid line at or above lo, and the last one at or below hi. A limit that is itself a
// line (a neighbour snapped before) gives that line: lo * g can round past the whole number
// either way, so the line found is checked against the limit, not the product.
float kalb_drag_line_at_or_above (float lo, float g)
{
    float k = std::ceil (lo * g);
    if ((k - 1.0f) / g >= lo)
        k -= 1.0f;
    return k / g;
}

float kalb_drag_line_at_or_below (float hi, float g)
{
    float k = std::floor (hi * g);
    if ((k + 1.0f) / g <= hi)
        k += 1.0f;
    return k / g;
}

// v moved to the nearest line of a grid of `grid` cells, or to the nearest line inside lo..hi,
// or to the limit itself when no line lies inside; then limited to lo..hi. Every v below lo
// goes where v = lo goes, so points dragged together past a limit keep their order.
float kalb_drag_snap (float v, int grid, float lo, float hi)
{
    if (hi < lo)
        hi = lo; // a reversed pair counts as its minimum
    if (grid > 1)
    {
        const float g = (float) grid;
        float snapped = std::floor (v * g + 0.5f) / g;
        if (snapped < lo)
            snapped = kalb_drag_line_at_or_above (lo, g);
        if (snapped > hi)
            snapped = kalb_drag_line_at_or_below (hi, g);
        v = snapped;
    }
    return std::min (hi, std::max (lo, v));
}

float kalb_drag_finite_or (float v, float previous)
{
    return std::isfinite (v) ? v : previous;
}

void kalb_drag_set_limits (float* limits, float x_min, float x_max, float y_min, float y_max)
{
    limits[0] = x_min;
    limits[1] = x_max;
    limits[2] = y_min;
    limits[3] = y_max;
}

// The level of a point at y0 when the anchor's level moves from b0 to b: points above the anchor
// scale towards 1, points below towards 0.
float kalb_drag_scale_level (float y0, float b0, float b)
{
    if (y0 > b0)
        return b0 < 1.0f ? 1.0f - (1.0f - y0) * (1.0f - b) / (1.0f - b0) : y0;
    if (y0 == b0)
        return b;
    return b0 > 0.0f ? y0 * b / b0 : y0;
}
} // namespace

void KALB_SHAPE_SEGMENT::set_XY1_with_limit (int grid_x, int grid_y, float x, float y, float x_min, float x_max,
                                             float y_min, float y_max)
{
    x1 = kalb_drag_snap (kalb_drag_finite_or (x, x1), grid_x, x_min, x_max);
    y1 = kalb_drag_snap (kalb_drag_finite_or (y, y1), grid_y, y_min, y_max);
    x1 = kalb_shape::clamp_point (x1, 0.0f);
    y1 = kalb_shape::clamp_point (y1, 0.0f);
    // No exchange of the x values: within a group drag a start point may pass its own end for the
    // moment until the next segment's start (linked to that end) has moved too.
    update_extent();
}

void KALB_SHAPE_SEGMENT::set_XY2_with_limit (int grid_x, int grid_y, float x, float y, float x_min, float x_max,
                                             float y_min, float y_max)
{
    x2 = kalb_drag_snap (kalb_drag_finite_or (x, x2), grid_x, x_min, x_max);
    y2 = kalb_drag_snap (kalb_drag_finite_or (y, y2), grid_y, y_min, y_max);
    x2 = kalb_shape::clamp_point (x2, 1.0f);
    y2 = kalb_shape::clamp_point (y2, 1.0f);
    update_extent();
}

void KALB_SHAPE::clear_selection()
{
    for (auto* s : segments)
        s->selected_start = s->selected_bend = s->selected_end = false;
}

void KALB_SHAPE::Selection_Point_Select (kalb_shape::Rect rect, bool with_bends, bool add)
{
    if (segments.empty())
        return;
    if (! add)
        clear_selection();
    if (! (rect.width > 0.0f) || ! (rect.height > 0.0f))
        return;
    auto inside = [&] (float px, float py) {
        const float down = 1.0f - py;
        return rect.x <= px && px < rect.x + rect.width && rect.y <= down && down < rect.y + rect.height;
    };
    for (auto* s : segments)
    {
        const bool start_in = inside (s->x1, s->y1);
        const bool bend_in = with_bends && inside (s->x1 + s->bend_x * s->width, s->y1 + s->bend_y * s->height);
        const bool end_in = inside (s->x2, s->y2);
        s->selected_start = (add && s->selected_start) || start_in;
        if (with_bends)
            s->selected_bend = (add && s->selected_bend) || bend_in;
        s->selected_end = (add && s->selected_end) || end_in;
    }
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        if (segments[i]->selected_end && segments[i + 1]->selected_start)
            segments[i]->selected_end = false;
}

void KALB_SHAPE::Drag_Start_X1 (int k, int width_px, int height_px)
{
    const int n = count();
    if (k < 0 || k >= n)
        return;
    const float px = width_px > 0 ? 1.0f / (float) width_px : 0.0f;
    const float py = height_px > 0 ? -1.0f / (float) height_px : 0.0f;
    auto prepare_start = [&] (int j) {
        auto* s = segments[(size_t) j];
        if (j == 0)
            kalb_drag_set_limits (s->start_limits, 0.0f, 0.0f, 0.0f, 1.0f);
        else
            kalb_drag_set_limits (s->start_limits, segments[(size_t) j - 1]->x1, s->x2, 0.0f, 1.0f);
        s->drag_start_point = true;
        s->drag_x1 = s->x1;
        s->drag_y1 = s->y1;
        s->pixel_to_x = px;
        s->pixel_to_y = py;
        s->start_link_index = j - 1;
    };
    auto* anchor = segments[(size_t) k];
    drag_index = k;
    drag_is_end = false;
    drag_x = anchor->x1;
    drag_y = anchor->y1;
    prepare_start (k);
    anchor->drag_end_point = false;
    anchor->drag_bend = false;
    if (! anchor->selected_start)
        return;

    int first = -1, last = -1;
    for (int j = 0; j < n; ++j)
    {
        auto* s = segments[(size_t) j];
        if (s->selected_start)
        {
            if (j != k)
                prepare_start (j);
            if (first < 0)
                first = j;
            last = j;
        }
    }
    auto* tail = segments.back();
    if (tail->selected_end)
    {
        tail->drag_end_point = true;
        tail->drag_x2 = tail->x2;
        tail->drag_y2 = tail->y2;
        kalb_drag_set_limits (tail->end_limits, 1.0f, 1.0f, 0.0f, 1.0f);
        tail->end_link_index = -1;
        tail->pixel_to_x = px;
        tail->pixel_to_y = py;
        if (first < 0)
            first = n - 1;
        last = n - 1;
    }
    bool unbroken = first >= 0;
    for (int j = first; unbroken && j <= last; ++j)
        if (! segments[(size_t) j]->selected_start && ! segments[(size_t) j]->selected_end)
            unbroken = false;
    if (! unbroken)
        return;
    float u = 1.0f, t = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const auto* s = segments[(size_t) j];
        if (s->selected_start)
            u = std::min (u, s->start_limits[0]), t = std::max (t, s->start_limits[1]);
        if (j == n - 1 && s->selected_end)
            u = std::min (u, s->end_limits[0]), t = std::max (t, s->end_limits[1]);
    }
    for (int j = 0; j < n; ++j)
    {
        auto* s = segments[(size_t) j];
        if (s->selected_start && j != 0)
            kalb_drag_set_limits (s->start_limits, u, t, 0.0f, 1.0f);
        if (s->selected_end && j != n - 1)
            kalb_drag_set_limits (s->end_limits, u, t, 0.0f, 1.0f);
    }
}

void KALB_SHAPE::Drag_Start_End (int width_px, int height_px)
{
    if (segments.empty())
        return;
    auto* s = segments.back();
    drag_index = count() - 1;
    drag_is_end = true;
    drag_x = s->x2;
    drag_y = s->y2;
    kalb_drag_set_limits (s->end_limits, 1.0f, 1.0f, 0.0f, 1.0f);
    s->drag_end_point = true;
    s->drag_x2 = s->x2;
    s->drag_y2 = s->y2;
    s->pixel_to_x = width_px > 0 ? 1.0f / (float) width_px : 0.0f;
    s->pixel_to_y = height_px > 0 ? -1.0f / (float) height_px : 0.0f;
}

void KALB_SHAPE::Drag_Start_XC (int k, int width_px, int height_px, float handle_zoom)
{
    auto prepare = [&] (KALB_SHAPE_SEGMENT* s) {
        if (! (s->handle_weight * handle_zoom > 0.5f) || s->width == 0.0f || s->height == 0.0f)
            return false;
        s->drag_start_point = s->drag_end_point = false;
        s->drag_bend = true;
        s->drag_bend_x = s->bend_x;
        s->drag_bend_y = s->bend_y;
        const float w = std::fabs (s->width) * (float) std::max (1, width_px);
        const float h = std::fabs (s->height) * (float) std::max (1, height_px);
        s->pixel_to_x = 1.0f / w;
        s->pixel_to_y = (s->y1 > s->y2 ? 1.0f : -1.0f) / h;
        return true;
    };
    if (k < 0 || k >= count())
        return;
    auto* anchor = segments[(size_t) k];
    if (! prepare (anchor) || ! anchor->selected_bend)
        return;
    for (auto* s : segments)
        if (s != anchor && s->selected_bend)
            prepare (s);
}

void KALB_SHAPE::end_drag()
{
    for (auto* s : segments)
        s->drag_start_point = s->drag_end_point = s->drag_bend = false;
}

bool KALB_SHAPE::is_dragging() const
{
    for (const auto* s : segments)
        if (s->drag_start_point || s->drag_end_point || s->drag_bend)
            return true;
    return false;
}

std::pair<float, float> KALB_SHAPE::Drag (float dx, float dy, int grid_x, int grid_y, bool free, float block_start,
                                          float block_end, float tilt)
{
    std::pair<float, float> bend { 0.5f, 0.5f };
    const int n = count();
    if (n == 0 || ! std::isfinite (dx) || ! std::isfinite (dy))
        return bend;
    if (! std::isfinite (tilt))
        tilt = 0.0f;
    const bool narrow = ! (block_end - block_start > 0.001f);
    const bool tilted = std::fabs (tilt) > 0.001f;
    const float a0 = drag_x, b0 = drag_y;

    // The stretch of the block around the anchor (only used for block drags).
    float a = a0, a_press = a0, g = 1.0f, h = 1.0f;
    // Both formulas give a at x0 = a0, but in floats only up to rounding: a point at the anchor's
    // x (a jump, an empty segment) could land an ulp past the anchor and leave a segment's start
    // beyond its end. Such points go exactly where the anchor goes, the others stay on their side.
    auto stretch_left = [&] (float x0) { return x0 == a0 ? a : std::min (a, block_start + (x0 - block_start) * g); };
    auto stretch_right = [&] (float x0) { return std::max (a, block_end - (block_end - x0) * h); };
    auto stretch_x = [&] (float x0) {
        if (block_start < a_press && a_press < block_end)
            return x0 > a0 ? stretch_right (x0) : stretch_left (x0);
        if (a_press <= block_start)
            return x0 > a0 ? stretch_right (x0) : x0;
        return x0 <= a0 ? stretch_left (x0) : x0;
    };

    for (int i = 0; i < n; ++i)
    {
        auto* s = segments[(size_t) i];
        if (s->drag_start_point)
        {
            if (free)
            {
                const float level = s->drag_y1 + dy * s->pixel_to_y;
                s->set_XY1_with_limit (grid_x, grid_y, s->drag_x1 + dx * s->pixel_to_x, level, s->start_limits[0],
                                       s->start_limits[1], s->start_limits[2], s->start_limits[3]);
                if (i == 0 && link)
                {
                    auto* tail = segments.back();
                    tail->set_XY2_with_limit (grid_x, grid_y, 1.0f, level, 1.0f, 1.0f, s->end_limits[2], s->end_limits[3]);
                }
            }
            else if (! narrow)
            {
                a = std::min (block_end, std::max (block_start, a0 + dx * s->pixel_to_x));
                a_press = std::min (block_end, std::max (block_start, a0));
                g = a_press - block_start > 0.0f ? (a - block_start) / (a_press - block_start) : 1.0f;
                h = block_end - a_press > 0.0f ? (block_end - a) / (block_end - a_press) : 1.0f;
                const bool own = i == drag_index && ((0 < drag_index && drag_index < n) || (drag_is_end && drag_index < n - 1));
                float x = own ? a : stretch_x (s->drag_x1);
                if (! own && ! (block_start < a_press && a_press < block_end)
                    && ((a_press <= block_start && ! (s->drag_x1 > a0)) || (a_press >= block_end && s->drag_x1 > a0)))
                    x = s->x1; // the side beyond the anchor keeps its current x
                const float b = b0 + dy * s->pixel_to_y;
                float y = kalb_drag_scale_level (s->drag_y1, b0, b);
                if (tilted)
                    y = y + (x - a0) * tilt * y;
                // The block's edges limit the stretch, and the point's own limits keep it between
                // its neighbours: an anchor outside the block would otherwise jump into it, past
                // the points in between.
                float lo = std::max (block_start, s->start_limits[0]), hi = std::min (block_end, s->start_limits[1]);
                if (! (lo <= hi))
                    lo = hi = std::min (std::max (s->x1, s->start_limits[0]), std::max (s->start_limits[0], s->start_limits[1]));
                s->set_XY1_with_limit (grid_x, grid_y, x, y, lo, hi, 0.0f, 1.0f);
            }
            const int linked = s->start_link_index;
            if (linked >= 0 && linked < n && linked != i)
            {
                auto* p = segments[(size_t) linked];
                p->x2 = kalb_shape::clamp_point (s->x1, p->x2);
                p->y2 = kalb_shape::clamp_point (s->y1, p->y2);
                p->update_extent();
            }
        }
        if (s->drag_end_point)
        {
            if (free)
            {
                const float level = s->drag_y2 + dy * s->pixel_to_y;
                s->set_XY2_with_limit (grid_x, grid_y, s->drag_x2 + dx * s->pixel_to_x, level, s->end_limits[0],
                                       s->end_limits[1], s->end_limits[2], s->end_limits[3]);
                if (i == n - 1 && link)
                    segments.front()->set_XY1_with_limit (grid_x, grid_y, 0.0f, level, 0.0f, 0.0f, 0.0f, 1.0f);
            }
            else if (! narrow)
            {
                const float b = b0 + dy * s->pixel_to_y;
                float y = kalb_drag_scale_level (s->drag_y2, b0, b);
                if (tilted)
                    y = y + (1.0f - a0) * tilt * y;
                s->set_XY2_with_limit (grid_x, grid_y, 1.0f, y, 1.0f, 1.0f, 0.0f, 1.0f);
            }
        }
        if (s->drag_bend)
        {
            float bx = std::min (1.0f, std::max (0.0f, s->drag_bend_x + dx * s->pixel_to_x));
            float by = std::min (1.0f, std::max (0.0f, s->drag_bend_y + dy * s->pixel_to_y));
            if (grid_x > 1)
            {
                const float ax = kalb_drag_snap (s->x1 + bx * s->width, grid_x, s->x1, s->x2);
                const float lo = std::min (s->y1, s->y2), hi = std::max (s->y1, s->y2);
                const float level = kalb_drag_snap (s->y1 + by * s->height, grid_y > 1 ? grid_y : 0, lo, hi);
                bx = kalb_shape::bend_fraction (ax, s->x1, s->x2);
                by = kalb_shape::bend_fraction (level, s->y1, s->y2);
            }
            s->bend_x = kalb_shape::clamp_bend (bx);
            s->bend_y = kalb_shape::clamp_bend (by);
            bend = { s->bend_x, s->bend_y };
        }
    }
    return bend;
}

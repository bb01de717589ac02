/*
 * Builds the pencils' step pattern and draws it into a shape. The widths and bends go through
 * get_store_shape_from_tool into a stored three-segment shape, which update_from_current_tools
 * turns into step_pattern. Insert_Step draws from step_pattern and reads the widths just to detect
 * an empty pattern, so after a setting changes, update_from_current_tools must run before the next
 * step is drawn. Insert_Step bends and scales a copy of the pattern, which leaves step_pattern as
 * it was.
 */
#include "gui/shape_editor/SHAPE_DRAW_Data.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <cmath>

namespace
{
// The largest cell count of a step grid: the panel's own range.
constexpr int kDrawMaxCells = 64;

float kalb_draw_width (float v)
{
    return std::isfinite (v) ? std::min (1.0f, std::max (0.0f, v)) : 0.0f;
}
} // namespace

SHAPE_DRAW_Data::SHAPE_DRAW_Data()
{
    update_from_current_tools();
}

SHAPE_DRAW_Data::SHAPE_DRAW_Data (const SHAPE_DRAW_Data* source)
{
    if (source != nullptr)
    {
        peak_on_grid = source->peak_on_grid;
        rise_width = source->rise_width;
        rise_bend_x = source->rise_bend_x;
        rise_bend_y = source->rise_bend_y;
        fall_width = source->fall_width;
        fall_bend_x = source->fall_bend_x;
        fall_bend_y = source->fall_bend_y;
        if (source->step_pattern != nullptr)
        {
            step_pattern = std::make_unique<KALB_SHAPE> (source->step_pattern.get());
            return;
        }
    }
    update_from_current_tools();
}

KALB_SHAPE_Store* SHAPE_DRAW_Data::get_store_shape_from_tool (KALB_SHAPE_Store* stored) const
{
    // Ownership passes in and out: the caller must go on with the returned pointer, since the one
    // given may be gone.
    if (stored != nullptr && stored->segments.size() != 3)
    {
        delete stored;
        stored = nullptr;
    }
    if (stored == nullptr)
    {
        stored = new KALB_SHAPE_Store();
        stored->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f));
        stored->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f));
        stored->push_segment (new KALB_SHAPE_SEGMENT_Store (1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f));
    }
    // Widths that fit leave a rest: 0.25 and 0.5 give r = 0.25 and e = 0.75. Larger ones are
    // scaled to fill the cell: 0.9 and 0.6 give r = 0.9 / 1.5 = 0.6 and e = 1. The division is
    // reached with a sum of at least 1, so the divisor cannot be zero.
    const float a = kalb_draw_width (rise_width), b = kalb_draw_width (fall_width);
    float r, e;
    if (a + b < 1.0f)
    {
        r = std::min (a, std::min (1.0f, a + b));
        e = std::min (1.0f, a + b);
    }
    else
    {
        r = std::min (1.0f, std::max (0.0f, a / (a + b)));
        e = 1.0f;
    }
    auto* rise = stored->segments[0];
    auto* fall = stored->segments[1];
    auto* rest = stored->segments[2];
    rise->x1 = 0.0f;
    rise->x2 = r;
    rise->xc = kalb_shape::clamp_bend (rise_bend_x);
    rise->yc = kalb_shape::clamp_bend (rise_bend_y);
    fall->x1 = r;
    fall->x2 = e;
    fall->xc = kalb_shape::clamp_bend (fall_bend_x);
    fall->yc = kalb_shape::clamp_bend (fall_bend_y);
    rest->x1 = e;
    rest->x2 = 1.0f;
    rest->xc = rest->yc = 0.5f;
    return stored;
}

void SHAPE_DRAW_Data::update_from_current_tools()
{
    std::unique_ptr<KALB_SHAPE_Store> stored (get_store_shape_from_tool (nullptr));
    if (step_pattern == nullptr)
        step_pattern = std::make_unique<KALB_SHAPE>();
    stored->update_to_SHAPE (step_pattern.get());
}

void SHAPE_DRAW_Data::Insert_Step (int step, float level, float rise_dx, float rise_dy, float fall_dx, float fall_dy,
                                   fast_Bezier* table, float repeats, float level_step, KALB_SHAPE* shape, int grid)
{
    // Two segments are the least the code below can use, as it takes segments 0 and 1 without
    // asking; the third is checked for where it is needed.
    if (shape == nullptr || shape->segments.empty() || step_pattern == nullptr || step_pattern->count() < 2
        || ! std::isfinite (level))
        return;
    KALB_SHAPE p (step_pattern.get());
    const int cells = std::max (2, std::min (grid, kDrawMaxCells));
    // The index is limited with the cell count actually drawn, so no step lands at x >= 1.
    step = std::min (cells - 1, std::max (0, step));
    float u = (float) step / (float) cells;
    float t = (float) (step + 1) / (float) cells;
    level = std::min (1.0f, std::max (0.0f, level));

    if (kalb_draw_width (rise_width) + kalb_draw_width (fall_width) <= 0.0f)
    {
        shape->draw_step_H (u, t, level, table);
        return;
    }

    auto* rise = p.segments[0];
    auto* fall = p.segments[1];
    // An offset of 0.5 leaves the bend as it is, and 0.7 adds 0.2. A negative value in either
    // direction switches off both for that segment.
    if (rise_dx >= 0.0f && rise_dy >= 0.0f)
    {
        rise->bend_x = kalb_shape::clamp_bend (rise_dx - 0.5f + rise->bend_x);
        rise->bend_y = kalb_shape::clamp_bend (rise_dy - 0.5f + rise->bend_y);
    }
    if (fall_dx >= 0.0f && fall_dy >= 0.0f)
    {
        fall->bend_x = kalb_shape::clamp_bend (fall_dx - 0.5f + fall->bend_x);
        fall->bend_y = kalb_shape::clamp_bend (fall_dy - 0.5f + fall->bend_y);
    }
    auto set_peak = [&] (float peak) {
        rise->y2 = peak;
        fall->y1 = peak;
        rise->update_box();
        fall->update_box();
    };
    set_peak (level);

    if (peak_on_grid)
    {
        const float w = rise->x2 / (float) cells;
        u -= w;
        t -= w;
        if (u < 0.0f && t < 0.0f)
            return;
        if (t > 1.0f)
        {
            u -= 1.0f;
            t -= 1.0f;
        }
        // With the peak on the first grid line the rise lies before 0, so it wraps to the shape's
        // end. With 4 cells and a rise of 0.25, step 0 has u = -0.0625: the rise fills 0.9375..1,
        // and the fall and rest start at 0. A wrapped step is drawn once, whatever repeats says.
        if (u < 0.0f)
        {
            KALB_SHAPE r1;
            auto* r = new KALB_SHAPE_SEGMENT (rise, false, false);
            r->x2 = 1.0f;
            r->update_box();
            r1.push_segment (r);
            shape->Chop_Segment (u + 1.0f, table);
            shape->insert_shape_STEP_no_repare (&r1, u + 1.0f, 1.0f, true);
            shape->Repare_in_case_lot_of_point_mess (false);

            if (p.count() < 3)
                return;
            KALB_SHAPE r2;
            auto* f = new KALB_SHAPE_SEGMENT (fall, false, false);
            auto* rest = new KALB_SHAPE_SEGMENT (p.segments[2], false, false);
            const float shift = f->x1;
            f->x1 -= shift;
            f->x2 -= shift;
            rest->x1 -= shift;
            rest->x2 -= shift;
            // A rise as wide as the cell leaves nothing after the shift, and e would be a zero
            // divisor. The two segments are not in r2 yet, so they are freed by hand.
            if (rest->x2 <= 0.0f)
            {
                delete f;
                delete rest;
                return;
            }
            const float e = rest->x2;
            rest->x2 = 1.0f;
            const float middle = f->x2 / e;
            f->x2 = middle;
            rest->x1 = middle;
            f->update_box();
            rest->update_box();
            r2.push_segment (f);
            r2.push_segment (rest);
            const float end = (e + 0.00001f) / (float) cells;
            shape->Chop_Segment (end, table);
            shape->insert_shape_STEP_no_repare (&r2, 0.0f, end, true);
            shape->Repare_in_case_lot_of_point_mess (false);
            return;
        }
    }

    // Written as a negation so that a repeats value that is not a number also draws a single step.
    if (! (repeats >= 2.0f))
    {
        shape->Chop_Segment (u, table);
        shape->Chop_Segment (t, table);
        shape->insert_shape_STEP_no_repare (&p, u, t, true);
        shape->Repare_in_case_lot_of_point_mess (false);
        return;
    }
    // More teeth than cells of the finest grid cannot be told apart.
    const int k = (int) std::min ((float) kDrawMaxCells, std::floor (repeats));
    const float part = (t - u) / (float) k;
    const float rise_step = std::isfinite (level_step) ? level_step : 0.0f;
    for (int i = 0; i < k; ++i)
    {
        const float a = u + part * (float) i;
        // The last tooth ends at t itself, so rounding in part cannot leave a gap at the cell's
        // edge.
        const float b = i == k - 1 ? t : u + part * (float) (i + 1);
        shape->Chop_Segment (a, table);
        shape->Chop_Segment (b, table);
        set_peak (level);
        shape->insert_shape_STEP_no_repare (&p, a, b, true);
        shape->Repare_in_case_lot_of_point_mess (false);
        // The limit applies after each tooth: from 0.8 with a step of 0.15 the peaks are 0.8,
        // 0.95, 1 and 1.
        level = std::min (1.0f, std::max (0.0f, level + rise_step));
    }
}

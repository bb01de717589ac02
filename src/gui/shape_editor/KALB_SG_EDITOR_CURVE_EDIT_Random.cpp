/*
 * Makes a random shape, either by shuffling the existing segments or by drawing a new row of
 * pencil steps that may then be smoothed, shifted and stretched. Randomize borrows the editor's
 * grid, the step pencil's settings and the smoothing counter while it works. Grid and pencil are
 * put back afterwards, while the counter is reset to -1. The generator's rate can replace the step
 * count for the run through grid_from_rate. Its smoothing goes through Global_Functions_ONLY_01,
 * which can itself call Randomize for other function numbers.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"

#include "modulation/SG.h"
#include "modulation/SG_Data.h"

#include <algorithm>
#include <cmath>

namespace kalb_curve_random
{
// Step counts of the rate's bar multiples 0..24 in the two synced positions of the Sync port.
constexpr int kRateSteps[25] = { 64, 64, 48, 32, 24, 24, 24, 8, 8, 6, 8, 8, 4, 4, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 };

// The step count the generator's rate asks for, or 0 when its Sync port keeps the grid.
int grid_from_rate (const SG* sg)
{
    if (sg == nullptr || sg->data == nullptr)
        return 0;
    const float sync = sg->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC];
    const float rate = sg->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE];
    // The comparison also refuses NaN, and the rate must be finite because both are converted to
    // int below.
    if (! (sync > 0.0f && sync < 1.0f) || ! std::isfinite (rate))
        return 0;
    // Rounds to the nearest ninth: a sync of 0.25 gives (0.25 + 0.0556) * 9 = 2.75, so position 2.
    const int position = std::min (9, std::max (0, (int) std::floor ((sync + 1.0f / 18.0f) * 9.0f)));
    if (position != 2 && position != 3)
        return 0;
    if (rate >= 1.0f)
        return 2;
    if (rate <= 0.0f)
        return 64;
    // Rounds to the nearest of 24 parts: a rate of 0.1 gives 2.9, so entry 2 and 48 steps, and 0.5
    // gives entry 12 and 4 steps.
    const int d = (int) std::floor ((rate + 1.0f / 48.0f) * 24.0f);
    return d < 0 ? 64 : kRateSteps[std::min (24, d)];
}

void highlight (KALB_SHAPE* target)
{
    for (auto* s : target->segments)
        s->glow_start = s->glow_end = 1.0f;
}
} // namespace kalb_curve_random

// Kind 0 shuffles, 1 draws steps and smooths them, 2 draws steps in a random style and 3 picks one
// of these. Other kinds leave the shape alone.
void KALB_SG_EDITOR_CURVE_EDIT::Randomize (KALB_SHAPE* target, int kind)
{
    using namespace kalb_curve_random;
    if (target == nullptr || kind < 0 || kind > 3)
        return;
    if (kind == 3)
    {
        // Only this kind reseeds from the clock. Two draws are discarded and the third replaces
        // kind with 0, 1 or 2, so the code below never sees 3.
        seed_randoms_from_clock();
        randoms[0].nextInt (3);
        randoms[0].nextInt (3);
        kind = randoms[0].nextInt (3);
    }

    // The grid is changed for this run only, so each way out from here on must restore it.
    const int saved_grid = grid_x;
    if (const int steps = grid_from_rate (sg); steps > 0)
        grid_x = steps;

    if (kind == 0)
    {
        KALB_SHAPE copy (target);
        const int n = copy.count();
        std::vector<int> order ((size_t) n);
        for (int i = 0; i < n; ++i)
            order[(size_t) i] = i;
        // The check on n keeps nextInt from being asked for a number below zero segments.
        for (int k = 0; n > 0 && k < 20 * n; ++k)
        {
            const int a = randoms[0].nextInt (n);
            const int b = randoms[0].nextInt (n);
            std::swap (order[(size_t) a], order[(size_t) b]);
        }
        target->clear_segments();
        float x = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            auto* s = new KALB_SHAPE_SEGMENT (copy.segments[(size_t) order[(size_t) k]], false, false);
            const float w = s->width;
            s->x1 = kalb_shape::clamp_point (x, 0.0f);
            // The last segment ends at exactly 1, so rounding in the summed widths leaves no gap.
            // Widths 0.25, 0.5, 0.25 in the order 1, 0, 2 start at 0, 0.5 and 0.75.
            s->x2 = k == n - 1 ? 1.0f : kalb_shape::clamp_point (x + w, 1.0f);
            s->update_box();
            x += s->width;
            target->push_segment (s);
        }
        target->Repare_in_case_lot_of_point_mess (false);
        grid_x = saved_grid;
        return;
    }

    // Kinds 1 and 2: a new sequence of pencil steps.
    if (randoms[0].nextInt (10) > 7)
        grid_x *= 2;
    // At most 64 steps: the step pencil has no more cells, and further steps would land beyond x = 1.
    grid_x = std::min (kMaxGrid, std::max (kMinGrid, grid_x));
    // The style selects the seed and generator as well as the look. Kind 1 always uses 2; for kind
    // 2 about half the draws give 3 and the rest are shared between 0, 1 and 2.
    int style = 2;
    if (kind == 2)
    {
        const float f = randoms[2].nextFloat();
        style = f <= 0.5f ? 3 : f <= 0.67f ? 0 : f <= 0.83f ? 1 : 2;
    }

    if (shape_draw != nullptr)
    {
        target->clear_segments();
        target->push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f));
        const bool saved_peak = shape_draw->peak_on_grid;
        const float saved_rise = shape_draw->rise_width, saved_fall = shape_draw->fall_width;
        shape_draw->peak_on_grid = true;
        // Each run moves the style on to its next seed. The steps follow from that seed, so
        // adding, removing or reordering draws below changes the shapes it yields.
        random_seeds[style] += 1;
        auto& r = randoms[style];
        r.setSeed (random_seeds[style]);
        const bool ramps = style >= 2;
        // A ramp cell can hold several teeth, so the number of cells is halved, 16 to 8, but never
        // below 2.
        if (ramps)
            grid_x = grid_x < 4 ? 2 : grid_x / 2;
        if (style == 1 || style == 2)
        {
            r.nextFloat();
            const float f = r.nextFloat();
            shape_draw->fall_width = 1.0f;
            // The fourth power favours steep rises: 0.5 becomes 0.0625.
            shape_draw->rise_width = std::min (1.0f, f * f * f * f);
            shape_draw->update_from_current_tools();
        }

        bool carried = false;
        float carry = 0.0f;
        for (int i = 0; i < grid_x; ++i)
        {
            float level = r.nextFloat();
            // Snaps to the nearest level line: 0.4 with 8 lines gives floor (3.7) = 3, so 0.375.
            if (grid_snap)
                level = std::min ((float) grid_y, std::max (0.0f, std::floor (level * (float) grid_y + 0.5f))) / (float) grid_y;
            const float v = r.nextFloat();
            if (v > (ramps ? 0.82f : 0.5f))
                level = 0.0f;
            float offsets[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
            if (style >= 1)
                for (auto& o : offsets)
                    o = r.nextFloat();
            // Overrides the drawn level, snapped or zeroed, so the cell starts where the previous
            // row of teeth ended.
            if (carried)
                level = std::min (1.0f, carry);
            float teeth = 1.0f, level_step = 0.0f;
            carried = false;
            if (ramps)
            {
                const float g = r.nextFloat();
                // Gives 1 to 5 teeth: g = 0.5 makes q = 2.025 and two teeth. Dividing by q limits
                // the whole climb to half the height; h = 0.9 steps by about 0.198, so a level of
                // 0.3 carries on at about 0.695.
                const float q = g * g * 4.1f + 1.0f;
                teeth = std::floor (q);
                const float h = r.nextFloat();
                level_step = (h - 0.5f) / q;
                if (teeth > 1.0f)
                {
                    carry = std::min (1.0f, std::max (0.0f, level + level_step * teeth));
                    carried = true;
                }
            }
            shape_draw->Insert_Step (i, level, offsets[0], offsets[1], offsets[2], offsets[3], bezier, teeth, level_step,
                                     target, grid_x);
        }

        shape_draw->peak_on_grid = saved_peak;
        shape_draw->rise_width = saved_rise;
        shape_draw->fall_width = saved_fall;
        shape_draw->update_from_current_tools();
        // Flat neighbours at one level become one segment.
        for (bool joined = true; joined && target->count() >= 2;)
        {
            joined = false;
            for (int i = 0; i + 1 < target->count(); ++i)
            {
                const auto* a = target->segments[(size_t) i];
                const auto* b = target->segments[(size_t) i + 1];
                if (a->y1 == a->y2 && b->y1 == b->y2 && a->y2 == b->y1)
                {
                    target->remove_point_X1 (i + 1);
                    joined = true;
                    // The removal changes the list, so the scan starts over until a pass finds no
                    // pair.
                    break;
                }
            }
        }
    }

    if (kind == 1)
    {
        // Smooths 7 to 15 times, each pass on a coarser grid, because smooth_shape reads its cell
        // count from function_repeat.
        const int runs = randoms[1].nextInt (9) + 6;
        for (int run = 0; run <= runs; ++run)
        {
            function_repeat = run;
            Global_Functions_ONLY_01 (target, 1);
        }
        const int count = target->count();
        // The sign gives the direction and the size the number of shifts. With 10 segments r1 lies
        // between -5 and 4: -5 makes 7 shifts one way, 4 makes 6 the other way and 0 none.
        const int r1 = count > 0 ? randoms[1].nextInt (count) - count / 2 : 0;
        const int rolls = r1 < 0 ? 2 - r1 : r1 > 0 ? r1 + 2 : 0;
        for (int k = 0; k < rolls; ++k)
        {
            target->Repare_in_case_lot_of_point_mess (false);
            target->do_Shift (r1 > 0);
            highlight (target);
            segment_glow_pending = true;
        }
        function_repeat = -1;
    }

    bool stretch = true;
    // In about two runs of ten the shape is stretched regardless; otherwise only when its highest
    // level is below 0.15 and it would be nearly flat.
    if (randoms[0].nextInt (10) < 8)
    {
        float lo = 1.0f, hi = 0.0f;
        for (const auto* s : target->segments)
        {
            lo = std::min ({ lo, s->y1, s->y2 });
            hi = std::max ({ hi, s->y1, s->y2 });
        }
        stretch = hi >= lo && hi < 0.15f;
    }
    if (stretch)
    {
        target->Repare_in_case_lot_of_point_mess (false);
        target->function_Normalize (0.0f, 1.0f);
        highlight (target);
        segment_glow_pending = true;
    }
    grid_x = saved_grid;
}

/*
 * Applies a numbered editing function to a shape, either over its whole width or inside the range
 * marked by selected points or a block. Global_Functions stores an undo copy, works out the range,
 * cuts it out as a piece, has the piece changed as if it were a full shape and inserts it back.
 * Global_Functions_ONLY_01 makes the change on whatever shape it is given, and smooth_shape does
 * its smoothing. With tools 2 and 3 the random functions go to run_step_random instead, which
 * draws one step per grid cell. Both routes need the undo copy stored first, since a result with
 * too many segments is restored from it.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <cmath>

namespace kalb_curve_functions
{
// Resampling grids of SMOOTH, by the stacking counter: each further press smooths coarser.
constexpr int kSmoothGrid[17] = { 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32, 24, 16, 12, 8 };
// An angle change below this (radians) between neighbouring resampled segments is no key point.
constexpr float kKeyAngle = 0.02f;

// Inside the open-left unit range: every segment but the one starting at x = 0.
bool inner_segment (const KALB_SHAPE_SEGMENT* s) { return 0.0f < s->x1 && s->x1 <= 1.0f && 0.0f < s->x2 && s->x2 <= 1.0f; }

// The shape resampled on `cells` grid cells through the stored form, then repaired.
void resample (KALB_SHAPE* target, int cells, fast_Bezier* table)
{
    // The stored form does the chopping on its own data, so the target changes only when
    // update_to_SHAPE writes the result back.
    KALB_SHAPE_Store stored (target);
    stored.chop_on_grid (cells, table);
    stored.update_to_SHAPE (target);
    target->Repare_in_case_lot_of_point_mess (false);
}

void level_range (const KALB_SHAPE* target, float& lo, float& hi)
{
    // The limits start crossed, so an empty shape leaves lo above hi, which callers can test for.
    lo = 1.0f, hi = 0.0f;
    for (const auto* s : target->segments)
    {
        lo = std::min ({ lo, s->y1, s->y2 });
        hi = std::max ({ hi, s->y1, s->y2 });
    }
}

void glow_all (KALB_SHAPE* target)
{
    for (auto* s : target->segments)
        s->glow_start = s->glow_end = 1.0f;
}
} // namespace kalb_curve_functions

void KALB_SG_EDITOR_CURVE_EDIT::Global_Functions (KALB_SHAPE* target, int n)
{
    using namespace kalb_curve_functions;
    if (target == nullptr)
        return;
    // The copy is taken before the first repair, so undo returns the shape as it was found.
    history.AddPrevValue (new KALB_SHAPE (target));
    post_to_frame (5046);
    target->Repare_in_case_lot_of_point_mess (false);

    // This route does its own limit check, repair and redraw request, so nothing after the return
    // is needed for it.
    if (n >= 8 && n <= 11 && (tool == 2 || tool == 3))
    {
        run_step_random (target, n);
        return;
    }

    // The range: the selected points, the block, or the whole shape.
    auto count_selected = [&] (float& lo, float& hi) {
        // A point is the start of a segment, so the end of the last segment has to be counted
        // separately. With no selected point the limits stay crossed at 1 and 0, and the caller
        // has to replace them.
        int c = 0;
        lo = 1.0f, hi = 0.0f;
        for (const auto* s : target->segments)
            if (s->selected_start)
                ++c, lo = std::min (lo, s->x1), hi = std::max (hi, s->x1);
        if (! target->segments.empty() && target->segments.back()->selected_end)
            ++c, lo = std::min (lo, target->segments.back()->x2), hi = std::max (hi, target->segments.back()->x2);
        return c;
    };
    float lo = 0.0f, hi = 1.0f;
    int selected = count_selected (lo, hi);
    // A single point spans no range, so it counts as the whole width, just as no point does.
    if (selected <= 1)
        lo = 0.0f, hi = 1.0f;
    bool nothing = selected == 0;
    bool all = selected == target->count();
    // A block takes precedence over the extent of the selected points. A block of zero width
    // stands for the whole width.
    if (block_mode)
    {
        lo = kalb_shape::clamp_point (sel_start, 0.0f);
        hi = kalb_shape::clamp_point (sel_end, 1.0f);
        nothing = all = false;
        if (sel_start == sel_end)
            lo = 0.0f, hi = 1.0f;
    }
    if (selected == 0 && lo < hi)
    {
        // With no selected point, both edges get a point of their own and the points in between
        // are selected. The rectangle is 0.0001 larger on each side so that points exactly on an
        // edge are caught: a range of 0.25 to 0.5 selects from 0.2499 to 0.5001.
        target->Chop_Segment (lo, bezier);
        target->Chop_Segment (hi, bezier);
        target->Selection_Point_Select ({ lo - 0.0001f, -0.0001f, hi - lo + 0.0002f, 1.0002f }, ! block_mode, false);
        float a = 0.0f, b = 1.0f;
        selected = count_selected (a, b);
        if (selected == 0)
            nothing = true;
        // The range shrinks to the points really found; with one point or none, the earlier limits
        // stay.
        if (selected > 1)
            lo = a, hi = b;
        if (selected == target->count())
            all = true;
    }

    // Both edges need a point before a piece is taken out or put in, otherwise a segment would
    // straddle the border of the range.
    auto cut_range = [&] (KALB_SHAPE* s) {
        s->Chop_Segment (lo, bezier);
        s->Chop_Segment (hi, bezier);
    };
    auto insert_piece = [&] (const KALB_SHAPE& piece, int repairs) {
        target->insert_shape_STEP_no_repare (&piece, lo, hi, true);
        for (int i = 0; i < repairs; ++i)
            target->Repare_in_case_lot_of_point_mess (false);
        segment_glow_pending = true;
    };

    if ((n == 12 || n == 13) && is_shift_down())
    {
        // With shift held the shape moves by one grid cell instead, whatever the selection: 16
        // cells give an amount of -0.0625 for function 12 and 0.0625 for 13.
        Global_Functions_Shift (target, (n == 12 ? -1.0f : 1.0f) / (float) grid_x);
        target->Repare_in_case_lot_of_point_mess (false);
        target->SIMPLIFY (0.0f, 1.0f, function_repeat, true);
    }
    else if (nothing || all)
        Global_Functions_ONLY_01 (target, n);
    else if (lo < hi && selected > 0)
    {
        // Set by the constructor that copies the range; a piece is inserted only when it reports
        // success.
        bool ok = false;
        if (n == 1)
        {
            cut_range (target);
            // The levels at the edges are read before smoothing moves them. The right one is taken
            // just inside the range, so a jump at hi does not supply the level from beyond it.
            const float a = target->get_value_at_X_Position (lo, bezier);
            const float b = target->get_value_at_X_Position (hi - 0.00001f, bezier);
            KALB_SHAPE piece (target, lo, hi, ok);
            if (ok)
            {
                Global_Functions_ONLY_01 (&piece, 1);
                if (! piece.segments.empty())
                {
                    // The smoothed part is bent back to the levels at both edges of the range.
                    const float d0 = a - piece.segments.front()->y1;
                    const float d1 = b - piece.segments.back()->y2;
                    for (auto* s : piece.segments)
                    {
                        // The error at each edge is spread linearly over the piece, whose own x
                        // runs from 0 to 1. With d0 = 0.1 and d1 = -0.1, a point at x = 0.25 moves
                        // by 0.75 * 0.1 - 0.25 * 0.1 = 0.05, while the two ends land exactly on a
                        // and b.
                        s->y1 = kalb_shape::clamp_point (s->y1 + s->x1 * d1 + (1.0f - s->x1) * d0, s->y1);
                        s->y2 = kalb_shape::clamp_point (s->y2 + s->x2 * d1 + (1.0f - s->x2) * d0, s->y2);
                        s->update_box();
                    }
                }
                insert_piece (piece, 2);
            }
        }
        else if (n >= 8 && n <= 11)
        {
            // The random shape is made over the full width on a copy, and only the range is taken
            // from it. Steps therefore keep their full-width grid: with 16 steps, a range of 0.25
            // to 0.5 receives four, not sixteen squeezed together.
            KALB_SHAPE whole (target);
            cut_range (&whole);
            Randomize (&whole, n - 8);
            KALB_SHAPE piece (&whole, lo, hi, ok);
            if (ok)
            {
                cut_range (target);
                insert_piece (piece, 1);
            }
        }
        else if (n == 14)
        {
            // Chopping also runs on a full-width copy, so the cuts fall on the grid of the whole
            // shape and not on a grid scaled to the range.
            KALB_SHAPE whole (target);
            cut_range (&whole);
            KALB_SHAPE_Store stored (&whole);
            stored.chop_on_grid_keep_vertical (grid_x, bezier);
            stored.update_to_SHAPE (&whole);
            KALB_SHAPE piece (&whole, lo, hi, ok);
            if (ok)
            {
                cut_range (target);
                insert_piece (piece, 1);
            }
        }
        else if (n == 15)
            target->SIMPLIFY (lo, hi, 0, false);
        else
        {
            // The remaining functions treat the piece as a complete shape, so reversing, for
            // example, mirrors the range within its own borders.
            cut_range (target);
            KALB_SHAPE piece (target, lo, hi, ok);
            if (ok)
            {
                Global_Functions_ONLY_01 (&piece, n);
                insert_piece (piece, 2);
            }
        }
    }

    // A result over the segment limit is taken back; the undo copy stays as the step's record.
    if (target->count() > kalb_shape::kMaxSegments && history.peek_undo() != nullptr)
        target->copy_from (history.peek_undo());

    Reselect();
    glow_pending = true;
    target->Repare_in_case_lot_of_point_mess (false);
    for (int layer = 5; layer <= 9; ++layer)
        layer_dirty[layer] = true;
    post_to_frame (5005);
    for (auto* s : target->segments)
    {
        // This replaces the glow set while the piece was changed, so that only points inside the
        // range light up, its edges included.
        s->glow_start = lo <= s->x1 && s->x1 <= hi ? 1.0f : 0.0f;
        s->glow_end = lo <= s->x2 && s->x2 <= hi ? 1.0f : 0.0f;
    }
    segment_glow_pending = true;
    Generate_Move_All_Select_Grid (false);
}

// Draws a random step into each grid cell with the step pencil, borrowing the pencil's bend values
// and giving them back at the end. The caller must have stored the undo copy already. Without a
// pencil the loop does not run and the shape is only repaired.
void KALB_SG_EDITOR_CURVE_EDIT::run_step_random (KALB_SHAPE* target, int n)
{
    auto& random = get_step_random();
    const bool shift = is_shift_down();
    const float saved_bend[2] = { pencil_bend[0], pencil_bend[1] };
    for (int i = 0; i < grid_x && shape_draw != nullptr; ++i)
    {
        const float level = random.nextFloat();
        // Function 8 keeps the user's bend throughout, 9 changes it in about one cell of three, 10
        // in about half and 11 in each cell.
        const bool new_bend = n == 11 || (n == 9 && random.nextInt() % 3 == 0) || (n == 10 && random.nextInt() % 2 == 0);
        if (new_bend)
        {
            pencil_bend[0] = random.nextFloat();
            pencil_bend[1] = random.nextFloat();
        }
        else
        {
            // Goes back to the user's bend, so a random one does not carry over into the following
            // cells.
            pencil_bend[0] = saved_bend[0];
            pencil_bend[1] = saved_bend[1];
        }
        // Normally tool 3 rises and tool 2 falls; with shift each cell decides by chance.
        // Comparing with zero also works for odd negative numbers, whose remainder is -1.
        const bool rising = shift ? (random.nextInt() % 2 != 0) : tool == 3;
        shape_draw->rise_width = rising ? 1.0f : 0.0f;
        shape_draw->fall_width = rising ? 0.0f : 1.0f;
        shape_draw->update_from_current_tools();
        // A rising step takes its bend in the first pair, mirrored as 1 - bend, and a falling one
        // in the second pair unmirrored. The pair of the side with zero width is filled with -1.
        if (rising)
            shape_draw->Insert_Step (i, level, 1.0f - pencil_bend[0], 1.0f - pencil_bend[1], -1.0f, -1.0f, bezier, 1.0f, 0.0f,
                                     target, grid_x);
        else
            shape_draw->Insert_Step (i, level, -1.0f, -1.0f, pencil_bend[0], pencil_bend[1], bezier, 1.0f, 0.0f, target, grid_x);
    }
    pencil_bend[0] = saved_bend[0];
    pencil_bend[1] = saved_bend[1];
    if (target->count() > kalb_shape::kMaxSegments && history.peek_undo() != nullptr)
        target->copy_from (history.peek_undo());
    target->Repare_in_case_lot_of_point_mess (false);
    for (int layer = 5; layer <= 9; ++layer)
        layer_dirty[layer] = true;
    post_to_frame (5005);
}

// Runs one function over all of the given shape, which may be the edited one, a cut-out piece or a
// working copy. It stores no undo copy, so callers have to. Function 15 and unknown numbers return
// without touching the glow.
void KALB_SG_EDITOR_CURVE_EDIT::Global_Functions_ONLY_01 (KALB_SHAPE* target, int n)
{
    using namespace kalb_curve_functions;
    if (target == nullptr)
        return;
    target->Repare_in_case_lot_of_point_mess (false);
    switch (n)
    {
        case 1: smooth_shape (target); break;
        case 2:
        case 3: target->function_DIV (bezier); break;
        case 4: target->function_Normalize (0.0f, 1.0f); break;
        case 5:
            // Two copies double the count, so 256 segments become about 512; a larger shape is
            // left as it is.
            if (target->count() <= 256)
            {
                // Copied before the chop, so both halves receive the original shape and the second
                // insertion does not pick up the first.
                KALB_SHAPE copy (target);
                target->Chop_Segment (0.5f, bezier);
                target->insert_shape_STEP_no_repare (&copy, 0.0f, 0.5f, true);
                target->Repare_in_case_lot_of_point_mess (false);
                target->insert_shape_STEP_no_repare (&copy, 1.0f, 0.5f, true);
                target->Repare_in_case_lot_of_point_mess (false);
            }
            break;
        case 6:
            // Reversing the list keeps it ascending in x once each segment is mirrored. A segment
            // from 0.25 to 0.5 rising from 0.2 to 0.8 becomes one from 0.5 to 0.75 falling from
            // 0.8 to 0.2, and its bend is then measured from the other end.
            std::reverse (target->segments.begin(), target->segments.end());
            for (auto* s : target->segments)
            {
                const float x1 = s->x1, y1 = s->y1;
                s->x1 = 1.0f - s->x2;
                s->x2 = 1.0f - x1;
                s->y1 = s->y2;
                s->y2 = y1;
                s->bend_x = 1.0f - s->bend_x;
                s->bend_y = 1.0f - s->bend_y;
                s->update_box();
            }
            break;
        case 7:
            for (auto* s : target->segments)
            {
                // Only the levels are mirrored, 0.3 becoming 0.7; the bend is kept because it
                // moves with the two end points.
                s->y1 = kalb_shape::clamp_point (1.0f - s->y1, s->y1);
                s->y2 = kalb_shape::clamp_point (1.0f - s->y2, s->y2);
                s->update_box();
            }
            break;
        case 8:
        case 9:
        case 10:
        case 11: Randomize (target, n - 8); break;
        case 12:
        case 13: target->do_Shift (n == 13); break;
        case 14:
        {
            KALB_SHAPE_Store stored (target);
            stored.chop_on_grid_keep_vertical (grid_x, bezier);
            stored.update_to_SHAPE (target);
            break;
        }
        case 15: target->SIMPLIFY (0.0f, 1.0f, function_repeat, true); return;
        default: return;
    }
    glow_all (target);
    segment_glow_pending = true;
}

// Replaces corners by the middles of their neighbouring segments, resamples the result and then
// fits as few bent segments as the remaining key points allow. The steps depend on their order,
// and segment pointers change owner between lists on the way.
void KALB_SG_EDITOR_CURVE_EDIT::smooth_shape (KALB_SHAPE* target)
{
    using namespace kalb_curve_functions;
    if (target->segments.empty())
        return;
    // The counter is clamped to the table: 4 gives 128 cells, -1 gives 256 and anything above 16
    // gives 8.
    const int cells = kSmoothGrid[std::min (16, std::max (0, function_repeat))];

    // 1. The level range the result is stretched back to.
    float lo = 0.0f, hi = 1.0f;
    // Smoothing pulls peaks and valleys together, so the old extent is noted now: a shape between
    // 0.2 and 0.7 returns to those levels in the last step.
    level_range (target, lo, hi);
    if (hi < lo || (lo <= 0.0f && hi >= 1.0f))
        lo = 0.0f, hi = 1.0f;

    // 2. Resample.
    resample (target, cells, bezier);
    target->Repare_in_case_lot_of_point_mess (false);

    // 3. A point on the curve near the middle of every inner segment. Each segment is split on
    // its own and the halves are collected into one new list: splitting in place would rebuild
    // the whole list once per segment.
    {
        std::vector<KALB_SHAPE_SEGMENT*> split;
        split.reserve (target->segments.size() * 2);
        KALB_SHAPE one;
        for (auto* s : target->segments)
        {
            if (! inner_segment (s))
            {
                split.push_back (s);
                continue;
            }
            one.clear_segments();
            one.push_segment (new KALB_SHAPE_SEGMENT (s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2));
            one.insert_point_in_segment (0, (s->x1 + s->x2) * 0.5f, (s->y1 + s->y2) * 0.5f, false);
            for (auto* half : one.segments)
                split.push_back (half);
            // The halves now belong to split, so only the pointers are dropped here; the segment
            // they replace is freed next.
            one.segments.clear();
            delete s;
        }
        target->segments.swap (split);
    }

    // 4. Every second inner segment goes, counted from the end.
    bool mark = false;
    for (auto* s : target->segments)
        s->delete_mark = false;
    // Marking starts with false, so the last inner segment stays and the one before it goes. For
    // halves 1a 1b 2a 2b, 2b and 1b stay: the middles survive and the old corners disappear. Index
    // 0 is never marked.
    for (int i = target->count() - 1; i >= 1; --i)
    {
        auto* s = target->segments[(size_t) i];
        if (inner_segment (s))
        {
            s->delete_mark = mark;
            mark = ! mark;
        }
    }
    std::vector<KALB_SHAPE_SEGMENT*> kept;
    kept.reserve (target->segments.size());
    for (auto* s : target->segments)
    {
        if (s->delete_mark)
            delete s;
        else
            kept.push_back (s);
    }
    target->segments.swap (kept);

    // 5. Close the gaps: an inner segment ends where the next starts.
    for (size_t i = 0; i + 1 < target->segments.size(); ++i)
    {
        auto* s = target->segments[i];
        const auto* t = target->segments[i + 1];
        if (inner_segment (s) && (s->x2 != t->x1 || s->y2 != t->y1))
        {
            // The end moves over the deleted half. A segment ending at 0.5 whose successor now
            // starts at 0.625 is stretched to 0.625, which cuts the corner that lay at 0.5.
            s->x2 = kalb_shape::clamp_point (t->x1, s->x2);
            s->y2 = kalb_shape::clamp_point (t->y1, s->y2);
            s->update_box();
        }
    }

    // 6.
    target->Clean_Segment();
    // The points next to the two ends go as well, but only when more than five segments are left.
    if (target->count() > 5)
    {
        target->remove_point_X1 (target->count() - 1);
        target->remove_point_X1 (1);
    }
    target->Clean_Segment();
    target->clear_selection();

    // 7.
    resample (target, cells, bezier);

    // 8. Key points: corners, peaks and valleys of the resampled shape.
    const int n = target->count();
    // Without segments there would be no first and last key to set below.
    if (n == 0)
        return;
    std::vector<char> key ((size_t) n, 0);
    auto angle = [&] (int i) {
        const auto* s = target->segments[(size_t) i];
        // atan2 also gives a right angle for a vertical segment, where dividing by a zero width
        // would fail.
        return std::atan2 (s->height, s->width);
    };
    // For equal widths of 0.01, heights of 0.01 and 0.0098 differ by about 0.010 radians and make
    // no key; 0.01 and 0.009 differ by about 0.053 and do.
    for (int i = 1; i < n; ++i)
        key[(size_t) i] = std::fabs (angle (i) - angle (i - 1)) >= kKeyAngle ? 1 : 0;
    for (int i = 0; i + 1 < n; ++i)
    {
        const auto* f = target->segments[(size_t) i];
        const auto* g = target->segments[(size_t) i + 1];
        // The key belongs to the point shared by f and g. Equal levels count as turning points, so
        // the edge of a plateau becomes a key, and so would the inside of a flat run; the next
        // test takes those out again.
        if ((f->y1 <= f->y2 && f->y2 >= g->y2) || (f->y1 >= f->y2 && f->y2 <= g->y2))
            key[(size_t) i + 1] = 1;
        if (f->y1 == f->y2 && f->y2 == g->y1 && g->y1 == g->y2)
            key[(size_t) i + 1] = 0;
    }
    // The first key starts the first run, and the last keeps the final segment as a run of its
    // own.
    key.front() = key.back() = 1;

    // 9. One segment per run between key points, bent through the run's middle point.
    std::vector<KALB_SHAPE_SEGMENT*> fresh;
    fresh.reserve ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        if (! key[(size_t) k])
            continue;
        int m = k + 1;
        while (m < n && ! key[(size_t) m])
            ++m;
        auto* c = new KALB_SHAPE_SEGMENT (target->segments[(size_t) k], false, false);
        // A run from k = 0 to m = 4 ends where segment 4 starts and is bent through the start of
        // segment 2. A run of a single segment, and the final one, keep the copied form.
        if (m != n && m != k + 1)
        {
            const auto* end = target->segments[(size_t) m];
            c->x2 = end->x1;
            c->y2 = end->y1;
            c->update_box();
            const auto* middle = target->segments[(size_t) (k + (m - k) / 2)];
            kalb_shape::merge_bend (middle->x1, middle->y1, c->x1, c->y1, c->x2, c->y2, c->bend_x, c->bend_y);
        }
        fresh.push_back (c);
    }
    // The new list holds copies of its own, so the resampled segments can be released before it
    // takes their place.
    target->clear_segments();
    target->segments = std::move (fresh);

    // 10.
    target->function_Normalize (lo, hi);
    target->Repare_in_case_lot_of_point_mess (false);
}

void KALB_SG_EDITOR_CURVE_EDIT::Global_Functions_Shift (KALB_SHAPE* target, float amount)
{
    // Written as a negated range test so that NaN is refused too, along with a full turn of 1 or
    // -1.
    if (target == nullptr || ! (amount < 1.0f && amount > -1.0f))
        return;
    const float d = amount < 0.0f ? -amount : 1.0f - amount;
    bool existed = true;
    target->Chop_Segment_with_index_returned (d, bezier, existed);
    bool ok_a = false, ok_b = false;
    // Both parts are copied before either is written, because the first insertion overwrites some
    // of what the second still needs.
    KALB_SHAPE a (target, 0.0f, d, ok_a), b (target, d, 1.0f, ok_b);
    if (! ok_a || ! ok_b)
        return;
    const float c = 1.0f - d;
    target->insert_shape_STEP_no_repare (&a, c, 1.0f, false);
    target->Repare_in_case_lot_of_point_mess (false);
    target->insert_shape_STEP_no_repare (&b, 0.0f, c, false);
    target->Repare_in_case_lot_of_point_mess (false);
    target->Repare_in_case_lot_of_point_mess (false);
    target->SIMPLIFY (0.0f, 1.0f, function_repeat, true);
}

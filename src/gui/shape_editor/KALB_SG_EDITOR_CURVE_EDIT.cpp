/*
 * Edits the shape on the canvas: it loads a stored shape, brackets changes as gestures, turns
 * pencil movement into grid cells and works out the selection with its snap positions. A gesture
 * runs from begin_gesture() through changes, each followed by keep_step_within_limit(), to
 * end_gesture(), as run_edit() shows. Meanwhile step_start holds the last state within the segment
 * limit. The frame hears of all this through posted codes.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <cmath>

KALB_SG_EDITOR_CURVE_EDIT::KALB_SG_EDITOR_CURVE_EDIT() : shape_draw (std::make_unique<SHAPE_DRAW_Data>())
{
    juce::Random seeder;
    seeder.setSeedRandomly();
    for (int i = 0; i < 4; ++i)
    {
        // The seeds, 0 to 999998, are kept beside the generators, so a sequence can be started
        // again from its seed.
        random_seeds[i] = seeder.nextInt (999999);
        randoms[i].setSeed (random_seeds[i]);
    }
}

void KALB_SG_EDITOR_CURVE_EDIT::set_hover_help (int code)
{
    if (hover_help == code)
        return;
    // Stored before posting, because the frame reads the code from here when the message arrives.
    hover_help = code;
    post_to_frame (5101);
}

KALB_SG_EDITOR_CURVE_EDIT::~KALB_SG_EDITOR_CURVE_EDIT()
{
    history.Clear();
}

void KALB_SG_EDITOR_CURVE_EDIT::set_grid (int x, int y)
{
    grid_x = std::min (kMaxGrid, std::max (kMinGrid, x));
    grid_y = std::min (kMaxGrid, std::max (kMinGrid, y));
}

void KALB_SG_EDITOR_CURVE_EDIT::load_from_store (const KALB_SHAPE_Store* stored)
{
    if (stored == nullptr)
        return;
    stored->update_to_SHAPE (&shape);
    // The engine keeps a shape as read; the editor's drag limits need its segments in x order.
    shape.sort_by_x1();
    // An empty store still gives an editable curve, one segment rising from (0, 0) to (1, 1).
    if (shape.segments.empty())
        shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    if (shape.count() > kalb_shape::kMaxSegments)
    {
        // The vector holds raw pointers, so the surplus segments are deleted by hand before it
        // shrinks. After the sort these are the rightmost ones.
        for (size_t i = (size_t) kalb_shape::kMaxSegments; i < shape.segments.size(); ++i)
            delete shape.segments[i];
        shape.segments.resize ((size_t) kalb_shape::kMaxSegments);
    }
    shape.Repare_in_case_lot_of_point_mess (false);
}

void KALB_SG_EDITOR_CURVE_EDIT::begin_gesture()
{
    // The state before the edit is copied twice, into the history for undo and into step_start for
    // rolling back a step that goes too far.
    history.AddPrevValue (new KALB_SHAPE (&shape));
    step_start = std::make_unique<KALB_SHAPE> (&shape);
    post_to_frame (5046);
}

void KALB_SG_EDITOR_CURVE_EDIT::keep_step_within_limit()
{
    if (shape.count() > kalb_shape::kMaxSegments)
    {
        // Too many segments restore the last accepted state, so only the offending step is lost;
        // otherwise the accepted state moves forward.
        if (step_start != nullptr)
            shape.copy_from (step_start.get());
        return;
    }
    if (step_start != nullptr)
        step_start->copy_from (&shape);
}

void KALB_SG_EDITOR_CURVE_EDIT::end_gesture()
{
    step_start.reset();
    post_to_frame (5005);
}

void KALB_SG_EDITOR_CURVE_EDIT::run_edit (const std::function<void()>& edit)
{
    // Even an empty function adds a history entry and posts both messages.
    begin_gesture();
    if (edit)
        edit();
    keep_step_within_limit();
    end_gesture();
}

void KALB_SG_EDITOR_CURVE_EDIT::PENCIL_Draw (int x_px, int y_px)
{
    // Written as negated comparisons so that NaN sizes are refused too.
    if (! (area_w > 0.0f) || ! (area_h > 0.0f) || shape_draw == nullptr)
        return;
    // The pointer is limited to the curve area first: a far pointer passes no more cells.
    const float px = std::min (area_w, std::max (0.0f, (float) x_px));
    const float py = std::min (area_h, std::max (0.0f, (float) y_px));
    const float from_x = std::min (area_w, std::max (0.0f, pencil_press_x));
    const float from_y = std::min (area_h, std::max (0.0f, pencil_press_y));
    const float half_cell = 0.5f * area_w / (float) grid_x;
    const float moved = std::fabs (px - from_x);
    const bool once = moved <= half_cell;
    // Long moves are split so that no cell is skipped. With 800 pixels and 16 cells, half a cell
    // is 25: a move of 110 gives 5 steps of 22 pixels, one of 25 or less a single step.
    const int n = once ? 1 : (int) std::floor (moved / half_cell) + 1;

    for (int k = 1; k <= n; ++k)
    {
        const float qx = once ? px : from_x + (px - from_x) * (float) k / (float) n;
        const float qy = once ? py : from_y + (py - from_y) * (float) k / (float) n;
        const float x = qx / area_w;
        const bool peak_offset = (tool == 2 || tool == 3) && shape_draw->peak_on_grid && once;
        // The extra half picks the nearest grid line instead of the cell under the pointer: at 16
        // cells, x = 0.47 gives 7.52 and cell 7, but 8.02 and cell 8 with the offset.
        int cell = (int) std::floor (x * (float) grid_x + (peak_offset ? 0.5f : 0.0f));
        if (tool == 2 && peak_offset)
        {
            // Mode 2 lets the last grid line wrap to cell 0; the other modes stop at the last
            // cell.
            cell = std::min (grid_x, std::max (0, cell));
            if (cell == grid_x)
                cell = 0;
        }
        else
            cell = std::min (grid_x - 1, std::max (0, cell));
        const float cell_from = (float) cell / (float) grid_x, cell_to = (float) (cell + 1) / (float) grid_x;
        pencil_cell_x0 = cell_from;
        pencil_cell_x1 = cell_to;
        float from_top = qy / area_h;
        // The added half widens each band's reach so that the bottom line is met before the edge:
        // with 4 rows, 0.9 gives 4.05 and row 4, and 0.3 gives 1.35 and row 1.
        if (grid_snap)
            from_top = (float) std::min (grid_y, std::max (0, (int) std::floor (from_top * ((float) grid_y + 0.5f))))
                       / (float) grid_y;
        pencil_cell_y = from_top;
        const float level = 1.0f - from_top;
        switch (tool)
        {
            case 1:
                shape.draw_step_Lin (cell_from, cell_to, x, level, bezier);
                break;
            case 2:
                shape_draw->rise_width = 0.0f;
                shape_draw->fall_width = 1.0f;
                shape_draw->update_from_current_tools();
                shape_draw->Insert_Step (cell, level, -1.0f, -1.0f, pencil_bend[0], pencil_bend[1], bezier, 1.0f, 0.0f,
                                         &shape, grid_x);
                break;
            case 3:
                shape_draw->rise_width = 1.0f;
                shape_draw->fall_width = 0.0f;
                shape_draw->update_from_current_tools();
                shape_draw->Insert_Step (cell, level, 1.0f - pencil_bend[0], 1.0f - pencil_bend[1], -1.0f, -1.0f, bezier,
                                         1.0f, 0.0f, &shape, grid_x);
                break;
            case 4:
                shape.draw_step_H (cell_from, cell_to, level, bezier);
                break;
            default:
                break;
        }
    }
    // The end of this move is the start of the next, so successive calls form an unbroken stroke.
    pencil_press_x = px;
    pencil_press_y = py;
    for (auto* s : shape.segments)
        s->update_box();

    if (tool != 2 && tool != 3)
    {
        // Neighbouring flat pieces at one level become one.
        auto flat_level = [] (const KALB_SHAPE_SEGMENT* s, float& at) {
            if (s->y1 < 0.00001f && s->y2 < 0.00001f)
                return at = 0.0f, true;
            if (s->y1 > 0.99999f && s->y2 > 0.99999f)
                return at = 1.0f, true;
            if (std::fabs (s->y1 - s->y2) < 0.00001f)
                return at = s->y1, true;
            return false;
        };
        bool joined = true;
        while (joined)
        {
            joined = false;
            for (int i = 0; i + 1 < shape.count(); ++i)
            {
                float a = 0.0f, b = 0.0f;
                if (flat_level (shape.segments[(size_t) i], a) && flat_level (shape.segments[(size_t) i + 1], b)
                    && std::fabs (a - b) < 0.00001f)
                {
                    // A removal changes the list under the index, so the scan starts over until a
                    // full pass joins nothing.
                    shape.remove_point_X1 (i + 1);
                    joined = true;
                    break;
                }
            }
        }
    }
    segment_glow_pending = true;
}

void KALB_SG_EDITOR_CURVE_EDIT::Reselect()
{
    if (block_mode && sel_start == 0.0f && sel_end == 0.0f)
    {
        shape.clear_selection();
        layer_dirty[3] = true;
        return;
    }
    const float a = block_mode ? sel_start : rubber_start;
    const float b = block_mode ? sel_end : rubber_end;
    // The height runs from -0.01 to 1.01 to take in points on the edges 0 and 1, and a range
    // ending at 1 is widened by 0.0001 for the same reason.
    kalb_shape::Rect rect { a, -0.01f, b == 1.0f ? b - a + 0.0001f : b - a, 1.02f };
    shape.clear_selection();
    if (rect.width != 0.0f)
        shape.Selection_Point_Select (rect, ! block_mode, false);
    if (block_mode)
    {
        Generate_Move_All_Select_Grid (false);
        layer_dirty[3] = true;
    }
    glow_pending = true;
}

void KALB_SG_EDITOR_CURVE_EDIT::Generate_Move_All_Select_Grid (bool with_anchor)
{
    select_snap_x.clear();
    // Starts at the second segment; position 0 comes from the grid below.
    for (size_t i = 1; i < shape.segments.size(); ++i)
        select_snap_x.push_back (shape.segments[i]->x1);
    const float step = 1.0f / (float) grid_x;
    for (int k = 0; k <= grid_x; ++k)
        select_snap_x.push_back ((float) k * step);
    auto add_phase = [&] (float position) {
        if (! std::isfinite (position))
            return;
        // Repeats a position's offset within its cell across the grid: with 4 cells, 0.3 has the
        // offset 0.05 and adds 0.05, 0.3, 0.55 and 0.8. An offset near zero would only double the
        // grid lines.
        float p = position - std::floor (position / step) * step;
        p = std::min (step, std::max (0.0f, p));
        if (p < 0.0001f || ! (p > 0.0f))
            return;
        for (int k = 0; k <= grid_x; ++k)
        {
            const float v = (float) k * step + p;
            if (v > 0.0f && v < 1.0f)
                select_snap_x.push_back (v);
        }
    };
    if (with_anchor)
        add_phase (cursor_x);
    if (sel_start != 0.0f || sel_end != 0.0f)
    {
        add_phase (sel_start);
        add_phase (sel_end);
    }
    // Sorting comes first because unique() drops only neighbouring equals.
    std::sort (select_snap_x.begin(), select_snap_x.end());
    select_snap_x.erase (std::unique (select_snap_x.begin(), select_snap_x.end()), select_snap_x.end());
}

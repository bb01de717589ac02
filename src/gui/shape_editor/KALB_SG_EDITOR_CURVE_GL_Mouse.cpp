/*
 * Turns mouse events on the curve canvas into hover feedback, zoom changes and edits of the shape.
 * Moves go through hover, which stores the hit kind, block zone and cursor position; a press reads
 * that stored zone and decides which gesture begins. Drags serve the zoom thumb first, then the
 * bar zoom, then the curve, and the release turns the gesture into a deletion, a new selection or
 * a finished drag. Curve code works in area pixels or in 0..1 fractions, with y counted from the
 * top except where it is flipped for the shape. Gesture flags set by the press stay valid until
 * the release clears them.
 */
#include "gui/CustomPopupMenu.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"

#include <algorithm>
#include <cmath>

namespace kalb_canvas_mouse
{
// Non-finite input gives 0, infinity included, so the integer casts that follow a clamp get a
// usable number.
float mouse_clamp01 (float v) { return std::isfinite (v) ? std::min (1.0f, std::max (0.0f, v)) : 0.0f; }

// The entry of the list nearest to v (the earliest on equal distances); 0.5 for an empty list.
float mouse_nearest (const std::vector<float>& list, float v)
{
    if (list.empty())
        return 0.5f;
    float best = list.front(), best_distance = std::fabs (best - v);
    for (float entry : list)
        if (std::fabs (entry - v) < best_distance)
            best = entry, best_distance = std::fabs (entry - v);
    return best;
}

// Sorted grid positions 0..1 in `count` steps plus one more value.
std::vector<float> mouse_grid_with (int count, float extra)
{
    // Count must be at least 1. For count 4 and extra 0.3 the list is 0, 0.25, 0.3, 0.5, 0.75, 1.
    // The extra value is not clamped, so it can lie outside 0..1.
    std::vector<float> list;
    for (int k = 0; k <= count; ++k)
        list.push_back ((float) k / (float) count);
    if (std::isfinite (extra))
        list.push_back (extra);
    std::sort (list.begin(), list.end());
    // std::unique only drops equal neighbours, so the sort has to come first. An extra value that
    // falls exactly on a grid step then appears once.
    list.erase (std::unique (list.begin(), list.end()), list.end());
    return list;
}

// Cursor and help code of each block zone (-1: unchanged).
struct ZoneLook
{
    int cursor, help;
};
// Indexed directly by the result of block_zone_at, so a new zone code needs a new row here. Zone 4
// changes neither cursor nor help, and zone 12 sets cursor 0 but leaves the help as it is.
constexpr ZoneLook kZoneLooks[13] = { { 2, 7 },  { 2, 7 },  { 4, 12 }, { 4, 13 }, { -1, -1 }, { 5, 14 }, { 5, 15 },
                                      { 5, 16 }, { 5, 17 }, { 5, 18 }, { 5, 19 }, { 3, 20 }, { 0, -1 } };
} // namespace kalb_canvas_mouse

// Finds what lies under a canvas position and returns its kind, 0 for nothing. The details stay in
// hit_x, hit_y and hit_index, which callers read right after the call. On a 0 caused by an early
// return these three keep the values of an earlier test, so they mean something only when the kind
// is not 0.
int KALB_SG_EDITOR_CURVE_GL::run_hit_test (float mx, float my, bool selection_flag)
{
    hit_kind = 0;
    // Written as negated comparisons so that a NaN size is refused too, before the division below.
    if (! (area_w > 0.0f) || ! (area_h > 0.0f) || shape.segments.empty())
        return 0;
    const float x = shape_x_at (mx), y = area_y_at (my) / area_h;
    if (! std::isfinite (x) || ! std::isfinite (y))
        return 0;
    // The width handed to the shape is that of the whole zoomed curve: 800 pixels with an inverse
    // view width of 4 give 3200. The cap keeps the int cast in range at extreme zoom.
    const float w = std::min (1.0e7f, area_w * view_width_inv);
    float hx = 0.0f, hy = 0.0f;
    int index = 0;
    const int kind = shape.get_X_Y_From_shape (x, y, (int) w, (int) area_h, hx, hy, index, bezier, selection_flag,
                                               hit_zoom());
    // An index outside the segment list counts as no hit, because callers use hit_index to address
    // the list without checking it again.
    if (kind != 0 && (index < 0 || index >= shape.count()))
        return 0;
    hit_kind = kind, hit_x = hx, hit_y = hy, hit_index = index;
    return kind;
}

// Classifies a position, in fractions of the area with v running downwards, into the zone codes 0
// to 12. Zones overlap, so the order of the tests is the priority: corners first, then edges, then
// the bands inside the selection. Code 0 is free curve area and 12 lies outside.
int KALB_SG_EDITOR_CURVE_GL::block_zone_at (float u, float v) const
{
    // Once zoom_reveal has reached 1, zone widths shrink with the view width. At view width 0.5 a
    // zone covers half as much of the curve, which is the same width on screen.
    const float scale = zoom_reveal == 1.0f ? view_width : 1.0f;
    const float b = 0.00918f * scale;
    if (v < 0.0f)
    {
        // A negative start wraps to the other end, so -0.25 puts the marker at 0.75. At scale 1
        // and start 0.5 the marker zone runs from about 0.480 to 0.517.
        const float s = shape.start < 0.0f ? shape.start + 1.0f : shape.start;
        const float m = s - 2.2f * b;
        return (m <= u && u < m + 4.0f * b && v >= -0.5f) ? 11 : 12;
    }
    if (v > 1.0f || u < 0.0f || u > 1.0f)
        return 12;
    const float lo = sel_start, hi = sel_end;
    // Both ends at 0 is the stored form of no selection, so there are no handles to test.
    if (lo == 0.0f && hi == 0.0f)
        return 0;
    const float k = scale, T = 0.03f * k, R = 0.04f * k;
    // Narrow selections push their edge zones outwards to keep some interior reachable. At scale 1
    // a selection from 0.5 to 0.55 gets edge zones 0.45 to 0.51 and 0.54 to 0.60; without the
    // shift they would overlap and cover the middle.
    const float E = hi - lo < k / 14.0f ? 0.02f * k : 0.0f;
    // Corner handles sit just outside the selection, in the top or bottom tenth. With the left
    // edge at 0.4 and scale 1 this one reaches from 0.33 to 0.41, which overlaps the edge zone and
    // so must be tested before it.
    if (v < 0.1f && std::fabs (u - (lo - T)) < R)
        return 6;
    if (v < 0.1f && std::fabs (u - (hi + T)) < R)
        return 9;
    if (v > 0.9f && std::fabs (u - (lo - T)) < R)
        return 7;
    if (v > 0.9f && std::fabs (u - (hi + T)) < R)
        return 10;
    if (std::fabs (u - (lo - E)) < T)
        return 5;
    if (std::fabs (u - (hi + E)) < T)
        return 8;
    // A selection of the whole curve has no inner bands, so its interior stays free area.
    // Otherwise the bands are v 0.025 to 0.225, 0.775 to 0.975 and 0.4 to 0.6, and the gaps
    // between them fall through to 0.
    if (lo < u && u < hi && ! (lo == 0.0f && hi == 1.0f))
    {
        if (std::fabs (v - 0.125f) < 0.1f)
            return 3;
        if (std::fabs (v - 0.875f) < 0.1f)
            return 2;
        if (std::fabs (v - 0.5f) < 0.1f)
            return 4;
    }
    return 0;
}

// ---------------------------------------------------------------- hover

void KALB_SG_EDITOR_CURVE_GL::mouseMove (const juce::MouseEvent& e)
{
    resume_tick();
    hover (e);
}

void KALB_SG_EDITOR_CURVE_GL::mouseEnter (const juce::MouseEvent& e)
{
    resume_tick();
    hover (e);
    mouse_outside = false;
}

void KALB_SG_EDITOR_CURVE_GL::mouseExit (const juce::MouseEvent&)
{
    resume_tick();
    hover_button = -1;
    hover_bar = hover_bar_outside = false;
    // Equal cell edges leave the pencil cell with no width.
    pencil_cell_x0 = pencil_cell_x1 = 0.0f;
    mouse_outside = true;
    paint_changed = true;
    if (label_button != -1)
        repaint();
}

// Updates all hover state for one mouse position. Entering or leaving the zoom button or the bar
// uses up the event, so the curve part catches up on the next move. In block mode the hit test
// comes first and the zone lookup second, since a selected point under the mouse takes precedence
// over a zone.
void KALB_SG_EDITOR_CURVE_GL::hover (const juce::MouseEvent& e)
{
    using namespace kalb_canvas_mouse;
    const float mx = e.position.x, my = e.position.y;
    if (! std::isfinite (mx) || ! std::isfinite (my) || getWidth() < 1 || getHeight() < 1)
        return;
    paint_changed = true;

    // 1. The zoom button, 2. the bar, 3. the thumb.
    const bool on_button = zoom_button.expanded (2.0f).contains (mx, my);
    if (on_button != hover_zoom_button)
    {
        hover_zoom_button = on_button;
        if (on_button)
        {
            set_hover_help (21);
            hover_button = label_button = 47;
        }
        else
            hover_button = -1;
        repaint();
        return;
    }
    const bool on_bar = zoom_bar.expanded (2.0f).contains (mx, my);
    if (on_bar != hover_bar)
    {
        hover_bar = on_bar;
        repaint();
        return;
    }
    // The thumb matters only while part of the curve is shown; with the full view there is nothing
    // to slide.
    if (! (view_start == 0.0f && view_end == 1.0f))
    {
        if (on_bar)
        {
            hover_thumb = thumb_area().contains (mx, my);
            hover_bar_outside = ! hover_thumb;
            // Converts a canvas pixel to a shape position through the current window. With width
            // 1000, area fraction 0.8, view width 0.5 and zoom_start 0.25, pixel 100 gives 0.25
            // and pixel 900 gives 0.75.
            bar_hover_pos = hover_thumb ? 0.0f
                                        : ((mx / (float) getWidth() - 0.5f) / area_fx + 0.5f) * view_width + zoom_start;
        }
        else
        {
            hover_bar_outside = false;
            bar_hover_pos = 0.0f;
        }
        repaint();
    }

    // 4. The mouse in area pixels.
    const float x = shape_x_at (mx) * area_w, y = area_y_at (my);
    // The flag lasts only while the mouse stays exactly where it was pressed. It tells a following
    // double-click that its first click already deleted a point there.
    if (x != press_x || y != press_y)
        erased_on_click = false;
    if (morph_shape_shown)
    {
        morph_shape_shown = false;
        mark_curve_dirty();
    }
    point_hover = point_glow = false;
    const float u = x / area_w, v = y / area_h;
    cursor_x = u;
    cursor_y = 1.0f - v;

    // 5. Pencils.
    if (pencil_armed || pencil_drawing)
    {
        pencil_cell_y = v;
        // Rounds to the nearest grid line but never to the last one: with 8 rows, 0.3 becomes 0.25
        // and 0.97 becomes 0.875 instead of 1.
        if (grid_snap)
            pencil_cell_y = (float) std::min (grid_y - 1, std::max (0, (int) std::floor (mouse_clamp01 (v) * (float) grid_y + 0.5f)))
                            / (float) grid_y;
        set_hover_help (3);
        if (tool >= 1 && tool <= 4 && run_hit_test (mx, my, block_mode) == 0)
        {
            // Columns are cells, not lines, so this rounds down: with 8 columns, 0.3 falls in
            // column 2, from 0.25 to 0.375. The upper limit puts a position of exactly 1 in the
            // last column.
            const int c = std::min (grid_x - 1, std::max (0, (int) std::floor (mouse_clamp01 (u) * (float) grid_x)));
            pencil_cell_x0 = (float) c / (float) grid_x;
            pencil_cell_x1 = (float) (c + 1) / (float) grid_x;
            pencil_cell_y = v;
            if (glow_index[4] != -1)
                glow_index[4] = -1, glow_pending = true;
        }
        return;
    }

    // 6. The hit test.
    int kind = run_hit_test (mx, my, block_mode);
    if (! block_mode)
        set_mouse_cursor (kind == 1 ? 1 : 0);
    if (kind == 1 && ! block_mode)
        set_hover_help (4);
    hover_on_point = false;
    // Only the even glow slots, which belong to hovering, are switched off. Slots 1, 3 and 5 are
    // set by presses and must survive a hover over empty area.
    auto nothing = [this] {
        pencil_cell_x0 = pencil_cell_x1 = 0.0f;
        pencil_cell_y = 1.0f;
        set_hover_help (5);
        for (int slot : { 0, 2, 4 })
            if (glow_index[slot] != -1)
                glow_index[slot] = -1, glow_pending = true;
    };
    if (kind == 0)
        nothing();

    const float lo = std::min (sel_start, sel_end), hi = std::max (sel_start, sel_end);
    if (kind == 2 || kind == 4)
    {
        auto* s = shape.segments[(size_t) hit_index];
        const bool selected = kind == 2 ? s->selected_start : s->selected_end;
        // In block mode only selected points can be grabbed. Setting the kind to 0 lets the zone
        // code below handle the position as if no point were there.
        if (block_mode && ! selected)
            kind = 0;
        else
        {
            point_hover = point_glow = true;
            cursor_x = hit_x, cursor_y = hit_y;
            if (block_mode && (hit_x < lo || hit_x > hi))
            {
                point_hover = point_glow = false;
                kind = 0;
            }
            else if (block_mode)
                set_hover_help (8);
            else
                set_hover_help (s->selected_start || s->selected_bend || s->selected_end ? 1 : 0);
            if (kind != 0)
            {
                if (selected)
                    hover_on_point = true;
                else
                {
                    const int slot = kind == 2 ? 0 : 2;
                    // Acts only when another point is reached, so moving about on one point does
                    // not request the glow again. Clearing every slot first leaves a single point
                    // glowing.
                    if (glow_index[slot] != hit_index)
                    {
                        for (int& g : glow_index)
                            g = -1;
                        glow_index[slot] = hit_index;
                        glow_pending = true;
                    }
                }
            }
        }
    }
    else if (kind == 3)
    {
        auto* s = shape.segments[(size_t) hit_index];
        if (! s->selected_bend && glow_index[4] != hit_index)
            glow_index[4] = hit_index, glow_pending = true;
        set_hover_help (6);
    }

    // 10. Block zones.
    if (! block_mode)
        return;
    // Kept as a member because mouseDown and mouseUp choose their block action from it without
    // classifying the position again. It must therefore be stored before the early return for
    // points.
    hover_class = block_zone_at (u, v);
    if (kind == 2 || kind == 4)
    {
        set_mouse_cursor (3);
        return;
    }
    block_cursor = false;
    const auto look = kZoneLooks[hover_class];
    if (look.cursor >= 0)
        set_mouse_cursor (look.cursor);
    if (look.help >= 0)
        set_hover_help (look.help);
    // In free or outside area the cursor line jumps to the nearest selection snap position;
    // holding shift keeps it at the exact mouse position.
    if (hover_class == 0 || hover_class == 12)
        cursor_x = is_shift_down() ? u : mouse_nearest (select_snap_x, u);
    if (hover_class == 0)
    {
        block_cursor = true;
        // The readout counts grid columns, so position 0.25 on a grid of 8 reads 2.
        readout_value = (float) grid_x * cursor_x;
        post_to_frame (5099);
        return;
    }
    post_to_frame (5100);
}

// ---------------------------------------------------------------- zoom bar presses and drags

bool KALB_SG_EDITOR_CURVE_GL::press_on_bar (const juce::MouseEvent& e)
{
    const float mx = e.position.x, my = e.position.y;
    const bool near_bar = zoom_bar.expanded (2.0f).contains (mx, my);
    const bool on_button = zoom_button.expanded (2.0f).contains (mx, my);
    if (! near_bar && ! on_button)
        return false;
    close_on_unzoom = false;
    const bool whole = view_start == 0.0f && view_end == 1.0f;
    if (zoom_on)
    {
        if (thumb_area().contains (mx, my) && ! whole)
        {
            thumb_drag = true;
            // The drag is always computed from these press values, never from the previous event,
            // so rounding does not build up.
            thumb_start0 = zoom_start;
            thumb_end0 = zoom_end;
            // Window units per pixel: the thumb spans view_width of the bar's width.
            thumb_ratio = 1.0f / std::max (1.0f, zoom_bar.getWidth());
            thumb_press_x = mx;
            return true;
        }
        if (on_button)
        {
            unzoom();
            return false;
        }
        if (whole)
            return false;
        bar_zoom_drag = true;
        bz_pos = ((mx / (float) getWidth() - 0.5f) / area_fx + 0.5f) * view_width + zoom_start;
        // Stores how far the window centre lies from the last hovered bar position. Adding bz_pos
        // in mouseDrag gives the centre back when that hover was at the press position.
        bz_centre_off = 0.5f * (view_start + view_end) - bar_hover_pos;
        bz_half = 0.5f * view_width;
        bz_start0 = zoom_start;
        bz_end0 = zoom_end;
        bz_press_x = mx;
        bz_press_y = my;
        return true;
    }
    if (on_button)
        zoom_in_to (0.45f, 0.55f);
    return false;
}

// ---------------------------------------------------------------- press

void KALB_SG_EDITOR_CURVE_GL::mouseDown (const juce::MouseEvent& e)
{
    resume_tick();
    using namespace kalb_canvas_mouse;
    // Cleared before any early return, so the release of a press that started no curve gesture
    // finds false and leaves the shape alone.
    gesture_started = false;
    press_button_right = e.mods.isRightButtonDown() ? 1 : 0;
    paint_changed = true;
    if (press_on_bar (e))
        return;
    // A right-button press starts no curve gesture: its release only opens the start menu or
    // asks the frame for a tool change.
    if (press_button_right != 0 || getWidth() < 1 || getHeight() < 1)
        return;
    const float mx = e.position.x, my = e.position.y;
    if (! std::isfinite (mx) || ! std::isfinite (my))
        return;
    gesture_started = true;
    press_found_bend = false;
    // -1 means this press has inserted no point. The release compares against it to avoid deleting
    // a point that the same click created.
    insert_index = -1;

    mouse_x = shape_x_at (mx) * area_w;
    mouse_y = area_y_at (my);
    if (mouse_x != press_x || mouse_y != press_y)
        erased_on_click = false;
    shake_last_x = shake_reversal_x = mouse_x;
    shake_direction = 0.0f;
    press_x = mouse_x;
    press_y = mouse_y;

    if (pencil_armed)
    {
        begin_gesture();
        pencil_drawing = true;
        pencil_press_x = mouse_x;
        pencil_press_y = mouse_y;
        shape.clear_selection();
        glow_pending = true;
        dragging_points = points_visible = block_mode = false;
        if ((tool == 2 || tool == 3) && run_hit_test (mx, my, false) == 3)
        {
            shape.Drag_Start_XC (hit_index, (int) area_w, (int) area_h, hit_zoom());
            for (int& g : glow_index)
                g = -1;
            glow_index[5] = hit_index;
        }
        return;
    }

    int kind = run_hit_test (mx, my, block_mode);
    const float lo = std::min (sel_start, sel_end), hi = std::max (sel_start, sel_end);
    const uint32_t now = get_millisecond_counter();
    // Shared start of a point drag, for slot 1 (segment start) or slot 3 (segment end). It reads
    // hit_index when called, so no other hit test may run between the one above and this call.
    auto start_point_drag_common = [&] (int slot) {
        glow_up = true;
        for (int& g : glow_index)
            g = -1;
        glow_index[slot] = hit_index;
        glow_pending = true;
        block_click = 0;
        drag_direction = 0.0f;
        snap_strength = 3;
        shake_reversal_time = now;
        shake_toggle_time = 0;
        shake_reversal_x = press_x;
    };

    if (kind == 2 || kind == 3 || kind == 4)
    {
        begin_gesture();
        // A hit outside the selected range, in free area or zone 1, drags no point; only
        // dragging_points is set.
        if (block_mode && (hit_x < lo || hit_x > hi) && (hover_class == 0 || hover_class == 1))
        {
            dragging_points = true;
            return;
        }
        auto* s = shape.segments[(size_t) hit_index];
        if (kind == 2)
        {
            if (block_mode && ! s->selected_start)
                kind = 0;
            else
            {
                shape.Drag_Start_X1 (hit_index, (int) area_w, (int) area_h);
                start_point_drag_common (1);
                // The press position joins the regular grid lines in both lists. The vertical one
                // is flipped because the shape counts y upwards: a press at 0.3 from the top
                // enters as 0.7.
                grid_snap_x = mouse_grid_with (grid_x, press_x / area_w);
                grid_snap_y = mouse_grid_with (grid_y, 1.0f - press_y / area_h);
                grid_snap_x_start = hit_x * area_w;
                grid_snap_y_start = (1.0f - hit_y) * area_h;
                return;
            }
        }
        else if (kind == 3)
        {
            shape.Drag_Start_XC (hit_index, (int) area_w, (int) area_h, hit_zoom());
            for (int& g : glow_index)
                g = -1;
            glow_index[5] = hit_index;
            glow_pending = true;
            // Lets the release tell a click on a bend from a click on empty area, which would
            // clear the selection.
            press_found_bend = true;
        }
        else
        {
            if (block_mode && ! s->selected_end)
                kind = 0;
            else
            {
                shape.Drag_Start_End ((int) area_w, (int) area_h);
                start_point_drag_common (3);
                return;
            }
        }
    }
    else if (kind == 1)
    {
        begin_gesture();
        dragging_points = true;
        // In block mode a line hit on or beyond the selection's edges inserts nothing.
        if (block_mode && (hit_x <= lo || hit_x >= hi))
            return;
        set_mouse_cursor (0);
        // Inserting splits the segment, and the new point is the start of the following one. That
        // is why the drag below uses hit_index + 1, and only if that segment exists.
        shape.insert_point_in_segment (hit_index, hit_x, hit_y, true);
        insert_index = hit_index + 1;
        segment_glow_pending = true;
        if (insert_index < shape.count())
            shape.Drag_Start_X1 (insert_index, (int) area_w, (int) area_h);
        snap_strength = 3;
        glow_up = true;
    }
    else
    {
        if (block_mode && lo != hi)
        {
            if (hover_class == 2 || hover_class == 3)
            {
                // True ends the press here. On false control reaches the switch below, which has
                // no action for these two zones.
                if (prepare_block_move_copy (hover_class))
                    return;
            }
            else if (! (hover_class >= 5 && hover_class <= 10))
            {
                dragging_points = true;
                Generate_Move_All_Select_Grid (true);
            }
        }
        else
        {
            dragging_points = true;
            Generate_Move_All_Select_Grid (block_mode);
        }
    }

    // 8. Block zone actions.
    if (! block_mode)
        return;
    switch (hover_class)
    {
        // Dragging one edge holds the opposite one fixed, so the rubber range gets that edge as
        // its anchor.
        case 5: reselect_left = true, rubber_end = hi; break;
        case 8: reselect_right = true, rubber_start = lo; break;
        case 11:
            start_drag = true;
            begin_gesture();
            start_at_press = shape.start;
            Generate_Move_All_Select_Grid (false);
            break;
        case 6: case 7: case 9: case 10:
            if (lo != hi)
            {
                begin_gesture();
                prepare_block_corner (hover_class);
            }
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- drags

void KALB_SG_EDITOR_CURVE_GL::mouseDrag (const juce::MouseEvent& e)
{
    resume_tick();
    using namespace kalb_canvas_mouse;
    const float mx = e.position.x, my = e.position.y;
    if (! std::isfinite (mx) || ! std::isfinite (my))
        return;
    if (thumb_drag)
    {
        const float d = std::round (mx - thumb_press_x) * thumb_ratio;
        float s = thumb_start0, t = thumb_end0;
        if (d >= 0.0f)
        {
            // The leading edge is clamped first and the other derived from it, so the thumb stops
            // at the border without shrinking. A thumb from 0.25 to 0.75 moved by 0.4 ends at 0.5
            // to 1; moved by -0.4 it ends at 0 to 0.5.
            t = mouse_clamp01 (thumb_end0 + d);
            s = mouse_clamp01 (t - (thumb_end0 - thumb_start0));
        }
        else
        {
            s = mouse_clamp01 (thumb_start0 + d);
            t = mouse_clamp01 (thumb_end0 + s - thumb_start0);
        }
        view_start = s, view_end = t;
        apply_view_rule();
        // Copied after the view rule has run, so the zoom range takes over whatever the rule
        // leaves in the view.
        zoom_start = view_start, zoom_end = view_end;
        mark_curve_dirty();
        repaint();
        return;
    }
    if (bar_zoom_drag)
    {
        apply_view_rule();
        const float W = (float) std::max (1, getWidth());
        const float up = bz_press_y - my, dx = mx - bz_press_x;
        // Vertical movement scales the half width by powers of two: an exponent of 1 turns 0.1
        // into 0.2, while 0.25 would become 0.5 and stops at 0.375. The window thus spans 1% to
        // 75% of the curve, and limiting the exponent keeps exp2 finite.
        const float r = std::min (0.375f, std::max (0.005f, bz_half * std::exp2 (std::max (-60.0f, std::min (60.0f, up * bz_octave_scale)))));
        // Moving the mouse right shifts the window left: 100 of 1000 pixels at view width 0.4 give
        // -0.04. The shift is then limited to the room left on that side.
        float p = -view_width * dx / W;
        if (p > 0.0f)
            p = std::min (p, 1.0f - view_end);
        else
            p = std::max (p, -view_start);
        view_start = mouse_clamp01 (bz_centre_off + p + bz_pos - r);
        view_end = mouse_clamp01 (bz_centre_off + p + bz_pos + r);
        apply_view_rule();
        zoom_start = view_start, zoom_end = view_end;
        // The shape position under the mouse stays where it was at the press.
        const float now_x = ((mx / W - 0.5f) / area_fx + 0.5f) * view_width + zoom_start;
        const float shift = bz_pos - now_x;
        if (std::isfinite (shift))
        {
            // The width is saved before the shift and the end rebuilt from it, so sliding the
            // window does not change the zoom unless the end is clamped at 1.
            const float w = view_width;
            view_start = mouse_clamp01 (view_start + shift);
            view_end = mouse_clamp01 (view_start + w);
            apply_view_rule();
        }
        mark_curve_dirty();
        repaint();
        return;
    }
    if (! gesture_started)
        return;
    drag_active = true;
    const float x = shape_x_at (mx) * area_w, y = area_y_at (my);
    // Only the horizontal axis is zoomed, so only dx is scaled: 40 screen pixels at view width
    // 0.25 are 10 area pixels. dy stays in plain pixels.
    const float dx = std::round (mx - e.mouseDownPosition.x) * view_width;
    const float dy = std::round (my - e.mouseDownPosition.y);
    GL_mouseDrag (e.mods, x, y, dx, dy, mouse_x, mouse_y);
    for (int i = 5; i <= 9; ++i)
        layer_dirty[i] = true;
    post_to_frame (5004);
    if (block_fade > 0.0f)
        layer_dirty[3] = true;
    paint_changed = true;
}

// ---------------------------------------------------------------- release

void KALB_SG_EDITOR_CURVE_GL::mouseUp (const juce::MouseEvent& e)
{
    resume_tick();
    paint_changed = true;
    // A thumb drag needs no other clean-up. Its press returned before gesture_started was set, so
    // a left release stops at that check below.
    thumb_drag = false;
    if (bar_zoom_drag)
    {
        bar_zoom_drag = false;
        zoom_settle = 1.0f;
        return;
    }
    function_repeat = 0;
    if (drag_active)
        post_to_frame (5100);
    drag_active = false;

    if (press_button_right != 0 || e.mods.isRightButtonDown())
    {
        press_button_right = 0;
        if (block_mode && hover_class == 11)
            show_start_menu();
        else
        {
            pencil_drawing = false;
            post_to_frame (5002);
        }
        return;
    }
    if (! gesture_started)
        return;
    gesture_started = false;
    release_left (e);
}

// Finishes a left-button curve gesture. A click on a draggable start point is settled in the first
// part; everything else ends the drag in the second, where block mode also fixes its new
// selection. Both paths repair the shape after end_drag and meet in the common clean-up at the
// end.
void KALB_SG_EDITOR_CURVE_GL::release_left (const juce::MouseEvent& e)
{
    const float mx = e.position.x, my = e.position.y;
    mouse_x = shape_x_at (mx) * area_w;
    mouse_y = area_y_at (my);
    const bool moved = e.mouseWasDraggedSinceMouseDown();
    block_click = 0;
    snap_strength = 0;
    drag_direction = 0.0f;
    start_drag = reselect_left = reselect_right = false;
    if (block_mode)
        Generate_Move_All_Select_Grid (false);
    post_to_frame (5098);

    bool finished = false;
    if (shape.is_dragging())
    {
        for (int& g : glow_index)
            g = -1;
        glow_pending = true;
        if (! moved && run_hit_test (mx, my, block_mode) == 2)
        {
            const int i = hit_index;
            // A click deletes the point under it unless the point is selected or was inserted by
            // this same press. Without the insert_index test, clicking the line would add a point
            // and remove it at once.
            if (i >= 0 && i < shape.count() && ! shape.segments[(size_t) i]->selected_start && i != insert_index)
            {
                shape.remove_point_X1 (i);
                erased_on_click = true;
                glow_pending = true;
            }
            insert_index = -1;
            shape.end_drag();
            shape.Repare_in_case_lot_of_point_mess (false);
            glow_up = rubber_on = false;
            // Set even when nothing was deleted, so a click on a selected point keeps the
            // selection instead of reaching the code that clears it.
            finished = true;
        }
    }
    if (! finished)
    {
        shape.end_drag();
        shape.Repare_in_case_lot_of_point_mess (false);
        glow_up = false;

        if (block_mode)
        {
            if (block_op != 0)
            {
                // After a block operation the selection has new bounds. Copying them to the rubber
                // range makes the code for a moved mouse below arrive at the same selection. The
                // rectangle reaches slightly past 0..1 vertically so that points on the top and
                // bottom borders are caught.
                rubber_start = sel_start, rubber_end = sel_end;
                shape.clear_selection();
                if (sel_end != sel_start)
                    shape.Selection_Point_Select ({ std::min (sel_start, sel_end), -0.01f, std::fabs (sel_end - sel_start), 1.02f },
                                                  false, false);
                points_visible = glow_pending = true;
                block_op = 0;
            }
            const int tool_before = tool;
            if (moved)
            {
                sel_start = kalb_canvas_mouse::mouse_clamp01 (rubber_start);
                const float end = kalb_canvas_mouse::mouse_clamp01 (rubber_end);
                // A range of 0.001 or less collapses to an empty one: 0.3 to 0.3005 is stored as
                // 0.3 to 0.3. The end may be smaller than the start, which is why other code sorts
                // the two with min and max.
                sel_end = std::fabs (end - sel_start) > 0.001f ? end : sel_start;
                block_mode = true;
                points_visible = pencil_armed = false;
                tool = 5;
                Reselect();
            }
            else
            {
                layer_dirty[3] = layer_dirty[4] = true;
                rubber_start = rubber_end = rubber_start_y = rubber_end_y = 0.0f;
                // Both ends at 0 is the form that block_zone_at reads as no selection.
                sel_start = sel_end = 0.0f;
                shape.clear_selection();
                block_mode = true;
                points_visible = pencil_armed = false;
                tool = 5;
            }
            if (tool != tool_before)
                layer_dirty[0] = layer_dirty[1] = true;
            layer_dirty[3] = true;
            glow_pending = true;
            post_to_frame (5095);
            if (! moved)
                Generate_Move_All_Select_Grid (false);
        }
        else if (! moved && ! press_found_bend)
        {
            shape.clear_selection();
            glow_pending = true;
        }
        rubber_on = false;
        if (pencil_drawing)
            pencil_drawing = false;
        else
            dragging_points = false;
    }
    // Every gesture state of the press ends with its release.
    pencil_drawing = dragging_points = false;
    block_op = 0;
    press_found_bend = false;
    for (int i = 5; i <= 9; ++i)
        layer_dirty[i] = true;
    // Runs before end_gesture so that whatever it changes still belongs to the gesture being
    // closed.
    keep_step_within_limit();
    end_gesture();
}

// ---------------------------------------------------------------- double-click

void KALB_SG_EDITOR_CURVE_GL::mouseDoubleClick (const juce::MouseEvent& e)
{
    resume_tick();
    paint_changed = true;
    if (zoom_on && zoom_bar.expanded (2.0f).contains (e.position))
    {
        unzoom();
        if (wheel_open_pref && close_on_unzoom)
        {
            close_on_unzoom = false;
            post_to_frame (5000);
        }
        return;
    }
    if (e.mods.isRightButtonDown())
        return;
    double_click_edit (e);
    for (int i = 5; i <= 9; ++i)
        layer_dirty[i] = true;
    post_to_frame (5005);
}

void KALB_SG_EDITOR_CURVE_GL::double_click_edit (const juce::MouseEvent& e)
{
    const float mx = e.position.x, my = e.position.y;
    if (! std::isfinite (mx) || ! std::isfinite (my))
        return;
    mouse_x = shape_x_at (mx) * area_w;
    mouse_y = area_y_at (my);
    if (pencil_drawing)
        return;
    if (tool == 2 || tool == 3)
    {
        pencil_bend[0] = pencil_bend[1] = 0.5f;
        // Limits the position to ten million either way, because casting a larger float to int
        // could overflow.
        PENCIL_Draw ((int) std::round (std::min (1.0e7f, std::max (-1.0e7f, mouse_x))),
                     (int) std::round (std::min (1.0e7f, std::max (-1.0e7f, mouse_y))));
        keep_step_within_limit();
        return;
    }
    if (block_mode)
    {
        const float marker = (shape.start < 0.0f ? shape.start + 1.0f : shape.start) * area_w;
        // The clickable box around the start marker scales with the area height. For an area of
        // 800 by 400 and start 0.25 the marker is at 200 and the box runs from 184 to 216, up to
        // 100 pixels above the curve.
        const float left = std::round (marker - area_h / 25.0f), width = std::round (2.0f * area_h / 25.0f);
        if (mouse_x >= left && mouse_x < left + width && mouse_y >= -100.0f && mouse_y < 0.0f)
        {
            shape.start = 0.0f;
            mark_curve_dirty();
            return;
        }
    }
    const int kind = run_hit_test (mx, my, block_mode);
    const int i = hit_index;
    if (kind == 0)
    {
        // Selects the whole curve, but not when the first click of the pair deleted a point here:
        // the user was then aiming at that point.
        if (! erased_on_click && tool == 0)
        {
            shape.Selection_Point_Select ({ 0.0f, 0.0f, 1.0002f, 1.0002f }, true, false);
            points_visible = glow_pending = true;
        }
        erased_on_click = false;
    }
    else if (kind == 2)
    {
        shape.link_unlink (i, true);
        // The start of segment 0 is excluded from removal. If the double-clicked point was
        // selected, the other selected points go with it.
        if (shape.segments[(size_t) i]->selected_start && i >= 1 && shape.remove_point_X1 (i))
        {
            // A removal shifts the indices behind it, so the search restarts after each one and
            // ends with a pass that removes nothing.
            for (bool removed = true; removed;)
            {
                removed = false;
                for (int j = 1; j < shape.count(); ++j)
                    if (shape.segments[(size_t) j]->selected_start && shape.remove_point_X1 (j))
                    {
                        removed = true;
                        break;
                    }
            }
            shape.clear_selection();
            glow_pending = true;
        }
    }
    else if (kind == 3)
    {
        for (int j = 0; j < shape.count(); ++j)
        {
            auto* s = shape.segments[(size_t) j];
            // Resets the clicked bend and every selected one to the middle value 0.5. The box is
            // refreshed after each change because it was computed for the old bend.
            if (j == i || s->selected_bend)
            {
                s->bend_x = s->bend_y = 0.5f;
                s->update_box();
            }
        }
    }
    else if (kind == 4)
        shape.link_unlink (i, false);

    if (block_mode)
    {
        // In block mode a double-click toggles: an existing selection is dropped, otherwise the
        // whole curve is selected. The select rectangle starts just below 0 and ends just above 1
        // so that end points are included.
        if (sel_start != 0.0f || sel_end != 0.0f)
        {
            layer_dirty[3] = layer_dirty[4] = true;
            sel_start = sel_end = 0.0f;
            shape.clear_selection();
        }
        else
        {
            sel_start = 0.0f, sel_end = 1.0f;
            rubber_start = 0.0f, rubber_end = 1.0f;
            shape.Selection_Point_Select ({ -0.0001f, -0.0001f, 1.0002f, 1.0002f }, false, false);
        }
        layer_dirty[3] = true;
    }
}

// ---------------------------------------------------------------- start menu

void KALB_SG_EDITOR_CURVE_GL::show_start_menu()
{
    CustomPopupMenu menu;
    // With the start already at 0 both items are shown disabled, as neither would change anything.
    const bool enabled = shape.start != 0.0f;
    menu.addItem (2, juce::translate ("Reset Start With Curve"), enabled);
    menu.addSeparator();
    menu.addItem (1, juce::translate ("Reset Start (Without Curve Shifting)"), enabled);
    // The menu answers later: the canvas may be gone or rebound by then.
    juce::Component::SafePointer<KALB_SG_EDITOR_CURVE_GL> canvas (this);
    menu.show (this, 0, [canvas] (int item) {
        if (canvas != nullptr)
            canvas->run_start_menu_item (item);
    });
}

void KALB_SG_EDITOR_CURVE_GL::run_start_menu_item (int item)
{
    // The start is tested again because it can have changed while the menu was open.
    if ((item != 1 && item != 2) || shape.start == 0.0f)
        return;
    begin_gesture();
    if (item == 2)
    {
        // Item 2 moves the curve along with the marker: a start of 0.25 shifts it by -0.25. This
        // must happen before the start is zeroed below, or the shift would be 0. Item 1 skips it
        // and resets only the marker.
        Global_Functions_Shift (&shape, -shape.start);
        shape.Repare_in_case_lot_of_point_mess (false);
    }
    shape.start = 0.0f;
    mark_curve_dirty();
    keep_step_within_limit();
    end_gesture();
}

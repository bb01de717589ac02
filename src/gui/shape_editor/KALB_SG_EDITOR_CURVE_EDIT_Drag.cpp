#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"

#include <algorithm>
#include <cmath>

namespace kalb_curve_drag
{
// Shake gesture: a reversal of the sideways direction counts when the previous one was at most
// 139 ms before, the pointer ran faster than 0.5 px/ms since then, and the last shake is more
// than 2000 ms old.
constexpr uint32_t kShakePause = 2000, kShakeWindow = 139;
constexpr float kShakeSpeed = 0.5f;
// Dead zones: a point leaves its x only after 8 pixels sideways, a group its levels only after 8
// pixels up or down; the block drag locks an axis once one leads by 4 pixels; the tilt waits for
// 230.5 / 13 pixels sideways.
constexpr float kDeadZone = 8.0f, kAxisLock = 4.0f, kTiltDeadZone = 230.5f, kTiltGain = 13.0f;
// A band is drawn only after the pointer went 7 pixels sideways.
constexpr float kBandStart = 7.0f;

// The entry of the list nearest to v (the earliest on equal distances); 0.5 for an empty list.
float drag_nearest (const std::vector<float>& list, float v)
{
    if (list.empty())
        return 0.5f;
    float best = list.front();
    float best_distance = std::fabs (best - v);
    for (float entry : list)
    {
        const float d = std::fabs (entry - v);
        if (d < best_distance)
            best = entry, best_distance = d;
    }
    return best;
}

float drag_clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }

// v as a pixel position an int can hold: pencil strokes take whole pixels.
int to_pixel (float v) { return (int) std::min (1.0e7f, std::max (-1.0e7f, v)); }

// The number of selected points: start points, and the end point of the last segment.
int selected_points (const KALB_SHAPE& shape)
{
    int c = 0;
    for (const auto* s : shape.segments)
        c += s->selected_start ? 1 : 0;
    if (! shape.segments.empty() && shape.segments.back()->selected_end)
        ++c;
    return c;
}

bool bend_dragged (const KALB_SHAPE& shape)
{
    for (const auto* s : shape.segments)
        if (s->drag_bend)
            return true;
    return false;
}
} // namespace kalb_curve_drag

void KALB_SG_EDITOR_CURVE_EDIT::GL_mouseDrag (const juce::ModifierKeys& mods, float x, float y, float dx, float dy,
                                              float press_x, float press_y)
{
    using namespace kalb_curve_drag;
    // A pointer value that is not a finite number moves nothing; far pointers are fine (limits).
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (dx) || ! std::isfinite (dy)
        || ! std::isfinite (press_x) || ! std::isfinite (press_y) || ! (area_w > 0.0f) || ! (area_h > 0.0f))
        return;

    // 1. The grid of point moves.
    block_cursor = false;
    const int grid_for_x = grid_snap ? grid_x : 0;
    const int grid_for_y = grid_snap ? grid_y : (snap_label && snap_strength != 0 ? 96 : 0);
    post_to_frame (5097);

    // 2. A running block operation.
    if (block_op == 2 || block_op == 3 || block_op == 6 || block_op == 7 || block_op == 9 || block_op == 10)
    {
        block_drag_step (mods, x, y, dx, dy);
        keep_step_within_limit();
    }

    // 3. A pencil stroke: a bend handle of the pencil, or the pencil itself.
    if (pencil_drawing && tool >= 1 && tool <= 4)
    {
        if (bend_dragged (shape))
        {
            const auto bend = shape.Drag (dx, dy, grid_for_x, grid_for_y, false, 0.0f, 0.0f, 0.0f);
            if (bend.first != pencil_bend[0] || bend.second != pencil_bend[1])
            {
                // The attack pencils read the bend mirrored (their rise runs the other way).
                pencil_bend[0] = tool == 2 ? bend.first : 1.0f - bend.first;
                pencil_bend[1] = tool == 2 ? bend.second : 1.0f - bend.second;
            }
        }
        else if (mods.isLeftButtonDown())
        {
            PENCIL_Draw (to_pixel (x), to_pixel (y));
            keep_step_within_limit();
        }
        return;
    }

    // 4. The start marker.
    if (start_drag)
    {
        float t = dx / area_w + start_at_press;
        if (! std::isfinite (t))
            return;
        if (t >= 0.0f)
        {
            if (! mods.isShiftDown())
                t = drag_nearest (select_snap_x, t);
        }
        else if (! mods.isShiftDown())
            t = drag_nearest (select_snap_x, t + 1.0f) - 1.0f;
        shape.start = std::min (1.0f, std::max (-1.0f, t));
        return;
    }

    // 5. Nothing dragged: the band.
    if (! shape.is_dragging())
    {
        if (block_mode && (reselect_left || reselect_right))
            drag_block_edge (mods, x, dx);
        else if (dragging_points)
            drag_rubber_band (mods, x, y, dx, press_x, press_y);
        return;
    }

    // 6. Points, bends and groups.
    drag_points (x, y, dx, dy, grid_for_x, grid_for_y);

    // 7.
    segment_glow_pending = true;
    if (dx > 3.0f)
        insert_index = -1;
}

void KALB_SG_EDITOR_CURVE_EDIT::drag_rubber_band (const juce::ModifierKeys& mods, float x, float y, float dx,
                                                  float press_x, float press_y)
{
    using namespace kalb_curve_drag;
    if (! block_mode)
        set_mouse_cursor (1);
    if (! (std::fabs (dx) > kBandStart * view_width))
        return;
    rubber_on = true;
    rubber_start = press_x / area_w;
    rubber_start_y = press_y / area_h;
    rubber_end = x / area_w;
    rubber_end_y = y / area_h;
    if (block_mode)
    {
        rubber_start_y = -0.0002f;
        rubber_end_y = 1.0002f;
        if (select_snap_x.size() < 5)
        {
            const float g = (float) grid_x;
            rubber_start = drag_clamp01 (std::floor (rubber_start * g + 0.5f) / g);
            rubber_end = drag_clamp01 (std::floor (rubber_end * g + 0.5f) / g);
        }
        else
        {
            if (! mods.isShiftDown())
            {
                rubber_start = drag_nearest (select_snap_x, rubber_start);
                rubber_end = drag_nearest (select_snap_x, rubber_end);
            }
            rubber_start = drag_clamp01 (rubber_start);
            rubber_end = drag_clamp01 (rubber_end);
        }
        sel_start = rubber_start;
        sel_end = rubber_end;
    }
    if (rubber_start > rubber_end)
        std::swap (rubber_start, rubber_end);
    if (rubber_start_y > rubber_end_y)
        std::swap (rubber_start_y, rubber_end_y);
    const bool add = ! block_mode && mods.isShiftDown();
    if (! add)
        shape.clear_selection();
    const kalb_shape::Rect band { rubber_start, rubber_start_y, rubber_end - rubber_start, rubber_end_y - rubber_start_y };
    if (band.width > 0.0f && band.height > 0.0f)
        shape.Selection_Point_Select (band, ! block_mode, add);
    points_visible = true;
    glow_pending = true;
}

void KALB_SG_EDITOR_CURVE_EDIT::drag_block_edge (const juce::ModifierKeys& mods, float x, float dx)
{
    using namespace kalb_curve_drag;
    set_mouse_cursor (2);
    if (! (std::fabs (dx) > kBandStart * view_width))
        return;
    rubber_on = true;
    rubber_start = sel_start;
    rubber_end = sel_end;
    float edge = x / area_w;
    rubber_start_y = -0.0002f;
    rubber_end_y = 1.0002f;
    if (select_snap_x.size() < 5)
    {
        const float g = (float) grid_x;
        (reselect_left ? rubber_start : rubber_end) = edge;
        rubber_start = drag_clamp01 (std::floor (rubber_start * g + 0.5f) / g);
        rubber_end = drag_clamp01 (std::floor (rubber_end * g + 0.5f) / g);
    }
    else
    {
        if (! mods.isShiftDown())
            edge = drag_nearest (select_snap_x, edge);
        edge = drag_clamp01 (edge);
        // The moving edge stays on its side of the other one, else the block keeps that edge.
        if (reselect_left && edge < rubber_end)
            rubber_start = edge;
        else if (reselect_right && edge > rubber_start)
            rubber_end = edge;
    }
    sel_start = rubber_start;
    sel_end = rubber_end;
    if (rubber_start > rubber_end)
        std::swap (rubber_start, rubber_end);
    shape.clear_selection();
    const kalb_shape::Rect band { rubber_start, rubber_start_y, rubber_end - rubber_start, rubber_end_y - rubber_start_y };
    if (band.width > 0.0f && band.height > 0.0f)
        shape.Selection_Point_Select (band, ! block_mode, false);
    points_visible = true;
    glow_pending = true;
}

void KALB_SG_EDITOR_CURVE_EDIT::track_shake (float x)
{
    using namespace kalb_curve_drag;
    const float moved = x - shake_last_x;
    const float direction = moved > 0.0f ? 1.0f : moved < 0.0f ? -1.0f : 0.0f;
    if (direction != 0.0f)
    {
        if (shake_direction != 0.0f && direction != shake_direction)
        {
            const uint32_t now = get_millisecond_counter();
            const uint32_t since = std::max<uint32_t> (1, now - shake_reversal_time);
            shake_speed = std::fabs (x - shake_reversal_x) / (float) since;
            if (now - shake_toggle_time > kShakePause && since <= kShakeWindow && shake_speed > kShakeSpeed)
            {
                snap_strength = snap_strength != 0 ? 0 : 3;
                for (auto* s : shape.segments)
                    s->glow_start = s->glow_end = 3.0f;
                segment_glow_pending = true;
                shake_toggle_time = now;
            }
            shake_reversal_time = now;
            shake_reversal_x = x;
        }
        shake_direction = direction;
    }
    shake_last_x = x;
    set_hover_help (2);
}

void KALB_SG_EDITOR_CURVE_EDIT::drag_points (float x, float y, float dx, float dy, int grid_for_x, int grid_for_y)
{
    using namespace kalb_curve_drag;
    // Every pass of a drag computes from the values at the press, so the passes the selection
    // would ask for (half the selected points plus one) give the result of the first: one is run.
    if (block_mode && glow_index[5] == -1)
    {
        if (block_click == 0)
        {
            set_hover_help (9);
            point_hover = point_glow = true;
            if (std::fabs (dx) > std::fabs (dy))
            {
                shape.Drag (dx, 0.0f, 0, 0, points_visible, sel_start, sel_end, 0.0f);
                if (std::fabs (dx) - std::fabs (dy) > kAxisLock)
                    block_click = 1;
            }
            else
            {
                shape.Drag (0.0f, dy, 0, 0, points_visible, sel_start, sel_end, 0.0f);
                if (std::fabs (dy) - std::fabs (dx) > kAxisLock)
                    block_click = 2;
            }
        }
        else if (block_click == 1)
        {
            set_hover_help (11);
            point_hover = true;
            point_glow = false;
            float movement = dx;
            if (grid_snap)
                movement = area_w * drag_nearest (grid_snap_x, drag_clamp01 (x / area_w)) - grid_snap_x_start;
            shape.Drag (movement, 0.0f, 0, 0, points_visible, sel_start, sel_end, 0.0f);
        }
        else
        {
            set_hover_help (10);
            point_hover = false;
            point_glow = true;
            const float raw = kTiltGain * dx;
            float u = raw - kTiltDeadZone > 0.0f ? raw - kTiltDeadZone : raw + kTiltDeadZone < 0.0f ? raw + kTiltDeadZone : 0.0f;
            const bool zoomed = view_start != 0.0f || view_end != 1.0f;
            if (zoomed)
                u *= view_width_inv;
            const float z = -u / area_w;
            float tilt = z * std::fabs (z);
            drag_direction = tilt;
            if (zoomed)
                tilt *= view_width_inv;
            float movement = dy;
            if (grid_snap)
                movement = area_h * (1.0f - drag_nearest (grid_snap_y, 1.0f - drag_clamp01 (y / area_h))) - grid_snap_y_start;
            shape.Drag (0.0f, movement, 0, 0, points_visible, sel_start, sel_end, tilt);
        }

        // The cursor lines show the anchor.
        cursor_x = cursor_y = 0.5f;
        if (shape.drag_index >= 0 && shape.drag_index < shape.count())
        {
            const auto* a = shape.segments[(size_t) shape.drag_index];
            if (shape.drag_is_end && a->drag_end_point)
                cursor_x = a->x2, cursor_y = a->y2;
            else if (a->drag_start_point)
                cursor_x = a->x1, cursor_y = a->y1;
            else if (a->drag_end_point)
                cursor_x = a->x2, cursor_y = a->y2;
            else if (a->drag_bend)
                cursor_x = a->x1 + a->bend_x * a->width, cursor_y = a->y1 + a->bend_y * a->height;
        }
        return;
    }

    if (! block_mode)
        track_shake (x);
    float move_x = dx, move_y = dy;
    if (! bend_dragged (shape))
    {
        bool several = selected_points (shape) > 1;
        if (snap_strength != 0)
            move_x = std::fabs (dx) < kDeadZone * view_width ? 0.0f : dx;
        else
            several = false;
        move_y = several && std::fabs (dy) < kDeadZone ? 0.0f : dy;
    }
    shape.Drag (move_x, move_y, grid_for_x, grid_for_y, points_visible, sel_start, sel_end, 0.0f);
}

/*
 * Binds the curve canvas to a shape generator, maps pixels to shape coordinates through a zoom
 * window, and animates everything from one timer. Input and binding methods mostly set targets and
 * flags; each visible tick then steps the view and the fades, compares the bound data and the
 * engine's feed with the values seen last, and asks for a repaint when something differs. Changes
 * reach the picture through `layer_dirty` and `paint_changed`, so code that alters what is drawn
 * has to raise them. Quiet ticks slow the timer down, and `resume_tick` restores the full rate
 * before a handler starts new motion.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_ShapeList.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalb_canvas
{
// Geometry of the canvas: the curve area's share of the width, the zoom bar's right end.
constexpr float kAreaFx = 0.946f, kBarRight = 0.97810495f, kButtonW = 0.01979f;
// Both are shares of the canvas height (top of the strip and its height), while the three values
// above are shares of the width.
constexpr float kBarStrip = 0.9559f, kBarH = 0.0404f;

// A value that is not finite gives 0, so positive infinity does not end up at 1.
float canvas_clamp01 (float v) { return std::isfinite (v) ? std::min (1.0f, std::max (0.0f, v)) : 0.0f; }

// Moves a fade toward its goal at the given rates; true when it changed.
bool canvas_step_fade (float& fade, bool up, float rise, float fall, float dt)
{
    const float goal = up ? 1.0f : 0.0f;
    // The exact comparison is enough because the clamps below land on exactly 0 or 1. With a rise
    // of 7.3 and 5 ms ticks a fade grows by 0.0365 a tick and arrives after 28 ticks; from then on
    // it reports no change and the canvas can rest.
    if (fade == goal)
        return false;
    fade = up ? std::min (1.0f, fade + rise * dt) : std::max (0.0f, fade - fall * dt);
    return true;
}

bool canvas_label_has (const char* label, const char* tag, bool ignore_case)
{
    // The length is bounded by the field size, so a label that fills its field without a
    // terminator is not read past its end.
    const auto text = juce::String::fromUTF8 (label, (int) strnlen (label, SG_TEXT_SIZE));
    return ignore_case ? text.containsIgnoreCase (tag) : text.contains (tag);
}
} // namespace kalb_canvas

KALB_SG_EDITOR_CURVE_GL::KALB_SG_EDITOR_CURVE_GL (SG* bound, const int* ids, fast_Bezier* table)
{
    setOpaque (true);
    // `bezier` is a plain pointer in both cases. Only `own_table` owns anything, so a table passed
    // in has to outlive the canvas.
    if (table == nullptr)
    {
        own_table = std::make_unique<fast_Bezier>();
        table = own_table.get();
    }
    bezier = table;

    // The magnifier: a circle of radius 1 and its handle.
    for (int i = 0; i <= 80; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 80.0f;
        if (i == 0)
            zoom_icon.startNewSubPath (std::cos (a), std::sin (a));
        else
            zoom_icon.lineTo (std::cos (a), std::sin (a));
    }
    zoom_icon.closeSubPath();
    // The handle starts on the circle at 45 degrees (0.7071 in both directions) and ends 2.5 radii
    // from the centre, since 1.767767 times the square root of 2 is 2.5.
    zoom_icon.startNewSubPath (0.70710677f, 0.70710677f);
    zoom_icon.lineTo (1.767767f, 1.767767f);

    // The twelve corners of a plus sign in the icon's own units, its middle at about (398, 368);
    // the arrows below use the same units.
    const float plus[][2] = { { 324, 357 }, { 324, 380 }, { 386, 380 }, { 386, 444 }, { 410, 444 }, { 410, 380 },
                              { 472, 380 }, { 472, 357 }, { 410, 357 }, { 410, 293 }, { 386, 293 }, { 386, 357 } };
    icon_plus.startNewSubPath (plus[0][0], plus[0][1]);
    for (auto& p : plus)
        icon_plus.lineTo (p[0], p[1]);
    icon_plus.closeSubPath();
    icon_arrows.addTriangle (564, 323, 676, 371, 564, 419);
    icon_arrows.addTriangle (300, 323, 192, 376, 300, 419);

    morph_shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    // A grey placeholder that stays when no generator is bound, because `choose_palette` then has
    // nothing to read.
    for (auto& c : palette)
        c = juce::Colour (0xff808080);
    for (bool& d : layer_dirty)
        d = true;

    sg = bound;
    // The order RK, LV, FX, SG has to match the `fresh` array in `update_SG_Current`, which
    // compares the two element by element to notice another generator.
    if (ids != nullptr)
        std::copy (ids, ids + 4, sg_ids);
    else if (bound != nullptr && bound->data != nullptr)
    {
        sg_ids[0] = bound->data->ID_RK, sg_ids[1] = bound->data->ID_LV;
        sg_ids[2] = bound->data->ID_FX, sg_ids[3] = bound->data->ID_SG;
    }
    if (bound != nullptr && bound->data != nullptr)
    {
        set_grid (bound->data->SG_GRID_X, bound->data->SG_GRID_Y);
        grid_snap = bound->data->SG_GRID_SNAP == 1;
        sg_mode = bound->data->SG_MODE;
        // Needs `sg` set above, because the load reads the member and not the argument.
        load_shape_from_sg();
        read_label_tags();
        choose_palette();
    }
    else
        shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    // Primed with the loaded shape's speed, so the first tick does not take it for a change.
    shown_speed = shape.speed;
    // Primed before the timer starts, so the first tick measures its interval from here and not
    // from 0.
    last_tick_ms = get_millisecond_counter();
    startTimer (kCanvasTickMs);
    setVisible (true);
}

KALB_SG_EDITOR_CURVE_GL::~KALB_SG_EDITOR_CURVE_GL()
{
    // Stopped first, so that no tick can run on a canvas that is being taken apart.
    stopTimer();
    history.Clear();
    delete_block_pieces();
}

// ---------------------------------------------------------------- seams

void KALB_SG_EDITOR_CURVE_GL::post_to_frame (int code)
{
    // The log of sent codes is kept bounded: the 4097th entry drops the oldest 2048 and leaves
    // 2049, with the order unchanged.
    posted.push_back (code);
    if (posted.size() > 4096)
        posted.erase (posted.begin(), posted.begin() + 2048);
    // The message is queued, not delivered on the spot: the frame handles it after the current
    // handler has returned, and by then the canvas state may have moved on. Without a parent the
    // code is only logged.
    if (auto* frame = getParentComponent())
        frame->postCommandMessage (code);
}

bool KALB_SG_EDITOR_CURVE_GL::is_shift_down() const
{
    // Three sources in order: the test seam, the hook of the GUI services, then the real keyboard
    // state. `get_millisecond_counter` picks its clock in the same order.
    if (shift_source)
        return shift_source();
    const auto& services = KALB_GUI_SERVICES::get();
    return services.shift_down ? services.shift_down() : juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
}

uint32_t KALB_SG_EDITOR_CURVE_GL::get_millisecond_counter() const
{
    if (clock_source)
        return clock_source();
    const auto& services = KALB_GUI_SERVICES::get();
    return services.millisecond_counter ? services.millisecond_counter() : juce::Time::getMillisecondCounter();
}

void KALB_SG_EDITOR_CURVE_GL::set_mouse_cursor (int type)
{
    switch (type)
    {
        case 1: setMouseCursor (juce::MouseCursor::CrosshairCursor); break;
        case 2: setMouseCursor (juce::MouseCursor::IBeamCursor); break;
        case 3: setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
        case 4: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case 5: setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        default: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

// ---------------------------------------------------------------- binding

int KALB_SG_EDITOR_CURVE_GL::shape_index_for_morph (float morph, int n)
{
    return SG_shape_from_position (morph, n);
}

void KALB_SG_EDITOR_CURVE_GL::load_shape_from_sg()
{
    // With nothing to load, the shape already shown stays. A straight line is put in only when
    // there is no segment at all, so the canvas does not end up with an empty shape.
    if (sg == nullptr || sg->data == nullptr || sg->SG_LFO_SHAPE.empty())
    {
        if (shape.segments.empty())
            shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
        shape_index = 0;
        return;
    }
    const int n = (int) sg->SG_LFO_SHAPE.size();
    // The index is limited to 0..n-1 before it is used on the vector, whatever position the MORPH
    // input holds.
    shape_index = std::min (n - 1, std::max (0, SG_shape_from_position (sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], n)));
    load_from_store (sg->SG_LFO_SHAPE[(size_t) shape_index]);
}

void KALB_SG_EDITOR_CURVE_GL::read_label_tags()
{
    if (sg == nullptr || sg->data == nullptr)
        return;
    // The option tags are compared as written: they are data, not text for the user.
    snap_label = kalb_canvas::canvas_label_has (sg->data->SG_FINAL_LABEL, "SNAP:", false);
    is_dyna = kalb_canvas::canvas_label_has (sg->data->SG_FINAL_LABEL, ":ISDYNA:", true);
    is_unison = kalb_canvas::canvas_label_has (sg->data->SG_FINAL_LABEL, ":ISUNISON:", true);
}

void KALB_SG_EDITOR_CURVE_GL::choose_palette()
{
    // Without data the palette stays as it was, so colours survive a moment without a generator.
    if (sg == nullptr || sg->data == nullptr)
        return;
    const auto* d = sg->data;
    if (d->SG_GUI_SHOWS_AS == 5)
    {
        // For display type 5 the generator brings its own colours. A stored 0 counts as not set,
        // and the entry then takes the level colour or a fixed default.
        const juce::Colour level = _get_Level_Color (d->SG_COLOR_DEFAULT);
        auto slot = [d] (int k) { return juce::Colour ((juce::uint32) d->SG_COLOR_[k]); };
        palette[0] = d->SG_COLOR_[1] != 0 ? slot (0) : juce::Colour (0xff000000);
        palette[1] = d->SG_COLOR_[8] != 0 ? slot (8) : level;
        palette[2] = d->SG_COLOR_[9] != 0 ? slot (9) : level;
        // Remembers that entry 3 came from the level colour and not from a colour stored by the
        // generator.
        palette_from_level = d->SG_COLOR_[3] == 0;
        palette[3] = d->SG_COLOR_[3] != 0 ? slot (3) : level;
        palette[4] = d->SG_COLOR_[12] != 0 ? slot (12) : level;
        palette[5] = d->SG_COLOR_[4] != 0 ? slot (4) : juce::Colour (0xffdddddd);
        palette[6] = d->SG_COLOR_[6] != 0 ? slot (6) : juce::Colour (0xff008000);
        palette[7] = d->SG_COLOR_[5] != 0 ? slot (5) : juce::Colour (0x80555555);
    }
    else
    {
        const juce::uint32 fixed[8] = { 0xff0d0d0d, 0xff2d2d2d, 0xff808080, 0xff2e8b57,
                                        0xff2e8b57, 0xffffffff, 0xff008000, 0x80555555 };
        for (int i = 0; i < 8; ++i)
            palette[i] = juce::Colour (fixed[i]);
        palette_from_level = false;
    }
}

void KALB_SG_EDITOR_CURVE_GL::update_SG_Current (SG* bound)
{
    sg = bound;
    if (bound != nullptr && bound->data != nullptr)
    {
        const int fresh[4] = { bound->data->ID_RK, bound->data->ID_LV, bound->data->ID_FX, bound->data->ID_SG };
        // Only another generator resets the view. A refresh of the same one keeps the user's zoom
        // window.
        if (! std::equal (fresh, fresh + 4, sg_ids))
            reset_view();
        std::copy (fresh, fresh + 4, sg_ids);
        set_grid (bound->data->SG_GRID_X, bound->data->SG_GRID_Y);
        grid_snap = bound->data->SG_GRID_SNAP == 1;
        sg_mode = bound->data->SG_MODE;
    }
    // Taken before the load, which overwrites `shape_index`. The select grid is generated again
    // only if the index really moved.
    const int before = shape_index;
    load_shape_from_sg();
    // Has to follow the load, so that it works on the new shape's segments and not on the previous
    // ones.
    if (block_mode)
        Reselect();
    if (shape_index != before)
        Generate_Move_All_Select_Grid (false);
    read_label_tags();
    choose_palette();
    // Includes layer 4, which `mark_curve_dirty` leaves out.
    for (int i = 0; i < 10; ++i)
        layer_dirty[i] = true;
    resized();
    paint_changed = true;
    repaint();
}

void KALB_SG_EDITOR_CURVE_GL::reset_SG_SHAPE_SELECT()
{
    function_repeat = -1;
    const int before = shape_index;
    load_shape_from_sg();
    // The undo history belongs to one shape index, so another index empties it. While
    // `morph_shape_shown` is set the history stays, even if the index changes.
    if (shape_index != before && ! morph_shape_shown)
        history.Clear();
    if (block_mode)
        Reselect();
    if (shape_index != before)
        Generate_Move_All_Select_Grid (false);
    mark_curve_dirty();
}

void KALB_SG_EDITOR_CURVE_GL::mark_curve_dirty()
{
    // Layer 4 is missing on purpose here: it holds the rubber band, and `step_fades` marks it
    // while the band is on or fading.
    for (int i : { 0, 1, 2, 3, 5, 6, 7, 8, 9 })
        layer_dirty[i] = true;
    paint_changed = true;
}

// ---------------------------------------------------------------- view and zoom

void KALB_SG_EDITOR_CURVE_GL::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // A canvas without a size keeps its last mapping, which avoids dividing by zero below.
    if (W <= 0.0f || H <= 0.0f)
        return;
    area_fx = kalb_canvas::kAreaFx;
    // The area leaves the same margin in pixels on all four sides. For 1000 by 500 the width is
    // 946 and the height 946 - 1000 + 500 = 446, so 27 pixels stay free at each edge and `area_fy`
    // becomes 0.892.
    area_w = W * area_fx;
    // A canvas far wider than high leaves no curve area: keep one pixel so the mappings stay finite.
    area_h = std::max (1.0f, area_w - W + H);
    area_fy = area_h / H;
    bz_octave_scale = 8.0f / area_h;
    layout_zoom_bar();
    paint_changed = true;
}

void KALB_SG_EDITOR_CURVE_GL::layout_zoom_bar()
{
    using namespace kalb_canvas;
    const float W = (float) getWidth(), H = (float) getHeight();
    // The bar grows leftward from the button while its right end stays put. At reveal 0 it is as
    // wide as the button and lies at the button's place; at 1 it starts at x 0 and covers about
    // 99.8 % of the width.
    const float p = canvas_clamp01 (zoom_reveal);
    // The smaller of the two limits wins, and the bar sits on the bottom of its strip. For 1000 by
    // 500 the limits are 20.2 and 19.79 pixels, so the height is 19.79.
    const float h = std::min (kBarH * H, kButtonW * W);
    const float strip_y = kBarStrip * H;
    zoom_bar = { (kBarRight - kBarRight * p) * W, strip_y + kBarH * H - h, (kBarRight * p + kButtonW) * W, h };
    // Reads the bar's centre, so the bar has to be laid out first.
    zoom_button = { kBarRight * W, zoom_bar.getCentreY() - 0.5f * kBarH * H, kButtonW * W, kBarH * H };
}

float KALB_SG_EDITOR_CURVE_GL::shape_x_at (float mx) const
{
    const float W = std::max (1.0f, (float) getWidth());
    // Undoes the centred margins, then the zoom. At a width of 1000, x 27 gives 0 and x 500 gives
    // 0.5 unzoomed, or 0.65 with the window 0.6..0.7. Nothing is clamped: a pointer in the left
    // margin gives a value below the window's start, so callers have to expect results outside
    // 0..1.
    return ((mx / W - 0.5f) / area_fx + 0.5f) * view_width + view_start;
}

float KALB_SG_EDITOR_CURVE_GL::area_y_at (float my) const
{
    const float H = std::max (1.0f, (float) getHeight());
    // The same centring as for x, but without zoom and in pixels; a pointer in the top margin
    // gives a negative result.
    return ((my / H - 0.5f) / area_fy + 0.5f) * area_h;
}

void KALB_SG_EDITOR_CURVE_GL::apply_view_rule()
{
    view_start = kalb_canvas::canvas_clamp01 (view_start);
    // A broken end falls back to 1 while a broken start falls back to 0, so a window that is not
    // finite opens to the full range.
    view_end = std::isfinite (view_end) ? std::min (1.0f, std::max (0.0f, view_end)) : 1.0f;
    // Widens toward the side that has room: 0.2..0.2 becomes 0.2..0.21, and 1..1 becomes 0.99..1.
    // Without a minimum width the inverse below could divide by zero.
    if (view_end - view_start < 0.01f)
    {
        if (view_start < 0.5f)
            view_end = view_start + 0.01f;
        else
            view_start = view_end - 0.01f;
    }
    view_width = view_end - view_start;
    view_width_inv = 1.0f / view_width;
}

void KALB_SG_EDITOR_CURVE_GL::zoom_in_to (float start, float end)
{
    if (! std::isfinite (start) || ! std::isfinite (end))
        return;
    // A window over an edge is shifted, not cut, so it keeps its width: -0.02..0.08 becomes
    // 0..0.1, and 0.97..1.07 becomes 0.9..1. Only a window wider than 1 is cut, by the limit on
    // `start` below.
    if (start < 0.0f)
        end -= start, start = 0.0f;
    if (end > 1.0f)
        start -= end - 1.0f, end = 1.0f;
    start = std::max (0.0f, start);
    if (end - start < 0.01f)
    {
        if (start < 0.5f)
            end = start + 0.01f;
        else
            start = end - 0.01f;
    }
    // This only sets the target. The shown window travels there in `animate_view` while
    // `zoom_reveal` is below 1.
    zoom_on = true;
    zoom_start = start;
    zoom_end = end;
    // Starts a countdown of about 0.14 seconds in the timer, at whose end the shown window is
    // copied back to the target.
    zoom_settle = 1.0f;
    paint_changed = true;
}

void KALB_SG_EDITOR_CURVE_GL::unzoom()
{
    // `zoom_start` and `zoom_end` are left alone, because the way back to 0..1 is computed from
    // them.
    zoom_on = false;
    thumb_ratio = 1.0f;
    zoom_settle = 1.0f;
    apply_view_rule();
    paint_changed = true;
}

void KALB_SG_EDITOR_CURVE_GL::reset_view()
{
    // Jumps to the full view without animation; target and shown window are set together, so no
    // later tick moves them.
    zoom_start = view_start = 0.0f;
    zoom_end = view_end = 1.0f;
    zoom_reveal = 0.0f;
    zoom_on = false;
    view_width = view_width_inv = 1.0f;
    zoom_settle = 0.0f;
    // Halfway between the two thresholds 0 and 1, so the wheel needs the same travel in either
    // direction.
    wheel_accum = 0.5f;
    hover_bar = hover_zoom_button = hover_thumb = hover_bar_outside = false;
    hover_bar_fade = hover_zoom_button_fade = hover_thumb_fade = thumb_drag_fade = 0.0f;
    thumb_drag = bar_zoom_drag = false;
    thumb_ratio = 1.0f;
    bz_pos = bz_centre_off = bz_start0 = bz_end0 = 0.0f;
    bz_half = 0.5f;
    layout_zoom_bar();
}

void KALB_SG_EDITOR_CURVE_GL::animate_view (float dt)
{
    bool moved = false;
    if (zoom_on && zoom_reveal < 1.0f)
    {
        zoom_reveal = std::min (1.0f, zoom_reveal + 7.3f * dt);
        // The square root makes the opening fast at first and slow at the end. For the target
        // 0.6..0.7 a reveal of 0.25 gives f = 0.5 and shows 0.3..0.85. The whole way takes about
        // 0.14 seconds.
        const float f = std::sqrt (zoom_reveal);
        view_start = zoom_start * f;
        view_end = f * zoom_end + (1.0f - f);
        if (zoom_reveal >= 1.0f)
        {
            // The window is limited first and then copied, so the target equals what is really
            // shown once the zoom is open.
            apply_view_rule();
            zoom_start = view_start;
            zoom_end = view_end;
        }
        moved = true;
    }
    else if (! zoom_on && zoom_reveal > 0.0f)
    {
        zoom_reveal = std::max (0.0f, zoom_reveal - 3.7f * dt);
        // Closing uses the square, so it also starts fast and ends gently, over about 0.27
        // seconds. For the target 0.6..0.7 a reveal of 0.5 gives g = 0.25 and shows 0.15..0.925.
        const float g = zoom_reveal * zoom_reveal;
        view_start = zoom_start * g;
        view_end = g * zoom_end + (1.0f - g);
        if (zoom_reveal <= 0.0f)
        {
            // At reveal 0 the shown window is 0..1, and the target takes it over.
            zoom_start = view_start;
            zoom_end = view_end;
        }
        moved = true;
    }
    if (moved)
    {
        // Refreshes the width and its inverse, which the mappings read, before anything is laid
        // out or drawn with the new window.
        apply_view_rule();
        layout_zoom_bar();
        mark_curve_dirty();
        repaint();
    }
}

juce::Rectangle<float> KALB_SG_EDITOR_CURVE_GL::thumb_area() const
{
    using namespace kalb_canvas;
    const float w = zoom_bar.getWidth(), h = zoom_bar.getHeight();
    // The thumb shows the window as a share of the bar: a view of 0.6..0.7 starts at 60 % and
    // takes 10 % of the bar's width.
    return { zoom_bar.getX() + canvas_clamp01 (view_start) * w, zoom_bar.getY() + 0.45f * h,
             canvas_clamp01 (view_width) * w, 0.44f * h };
}

void KALB_SG_EDITOR_CURVE_GL::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    resume_tick();
    if (! isShowing() && ! isVisible())
        return;
    float dy = 4.0f * wheel.deltaY, dx = 4.0f * wheel.deltaX;
    if (! std::isfinite (dx) || ! std::isfinite (dy))
        return;
    // Undoes the system's reversed scrolling, so a turn of the wheel means the same with either
    // setting.
    if (wheel.isReversed)
        dx = -dx, dy = -dy;
    const auto mods = e.mods;
    const bool modifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();

    // Panning needs a fully open zoom; during the animation the window belongs to `animate_view`.
    if (zoom_reveal >= 1.0f)
    {
        // With a modifier key the vertical wheel pans, otherwise the horizontal one does.
        const float value = modifier ? -dy : dx;
        // The step follows the window's width: a value of 1 moves the window by 17 % of it, which
        // is 0.017 for a window of 0.1. The limits below stop the move at 0 and 1, so the window
        // keeps its width at the ends.
        const float k = value * -0.017f * view_width * 10.0f;
        float move = 0.0f;
        if (k > 0.0f && view_end < 1.0f)
            move = std::min (k, 1.0f - view_end);
        else if (k < 0.0f && view_start > 0.0f)
            move = std::max (k, -view_start);
        if (move != 0.0f)
        {
            view_start += move, view_end += move;
            // The target moves along with the shown window, because `hit_zoom` and the closing
            // animation read the target.
            zoom_start += move, zoom_end += move;
            apply_view_rule();
            mark_curve_dirty();
        }
    }

    // Wheel travel counts toward a zoom change only while no animation runs, so one turn cannot
    // switch the zoom back and forth midway.
    const bool at_rest = (zoom_on && zoom_reveal == 1.0f) || (! zoom_on && zoom_reveal == 0.0f);
    if (! at_rest)
        return;
    // Small turns add up until they leave 0..1: from 0.5, three events with a `dy` of 1 reach
    // -0.01 and trigger. With a modifier held nothing is added, since the wheel pans then.
    wheel_accum -= modifier ? 0.0f : 0.17f * dy;
    if (wheel_accum > 1.0f || wheel_accum < 0.0f)
    {
        const bool above = wheel_accum > 1.0f;
        // Keeps the fractional part, so -0.01 goes on as 0.99.
        wheel_accum = wheel_accum - std::floor (wheel_accum);
        const bool zoom_in_request = wheel_zoom_pref ? ! above : above;
        if (zoom_in_request && ! zoom_on)
        {
            // Opens a window of 0.1 around the pointer; near an edge `zoom_in_to` shifts it
            // inside.
            const float x = shape_x_at ((float) e.x);
            zoom_in_to (x - 0.05f, x + 0.05f);
        }
        else if (! zoom_in_request && zoom_on)
        {
            unzoom();
            if (wheel_open_pref && close_on_unzoom)
            {
                // Cleared before the message goes out, so 5000 is posted once for each time the
                // flag is set.
                close_on_unzoom = false;
                post_to_frame (5000);
            }
        }
        else
            zoom_settle = 1.0f;
    }
}

// ---------------------------------------------------------------- timer

void KALB_SG_EDITOR_CURVE_GL::track_grid()
{
    if (sg == nullptr || sg->data == nullptr)
        return;
    // Stored counts may be anything: only the limited values are compared and used.
    const int gx = std::min (kMaxGrid, std::max (kMinGrid, sg->data->SG_GRID_X));
    const int gy = std::min (kMaxGrid, std::max (kMinGrid, sg->data->SG_GRID_Y));
    // The bound data is polled on each tick, so a grid changed by another component shows here
    // without a message.
    if (gx != grid_x)
    {
        set_grid (gx, grid_y);
        layer_dirty[0] = layer_dirty[1] = true;
        // Shows the label of button 32 at full strength although no button is hovered. With
        // `hover_button` at -1, `step_fades` then fades it out in about a third of a second.
        hover_button = -1;
        label_button = 32;
        label_fade = 1.0f;
        Generate_Move_All_Select_Grid (false);
        Generate_Move_All_Block_Grid();
        paint_changed = true;
    }
    if (gy != grid_y)
    {
        set_grid (grid_x, gy);
        layer_dirty[0] = layer_dirty[1] = true;
        paint_changed = true;
    }
    const bool snap = sg->data->SG_GRID_SNAP == 1;
    if (snap != grid_snap)
    {
        grid_snap = snap;
        layer_dirty[0] = layer_dirty[1] = true;
        paint_changed = true;
    }
    sg_mode = sg->data->SG_MODE;
}

void KALB_SG_EDITOR_CURVE_GL::step_fades (float dt)
{
    using kalb_canvas::canvas_step_fade;
    bool repaint_needed = false;
    // Returns whether the value changed, so a caller can mark just the layers that read this fade,
    // and collects the same answer for the repaint.
    auto fade = [&] (float& f, bool up, float rise, float fall) {
        const bool changed = canvas_step_fade (f, up, rise, fall, dt);
        repaint_needed |= changed;
        return changed;
    };
    fade (hover_bar_fade, hover_bar, 7.3f, 7.3f);
    fade (hover_zoom_button_fade, hover_zoom_button, 7.3f, 7.3f);
    fade (hover_thumb_fade, hover_thumb, 7.3f, 7.3f);
    fade (thumb_drag_fade, thumb_drag, 7.3f, 7.3f);
    if (fade (block_fade, block_mode, 5.5f, 5.5f))
        layer_dirty[2] = layer_dirty[3] = layer_dirty[9] = true;
    fade (block_gradient_fade, block_mode, 4.9f, 4.9f);
    if (function_fade > 0.0f)
    {
        function_fade = std::max (0.0f, function_fade - 0.76f * dt);
        repaint_needed = true;
        // The repeat state lives exactly as long as this fade, about 1.3 seconds from 1.
        if (function_fade == 0.0f)
            function_repeat = -1;
    }
    fade (function_hover_fade, function_hover, 4.9f, 4.9f);
    if (block_mode)
    {
        for (float& t : trail_level)
            if (t > 0.0f)
                t = std::max (0.0f, t - 2.9f * dt), repaint_needed = true;
        bool zones = false;
        // `|=` evaluates its right side each time, so all zone fades step; `||` would skip the
        // later ones after the first change. Classes 5 to 7 light the left zone, 8 to 10 the right
        // one, and 6, 7, 9 and 10 also light their own part of it.
        zones |= fade (zone_fade_left, hover_class >= 5 && hover_class <= 7, 8.9f, 4.9f);
        zones |= fade (zone_fade_right, hover_class >= 8 && hover_class <= 10, 8.9f, 4.9f);
        zones |= fade (zone_fade_move, hover_class == 2, 6.3f, 4.9f);
        zones |= fade (zone_fade_copy, hover_class == 3, 6.3f, 4.9f);
        zones |= fade (zone_fade_repeat_left, hover_class == 6, 6.3f, 4.9f);
        zones |= fade (zone_fade_expand_left, hover_class == 7, 6.3f, 4.9f);
        zones |= fade (zone_fade_repeat_right, hover_class == 9, 6.3f, 4.9f);
        zones |= fade (zone_fade_expand_right, hover_class == 10, 6.3f, 4.9f);
        zones |= fade (block_op_fade, block_op == 2 || block_op == 3, 6.3f, 4.9f);
        if (zones)
            layer_dirty[3] = true;
    }
    // The layer is marked for as long as the band is on, because its rectangle can move while the
    // fade already stands at 1. The fade is the first operand, so it steps in either case.
    if (fade (rubber_fade, rubber_on, 4.9f, 4.9f) || rubber_on)
        layer_dirty[4] = true, repaint_needed = true;
    fade (label_fade, hover_button >= 0, 2.9f, 2.9f);
    if (fade (points_fade, points_visible, 4.9f, 4.9f))
        layer_dirty[9] = true;
    fade (point_hover_fade, point_hover, 4.9f, 4.9f);
    if (! block_mode)
        block_cursor = false;
    fade (point_glow_fade, point_glow, 2.9f, 2.9f);
    fade (glow_value, glow_up, 12.0f, 5.0f);
    fade (outside_fade, mouse_outside, 1.3f, 1.3f);
    fade (note_readout_fade, note_readout_on, 9.9f, 9.9f);
    if (fade (hover_point_fade, hover_on_point, 9.9f, 9.9f))
        layer_dirty[3] = layer_dirty[9] = true;
    if (repaint_needed)
        paint_changed = true;
}

void KALB_SG_EDITOR_CURVE_GL::timerCallback()
{
    auto* frame = getParentComponent();
    if (! isVisible() || (frame != nullptr && ! frame->isVisible()))
    {
        // Nothing shows: the timer stops; the canvas's or the frame's showing starts it again
        // (`resume_tick`).
        asleep = true;
        stopTimer();
        return;
    }
    // A timer still at the other rate is corrected here, which covers a change of `resting` made
    // without restarting the timer.
    const int rate = resting ? kCanvasRestTickMs : kCanvasTickMs;
    if (isTimerRunning() && getTimerInterval() != rate)
        startTimer (rate);
    // The unsigned difference survives the counter's wrap: from 0xFFFFFFFB to 5 gives 10 ms.
    const uint32_t now = get_millisecond_counter();
    // The first interval, and one after a stall, is limited: every fade is clamped anyway.
    const float dt = std::min (1.0f, (float) (uint32_t) (now - last_tick_ms) / 1000.0f);
    last_tick_ms = now;

    // The shift key only changes the function label's text: it is asked for (a round trip to the
    // window system) only while a label shows or a button hover is about to show one.
    if (label_fade > 0.0f || hover_button >= 0)
    {
        const bool shift = is_shift_down();
        if (shift != shift_held)
            shift_held = shift, paint_changed = true;
    }

    // Runs before the countdown below, so the window copied at its end is the one of this tick.
    animate_view (dt);
    if (zoom_settle > 0.0f)
    {
        zoom_settle -= 7.3f * dt;
        if (zoom_settle <= 0.0f)
        {
            zoom_settle = 0.0f;
            zoom_start = view_start;
            zoom_end = view_end;
        }
    }
    if (flash > 0.0f)
        flash = std::max (0.0f, flash - 2.5f * dt), paint_changed = true;

    if (drag_active)
    {
        float value = 0.0f;
        // The readout counts grid columns: with 16 columns a selection of 0.25..0.5 reads 4. A
        // moved or copied block reads its signed shift instead, so going from 0.5 to 0.25 reads
        // -4.
        if (dragging_points || reselect_left || reselect_right || (block_op >= 5 && block_op <= 10))
            value = sel_end != sel_start ? (float) grid_x * std::fabs (sel_end - sel_start) : 0.0f;
        else if (block_op == 2 || block_op == 3)
            value = sel_start != block_op_start ? (float) grid_x * (sel_start - block_op_start) : 0.0f;
        readout_value = value;
        // Posted on each tick of a drag; 5100 stands for a value of exactly 0.
        post_to_frame (value != 0.0f ? 5099 : 5100);
    }

    // Comes before the fades, so a label raised by a grid change starts fading in the same tick.
    track_grid();
    step_fades (dt);

    const KALB_SHAPE& shown = morph_shape_shown ? morph_shape : shape;
    if (shown.speed != shown_speed)
        shown_speed = shown.speed, paint_changed = true;

    if (segment_glow_pending)
    {
        // Cleared first and raised again by any glow that still moved, so the loop stops running
        // once all have settled. A later change of the drag marks has no effect here until the
        // flag is set again.
        segment_glow_pending = false;
        for (auto* s : shape.segments)
        {
            const float start_before = s->glow_start, end_before = s->glow_end;
            if (s->drag_start_point)
                s->glow_start = glow_value;
            else if (s->glow_start > 0.0f)
                s->glow_start = std::max (0.0f, s->glow_start - 3.9f * dt);
            if (s->drag_end_point)
                s->glow_end = glow_value;
            else if (s->glow_end > 0.0f)
                s->glow_end = std::max (0.0f, s->glow_end - 3.9f * dt);
            if (s->glow_start != start_before || s->glow_end != end_before)
                segment_glow_pending = true;
        }
    }
    if (glow_pending)
    {
        // The same scheme as above, with a rise twice as fast as the fall. `glow_index` holds
        // pairs: 0 and 1 light start points, 2 and 3 end points, 4 and 5 bends.
        glow_pending = false;
        for (int i = 0; i < shape.count(); ++i)
        {
            auto* s = shape.segments[(size_t) i];
            auto move = [&] (float& f, bool up) {
                const float before = f;
                f = up ? std::min (1.0f, f + 8.0f * dt) : std::max (0.0f, f - 4.0f * dt);
                if (f != before)
                    glow_pending = true;
            };
            move (s->fade_start, s->selected_start || i == glow_index[0] || i == glow_index[1]);
            move (s->fade_end, s->selected_end || i == glow_index[2] || i == glow_index[3]);
            move (s->fade_bend, s->selected_bend || i == glow_index[4] || i == glow_index[5]);
        }
        layer_dirty[8] = layer_dirty[9] = true;
        paint_changed = true;
    }

    // Decided anew on each tick, after `step_fades` has run, so the readout's fade follows one
    // tick later.
    note_readout_on = false;
    if (snap_label)
    {
        for (int i = 0; i < shape.count(); ++i)
        {
            const auto* s = shape.segments[(size_t) i];
            const bool as_start = i == glow_index[0] || i == glow_index[1];
            const bool as_end = i == glow_index[2] || i == glow_index[3];
            if (as_start || as_end)
            {
                note_readout_on = true;
                // Splits the height into 96 steps: 0.5 gives 48 and 1.0 gives 96. The first lit
                // segment decides, and its start point wins over its end point.
                const int n = (int) std::floor ((as_start ? s->y1 : s->y2) * 96.0f);
                if (n != note_index)
                    note_index = n, paint_changed = true;
                break;
            }
        }
    }

    for (bool d : layer_dirty)
        paint_changed |= d;
    // Has to run on each tick even if a repaint is already certain, because it also stores the
    // compared values and marks the layers.
    const int outside = outside_state_changed();
    paint_changed |= outside == 2;
    // The picture is the same while nothing paint reads has changed: the repaint is skipped. When
    // only the engine's feed moved, only its marks can differ: their old and new places are drawn
    // again.
    feed_moved = false;
    // A whole repaint covers the feed's marks too, so the partial one is needed only when nothing
    // else changed.
    if (paint_changed)
        ask_repaint (getLocalBounds());
    else if (outside == 1 || feed_repaint_due)
    {
        feed_moved = true;
        ask_repaint (feed_marks_painted.getUnion (feed_marks_bounds()));
    }
    settle_tick_rate();
}

void KALB_SG_EDITOR_CURVE_GL::ask_repaint (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());
    if (area.isEmpty())
        return;
    // Areas add up over several ticks, since a paint may come later than the next tick.
    repaint_asked = repaint_asked.isEmpty() ? area : repaint_asked.getUnion (area);
    if (area != getLocalBounds())
        partial_since_full = true;
    repaint (area);
}

void KALB_SG_EDITOR_CURVE_GL::settle_tick_rate()
{
    // A tick that repainted nothing and left nothing running changed nothing; after a few of them
    // the canvas rests: its ticks come with the properties panel's (which wakes the message thread
    // anyway), still looking at everything the tick reads (the bound generator, the engine's feed,
    // the frame's state), and the first change brings back the canvas's own full rate. The mouse
    // handlers and the frame's messages bring it back before anything moves. Its own slow tick
    // stays as a backstop for a panel that does not tick.
    const bool busy = paint_changed || feed_moved || drag_active || zoom_settle > 0.0f || glow_pending
                   || segment_glow_pending;
    if (busy)
    {
        // Any activity restarts the count, so only quiet ticks in an unbroken row lead to rest.
        quiet_ticks = 0;
        if (resting)
            resume_tick();
        return;
    }
    // The first three quiet ticks return here and the fourth goes on, so at 5 ms the canvas rests
    // after about 20 ms of silence.
    if (resting || ++quiet_ticks < kCanvasQuietTicksToRest)
        return;
    if (partial_since_full)
    {
        // Before resting, one whole paint after the feed's partial ones: a mark that a paint of
        // another area left out shows in the end.
        ask_repaint (getLocalBounds());
        quiet_ticks = 0;
        return;
    }
    resting = true;
    // A stopped timer is left stopped; starting it here would wake a canvas that is asleep.
    if (isTimerRunning())
        startTimer (kCanvasRestTickMs);
}

void KALB_SG_EDITOR_CURVE_GL::tick_at_rest()
{
    // The timer check keeps a hidden canvas out: asleep, its timer is stopped although `resting`
    // may still be set.
    if (resting && isTimerRunning())
        timerCallback();
}

void KALB_SG_EDITOR_CURVE_GL::visibilityChanged()
{
    // Only showing is handled here. After hiding, the next tick notices it and stops the timer
    // itself.
    if (isVisible())
        resume_tick();
}

void KALB_SG_EDITOR_CURVE_GL::resume_tick()
{
    resting = false;
    quiet_ticks = 0;
    // Starting a running timer begins its countdown again, so a canvas already at full rate is
    // left alone; otherwise a dense stream of mouse events could keep putting the tick off.
    if (asleep || (isTimerRunning() && getTimerInterval() != kCanvasTickMs))
        startTimer (kCanvasTickMs);
    asleep = false;
}

int KALB_SG_EDITOR_CURVE_GL::outside_state_changed()
{
    // The version below 2^24 stays exact as a float.
    const float now[20] = { live_value, live_position, live_phase, live_level, (float) (live_points_version & 0xFFFFFFu),
                            live_display ? 1.0f : 0.0f, morph_shape_shown ? 1.0f : 0.0f, dim_level, (float) tool,
                            block_mode ? 1.0f : 0.0f, pencil_armed ? 1.0f : 0.0f, sel_start, sel_end,
                            (float) label_button, (float) hover_button, function_hover ? 1.0f : 0.0f,
                            points_visible ? 1.0f : 0.0f, (float) scale_mask, (float) scale_root, (float) sg_mode };
    // The feed, the dim level and the labels show only in the overlays; the others change the
    // layers' content or colours.
    static constexpr bool kInLayers[20] = { false, false, false, false, false, false, true,  false, true,  true,
                                            true,  true,  true,  false, false, false, true,  true,  true,  true };
    // The feed's values that only its marks draw: value, position, phase, level and the display flag.
    static constexpr bool kFeedMarks[20] = { true,  true,  true,  true,  false, true,  false, false, false, false,
                                             false, false, false, false, false, false, false, false, false, false };
    bool feed = false, other = false, layers = false;
    // Two NaN values count as equal. Since NaN differs from itself, a NaN in the feed would
    // otherwise look like a change on each tick and keep the canvas from resting.
    for (int i = 0; i < 20; ++i)
        if (! (now[i] == outside_state[i]) && ! (std::isnan (now[i]) && std::isnan (outside_state[i])))
        {
            (kFeedMarks[i] ? feed : other) = true;
            layers |= kInLayers[i];
            outside_state[i] = now[i];
        }
    if (layers)
        mark_curve_dirty();
    // 2 wins over 1, because a whole repaint includes the feed's marks. A change of
    // `live_points_version` also gives 2, as the points are not among those marks.
    return other ? 2 : (feed ? 1 : 0);
}

/*
 * Paints the moving and fading marks of the shape canvas in two passes, marks first and texts
 * second, and works out which area the live marks can touch. Both painters read fades, hover
 * states and live values held by the canvas and turn them into colours, positions and font sizes;
 * a fade at zero mostly skips its item. Painting is not purely reading: the playhead step stores
 * its last position and raises a repaint flag. The area calculation repeats the conditions and
 * positions of the live marks and the meter, so a change to one needs the same change in the
 * other.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL_Geometry.h"
#include "labels/KALB_Labels.h"

#include <algorithm>
#include <cmath>

// What the canvas draws on every paint over its cached composite.
namespace kalb_canvas_overlays
{
using kalb_canvas_geometry::draw_alpha;
using kalb_canvas_geometry::draw_clamp;
using kalb_canvas_geometry::draw_font;

// Index 0 is C, which matches a MIDI note number modulo 12: note 69 gives index 9, "A".
const char* const kOverlayNoteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

/// The note and cents texts of a unison voice (f = e^(a / 94548.4622) * b hertz).
} // namespace kalb_canvas_overlays

// Converts the frequency to a fractional MIDI note number, splits it into the nearest whole note
// and the rest, and writes the rest as cents. 450 Hz gives r = 69.39, so the note is "A" with
// octave 69 / 12 - 1 = 4, and the cents are 39.
void KALB_SG_EDITOR_CURVE_GL::unison_voice_texts (double a, double b, juce::String& note, juce::String& cents)
{
    using namespace kalb_canvas_overlays;
    const double f = std::exp (a / 94548.4622) * b;
    // The logarithm below needs a finite, positive frequency. Zero, negative, infinite and NaN
    // results leave here with placeholder texts, so both output strings are set on every path.
    if (! std::isfinite (f) || ! (f > 0.0))
    {
        note = "NA";
        cents = "0.0";
        return;
    }
    const double r = 12.0 * std::log2 (f / 440.0) + 69.0;
    const double nearest = std::round (std::min (1.0e6, std::max (-1.0e6, r)));
    const long n = (long) nearest;
    double c = std::round ((r - nearest) * 100.0);
    if (c < -50.0)
        c += 100.0;
    else if (c > 50.0)
        c -= 100.0;
    // c is already a whole number, so this only catches zero. Rounding something like -0.3 yields
    // negative zero, and assigning 0.0 drops the sign before it reaches the text.
    if (std::fabs (c) < 0.5)
        c = 0.0;
    // The remainder of a negative n is negative in C++, so adding 12 and taking the remainder
    // again keeps the index within 0 to 11: -1 becomes 11.
    note = juce::String (kOverlayNoteNames[((n % 12) + 12) % 12]) + juce::String ((long long) (n / 12 - 1));
    cents = juce::String (c);
}

/// The text of a function label id.
juce::String KALB_SG_EDITOR_CURVE_GL::function_label_text (int id, int tool, bool shift, int grid_x, bool whole_view)
{
    // Ids 11 to 14 have a second wording while tool 2 or 3 is active; ids 19 to 22 switch on shift
    // instead.
    const bool pencil = tool == 2 || tool == 3;
    switch (id)
    {
        case 11: return pencil ? "STEP RANDOM KEEP" : "RANDOM RE-ORDER";
        case 12: return pencil ? "STEP RANDOM FEW" : "RANDOM CURVE";
        case 13: return pencil ? "STEP RANDOM MORE" : "RANDOM SEQUENCE";
        case 14: return pencil ? "STEP RANDOM FULL" : "RANDOMIZE";
        case 15: return "SMOOTH";
        case 16: return "NORMALIZE";
        case 17: return "DOUBLE";
        case 18: return "MIRROR";
        case 19: return shift ? "CHOP ON GRID" : "SIMPLIFY";
        case 20: return shift ? "CHOP ALL ON GRID" : "OPTIMIZE MORPHS";
        case 21: return shift ? "ROLL ON GRID LEFT" : "ROLL POINTS LEFT";
        case 22: return shift ? "ROLL ON GRID RIGHT" : "ROLL POINTS RIGHT";
        case 23: return "FLIP VERTICAL";
        case 24: return "FLIP HORIZONTAL";
        case 25: return "COPY";
        case 26: return "PASTE";
        case 27: return "LOAD MORPH";
        case 28: return "SAVE MORPH";
        case 29: return "UNDO";
        case 30: return "REDO";
        // This label is the grid number itself, so it changes with the setting and is not a fixed
        // text.
        case 32: return juce::String (grid_x);
        case 33: return "CAPTURE";
        case 47: return whole_view ? "ZOOM - MOUSEWHEEL" : "UNZOOM - MOUSEWHEEL";
        case 48: return "ECHO DISPLAY";
        // An unknown id gives an empty string, so the caller draws nothing for it.
        default: return {};
    }
}

namespace kalb_canvas_overlays
{
void overlay_fill_bar (juce::Graphics& g, float left, float top, float w, float h, float alpha)
{
    if (alpha > 0.0f)
    {
        g.setColour (draw_alpha (juce::Colours::white, alpha));
        g.fillRect (left, top, w, h);
    }
}
} // namespace kalb_canvas_overlays

// Collects the rectangles of the marks that follow the live values, then clips their union to the
// canvas. The branches follow steps 2 and 4 of draw_overlays; the result must cover all they draw,
// and may be larger. With nothing live it is empty.
juce::Rectangle<int> KALB_SG_EDITOR_CURVE_GL::feed_marks_bounds() const
{
    using namespace kalb_canvas_overlays;
    const auto geo = kalb_canvas_geometry::make (*this);
    const float W = geo.W, x0 = geo.x0, y0 = geo.y0, Aw = geo.Aw, Ah = geo.Ah, u = geo.u;
    // Half a line's width with its antialiased edge, and some more.
    const float pad = 1.4f * u + 2.0f;
    juce::Rectangle<float> area;
    const auto add = [&area] (juce::Rectangle<float> r) { area = area.isEmpty() ? r : area.getUnion (r); };
    // A strip centred on a vertical line. With u = 1 the pad is 3.4, so the strip is 6.8 pixels
    // wide around a 1.4 pixel line.
    const auto column = [&] (float X) { add ({ X - pad, y0 - pad, 2.0f * pad, Ah + 2.0f * pad }); };
    if (sg_mode == 1 && live_display)
        column (geo.Z (geo.SX (draw_clamp (live_position, 0.0f, 1.0f))));
    else if (sg_mode == 0 && ! is_dyna)
    {
        if (is_unison)
        {
            // The voices carry texts at places of their own: the whole canvas.
            if (live_points.size() >= 2)
                return getLocalBounds();
        }
        else if (std::isfinite (live_phase) && std::isfinite (live_level))
        {
            column (geo.Z (geo.SX (draw_clamp (live_phase, 0.0f, 1.0f))));
            const float Y = geo.SY (1.0f - draw_clamp (live_level, 0.0f, 1.0f));
            // The band spans the full canvas width because the level line's ends are clamped only
            // to 0 and W, not to the plot.
            add ({ 0.0f, Y - pad, W, 2.0f * pad });
        }
    }
    if (live_display)
    {
        // The same left edge as the meter bar in draw_overlays. The full plot height is taken, not
        // the current level, so the area also covers a taller bar left by an earlier paint.
        const float left = x0 + Aw + 7.7f * u;
        add ({ left - 2.0f, y0 - 2.0f, W - left + 4.0f, Ah + 4.0f });
    }
    return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

// The numbered steps paint in order, so later ones lie over earlier ones. Each step sets its own
// colour, since the graphics context keeps whatever the previous step left.
void KALB_SG_EDITOR_CURVE_GL::draw_overlays (juce::Graphics& g)
{
    using namespace kalb_canvas_overlays;
    const auto geo = kalb_canvas_geometry::make (*this);
    const float W = geo.W, H = geo.H, x0 = geo.x0, y0 = geo.y0, Aw = geo.Aw, Ah = geo.Ah, u = geo.u;
    // While a morph is shown its start value replaces that of the edited shape, both for the
    // marker and for the colour of the unison voices.
    const KALB_SHAPE& drawn = morph_shape_shown ? morph_shape : shape;

    // 1. Start marker.
    if (drawn.start != 0.0f || block_mode)
    {
        // A negative start counts back from the end: -0.25 is drawn at 0.75. The colour keeps the
        // two cases apart, orange for zero and above, cadet blue below.
        const float p = drawn.start >= 0.0f ? drawn.start : drawn.start + 1.0f;
        const float X = geo.Z (x0 + p * Aw);
        if (X >= 0.0f && X < W)
        {
            const auto base = drawn.start >= 0.0f ? juce::Colours::orange : juce::Colours::cadetblue;
            const float a = block_mode ? (hover_class == 11 ? 1.0f : 0.61f) : 0.37f;
            g.setColour (draw_alpha (base, a));
            if (! block_mode)
                g.drawLine (X, y0, X, y0 + Ah, 2.5f * u);
            else
            {
                // The height left below the plot sets the size of the flag near the top of the
                // canvas. With m = 40 and u = 1 the stem ends at y = 31.9 and the flag spans y = 9
                // to 33, with its tip at 21.
                const float m = H - (y0 + Ah);
                g.drawLine (X, y0 + Ah, X, m - 0.202f * m, 2.5f * u);
                juce::Path flag;
                flag.addTriangle (X - 1.6f * u, 0.8f * m + u, X - 1.6f * u, 0.2f * m + u, X - 1.6f * u + 0.5f * m, 0.5f * m + u);
                g.fillPath (flag);
            }
        }
    }

    // 2. Live display.
    if (sg_mode == 1 && live_display)
    {
        const float X = geo.Z (geo.SX (draw_clamp (live_position, 0.0f, 1.0f)));
        if (X >= 0.0f && X < W && X != last_phase_px)
        {
            g.setColour (palette[6].withAlpha ((juce::uint8) 198));
            g.drawLine (X, y0, X, y0 + Ah, 1.4f * u);
            // The playhead drawn asks for the next paint of its place, which leaves it out when
            // it did not move.
            feed_repaint_due = true;
        }
        // Stored on every pass, even when the line was skipped or lies outside the canvas, so the
        // comparison above is always with the previous pass through this branch.
        last_phase_px = X;
    }
    else if (sg_mode == 0 && ! is_dyna)
    {
        if (! is_unison)
        {
            if (std::isfinite (live_phase) && std::isfinite (live_level))
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 198));
                const float X = geo.Z (geo.SX (draw_clamp (live_phase, 0.0f, 1.0f)));
                const float Y = geo.SY (1.0f - draw_clamp (live_level, 0.0f, 1.0f));
                if (X >= 0.0f && X < W)
                    g.drawLine (X, y0, X, y0 + Ah, 1.4f * u);
                g.drawLine (draw_clamp (geo.xL, 0, W), Y, draw_clamp (geo.xL + geo.wZ, 0, W), Y, 1.4f * u);
            }
        }
        else if (live_points.size() >= 2)
        {
            const auto colour = drawn.start >= 0.0f ? juce::Colours::orange.withAlpha ((juce::uint8) 0xCC)
                                                    : juce::Colours::blue.interpolatedWith (juce::Colours::lightblue, 0.5f)
                                                          .withAlpha ((juce::uint8) 0xCC);
            g.setColour (colour);
            g.setFont (draw_font ("Tahoma", "Regular", 0.023f * H));
            // Half the arm length of a voice's cross. The text box scales with it: 1.7 c square,
            // starting a quarter of c right of the centre, with the note at its top and the cents
            // at its bottom.
            const float c = 0.037f * Ah;
            for (const auto& voice : live_points)
            {
                const float vx = std::get<0> (voice), vy = std::get<1> (voice);
                if (! std::isfinite (vx) || ! std::isfinite (vy))
                    continue;
                // The second value runs downwards from the plot's top edge: with y0 = 20 and Ah =
                // 400, 0.25 lands at y = 120. Values outside 0 to 1 are held at the plot's edges.
                const float px = x0 + draw_clamp (vx, 0.0f, 1.0f) * Aw, py = y0 + draw_clamp (vy, 0.0f, 1.0f) * Ah;
                g.drawLine (px, py - c, px, py + c, 1.7f);
                g.drawLine (px - c, py, px + c, py, 1.7f);
                juce::String note, cents;
                unison_voice_texts (std::get<2> (voice), std::get<3> (voice), note, cents);
                const juce::Rectangle<float> box (px + 0.25f * c, py - 0.85f * c, 1.7f * c, 1.7f * c);
                g.drawText (note, box, juce::Justification::topLeft, true);
                g.drawText (cents, box, juce::Justification::bottomLeft, true);
            }
        }
    }

    // 3. Block mode: cursor, grips, edges and icons.
    if (block_mode)
    {
        if (block_cursor)
        {
            // The view offset and scale are applied to the cursor here, so the result does not go
            // through geo.Z as the other marks do.
            const float X = geo.SX (draw_clamp ((cursor_x - view_start) * view_width_inv, 0.0f, 1.0f));
            if (X >= 0.0f && X < W)
            {
                g.setColour (palette[6].withAlpha ((juce::uint8) 0x80));
                g.drawLine (X, y0, X, y0 + Ah, 1.4f * u);
            }
        }
        if (sel_start != sel_end)
        {
            const float a = sel_start, b = sel_end;
            // A selection may be dragged in either direction, so the edges are sorted first.
            // Clamping to the plot keeps them visible when the selection reaches beyond the view.
            const float xs = draw_clamp (geo.Z (x0 + std::min (a, b) * Aw), x0, x0 + Aw);
            const float xe = draw_clamp (geo.Z (x0 + std::max (a, b) * Aw), x0, x0 + Aw);
            // Bar width, bar height, gap and slide distance all follow the plot height, with at
            // least one pixel each. At Ah = 600 they are 6, 30, 4 and 40, the values used in the
            // examples below.
            const float sx = std::max (1.0f, Ah / 100), sy = std::max (1.0f, Ah / 20), k = std::max (1.0f, Ah / 150),
                        gg = std::max (1.0f, Ah / 15);
            if (a > 0.0f && xs > 0.0f)
            {
                const float alpha = draw_clamp (0.3f * zone_fade_left + 0.7f * zone_fade_repeat_left, 0, 1);
                // The grip slides outwards as its fade rises, and the square makes it start
                // slowly. At fade 0 the three bars start at xs + 26, + 16 and + 6, inside the
                // selection; at fade 1 they start at xs - 14, - 24 and - 34, outside it.
                float left = xs - sx - 2 * k + (1 - zone_fade_repeat_left * zone_fade_repeat_left) * gg;
                for (int i = 0; i < 3; ++i, left -= sx + k)
                    overlay_fill_bar (g, left, y0 + sy / 3, sx, sy, alpha);
            }
            if (xs > 0.0f)
            {
                const float alpha = draw_clamp (0.3f * zone_fade_left + 0.7f * zone_fade_expand_left, 0, 1);
                const float left = xs - sx - 2 * k + (1 - zone_fade_expand_left * zone_fade_expand_left) * gg;
                const float top = y0 + Ah - sy - sy / 3;
                overlay_fill_bar (g, left, top, sx, sy, alpha);
                // The short foot at the top of the bar points away from the selection and tells
                // this grip from the three plain bars above.
                overlay_fill_bar (g, left - 0.5f * sy, top, 0.5f * sy, sx, alpha);
            }
            if (zone_fade_left > 0.0f)
            {
                g.setColour (draw_alpha (juce::Colours::white, zone_fade_left));
                g.drawLine (xs, y0, xs, y0 + Ah, 5 * u);
            }
            if (b < 1.0f && xe < W)
            {
                const float alpha = draw_clamp (0.3f * zone_fade_right + 0.7f * zone_fade_repeat_right, 0, 1);
                // The counterpart of the left grip, stepping to the right: the bars start at xe -
                // 35, - 25 and - 15 at fade 0, and at xe + 5, + 15 and + 25 at fade 1.
                float left = xe - 1 - sx - 7 * k + zone_fade_repeat_right * zone_fade_repeat_right * gg;
                for (int i = 0; i < 3; ++i, left += sx + k)
                    overlay_fill_bar (g, left, y0 + sy / 3, sx, sy, alpha);
            }
            if (xe < W)
            {
                const float alpha = draw_clamp (0.3f * zone_fade_right + 0.7f * zone_fade_expand_right, 0, 1);
                const float left = xe - 1 - sx - 7 * k + zone_fade_expand_right * zone_fade_expand_right * gg;
                const float top = y0 + Ah - sy - sy / 3;
                overlay_fill_bar (g, left, top, sx, sy, alpha);
                overlay_fill_bar (g, left + sx, top, 0.5f * sy, sx, alpha);
            }
            if (zone_fade_right > 0.0f)
            {
                g.setColour (draw_alpha (juce::Colours::white, zone_fade_right));
                g.drawLine (xe, y0, xe, y0 + Ah, 5 * u);
            }
            // A selection of the whole shape gets no copy and move icons.
            if (! (a == 0.0f && b == 1.0f))
            {
                const float cx = xs + (xe - xs) / 2, h = hover_point_fade;
                // Draws the arrows around an icon at height cy, centred on the selection. The box
                // grows with the fade: at H = 700 it goes from 100 x 41 to 156 x 97, and the icon
                // keeps its proportions inside it.
                auto arrows = [&] (float cy, float fade, float alpha) {
                    const float bw = H / 7 + 0.08f * fade * H, bh = H / 17 + 0.08f * fade * H;
                    g.setColour (draw_alpha (juce::Colours::white, alpha));
                    g.fillPath (icon_arrows, icon_arrows.getTransformToScaleToFit (
                                                 juce::Rectangle<float> (cx - bw / 2, cy - bh / 2, bw, bh), true));
                };
                const float top_y = y0 + 0.085f * Ah;
                // At rest the icon shows at 0.2, and its own hover brings it to the cap of 1. A
                // hovered point (h = 1) cancels both terms, 0.2 + 0 - 0.2 = 0, so the icon gives
                // way to the point.
                const float alpha_top = draw_clamp (0.2f + (1 - h) * zone_fade_copy - 0.2f * h, 0, 1);
                if (alpha_top > 0.0f)
                {
                    const float side = Ah / 17 + 4 * alpha_top * u;
                    g.setColour (draw_alpha (juce::Colours::white, alpha_top));
                    g.strokePath (icon_plus, juce::PathStrokeType (7.77f * u),
                                  icon_plus.getTransformToScaleToFit (
                                      juce::Rectangle<float> (cx - side / 2, top_y - side / 2, side, side), true));
                    if (zone_fade_copy * (1 - h) > 0.0f)
                        arrows (top_y, zone_fade_copy, alpha_top);
                }
                const float bottom_y = y0 + 0.915f * Ah;
                const float beta = draw_clamp (0.2f + (1 - h) * zone_fade_move - 0.2f * h, 0, 1);
                if (beta > 0.0f)
                {
                    const float bw = 0.707f * Ah / 11 + 4 * beta * u, bh = Ah / 11 + 4 * beta * u;
                    g.setColour (draw_alpha (juce::Colours::white, beta));
                    g.fillRect (cx - bw / 2, bottom_y - bh / 2, bw, bh);
                    if (zone_fade_move * (1 - h) > 0.0f)
                        arrows (bottom_y, zone_fade_move, beta);
                }
            }
        }
    }

    // 4. Output meter.
    if (live_display && (sg_mode != 0 || (! is_dyna && ! is_unison)) && live_value > 0.0f && std::isfinite (live_value))
    {
        // The bar grows upwards from the plot's bottom: with y0 = 10 and Ah = 400, a value of 0.25
        // puts its top at 310.
        const float top = y0 + (1 - draw_clamp (live_value, 0, 1)) * Ah;
        // The bar starts 7.7 u right of the plot, so taking off 14 u leaves 6.3 u free at the
        // canvas edge. A margin too narrow for that gives zero and no bar.
        const float width = std::max (0.0f, W - x0 - Aw - 14 * u);
        if (width > 0.0f && y0 + Ah > top)
        {
            g.setColour (draw_alpha (palette[7], 0.2f + 0.18f * outside_fade));
            g.fillRoundedRectangle (x0 + Aw + 7.7f * u, top, width, y0 + Ah - top, 2.5f * u);
        }
    }

    // 5. Repeat trails.
    for (int i = 0; i < kTrailColumns; ++i)
        if (trail_level[i] > 0.0f)
        {
            // The two ends of a trail may come in either order, so they are sorted when the
            // rectangle is built.
            const float l = geo.Z (x0 + trail_start[i] * Aw), r = geo.Z (x0 + trail_end[i] * Aw);
            g.setColour (draw_alpha (juce::Colours::white, trail_level[i] * (1 - points_fade) * 0.72f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (l, r), y0, std::max (l, r), y0 + Ah));
        }

    // 6. Function highlight.
    if (function_hover_fade > 0.0f)
    {
        g.setColour (draw_alpha (juce::Colours::white, 0.07f * function_hover_fade));
        g.fillRect (x0, y0, Aw, Ah);
    }

    // 7. Cursor lines of a hovered or dragged point in block mode.
    if (block_mode && point_hover_fade + point_glow_fade > 0.0f)
    {
        const float X = geo.SX (draw_clamp ((cursor_x - view_start) * view_width_inv, 0.0f, 1.0f));
        const float Y = geo.SY (1.0f - cursor_y);
        if (X >= 0.0f && X < W && std::isfinite (Y))
        {
            juce::Path line;
            // Built around the origin and two canvas heights long each way, so that it can be
            // rotated about its middle and then moved to the cursor.
            line.addRectangle (-u, -2 * H, 2 * u, 4 * H);
            if (point_glow_fade > 0.0f)
            {
                // Turns the upright bar into the drag direction, scaled by the canvas proportions.
                // Direction 0, or one that is not finite, gives a quarter turn and thus a
                // horizontal line; direction 2 with H / W = 0.5 gives 90 - 26.6 = 63.4 degrees.
                const float angle = juce::MathConstants<float>::halfPi
                                    - std::atan (0.5f * (H / W) * (std::isfinite (drag_direction) ? drag_direction : 0.0f));
                g.setColour (draw_alpha (palette[6], point_glow_fade));
                g.fillPath (line, juce::AffineTransform::rotation (angle).translated (X, Y));
            }
            if (point_hover_fade > 0.0f)
            {
                g.setColour (draw_alpha (palette[6], point_hover_fade));
                g.fillPath (line, juce::AffineTransform::translation (X, Y));
            }
        }
    }

    // 8. Pencil cell.
    if (tool >= 1 && tool <= 4 && ! (pencil_cell_x0 == 0.0f && pencil_cell_x1 == 0.0f) && pencil_cell_x1 > pencil_cell_x0)
    {
        const float X0 = geo.Z (x0 + pencil_cell_x0 * Aw), X1 = geo.Z (x0 + pencil_cell_x1 * Aw);
        // An overlap with the canvas is enough, so a cell cut by either edge is still drawn.
        if (X0 < W && X1 > 0.0f)
        {
            // The cell is much fainter while drawing than while hovering.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (pencil_drawing ? 0x09 : 0x2B)));
            g.fillRect (X0, y0, X1 - X0, Ah);
        }
    }
}

// The flash tint goes down first and the dimming last, so the texts stand over the one and under
// the other.
void KALB_SG_EDITOR_CURVE_GL::draw_labels (juce::Graphics& g)
{
    using namespace kalb_canvas_overlays;
    const float W = (float) getWidth(), H = (float) getHeight();
    // Leaves a 20 pixel margin on each side; a canvas smaller than 40 pixels gives a box of zero
    // size, not a negative one.
    const juce::Rectangle<float> centre_box (20.0f, 20.0f, std::max (W, 40.0f) - 40.0f, std::max (H, 40.0f) - 40.0f);

    if (flash > 0.0f)
        g.fillAll (draw_alpha (juce::Colours::mediumvioletred, 0.34f * flash));

    if (note_readout_fade > 0.0f)
    {
        juce::String text;
        // Index 48 stands for the root itself: root 60 with index 50 gives note 62. The clamp
        // keeps the result within the MIDI range.
        UNIT_note_to_string (text, std::min (127, std::max (0, scale_root + note_index - 48)));
        g.setColour (draw_alpha (juce::Colours::white, 0.17f * note_readout_fade));
        g.setFont (draw_font ("Impact", "Regular", (0.17f * note_readout_fade + 0.2f) * H));
        g.drawText (text, centre_box, juce::Justification::centred, false);
    }

    if (label_fade > 0.0f && label_button >= 0)
    {
        juce::Colour colour = juce::Colours::white.interpolatedWith (juce::Colours::orange, 0.17f);
        if (label_button == 47)
            colour = juce::Colours::lightgoldenrodyellow;
        else if (label_button == 48)
            colour = juce::Colours::lightgrey;
        colour = draw_alpha (colour, label_fade);
        g.setColour (colour);
        if (label_button == 47)
        {
            // The inset shrinks to zero as the label fades in, so the icon grows to its full box
            // of 0.2 W by 0.2 H.
            const float M = 0.014f * H * (1 - label_fade);
            const juce::Rectangle<float> box (0.43f * W + 0.223f * M, 0.15f * H + 2.7f * M, std::max (0.0f, 0.2f * W - 2 * M),
                                              std::max (0.0f, 0.2f * H - 2 * M));
            if (! box.isEmpty())
                g.strokePath (zoom_icon, juce::PathStrokeType (0.028f * H), zoom_icon.getTransformToScaleToFit (box, true));
        }
        float k = 0.2f + 0.03f * label_fade;
        // The label shrinks with the selection: at full fade, half the shape selected gives 0.23 x
        // 0.5 = 0.115 of the height. The clamp below stops it at 0.1, however narrow the
        // selection.
        if (sel_end - sel_start > 0.001f)
            k *= sel_end - sel_start;
        g.setFont (draw_font ("Impact", "Regular", H * draw_clamp (k, 0.1f, 1.0f)));
        const auto text = function_label_text (label_button, tool, shift_held, grid_x, view_start == 0.0f && view_end == 1.0f);
        g.drawText (juce::translate (text), centre_box, juce::Justification::centred, false);
    }

    if (block_fade > 0.0f)
    {
        g.setColour (draw_alpha (palette[4], 0.5f * block_fade));
        g.setFont (draw_font ("Verdana", "Regular", (0.045f + 0.01f * block_fade) * H * 0.5f));
        g.drawText (juce::translate ("SELECT & RATE MODE"), juce::Rectangle<float> (0, 1, W, std::round (H / 5)),
                    juce::Justification::centredTop, false);
    }

    // NaN also compares as different from 1, so the finite test is needed to keep it out of the
    // text. A rate of 0.5 reads "x0.50".
    if (shown_speed != 1.0f && std::isfinite (shown_speed))
    {
        g.setColour (juce::Colours::orange.interpolatedWith (juce::Colours::yellow, 0.5f).withAlpha ((juce::uint8) 0xBF));
        g.setFont (draw_font ("Impact", "Regular", 0.055f * 0.7f * H));
        g.drawText (juce::translate ("RATE: x") + juce::String (shown_speed, 2), juce::Rectangle<float> (5, 1, W, H / 5),
                    juce::Justification::topLeft, false);
    }

    // The zoom bar, its thumb and texts.
    const auto bar_colour = draw_alpha (juce::Colours::orange.interpolatedWith (juce::Colours::yellow, 0.5f),
                                        0.7f + 0.3f * std::max (zoom_reveal, hover_bar_fade));
    const float hb = zoom_bar.getHeight();
    g.setColour (bar_colour);
    g.fillRoundedRectangle (zoom_bar, 0.17f * hb);
    if (zoom_reveal > 0.0f)
    {
        // The hint waits until the bar is more than half revealed.
        if (zoom_reveal > 0.5f)
        {
            g.setFont (draw_font ("Tahoma", "Bold", 0.91f * hb));
            juce::String text = "MOUSEWHEEL ZOOM";
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8C));
            if (hover_bar_outside)
            {
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xBA));
                text = bar_zoom_drag ? "UP=ZOOM IN" : "ADJUST ZOOM";
            }
            g.drawText (juce::translate (text), zoom_bar.translated (0.17f * hb, 0.0f).toNearestInt(),
                        juce::Justification::centredLeft, true);
        }
        // The squared reveal makes the thumb lag behind the bar: hovered but not dragged, at
        // reveal 0.5, it has 0.7 x 0.25 = 0.175 opacity.
        const float thumb_alpha = draw_clamp (0.3f + 0.4f * hover_thumb_fade + 0.3f * thumb_drag_fade, 0, 1) * zoom_reveal * zoom_reveal;
        g.setColour (draw_alpha (juce::Colours::black, thumb_alpha));
        // The thumb shows the visible part of the shape, inset by 1.6 pixels at each end. On a 400
        // pixel bar a view from 0.25 to 0.75 starts at 101.6 and is 196.8 wide; a very narrow view
        // stops at zero width.
        g.fillRoundedRectangle (zoom_bar.getX() + draw_clamp (view_start, 0, 1) * zoom_bar.getWidth() + 1.6f,
                                zoom_bar.getY() + 0.45f * hb,
                                std::max (0.0f, draw_clamp (view_end - view_start, 0, 1) * zoom_bar.getWidth() - 3.2f), 0.44f * hb,
                                0.07f * hb);
        if (hover_bar_outside)
        {
            const float p = draw_clamp ((bar_hover_pos - view_start) * view_width_inv, 0, 1);
            // Scales the position about the canvas centre: with W = 1000 and area_fx = 0.9, the
            // left end of the view falls at x = 50.
            const float x = W * ((p - 0.5f) * area_fx + 0.5f);
            g.setColour (bar_colour);
            g.drawLine (x, 0, x, H - 3, 2.0f);
            // The icon sits in a square of 0.055 H right of the line and just above the bar, with
            // 17 percent taken off each side. At H = 1000 that leaves 36.3 of 55 pixels.
            const float e = 0.17f * 0.055f * H, side = std::max (0.0f, 0.055f * H - 2 * e);
            if (side > 0.0f)
                g.strokePath (zoom_icon, juce::PathStrokeType (0.127f * hb),
                              zoom_icon.getTransformToScaleToFit (
                                  juce::Rectangle<float> (x + e, zoom_bar.getY() - 0.055f * H + e, side, side), true));
        }
    }

    // The magnifier button, always.
    {
        const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0xB2)
                                .interpolatedWith (juce::Colours::black.withAlpha ((juce::uint8) 0xE0), hover_zoom_button_fade);
        const float e = 0.197f * hb;
        const auto box = zoom_button.reduced (e).translated (-0.25f * e, 0.0f);
        if (! box.isEmpty())
        {
            g.setColour (colour);
            g.strokePath (zoom_icon, juce::PathStrokeType (0.127f * hb), zoom_icon.getTransformToScaleToFit (box, true));
        }
    }

    // Drawn last so that it darkens everything painted before it, the zoom bar and the magnifier
    // included.
    if (dim_level > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (draw_clamp (dim_level, 0.0f, 1.0f)));
}

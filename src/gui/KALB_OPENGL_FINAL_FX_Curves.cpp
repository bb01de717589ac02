// Front panel curve displays: grid, dB scale and scale lines (layer 1), the gradient-filled curve
// (layer 2), and the live level bar, play cursor and trail dots.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "gui/KALB_FONTS.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>

namespace ffx_curves
{
// Stops at the first zero byte or at kTextSize, so a label that fills its whole array with no
// terminator is still read within bounds. The count handed to fromUTF8 is in bytes, not
// characters.
juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

// Row k of the element's colour table holds red, green, blue and alpha as floats on a 0 to 255
// scale.
juce::Colour colour_of (const FFX_Element& e, int k)
{
    // The negated comparison also sends NaN to 0, which a plain c <= 0 test would let through to
    // the integer cast. Fractions are cut off, so 127.9 becomes 127.
    auto ch = [] (float c) -> juce::uint8 { return ! (c > 0.0f) ? 0 : (juce::uint8) juce::jmin (255, (int) c); };
    return juce::Colour (ch (e.colours[k][0]), ch (e.colours[k][1]), ch (e.colours[k][2]), ch (e.colours[k][3]));
}

// Opacity for withAlpha, which expects 0 to 1: NaN and negatives give 0, larger values give 1.
float alpha_fraction (float a) { return ! (a > 0.0f) ? 0.0f : juce::jmin (1.0f, a); }

/// The display's rectangle with a 2-pixel margin, in whole pixels.
juce::Rectangle<int> margin_rect (float x0, float y0, float x1, float y1)
{
    // Edges round outwards so partly covered pixels are included. With x0 = 10.4 and x1 = 20.2, l
    // is 10 and w is 11, and the result spans 8 to 23.
    const int l = (int) std::floor (x0), t = (int) std::floor (y0);
    // The floor of -4 cancels the 4 added below, so a negative element size gives an empty
    // rectangle rather than a negative one.
    const int w = juce::jmax (-4, (int) std::ceil (x1) - l), h = juce::jmax (-4, (int) std::ceil (y1) - t);
    return { l - 2, t - 2, w + 4, h + 4 };
}

/// Grid counts held to a drawable range (a negative count draws nothing).
int grid_count (int n) { return juce::jmin (n, 256); }
} // namespace ffx_curves

// Draws either the dB scale or the plain grid, chosen per display by show_db_visual, then lays the
// scale lines over whichever was drawn.
void KALB_OPENGL_FINAL_FX::draw_curve_grid (juce::Graphics& g, int index, const FFX_Element& e)
{
    using namespace ffx_curves;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e.x * W, y0 = e.y * H, wpx = e.w * W, hpx = e.h * H, x1 = x0 + wpx, y1 = y0 + hpx;
    // The old pixels must go first, because the lines are translucent and would grow denser with
    // each redraw. The margin can reach outside the image, for instance to -2 for a display at the
    // left edge, hence the intersection.
    LAYER_IMAGES[1].clear (margin_rect (x0, y0, x1, y1).getIntersection (LAYER_IMAGES[1].getBounds()));
    const float thick = 0.0007f * wpx;
    if (PANEL_OPTIONS[(size_t) index].show_db_visual)
    {
        const float half = hpx / 2.0f, ymid = y0 + half;
        // Distances from the middle line, linear in level. For a display 200 pixels high, half is
        // 100 and the pairs lie 100, 75, 50 and 25 pixels above and below the middle, so the 0 dB
        // pair falls on the top and bottom edges.
        const float offsets[5] = { half, 0.75f * half, 0.5f * half, 0.25f * half, 0.0f };
        const char* texts[4] = { "0 dB", "-3 dB", "-6 dB", "-12 dB" };
        for (int k = 0; k < 5; ++k)
        {
            g.setColour (juce::Colour (0x2BD3D3D3));
            g.drawLine (x0, ymid - offsets[k], x1, ymid - offsets[k], 1.0f);
            // At offset 0 the upper and lower lines coincide, so one is enough. Leaving here also
            // keeps k inside texts, which has four entries.
            if (k == 4)
                break;
            g.drawLine (x0, ymid + offsets[k], x1, ymid + offsets[k], 1.0f);
            g.setColour (juce::Colour (0x5ED3D3D3));
            g.setFont (KALB_font ("Tahoma", "Regular", juce::jmax (1.0f, 0.1f * half)));
            // Each label sits just inside its pair of lines, below the upper and above the lower
            // one, at both ends of the display.
            const float tx = 0.02f * half, q = half - offsets[k] + tx;
            const auto text = juce::translate (texts[k]);
            // Each place shifts a rectangle the size of the whole display and lets the
            // justification pin the text to one corner. With half = 100 and k = 1, tx is 2 and q
            // is 27, so the upper labels start 27 pixels below the top and the lower ones end 27
            // above the bottom.
            const struct { float dx, dy; juce::Justification where; } places[4] = {
                { tx, q, juce::Justification::topLeft }, { tx, -q, juce::Justification::bottomLeft },
                { -tx, q, juce::Justification::topRight }, { -tx, -q, juce::Justification::bottomRight } };
            for (const auto& place : places)
                g.drawText (text, juce::Rectangle<float> (x0 + place.dx, y0 + place.dy, wpx, hpx), place.where, false);
        }
    }
    else
    {
        g.setColour (juce::Colour (0x40FFFFFF));
        const int gx = grid_count (e.grid_x), gy = grid_count (e.grid_y);
        // The loop includes gx itself because n cells need n + 1 lines: 4 draws five. A negative
        // count skips the loop.
        for (int j = 0; gx >= 0 && j <= gx; ++j)
        {
            // A count of 0 leaves a single line on the left edge; the test avoids dividing by
            // zero.
            const float x = gx == 0 ? x0 : x0 + (float) j * wpx / (float) gx;
            g.drawLine (x, y0, x, y1, thick);
        }
        for (int j = 0; gy >= 0 && j <= gy; ++j)
        {
            const float y = gy == 0 ? y0 : y0 + (float) j * hpx / (float) gy;
            g.drawLine (x0, y, x1, y, thick);
        }
    }
    // Needs at least one of the low 12 bits of SCALE_MASK, one for each step of an octave; higher
    // bits are ignored.
    if (e.sg_level == 27 && (SCALE_MASK & 0xFFF) != 0)
    {
        for (int entry = 1; entry <= 96; ++entry)
        {
            // The 96 entries are eight octaves of 12 steps, with entry 96 on the top edge. Entry
            // 19 gives k = 7 and is drawn only if bit 7 is set, while the roots at 12, 24 and so
            // on are drawn even if bit 0 is clear.
            const int k = entry % 12;
            const bool root = k == 0;
            if (! root && (SCALE_MASK & (1 << k)) == 0)
                continue;
            g.setColour (juce::Colour (root ? 0xCCFFA500 : 0x99FFA500));
            const float y = y1 - (float) entry * hpx / 96.0f;
            g.drawLine (x0, y, x1, y, thick);
        }
        g.setColour (juce::Colour (0xCCFFA500));
        g.drawLine (x0, y1, x1, y1, thick); // entry 0: the lowest root on the bottom edge
    }
}

// Fills the area under each segment as it goes and gathers the outlines in one path, stroked after
// the loop so that no later fill covers the line.
void KALB_OPENGL_FINAL_FX::draw_curve (juce::Graphics& g, int index, const FFX_Element& e)
{
    using namespace ffx_curves;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e.x * W, y0 = e.y * H, wpx = e.w * W, hpx = e.h * H, x1 = x0 + wpx, y1 = y0 + hpx;
    // Comes before the early returns, so a display that stops drawing its curve does not keep the
    // old one.
    LAYER_IMAGES[2].clear (margin_rect (x0, y0, x1, y1).getIntersection (LAYER_IMAGES[2].getBounds()));
    if (! FFX_PROPS_ALLOW_EDIT (index) || FFX_PROPS_NOCURVEDRAW (index))
        return;
    // An inactive display gets a dark veil in place of its curve.
    if (! FFX_ACTIVE[index])
    {
        g.setColour (juce::Colour (0xBA000000));
        g.fillRect (x0, y0, wpx, hpx);
        return;
    }
    const auto* shape = FFX_SHORT_SHAPES[(size_t) index];
    const int pw = (int) std::floor (x1) - (int) std::ceil (x0);
    if (shape == nullptr || pw < 8)
        return;
    // Maps 0 to 1 onto whole-pixel edges. With x0 = 10.4 and x1 = 110.6, pw is 99, so X(0) is 11
    // and X(1) is 111.
    auto X = [&] (float s) { return s * (float) (pw + 1) + std::ceil (x0); };
    // Shape values grow upwards and pixels downwards: 1 lands on y0 and 0 on y1.
    auto Y = [&] (float s) { return (1.0f - s) * hpx + y0; };
    const auto fill = colour_of (e, 3);
    g.setGradientFill (juce::ColourGradient (fill.withAlpha ((juce::uint8) 0xC6), 0.0f, y0,
                                             fill.withAlpha ((juce::uint8) 0x5E), 0.0f, y1, false));
    juce::Path line;
    bool have_previous = false;
    juce::Point<float> previous_end;
    float peak = 0.0f;
    int drawn = 0;
    for (const auto* s : shape->segments)
    {
        if (s == nullptr)
            continue;
        const float v[6] = { s->x1, s->y1, s->xc, s->yc, s->x2, s->y2 };
        if (! std::all_of (std::begin (v), std::end (v), [] (float f) { return std::isfinite (f); }))
            continue; // a NaN point draws nothing
        // Only start heights are collected here; the end of the last segment is added after the
        // loop. This precedes the zero-length test, so such a segment still counts towards the
        // peak.
        peak = juce::jmax (peak, s->y1);
        if (++drawn > 4096)
            break; // more segments than pixels: the rest cannot show
        if (s->x1 == s->x2 && s->y1 == s->y2)
            continue;
        const juce::Point<float> p0 (X (s->x1), Y (s->y1));
        juce::Point<float> p1 (X (s->x2), Y (s->y2));
        // A segment whose rise equals its run has its end moved by 0.0001 pixel, far too little to
        // see.
        if (s->y2 - s->y1 == s->x2 - s->x1)
            p1.y += 0.0001f;
        // xc and yc are fractions of the segment's width and signed height. From (0.2, 0.8) to
        // (0.6, 0.2) with xc = 0.5 and yc = 0.25, the bend point is (0.4, 0.65). It serves as both
        // control points, so the curve is pulled towards it.
        const juce::Point<float> b (X (s->x1 + std::abs (s->x2 - s->x1) * s->xc), Y (s->y1 + (s->y2 - s->y1) * s->yc));
        // Two segments meeting at the same x with different heights are a jump, which needs its
        // own vertical stroke. The exact comparison works because equal shape positions go through
        // the same X mapping.
        if (have_previous && p0.x == previous_end.x && p0.y != previous_end.y)
        {
            line.startNewSubPath (p0);
            line.lineTo (previous_end);
        }
        line.startNewSubPath (p0);
        line.cubicTo (b, b, p1);
        juce::Path area;
        // Fill edges snap to whole pixels so that neighbours share a clean boundary; a fractional
        // edge would blend twice and show as a seam. The stroked line keeps its exact positions.
        const float fx0 = std::floor (p0.x + 0.5f), fx1 = std::floor (p1.x + 0.5f);
        area.startNewSubPath (fx0, p0.y);
        area.cubicTo (b, b, { fx1, p1.y });
        area.lineTo (fx1, y1);
        area.lineTo (fx0, y1);
        area.closeSubPath();
        g.fillPath (area);
        previous_end = p1;
        have_previous = true;
    }
    if (! shape->segments.empty() && shape->segments.back() != nullptr && std::isfinite (shape->segments.back()->y2))
        peak = juce::jmax (peak, shape->segments.back()->y2);
    g.setColour (colour_of (e, 4));
    // The width grows with the display but stays at 1.7 pixels until it is about 867 pixels wide.
    g.strokePath (line, juce::PathStrokeType (juce::jmax (1.7f, 2.8f * 0.0007f * wpx)));
    // With this option set, a nearly silent shape is tinted red over the curve. A peak of 0.02
    // gives an opacity of 0.6, and a peak of 0, as for an empty shape, gives solid red.
    if (e.options[5] == 1 && peak < 0.05f)
    {
        g.setColour (juce::Colours::red.withAlpha (juce::jlimit (0.0f, 1.0f, (0.05f - peak) / 0.05f)));
        g.fillRect (x0, y0, wpx, hpx);
    }
}

// The area to repaint for live updates. The bar geometry here must match draw_curve_live, or parts
// of a moving bar would be left behind.
juce::Rectangle<int> KALB_OPENGL_FINAL_FX::live_drawing_area (int index) const
{
    auto area = element_repaint_area (index);
    const auto* e = get_element (index);
    if (e == nullptr || ! (e->kind == 9 || e->kind == 10) || ! (e->FFX_PARAM[12] > 0.0f))
        return area;
    // The level bar may stand beside its display or above it (a level up to 2).
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e->x * W, wpx = e->w * W, hpx = e->h * H, y1 = (e->y + e->h) * H;
    // The bar's position is a fraction of the display width: parameter 15 at 0 starts it 0.2
    // widths left of the display, and at 1 it starts 0.2 widths beyond the right edge.
    const float bx0 = x0 + (1.4f * e->FFX_PARAM[15] - 0.2f) * wpx, bw = (e->FFX_PARAM[14] + 0.0001f) * wpx;
    // Spans from one display height above the top to one below the bottom, covering the level
    // range of -1 to 2 that the drawing code clamps to.
    const juce::Rectangle<float> bar (bx0, y1 - 2.0f * hpx, bw, 3.0f * hpx);
    // NaN or infinite geometry cannot be turned into whole pixels, so the whole component is used
    // instead.
    if (! bar.isFinite())
        return getLocalBounds();
    return area.getUnion (bar.expanded (2.0f).getSmallestIntegerContainer());
}

// Paints in order the level bar, hover, cursor, start marker and trail dots, later ones on top.
// The bar and hover do not depend on the engine running; the rest does.
void KALB_OPENGL_FINAL_FX::draw_curve_live (juce::Graphics& g, int index, const FFX_Element& e)
{
    using namespace ffx_curves;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e.x * W, y0 = e.y * H, wpx = e.w * W, hpx = e.h * H, x1 = x0 + wpx, y1 = y0 + hpx;
    const float thick = 0.0007f * wpx;
    if (e.FFX_PARAM[12] > 0.0f && std::isfinite (e.live_value))
    {
        g.setColour (colour_of (e, 5).withAlpha (alpha_fraction (e.FFX_PARAM[12])));
        const float bx0 = x0 + (1.4f * e.FFX_PARAM[15] - 0.2f) * wpx, bw = (e.FFX_PARAM[14] + 0.0001f) * wpx;
        const float corner = 0.5f * bw * e.FFX_PARAM[13];
        const float f = juce::jlimit (-1.0f, 2.0f, e.live_value);
        // The one-sided bar grows up from the bottom edge: 0.25 on a 200-pixel display is 50
        // pixels high. Levels of 0.001 or less, negatives included, draw nothing.
        if (e.options[3] != 1 && f > 0.001f)
            g.fillRoundedRectangle (bx0, y1 - f * hpx, bw, f * hpx, corner);
        else if (e.options[3] == 1 && std::abs (f - 0.5f) > 0.001f)
        {
            // The two-sided bar grows from the middle, where 0.5 means no bar. At 0.75 on 200
            // pixels it is 50 high and sits above the middle; jmin picks the top edge for either
            // direction.
            const float yv = y1 - f * hpx, ymid = y0 + hpx / 2.0f;
            g.fillRoundedRectangle (bx0, juce::jmin (yv, ymid), bw, std::abs (yv - ymid), corner);
        }
    }
    if (FFX_PROPS_ALLOW_EDIT (index) && index == CURVE_HOVER_INDEX && CURVE_HOVER_LEVEL > 0.0f)
        draw_curve_hover (g, e);
    if (! ENGINE_RUNNING || ! FFX_PROPS_ALLOW_EDIT (index) || FFX_PROPS_NOCURVEDRAW (index))
        return;
    const auto* shape = FFX_SHORT_SHAPES[(size_t) index];
    float start = shape != nullptr && std::isfinite (shape->start) ? shape->start : 0.0f;
    // A negative start wraps round by one cycle, so -0.25 becomes 0.75. Without a shape, start is
    // 0 and speed is 1.
    if (start < 0.0f)
        start += 1.0f;
    start = juce::jlimit (0.0f, 1.0f, start);
    const float speed = shape != nullptr && std::isfinite (shape->speed) ? juce::jlimit (0.0f, 1000.0f, shape->speed) : 1.0f;
    const float pos = std::isfinite (e.value) ? e.value : 0.0f;
    float fraction;
    if (e.kind == 9)
        fraction = pos == 1.0f && start == 0.0f ? 1.0f : speed * pos - std::floor (speed * pos);
    else
        fraction = juce::jlimit (0.0f, 1.0f, pos);
    const float cx = (fraction * e.w + e.x) * W, th = juce::jmax (1.0f, 2.8f * thick);
    g.setColour (colour_of (e, 6));
    if (HOST_PLAYING || ! FOLLOWS_TRANSPORT)
    {
        g.drawLine (cx, y0, cx, y1, th);
        if (e.kind == 9 && std::isfinite (e.out_value))
        {
            const float yo = (e.y + e.h - e.out_value * e.h) * H;
            g.drawLine (x0, yo, x1, yo, th);
        }
    }
    if (start != 0.0f)
    {
        g.setColour (juce::Colour (0xA3FFA500));
        const float sx = (start * e.w + e.x) * W;
        g.drawLine (sx, y0, sx, y1, th);
    }
    // Only displays taller than a tenth of the panel get dots. TRAIL_FLAG decides whether the
    // position must have passed 0.01 or the host must be playing.
    if (PREF_WAVE_GLOW && e.h > 0.1f && ((TRAIL_FLAG >= 1 && pos > 0.01f) || (TRAIL_FLAG < 1 && HOST_PLAYING)))
        draw_trail_dots (g, index, e, thick);
}

void KALB_OPENGL_FINAL_FX::draw_curve_hover (juce::Graphics& g, const FFX_Element& e)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e.x * W, y0 = e.y * H, wpx = e.w * W, hpx = e.h * H;
    const float L = juce::jmin (1.0f, CURVE_HOVER_LEVEL);
    const int X0 = juce::roundToInt (x0), Y0 = juce::roundToInt (y0), Wr = juce::roundToInt (wpx), Hr = juce::roundToInt (hpx);
    g.setColour (juce::Colours::white.withAlpha (ffx_curves::alpha_fraction (0.028f * L)));
    if (e.options[17] == 1)
        g.fillRect (X0 + Wr / 2, Y0, Wr / 2, Hr / 2); // a dynamics display edits its top-right quarter
    else
        g.fillRect (X0, Y0, Wr, Hr);

    // The edit icon: a rounded square at the left edge with three bars, brighter while the pointer
    // is on it (the square the hover tracks as the shape-menu button).
    const float s = juce::jmax (0.05f * hpx, 0.023f * H);
    const auto square = juce::Rectangle<float> (s, s).withCentre ({ x0 + 0.7f * s, y0 + hpx / 2.0f });
    g.setColour (juce::Colours::white.withAlpha (ffx_curves::alpha_fraction (0.127f * L + 0.2f)));
    g.fillRoundedRectangle (square, 0.07f * s);
    // The bars reach full white only when both hover and press levels are 1: 0.25 + 0.25 + 0.5.
    g.setColour (juce::Colours::white.withAlpha (
        ffx_curves::alpha_fraction (0.25f * L + 0.25f + 0.5f * juce::jlimit (0.0f, 1.0f, CURVE_PRESS_LEVEL))));
    const float left = square.getX() + 0.127f * s, right = square.getRight() - 0.127f * s, cy = square.getCentreY();
    for (const float y : { cy - 0.23f * s, cy, cy + 0.23f * s })
        g.drawLine (left, y, right, y, 0.1f * s);
}

// Draws up to two dots, the first with an optional glow. Each takes three values from trail_feed:
// x, y and strength, with x and y as fractions of the display.
void KALB_OPENGL_FINAL_FX::draw_trail_dots (juce::Graphics& g, int index, const FFX_Element& e, float thick)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = e.x * W, y0 = e.y * H, wpx = e.w * W, hpx = e.h * H;
    juce::Point<float> centre[2];
    float strength[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        const float tx = e.trail_feed[3 * k], ty = e.trail_feed[3 * k + 1], a = e.trail_feed[3 * k + 2];
        if (! std::isfinite (tx) || ! std::isfinite (ty) || ! std::isfinite (a))
            continue; // a broken trail point draws nothing
        centre[k] = { x0 + tx * wpx, y0 + (1.0f - ty) * hpx };
        strength[k] = juce::jmin (a, 4.0f); // strengths are 0..1; a wild one must not cover the panel
    }
    auto dot = [&g] (juce::Point<float> c, float d) { g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (c)); };
    g.setColour (juce::Colours::white);
    // Without a glow sprite the dots grow faster with strength to make up for it: at strength 1
    // the diameter is 10.7 times thick instead of 7.7.
    if (GLOW_IMAGE.isNull())
    {
        for (int k = 0; k < 2; ++k)
            if (strength[k] > 0.0f)
                dot (centre[k], (7.0f * strength[k] + 3.7f) * thick);
        return;
    }
    if (strength[0] > 0.0f)
    {
        dot (centre[0], (4.0f * strength[0] + 3.7f) * thick);
        // The leading point glows once it is strong; small displays glow less.
        const float mh = 2.0f * e.h < 0.25f ? 0.25f : juce::jmin (1.0f, 2.0f * e.h);
        // Glow begins when the squared strength passes 0.4, at a strength of about 0.63. With
        // strength 0.8 and e.h = 0.3, mh is 0.6 and the opacity is about 0.24.
        const float glow = juce::jlimit (0.0f, 1.0f, (strength[0] * strength[0] - 0.4f) * 1.7f * mh);
        if (glow > 0.0f)
        {
            // The sprite is as large as the panel is high, but an update repaints only the
            // display's own area: kept inside it, no halo is left behind in a neighbour.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (element_repaint_area (index));
            const float half = 0.5f * (float) GLOW_IMAGE.getHeight();
            g.setColour (juce::Colours::white.withAlpha (glow));
            g.drawImageAt (GLOW_IMAGE, (int) (centre[0].x - half), (int) (centre[0].y - half));
        }
    }
    // The saved state has been restored by now, so this dot is opaque white and free of the glow's
    // clip.
    if (strength[1] > 0.0f)
        dot (centre[1], (4.0f * strength[1] + 3.7f) * thick);
}

// Builds a square white sprite whose opacity falls off from the centre roughly as one over the
// distance.
juce::Image KALB_OPENGL_FINAL_FX::make_glow_image (int size)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, size), juce::jmax (1, size), true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const float m = (float) size / 2.0f;
    for (int r = 0; r < image.getHeight(); ++r)
        for (int c = 0; c < image.getWidth(); ++c)
        {
            const float dx = ((float) c - m) / m, dy = ((float) r - m) / m;
            // The subtracted 1.7 brings the value to zero at the corners. At a tenth of the
            // half-width from the centre it is about 0.12, and at the middle of an edge about
            // 0.004, so the square outline does not show.
            float v = (1.7f / std::sqrt ((dx * dx + dy * dy) * 0.5f) - 1.7f) * 0.0055f;
            // NaN arises when size is 0, as 0 / 0, and leaves the single pixel transparent.
            v = std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v); // the centre's infinity is full white
            const int a = juce::roundToInt (v * 255.0f);
            // Premultiplied colour must not exceed alpha. This rounding keeps w at a or one below
            // it: 31 stays 31, and 255 gives 254.
            const auto w = (juce::uint8) ((a * 255 + 127) >> 8); // white, premultiplied
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (c, r))->setARGB ((juce::uint8) a, w, w, w);
        }
    return image;
}

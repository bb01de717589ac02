// Front panel element drawing: seven cached layers (background and names, grids, curves, button
// groups, knobs, value texts, lock markers), their composite and the live pass.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/PresetLocks.h"
#include "gui/KALB_FONTS.h"
#include "gui/KALB_PANEL_PICTURES.h"
#include "labels/KALB_Labels.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>

namespace ffx_draw
{
// The 270 degree travel of a knob in radians (three quarters of a turn). A value of 0..1 times
// this, minus a start angle, gives the needle and ring angles in draw_knob.
constexpr float kHalfPiTimesThree = 4.712389f;

const char* const font_families[18] = { "Arial", "Arial Black", "Comic Sans MS", "Courier New", "Georgia",
                                        "Impact", "Lucida Console", "Lucida Sans Unicode", "Palatino Linotype",
                                        "Tahoma", "Times New Roman", "Trebuchet MS", "Verdana", "Symbol",
                                        "MS Serif", "MS Sans Serif", "Webdings", "Wingdings" };

/// Font index 0..53 of a font value 0..1.
int font_index (float f)
{
    // The negated test also sends NaN to index 0, so no NaN reaches the integer cast below.
    if (! (f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 53;
    // The added 0.009433962 is half a step (0.5 / 53), so the floor rounds to the nearest index:
    // 0.2 gives 10.6 + 0.5 = 11.1, hence 11.
    return juce::jlimit (0, 53, (int) std::floor ((f + 0.009433962f) * 53.0f));
}

// Splits the 54 indices into three runs of the 18 families: the third run is bold, the first two
// are regular. Index 40 gives family 4 (Georgia) in bold, index 20 gives family 2 (Comic Sans MS)
// in regular. A negative height becomes 0.
juce::Font font_for (float f, float height)
{
    const int i = font_index (f);
    return KALB_font (font_families[i % 18], i / 18 == 2 ? "Bold" : "Regular", juce::jmax (0.0f, height));
}

/// A colour channel as the truncated integer of its float, held to 0..255 (NaN gives 0).
juce::uint8 channel (float c)
{
    if (! (c > 0.0f))
        return 0;
    return (juce::uint8) juce::jmin (255, (int) c);
}

// The channels are floats on the 0..255 scale, in the order red, green, blue, alpha. The caller
// must pass a k that is a valid index into e.colours.
juce::Colour colour_of (const FFX_Element& e, int k)
{
    const auto& c = e.colours[k];
    return juce::Colour (channel (c[0]), channel (c[1]), channel (c[2]), channel (c[3]));
}

/// A colour with the alpha of a fraction (0 at or below 0, 0xFF at or above 1, else rounded).
juce::Colour with_alpha (juce::Colour c, float a)
{
    // The uint8 type matters: it selects JUCE's byte overload of withAlpha, while a float would be
    // read on the 0..1 scale. The result replaces the colour's own alpha instead of multiplying
    // it.
    const juce::uint8 byte = ! (a > 0.0f) ? 0 : a >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (255.0f * a);
    return c.withAlpha (byte);
}

// Stops at the first zero byte or after kTextSize bytes, so a label that fills its whole buffer
// needs no terminator.
juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

// Has the same bound as label_of, so the pointer must lead to kTextSize readable bytes unless a
// zero byte comes earlier.
juce::String text_of (const char* text)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && text[n] != 0)
        ++n;
    return juce::String::fromUTF8 (text, (int) n);
}

/// The label's name: after a "+" or "*" prefix, up to the first ":".
juce::String name_of (const juce::String& label)
{
    juce::String name = label;
    // Every leading "+" and "*" is removed, not just the first one: "+*Gain:NOEDIT:" ends as
    // "Gain". A label that begins with ":" gives an empty name, which draw_name skips.
    if (name.startsWith (juce::translate ("+")) || name.startsWith (juce::translate ("*")))
        name = name.trimCharactersAtStart (juce::translate ("+") + juce::translate ("*"));
    const int colon = name.indexOf (juce::translate (":"));
    return colon >= 0 ? name.substring (0, colon) : name;
}

// Element rectangles are fractions of the panel size. The limit of 100 panel sizes keeps the later
// pixel values small enough to convert to int, and NaN or infinity fails the test at once.
bool finite_rect (const FFX_Element& e)
{
    return std::isfinite (e.x) && std::isfinite (e.y) && std::isfinite (e.w) && std::isfinite (e.h)
        && std::abs (e.x) < 100.0f && std::abs (e.y) < 100.0f && std::abs (e.w) < 100.0f && std::abs (e.h) < 100.0f;
}

/// A value held to a finite number for the drawing (NaN draws as 0).
float finite_or_zero (float v) { return std::isfinite (v) ? juce::jlimit (-1000.0f, 1000.0f, v) : 0.0f; }

// Resets the pixels to fully transparent, which painting with a transparent colour would not do
// because it blends. The rectangle is cut to the image first, and a negative width or height
// counts as empty.
void clear_rect (juce::Image& image, int x, int y, int w, int h)
{
    const auto r = juce::Rectangle<int> (x, y, juce::jmax (0, w), juce::jmax (0, h)).getIntersection (image.getBounds());
    if (! r.isEmpty())
        image.clear (r, juce::Colours::transparentBlack);
}

/// The codes whose lit button carries its value text.
bool button_shows_text (int code)
{
    for (int c : { 17, 25, 51, 53, 57, 63, 68, 76, 77, 91, 96, 98, 101, 104, 105, 121, 122, 124, 125 })
        if (c == code)
            return true;
    return false;
}
} // namespace ffx_draw

// Fills layer 0: the panel picture, then the names of the elements of kinds 9 to 23. As the names
// are baked in here, a changed name or name colour shows only after LAYER_DIRTY[0] has been set.
// Without a picture the layer is plain grey and carries no names.
void KALB_OPENGL_FINAL_FX::draw_layer_background (juce::Graphics& g)
{
    const float W = (float) getWidth();
    make_background (g);
    if (BACKGROUND_IMAGE.isNull())
    {
        g.fillAll (juce::Colours::darkgrey);
        return;
    }
    g.setColour (juce::Colours::white);
    const int iw = BACKGROUND_IMAGE.getWidth();
    // One factor from the width serves both axes, so the picture keeps its proportions: a 2400
    // pixel picture on a 1200 pixel panel is drawn at 0.5. An empty picture gets the identity
    // transform, which avoids a division by zero.
    g.drawImageTransformed (BACKGROUND_IMAGE,
                            iw > 0 && BACKGROUND_IMAGE.getHeight() > 0 ? juce::AffineTransform::scale (W / (float) iw)
                                                                       : juce::AffineTransform());
    for (auto* e : FFX_ALL_ELEMENTS)
        if (e != nullptr && e->visible && e->kind >= 9 && e->kind <= 23)
            draw_name (g, *e, false);
}

// Does its work only while BACKGROUND_IMAGE is null, so the picture and the scale found first stay
// in use until the image is reset. The stored picture is tried first, then one built from the
// elements; if both fail the image stays null and the caller draws grey.
void KALB_OPENGL_FINAL_FX::make_background (juce::Graphics& g)
{
    if (BACKGROUND_IMAGE.isNull())
    {
        auto picture = KALB_panel_picture ("PLUGIN_IMAGE_PNG");
        if (picture.isNull())
            picture = KALB_panel_background (FFX_ALL_ELEMENTS);
        if (picture.isValid())
        {
            // The picture is resampled once to physical pixels: 1000 by 600 at a scale of 2
            // becomes 2000 by 1200. The limits keep each side at 1 to 16384 pixels.
            const float s = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
            const int w = juce::jlimit (1, 16384, (int) ((float) picture.getWidth() * s));
            const int h = juce::jlimit (1, 16384, (int) ((float) picture.getHeight() * s));
            auto scaled = s == 1.0f ? picture : picture.rescaled (w, h, juce::Graphics::mediumResamplingQuality);
            // The lock covers just the assignment; the slow resampling is already finished by
            // then.
            const std::lock_guard<std::mutex> lock (background_lock);
            BACKGROUND_IMAGE = scaled;
        }
    }
}

void KALB_OPENGL_FINAL_FX::draw_name (juce::Graphics& g, const FFX_Element& e, bool dark_on_lit)
{
    using namespace ffx_draw;
    const juce::String label = label_of (e);
    if (label.startsWith (juce::translate ("-")) || ! finite_rect (e))
        return;
    juce::String name = name_of (label);
    const auto c7 = colour_of (e, 7);
    if (name.isEmpty() || c7.getAlpha() == 0)
        return;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float a = panel_aspect > 0.0f ? panel_aspect : 1.0f;
    // The box width follows the text length and is divided by the panel aspect. Ten characters at
    // an aspect of 2 give 3.5 + 0.05 = 3.55, so the box is 0.05 * 3.55 = 0.1775 of the panel width
    // before label_size scales it.
    const float wf = 0.7f * (float) name.length() / a + 0.05f;
    const float lx = finite_or_zero (e.label_x), ly = finite_or_zero (e.label_y);
    // Offsets are doubled, so 0.6 moves the name right by 0.2 of the panel width. A horizontal
    // offset below 0.0007 counts as exactly centred.
    const float dx = std::abs (lx - 0.5f) < 0.0007f ? 0.0f : 2.0f * (lx - 0.5f);
    const float cx = e.x + e.w / 2.0f + dx, cy = e.y + e.h / 2.0f + 2.0f * (ly - 0.5f);
    juce::Rectangle<float> box ((cx - 0.025f * wf) * W, (cy - 0.025f) * H, 0.05f * wf * W, 0.05f * H);
    // The box is scaled about its centre by 1 + 2 * grow, which equals 6 * label_size + 0.16. A
    // label_size of 0.14 therefore leaves it at its base height of 0.05 of the panel, and jmax
    // keeps small or negative sizes from turning it inside out.
    const float grow = 3.0f * finite_or_zero (e.label_size) - 0.42f;
    const float bw = juce::jmax (0.0f, box.getWidth() * (1.0f + 2.0f * grow));
    const float bh = juce::jmax (0.0f, box.getHeight() * (1.0f + 2.0f * grow));
    box = juce::Rectangle<float> (bw, bh).withCentre (box.getCentre());
    g.setFont (font_for (e.label_font, 0.95f * bh));

    juce::Colour colour = c7;
    if (dark_on_lit)
        colour = juce::Colour (0x80000000);
    else if (PREF_HIGH_CONTRAST)
    {
        // High contrast reduces the colour to three results by its strongest channel. Up to 4 it
        // becomes black, up to about three quarters brightness a light grey, and above that nearly
        // opaque white: 100 gives the grey, 230 the white.
        const int m = juce::jmax (c7.getRed(), c7.getGreen(), c7.getBlue());
        const float v = (float) m / 255.0f;
        const auto grey = juce::Colours::lightgrey.interpolatedWith (juce::Colours::grey, 0.25f);
        if (m == 0 || v <= 0.017f)
            colour = juce::Colours::black;
        else
            colour = v <= grey.getBrightness() ? grey : juce::Colour (0xE0FFFFFF);
    }
    g.setColour (colour);

    // Text from ";-" onwards is not shown. This cut must come before the loop below, which would
    // turn that ";" into a line break.
    const int cut = name.indexOfIgnoreCase (juce::translate (";-"));
    if (cut >= 0)
        name = name.substring (0, cut);
    const juce::String sep = juce::translate (";");
    while (name.contains (sep))
    {
        // Each remaining ";" starts a new line and lets the box grow downwards by one line height,
        // so "Low;Cut" is drawn on two lines in a box twice as high.
        name = name.replaceFirstOccurrenceOf (sep, "\n");
        box.setHeight (box.getHeight() + bh);
    }
    g.drawFittedText (name, box.getSmallestIntegerContainer(), juce::Justification::centred, 2, 0.0f);
}

// Redraws one button group in layer 3, which holds just the lit parts; unlit buttons show the
// background through the transparent layer. An inactive group is wiped and left empty, while
// FFX_PARAM[0] of 0.5 or more leaves an active group's pixels as they are. index must be a valid
// slot of FFX_ACTIVE.
void KALB_OPENGL_FINAL_FX::draw_buttons (juce::Graphics& g, int index, FFX_Element& e)
{
    using namespace ffx_draw;
    const float W = (float) getWidth(), H = (float) getHeight();
    auto& layer = LAYER_IMAGES[3];
    const float x0 = e.x * W, y0 = e.y * H, x1 = x0 + e.w * W, y1 = y0 + e.h * H;
    // Edges are rounded outwards so that partly covered border pixels of the previous drawing go
    // too.
    auto clear = [&] { clear_rect (layer, (int) std::floor (x0), (int) std::floor (y0),
                                   (int) std::ceil (x1) - (int) std::floor (x0), (int) std::ceil (y1) - (int) std::floor (y0)); };
    if (! FFX_ACTIVE[index])
    {
        clear();
        return;
    }
    if (e.FFX_PARAM[0] >= 0.5f)
        return;
    clear();
    const float scale = e.FFX_PARAM[20] > 0.5f ? 10.0f : 1.0f;
    // The value is limited before the cast because converting a NaN or an oversized float to int
    // is undefined. Non-finite parameters count as 0.
    auto count = [] (float p) { return std::isfinite (p) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, std::floor (p)) : 0; };
    // Counts are stored as fractions of 9, with the tenfold scale for larger grids. A parameter of
    // 0.4 gives floor(3.6) + 1 = 4 columns, or floor(36) + 1 = 37 with the scale.
    const int columns = count (9.0f * e.FFX_PARAM[16] * scale) + 1;
    const int rows = count (9.0f * e.FFX_PARAM[17] * scale) + 1;
    const int extra = count (9.0f * e.FFX_PARAM[15] * scale);
    const long long n = (long long) columns * rows + extra;
    const float v = finite_or_zero (e.value);
    // With a single button there is no choice to show, so the whole element lights up with the
    // value as its opacity.
    if (n < 2)
    {
        if (v > 0.01f)
        {
            g.setColour (with_alpha (colour_of (e, 1), v));
            const float wpx = x1 - x0, hpx = y1 - y0;
            g.fillRoundedRectangle (x0 + 0.041f * wpx, y0 + 0.041f * hpx, wpx * (1 - 0.082f), hpx * (1 - 0.082f),
                                    finite_or_zero (e.FFX_PARAM[6]) * hpx);
        }
        return;
    }
    // Rounds the value to the nearest of n positions. With n = 5 a value of 0.3 gives (0.125 +
    // 0.3) * 4 = 1.7, hence cell 1; 0 and 1 go straight to the first and last cell.
    int s = v >= 1.0f ? (int) n - 1 : v <= 0.0f ? 0
          : juce::jmax (0, (int) juce::jmin (n - 1, (long long) std::floor ((0.5f / (float) (n - 1) + v) * (float) (n - 1))));
    // The unique_ptr frees the vector but not the elements it points to. The loop at the end
    // deletes those, so a return added between the null check and that loop would leak them.
    std::unique_ptr<std::vector<FFX_Element*>> cells (
        get_Button_Sub_Element (&e, columns, rows, extra, e.FFX_PARAM[18], e.FFX_PARAM[19]));
    if (cells == nullptr)
        return;
    // s relies on the order in which get_Button_Sub_Element adds cells: the extra row first, then
    // the rows from bottom to top.
    if (cells->size() >= 2 && s < (int) cells->size())
    {
        const auto& c = *(*cells)[(size_t) s];
        const juce::Rectangle<float> r (c.x * W, c.y * H, c.w * W, c.h * H);
        g.setColour (colour_of (e, 1));
        g.fillRoundedRectangle (r.reduced (0.041f * r.getWidth(), 0.041f * r.getHeight()),
                                finite_or_zero (c.FFX_PARAM[6]) * r.getHeight());
        if (button_shows_text (e.label_code))
        {
            juce::String text;
            // The text is asked for at the cell's own position instead of the raw value, so it
            // matches the lit cell: cell 3 of 5 asks for 0.75, and the last cell asks for exactly
            // 1.
            UNIT_get_LABEL (true, text, e.label_code, s == (int) n - 1 ? 1.0f : (float) s / (float) (n - 1));
            g.setColour (juce::Colours::black);
            g.setFont (font_for (e.FFX_PARAM[23], 0.95f * r.getHeight() * finite_or_zero (e.FFX_PARAM[22]) + 1.0f));
            g.drawFittedText (text, r.toNearestInt(), juce::Justification::centred, 2);
        }
    }
    for (auto* c : *cells)
        delete c;
}

// Draws a knob from two values: the needle points at value, the ring follows live_value, so both
// can be seen when they differ. It is called with the layer's context for resting knobs and with
// the screen's for those with LIVE_FLAG set, and it clears nothing itself.
void KALB_OPENGL_FINAL_FX::draw_knob (juce::Graphics& g, int index, const FFX_Element& e)
{
    using namespace ffx_draw;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float wpx = e.w * W, hpx = e.h * H;
    const juce::Point<float> c (e.x * W + wpx / 2.0f, e.y * H + hpx / 2.0f);
    const float R = 0.29344f * wpx, r = 0.82f * R;
    const float t = 0.028f * (2.0f * finite_or_zero (e.FFX_PARAM[14]) + 1.0f);
    // k is the inner radius of the ring as a share of the outer one, so a larger k means a thinner
    // ring. A height of 0.5 gives 0.89; at about 0.31 and below the cap of 0.932 applies.
    const float k = juce::jlimit (0.0f, 1.0f, juce::jmin (0.932f, 1.0f - 0.22f * e.h));
    if (! (R > 0.0f) || ! std::isfinite (e.value))
        return;

    const float p12 = finite_or_zero (e.FFX_PARAM[12]), p13 = finite_or_zero (e.FFX_PARAM[13]);
    juce::Path needle;
    // The needle is laid out pointing left from the origin, so a plain rotation about the origin
    // turns it. With parameters 12 and 13 at 0.9 and 0.4 it runs from -0.9 r to -0.3 r, as the
    // length is 1.2 times their difference.
    needle.addRoundedRectangle (-juce::jmax (p12, p13) * r, -t * r, 1.2f * std::abs (p12 - p13) * r, 2.0f * t * r, t * r);
    // Turning the left-pointing needle back by 45 degrees puts value 0 at the lower left, and the
    // full travel ends at the lower right. A value of 0.5 points straight up.
    const float theta = finite_or_zero (e.value) * kHalfPiTimesThree - 0.7853982f;
    g.setColour (colour_of (e, 4));
    g.fillPath (needle, juce::AffineTransform::rotation (theta).translated (c));

    if (! FFX_ACTIVE[index])
    {
        // The dark disc goes over the needle already drawn, which dims it, and an inactive knob
        // gets no ring.
        g.setColour (juce::Colour (0xB5000000));
        g.fillEllipse (c.x - R, c.y - R, 2.0f * R, 2.0f * R);
        return;
    }
    float glow = 0.0f;
    if (index == DRAG_INDEX || index == RELEASE_INDEX)
        glow = juce::jlimit (0.0f, 1.0f, KNOB_GLOW_LEVEL * KNOB_GLOW_LEVEL * KNOB_GLOW_GAIN + KNOB_GLOW_PULSE * 0.04f);
    // JUCE measures pie angles clockwise from the top, so the ring starts at -135 degrees where
    // the needle starts at -45 from the left. Both mean the same place on the panel.
    const float af = finite_or_zero (e.live_value) * kHalfPiTimesThree - 2.3561945f;
    const float p48 = e.FFX_PARAM[48];
    float from, to;
    if (p48 < 1.0f && (e.kind == 19 || (int) std::floor (100.0f * p48) > 0))
    {
        // Stepped knobs and kind 19 show a short mark around the value instead of a filled arc. It
        // reaches 5.4 degrees to each side, and up to twice that at full glow.
        const float d = (1.0f + glow) * 0.03f * juce::MathConstants<float>::pi;
        from = af - d;
        to = af + d;
    }
    else
    {
        // A parameter 48 of 1 or more fills from the top, otherwise from the lower left. A live
        // value of 0.75 lies at 67.5 degrees, so the first case fills 0 to 67.5 and the second
        // -135 to 67.5.
        from = p48 >= 1.0f ? 0.0f : -2.3561945f;
        to = af;
    }
    juce::Path ring;
    ring.addPieSegment (c.x - R, c.y - R, 2.0f * R, 2.0f * R, from, to, k);
    g.setColour (colour_of (e, 6));
    g.fillPath (ring);
    if (glow > 0.0f)
        g.strokePath (ring, juce::PathStrokeType (k * glow));
}

// Draws the value text and also updates its VALUE_SHOW_TIME entry. A "+" label shows its value
// during a drag, hover, press or wheel move, a "*" label while the element is active, and others
// only while their show time is above 0. Casting index to size_t makes a negative one fail the
// range test as well.
void KALB_OPENGL_FINAL_FX::draw_value_text (juce::Graphics& g, int index, FFX_Element& e)
{
    using namespace ffx_draw;
    const juce::String label = label_of (e);
    if (label.startsWith (juce::translate ("-")) || ! finite_rect (e) || (size_t) index >= VALUE_SHOW_TIME.size())
        return;
    float& show_time = VALUE_SHOW_TIME[(size_t) index];
    bool show = false;
    if (label.startsWith (juce::translate ("+")))
    {
        // Without an interaction the stored time is written back unchanged, so text that was
        // visible stays visible. Press and wheel are tested last and override a weaker hover level
        // with full strength.
        float em = show_time;
        if (DRAG_ACTIVE && index == DRAG_INDEX)
            em = 1.0f, show = true;
        else if (HOVER_ACTIVE && index == HOVER_INDEX)
        {
            em = KALB_hover_emphasis (HOVER_LEVEL);
            show = em > 0.0f;
        }
        if ((PRESS_ACTIVE && index == PRESS_INDEX) || (WHEEL_ACTIVE && index == WHEEL_INDEX))
            em = 1.0f, show = true;
        show_time = em;
    }
    else if (label.startsWith (juce::translate ("*")))
        show = FFX_ACTIVE[index];

    // The name in layer 0 lies beneath the lit face in layer 3, so for a lit button with a centred
    // label it is drawn again here in dark, in a layer above both. This must precede the return
    // below, since it is needed even without a value text.
    if (e.kind == 23 && e.value > 0.5f && FFX_ACTIVE[index]
        && juce::Point<float> (e.label_x - 0.5f, e.label_y - 0.5f).getDistanceFromOrigin() < 0.01f)
        draw_name (g, e, true);

    if (! (show_time > 0.0f || show))
        return;
    juce::String text;
    // Kind 10 shows its speed instead of a value, taken from the curve first, then from the short
    // shape, else 1. Just an active element with a speed above 1 has text, such as "x 2.50". Other
    // kinds use value_text_copy while the show time runs and value_text afterwards.
    if (e.kind == 10)
    {
        const auto* shape = FFX_SHORT_SHAPES[(size_t) index];
        const float speed = e.curve != nullptr ? e.curve->speed : shape != nullptr ? shape->speed : 1.0f;
        if (FFX_ACTIVE[index] && speed > 1.0f)
            text = juce::translate ("x ") + juce::String (speed, 2);
    }
    else
        text = text_of (show_time > 0.0f ? e.value_text_copy : e.value_text);
    if (text.isEmpty())
        return;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float a = panel_aspect > 0.0f ? panel_aspect : 1.0f;
    // The aspect divides here and multiplies again in the box width, so the share per character
    // does not depend on it. Four characters at an aspect of 2 give 1.45, and 0.05 * 2 * 1.45 =
    // 0.145 of the panel width.
    const float wf = 0.7f * (float) text.length() / a + 0.05f;
    const float cx = e.x + e.w / 2.0f + 2.0f * (finite_or_zero (e.unit_x) - 0.5f);
    const float cy = e.y + e.h / 2.0f + 2.0f * (finite_or_zero (e.unit_y) - 0.5f);
    juce::Rectangle<float> box ((cx - 0.025f * a * wf) * W, (cy - 0.025f) * H, 0.05f * a * wf * W, 0.05f * H);
    const float grow = 3.0f * finite_or_zero (e.unit_size) - 0.42f;
    const float bh = juce::jmax (0.0f, box.getHeight() * (1.0f + 2.0f * grow));
    box = juce::Rectangle<float> (juce::jmax (0.0f, box.getWidth() * (1.0f + 2.0f * grow)), bh).withCentre (box.getCentre());
    g.setFont (font_for (e.unit_font, 0.95f * bh));
    auto colour = colour_of (e, e.kind == 10 ? 7 : 8);
    // The show time scales the colour's own alpha, so the text fades as the time falls below 1:
    // alpha 200 at 0.5 becomes 100.
    if (show_time > 0.0f)
        colour = with_alpha (colour, (float) colour.getAlpha() / 255.0f * juce::jmin (1.0f, show_time));
    g.setColour (colour);
    g.drawFittedText (text, box.getSmallestIntegerContainer(), juce::Justification::centred, 2);
}

void KALB_OPENGL_FINAL_FX::draw_lock_marker (juce::Graphics& g, int index, const FFX_Element& e)
{
    // lock_groups holds the membership in three groups as one number: 0, 1 and 2 mean that group
    // alone, 3 means groups 0 and 1, 4 means 0 and 2, 5 means 1 and 2, and 6 means all three. If
    // several modes are on, the highest matching group supplies the level.
    const int L = e.lock_groups;
    int category = -1;
    auto in = [L] (std::initializer_list<int> set) { return std::find (set.begin(), set.end(), L) != set.end(); };
    if (LOCK_MODE_FLAGS[0] && in ({ 0, 3, 4, 6 }))
        category = 0;
    if (LOCK_MODE_FLAGS[1] && in ({ 1, 3, 5, 6 }))
        category = 1;
    if (LOCK_MODE_FLAGS[2] && in ({ 2, 4, 5, 6 }))
        category = 2;
    // This must be read before the user lock mode below, which sets category to 3 even for an
    // element that is not locked.
    const bool group_lock = category >= 0;
    bool user_marked = false;
    bool allow = false;
    if (LOCK_MODE_FLAGS[3])
    {
        // The first element drawn after a reload request reads the locks for the whole panel, and
        // the others in the same pass reuse them.
        if (USER_LOCK_RELOAD)
        {
            USER_LOCK_RELOAD = false;
            _VEXO_get_all_lock_user (USER_LOCK);
        }
        allow = FFX_PROPS_ALLOW_EDIT (index);
        user_marked = USER_LOCK[index] && allow;
        category = 3;
    }
    if (! group_lock && ! user_marked)
        return;
    const float level = juce::jlimit (0.0f, 1.0f, LOCK_MODE_LEVEL[category]);
    // Orange means that user lock mode is on and the element may be edited, even if a group lock
    // caused the marker. Red covers the remaining cases.
    const auto base = LOCK_MODE_FLAGS[3] && allow ? juce::Colours::orange.interpolatedWith (juce::Colours::white, 0.12f)
                                                   : juce::Colours::red.interpolatedWith (juce::Colours::white, 0.22f);
    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Rectangle<float> r (e.x * W, e.y * H, e.w * W, e.h * H);
    g.setColour (ffx_draw::with_alpha (base, level * 0.46f));
    if (e.kind >= 17 && e.kind <= 19)
    {
        // Knobs of kinds 17 to 19 get a circle instead of their rectangle. Its radius is 0.373 of
        // the width, so it encloses the ring, whose radius is about 0.293.
        const float d = 0.746f * r.getWidth();
        const auto circle = juce::Rectangle<float> (d, d).withCentre (r.getCentre());
        g.fillEllipse (circle);
        g.setColour (ffx_draw::with_alpha (juce::Colours::white, level * 0.65f));
        g.drawEllipse (circle, 3.0f);
    }
    else
    {
        g.fillRoundedRectangle (r, 0.01f * H);
        g.setColour (ffx_draw::with_alpha (juce::Colours::white, level * 0.65f));
        g.drawRoundedRectangle (r, 0.01f * H, 3.0f);
    }
}

// Paints in four steps: collect which layers are stale, redraw those images, rebuild the composite
// if one was stale, then draw composite, live elements and flashes onto the screen. A paint with
// nothing stale just reuses the composite. Whole-layer requests arrive through LAYER_DIRTY, single
// elements through FFX_REDRAW.
void KALB_OPENGL_FINAL_FX::FFX_OR_render (juce::Graphics& g)
{
    using namespace ffx_draw;
    if (FFX_ALL_ELEMENTS.empty())
        return;
    const int Wi = getWidth(), Hi = getHeight();
    const float W = (float) Wi, H = (float) Hi;
    juce::Graphics::ScopedSaveState saved (g);
    // The left 17.2 percent of the panel is not painted here: at a width of 1000 the clip runs
    // from 172 to 1000. It limits the screen drawing, not the layer images.
    const int left = juce::roundToInt (0.172f * W);
    g.reduceClipRegion (left, 0, juce::roundToInt (0.828f * W), Hi);

    bool marked[7] = {};
    bool all_curves = false;
    // Each pair is a dirty flag and the layer it marks. The numbers differ for the last two: flag
    // 3 stands for the value texts in layer 5, flag 5 for the lock markers in layer 6.
    const int takes[5][2] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 5 }, { 5, 6 } };
    for (const auto& take : takes)
        if (LAYER_DIRTY[take[0]])
        {
            // The flag is cleared before the drawing, so a request made while drawing survives for
            // the next paint.
            LAYER_DIRTY[take[0]] = false;
            marked[take[1]] = true;
            if (take[0] == 1 || take[0] == 2)
                all_curves = true;
        }
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    // Turns single element requests into layer marks and stops early once the three layers
    // concerned are marked. The element flags stay set, because the layer pass needs them to know
    // which elements to redraw.
    for (int i = 0; i < n && ! (marked[2] && marked[4] && marked[3]); ++i)
    {
        const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        // An element the layers never draw (its rectangle is not finite) marks none: its flag is
        // never taken, and it would have every paint draw a layer and the composite again.
        if (e == nullptr || ! e->visible || ! FFX_REDRAW[(size_t) i] || ! finite_rect (*e))
            continue;
        if (e->kind == 9 || e->kind == 10)
            marked[2] = true;
        else if (e->kind >= 17 && e->kind <= 19)
            marked[4] = true;
        else if (e->kind == 23)
            marked[3] = true;
    }
    if (all_curves)
        marked[2] = true;
    const bool composite_changes = std::any_of (std::begin (marked), std::end (marked), [] (bool b) { return b; });

    for (int layer = 0; layer < 7; ++layer)
    {
        if (! marked[layer] || ! (LAYER_OPACITY[layer] > 0.0f) || LAYER_IMAGES[layer].isNull())
            continue;
        ++layers_rasterised;
        auto& image = LAYER_IMAGES[layer];
        juce::Graphics lg (image);
        // Texts and markers are redrawn for all their elements, so these two layers are emptied
        // first. The button and knob layers instead clear just the area of each element being
        // redrawn.
        if (layer == 5 || layer == 6)
            image.clear (image.getBounds());
        if (layer == 0)
        {
            draw_layer_background (lg);
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            auto* e = FFX_ALL_ELEMENTS[(size_t) i];
            if (e == nullptr || ! e->visible || ! finite_rect (*e))
                continue;
            const bool curve = e->kind == 9 || e->kind == 10;
            const bool knob = e->kind >= 17 && e->kind <= 19;
            switch (layer)
            {
                case 1:
                    if (curve && ! FFX_PROPS_NOCURVEDRAW (i))
                        draw_curve_grid (lg, i, *e);
                    break;
                case 2:
                    if (curve && (FFX_REDRAW[(size_t) i] || all_curves))
                    {
                        FFX_REDRAW[(size_t) i] = false;
                        draw_curve (lg, i, *e);
                    }
                    break;
                case 3:
                    if (e->kind == 23 && FFX_REDRAW[(size_t) i])
                    {
                        FFX_REDRAW[(size_t) i] = false;
                        draw_buttons (lg, i, *e);
                    }
                    break;
                case 4:
                    if (knob && FFX_REDRAW[(size_t) i])
                    {
                        FFX_REDRAW[(size_t) i] = false;
                        const float wpx = e->w * W, hpx = e->h * H;
                        const float cx = e->x * W + wpx / 2.0f, cy = e->y * H + hpx / 2.0f, R = 0.29344f * wpx;
                        const int bx = (int) std::floor (cx - R - 0.00597f * H);
                        const int by = (int) std::floor (cy - 1.03358f * R);
                        // The old needle and ring must go first, as the new ones would blend over
                        // them.
                        clear_rect (image, bx, by, (int) std::ceil (cx + R + 0.00597f * H) - bx,
                                    (int) std::ceil (cy + 0.87442f * R) - by);
                        // A live knob is cleared from the layer but not drawn into it; the live
                        // pass below draws it. Drawing it here too would leave a still copy
                        // beneath the moving one.
                        if (! LIVE_FLAG[i])
                            draw_knob (lg, i, *e);
                    }
                    break;
                case 5:
                    if (e->kind == 10 || knob || e->kind == 23)
                        draw_value_text (lg, i, *e);
                    break;
                case 6:
                    if (curve || knob || e->kind == 23)
                        draw_lock_marker (lg, i, *e);
                    break;
                default: break;
            }
        }
    }

    auto& composite = LAYER_IMAGES[7];
    if (composite.isValid() && composite_changes)
    {
        ++composites_made;
        juce::Graphics cg (composite);
        // The opaque fill removes the previous composite, which would otherwise show through the
        // transparent parts of the layers. The layers then stack in index order, with texts and
        // lock markers on top.
        cg.fillAll (juce::Colours::black.brighter (0.037f));
        for (int layer = 0; layer < 7; ++layer)
            if (LAYER_IMAGES[layer].isValid())
                cg.drawImageAt (LAYER_IMAGES[layer], 0, 0);
    }
    if (composite.isValid())
    {
        // JUCE draws images with the opacity of the current colour, so an opaque one is set first.
        g.setColour (juce::Colours::white);
        g.drawImageAt (composite, 0, 0);
    }

    // Live pass: what moves continuously draws straight onto the screen. An element whose live
    // drawing lies outside what this paint repaints is left out (a frame repaints the displays
    // that moved, not the other two dozen).
    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr || ! e->visible || ! finite_rect (*e) || ! g.clipRegionIntersects (live_drawing_area (i)))
            continue;
        if (e->kind >= 17 && e->kind <= 19 && LIVE_FLAG[i])
            draw_knob (g, i, *e);
        if ((e->kind == 9 || e->kind == 10) && FFX_ACTIVE[i])
            draw_curve_live (g, i, *e);
    }
    draw_flash_and_rings (g);
}

// Draws the flash and two half rings directly on the screen, each only while its level is above 0.
// As the last step of the paint it lies over everything else.
void KALB_OPENGL_FINAL_FX::draw_flash_and_rings (juce::Graphics& g)
{
    using namespace ffx_draw;
    const float W = (float) getWidth(), H = (float) getHeight();
    if (FLASH_LEVEL > 0.0f)
    {
        const auto colour = juce::Colour (FLASH_COLOUR);
        if (FLASH_SHAPE_B_ON)
        {
            // In both shape arrays entries 1 to 4 are x, y, width and height as panel fractions, 5
            // is the corner size and 6 scales the opacity. Shape B is drawn before A, so A covers
            // it where they overlap.
            const juce::Rectangle<float> b (FLASH_SHAPE_B[1] * W, FLASH_SHAPE_B[2] * H, FLASH_SHAPE_B[3] * W, FLASH_SHAPE_B[4] * H);
            g.setColour (with_alpha (colour, FLASH_LEVEL * FLASH_SHAPE_B[6]));
            if (FLASH_SHAPE_B[5] > 0.09f)
            {
                // A corner size above 0.09 selects a circle with the mean of both sides as its
                // diameter: 40 by 30 pixels gives 35.
                const float d = (b.getWidth() + b.getHeight()) / 2.0f;
                g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (b.getCentre()));
            }
            else
                g.fillRoundedRectangle (b, b.getHeight() * 2.8f * FLASH_SHAPE_B[5]);
        }
        // Shape A reaches 2 pixels beyond its rectangle on each side, hence the offset of 2 and
        // the added 4.
        const juce::Rectangle<float> a (FLASH_SHAPE_A[1] * W - 2.0f, FLASH_SHAPE_A[2] * H - 2.0f,
                                        juce::jmax (0.0f, FLASH_SHAPE_A[3] * W + 4.0f), juce::jmax (0.0f, FLASH_SHAPE_A[4] * H + 4.0f));
        g.setColour (with_alpha (colour, FLASH_LEVEL * FLASH_SHAPE_A[6]));
        g.fillRoundedRectangle (a, H * FLASH_SHAPE_A[5]);
    }
    const float stroke = H * 0.0061f * 0.17f;
    if (RING_A_LEVEL > 0.0f && RING_A_SIZE > 0.0f && std::isfinite (RING_A_SIZE))
    {
        const float v = juce::jmin (1.0f, RING_A_LEVEL), D = RING_A_SIZE;
        juce::Path ring;
        // The segment covers half a turn from the top, leftwards for a negative end angle. The
        // test for a positive size above also keeps the division by D valid.
        ring.addPieSegment (juce::Rectangle<float> (D / 2.0f, D / 2.0f).withCentre (RING_A_CENTRE), 0.0f,
                            RING_A_LEFT ? -juce::MathConstants<float>::pi : juce::MathConstants<float>::pi,
                            juce::jlimit (0.0f, 1.0f, RING_A_INNER / D));
        g.setColour (with_alpha (juce::Colours::lightgreen, v));
        g.fillPath (ring);
        g.setColour (with_alpha (juce::Colours::white, v));
        g.strokePath (ring, juce::PathStrokeType (stroke));
    }
    if (RING_B_LEVEL > 0.0f && RING_B_SIZE > 0.0f && std::isfinite (RING_B_SIZE))
    {
        // The ring widens as it fades: its diameter is 0.28 of RING_B_SIZE at full level and nears
        // 0.38 as the level approaches 0.
        const float v = juce::jmin (1.0f, RING_B_LEVEL), D = (0.38f - 0.1f * v) * RING_B_SIZE;
        juce::Path ring;
        ring.addPieSegment (juce::Rectangle<float> (D, D).withCentre (RING_B_CENTRE), 0.0f,
                            RING_B_LEFT ? -juce::MathConstants<float>::pi : juce::MathConstants<float>::pi,
                            juce::jlimit (0.0f, 1.0f, 0.86f * RING_B_INNER / RING_B_SIZE));
        const auto colour = juce::Colours::white.interpolatedWith (juce::Colours::orange, 0.5f);
        g.setColour (with_alpha (colour, 0.55f * v));
        g.fillPath (ring);
        g.setColour (with_alpha (juce::Colours::white, 0.55f * v));
        g.strokePath (ring, juce::PathStrokeType (stroke));
    }
}

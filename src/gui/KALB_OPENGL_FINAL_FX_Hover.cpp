// The front panel's about panel and its hover handlers: the element under the mouse, the knob's
// step arrow and the help text of the hovered element.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/KALB_PANEL_PICTURES.h"

#include <cmath>

namespace ffx_hover
{
// The label may fill all kTextSize bytes without a terminating zero, so the scan is bounded and
// the counted length is passed on instead of relying on a terminator.
juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

bool in_list (int l, std::initializer_list<int> set) { return std::find (set.begin(), set.end(), l) != set.end(); }
} // namespace ffx_hover

// Values outside 1 to 8 give a single space, so the version line of the about panel then ends
// after its dash.
juce::String KALB_OPENGL_FINAL_FX_format_name (int wrapper_type)
{
    switch (wrapper_type)
    {
        case 1: return "VST";
        case 2: return "VST3";
        case 3: case 4: return "Audio Unit";
        case 5: return "AAX";
        case 6: return "Standalone";
        case 7: return "Unity";
        case 8: return "LV2";
        default: return " ";
    }
}

// The whole picture is a function of about_alpha, clamped to a in 0 to 1, and the sizes scale with
// the panel: at a width of 2330 pixels S is 1000, the title height N is 77.7 and the margin m is
// 7.77.
void KALB_OPENGL_FINAL_FX::paint_about (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float a = juce::jlimit (0.0f, 1.0f, about_alpha);
    const float S = W / 2.33f, N = 0.0777f * S, m = 0.1f * N;
    auto limit = [] (float h) { return juce::jlimit (0.1f, 10000.0f, h); };
    g.setColour (juce::Colour ((juce::uint8) 252, (juce::uint8) 252, (juce::uint8) 252, KALB_alpha_byte (a * a)));
    g.fillAll();
    auto image = KALB_panel_picture ("PLUGIN_ABOUT_png");
    if (image.isNull())
        image = KALB_panel_picture ("PLUGIN_ABOUT_PNG");
    // The fallback picture is kept in ABOUT_IMAGE, so it is asked for again only while that is
    // still null.
    if (image.isNull())
    {
        if (ABOUT_IMAGE.isNull())
            ABOUT_IMAGE = KALB_panel_about_picture();
        image = ABOUT_IMAGE;
    }
    if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0)
    {
        const float iw = (float) image.getWidth(), ih = (float) image.getHeight();
        // The smaller ratio keeps the aspect; the height left for the picture excludes the title
        // band and the gap above it.
        const float k = 1.18f * juce::jmin (W / iw, (H - 0.05f * S - N) / ih);
        // With about_open false the opacity follows the cube of a, so the picture goes faster than
        // the bar: at a = 0.5 it is down to 0.125.
        g.setColour (juce::Colours::white.withAlpha (KALB_alpha_byte (about_open ? a : a * a * a)));
        g.drawImageTransformed (image, juce::AffineTransform::scale (k).translated (
                                           1.18f * (0.88f * N - 0.07f * W * (1.0f - std::sqrt (a))),
                                           1.18f * (0.05f * S + N - 0.044f * H)));
    }
    // The bar and title slide in from the right during the second half of the fade: up to a = 0.5
    // d is 1 and they start at x = W, outside the panel; at 0.75 the bar starts at W / 4, at 1 at
    // the left edge.
    const float d = juce::jlimit (0.0f, 1.0f, 2.0f * (1.0f - a));
    g.setColour (juce::Colours::black.withAlpha (KALB_alpha_byte (0.96f * a)));
    g.fillRect (juce::Rectangle<float> (W * d * d, 0.05f * S - m, W, N + 2.0f * m));
    const juce::String product = "VEXO Ostrel 15";
    const juce::String name = product.fromFirstOccurrenceOf ("VEXO ", false, false).upToLastOccurrenceOf (" 15", false, false).toUpperCase();
    g.setColour (juce::Colours::white.withAlpha (KALB_alpha_byte (a)));
    g.setFont (KALB_font ("Helvetica", "Bold", limit (N)));
    g.drawFittedText (name, juce::roundToInt (W * d * d + 0.025f * S), juce::roundToInt (0.05f * S + m), juce::roundToInt (W),
                      juce::roundToInt (N), juce::Justification::centredLeft, 4);
    g.setColour (juce::Colours::black.withAlpha (KALB_alpha_byte (0.73f * a)));
    g.setFont (KALB_font ("Helvetica", "Regular", limit (0.37f * N)));
    g.drawFittedText ("Version 1.9.7 - " + KALB_OPENGL_FINAL_FX_format_name (wrapper_type), juce::roundToInt (3.0f * m),
                      juce::roundToInt (m), juce::roundToInt (W), juce::roundToInt (N), juce::Justification::topLeft, 4);
}

// Acts only when the element index changes, so moving about inside one element posts no further
// messages.
void KALB_OPENGL_FINAL_FX::take_help_text (int j, const FFX_Element& e)
{
    if (HELP_TEXT_ID == j)
        return;
    HELP_TEXT_ID = j;
    const juce::String label = ffx_hover::label_of (e);
    if (label.contains ("::"))
    {
        // Only the part after the last "::" is shown: "A::B::Cutoff" gives "Cutoff".
        HELP_TEXT = label.fromLastOccurrenceOf ("::", false, false);
        KALB_post_to_parent (*this, 5079);
    }
}

void KALB_OPENGL_FINAL_FX::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

// The help text and its id stay, so coming straight back onto the same element posts nothing.
void KALB_OPENGL_FINAL_FX::mouseExit (const juce::MouseEvent&)
{
    HOVER_ACTIVE = false;
    HOVER_INDEX = -1;
    // The knob's hover fades and its shown value text counts down on the timer.
    wake();
}

// The first visible element in list order that is hit ends the search. The arrow and curve flags
// are cleared before the early return, so they also go off during a press or behind the about
// panel, while the hover index is kept then.
void KALB_OPENGL_FINAL_FX::mouseMove (const juce::MouseEvent& event)
{
    KNOB_ARROW_ON = false;
    CURVE_HOVER_ON = false;
    if (PRESS_ACTIVE || about_alpha > 0.0f || FFX_ALL_ELEMENTS.empty())
        return;
    HOVER_ACTIVE = false;
    HOVER_INDEX = -1;
    const float mx = (float) event.getPosition().x, my = (float) event.getPosition().y;
    const float W = (float) getWidth(), H = (float) getHeight();
    for (int j = 0; j < (int) FFX_ALL_ELEMENTS.size(); ++j)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) j];
        if (e == nullptr || ! e->visible)
            continue;
        const float x0 = e->x * W, y0 = e->y * H, wpx = e->w * W, hpx = e->h * H;
        // The right and bottom edges are excluded, so elements that share an edge are not both
        // hit.
        const bool in_rect = x0 <= mx && mx < x0 + wpx && y0 <= my && my < y0 + hpx;
        if ((e->kind == 9 || e->kind == 10) && in_rect)
        {
            take_help_text (j, *e);
            CURVE_BUTTON_HOVER = false;
            if (CURVE_HOVER_INDEX != j)
                CURVE_HOVER_LEVEL = 0.0f;
            CURVE_HOVER_INDEX = j;
            CURVE_HOVER_ON = true;
            // The button is a square at the left, centred vertically: with H = 1000 and an element
            // 200 pixels high, s is the larger of 10 and 23, and the square starts 4.6 pixels in.
            const float s = juce::jmax (0.05f * hpx, 0.023f * H);
            const float left = x0 + 0.2f * s, top = y0 + 0.5f * hpx - 0.5f * s;
            // The button's light is drawn by the live pass: its fade repaints, the cached curve stays.
            if (left <= mx && mx < left + s && top <= my && my < top + s)
                CURVE_BUTTON_HOVER = true;
            wake();
            return;
        }
        if (e->kind == 17)
        {
            const juce::Point<float> c ((e->x + 0.5f * e->w) * W, (e->y + 0.5f * e->h) * H);
            // Only a circle reacts, 30 pixels in radius for an element 100 wide; outside it the
            // search goes on to later elements.
            const float r = 0.3f * e->w * W;
            if (c.getDistanceFrom ({ mx, my }) < r)
            {
                HOVER_ACTIVE = true;
                HOVER_INDEX = j;
                // The level restarts from zero only after a move that hit nothing; going directly
                // from one knob to the next keeps it.
                if (HOVER_NOTHING)
                {
                    HOVER_LEVEL = 0.0f;
                    HOVER_NOTHING = false;
                }
                decide_knob_arrow (j, *e, mx - c.x, r, c);
                take_help_text (j, *e);
                wake();
                return;
            }
            continue;
        }
        if (e->kind == 23 && in_rect)
        {
            take_help_text (j, *e);
            return;
        }
    }
    HOVER_NOTHING = true;
    wake(); // what the last hover lit fades out
    // The id guard makes the clearing message go out once, not on each move over empty space.
    if (HELP_TEXT_ID != -1)
    {
        HELP_TEXT = {};
        HELP_TEXT_ID = -1;
        KALB_post_to_parent (*this, 5079);
    }
}

// Relies on mouseMove having cleared KNOB_ARROW_ON: returning early means no arrow. The middle of
// the knob is neutral: with r = 30, offsets within 9.66 pixels of the centre choose no side.
void KALB_OPENGL_FINAL_FX::decide_knob_arrow (int j, const FFX_Element& e, float dx, float r, juce::Point<float> c)
{
    using ffx_hover::in_list;
    bool left;
    if (dx < -0.322f * r)
        left = true;
    else if (dx > 0.322f * r)
        left = false;
    else
        return;
    const float v = e.value;
    bool show = false;
    auto option = [&e] (int k) { return e.options[k] == 1; };
    if (option (19) || option (30) || option (31) || option (32))
        show = left ? v > 0.0f : v < 1.0f;
    else if (option (22))
    {
        const juce::String label = ffx_hover::label_of (e);
        int n = -1;
        for (int d = 1; d <= 8 && n < 0; ++d)
            if (label.containsIgnoreCase ("MORPHMENUSRC" + juce::String (d)))
                n = d;
        const FFX_Element* destination = nullptr;
        // The search does not stop at a match, so the last matching element counts; the one being
        // dragged is skipped.
        if (n > 0)
            for (int k = 0; k < (int) FFX_ALL_ELEMENTS.size(); ++k)
                if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && (t->kind == 9 || t->kind == 10) && k != DRAG_INDEX
                                                            && ffx_hover::label_of (*t).containsIgnoreCase ("MORPHMENUDST" + juce::String (n)))
                    destination = t;
        // A single shape leaves nothing to step to. With two or more the arrow disappears at the
        // end of the range it points to; without a destination it is shown on both sides.
        if (destination != nullptr && destination->shape_count == 1)
            show = false;
        else if (destination != nullptr && destination->shape_count >= 2)
            show = left ? v != 0.0f : v != 1.0f;
        else
            show = true;
    }
    else if (option (28))
    {
        // Rounds the value to the nearest of 25 steps, the added 1/48 being half a step: 0.5
        // becomes 12.5 and floors to 12, 0.04 gives 1.
        const int l = v >= 1.0f ? 24 : v <= 0.0f ? 0 : juce::jlimit (0, 24, (int) std::floor ((v + 0.020833334f) * 24.0f));
        // Each side has its own list of steps that show an arrow: step 1 has only the right one,
        // step 24 only the left, step 12 either.
        show = left ? in_list (l, { 3, 5, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24 })
                    : in_list (l, { 0, 1, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16 });
    }
    juce::ignoreUnused (j);
    if (! show)
        return;
    KNOB_ARROW_ON = true;
    KNOB_ARROW_LEFT = left;
    KNOB_ARROW_CENTRE = c;
    KNOB_ARROW_INNER = 5.0f * r;
    KNOB_ARROW_OUTER = 5.5f * r;
}

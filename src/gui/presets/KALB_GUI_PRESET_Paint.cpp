// The preset bar's painting: background, auto-save frame, section name, star, lock, meter labels,
// undo and redo, logo and link mark, and the black cover of the main window's fade-in.

#include "gui/KALB_GUI_PRESET.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetBrowserResources.h"

namespace kalb_bar_paint
{
// These opaque greys are shared by the star, the lock and the arrows. kBackground has two uses: it
// fills the bar and later cuts away part of the undo and redo outlines, so both must stay the same
// colour or the cuts become visible.
const juce::Colour kDarkGrey (0xff555555), kGrey (0xff808080), kLightGrey (0xffd3d3d3), kBackground (0xff0a0c0e);

juce::Font tahoma (float height)
{
    // The limits keep a zero, negative or huge height from reaching the font.
    return KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, height));
}

// Blends from a to b by p. Values at or beyond 0 and 1 return the end colour itself, so a fade
// that overshoots cannot extrapolate.
juce::Colour mix (juce::Colour a, juce::Colour b, float p)
{
    if (p <= 0.0f)
        return a;
    if (p >= 1.0f)
        return b;
    return a.interpolatedWith (b, p);
}
} // namespace kalb_bar_paint

// Paints back to front from the current state fields; a later step may cover an earlier one, so
// the order matters. Fonts and icons scale with the bar's height. A bar without width or height
// only calls wake() and draws nothing.
void KALB_GUI_PRESET::paint (juce::Graphics& g)
{
    // Whoever asked for this frame may have changed a fade's target (lock, undo, overlay).
    wake();
    using namespace kalb_bar_paint;
    const int W = getWidth(), H = getHeight();
    if (W < 1 || H < 1)
        return;
    const float h = (float) H;
    const auto round = [] (double v) { return juce::roundToInt (v); };

    g.fillAll (kBackground);
    if (auto_save_session)
    {
        // The half-transparent red reaches two pixels beyond the selector's bounds on each side,
        // which leaves a rim around it.
        g.setColour (juce::Colour (0x80ff0000));
        g.fillRect (selector->getBounds().expanded (2));
    }

    g.setColour (kGrey);
    g.setFont (tahoma (0.34f * h));
    // Asking for the section also settles it: after a menu choice the selector works out the new
    // name during this call and keeps it for later frames.
    g.drawFittedText (selector->get_preset_section(), round (0.105 * W), 0, round (0.07 * W), H,
                      juce::Justification::centredRight, 2);

    // The favourite star.
    auto star = star_path;
    // The transform works on a copy, so star_path keeps its own size for the next frame. The scale
    // is 1 at a height of 55 and 2 at 110.
    star.applyTransform (juce::AffineTransform::scale (h / 55.0f).translated (0.186f * (float) W, 0.5f * h));
    const juce::PathStrokeType outline (1.27f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (favourite)
    {
        const auto gold = mix (juce::Colours::yellow, juce::Colours::orange, 0.5f);
        g.setColour (gold);
        g.fillPath (star);
        if (star_hover)
            g.strokePath (star, outline);
    }
    else
    {
        g.setColour (kDarkGrey.darker (3.0f));
        g.fillPath (star);
        g.setColour (star_hover ? kLightGrey : kGrey);
        g.strokePath (star, outline);
    }

    // The lock button and its padlock.
    {
        const float x0 = lock_area.getX(), y0 = lock_area.getY(), w = lock_area.getWidth(), lh = lock_area.getHeight();
        const float x1 = x0 + w;
        g.setColour (juce::Colours::black);
        g.fillRect ((int) x0, 0, (int) (x1 - x0), H);
        g.setColour (kDarkGrey);
        g.drawLine (x0, 0.0f, x0, h, 0.8f);
        // Rounding down and stepping back half a pixel centres the line in the last whole column
        // inside the button: a right edge of 100.4 gives 99.5.
        g.drawLine (std::floor (x1) - 0.5f, 0.0f, std::floor (x1) - 0.5f, h, 0.8f);
        g.drawLine (x0, h, x1 - 1.0f, h, 0.8f);
        // lock_fade leads from grey to orange in mode 4 and to red in the other modes; the hover
        // fade then brightens whatever colour came out.
        auto colour = mix (kDarkGrey, lock_mode == 4 ? juce::Colours::orange : juce::Colours::red, lock_fade);
        colour = colour.brighter (lock_hover_fade);
        const float m = 0.27f * h;
        // The margin comes from the bar's height, not from the button, so a small button could
        // give negative sizes. The floor at 0 prevents that.
        const float w1 = juce::jmax (w - 2.0f * m, 0.0f), h1 = juce::jmax (lh - 2.0f * m, 0.0f);
        const float k = 0.13f * h1;
        // The body starts 2.2 k below the inner box's top and is 2 k shorter than the box, which
        // leaves room for the shackle above it.
        const juce::Rectangle<float> body (x0 + m, y0 + m + 2.2f * k, w1, juce::jmax (h1 - 2.0f * k, 0.0f));
        g.setColour (colour);
        g.fillRoundedRectangle (body, 0.13f * m);
        const float shackle = 0.74f * body.getHeight();
        // The shackle is a full circle centred on the body's top edge. Its lower half merges with
        // the body because both have the same colour.
        g.drawEllipse (body.getCentreX() - 0.5f * shackle, body.getY() - 0.5f * shackle, shackle, shackle, 0.19f * m);
        if (lock_mode == 4)
        {
            g.setColour (juce::Colours::white);
            g.setFont (tahoma (0.25f * h));
            const float inset = 0.0777f * lh;
            // The inset is capped at half of each side, so the text rectangle can shrink to
            // nothing but not turn inside out.
            g.drawFittedText ("USER", lock_area.reduced (juce::jmin (inset, 0.5f * w), juce::jmin (inset, 0.5f * lh)).toNearestInt(),
                              juce::Justification::centredBottom, 2);
        }
        else if (lock_mode >= 1 && lock_mode <= 3)
        {
            // Modes 1 to 3 show their number in the corner; a mode outside 1 to 4 shows the
            // padlock without text.
            g.setColour (juce::Colour (0xc9ffffff));
            g.setFont (tahoma (0.35f * h));
            const float inset = 0.2f * lh;
            g.drawFittedText (juce::String (lock_mode), lock_area.reduced (juce::jmin (inset, 0.5f * w), juce::jmin (inset, 0.5f * lh)).toNearestInt(),
                              juce::Justification::topLeft, 2);
        }
    }

    // Meter labels.
    {
        // With W = 1000 and H = 60 the labels start at 550 - 30 - 60 = 460 and are 30 - 6 = 24
        // wide.
        const int lx = round (0.55 * W) - round (0.5 * H) - H, lw = round (0.5 * H) - round (0.1 * H);
        g.setFont (tahoma (0.204f * h));
        const auto label = [&g, lx, lw] (const char* text, int y, int height)
        { g.drawText (text, lx, y, lw, height, juce::Justification::centredRight, true); };
        // A single selected meter gets one label centred over the full height. Any other value
        // shows both, each in its own half.
        if (meter_selection == 1 || meter_selection == 2)
        {
            g.setColour (juce::Colour (0x80ffffff));
            label (meter_selection == 1 ? "In" : "Out", 0, H);
        }
        else
        {
            g.setColour (juce::Colour (0x5effffff));
            label ("In", 0, round (0.5 * H));
            label ("Out", round (0.5 * H), round (0.5 * H));
        }
    }

    // Undo and redo.
    {
        const float ax = undo_redo_area.getX(), ay = undo_redo_area.getY();
        const float aw = undo_redo_area.getWidth(), ah = undo_redo_area.getHeight();
        const float p = 0.17f * ah;
        const float w1 = juce::jmax (0.5f * aw - 2.0f * p, 0.0f), h1 = juce::jmax (ah - 2.0f * p, 0.0f);
        const float t = 0.08f * h1, a = 0.127f * h1;
        // Hover only affects an available action, while a flash whitens the icon whether or not
        // the action is still available.
        const auto icon_colour = [] (bool available, float hover, float flash)
        {
            auto c = kDarkGrey.darker (1.4f);
            if (available)
                c = mix (kGrey, kLightGrey, hover);
            if (flash > 0.0f)
                c = mix (c, juce::Colours::white, flash);
            return c;
        };
        for (int side = 0; side < 2; ++side)
        {
            const bool undo = side == 0;
            const float bx = ax + p + (undo ? 0.0f : 0.5f * aw), by = ay + p;
            const float yt = by + 0.315f * h1;
            const auto arrow = undo ? icon_colour (undo_available, undo_hover_fade, undo_flash_fade)
                                    : icon_colour (redo_available, redo_hover_fade, redo_flash_fade);
            g.setColour (arrow);
            // Each arrow takes three steps: a rounded outline, a thick background-coloured
            // diagonal that cuts its outer end open, and a tip drawn into the gap. A tip drawn
            // before the cut would be erased with it.
            g.drawRoundedRectangle (bx + (undo ? 0.0f : 0.223f * w1), yt, 0.777f * w1, 0.37f * h1, 0.17f * h1, t);
            g.setColour (kBackground);
            if (undo)
                g.drawLine (bx - 0.05f * h1, 0.0f, bx + 0.25f * h1, h, 0.37f * h1);
            else
                g.drawLine (bx + w1 + 0.05f * h1, 0.0f, bx + w1 - 0.25f * h1, h, 0.37f * h1);
            g.setColour (arrow);
            if (undo)
            {
                const float tip = bx + 0.19f * h1;
                // Both strokes start slightly past the centre line, so they cross and close the
                // point of the arrow.
                g.drawLine (tip, yt + 0.35461f * t, tip + a, yt - a, t);
                g.drawLine (tip, yt - 0.35461f * t, tip + a, yt + a, t);
            }
            else
            {
                const float tip = bx + w1 - 0.19f * h1;
                g.drawLine (tip, yt + 0.5f * t, tip - a, yt - a, t);
                g.drawLine (tip, yt - 0.5f * t, tip - a, yt + a, t);
            }
        }
        g.setColour (kDarkGrey.darker (0.4f));
        for (const float x : { ax, ax + 0.5f * aw, ax + aw })
            g.drawLine (x, 0.0f, x, ay + ah, 1.0f);
    }

    // Logo and link mark.
    const auto logo = PresetBrowser_logo_image(), link = PresetBrowser_link_image();
    // The two marks appear together or not at all: one invalid image suppresses both.
    if (logo.isValid() && link.isValid())
    {
        juce::uint8 alpha = logo_hover ? 0xe2 : 0x9c;
        // A running blink overrides the hover alpha. Level 0 gives 255 * 0.4 = 102, and level 1
        // gives the full 255.
        if (blink_time > 0.0f)
            alpha = (juce::uint8) juce::roundToInt (255.0f * juce::jmin (1.0f, 0.4f + 0.6f * blink_level));
        g.setColour (juce::Colours::white.withAlpha (alpha));
        // The last argument uses the image's alpha as a mask for the current colour, so the white
        // set above decides how the logo looks. The box starts left of the bar: at W = 1000 it
        // runs from -17 to 123.
        g.drawImageWithin (logo, round (-0.017 * W), round (0.17 * H), round (0.14 * W), round (0.66 * H),
                           juce::RectanglePlacement::centred, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (link_hover ? 0xe2 : 0x5e)));
        g.drawImageWithin (link, round (0.086 * W) + round (-0.044 * W), round (0.14 * H), round (0.017 * W),
                           round (0.72 * H), juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination,
                           true);
    }
}

// JUCE calls this after the children have painted, so the black also covers them. Opacity above 1
// counts as 1, and at 0 or below nothing is drawn.
void KALB_GUI_PRESET::paintOverChildren (juce::Graphics& g)
{
    if (getWidth() >= 1 && getHeight() >= 1 && overlay_opacity > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (KALB_alpha_byte (juce::jmin (1.0f, overlay_opacity))));
}

/*
 * Draws the panel's static pictures with juce::Graphics into freshly allocated ARGB images,
 * loading nothing from disk or resources. Element rectangles are fractions of the picture, scaled
 * to pixels at draw time; elements whose geometry is unusable are skipped. The background is built
 * strictly from back to front: base colour, plates, recesses under the controls, then the glass on
 * the left, so later steps cover earlier ones. No state is kept between calls, so the same element
 * values give the same picture.
 */
#include "gui/KALB_PANEL_PICTURES.h"

#include <cmath>
#include <cstring>

namespace ffx_pictures
{
juce::Colour colour_of (const FFX_Element& e, int k)
{
    // Components are on a 0 to 255 scale and are cut, not rounded: 127.9 gives 127 and 300 gives
    // 255. Writing the test as "not greater than zero" also sends NaN to 0, which a "less than"
    // test would let through to the integer cast.
    auto ch = [] (float c) -> juce::uint8 { return ! (c > 0.0f) ? 0 : (juce::uint8) juce::jmin (255, (int) c); };
    return juce::Colour (ch (e.colours[k][0]), ch (e.colours[k][1]), ch (e.colours[k][2]), ch (e.colours[k][3]));
}

bool drawable (const FFX_Element* e)
{
    // Position and size are fractions of the picture, so ordinary values lie near 0 to 1. The
    // limit of 10 keeps absurd values away from the fills, and the null test comes first because
    // the list may hold null pointers.
    return e != nullptr && e->visible && std::isfinite (e->x) && std::isfinite (e->y) && std::isfinite (e->w)
        && std::isfinite (e->h) && e->w > 0.0f && e->h > 0.0f && e->w < 10.0f && e->h < 10.0f
        && std::abs (e->x) < 10.0f && std::abs (e->y) < 10.0f;
}

/// A plate: a vertical gradient between the element's two colours, with a light upper edge.
void draw_plate (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float corner)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // Pulling the outline in by half its one-pixel width keeps the whole stroke inside the plate.
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}
} // namespace ffx_pictures

juce::Image KALB_panel_picture (const char*)
{
    // The plug-in carries no picture files: the panel draws its pictures itself.
    return {};
}

juce::Image KALB_panel_background (const std::vector<FFX_Element*>& elements)
{
    using namespace ffx_pictures;
    const float W = (float) KALB_PANEL_PICTURE_W, H = (float) KALB_PANEL_PICTURE_H;
    juce::Image image (juce::Image::ARGB, KALB_PANEL_PICTURE_W, KALB_PANEL_PICTURE_H, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF14181D));
    auto rect_of = [W, H] (const FFX_Element& e) { return juce::Rectangle<float> (e.x * W, e.y * H, e.w * W, e.h * H); };

    // Plates first, in the order back, plaque 1, plaque 2.
    for (int kind : { (int) FFX_TYPE_BACK, (int) FFX_TYPE_PLAQUE_1, (int) FFX_TYPE_PLAQUE_2 })
        for (const auto* e : elements)
            if (drawable (e) && e->kind == kind)
            {
                auto top = colour_of (*e, 0), bottom = colour_of (*e, 1);
                // A colour with zero alpha counts as not set and gets a default. The top is
                // settled first because the bottom's default is derived from it. Partly
                // transparent colours keep their RGB but are drawn opaque below.
                if (top.getAlpha() == 0)
                    top = juce::Colour (0xFF1C232B);
                if (bottom.getAlpha() == 0)
                    bottom = top.darker (0.2f);
                draw_plate (g, rect_of (*e).reduced (kind == FFX_TYPE_BACK ? 0.0f : 6.0f), top.withAlpha (1.0f),
                            bottom.withAlpha (1.0f), kind == FFX_TYPE_BACK ? 0.0f : 10.0f);
            }

    for (const auto* e : elements)
    {
        if (! drawable (e))
            continue;
        const auto r = rect_of (*e);
        if (e->kind >= 17 && e->kind <= 19)
        {
            // A well: a dark recessed disc a little larger than the knob, lit from above.
            const float R = 0.29344f * r.getWidth() * 1.18f;
            // Only the element's width sets the size: 100 pixels wide gives R of about 34.6 and a
            // disc about 69 pixels across. The height merely moves the centre.
            const auto disc = juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (r.getCentre());
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF07090B), 0.0f, disc.getY(), juce::Colour (0xFF262E37),
                                                     0.0f, disc.getBottom(), false));
            g.fillEllipse (disc);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawEllipse (disc.reduced (1.0f), 2.0f);
        }
        else if (e->kind == FFX_TYPE_CURVE || e->kind == FFX_TYPE_MORPH_CURVE || e->kind == FFX_TYPE_SHAPE_OTHER)
        {
            // A recessed screen: dark glass with a shadowed upper edge and a faint rim.
            const auto screen = r.expanded (4.0f);
            g.setColour (juce::Colour (0xFF050607));
            g.fillRoundedRectangle (screen, 6.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0B0F13), 0.0f, r.getY(), juce::Colour (0xFF111820), 0.0f,
                                                     r.getBottom(), false));
            // The square inner area covers only the element itself, so the 4 pixels added around
            // it remain as the dark frame.
            g.fillRect (r);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawRoundedRectangle (screen, 6.0f, 1.5f);
        }
        else if (e->kind == FFX_TYPE_SWITCH)
        {
            const auto frame = r.expanded (3.0f);
            g.setColour (juce::Colour (0xFF0A0D10));
            g.fillRoundedRectangle (frame, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawRoundedRectangle (frame, 5.0f, 1.5f);
        }
    }

    // The left fifth: a dark glass screen behind the arc.
    const auto glass = juce::Rectangle<float> (0.0f, 0.0f, 0.2f * W, H).reduced (10.0f);
    // The radial gradient runs from the centre to a corner, so the darkest colour is reached just
    // at the corners. As the last layer, the glass hides whatever plates or wells lie beneath it.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0B1220), glass.getCentreX(), glass.getCentreY(),
                                             juce::Colour (0xFF020305), glass.getX(), glass.getY(), true));
    g.fillRoundedRectangle (glass, 12.0f);
    g.setColour (juce::Colour (0x3060A0FF));
    g.drawRoundedRectangle (glass, 12.0f, 2.0f);
    return image;
}

juce::Image KALB_panel_about_picture()
{
    juce::Image image (juce::Image::ARGB, 1024, 680, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF0E1116));
    // Level colours of the panel's modules: sweeps of phase-shifted waves, lighter towards the front.
    const juce::uint32 colours[5] = { 0xFF4FC3F7, 0xFFBA68C8, 0xFFFFB74D, 0xFFE57373, 0xFF81C784 };
    for (int k = 0; k < 5; ++k)
    {
        juce::Path wave;
        // Steps of 4 hit 1024 exactly, so the curve reaches the right edge.
        for (int x = 0; x <= 1024; x += 4)
        {
            const float t = (float) x / 1024.0f;
            // Amplitude falls from 140 to 60 over the five waves while the frequency rises from 1
            // to 2.4 cycles, and all decay to about 30 percent at the right. For k = 0 at t = 0.25
            // the sine is 1 and the decay 0.741, so y is about 443.7.
            const float y = 340.0f + (140.0f - 20.0f * (float) k) * std::sin (6.2831853f * (t * (1.0f + 0.35f * (float) k)) + (float) k)
                          * std::exp (-1.2f * t);
            if (x == 0)
                wave.startNewSubPath ((float) x, y);
            else
                wave.lineTo ((float) x, y);
        }
        g.setColour (juce::Colour (colours[k]).withAlpha (0.85f));
        g.strokePath (wave, juce::PathStrokeType (5.0f - 0.6f * (float) k, juce::PathStrokeType::curved));
    }
    return image;
}

/*
 * Paints one shape thumbnail as a stack of layers, from the background and white flash through the
 * curve and frame to the morph marks, trash cross and rate badge. The helpers turn the bound
 * generator's colour slots and the flash level into colours, which paint gathers in a Look
 * according to the selection and library flags. The curve comes from column_values, one value per
 * pixel column, so check_column_count runs before column_count is read. Painting has a side
 * effect: it can restart the timer that carries on a flash or an entry's animation.
 */
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/KALB_LEVEL_COLOR.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"

#include <cmath>

namespace shape_preview_paint
{
struct Look
{
    juce::Colour background, fill, line, frame;
};

/// A colour slot of the bound generator; 0 stands for `fallback`.
juce::Colour slot_colour (const SG* sg, int slot, juce::Colour fallback)
{
    // The pointers are tested first because paint also calls this with no generator bound. slot is
    // not range checked, so it must be a valid index of SG_COLOR_.
    if (sg == nullptr || sg->data == nullptr || sg->data->SG_COLOR_[slot] == 0)
        return fallback;
    return juce::Colour ((juce::uint32) sg->data->SG_COLOR_[slot]);
}

/// The white flash's alpha: the level itself below 1, a fast blink from 1 up.
float flash_alpha (float f)
{
    if (f < 1.0f)
        return juce::jmin (f, 1.0f);
    // From f = 1 to f = 2, g runs from 1 down to 0 and the sine passes 14 full periods, so the
    // alpha swings between 0 and 0.8. At f = 1 it is 0.8 * 0.5 = 0.4, and from f = 2 on it rests
    // at 0.4.
    float g = juce::jmin (1.0f, 2.0f - f);
    if (2.0f - f < 0.0f)
        g = 0.0f;
    return 0.8f * (0.5f + 0.5f * std::sin (28.0f * juce::MathConstants<float>::pi * g));
}
} // namespace shape_preview_paint

void KALB_SHAPE_PREVIEW_CONTAINER::paint (juce::Graphics& g)
{
    using namespace shape_preview_paint;
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    // A flash or animation frozen while hidden goes on once the thumbnail shows again.
    if ((flash_level > 0.0f || entry_playing) && ! isTimerRunning())
    {
        flash_time = KALB_gui_now();
        startTimer (10);
    }
    check_column_count();

    // The margins are 4 px left and right and 2.5 px above and below: 108 x 65 leaves 100 x 60.
    // The lower limit of 1 keeps R from getting a zero or negative side.
    const float W = (float) juce::jmax (w - 8, 1), H = (float) juce::jmax (h - 5, 1);
    const juce::Rectangle<float> R (4.0f, 2.5f, W, H);
    const bool selected = is_selected();

    // Colours of this paint.
    const int default_index = SG_Current != nullptr && SG_Current->data != nullptr ? SG_Current->data->SG_COLOR_DEFAULT : -1;
    const auto level = _get_Level_Color (default_index);
    const auto C1 = slot_colour (SG_Current, 1, juce::Colour (0xff0d0d0d));
    const auto C3 = slot_colour (SG_Current, 3, level), C4 = slot_colour (SG_Current, 4, level);
    const auto grey = juce::Colours::lightgrey;
    Look look { juce::Colours::black, grey, grey.withAlpha ((juce::uint8) 0xc6), grey.withAlpha ((juce::uint8) 0xba) };
    if (selected)
        look = library_flag ? Look { C1, C3, C4, juce::Colours::white }
                            : Look { C1.interpolatedWith (juce::Colours::white, 0.07f), C3, C4, juce::Colour (0xff52a8f1) };
    if (library_flag && selection_highlight)
    {
        look.background = look.background.interpolatedWith (juce::Colours::lightgreen, 0.3f);
        // A selected library entry keeps its plain white frame; the green tint reaches its
        // background alone.
        if (! selected)
            look.frame = juce::Colours::white.interpolatedWith (juce::Colours::lightgreen, 0.3f).withAlpha ((juce::uint8) 0xba);
    }

    // 2. background, 3. flash.
    g.setColour (look.background);
    g.fillRoundedRectangle (R, 2.0f);
    const float f = flash_level;
    if (f > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (KALB_alpha_byte (flash_alpha (f))));
        g.fillRoundedRectangle (R, 2.0f);
    }

    // 4. curve fill, 5. curve line.
    float a_top = 0.46f, a_bottom = 0.7f;
    juce::Colour fill = look.fill, line = look.line;
    if (f > 0.0f)
    {
        // Both alphas reach 1 at f = 1 and pass it above that, so the limit below is needed: f = 2
        // gives a_top = 1.54. Unselected shapes are dimmed before the limit, so at f = 1 their
        // curve has an alpha of 0.88.
        a_top = 0.46f + 0.54f * f, a_bottom = 0.7f + 0.3f * f;
        const float divisor = 1.0f + 0.5f * f;
        fill = juce::Colour ((juce::uint8) ((float) fill.getRed() / divisor), (juce::uint8) ((float) fill.getGreen() / divisor),
                             (juce::uint8) ((float) fill.getBlue() / divisor), fill.getAlpha());
        line = line.interpolatedWith (juce::Colour (0x80000000), f);
    }
    if (! selected)
        a_top *= 0.88f, a_bottom *= 0.88f;
    a_top = juce::jlimit (0.0f, 1.0f, a_top), a_bottom = juce::jlimit (0.0f, 1.0f, a_bottom);
    g.setGradientFill (juce::ColourGradient (fill.withAlpha (KALB_alpha_byte (a_top)), 0.0f, 0.0f,
                                             fill.withAlpha (KALB_alpha_byte (a_bottom)), 0.0f, (float) h, false));

    const int N = column_count;
    if (N >= 1)
    {
        const float st = std::isfinite (shape->start) ? shape->start : 0.0f;
        // start may be negative or beyond 1. fmod keeps the offset between -N and N, and the 2 * N
        // added in y_of makes the index positive before the modulo: with N = 100 and start =
        // -0.25, s is -25 and the first column shows value 175 % 100 = 75.
        const int s = (int) std::fmod (std::trunc ((double) N * (double) st), (double) N);
        const auto y_of = [&] (int i)
        {
            const float v = column_values[(size_t) ((s + 2 * N + i) % N)];
            return (1.0f - v) * H + 2.5f;
        };
        // The bars are drawn as one outline (the steps of the column tops, closed along the
        // bottom) and the line as one polyline: two fills instead of a thousand small ones, and
        // few edges per scanline, with the same pixels.
        const float bottom = H + 2.5f;
        juce::Path bars, curve;
        bars.startNewSubPath (4.0f, bottom);
        for (int i = 0; i < N; ++i)
        {
            const float y = y_of (i);
            // The test is false for a column value that is below 0 or not a number, so the bar
            // then has no height instead of reaching below the bottom.
            const float top = y < bottom ? y : bottom;
            bars.lineTo ((float) (i + 4), top);
            bars.lineTo ((float) (i + 5), top);
            // The line begins at the second column and goes back for the first point, so with a
            // single column the curve path stays empty and just the bar is drawn.
            if (i == 1)
                curve.startNewSubPath (3.0f + 1.0f, y_of (0));
            if (i >= 1)
                curve.lineTo ((float) (i + 4), y);
        }
        bars.lineTo ((float) (N + 4), bottom);
        bars.closeSubPath();
        g.fillPath (bars);
        g.setColour (line);
        g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
    }

    // 6. frame.
    g.setColour (selected ? look.frame : look.frame.withAlpha ((juce::uint8) 0xba));
    if (library_flag)
    {
        g.drawRoundedRectangle (R, 2.0f, 2.0f);
        // The second pass makes a translucent frame denser: alpha 0xba is about 0.73, and two
        // layers cover about 0.93.
        if (hovered)
            g.drawRoundedRectangle (R, 2.0f, 2.0f);
    }
    else
    {
        g.drawRect (R, selected ? 0.07f * H : 0.7f);
    }

    // 7. the close cross's ground.
    if (close_button->isVisible())
    {
        g.setColour (grey.withAlpha ((juce::uint8) 0x57));
        g.drawRoundedRectangle (R, 2.0f, 1.27f);
        g.setColour (grey.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (R, 2.0f);
    }

    // 8. a morph entry's shape count and rating stars.
    if (library_flag && entry_generator != nullptr)
    {
        // Dividing the width by six gives five star centres with equal margins: w = 120 makes b =
        // 20 and centres at x = 20, 40, 60, 80 and 100.
        const int S = juce::roundToInt (0.35 * h), b = juce::roundToInt (w / 6.0);
        const int count = (int) entry_generator->SG_LFO_SHAPE.size();
        if (count >= 2)
        {
            const juce::Rectangle<float> disc ((float) juce::roundToInt (0.1 * h), (float) juce::roundToInt (0.55 * h),
                                               (float) S, (float) S);
            g.setColour (juce::Colours::black);
            g.fillEllipse (disc);
            g.setColour (juce::Colours::white);
            g.drawEllipse (disc, 0.061f * (float) S);
            g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.7f * (float) S)));
            g.drawText (juce::String (count), disc, juce::Justification::centred, true);
        }
        const auto filled = juce::Colours::yellow.interpolatedWith (juce::Colours::orange, 0.5f);
        for (int k = 1; k <= 5; ++k)
        {
            const float side = 0.5f * (float) S;
            const juce::Rectangle<float> box ((float) (k * b) - 0.5f * side, 0.88f * (float) b - 0.5f * side, side, side);
            // At very small heights S rounds to 0, and there is no size to scale the star to.
            if (box.isEmpty())
                continue;
            // The star is copied because applyTransform changes the path in place, and star_path
            // is needed unscaled for the next star and the next paint.
            auto star = star_path;
            star.applyTransform (star.getTransformToScaleToFit (box, true, juce::Justification::centred));
            if (rating >= k)
            {
                g.setColour (filled);
                g.fillPath (star);
            }
            else
            {
                g.setColour (grey.withAlpha ((juce::uint8) 0x33));
                g.strokePath (star, juce::PathStrokeType (0.061f * (float) S, juce::PathStrokeType::mitered,
                                                          juce::PathStrokeType::butt));
            }
        }
    }

    // 9. the trash mode's red cross.
    if (trash_look && hovered)
    {
        // The corner and side of a square centred in the thumbnail: w = 120 and h = 60 give c =
        // 39, r = 9 and e = 42, so the cross spans x 39..81 and y 9..51.
        const int c = w / 2 - 7 * h / 20, r = h / 2 - 7 * h / 20, e = 7 * h / 10;
        g.setColour (juce::Colours::red.interpolatedWith (juce::Colours::white, 0.55f));
        g.drawLine ((float) c, (float) r, (float) (c + e), (float) (r + e), 0.08f * (float) w);
        g.drawLine ((float) (c + e), (float) r, (float) c, (float) (r + e), 0.08f * (float) w);
    }

    // 10. the rate badge where the rate editor would be.
    const auto rb = rate_editor->getBounds();
    const int m = 70 * rb.getHeight() / 100;
    const juce::Rectangle<int> badge (rb.getX() + m, rb.getY(), juce::jmax (rb.getWidth() - 2 * m, 0), juce::jmax (rb.getHeight(), 0));
    const auto badge_font = KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.93f * (float) juce::jmax (rb.getHeight(), 0)));
    if (! library_flag && ! rate_shown && speed > 1.0f)
    {
        g.setColour (juce::Colours::yellow.withAlpha ((juce::uint8) 0x40));
        g.fillRect (badge);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.setFont (badge_font);
        g.drawText (juce::translate ("x ") + juce::String ((double) speed), badge, juce::Justification::centred, true);
    }
    else if (library_flag && speed > 1.0f && entry_playing)
    {
        g.setColour (juce::Colours::yellow.withAlpha ((juce::uint8) 0xa3));
        g.fillRect (badge);
        g.setColour (juce::Colours::black);
        g.setFont (badge_font);
        g.drawText (juce::translate ("x") + juce::String ((double) speed, 1), badge, juce::Justification::centred, true);
    }
}

/*
 * Draws a help text that cross-fades when it changes and, unless embedded, a question mark with
 * two rings that fade out after the help is opened. Hovering, opening and clicking set the state
 * and start a 10 ms timer; step() then moves the fades by elapsed time and paint() reads them.
 * Starting a sleeping timer must also refresh last_tick_ms, or the first step would cover the
 * whole time asleep.
 */
#include "gui/KALB_HELP.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>

namespace kalb_help
{
juce::Colour with_opacity (juce::Colour c, float a) { return c.withAlpha (KALB_alpha_byte (a)); }
float font_height (float h) { return juce::jlimit (0.1f, 10000.0f, h); }
} // namespace kalb_help

KALB_HELP::KALB_HELP()
{
    // A fresh panel shows no icon until its owner first switches the help: the icon starts as
    // finished. The timer runs only while something fades.
    icon_phase = 1.0f;
    last_tick_ms = KALB_gui_now();
}

KALB_HELP::~KALB_HELP()
{
    stopTimer();
}

void KALB_HELP::set_Current_Help (juce::String text, int id)
{
    if (! help_open && ! embedded)
        return;
    if (id != -1 && last_id == -1)
        shown_id = -1; // hovered again after a pause: show the text again
    if (id == -1)
    {
        text_shown = false;
    }
    else if (id != shown_id)
    {
        shown_id = id;
        auto t = text;
        // An embedded panel shows the text as given; otherwise "Gain" becomes "Gain.", while texts
        // under three characters, the empty one included, get no full stop.
        if (! embedded && t.length() >= 3 && ! t.endsWith ("."))
            t += ".";
        previous_help_text = help_text;
        help_text = t;
        // 1 is all old text and 0 all new; at 4.9 per second the change takes about 0.2 s.
        text_change = 1.0f;
        text_shown = true;
    }
    last_id = id;
    if (! isTimerRunning())
    {
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
}

// Both directions restart the icon at phase 0, but only opening runs the timer: once closed, the
// phase stays at 0 and paint() draws the mark in white.
void KALB_HELP::set_help_active (bool on)
{
    help_open = on;
    icon_phase = 0.0f;
    last_tick_ms = KALB_gui_now();
    if (on)
        startTimer (10);
    else
        stopTimer();
    repaint();
}

void KALB_HELP::mouseDown (const juce::MouseEvent&)
{
    if (! embedded)
        return;
    expanded = ! expanded;
    if (! isTimerRunning())
    {
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
}

bool KALB_HELP::step()
{
    const auto now = KALB_gui_now();
    // The unsigned difference survives the counter's wrap: from 0xFFFFFFFB to 5 is 10 ms, so dt is
    // 0.01.
    const float dt = (float) (juce::uint32) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    bool moving = false;
    if (text_change > 0.0f)
    {
        text_change = juce::jlimit (0.0f, 1.0f, text_change - 4.9f * dt);
        moving = true;
    }
    if (icon_phase < 1.0f)
    {
        icon_phase = juce::jmin (1.0f, icon_phase + 0.65f * dt);
        moving = true;
    }
    // Text fades in only while an item is hovered and the panel is unfolded; losing either fades
    // it out.
    if (text_shown && expanded)
    {
        if (text_alpha < 1.0f)
        {
            text_alpha = juce::jlimit (0.0f, 1.0f, text_alpha + 2.0f * dt);
            moving = true;
        }
    }
    else if (text_alpha > 0.0f)
    {
        text_alpha = juce::jlimit (0.0f, 1.0f, text_alpha - 2.0f * dt);
        moving = true;
    }
    if (moving)
        repaint();
    return moving;
}

void KALB_HELP::timerCallback()
{
    // At rest the panel draws its last state; the timer wakes again with the next change.
    if (! step())
        stopTimer();
}

void KALB_HELP::paint (juce::Graphics& g)
{
    using kalb_help::with_opacity;
    const int W = getWidth(), H = getHeight();
    if (W < 1 || H < 1)
        return;
    g.fillAll (juce::Colour (0xFF000000));
    const float h = (float) H;
    const int L = (int) h, x0 = (int) (0.1f * h), xq = (int) (0.12f * h);
    juce::Font font = KALB_font ("Arial Narrow", "Regular", kalb_help::font_height (0.34f * h));
    if (! embedded)
    {
        // While open, the mark and first ring stay white up to phase 0.15, about 0.23 s at 0.65
        // per second, then turn grey and fade.
        const float t = help_open ? 0.15f : 0.035f;
        const float a = juce::jlimit (0.0f, 1.0f, icon_phase);
        const juce::Colour grey (0xFF949494);
        juce::Colour mark = juce::Colours::white;
        if (a > t)
            mark = with_opacity (grey.withBrightness (juce::jmin (1.0f, grey.getBrightness() * a)), 1.0f - a);
        g.setColour (mark);
        g.setFont (KALB_font ("Arial", "Regular", kalb_help::font_height (h)));
        g.drawText ("?", xq, 0, L, L, juce::Justification::centred, true);

        g.setColour (a <= t ? juce::Colours::white : with_opacity (grey, 1.0f - std::sqrt (a)));
        const float e = (0.3f * a + 0.5f) * h * 0.26f;
        g.drawEllipse ((float) x0 - e, -e, (float) L + 2.0f * e, (float) L + 2.0f * e, 0.17321429f * h);

        // The second ring's strength peaks at 1 near a = 0.58, then drops steeply: k = 2 gives c =
        // 0.5 and 0.5 to the 8th, about 0.004. At a = 1 it is 0.
        float k = 3.0f * a * a;
        if (k > 1.0f)
        {
            const float c = juce::jlimit (0.0f, 1.0f, 1.5f - 0.5f * k);
            k = std::pow (c, 8.0f);
        }
        g.setColour (with_opacity (grey, 0.5f * k));
        const float m = (1.6f * a + 0.1f) * h * 0.25f;
        g.drawEllipse ((float) x0 - m, -m, (float) L + 2.0f * m, (float) L + 2.0f * m, 0.17321429f * h * (1.0f - 0.99f * a));

        g.setColour (juce::Colours::darkgrey);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, h));
        font = KALB_font ("Tahoma", "Regular", kalb_help::font_height (0.34f * h));
    }
    g.setFont (font);
    if (text_change > 0.0f)
    {
        // The two opacities add up to text_alpha: at text_change 0.25 and text_alpha 1, the new
        // text gets 0.75 and the old 0.25.
        g.setColour (with_opacity (juce::Colours::white, (1.0f - text_change) * text_alpha));
        g.drawFittedText (help_text, 0, 0, W, H, juce::Justification::centred, 2);
        g.setColour (with_opacity (juce::Colours::white, text_change * text_alpha));
        g.drawFittedText (previous_help_text, 0, 0, W, H, juce::Justification::centred, 2);
    }
    else
    {
        g.setColour (with_opacity (juce::Colours::white, text_alpha));
        g.drawFittedText (help_text, 0, 0, W, H, juce::Justification::centred, 2);
    }
}

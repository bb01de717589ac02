/*
 * Draws a message over a tinted strip and fades it by elapsed time rather than by tick count.
 * show_message sets `fade` and wakes the timer; each tick runs step, which lowers `fade` and asks
 * for a repaint; paint turns `fade` into the text's opacity. The timer stops itself once the fade
 * has run out.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS_LABEL.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

KALB_SG_EDITOR_PROPS_LABEL::KALB_SG_EDITOR_PROPS_LABEL() : last_tick (KALB_gui_now())
{
    startTimer (30);
}

KALB_SG_EDITOR_PROPS_LABEL::~KALB_SG_EDITOR_PROPS_LABEL()
{
    stopTimer();
}

void KALB_SG_EDITOR_PROPS_LABEL::show_message (const juce::String& message)
{
    text = message;
    // 4 fades out at 3 per second: three of the four units pass fully opaque.
    fade = 4.0f;
    fading_in = false;
    if (! isTimerRunning())
    {
        // The tick slept since the last fade ended: the hold counts from now.
        last_tick = KALB_gui_now();
        startTimer (30);
    }
    repaint();
}

void KALB_SG_EDITOR_PROPS_LABEL::step()
{
    const auto now = KALB_gui_now();
    if (! isEnabled() || ! isVisible())
    {
        // Moving the clock on while hidden or disabled freezes the fade: a message hidden for ten
        // seconds resumes where it was instead of vanishing at once.
        last_tick = now;
        if (fading_in ? fade >= 1.0f : fade <= 0.0f)
            stopTimer(); // nothing to hold or fade: the next message starts the tick again
        return;
    }
    const float dt = (float) (now - last_tick) * 0.001f;
    last_tick = now;
    if (fading_in && fade < 1.0f)
    {
        fade = juce::jlimit (0.0f, 1.0f, fade + 5.0f * dt);
        repaint();
    }
    else if (! fading_in && fade > 0.0f)
    {
        fade -= 3.0f * dt;
        repaint();
    }
    else
        stopTimer();
}

void KALB_SG_EDITOR_PROPS_LABEL::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    g.fillAll (juce::Colours::red.withAlpha ((juce::uint8) 0x26));
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 2);
    if (fade > 0.0f)
    {
        // The text takes 43% of the label's height, so a one-pixel label rounds to 0; the 0.1
        // floor keeps the font height positive.
        const int height = juce::roundToInt (0.43 * h);
        g.setFont (KALB_font ("Tahoma", "Regular", height <= 0 ? 0.1f : (float) juce::jmin (height, 10000)));
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, fade)));
        g.drawText (text, 0, 0, w, h, juce::Justification::centred, true);
    }
    // Below 7 pixels of height, h - 6 would leave the stripes no height.
    if (h - 4 > 2)
    {
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x0f));
        for (int x = 0; x < w; x += 2)
            g.fillRect (x, 2, 1, h - 6);
    }
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, w, h, 2);
}

#include "gui/KALB_HELP.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

KALB_HELP::KALB_HELP()
{
    last_tick_ms = KALB_gui_now();
}

KALB_HELP::~KALB_HELP() = default;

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
        if (! embedded && t.length() >= 3 && ! t.endsWith ("."))
            t += juce::translate (".");
        previous_help_text = help_text;
        help_text = t;
        text_change = 1.0f;
        text_shown = true;
        // The 10 ms fade timer runs only while a cross-fade is under way.
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
    last_id = id;
}

void KALB_HELP::timerCallback()
{
    const auto now = KALB_gui_now();
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    if (text_change > 0.0f)
    {
        text_change = juce::jlimit (0.0f, 1.0f, text_change - 4.9f * dt);
        repaint();
    }
    if (text_change <= 0.0f)
        stopTimer();
}

void KALB_HELP::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    g.fillAll (juce::Colours::black);
    const auto area = getLocalBounds().reduced (4, 2);
    g.setFont (KALB_font ("Verdana", "Regular", 0.3f * (float) getHeight()));
    g.setColour (juce::Colours::white.withAlpha (text_change));
    g.drawFittedText (previous_help_text, area, juce::Justification::centredLeft, 2, 0.5f);
    g.setColour (juce::Colours::white.withAlpha (1.0f - text_change));
    g.drawFittedText (help_text, area, juce::Justification::centredLeft, 2, 0.5f);
}

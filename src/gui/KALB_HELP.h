#pragma once

#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// The help text panel of the preset bar (and of the shape editor): it cross-fades from the text
/// shown before to the new one.
class KALB_HELP : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_HELP();
    ~KALB_HELP() override;

    /// Shows `text` as the help of the thing `id`; -1: nothing is hovered any more.
    void set_Current_Help (juce::String text, int id);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    bool help_open = false;                ///< the help page is open (set by the preset bar)
    bool embedded = false;                 ///< the panel lives inside the shape editor
    juce::String help_text;                ///< the text shown
    juce::String previous_help_text;       ///< the text shown before it, fading out
    float text_change = 0.0f;              ///< 1 after a new text, down to 0 at 4.9 per second
    int shown_id = -1;                     ///< whose text is shown
    int last_id = -1;                      ///< the id of the previous call
    bool text_shown = false;               ///< a text is shown

private:
    juce::uint32 last_tick_ms = 0;
};

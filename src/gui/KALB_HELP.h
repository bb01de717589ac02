#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// The help text panel of the preset bar (and, pinned, of the shape editor): one short help text
/// at a time, cross-faded from the text before. Unpinned, it shows a question-mark icon that
/// animates away when the owner switches the interactive help on.
class KALB_HELP : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_HELP();
    ~KALB_HELP() override;

    /// Shows `text` as the help of the thing `id`; -1: nothing is hovered any more.
    void set_Current_Help (juce::String text, int id);
    /// The owner switches the interactive help: the icon starts its animation from the beginning.
    void set_help_active (bool on);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool help_open = false;                ///< the interactive help is on (set by the owner)
    bool embedded = false;                 ///< pinned: the shape editor's panel, which takes every text
    juce::String help_text;                ///< the text shown
    juce::String previous_help_text;       ///< the text shown before it, fading out
    float text_change = 0.0f;              ///< 1 after a new text, down to 0 at 4.9 per second
    int shown_id = -1;                     ///< whose text is shown
    int last_id = -1;                      ///< the id of the previous accepted call
    bool text_shown = false;               ///< a text is current
    float icon_phase = 0.0f;               ///< 0 the still white icon, 1 the icon gone
    bool expanded = true;                  ///< the text is shown (a click on a pinned panel toggles it)
    float text_alpha = 0.0f;               ///< opacity of the text
    juce::uint32 last_tick_ms = 0;

    /// Advances the fades by the time since the last tick; true while something still moves.
    bool step();
};

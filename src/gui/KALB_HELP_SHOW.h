#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// The preset bar's round question-mark button that switches the interactive help on and off. It
/// reports hover (5166, 5130) and clicks (5090 on, 5089 off) to its parent.
class KALB_HELP_SHOW : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_HELP_SHOW();
    ~KALB_HELP_SHOW() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override {}

    /// The symbol's colour for the current flags.
    juce::Colour symbol_colour() const;

    bool hovered = false; ///< the mouse is over the button
    bool active = false;  ///< interactive help is on (grey face)
};

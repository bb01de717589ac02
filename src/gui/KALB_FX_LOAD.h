#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// A small round button with a plus sign: it fades in, brightens and bobs while hovered and reports
/// hover (5029 then 5162, 5130 on exit) and presses (5253, right 5254) to its parent. Only a circle
/// around (0.73 W, 0.5 H) takes the pointer, and only once the owner has armed it.
class KALB_FX_LOAD : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_FX_LOAD (int, int);
    ~KALB_FX_LOAD() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    bool hovered = false;
    float hover_fade = 0.0f;   ///< 0..1 toward the hover look
    float bob_phase = 0.0f;    ///< 0..1, wraps
    float bob_angle = 0.0f;    ///< bob_phase^0.88 * 2 pi
    float appear = -0.2f;      ///< start-up fade; drawn only above 0
    juce::uint32 last_tick_ms = 0;
    bool armed = false;        ///< presses are reported only once set
    juce::Path icon_path;      ///< the plus sign, 40 units across, centred on (0, -1)

private:
    /// True while the button is visible and it and all its parents are enabled.
    bool is_live() const;
    /// Starts the timer again where a tick stopped it for being hidden or disabled.
    void wake_if_live();

    bool asleep = false;       ///< the timer stopped while hidden or disabled, still having work
};

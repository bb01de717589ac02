#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// The properties panel's message label: a red-tinted strip that shows the engine's last message
/// (post kPostValueMessage) fully opaque for one second and fades it out within a third of a second.
class KALB_SG_EDITOR_PROPS_LABEL : public juce::Component, public juce::Timer
{
public:
    KALB_SG_EDITOR_PROPS_LABEL();
    ~KALB_SG_EDITOR_PROPS_LABEL() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override { step(); }

    /// A new message: shown at once, held for a second, then faded out.
    void show_message (const juce::String& message);
    /// One timer tick at the editor's millisecond counter.
    void step();

    juce::String text;
    juce::uint32 last_tick = 0;
    float fade = 0.0f;
    bool fading_in = false;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// The shadow under a lifted child of a strip: a black gradient fading out downwards.
class KALB_ARRAY_SHADOW : public juce::Component
{
public:
    KALB_ARRAY_SHADOW() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override;
    void resized() override {}
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// The small close cross of the properties panel, the shape library and each shape thumbnail.
/// Posts 5031 to its parent when the pointer enters it and 5000 when it is pressed.
class KALB_SG_EDITOR_CLOSE : public juce::Component
{
public:
    KALB_SG_EDITOR_CLOSE();
    ~KALB_SG_EDITOR_CLOSE() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    bool is_hover = false; ///< the pointer is over the cross (white instead of grey)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KALB_SG_SELECTOR_ARROW;

/// The rate editor of a shape thumbnail: shows the shape's speed 1..1000 ("RATE" at 1, the number on
/// a yellow field above 1), steps it by one with two arrows and takes a typed number after a double
/// click. Every change the user makes posts 5274 to the parent (the thumbnail).
class KALB_SHAPE_PREVIEW_CONTAINER_RATE : public juce::Component,
                                          public juce::Timer,
                                          public juce::Label::Listener
{
public:
    KALB_SHAPE_PREVIEW_CONTAINER_RATE();
    ~KALB_SHAPE_PREVIEW_CONTAINER_RATE() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void handleCommandMessage (int code) override;
    void timerCallback() override;
    void labelTextChanged (juce::Label* changed) override;

    /// Sets the speed (below 1 or not a number: 1; above 1000: 1000), the label's text and colours;
    /// with `notify` posts 5274 to the parent, also when the value did not change.
    void set_CURRENT_SHAPE_SPEED (float value, bool notify);
    /// How typed text reads as a speed before clamping (leading number, as JUCE reads doubles).
    static float read_typed_speed (const juce::String& text);

    float speed = 1.0f;
    bool editing_colours = false;
    std::unique_ptr<juce::Label> label;                  ///< "Shape_Speed_Label"
    std::unique_ptr<KALB_SG_SELECTOR_ARROW> left_arrow;  ///< posts 5105: one down
    std::unique_ptr<KALB_SG_SELECTOR_ARROW> right_arrow; ///< posts 5106: one up

private:
    void apply_label_colours (bool editing);
};

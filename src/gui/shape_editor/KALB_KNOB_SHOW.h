#pragma once

#include "gui/shape_editor/KALB_SG_KNOB.h"
#include "gui/shape_editor/SG_GUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The port tab of one of a shape generator's 18 input ports: the port's name over a knob that sets
/// the port's input value. Relays the knob: its 0 as `value_id` (5196 + port, after `port_value` took
/// the knob's value), its 2 as `end_id` (5234 + port); posts 5028 when the pointer enters.
class KALB_KNOB_SHOW : public juce::Component
{
public:
    static constexpr int kPortCount = 18;

    explicit KALB_KNOB_SHOW (int port_index);
    ~KALB_KNOB_SHOW() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;

    /// The port's name ("In", "Up", ... "Mixer") before translation; empty outside 0..17.
    static juce::String get_port_name (int port_index);

    /// Writes an input value from outside: `port_value`, the model's `pos_current_in` and the knob's
    /// `held_value`, then repaints; nothing when it equals `port_value` or while the knob is pressed
    /// or in a wheel gesture. True when it wrote.
    bool set_port_value (float value);
    /// Writes a follow-output value (`port_follow` and the model's `pos_follow_out`) when it differs.
    bool set_port_follow (float value);
    /// Writes a current output value (`port_out` and the model's `pos_current_out`) when it differs.
    bool set_port_out (float value);

    const int value_id, end_id;
    float port_value = 0.0f;
    float port_follow = 0.0f;
    float port_out = 0.0f;
    bool wired = false;     ///< written by the panel; not drawn
    const int port_index;
    bool is_hover = false;  ///< read by the panel for its hover help
    std::unique_ptr<SG_GUI> model;       ///< the knob's model (declared before the knob, freed after it)
    std::unique_ptr<KALB_SG_KNOB> knob;
};

#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct SG_GUI;

/// The rotary knob of the shape editor's properties panel. It edits `model->pos_current_in` by a
/// vertical drag (0.0068 per pixel, re-based at both ends), the wheel (x 0.5 of the delta, x 0.05
/// with Shift) and a double click (the model's default), and posts to its parent:
/// 0 value changed, 1 pressed, 2 gesture finished (release, wheel gesture run out, pointer left
/// during a wheel gesture). Held at an end it keeps sending values within 0.000005 of that end.
class KALB_SG_KNOB : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_SG_KNOB();
    ~KALB_SG_KNOB() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;

    /// The scale's start angle (radians clockwise from twelve o'clock) and its span.
    static constexpr float kStartAngle = 4.08407f, kSpan = 4.3982306f;

    SG_GUI* model = nullptr;        ///< the record edited and shown (not owned)
    bool hide_pointer = false;      ///< hide the pointer and move without screen limits while dragging
    juce::Point<int> press_position; ///< screen position of the press (with `hide_pointer`)
    float drag_base = 0.0f;
    float held_value = 0.0f;        ///< the value a drag set last, or the owner wrote last
    bool is_pressed = false;
    float wheel_countdown = 0.0f;   ///< above 0 while a wheel gesture runs
    juce::uint32 last_tick_ms = 0;
    bool wheel_enabled = false;
    bool centre_hidden = false;     ///< no centre disc or pointer, transparent to the mouse
    bool glow = false;              ///< a translucent royal-blue disc over the centre
    bool has_accent = false;
    juce::Colour accent_colour;     ///< arc colour with `has_accent`
    juce::Random random;            ///< the end jitter's source

private:
    void send (int code);
    void set_value (float v);
};

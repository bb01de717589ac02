#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// A small stereo peak meter of the preset bar: two falling bars with clip lights, peak-hold values
/// in dB and a dB scale while hovered or enlarged; the input meter shows "BYPASS (Host Stopped)".
class KALB_VUMETER : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    explicit KALB_VUMETER (int channel);
    ~KALB_VUMETER() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;

    /// Raises the levels from an engine post (values clamped to 0..1; levels only rise here).
    void raise_levels (float left, float right);
    /// One timer step of `dt` seconds (the timer calls it with the measured time).
    void step (float dt);
    /// Starts the 30 ms timer when it sleeps (it sleeps while the meter is at rest).
    void wake();
    /// Whether further steps would change nothing drawn (empty bars, no clip, no hover, no hold).
    bool at_rest() const;
    /// The peak text of a value: one decimal and " dB", or "-inf." at -60 dB and below.
    static juce::String peak_text (float db);
    /// The scale labels' step values s (a label reads "-" + (s + 3) + "dB") for a meter `w` wide.
    static juce::Array<int> scale_label_steps (int w);
    /// The tick columns of the scale for a meter `w` wide.
    static juce::Array<int> scale_tick_columns (int w);

    const int channel;
    bool host_stopped = false;
    float level_left = 0.0f, level_right = 0.0f;
    float display_left = 0.0f, display_right = 0.0f;
    float clip_left = 0.0f, clip_right = 0.0f;
    float peak_db_left = -180.0f, peak_db_right = -180.0f;
    float peak_hold = 0.0f;
    bool hovered = false;
    bool enlarged = false;
    float hover_fade = 0.0f;
    juce::uint32 last_tick_ms = 0;
    /// The repaints the steps asked for (a step asks only when something drawn moved).
    int repaints_asked = 0;

private:
    /// What `paint` shows that the steps move.
    struct Drawn
    {
        float display_left, display_right, clip_left, clip_right, hover_fade;
        juce::String peak_left, peak_right;
        bool operator!= (const Drawn& o) const
        {
            return display_left != o.display_left || display_right != o.display_right || clip_left != o.clip_left
                || clip_right != o.clip_right || hover_fade != o.hover_fade || peak_left != o.peak_left
                || peak_right != o.peak_right;
        }
    };
    Drawn drawn() const;

    void step_channel (float dt, float& level, float& display, float& clip, float& peak_db);
};

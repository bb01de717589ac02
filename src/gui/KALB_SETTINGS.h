#pragma once

#include "gui/KALB_SG_SELECTOR.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/// The preferences button of the preset bar: a gear that turns while hovered; a click opens or
/// closes the settings page (5092 / 5091 to the parent).
class KALB_PREFERENCE_SHOW : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_PREFERENCE_SHOW();
    ~KALB_PREFERENCE_SHOW() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;

    bool hovered = false;
    bool open = false;
    float gear_angle = 0.0f;        ///< in units of pi/10 radians
    juce::uint32 last_tick_ms = 0;
};

/// The settings panel: one toggle per preference (12 shown in a 5 x 3 cell table); a change goes to
/// the engine as command 1005.
class KALB_SETTINGS : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    static constexpr int kToggles = 24;
    /// Preference i's label.
    static const char* const kLabels[kToggles];
    /// The shown toggles (toggle 1 shares its cell with 13 and stays hidden): index, column, row.
    struct Cell { int index, column, row; };
    static const Cell kCells[11];

    KALB_SETTINGS();
    ~KALB_SETTINGS() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    void timerCallback() override;

    /// Restarts the gear turn (the preset bar calls it when the page opens or closes).
    void restart_gear_turn();
    /// The gear's turn in radians for a turn progress (0..1).
    static float gear_turn_angle (float turn);
    /// Sends preference i's state as kCommandPreference (asks for a folder first for 11 switched on).
    void send_preference (int index);

    std::array<std::unique_ptr<KALB_SG_SELECTOR>, kToggles> toggles;
    float gear_turn = 0.0f;
    juce::uint32 last_tick_ms = 0;

private:
    void post_1005 (int index, bool on, char* text);
    std::unique_ptr<juce::FileChooser> chooser;
};

/// Paints a gear of ten teeth: a ring of radius r around `centre`, teeth at `distance`, turned by
/// `angle` radians, with the hole in `hole`.
void KALB_paint_gear (juce::Graphics& g, juce::Point<float> centre, float r, float distance, float angle,
                      juce::Colour colour, juce::Colour hole);

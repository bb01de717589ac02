#pragma once

#include "gui/KALB_HELP.h"
#include "gui/KALB_SETTINGS.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/KALB_VUMETER.h"
#include "shell/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The help button of the preset bar (its drawing comes with the preset browser).
class KALB_HELP_SHOW : public juce::Component
{
public:
    KALB_HELP_SHOW() { setOpaque (true); }
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool on = false;
};

/// Stand-in of the preset bar until the preset browser replaces it: the meters, the preferences
/// button, the settings panel, the help button and panel and the selector in their layout, with the
/// bar's hover, settings and meter messages; preset list work only records its calls.
class KALB_GUI_PRESET : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    explicit KALB_GUI_PRESET (juce::MidiKeyboardState& keyboard);
    ~KALB_GUI_PRESET() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    void timerCallback() override;

    /// Stand-in: records the pack path.
    void import_PRESET_Pack (juce::String path);
    /// Stand-in: records the name (null: none).
    void refresh_preset_list (const char* name);
    /// Stand-in: records the path and whether it is added.
    void preset_cache_add_or_delete (juce::String path, bool add);
    /// Stand-in of `PresetCacheManager::rebuildCacheFromDisk`: counts the calls.
    void rebuild_cache_from_disk() { ++cache_rebuilds; }
    /// Shows a restored state: name and marks, the help or settings page, the meter selection.
    void set_PRESET (juce::String name, bool modified, bool help, bool settings, int meters, int, bool, bool favourite);
    /// Sets the settings toggle's on state from a stored preference.
    void set_toggle (int index, bool on);
    /// Opens or closes the settings page at once (fully open or closed).
    void set_settings_open_now (bool open);
    /// Starts the 10 ms timer when it sleeps.
    void wake();

    char device_name[128] = {};
    std::unique_ptr<KALB_SG_SELECTOR> selector;
    std::unique_ptr<KALB_VUMETER> meter_in, meter_out;
    std::unique_ptr<KALB_PREFERENCE_SHOW> settings_button;
    std::unique_ptr<KALB_HELP_SHOW> help_button;
    std::unique_ptr<KALB_SETTINGS> settings_panel;
    std::unique_ptr<KALB_HELP> help_panel;

    int lock_mode = 0;
    bool undo_available = false, redo_available = false;
    juce::StringArray pack_names;
    float overlay_opacity = 1.0f;       ///< the black veil of the main window's fade-in
    bool engine_running = false;
    bool help_open = false, settings_open = false;
    float help_fraction = 0.0f, settings_fraction = 0.0f;
    int meter_selection = 0;            ///< 0 both meters, 1 input enlarged, 2 output enlarged
    bool favourite = false;
    juce::String preset_name;

    // What the stand-in was asked to do (tests read it until the preset browser exists).
    juce::StringArray imported_packs;
    juce::StringArray refreshed_names;  ///< "" for a refresh without a name
    juce::StringArray cache_changes;    ///< "+path" or "-path"
    int cache_rebuilds = 0;

private:
    void place_sliding_panel (juce::Component& panel, float fraction, int F, int E);
    juce::uint32 last_tick_ms = 0;
};

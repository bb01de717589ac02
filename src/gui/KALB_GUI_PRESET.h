#pragma once

#include "gui/KALB_FX_LOAD.h"
#include "gui/KALB_HELP.h"
#include "gui/KALB_HELP_SHOW.h"
#include "gui/KALB_SETTINGS.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/KALB_VUMETER.h"
#include "gui/presets/PresetCacheManager.h"
#include "messages/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The preset bar: logo and link, section label, star, preset selector, save button, undo/redo,
/// meters, lock, help and settings, with the sliding help and settings pages. It owns the preset
/// cache and hands the list to the engine (kCommandPresetList) whenever the cache changed.
class KALB_GUI_PRESET : public juce::Component, public POST_COMMAND, public juce::Timer, public juce::Label::Listener
{
public:
    explicit KALB_GUI_PRESET (juce::MidiKeyboardState& keyboard);
    ~KALB_GUI_PRESET() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void labelTextChanged (juce::Label*) override {}
    /// The favourite star's click: flips the mark, re-tags the file, saves an edited new favourite.
    void toggle_favourite();
    /// Re-tags the current preset's file and the list; false (nothing changed) when the file cannot be
    /// rewritten.
    bool retag_current (bool favourite_now);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    void timerCallback() override;

    /// Imports the pack archive at `path` into its pack folder and reports the result in a box.
    void import_PRESET_Pack (juce::String path);
    /// Asks for a pack name, moves the favourites into that pack and writes it to the desktop as an archive.
    void Export_favorite_as_Pack();
    /// The export once the name is known (`typed` as entered in the name window).
    void export_favourites_to_pack (const juce::String& typed);
    /// Moves one preset file to `destination`, re-tagged for the pack `prefix` (marks cleared); false
    /// changes nothing. The boolean has no effect.
    static bool Move_Change_TAGS_remove_User_And_Set_Prefix (juce::String source, juce::String destination,
                                                              juce::String prefix, bool);
    /// Rebuilds the selector's entries and packs from the cache; selects `name` (a relative name,
    /// null: the shown one when the list was empty).
    void refresh_preset_list (const char* name);
    /// Adds one preset file's record and selects it, or removes a record (the caller refreshes).
    void preset_cache_add_or_delete (juce::String path, bool add);
    /// Re-reads one preset file's tag into the cache (the caller refreshes).
    void resave_cache_when_changing_rank (juce::String path);
    /// The preset commands behind the bar's messages.
    void load_chosen_preset();
    void save_preset();
    void export_preset_to_desktop();
    void delete_current_preset();
    /// After a delete: the bar names the deleted preset, marked as edited, and tells the engine so.
    void show_deleted_preset_as_unsaved (const juce::String& name);
    void move_into_pack();
    void toggle_auto_save();
    /// Posts the save of the current state to `target` (kCommandPresetSave; i2 1: no answers wanted).
    void post_save (const juce::String& target, bool in_pack, bool quiet);
    /// The Presets folder with a trailing "/".
    juce::String presets_folder_path() const;
    /// Rebuilds the cache from the Presets folder.
    void rebuild_cache_from_disk();
    /// The text of the "Done !" box that waits for the engine's kPostFactoryPresetsMade after a factory
    /// preset request.
    juce::String factory_done_text;
    /// Shows a restored state: name and marks, the help or settings page, the meter selection.
    void set_PRESET (juce::String name, bool modified, bool help, bool settings, int meters, int, bool, bool favourite);
    /// Sets the settings toggle's on state from a stored preference.
    void set_toggle (int index, bool on);
    /// Opens or closes the settings page at once (fully open or closed).
    void set_settings_open_now (bool open);
    /// Starts the 10 ms timer when it sleeps.
    void wake();

    /// One timer step of `dt` seconds: blink, panels, the list hand-over, fades.
    void step (float dt);

    char device_name[128] = {};
    std::unique_ptr<KALB_SG_SELECTOR> selector;
    std::unique_ptr<KALB_FX_LOAD> save_button;
    std::unique_ptr<KALB_VUMETER> meter_in, meter_out;
    std::unique_ptr<KALB_PREFERENCE_SHOW> settings_button;
    std::unique_ptr<KALB_HELP_SHOW> help_button;
    std::unique_ptr<KALB_SETTINGS> settings_panel;
    std::unique_ptr<KALB_HELP> help_panel;

    int lock_mode = 0;
    juce::Rectangle<float> lock_area, undo_redo_area;
    bool lock_hover = false, lock_used_on_load = false;
    float lock_hover_fade = 0.0f, lock_fade = 0.0f;
    bool undo_available = false, redo_available = false;
    bool undo_hover = false, redo_hover = false, undo_flash = false, redo_flash = false;
    float undo_hover_fade = 0.0f, redo_hover_fade = 0.0f, undo_flash_fade = 0.0f, redo_flash_fade = 0.0f;
    bool star_hover = false, logo_hover = false, link_hover = false;
    juce::Path star_path;
    float blink_countdown = 0.0f, blink_time = 0.0f, blink_level = 0.0f;
    bool blink_active = false, blink_phase = false;
    bool auto_save_session = false;
    juce::String current_preset_path;
    bool current_in_pack = false;
    juce::StringArray pack_names;
    float overlay_opacity = 1.0f;       ///< the black veil of the main window's fade-in
    bool engine_running = false;
    bool help_open = false, settings_open = false;
    float help_fraction = 0.0f, settings_fraction = 0.0f;
    int meter_selection = 0;            ///< 0 both meters, 1 input enlarged, 2 output enlarged
    bool favourite = false;
    juce::String preset_name;

    std::unique_ptr<PresetCacheManager> cache_manager;

private:
    void place_sliding_panel (juce::Component& panel, float fraction, int F, int E);
    juce::uint32 last_tick_ms = 0;
};

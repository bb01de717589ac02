#pragma once

#include "gui/KALB_GUI_PRESET.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "messages/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SG;
class fast_Bezier;
class KALB_SG_EDITOR_CURVE_GL;
struct SG_EDITOR_SGC_FOR_GUI_UPDATE;

/// The one content component of the plug-in window: the front panel along the bottom, the preset
/// bar above it and, once the engine opens it, the full-window shape editor. It fades the window in
/// from black, is the last receiver of its children's component messages and executes the engine's
/// posts 505..566 for the editor.
class KALB_GUI_MAIN : public juce::Component, public POST_COMMAND, public juce::Timer,
                      public juce::Button::Listener, public juce::Label::Listener
{
public:
    /// The web page message 5082 opens.
    static constexpr const char* kSoundDesignUrl = "https://vexo-audio.example/sound-design";

    explicit KALB_GUI_MAIN (juce::MidiKeyboardState& keyboard);
    ~KALB_GUI_MAIN() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    /// Escape closes the shape editor (as its close button does) while preference 0 is on; the
    /// window wants the keyboard focus and takes it when the shape editor opens.
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override {}
    void labelTextChanged (juce::Label*) override {}

    /// Executes the engine's posts 505..566 of `records` (in order; others stay pending).
    void COMMAND_execute_GUI_POST (std::vector<COMMAND_POST*>* records);
    /// Rebuilds `pack_names` from the Presets folder's sub-folders; true when one was found.
    bool REFRESH_PRESET_PACK();
    /// One timer step of `dt` milliseconds (the timer calls it with the measured time).
    void step (float dt_ms);
    /// The opacity of the black cover (its strength clamped to 0..1).
    float get_cover_opacity() const { return juce::jlimit (0.0f, 1.0f, black_cover); }
    /// Sets the black cover's strength and wakes the fade timer.
    void set_black_cover (float value);
    /// Applies preference i to the shape editor or the cache, and to the front panel.
    void route_preference (int index, bool value, bool interactive);

    std::unique_ptr<KALB_OPENGL_FINAL_FX> front_panel;
    std::unique_ptr<KALB_SG_EDITOR_COMMON> shape_editor;
    std::unique_ptr<KALB_GUI_PRESET> preset_bar;
    SG* edited_sg = nullptr;                 ///< owned
    fast_Bezier* curve_table = nullptr;      ///< not owned
    float panel_proportion = 6.5f;
    bool ready = false;
    float black_cover = 10.0f;
    juce::uint32 last_tick_ms = 0;
    int tick_count = 3;
    juce::StringArray pack_names;
    bool pref_cache[24] = {};
    bool escape_closes_editor = true; ///< preference 0 "ESC Exits Editor", whether or not a shape editor exists

private:
    void execute_post (COMMAND_POST& record);
    void open_shape_editor (COMMAND_POST& record);
    void rebind_shape_editor (COMMAND_POST& record);
    void create_shape_editor();
    void bind_shape_editor();
    void close_shape_editor();
    void show_live_state (COMMAND_POST& record);
    static void show_unison_voices (KALB_SG_EDITOR_CURVE_GL& canvas, const SG_EDITOR_SGC_FOR_GUI_UPDATE& live);
    void morph_preview_off();
    void reselect();
    void raise_meter (KALB_VUMETER& meter, float left, float right);
    void reset_lock_mode (bool help_or_settings_open);
    void hover_help (int code);
    void import_packs (const juce::Array<juce::File>& files);
    void repaint_for_cover();

    std::unique_ptr<juce::FileChooser> pack_chooser;
};

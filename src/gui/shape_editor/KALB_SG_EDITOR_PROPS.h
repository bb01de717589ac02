#pragma once

#include "gui/KALB_ARRAY.h"
#include "gui/KALB_FX_LOAD.h"
#include "gui/KALB_HELP.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/shape_editor/KALB_KNOB_SHOW.h"
#include "gui/shape_editor/KALB_SG_EDITOR_BUTTON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CLOSE.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS_LABEL.h"
#include "gui/shape_editor/KALB_SG_KNOB.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "gui/shape_editor/SG_GUI.h"
#include "gui/shape_editor/SHAPE_DRAW_Data.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SG;
class fast_Bezier;

/// A port knob's values as the live state writes them (engine post kPostLiveState).
struct KALB_SG_EDITOR_PORT_KNOB
{
    float value = 0.0f, value_2 = 0.0f;
    float display_value = 0.0f, display_shown = 0.0f, display_value_2 = 0.0f;
    bool dragging = false;
    float animation = 0.0f;
};

/// The properties panel of the full-window shape editor: the column right of the canvas with the
/// drawing tools, the snap grid, the shape functions, copy and paste, load and save, undo and redo,
/// the help panel and the close button. Tool choices go to the frame as component messages,
/// setting changes to the engine as posts on its own queue. Some children (the thumbnail strip, the
/// kind selector, the port tabs, the pencil knobs, the morph-mode and OPTIMIZE MORPHS buttons, the
/// add button and the message label) are built, fed and laid out but never shown.
class KALB_SG_EDITOR_PROPS : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    static constexpr int kButtonCount = 31;
    static constexpr int kSlotCount = 10;
    static constexpr int kPortCount = 18;
    static constexpr int kMorphTab = 4;

    KALB_SG_EDITOR_PROPS (const int address[4], SG* sg, fast_Bezier* bezier);
    ~KALB_SG_EDITOR_PROPS() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    void timerCallback() override;
    void visibilityChanged() override;
    void enablementChanged() override;
    /// The tick while the panel shows. Hidden or disabled (itself, or its frame) it stops.
    static constexpr int kPropsTickMs = 10;
    /// Run at the end of every tick (the frame hangs the resting canvas's tick on it).
    std::function<void()> on_tick;
    /// The tick again, at once, when the panel shows (the frame calls it when it shows again).
    void resume_tick();
    /// True while the tick is stopped for a hidden or disabled panel.
    bool is_asleep() const { return asleep; }

    /// Binds the panel to `sg` (not owned): rebuilds strip and thumbnails, re-reads tool, snap,
    /// grid, link, morph mode and colours, resets the clicked tool and the latches.
    void update_SG_Current (SG* sg);
    /// The fixed visibility: tools, grid, functions and close button shown, the rest hidden.
    void update_visible_elements();
    /// Switches on the clicked tool's button (others off) and tells the frame (5006 + tool).
    void restore_from_clicked();
    /// Copies the pencil knobs into `pencil_data` and rebuilds its pattern; tells the frame (5103)
    /// with `notify`.
    void Update_SHAPE_DRAW (bool notify);
    /// The MORPH tab and the thumbnails follow the shape-select value of the bound generator.
    void reset_SG_SHAPE_SELECT();
    /// Preference 7 (wheel turns the port knobs), 10 (hide the pointer while dragging them), 16
    /// (reversed wheel); other indices change nothing.
    void set_Preference (int index, bool on);

    /// The header's text: the value with two decimals while shown, else `SG_NAME` up to its last
    /// "_" and then up to its first ":", in upper case.
    juce::String get_header_text() const;
    /// The bounds of a layout cell (button number 0..30, or 31 / 32 for the attack / decay knob) at
    /// the panel's current size; empty when the panel is too small for controls.
    juce::Rectangle<int> get_cell_bounds (int cell) const;
    /// The selected shape of the bound generator (0 without one).
    int get_current_shape_index() const;
    /// The number of thumbnails the strip holds.
    int get_strip_count() const;

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    fast_Bezier* bezier = nullptr;

    std::unique_ptr<KALB_SG_EDITOR_PROPS_LABEL> value_label;
    std::unique_ptr<KALB_SG_EDITOR_CLOSE> close_button;
    std::unique_ptr<KALB_SG_SELECTOR> kind_selector;
    std::unique_ptr<KALB_SG_EDITOR_BUTTON> tool_buttons[kButtonCount];
    std::unique_ptr<KALB_ARRAY> thumb_strip;
    std::unique_ptr<KALB_FX_LOAD> add_button;
    std::unique_ptr<KALB_HELP> help_panel;
    std::unique_ptr<KALB_KNOB_SHOW> port_tabs[kPortCount];
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER> thumbnails[kSlotCount];
    SHAPE_DRAW_Data pencil_data;
    std::unique_ptr<SG_GUI> attack_model, decay_model;
    std::unique_ptr<KALB_SG_KNOB> attack_knob, decay_knob;

    int clicked_tool = 0;          ///< tool button 0..5 last chosen by click
    bool fine_latch = false;       ///< Shift held
    bool alt_latch = false;        ///< Alt held
    bool command_latch = false;    ///< the command modifier (Ctrl) held
    bool show_value = false;       ///< the header shows `shown_value` instead of the name
    float shown_value = 0.0f;
    bool show_points = false;      ///< the strip thumbnails show their rate editors
    int hovered_function = -1;     ///< function button 11..28 under the pointer, 255 none
    bool header_hover = false;
    float dim_level = 1.0f;        ///< opacity of the black overlay (the main window's fade)
    bool wheel_knobs = false;      ///< preference 7 as last applied
    bool wheel_reversed = false;   ///< preference 16 as last applied
    bool hide_pointer = false;     ///< preference 10 as last applied
    float wheel_accumulator = 0.0f;
    bool library_open = false;     ///< the frame shows the library instead of the edit view

    /// The live state's port values (engine post kPostLiveState); the port tabs show them.
    KALB_SG_EDITOR_PORT_KNOB knobs[kPortCount];

private:
    void post_engine (int code, int i0 = 0, int i1 = 0, float f0 = 0.0f);
    void to_parent (int code);
    void select_tool_button (int button);
    void click_tool (int button, int code);
    void step_grid (bool x_axis, bool up);
    void show_help (const juce::String& text, int level);
    void update_help_from_buttons();
    void flash_thumbnails (int code);
    void build_strip();
    void destroy_strip();
    void handle_strip_command (int code);
    bool in_header (juce::Point<int> p) const;
    bool asleep = false;  ///< the tick stopped while hidden or disabled
};

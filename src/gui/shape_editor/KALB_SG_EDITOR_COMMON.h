#pragma once

#include "modulation/KALB_SHAPE.h"
#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>
#include <tuple>
#include <vector>

class SG;
class fast_Bezier;

/// Stand-in of the shape canvas until the canvas itself replaces it: it holds what the engine's
/// posts write into it.
class KALB_SG_EDITOR_CURVE_GL : public juce::Component, public POST_COMMAND
{
public:
    KALB_SG_EDITOR_CURVE_GL();
    ~KALB_SG_EDITOR_CURVE_GL() override;
    void paint (juce::Graphics& g) override;

    /// Binds the canvas to a shape generator (not owned).
    void update_SG_Current (SG* sg);
    /// Reloads the shape the MORPH value selects.
    void reset_SG_SHAPE_SELECT();
    /// Empties the undo history.
    void clear_history() { ++history_clears; }
    /// The shape index that a MORPH value selects among n shapes.
    static int shape_index_for_morph (float morph, int n);

    SG* edited = nullptr;
    KALB_SHAPE shape;                   ///< the editable shape
    KALB_SHAPE morph_shape;             ///< the engine's morph result while previewed
    bool morph_shape_shown = false;
    int morph_shape_index = -1;
    int shape_index = 0;
    int history_shape_index = 0;
    int history_clears = 0;
    float flash = 0.0f;
    int scale_mask = 0, scale_root = 0;
    bool layer_dirty[10] = {};
    bool wheel_zoom_pref = false, wheel_open_pref = false;
    float dim_level = 0.0f;
    bool close_on_unzoom = false, zoom_on = false;
    float zoom_start = 0.0f, zoom_end = 1.0f, view_start = 0.0f, view_end = 1.0f, zoom_settle = 0.0f;
    float live_position = 0.0f, live_value = 0.0f, live_phase = 0.0f, live_level = 0.0f;
    bool live_display = false;
    std::vector<std::tuple<float, float, double, double>> live_points;
    bool segment_glow_pending = false;
    int pencil_cell_x0 = 0, pencil_cell_x1 = 0, pencil_cell_y = 1;
    float point_glow_fade = 0, point_hover_fade = 0, cursor_x = 0, cursor_y = 0, block_click = 0, sel_start = 0,
          sel_end = 0;
    bool block_cursor = false, point_glow = false, point_hover = false;
    int reloads = 0;
};

/// A port knob of the properties panel, as the live state writes it.
struct KALB_SG_EDITOR_PORT_KNOB
{
    float value = 0.0f, value_2 = 0.0f;
    float display_value = 0.0f, display_shown = 0.0f, display_value_2 = 0.0f;
    bool dragging = false;
    float animation = 0.0f;
};

/// Stand-in of the shape editor's properties panel.
class KALB_SG_EDITOR_PROPS : public juce::Component, public POST_COMMAND
{
public:
    void update_SG_Current (SG* sg) { edited = sg; ++rebinds; }
    void reset_SG_SHAPE_SELECT() { ++reloads; }
    void set_Preference (int index, bool value);
    void handleCommandMessage (int code) override { received_messages.push_back (code); }

    SG* edited = nullptr;
    bool preferences[23] = {};
    float fade = 0.0f;
    juce::String message_text;
    float message_fade = 0.0f;
    bool message_fading_in = true;
    KALB_SG_EDITOR_PORT_KNOB knobs[18];
    std::vector<int> received_messages;
    int rebinds = 0, reloads = 0;
};

/// Stand-in of the shape library with its thumbnail strip.
class KALB_SG_EDITOR_LOAD : public juce::Component, public POST_COMMAND
{
public:
    void update_SG_Current (SG* sg) { edited = sg; ++rebinds; }
    void refresh_thumbnails() { ++thumbnail_refreshes; }
    SG* edited = nullptr;
    int rebinds = 0, thumbnail_refreshes = 0;
};

/// Stand-in of the full-window shape editor until the shape editor panels replace it: the canvas,
/// the properties panel and the library, with what the main window writes into them.
class KALB_SG_EDITOR_COMMON : public juce::Component, public POST_COMMAND
{
public:
    KALB_SG_EDITOR_COMMON (SG* sg, fast_Bezier* table, int, int, int, int);
    ~KALB_SG_EDITOR_COMMON() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /// Binds the editor to `sg` (not owned) with its four identifiers.
    void set_SG (SG* sg, const int ids[4]);
    /// Lays the editor's children out.
    void layout() { resized(); ++layouts; }

    SG* edited = nullptr;
    fast_Bezier* curve_table = nullptr;
    int ids[4] = { -1, -1, -1, -1 };
    float split = std::numeric_limits<float>::quiet_NaN();
    bool global_undo = false;
    int layouts = 0;
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> canvas;
    std::unique_ptr<KALB_SG_EDITOR_PROPS> properties;
    std::unique_ptr<KALB_SG_EDITOR_LOAD> library;
};

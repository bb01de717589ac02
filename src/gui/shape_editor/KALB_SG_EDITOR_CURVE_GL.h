#pragma once

#include "gui/shape_editor/KALB_LEVEL_COLOR.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

class SG;
class fast_Bezier;

/// The curve canvas of the shape editor: shows and edits the shape that the bound generator's
/// MORPH value selects, with its zoom window, hover feedback, mouse gestures and block drags,
/// drawn from ten cached single-channel layers and a composite. It reports every edit to its
/// parent, the shape editor frame, with component messages.
class KALB_SG_EDITOR_CURVE_GL : public juce::Component,
                                public POST_COMMAND,
                                public juce::Timer,
                                public KALB_SG_EDITOR_CURVE_EDIT
{
public:
    /// Binds `sg` (borrowed, may be null: a straight default shape) with the frame's copy of its
    /// identifiers (null: the generator's own) and the frame's curve table (null: an own table).
    explicit KALB_SG_EDITOR_CURVE_GL (SG* sg = nullptr, const int* ids = nullptr, fast_Bezier* table = nullptr);
    ~KALB_SG_EDITOR_CURVE_GL() override;

    // ---------------------------------------------------------------- framework overrides
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void visibilityChanged() override;
    /// The tick while the canvas shows. Hidden (itself, or its frame) it stops.
    static constexpr int kCanvasTickMs = 5;
    /// A canvas at rest (shown, but its last ticks changed nothing) takes its ticks from the
    /// properties panel's (`tick_at_rest`), and its own timer only every kCanvasRestTickMs; so
    /// many quiet ticks in a row bring it to rest.
    static constexpr int kCanvasRestTickMs = 100, kCanvasQuietTicksToRest = 4;
    /// Back to the full tick rate at once (the frame calls it when it shows again, and on every
    /// message of its children; the mouse handlers call it first).
    void resume_tick();
    /// True while the canvas is at rest.
    bool is_resting() const { return resting; }
    /// True while the tick is stopped for a hidden canvas.
    bool is_asleep() const { return asleep; }
    /// A tick of a canvas at rest, run from another component's tick (nothing when not at rest).
    void tick_at_rest();

    // ---------------------------------------------------------------- seams of the edit state
    void post_to_frame (int code) override;
    bool is_shift_down() const override;
    uint32_t get_millisecond_counter() const override;
    void set_mouse_cursor (int type) override;

    // ---------------------------------------------------------------- binding
    /// Binds the canvas to a shape generator; other identifiers reset the view.
    void update_SG_Current (SG* sg);
    /// Reloads the shape after the MORPH value changed; another shape index empties the history.
    void reset_SG_SHAPE_SELECT();
    /// Empties the undo history.
    void clear_history() { history.Clear(); }
    /// The shape index that a MORPH value selects among n shapes.
    static int shape_index_for_morph (float morph, int n);

    /// The note and cents texts of a unison voice of frequency e^(a / 94548.4622) * b hertz
    /// ("NA" and "0.0" for a frequency of 0 or below, or one that is not finite).
    static void unison_voice_texts (double a, double b, juce::String& note, juce::String& cents);
    /// The function label text of a frame button id (empty for ids without a label).
    static juce::String function_label_text (int id, int tool, bool shift, int grid_x, bool whole_view);

    /// Draws the layers, the composite and the per-frame overlays.
    void OR_render (juce::Graphics& g);
    /// Marks layers 0 to 3 and 5 to 9 dirty (not the rubber band, not the composite).
    void mark_curve_dirty();

    // ---------------------------------------------------------------- view (zoom)
    /// Shape x (0..1 through the zoom) under a component x.
    float shape_x_at (float mx) const;
    /// Area pixels from the top under a component y.
    float area_y_at (float my) const;
    /// The zoom factor the hit tests take.
    float hit_zoom() const { return zoom_on ? 1.0f / std::max (0.01f, zoom_end - zoom_start) : 1.0f; }
    /// Keeps the shown window at least 0.01 wide and refreshes its width.
    void apply_view_rule();
    /// Zooms to a target window (kept inside 0..1, at least 0.01 wide).
    void zoom_in_to (float start, float end);
    /// Switches the zoom off (the view animates back).
    void unzoom();
    /// Resets the view to 0..1 unzoomed.
    void reset_view();
    /// Recomputes the zoom bar and button from zoom_reveal.
    void layout_zoom_bar();
    /// One step of the view animation by dt seconds.
    void animate_view (float dt);
    /// The thumb rectangle of the zoom bar.
    juce::Rectangle<float> thumb_area() const;

    /// Runs the hit test at a component position; fills hit_kind, hit_x, hit_y, hit_index.
    int run_hit_test (float mx, float my, bool selection_flag);
    /// The block zone (0..12) at shape x u and from-top fraction v.
    int block_zone_at (float u, float v) const;
    /// Shows the start menu (block mode, on the start marker).
    void show_start_menu();
    /// Runs an item of the start menu (2 with curve shifting, 1 without).
    void run_start_menu_item (int item);

    // ---------------------------------------------------------------- binding and edited shape
    int sg_ids[4] = { -1, -1, -1, -1 };
    int shape_index = 0;
    int history_shape_index = -1;
    KALB_SHAPE morph_shape;
    bool morph_shape_shown = false;
    int morph_shape_index = -1;
    int sg_mode = 0;
    bool is_dyna = false, is_unison = false;
    juce::Colour palette[8];
    bool palette_from_level = true;
    bool pencil_armed = false;

    // ---------------------------------------------------------------- hit test and pointer
    float hit_x = 0.0f, hit_y = 0.0f;
    int hit_index = 0, hit_kind = 0;
    float mouse_x = 0.0f, mouse_y = 0.0f;
    float press_x = 0.0f, press_y = 0.0f;
    bool erased_on_click = false;
    bool drag_active = false;
    float readout_value = 0.0f;
    int hover_button = -1, label_button = -1;
    float label_fade = 0.0f;
    bool shift_held = false;
    float glow_value = 0.0f;
    int note_index = 0;
    bool press_found_bend = false;          ///< the left press hit a bend handle (release rule)
    bool gesture_started = false;           ///< the current press began a curve gesture (left button)

    // ---------------------------------------------------------------- view and zoom
    float area_fx = 0.946f, area_fy = 0.8514f;
    bool zoom_on = false;
    float zoom_start = 0.6f, zoom_end = 0.7f;
    float zoom_reveal = 0.0f, zoom_settle = 0.0f, wheel_accum = 0.5f;
    bool wheel_zoom_pref = true, wheel_open_pref = false, close_on_unzoom = false;
    juce::Rectangle<float> zoom_bar, zoom_button;
    juce::Path zoom_icon;
    bool hover_bar = false, hover_zoom_button = false, hover_thumb = false, hover_bar_outside = false;
    float bar_hover_pos = 0.0f;
    bool thumb_drag = false;
    float thumb_ratio = 1.0f, thumb_start0 = 0.0f, thumb_end0 = 0.0f, thumb_press_x = 0.0f;
    bool bar_zoom_drag = false;
    float bz_pos = 0.0f, bz_centre_off = 0.0f, bz_half = 0.5f, bz_start0 = 0.0f, bz_end0 = 0.0f;
    float bz_octave_scale = 0.0f, bz_press_x = 0.0f, bz_press_y = 0.0f;

    // ---------------------------------------------------------------- engine feed and drawing
    float live_value = 0.0f, live_position = 0.0f, live_phase = 0.0f, live_level = 0.0f;
    std::vector<std::tuple<float, float, double, double>> live_points;
    uint32_t live_points_version = 0; ///< counts changes of live_points, so a tick sees voices move
    bool live_display = false;
    float last_phase_px = -1.0f;
    int scale_mask = 0, scale_root = 0;
    float dim_level = 1.0f;
    float flash = 0.0f;
    juce::Path icon_plus, icon_arrows;
    juce::Image layer_images[11];
    int cached_w = -1, cached_h = -1;
    bool layer_used[10] = {};               ///< the mask holds something (an empty one is not composited)
    juce::Rectangle<int> layer_bounds[10];  ///< the smallest area holding every non-zero pixel of each mask
    int layer_redraws[11] = {};             ///< how often each layer was redrawn (diagnostics)
    bool paint_changed = true;              ///< something paint reads changed since the last whole paint
    bool feed_repaint_due = false;          ///< the last paint drew a playhead: the next must follow
    bool partial_since_full = false;        ///< a feed repaint was asked for since the last whole one
    bool feed_moved = false;                ///< the last tick asked for a feed repaint
    juce::Rectangle<int> feed_marks_painted; ///< where the last paint drew the feed's marks
    juce::Rectangle<int> repaint_asked;      ///< what the ticks asked to repaint since the last paint
    /// The area of the engine feed's marks at the current feed values and view: the playhead or
    /// the crosshair with their antialiased edges, and the output meter's column at any value.
    juce::Rectangle<int> feed_marks_bounds() const;
    bool resting = false;                   ///< ticking at the rest rate
    bool asleep = false;                    ///< the tick stopped while hidden
    int quiet_ticks = 0;                    ///< ticks in a row that changed nothing
    bool composite_rgb = true;              ///< the composite is opaque: RGB copies faster than ARGB
    juce::Image base_composite;             ///< the composite after layers 0 to 4 (they rarely change)
    std::vector<uint32_t> base_key;          ///< what the colours of layers 0 to 4 read when the base was built

    // ---------------------------------------------------------------- animation state
    uint32_t last_tick_ms = 0;
    float shown_speed = 1.0f;
    bool hover_on_point = false, mouse_outside = false, function_hover = false, note_readout_on = false;
    bool glow_up = false;
    float hover_bar_fade = 0, hover_zoom_button_fade = 0, hover_thumb_fade = 0, thumb_drag_fade = 0;
    float block_fade = 0, block_gradient_fade = 0, function_hover_fade = 0;
    float zone_fade_left = 0, zone_fade_right = 0, zone_fade_move = 0, zone_fade_copy = 0;
    float zone_fade_repeat_left = 0, zone_fade_expand_left = 0, zone_fade_repeat_right = 0, zone_fade_expand_right = 0;
    float block_op_fade = 0, rubber_fade = 0, points_fade = 0, point_hover_fade = 0, point_glow_fade = 0;
    float outside_fade = 0, note_readout_fade = 0, hover_point_fade = 0;

    /// Test seams: the clock and the shift key (null: the real ones).
    std::function<uint32_t()> clock_source;
    std::function<bool()> shift_source;
    /// Frame messages, in order, when recording is on (tests).
    std::vector<int> posted;

private:
    void load_shape_from_sg();
    void choose_palette();
    void read_label_tags();
    void hover (const juce::MouseEvent& e);
    void track_grid();
    void step_fades (float dt);
    /// Moves between the full and the rest tick rate after a tick (see `kCanvasRestTickMs`).
    void settle_tick_rate();
    void draw_layer (int layer, juce::Graphics& g);
    void draw_overlays (juce::Graphics& g);
    void draw_labels (juce::Graphics& g);
    bool press_on_bar (const juce::MouseEvent& e);
    void release_left (const juce::MouseEvent& e);
    void double_click_edit (const juce::MouseEvent& e);

    /// What of the fields that other components write changed since the last call: 0 nothing, 1
    /// only the engine's feed (drawn only by the feed's marks), 2 more (morph display, dim level,
    /// tool, block state and the like).
    int outside_state_changed();
    /// Repaints `area` and notes it in `repaint_asked`.
    void ask_repaint (juce::Rectangle<int> area);

    std::unique_ptr<fast_Bezier> own_table;
    float outside_state[20] = {};
    int press_button_right = 0;             ///< the running press is a right-button press
};

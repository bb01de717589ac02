#pragma once

#include "gui/shape_editor/SHAPE_DRAW_Data.h"
#include "modulation/ChangesManager.h"
#include "modulation/KALB_SHAPE.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SG;
class fast_Bezier;
class KALB_SHAPE_Store;

/// The canvas's editing state without a window: the edited shape, its undo history, the grid,
/// the pencils and the selection ranges, with the edits the canvas runs on them. The canvas
/// component derives from it and implements the seams; tests replace them.
class KALB_SG_EDITOR_CURVE_EDIT
{
public:
    /// The grid counts a grid setter accepts: the panel's range.
    static constexpr int kMinGrid = 2, kMaxGrid = 64;

    KALB_SG_EDITOR_CURVE_EDIT();
    virtual ~KALB_SG_EDITOR_CURVE_EDIT();
    KALB_SG_EDITOR_CURVE_EDIT (const KALB_SG_EDITOR_CURVE_EDIT&) = delete;
    KALB_SG_EDITOR_CURVE_EDIT& operator= (const KALB_SG_EDITOR_CURVE_EDIT&) = delete;

    // ---------------------------------------------------------------- seams
    /// Posts a component message to the frame (nothing without one).
    virtual void post_to_frame (int code) { (void) code; }
    /// True while the Shift key is held.
    virtual bool is_shift_down() const { return false; }
    /// The millisecond counter of the shake gesture.
    virtual uint32_t get_millisecond_counter() const { return 0; }
    /// Sets the mouse cursor (0 normal, 1 crosshair, 2 I-beam).
    virtual void set_mouse_cursor (int type) { (void) type; }
    /// Reseeds the four generators of the random functions from the clock (RANDOMIZE).
    virtual void seed_randoms_from_clock()
    {
        for (auto& r : randoms)
            r.setSeedRandomly();
    }
    /// The generator of the step-random mode: the process-wide one.
    virtual juce::Random& get_step_random() { return juce::Random::getSystemRandom(); }

    // ---------------------------------------------------------------- grid
    /// Takes the grid counts, limited to 2..64 (stored presets may hold any integer).
    void set_grid (int x, int y);
    int get_grid_x() const { return grid_x; }
    int get_grid_y() const { return grid_y; }

    // ---------------------------------------------------------------- shape entry
    /// Fills `shape` from a stored shape: sorted by x (stable), repaired; a store without
    /// segments gives the default ramp. A null store changes nothing.
    void load_from_store (const KALB_SHAPE_Store* stored);

    // ---------------------------------------------------------------- edits
    /// Runs one edit as one undo step: pushes a whole copy of the shape, posts 5046, runs the edit
    /// and posts 5005. A result above the segment limit is taken back (the undo copy stays).
    void run_edit (const std::function<void()>& edit);
    /// Pushes the undo copy of a gesture and posts 5046.
    void begin_gesture();
    /// Keeps the gesture step's result unless it breaks the segment limit, then the shape is as
    /// after the previous step.
    void keep_step_within_limit();
    /// Ends a gesture: posts 5005.
    void end_gesture();

    /// The pencil stroke at the pointer (area pixels) and the positions passed since the last call.
    void PENCIL_Draw (int x_px, int y_px);
    /// Rebuilds the selection from the block range (block mode) or the last rubber band.
    void Reselect();
    /// Rebuilds the snap targets of point drags.
    void Generate_Move_All_Select_Grid (bool with_anchor);

    /// One drag step of the canvas: x, y the pointer in area pixels (y from the top), dx the
    /// sideways movement since the press in component pixels times view_width, dy the vertical
    /// movement since the press (down positive), press_x, press_y the press in area pixels.
    void GL_mouseDrag (const juce::ModifierKeys& mods, float x, float y, float dx, float dy, float press_x, float press_y);
    /// The step of a running block operation (move, copy, repeat, stretch): rebuilds the shape and
    /// the block range from the block pieces for the pointer's sideways movement dx (component
    /// pixels times view_width) since the press. A result above the segment limit is refused:
    /// shape and range stay as after the previous step. Nothing happens without all four pieces.
    virtual void block_drag_step (const juce::ModifierKeys& mods, float x, float y, float dx, float dy);

    // ---------------------------------------------------------------- block operations
    /// Prepares a block move (zone 2) or copy (zone 3) at a press: pushes the undo copy and builds
    /// the four pieces; true when they were all built (block_op is then set and the press ends).
    bool prepare_block_move_copy (int zone);
    /// Prepares a repeat (zones 6, 9) or a stretch (zones 7, 10) at a press; the caller has pushed
    /// the undo copy. True when the pieces were built.
    bool prepare_block_corner (int zone);
    /// Deletes the four block pieces.
    void delete_block_pieces();
    /// Rebuilds block_snap_x from the shape and the block.
    void Generate_Move_All_Block_Grid();

    // ---------------------------------------------------------------- global functions
    /// Runs global function n (1..15) on the shape as one undo step, on the whole shape or on the
    /// selected range or block.
    void Global_Functions (KALB_SHAPE* target, int n);
    /// Function n on the whole given shape (x range 0..1); no undo, no messages.
    void Global_Functions_ONLY_01 (KALB_SHAPE* target, int n);
    /// Rolls the shape cyclically by amount (-1 < amount < 1, negative to the left), then simplifies.
    void Global_Functions_Shift (KALB_SHAPE* target, float amount);
    /// Random re-order (0), random curve (1), random sequence (2) or one of them after reseeding (3).
    void Randomize (KALB_SHAPE* target, int kind);

    // ---------------------------------------------------------------- state
    KALB_SHAPE shape;                       ///< the edited shape
    ChangesManager<KALB_SHAPE> history;     ///< undo copies of whole shapes
    SG* sg = nullptr;                       ///< bound shape generator (borrowed)
    fast_Bezier* bezier = nullptr;          ///< the editor's own curve table (borrowed)
    std::unique_ptr<SHAPE_DRAW_Data> shape_draw; ///< the pencils' settings and pattern
    int tool = 0;                           ///< 0 points, 1 line, 2 decay, 3 attack, 4 step pencil, 5 block
    bool grid_snap = false;                 ///< levels snap to grid_y
    bool block_mode = false;
    float area_w = 300.0f, area_h = 300.0f; ///< curve area in pixels
    float pencil_press_x = 0.0f, pencil_press_y = 0.0f; ///< previous pointer position of a stroke
    float pencil_bend[2] = { 0.5f, 0.5f };  ///< bend of the decay and attack pencils
    float pencil_cell_x0 = 0.0f, pencil_cell_x1 = 0.0f, pencil_cell_y = 1.0f; ///< pencil preview cell
    bool segment_glow_pending = false;
    bool glow_pending = false;
    float sel_start = 0.0f, sel_end = 0.0f; ///< block range
    float rubber_start = 0.0f, rubber_end = 0.0f, rubber_start_y = 0.0f, rubber_end_y = 0.0f;
    float cursor_x = 0.0f, cursor_y = 0.0f;
    std::vector<float> select_snap_x;       ///< snap targets of point drags
    bool layer_dirty[11] = {};              ///< the ten masks and the composite

    // The view window (zoom) and the drag state of the canvas's gestures.
    float view_start = 0.0f, view_end = 1.0f;
    float view_width = 1.0f, view_width_inv = 1.0f;
    bool snap_label = false;                ///< the generator's label asks for the 96-step level grid
    int snap_strength = 0;                  ///< 3 at a point press: dead zones on; a shake toggles it
    uint32_t shake_reversal_time = 0;       ///< time of the last reversal of the sideways direction
    uint32_t shake_toggle_time = 0;         ///< time of the last shake
    float shake_reversal_x = 0.0f;          ///< pointer x at the last reversal
    float shake_last_x = 0.0f;              ///< pointer x at the previous event
    float shake_direction = 0.0f;           ///< sign of the last non-zero sideways movement
    float shake_speed = 0.0f;               ///< pixels per ms since the previous reversal, at the last reversal
    bool points_visible = true;
    bool rubber_on = false;
    bool dragging_points = false;           ///< the press started a point or selection drag
    bool reselect_left = false, reselect_right = false; ///< the press was on an edge of the block
    bool start_drag = false;                ///< the press drags the shape's start value
    float start_at_press = 0.0f;
    std::vector<float> grid_snap_x, grid_snap_y; ///< snap targets of a single point drag
    float grid_snap_x_start = 0.0f, grid_snap_y_start = 0.0f; ///< the point at the press, in pixels
    int hover_help = -1;
    int block_click = 0;                    ///< block-mode axis: 0 undecided, 1 horizontal, 2 vertical
    float drag_direction = 0.0f;
    bool point_hover = false, point_glow = false, block_cursor = false;
    int glow_index[6] = { -1, -1, -1, -1, -1, -1 }; ///< start, end and bend slots (hover, press)
    int insert_index = -1;                  ///< point inserted by the current press
    bool pencil_drawing = false;
    int block_op = 0;                       ///< block operation chosen at the press, 0 none
    int function_repeat = -1;               ///< stacking counter of SMOOTH and SIMPLIFY
    float function_fade = 0.0f;
    juce::Random randoms[4];                ///< generators of the random functions
    int64_t random_seeds[4] = {};

    // The block operation state: the range at the press, the repeat anchor, the pieces (block,
    // cut base, untouched copy with the tiling, emptied base), the snap targets and the trail
    // columns the repeats leave.
    static constexpr int kTrailColumns = 48;
    int hover_class = 0;                    ///< block zone under the mouse (0..12)
    float block_op_start = 0.0f, block_op_end = 0.0f, block_op_anchor = 0.0f;
    std::unique_ptr<KALB_SHAPE> block_pieces[4];
    std::vector<float> block_snap_x;
    float trail_start[kTrailColumns] = {}, trail_end[kTrailColumns] = {}, trail_level[kTrailColumns] = {};
    int trail_next = 0;

    /// Sets hover_help, posting 5101 when it changes.
    void set_hover_help (int code);

protected:
    int grid_x = 16, grid_y = 16;

private:
    void smooth_shape (KALB_SHAPE* target);
    void run_step_random (KALB_SHAPE* target, int n);
    void drag_rubber_band (const juce::ModifierKeys& mods, float x, float y, float dx, float press_x, float press_y);
    void drag_block_edge (const juce::ModifierKeys& mods, float x, float dx);
    void drag_points (float x, float y, float dx, float dy, int grid_for_x, int grid_for_y);
    void track_shake (float x);

    std::unique_ptr<KALB_SHAPE> step_start; ///< the shape after the previous gesture step
};

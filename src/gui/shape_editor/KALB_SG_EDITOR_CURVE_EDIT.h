#pragma once

#include "gui/shape_editor/SHAPE_DRAW_Data.h"
#include "modulation/ChangesManager.h"
#include "modulation/KALB_SHAPE.h"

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
    bool layer_dirty[10] = {};

protected:
    int grid_x = 16, grid_y = 16;

private:
    std::unique_ptr<KALB_SHAPE> step_start; ///< the shape after the previous gesture step
};

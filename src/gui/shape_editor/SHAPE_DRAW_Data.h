#pragma once

#include "modulation/KALB_SHAPE.h"

#include <memory>

class KALB_SHAPE_Store;
class fast_Bezier;

/// The pencils' step pattern: a rise, a fall and a rest across one grid cell, with their widths
/// (fractions of the cell) and bends, and the three-segment shape built from them.
class SHAPE_DRAW_Data
{
public:
    bool peak_on_grid = false;  ///< the pattern moves left by its rise so that the peak sits on the grid line
    float rise_width = 0.0f;    ///< width of the rise, fraction of a cell
    float rise_bend_x = 0.5f, rise_bend_y = 0.5f;
    float fall_width = 1.0f;    ///< width of the fall, fraction of a cell
    float fall_bend_x = 0.5f, fall_bend_y = 0.5f;
    std::unique_ptr<KALB_SHAPE> step_pattern; ///< rise, fall and rest over 0..1

    /// Defaults, with the pattern built from them.
    SHAPE_DRAW_Data();
    /// Deep copy of the settings and of the pattern (a new one from the settings when it has none).
    explicit SHAPE_DRAW_Data (const SHAPE_DRAW_Data* source);
    SHAPE_DRAW_Data (const SHAPE_DRAW_Data&) = delete;
    SHAPE_DRAW_Data& operator= (const SHAPE_DRAW_Data&) = delete;

    /// A stored shape holding the three-segment pattern of the current values. A given stored shape
    /// of exactly three segments is reused (x positions and bends set); any other is deleted.
    KALB_SHAPE_Store* get_store_shape_from_tool (KALB_SHAPE_Store* stored) const;
    /// Rebuilds step_pattern from the current values.
    void update_from_current_tools();
    /// Draws the pattern into cell `step` of a grid of `grid` cells (2..64) of `shape`, peaked at
    /// `level`; offsets >= 0 bend the rise and the fall; `repeats` >= 2 draws that many teeth,
    /// each `level_step` higher than the one before.
    void Insert_Step (int step, float level, float rise_dx, float rise_dy, float fall_dx, float fall_dy,
                      fast_Bezier* table, float repeats, float level_step, KALB_SHAPE* shape, int grid);
};

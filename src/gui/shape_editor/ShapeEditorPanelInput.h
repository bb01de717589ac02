#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The properties panel's keyboard and wheel rules, apart from the component: the modifier
// latches its 10 ms timer polls (Shift snaps while held, Alt and the command modifier pick a
// tool while held) and the wheel's grid steps.

/// The tool chosen by click and the three latches.
struct ShapeEditorPanelLatches
{
    int clicked_tool = 0;  ///< tool button 0..5 last chosen by click
    bool fine = false, alt = false, command = false;
};

/// What one poll asks of the panel: messages for its parent, in order, the tool button to show on
/// (-1: unchanged) and the snap button's new state (-1: unchanged, 0 off, 1 on).
struct ShapeEditorLatchResult
{
    std::vector<int> to_parent;
    int show_tool = -1;
    int snap_button = -1;
};

/// One timer poll with the modifier keys held now. Releasing Alt or the command modifier hands
/// back to the clicked tool, or to the point editor when the clicked tool was the one the key
/// picked. The engine is never told.
ShapeEditorLatchResult ShapeEditorPanel_poll_latches (ShapeEditorPanelLatches& latches, juce::ModifierKeys held);

/// The panel's wheel: adds 5 x `delta_y` (negated when the wheel reports reversed direction, and
/// again unless the reversed-zoom preference is on) to `accumulator` and returns the grid X values
/// it steps through from `grid_x`: at most one step up (past -1) and then one down (past +1).
std::vector<int> ShapeEditorPanel_wheel (float& accumulator, float delta_y, bool wheel_reports_reversed,
                                         bool wheel_reversed_pref, int grid_x, bool fine);

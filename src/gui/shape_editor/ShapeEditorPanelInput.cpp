/*
 * Turns held modifier keys and wheel movement into requests that the caller carries out. Each poll
 * compares the keys with the latches and reports only the changes, so holding a key sends its
 * message once; the latches must therefore persist between polls. The wheel likewise keeps its
 * unused movement in the caller's accumulator.
 */
#include "gui/shape_editor/ShapeEditorPanelInput.h"

#include "gui/shape_editor/ShapeEditorPanelCommands.h"

#include <cmath>

namespace shape_editor_panel_input
{
/// restore_from_clicked: the clicked tool's button on, its message to the parent.
void restore (ShapeEditorPanelLatches& latches, ShapeEditorLatchResult& out)
{
    out.show_tool = latches.clicked_tool;
    // Tool n is message 5006 + n, so tools 1 and 2 give the same 5007 and 5008 that the held keys
    // send below.
    out.to_parent.push_back (5006 + latches.clicked_tool);
}
} // namespace shape_editor_panel_input

ShapeEditorLatchResult ShapeEditorPanel_poll_latches (ShapeEditorPanelLatches& latches, juce::ModifierKeys held)
{
    ShapeEditorLatchResult out;
    if (held.isShiftDown() != latches.fine)
    {
        latches.fine = held.isShiftDown();
        out.snap_button = latches.fine ? 1 : 0;
        out.to_parent.push_back (latches.fine ? 5013 : 5014);
    }
    if (held.isAltDown() != latches.alt)
    {
        latches.alt = held.isAltDown();
        if (latches.alt)
        {
            out.show_tool = 2;
            out.to_parent.push_back (5008);
        }
        else
        {
            if (latches.clicked_tool == 2)
                latches.clicked_tool = 0;
            shape_editor_panel_input::restore (latches, out);
        }
    }
    // This runs after the Alt check, so when both keys go down in one poll the parent gets 5008,
    // then 5007, and show_tool ends at 1.
    if (held.isCommandDown() != latches.command)
    {
        latches.command = held.isCommandDown();
        if (latches.command)
        {
            out.show_tool = 1;
            out.to_parent.push_back (5007);
        }
        else
        {
            if (latches.clicked_tool == 1)
                latches.clicked_tool = 0;
            shape_editor_panel_input::restore (latches, out);
        }
    }
    return out;
}

std::vector<int> ShapeEditorPanel_wheel (float& accumulator, float delta_y, bool wheel_reports_reversed,
                                         bool wheel_reversed_pref, int grid_x, bool fine)
{
    std::vector<int> steps;
    float d = 5.0f * delta_y;
    if (wheel_reports_reversed)
        d = -d;
    if (! wheel_reversed_pref)
        d = -d;
    // A wheel event can carry anything; a value that is not finite moves nothing.
    if (std::isfinite (d))
        accumulator += d;
    int g = grid_x;
    // One call takes at most one step. With both flags off and an empty accumulator, delta_y 0.5
    // gives -2.5: one step up, and -1.5 stays for the next call.
    if (accumulator < -1.0f)
    {
        accumulator += 1.0f;
        g = ShapeEditorGrid_step (g, true, fine);
        steps.push_back (g);
    }
    if (accumulator > 1.0f)
    {
        accumulator -= 1.0f;
        g = ShapeEditorGrid_step (g, false, fine);
        steps.push_back (g);
    }
    return steps;
}

// The shape editor frame's command handler: the messages of the canvas, the properties panel and
// the library, turned into tool and selection changes on the canvas, global shape functions,
// clipboard copy and paste, undo and redo, saved sets, view switches, help texts and engine records.
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/ShapeEditorFrameCommands.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <algorithm>

namespace shape_editor_frame_commands
{
/// The pencil cursor of the line, step, decay and attack pencils: a slanted pencil with its tip
/// (bottom left) as the hot spot.
juce::MouseCursor make_pencil_cursor()
{
    {
        // The image starts cleared, so whatever the pencil paths leave uncovered stays
        // transparent.
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        juce::Graphics g (image);
        juce::Path body;
        body.startNewSubPath (2.0f, 22.0f);  // the tip
        body.lineTo (4.5f, 15.5f);
        body.lineTo (17.0f, 3.0f);
        body.lineTo (21.0f, 7.0f);
        body.lineTo (8.5f, 19.5f);
        body.closeSubPath();
        g.setColour (juce::Colour (0xFFF2C230));
        g.fillPath (body);
        juce::Path tip;
        tip.startNewSubPath (2.0f, 22.0f);
        tip.lineTo (4.5f, 15.5f);
        tip.lineTo (8.5f, 19.5f);
        tip.closeSubPath();
        g.setColour (juce::Colour (0xFFE8D2A8));
        g.fillPath (tip);
        g.setColour (juce::Colours::black);
        g.strokePath (body, juce::PathStrokeType (1.2f));
        g.drawLine (15.0f, 5.0f, 19.0f, 9.0f, 1.2f);
        return juce::MouseCursor (image, 1, 22);
    }
}

/// The global shape function each function message runs (0: not a function message).
int function_of_code (int code)
{
    // Codes and function numbers do not run in step: 5038 gives 7, 5049 gives 8, and the lower
    // codes 5041 and 5042 give 14 and 15, so no fixed offset would do.
    switch (code)
    {
        case 5032: return 1;
        case 5033: return 2;
        case 5034: return 3;
        case 5035: return 4;
        case 5036: return 5;
        case 5037: return 6;
        case 5038: return 7;
        case 5049: return 8;
        case 5050: return 9;
        case 5051: return 10;
        case 5052: return 11;
        case 5053: return 12;
        case 5054: return 13;
        case 5041: return 14;
        case 5042: return 15;
        default: return 0;
    }
}

/// The canvas tool mode a tool message selects (-1: none).
int tool_of_code (int code)
{
    // Modes do not follow the order of the codes: 5008 gives 4 while 5009 gives 2. 5011 and 5012
    // share mode 5, and the handler tells them apart when it calls switch_tool().
    switch (code)
    {
        case 5006: return 0;
        case 5007: return 1;
        case 5008: return 4;
        case 5009: return 2;
        case 5010: return 3;
        case 5011:
        case 5012: return 5;
        default: return -1;
    }
}

// Tells whether a start point, end point or bend of some segment is being dragged. The pencil
// modes ask this before they change the cursor, and null entries are skipped.
bool any_segment_held (const KALB_SHAPE& shape)
{
    for (const auto* s : shape.segments)
        if (s != nullptr && (s->drag_start_point || s->drag_end_point || s->drag_bend))
            return true;
    return false;
}

// Only sets flags; the repaint is requested by switch_tool() once the whole change of tool is
// done.
void mark_all_layers (KALB_SG_EDITOR_CURVE_GL& canvas)
{
    for (auto& dirty : canvas.layer_dirty)
        dirty = true;
    canvas.paint_changed = true;
}

// Both the editor and its label may be absent, so each pointer is tested before the next is
// followed. set_thumbnails_rate_shown() uses the answer to keep a label in place while it is being
// typed in.
bool rate_label_in_edit (const KALB_SHAPE_PREVIEW_CONTAINER& thumb)
{
    return thumb.rate_editor != nullptr && thumb.rate_editor->label != nullptr
           && thumb.rate_editor->label->isBeingEdited();
}
} // namespace shape_editor_frame_commands

// Tool codes are tried first, then function codes, and both return early; the switch takes the
// rest. Those two groups and the snap messages rely on run_tool_group_common_steps() to refuse a
// missing canvas, while the other cases test for what they use themselves.
void KALB_SG_EDITOR_COMMON::handleCommandMessage (int code)
{
    using namespace shape_editor_frame_commands;
    const bool sg_ok = SG_Current != nullptr && SG_Current->data != nullptr;
    // Every message of the children may change what the canvas shows: a resting canvas takes up
    // its full tick at once.
    if (canvas != nullptr)
        canvas->resume_tick();

    // Mode 0 is a valid tool, so the test is for 0 or more, unlike the function numbers below,
    // where 0 means no match.
    if (const int mode = tool_of_code (code); mode >= 0)
    {
        if (run_tool_group_common_steps (code))
        {
            switch_tool (mode, code == 5012);
            follow_selection_view();
        }
        return;
    }
    if (const int n = function_of_code (code); n > 0)
    {
        if (run_tool_group_common_steps (code))
        {
            // The common steps have by now updated the repeat count and, outside block mode,
            // emptied the selection, so the function starts from that state.
            canvas->Global_Functions (&canvas->shape, n);
            canvas->mark_curve_dirty();
            canvas->repaint();
            follow_selection_view();
        }
        return;
    }

    switch (code)
    {
        // One close message has two meanings. With the library open it returns to the edit view
        // and clears the canvas history; otherwise the selected index is noted in
        // history_shape_index and the message goes on to the parent.
        case 5000:
            if (library_shown)
            {
                leave_library (false);
                if (canvas != nullptr)
                    canvas->clear_history();
            }
            else
            {
                if (canvas != nullptr)
                    canvas->history_shape_index = selected_shape_index (SG_Current);
                if (auto* parent = getParentComponent())
                    parent->postCommandMessage (5000);
            }
            break;

        case 5001:
            if (auto* parent = getParentComponent())
                parent->postCommandMessage (5001);
            break;

        // Toggles between two tools: a non-zero state of button 0 leads to 5011, the block mode,
        // and anything else, a missing button included, to 5006, mode 0.
        case 5002:
            if (props != nullptr)
            {
                const auto* point_tool = props->tool_buttons[0].get();
                if (point_tool != nullptr && point_tool->state != 0)
                    props->postCommandMessage (5011);
                else
                    props->postCommandMessage (5006);
            }
            break;

        // end_gesture() posts 5005, so each finished canvas edit is sent to the generator from
        // here.
        case 5004:
        case 5005:
            send_shape();
            break;

        case 5013:
        case 5014:
            if (run_tool_group_common_steps (code))
            {
                // The setting is held twice, in the generator's data and in the canvas, whose own
                // flag PENCIL_Draw() reads. Both are written together; without a generator only
                // the canvas changes.
                if (sg_ok)
                    SG_Current->data->SG_GRID_SNAP = code == 5013 ? 1 : 0;
                canvas->grid_snap = code == 5013;
                canvas->mark_curve_dirty();
                canvas->repaint();
                follow_selection_view();
            }
            break;

        case 5024:
        case 5025:
            if (canvas != nullptr)
            {
                // Hovering a function counts only in modes 0 and 5; in a pencil mode the same
                // message turns the flag off.
                canvas->function_hover = canvas->tool == 0 || canvas->tool == 5;
                canvas->paint_changed = true;
            }
            break;

        case 5026:
            if (canvas != nullptr)
            {
                canvas->function_hover = false;
                canvas->paint_changed = true;
            }
            break;

        case 5039:
            if (canvas != nullptr && sg_ok)
            {
                float a = 0.0f, b = 1.0f;
                ShapeEditorFrame_edit_range (*canvas, a, b);
                // An empty range copies nothing, so what was on the clipboard before stays there.
                if (a != b)
                    ShapeEditorFrame_copy (*canvas, *SG_Current);
            }
            break;

        case 5040:
            if (canvas != nullptr)
            {
                // Two results lead to an action: an unreadable clipboard is reported and a
                // finished paste redraws the curve. Any other result passes silently.
                const auto result = ShapeEditorFrame_paste (*canvas);
                if (result == SHAPE_EDITOR_PASTE_UNREADABLE)
                    ShapeEditorFrame_report_unreadable_clipboard();
                else if (result == SHAPE_EDITOR_PASTE_DONE)
                {
                    canvas->mark_curve_dirty();
                    canvas->repaint();
                }
            }
            break;

        case 5043:
            show_library();
            break;

        case 5045:
            if (canvas != nullptr)
            {
                // With nothing to undo, the canvas flashes as the answer to the user. The history
                // can also ask for a global undo, which depends on global_undo_available and needs
                // the user's consent first.
                const auto result = ShapeEditorFrame_undo (*canvas, global_undo_available);
                if (result == SHAPE_EDITOR_UNDO_NOTHING)
                {
                    canvas->flash = 1.0f;
                    canvas->paint_changed = true;
                    canvas->repaint();
                }
                else if (result == SHAPE_EDITOR_UNDO_ASK_GLOBAL)
                {
                    // The lambda can outlive the frame. If it is called after the frame is
                    // deleted, the safe pointer reads as null and the lambda returns null instead
                    // of following a dangling pointer.
                    const juce::Component::SafePointer<KALB_SG_EDITOR_COMMON> self (this);
                    ShapeEditorFrame_ask_global_undo (*this, *this, [self]() -> const SG* {
                        return self != nullptr ? self->SG_Current : nullptr;
                    });
                }
                else
                {
                    canvas->repaint();
                }
            }
            break;

        case 5046:
            // begin_gesture() posts this message, so a fresh edit withdraws the global undo, both
            // in the flag that 5045 reads and, through the record, in the engine.
            global_undo_available = false;
            if (sg_ok)
                post_to_sg (kCommandShapesUndoClear, 1, 0);
            break;

        case 5048:
            if (canvas != nullptr)
            {
                if (ShapeEditorFrame_redo (*canvas))
                    canvas->repaint();
                else
                {
                    canvas->flash = 1.0f;
                    canvas->paint_changed = true;
                    canvas->repaint();
                }
            }
            break;

        case 5055:
            if (canvas != nullptr && props != nullptr)
            {
                canvas->hover_button = props->hovered_function;
                // label_button keeps the last real button. Going from button 3 to none (-1) leaves
                // it at 3 but still repaints, so the canvas can draw the label differently once
                // the pointer has left.
                if (canvas->hover_button != canvas->label_button)
                {
                    if (canvas->hover_button >= 0)
                        canvas->label_button = canvas->hover_button;
                    canvas->paint_changed = true;
                    canvas->repaint();
                }
            }
            break;

        case 5056:
            if (library != nullptr)
                library->Load_All_Shapes();
            break;

        case 5057:
            if (sg_ok)
            {
                juce::String folder;
                const bool written = ShapeEditorFrame_save_morph (*SG_Current, folder);
                if (canvas != nullptr)
                {
                    // The glow is set whether or not the set was written; a failure is reported
                    // last, after the canvas and library flags are up to date.
                    for (auto* s : canvas->shape.segments)
                        s->glow_start = s->glow_end = 1.0f;
                    canvas->glow_pending = true;
                    canvas->mark_curve_dirty();
                    canvas->repaint();
                }
                // The next show_library() reads the shapes again because of this flag.
                library_dirty = true;
                if (! written)
                    ShapeEditorFrame_report_save_failure (folder);
            }
            break;

        case 5058:
            if (sg_ok)
            {
                // An installed shift_down service takes precedence over the real keyboard state.
                // Without shift the engine gets a record; with shift the work is done through this
                // frame, and only if the generator has shapes.
                const auto& services = KALB_GUI_SERVICES::get();
                const bool shift = services.shift_down ? services.shift_down()
                                                       : juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
                if (! shift)
                    post_to_sg (kCommandShapesChopOptimise, 0, 0);
                else if (! SG_Current->SG_LFO_SHAPE.empty())
                    ShapeEditorFrame_shift_optimise (*this, *SG_Current);
            }
            break;

        case 5059:
            if (sg_ok)
                post_to_sg (kCommandMorphChopOptimise, 0, 0);
            break;

        case 5095:
            show_block_tool_active();
            break;

        case 5099:
            // The repaint is skipped when the panel already shows this very value, so repeated
            // messages during a drag cost nothing.
            if (props != nullptr && canvas != nullptr
                && ! (props->show_value && props->shown_value == canvas->readout_value))
            {
                props->show_value = true;
                props->shown_value = canvas->readout_value;
                props->repaint();
            }
            break;

        case 5100:
            // Skipped when the readout is already off and zero.
            if (props != nullptr && ! (! props->show_value && props->shown_value == 0.0f))
            {
                props->show_value = false;
                props->shown_value = 0.0f;
                props->repaint();
            }
            break;

        case 5101:
            if (props != nullptr && canvas != nullptr)
            {
                const int c = canvas->hover_help;
                // Codes outside 0 to 21 have no help text here and leave the panel's current help
                // standing.
                if (c >= 0 && c <= 21 && props->help_panel != nullptr)
                    props->help_panel->set_Current_Help (ShapeEditorFrame_hover_help (c), c);
            }
            break;

        case 5102:
            if (canvas != nullptr)
            {
                canvas->function_hover_fade = 1.0f;
                canvas->paint_changed = true;
            }
            break;

        case 5103:
            copy_pencil_data();
            break;

        case 5283:
            leave_library (true);
            break;

        default:
            break;
    }
}

void KALB_SG_EDITOR_COMMON::send_shape()
{
    if (canvas == nullptr)
        return;
    // The index is stored even when there is no generator to send to; after a send it is replaced
    // by the index that ShapeEditorFrame_send_shape() returns.
    shape_index = selected_shape_index (SG_Current);
    if (SG_Current == nullptr || SG_Current->data == nullptr)
        return;
    shape_index = ShapeEditorFrame_send_shape (*this, *SG_Current, *canvas);
    // Only the flag is set here. Ten sends within one timer period thus still end in a single
    // record.
    morph_update_pending = true;
}

// Returns false only when there is no canvas, so after true a caller may dereference it. The steps
// run before the tool or function itself.
bool KALB_SG_EDITOR_COMMON::run_tool_group_common_steps (int code)
{
    if (canvas == nullptr)
        return false;
    auto& c = *canvas;
    // 1. SMOOTH and SIMPLIFY stack their repeats; anything else of the group ends the stack.
    if (code == 5032 || code == 5042)
    {
        c.function_repeat += 1; // the first press after a reset (-1) gives 0
        c.function_fade = 1.0f;
    }
    else
    {
        c.function_repeat = -1;
    }
    // 2. A changed snap grid rebuilds both sets of snap targets.
    if (SG_Current != nullptr && SG_Current->data != nullptr)
    {
        // The stored grid is limited before the comparison because set_grid() limits it too. A raw
        // value outside the range would differ from the canvas's grid every time and rebuild the
        // targets on every message.
        const int gx = juce::jlimit (KALB_SG_EDITOR_CURVE_EDIT::kMinGrid, KALB_SG_EDITOR_CURVE_EDIT::kMaxGrid,
                                     SG_Current->data->SG_GRID_X);
        if (gx != c.get_grid_x())
        {
            c.set_grid (gx, c.get_grid_y());
            c.Generate_Move_All_Select_Grid (false);
            c.Generate_Move_All_Block_Grid();
        }
    }
    // 3. A function without the block selection acts on the whole shape.
    if (shape_editor_frame_commands::function_of_code (code) > 0 && ! c.block_mode)
    {
        // Both ranges go to zero along with the point selection, so that a later Reselect() does
        // not bring back an old one.
        c.sel_start = c.sel_end = 0.0f;
        c.rubber_start = c.rubber_end = 0.0f;
        c.layer_dirty[3] = true;
        c.shape.clear_selection();
    }
    return true;
}

void KALB_SG_EDITOR_COMMON::reset_canvas_tool_state()
{
    // Needs a canvas. Drag flags are cleared at the end, so callers that must know whether a
    // segment is held have to ask beforehand. The ranges sel_start and sel_end are left to the
    // caller.
    auto& c = *canvas;
    shape_editor_frame_commands::mark_all_layers (c);
    c.block_mode = false;
    c.hover_class = 0;
    c.block_op = 0;
    c.delete_block_pieces();
    c.dragging_points = false;
    for (auto* s : c.shape.segments)
        s->drag_start_point = s->drag_end_point = s->drag_bend = false;
}

const juce::MouseCursor& KALB_SG_EDITOR_COMMON::pencil_cursor()
{
    // Made on first use and kept with the frame, so that it goes before the windowing system does.
    if (pencil_mouse_cursor == nullptr)
        pencil_mouse_cursor = std::make_unique<juce::MouseCursor> (shape_editor_frame_commands::make_pencil_cursor());
    return *pencil_mouse_cursor;
}

void KALB_SG_EDITOR_COMMON::switch_tool (int m, bool whole_range_when_empty)
{
    using namespace shape_editor_frame_commands;
    auto& c = *canvas;
    // The switch is refused during a drag, while a mouse button is down, or when the mode is
    // already active. In the last case 5012 does not widen an empty selection either.
    if (c.drag_active || c.isMouseButtonDown() || c.tool == m)
        return;
    c.tool = m;
    c.layer_dirty[3] = c.layer_dirty[4] = true;
    switch (m)
    {
        case 0:
            c.pencil_armed = false;
            c.setMouseCursor (juce::MouseCursor::NormalCursor);
            reset_canvas_tool_state();
            c.sel_start = c.sel_end = 0.0f;
            c.layer_dirty[3] = true;
            break;
        case 1:
        case 4:
            c.pencil_drawing = false;
            // This has to come before reset_canvas_tool_state(), which clears the very flags it
            // reads. With a segment held, the pencil is not armed and the cursor stays as it is.
            if (! any_segment_held (c.shape))
            {
                c.pencil_armed = true;
                c.setMouseCursor (pencil_cursor());
            }
            reset_canvas_tool_state();
            c.sel_start = c.sel_end = 0.0f;
            c.layer_dirty[3] = true;
            break;
        case 2:
        case 3:
            // Modes 2 and 3 drop the selected points but, unlike modes 1 and 4, leave sel_start
            // and sel_end as they are.
            c.shape.clear_selection();
            c.pencil_drawing = false;
            if (! any_segment_held (c.shape))
            {
                c.pencil_armed = true;
                c.setMouseCursor (pencil_cursor());
            }
            reset_canvas_tool_state();
            break;
        case 5:
        default:
        {
            // A running block operation of the previous tool ends here too.
            c.hover_class = 0;
            c.block_op = 0;
            c.delete_block_pieces();
            // Both start values lie outside 0 to 1 on the wrong side, so the first selected point
            // replaces them. Points at 0.25 and 0.5 give that range; a single point gives lo equal
            // to hi, and none leaves 10 and -2, so both cases fall back to an empty range.
            float lo = 10.0f, hi = -2.0f;
            for (const auto* s : c.shape.segments)
            {
                if (s->selected_start)
                    lo = std::min (lo, s->x1), hi = std::max (hi, s->x1);
                if (s->selected_end)
                    lo = std::min (lo, s->x2), hi = std::max (hi, s->x2);
            }
            if (! (hi > lo))
                lo = hi = 0.0f;
            c.sel_start = lo;
            c.sel_end = hi;
            // Only 5012 asks for this: an empty range becomes 0 to 1, the whole shape.
            if (whole_range_when_empty && c.sel_start == 0.0f && c.sel_end == 0.0f)
            {
                c.sel_end = 1.0f;
                c.layer_dirty[3] = true;
            }
            // Block mode and the range must be set before Reselect(), which chooses its range by
            // this flag.
            c.block_mode = true;
            c.pencil_armed = false;
            c.Reselect();
            c.layer_dirty[3] = c.layer_dirty[4] = true;
            c.setMouseCursor (juce::MouseCursor::IBeamCursor);
            // Reselect() returns early on an empty range without rebuilding the snap targets, so
            // this call is what refreshes them in that case.
            c.Generate_Move_All_Select_Grid (false);
            break;
        }
    }
    c.mark_curve_dirty();
    c.paint_changed = true;
    c.repaint();
}

void KALB_SG_EDITOR_COMMON::set_thumbnails_rate_shown (bool shown)
{
    if (props == nullptr)
        return;
    for (auto& thumb : props->thumbnails)
    {
        if (thumb == nullptr)
            continue;
        // When rates are hidden, a thumbnail whose label is being edited stays shown, so that the
        // input is not taken away while the user types.
        const bool target = shown || (thumb->rate_shown && shape_editor_frame_commands::rate_label_in_edit (*thumb));
        if (thumb->rate_shown != target)
            thumb->set_rate_shown (target);
    }
}

void KALB_SG_EDITOR_COMMON::follow_selection_view()
{
    if (props == nullptr || canvas == nullptr)
        return;
    // Reads the canvas's actual tool, not the requested one: if switch_tool() refused, the view
    // stays with the old tool.
    const bool show = canvas->tool == 5;
    if (props->show_points == show)
        return;
    props->show_points = show;
    set_thumbnails_rate_shown (show);
}

void KALB_SG_EDITOR_COMMON::show_block_tool_active()
{
    if (props == nullptr)
        return;
    // Buttons 0 to 5 act as one group, with 5 on and the rest off. Missing buttons are skipped,
    // and only those that change repaint.
    for (int b = 0; b <= 5; ++b)
        if (auto* button = props->tool_buttons[b].get())
        {
            const int state = b == 5 ? 1 : 0;
            if (button->state != state)
            {
                button->state = state;
                button->repaint();
            }
        }
    if (! props->show_points)
    {
        props->show_points = true;
        set_thumbnails_rate_shown (true);
    }
}

void KALB_SG_EDITOR_COMMON::show_library()
{
    if (library_shown)
        return;
    // Set before anything else because the resized() call below takes the visibility of all three
    // children from it.
    library_shown = true;
    if (library_dirty && library != nullptr)
    {
        library->Load_All_Shapes();
        library_dirty = false;
    }
    if (props != nullptr)
    {
        // Set before the two calls that follow so that they work with the new state.
        props->library_open = true;
        props->update_visible_elements();
        props->resized();
    }
    if (SG_Current != nullptr && SG_Current->data != nullptr)
        post_to_sg (kCommandMorphRefresh, 0, 0);
    // The panel is hidden here as well because resized() returns early while the frame has no
    // size.
    if (props != nullptr)
        props->setVisible (false);
    resized();
    repaint();
}

void KALB_SG_EDITOR_COMMON::leave_library (bool post_1004)
{
    if (props != nullptr)
    {
        props->library_open = false;
        props->update_visible_elements();
        props->resized();
    }
    // Leaving through 5283 tells the engine, with -1 for all four ids instead of a generator's
    // address; closing by 5000 sends nothing.
    if (post_1004)
        ___POST (true, kCommandShapeLibraryLeft, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    // Must be cleared before resized(), which then shows the canvas and the panel again and hides
    // the library.
    library_shown = false;
    resized();
    repaint();
}

void KALB_SG_EDITOR_COMMON::copy_pencil_data()
{
    // The canvas draws from its own copy, so later changes to the panel's settings reach it
    // through the next 5103 message.
    if (props == nullptr || canvas == nullptr)
        return;
    // The copy constructor copies the settings and the pattern, or builds one from the settings.
    canvas->shape_draw = std::make_unique<SHAPE_DRAW_Data> (&props->pencil_data);
}

/*
 * Carries out the shape editor frame's commands: copy and paste through a clipboard file, undo and
 * redo, sending shapes to the command queue, saving a morph set and looking up hover texts. Copy
 * and paste both take their range from ShapeEditorFrame_edit_range. Undo and redo exchange the
 * canvas shape with a history entry and finish in the shared function restored. Changes meant for
 * the generator's shapes go out as posted commands addressed by the IDs in its data.
 */
#include "gui/shape_editor/ShapeEditorFrameCommands.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"
#include "files/DataFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace shape_editor_frame
{
/// The edit marks a restored or pasted shape shows: both change levels of every segment at 1.
void mark_all_changed (KALB_SHAPE& shape)
{
    for (auto* s : shape.segments)
    {
        s->glow_start = 1.0f;
        s->glow_end = 1.0f;
    }
}

void mark_layers (KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    for (auto& dirty : canvas.layer_dirty)
        dirty = true;
}

/// After undo or redo in the block selection: the selection is rebuilt for the restored shape.
void reset_block_selection (KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    if (! canvas.block_mode)
        return;
    // Both ends at 0 mean no block, which ShapeEditorFrame_edit_range reads as the whole shape.
    canvas.sel_start = canvas.sel_end = 0.0f;
    canvas.shape.clear_selection();
    canvas.tool = 5;
    mark_layers (canvas);
    canvas.post_to_frame (5095);
    canvas.Generate_Move_All_Select_Grid (false);
}

void restored (KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    // The repair comes first, so that the layer marks, the edit marks and the new selection are
    // made for the segments as they finally stand.
    canvas.shape.Repare_in_case_lot_of_point_mess (false);
    mark_layers (canvas);
    canvas.post_to_frame (5005);
    mark_all_changed (canvas.shape);
    reset_block_selection (canvas);
}
} // namespace shape_editor_frame

void ShapeEditorFrame_edit_range (const KALB_SG_EDITOR_CURVE_EDIT& canvas, float& a, float& b)
{
    a = 0.0f;
    b = 1.0f;
    // The ends may come in either order and are limited to 0..1: 0.75 and 0.25 give a = 0.25 and b
    // = 0.75. A selection without width, such as 0.5 to 0.5, gives a == b, which copy and paste
    // take as nothing to do.
    if (canvas.block_mode && ! (canvas.sel_start == 0.0f && canvas.sel_end == 0.0f))
    {
        a = juce::jlimit (0.0f, 1.0f, std::min (canvas.sel_start, canvas.sel_end));
        b = juce::jlimit (0.0f, 1.0f, std::max (canvas.sel_start, canvas.sel_end));
    }
}

juce::File ShapeEditorFrame_clipboard_file()
{
    juce::String folder;
    _get_path_VEXO_SHAPES (folder);
    return juce::File (folder).getChildFile ("Clipboard.xml");
}

bool ShapeEditorFrame_copy (KALB_SG_EDITOR_CURVE_EDIT& canvas, const SG& sg)
{
    float a = 0.0f, b = 1.0f;
    ShapeEditorFrame_edit_range (canvas, a, b);
    if (a == b)
        return false;
    // The cuts are made in a copy, so copying leaves the canvas's segments as they are. Ends at 0
    // and 1 need no cut.
    KALB_SHAPE whole (&canvas.shape);
    if (a > 0.0f)
        whole.Chop_Segment (a, canvas.bezier);
    if (b < 1.0f)
        whole.Chop_Segment (b, canvas.bezier);
    bool ok = false;
    KALB_SHAPE part (&whole, a, b, ok);
    if (! ok || part.segments.empty())
        return false;

    // A generator with the edited one's settings and the part as its only shape writes the file.
    SG holder (&sg);
    holder.clear_SG_LFO_SHAPE();
    holder.delete_childs();
    holder.SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (&part));
    // Update_Morph runs before the three values below are set, so whatever it does to them, the
    // holder ends with those of sg.
    holder.Update_Morph();
    holder.last_morph_position = sg.last_morph_position;
    holder.last_shape_count = sg.last_shape_count;
    holder.morph_dirty = sg.morph_dirty;
    juce::String path = ShapeEditorFrame_clipboard_file().getFullPathName();
    return holder.Save_Shape_to_Path (path, 0);
}

ShapeEditorPasteResult ShapeEditorFrame_paste (KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    const juce::String path = ShapeEditorFrame_clipboard_file().getFullPathName();
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as present and goes
    // on to the load below.
    if (::lstat (path.toRawUTF8(), &st) != 0)
        return SHAPE_EDITOR_PASTE_NOTHING; // nothing was ever copied
    juce::String readPath = path;
    // The file is read before the undo copy and the cuts, so an unreadable clipboard changes
    // neither the history nor the shape.
    std::unique_ptr<KALB_SHAPE_Store> stored (SG::Load_Current_Shape_from_Path (readPath));
    if (stored == nullptr)
        return SHAPE_EDITOR_PASTE_UNREADABLE;

    float a = 0.0f, b = 1.0f;
    ShapeEditorFrame_edit_range (canvas, a, b);
    if (a == b)
        return SHAPE_EDITOR_PASTE_NOTHING; // before any undo copy: the history stays as it was

    // The copy has to precede the cuts, or undo would bring back a shape already cut at a and b.
    canvas.history.AddPrevValue (new KALB_SHAPE (&canvas.shape));
    canvas.post_to_frame (5046);
    if (a > 0.0f)
        canvas.shape.Chop_Segment (a, canvas.bezier);
    if (b < 1.0f)
        canvas.shape.Chop_Segment (b, canvas.bezier);
    KALB_SHAPE pattern;
    stored->update_to_SHAPE (&pattern);
    canvas.shape.insert_shape_STEP_no_repare (&pattern, a, b, true);
    canvas.shape.Repare_in_case_lot_of_point_mess (false);
    canvas.Reselect();
    shape_editor_frame::mark_layers (canvas);
    canvas.post_to_frame (5005);
    canvas.Generate_Move_All_Select_Grid (false);
    return SHAPE_EDITOR_PASTE_DONE;
}

void ShapeEditorFrame_report_unreadable_clipboard()
{
    KALB_GUI_SERVICES::get().show_box (TRANS ("Paste"), TRANS ("The shape clipboard could not be read."));
}

ShapeEditorUndoResult ShapeEditorFrame_undo (KALB_SG_EDITOR_CURVE_EDIT& canvas, bool global_undo_available)
{
    // The canvas holds its shape by value: the entry is copied in and the shape it replaces goes to
    // the other list as a copy, so no shape is ever held twice.
    if (auto entry = canvas.history.take_undo())
    {
        // The current shape goes to the redo list before copy_from overwrites it; the other order
        // would store the restored shape and lose this one.
        canvas.history.push_redo (std::make_unique<KALB_SHAPE> (&canvas.shape));
        canvas.shape.copy_from (entry.get());
        shape_editor_frame::restored (canvas);
        return SHAPE_EDITOR_UNDO_STEPPED;
    }
    // With the canvas's own history empty nothing is changed here; the result tells the caller
    // whether to ask about a global undo.
    return global_undo_available ? SHAPE_EDITOR_UNDO_ASK_GLOBAL : SHAPE_EDITOR_UNDO_NOTHING;
}

bool ShapeEditorFrame_redo (KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    auto entry = canvas.history.take_redo();
    if (entry == nullptr)
        return false;
    canvas.history.push_undo (std::make_unique<KALB_SHAPE> (&canvas.shape));
    canvas.shape.copy_from (entry.get());
    shape_editor_frame::restored (canvas);
    return true;
}

void ShapeEditorFrame_ask_global_undo (juce::Component& frame, POST_COMMAND& queue, std::function<const SG*()> current_sg)
{
    const juce::Component::SafePointer<juce::Component> alive (&frame);
    auto* queue_ptr = &queue;
    KALB_GUI_SERVICES::get().ask_ok_cancel (
        TRANS ("Undo Last Action on Multiple Shapes?"), TRANS ("Press OK to undo the action globally on all shapes."),
        [alive, queue_ptr, current_sg] (bool ok) {
            // The answer can come after the frame is gone, so alive is tested before current_sg is
            // called. The generator is looked up at that moment, not when the question is asked.
            // The queue is held by plain pointer and must outlive the dialog.
            const SG* sg = ok && alive != nullptr && current_sg ? current_sg() : nullptr;
            if (sg == nullptr || sg->data == nullptr)
                return;
            const auto& d = *sg->data;
            queue_ptr->___POST (true, kCommandShapesRestore, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0,
                                0, 0, 1, 0, 0, nullptr, nullptr);
        });
}

int ShapeEditorFrame_send_shape (POST_COMMAND& queue, const SG& sg, const KALB_SG_EDITOR_CURVE_EDIT& canvas)
{
    const int index = ShapeEditor_selected_index (&sg);
    const auto& d = *sg.data;
    // The command carries a stored shape made now, so it does not point at the canvas's own shape.
    // sg.data is read without a test and must be set.
    queue.___POST (true, kCommandShapeSend, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, index, 0, 0,
                   COMMAND_POST_owned (new KALB_SHAPE_Store (&canvas.shape)), nullptr);
    return index;
}

bool ShapeEditorFrame_save_morph (SG& sg, juce::String& folder)
{
    // folder is filled before the first return, so the caller can name it in the failure message.
    folder = ShapeLibrary_kind_folder (sg.data->SG_MODE);
    if (folder.isEmpty())
        return false;
    return ShapeLibrary_save_set (sg, ShapeLibrary_set_base_name (folder, juce::Time::getCurrentTime()));
}

void ShapeEditorFrame_report_save_failure (const juce::String& folder)
{
    KALB_GUI_SERVICES::get().show_box (TRANS ("Save Morph"), TRANS ("The shapes could not be saved in ") + folder);
}

int ShapeEditorFrame_shift_optimise (POST_COMMAND& queue, SG& sg)
{
    const int grid = sg.data->SG_GRID_X;
    const auto& d = *sg.data;
    juce::String path = ShapeEditorFrame_clipboard_file().getFullPathName();
    int posted = 0;
    // Each shape is saved and read back, and the result is posted as the replacement for the same
    // index k together with the grid value. A shape that does not load is skipped, so the returned
    // number can be lower than the number of shapes.
    for (int k = 0; k < (int) sg.SG_LFO_SHAPE.size(); ++k)
    {
        sg.Save_Shape_to_Path (path, k);
        if (auto* shape = SG::Load_Current_Shape_from_Path (path))
        {
            queue.___POST (true, kCommandShapeReplace, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0,
                           k, grid, 0, COMMAND_POST_owned (shape),
                           nullptr);
            ++posted;
        }
    }
    return posted;
}

juce::String ShapeEditorFrame_hover_help (int code)
{
    struct Help { const char* title; const char* hint; };
    // The position in the table is the code: 4 gives ADD Point and its hint. A new entry needs the
    // array size and the upper limit of the test below raised together, or its code returns an
    // empty string.
    static const Help table[22] = {
        { "DRAG Point(s)", "(click to erase)" },       { "DRAG Selection", "(dbl.click to erase)" },
        { "SHIFT for GRID SNAP", "(Shake to un-SNAP)" }, { "DRAG to DRAW", "(click and drag)" },
        { "ADD Point", "(click to add point)" },       { "SELECT Points", "(click and drag)" },
        { "DRAG Cage Point", "(dbl.click to reset)" }, { "SELECT Block", "(dbl.click to Select all)" },
        { "GLOBAL MOVE", "(click and drag)" },         { "Drag to select MODE", "" },
        { "VERTICAL MODE", "(Left/Right for ANGLE)" }, { "HORIZONTAL MOVE", "(click and drag)" },
        { "MOVE block", "(SHIFT=UNSNAP)" },            { "COPY block", "(SHIFT=UNSNAP)" },
        { "RESELECT Left", "(SHIFT=UNSNAP)" },         { "REPEAT Left", "(SHIFT=UNSNAP)" },
        { "EXPAND Left", "(SHIFT=UNSNAP)" },           { "RESELECT Right", "(SHIFT=UNSNAP)" },
        { "REPEAT Right", "(SHIFT=UNSNAP)" },          { "EXPAND Right", "(SHIFT=UNSNAP)" },
        { "Set START", "SHIFT/dbl.click Menu" },       { "MOUSEWHEEL ZOOM", "Mousewheel to Zoom" }
    };
    if (code < 0 || code > 21)
        return {};
    return TRANS (table[code].title) + "\n" + TRANS (table[code].hint);
}

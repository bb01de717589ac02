#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SG;
class POST_COMMAND;
class KALB_SG_EDITOR_CURVE_EDIT;

// The command logic of the shape editor frame that works on the canvas's editing state, the
// shape files and the engine queue: copy and paste through "Clipboard.xml", the canvas's own
// undo and redo, sending the edited shape, saving the morph set and the Shift-optimise pass.
// What only the drawn canvas holds (its range highlight, shape-changed flag and nothing-to-undo
// flash) the frame sets from the results.

/// The range that copy and paste act on: the block range while the block selection is on and not
/// (0, 0), else 0..1; `a` is the smaller end.
void ShapeEditorFrame_edit_range (const KALB_SG_EDITOR_CURVE_EDIT& canvas, float& a, float& b);

/// "Clipboard.xml" in the shapes folder.
juce::File ShapeEditorFrame_clipboard_file();

/// Copy (5039): the part of the canvas's shape within the edit range goes to the clipboard as a
/// shape of a generator with `sg`'s settings. False for an empty range or part; the canvas then
/// highlights nothing. Write failures stay silent, as the Part has it; the result tells them.
bool ShapeEditorFrame_copy (KALB_SG_EDITOR_CURVE_EDIT& canvas, const SG& sg);

enum ShapeEditorPasteResult
{
    SHAPE_EDITOR_PASTE_NOTHING = 0,    ///< no clipboard file, or an empty range
    SHAPE_EDITOR_PASTE_DONE = 1,       ///< pasted as one undo step (5046 and 5005 posted)
    SHAPE_EDITOR_PASTE_UNREADABLE = 2  ///< a clipboard file that does not read as a shape
};

/// Paste (5040): the clipboard's shape replaces the edit range of the canvas's shape. The range is
/// tested before the undo copy is stored, so an empty range leaves the history as it was.
ShapeEditorPasteResult ShapeEditorFrame_paste (KALB_SG_EDITOR_CURVE_EDIT& canvas);

/// Shows the paste failure box ("Paste" / "The shape clipboard could not be read.").
void ShapeEditorFrame_report_unreadable_clipboard();

enum ShapeEditorUndoResult
{
    SHAPE_EDITOR_UNDO_STEPPED = 0,      ///< a shape came back (5005 posted; 5095 in block mode)
    SHAPE_EDITOR_UNDO_NOTHING = 1,      ///< nothing to step to: the canvas flashes
    SHAPE_EDITOR_UNDO_ASK_GLOBAL = 2    ///< nothing local, but the engine holds an all-shapes step
};

/// Undo (5045) on the canvas's history; at an empty history `global_undo_available` decides
/// between the flash and the all-shapes question.
ShapeEditorUndoResult ShapeEditorFrame_undo (KALB_SG_EDITOR_CURVE_EDIT& canvas, bool global_undo_available);

/// Redo (5048); there is no all-shapes redo. True when a shape came back.
bool ShapeEditorFrame_redo (KALB_SG_EDITOR_CURVE_EDIT& canvas);

/// Asks "Undo Last Action on Multiple Shapes?" through the editor's services; on OK, with `frame`
/// still alive, posts kCommandShapesRestore (i0 = 1) for the generator `current_sg` gives then.
void ShapeEditorFrame_ask_global_undo (juce::Component& frame, POST_COMMAND& queue, std::function<const SG*()> current_sg);

/// Send shape (5004, 5005): posts kCommandShapeSend with the selected shape index of `sg` and a stored copy
/// of the canvas's shape. Returns the index sent (the frame keeps it and marks the morph refresh due).
int ShapeEditorFrame_send_shape (POST_COMMAND& queue, const SG& sg, const KALB_SG_EDITOR_CURVE_EDIT& canvas);

/// Save all shapes (5057) as a new set in the kind folder of `sg`. False when a file could not be
/// written; `folder` then names the folder for the box.
bool ShapeEditorFrame_save_morph (SG& sg, juce::String& folder);

/// Shows the save failure box ("Save Morph" / "The shapes could not be saved in " + folder).
void ShapeEditorFrame_report_save_failure (const juce::String& folder);

/// Shift-optimise (5058 with Shift): every shape goes through the clipboard file and back, and is
/// posted as kCommandShapeReplace with the grid X count read once. Returns the number of records posted.
int ShapeEditorFrame_shift_optimise (POST_COMMAND& queue, SG& sg);

/// The canvas's hover help for code 0..21: title, "\n", hint; empty for any other code.
juce::String ShapeEditorFrame_hover_help (int code);

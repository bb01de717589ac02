#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SG;
class POST_COMMAND;

// The command logic of the shape editor's properties panel and library strip, apart from their
// components: what each message posts to the engine and writes into the editor's copy of the
// shape generator. Every record goes through the caller's own queue.

/// The selected shape of `sg`: 0 with no shapes or one, or a shape-select value at or below 0 (NaN
/// included); the last with one at or above 1; else floor((v + 0.5 / (n - 1)) (n - 1)), clamped.
int ShapeEditor_selected_index (const SG* sg);

/// The snap grid count one step up or down from `g`: 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64,
/// wrapping at the ends; by 1 with `fine` (Shift held), still wrapping.
int ShapeEditorGrid_step (int g, bool up, bool fine);

/// Grid X (`x_axis`) or grid Y becomes `value` in `sg` and is posted (kCommandGridX or kCommandGridY); with
/// the grid link on the other axis follows and is posted after it. Returns the value.
int ShapeEditorPanel_set_grid (POST_COMMAND& queue, SG& sg, bool x_axis, int value);

/// The grid link switched on or off (kCommandGridLink; switched on, grid Y takes grid X and kCommandGridY
/// follows).
void ShapeEditorPanel_set_grid_link (POST_COMMAND& queue, SG& sg, bool on);

/// The engine's pencil mode of tool button 0..5 (point, line, step, decay, attack, block):
/// 0, 1, 4, 2, 3, 5; -1 for any other button.
int ShapeEditorPanel_pencil_mode_of_button (int button);

/// The tool button of a stored pencil mode 0..5, the inverse of the above; -1 outside.
int ShapeEditorPanel_button_of_pencil_mode (int mode);

/// Add a shape with the mouse buttons and modifiers held at the add button: kCommandShapeStripFull (ids -1)
/// when the strip already holds `strip_count` >= 10 thumbnails; else kCommandShapeAdd after the selected
/// shape, f0 = 0 (left button: a copy) or 1, 1.5, 2 (right button: a flat shape at height 0, 0.5 (Alt), 1
/// (Shift)); nothing with no button held. Returns whether kCommandShapeAdd was posted (the panel then tells
/// the frame with 5102).
bool ShapeEditorPanel_add_shape (POST_COMMAND& queue, const SG& sg, int strip_count, juce::ModifierKeys held);

/// One delete record (kCommandShapeDelete): the shape index and whether the engine stores an all-shapes undo
/// step first.
struct ShapeEditorDeleteRecord
{
    int index = 0;
    int undo_step = 0;
};

/// The delete menu's items.
enum ShapeEditorDeleteItem
{
    SHAPE_EDITOR_DELETE_BEFORE = 1,
    SHAPE_EDITOR_DELETE_OTHERS = 2,
    SHAPE_EDITOR_DELETE_AFTER = 3
};

/// The kCommandShapeDelete records of a delete menu item for the chosen shape k of t: the shapes before, the
/// others or the shapes after it. The first record of every batch stores the undo step. Empty for
/// an item that deletes nothing or a k outside 0..t - 1.
std::vector<ShapeEditorDeleteRecord> ShapeEditorPanel_delete_batch (int item, int k, int t);

/// The title and question of a delete menu item's OK/Cancel box.
void ShapeEditorPanel_delete_question (int item, int k, int t, juce::String& title, juce::String& text);

/// The delete menu of the strip (right click on thumbnail k of t): selects k (kCommandShapeSelect), then,
/// with t >= 2, shows the menu and the item's box through the editor's services. `owner` is the component
/// that asked (the panel or library) and `queue` its own queue; `current_sg` gives the owner's shape
/// generator copy at answer time. When the owner is gone, or its copy is another generator's or no longer has
/// t shapes, nothing more is posted.
void ShapeEditorPanel_delete_menu (juce::Component& owner, POST_COMMAND& queue, const SG& sg, int k, int t,
                                   std::function<const SG*()> current_sg);

/// Posts the records of a delete batch through `queue` for `sg`.
void ShapeEditorPanel_post_deletes (POST_COMMAND& queue, const SG& sg, const std::vector<ShapeEditorDeleteRecord>& batch);

/// True when `order` holds every index 0..count - 1 once.
bool ShapeEditor_is_permutation (const std::vector<int>& order, int count);

/// A reorder of the strip (kCommandShapesReorder): posted only with at least 2 entries that form a complete
/// permutation of the shape count of `sg`. Returns whether it was posted.
bool ShapeEditorPanel_reorder (POST_COMMAND& queue, const SG& sg, const std::vector<int>& order);

/// Selecting strip position k of `strip_count` (kCommandShapeSelect); out-of-range positions post nothing.
bool ShapeEditorPanel_select (POST_COMMAND& queue, const SG& sg, int k, int strip_count);

/// The close button of a strip thumbnail: the highest marked position of `marks` is deleted
/// (kCommandShapeDelete, i1 = 1 when the engine is to store an undo step of all shapes first) when the strip
/// holds at least 2. Returns the position or -1.
int ShapeEditorPanel_delete_marked (POST_COMMAND& queue, const SG& sg, const std::vector<bool>& marks, bool undoStep);

/// A thumbnail's new rate (kCommandShapeRate, first flag false, f0 = rate, i0 = the thumbnail's position).
void ShapeEditorPanel_post_rate (POST_COMMAND& queue, const SG& sg, int position, float rate);

/// The help panel's two lines of tool button 0..30 ("" for others), with "(CTRL)" for the command
/// modifier.
juce::String ShapeEditorPanel_button_help (int button);

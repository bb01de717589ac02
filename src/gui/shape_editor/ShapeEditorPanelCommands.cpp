/*
 * Turns panel and strip actions into engine records, posted through the caller's queue with the
 * four ids of the edited generator; the strip-full notice carries -1 for each id instead. The grid
 * functions also write the editor's copy, while adding, deleting, selecting, reordering and rating
 * leave it untouched. The delete menu is the longest path: it posts a selection, asks twice and
 * then posts a batch whose records depend on their order. The index, grid-step, button-mode and
 * permutation helpers only calculate and touch no queue.
 */
#include "gui/shape_editor/ShapeEditorPanelCommands.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace shape_editor_panel
{
// Must stay ascending: stepping up takes the first larger entry and stepping down scans from the
// end for the first smaller one. ShapeEditorGrid_step also writes the end values 2 and 64 as
// literals.
constexpr int kGridSteps[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };

/// A record for the edited shape generator: first flag set, its four ids, the given values.
void post (POST_COMMAND& queue, const SG& sg, int code, int i0 = 0, int i1 = 0, float f0 = 0.0f,
           COMMAND_PAYLOAD payload = nullptr, bool sender = true)
{
    // Read without a null test, so a caller must pass a generator that has its data.
    const auto& d = *sg.data;
    queue.___POST (sender, code, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, f0, 0.0f, 0.0f, i0, i1, 0, payload, nullptr);
}
} // namespace shape_editor_panel

int ShapeEditor_selected_index (const SG* sg)
{
    if (sg == nullptr || sg->data == nullptr)
        return 0;
    const int n = (int) sg->SG_LFO_SHAPE.size();
    const float v = sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH];
    // Written so that NaN gives 0 and never reaches the cast.
    if (n <= 1 || ! (v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return n - 1;
    // Adding half a step before the floor picks the nearest shape. With n = 5 and v = 0.4 this is
    // floor ((0.4 + 0.125) * 4) = floor (2.1) = 2, the shape at 0.5.
    const double scaled = std::floor (((double) v + 0.5 / (n - 1)) * (n - 1));
    return juce::jlimit (0, n - 1, (int) scaled);
}

int ShapeEditorGrid_step (int g, bool up, bool fine)
{
    if (up)
    {
        if (g >= 64)
            return 2;
        if (fine)
            return std::max (2, g + 1);
        // A count below the list's second entry (a stored 0 or 1) steps to 3, as from 2.
        if (g < 3)
            return 3;
        for (int s : shape_editor_panel::kGridSteps)
            if (s > g)
                return s;
        return 2;
    }
    // Both 2 and anything below it wrap to 64 here, with or without fine. From 5 a coarse step
    // gives 4 going down and 6 going up; a stored 100 comes back into range as 64 going down and 2
    // going up.
    if (g < 3)
        return 64;
    if (fine)
        return std::min (64, g - 1);
    for (int i = (int) std::size (shape_editor_panel::kGridSteps) - 1; i >= 0; --i)
        if (shape_editor_panel::kGridSteps[i] < g)
            return shape_editor_panel::kGridSteps[i];
    return 64;
}

int ShapeEditorPanel_set_grid (POST_COMMAND& queue, SG& sg, bool x_axis, int value)
{
    auto& d = *sg.data;
    (x_axis ? d.SG_GRID_X : d.SG_GRID_Y) = value;
    shape_editor_panel::post (queue, sg, x_axis ? kCommandGridX : kCommandGridY, value);
    // The other axis is written and posted directly rather than by a recursive call, which would
    // find the link still on and never end.
    if (d.SG_GRID_XY_LINK != 0)
    {
        (x_axis ? d.SG_GRID_Y : d.SG_GRID_X) = value;
        shape_editor_panel::post (queue, sg, x_axis ? kCommandGridY : kCommandGridX, value);
    }
    return value;
}

void ShapeEditorPanel_set_grid_link (POST_COMMAND& queue, SG& sg, bool on)
{
    sg.data->SG_GRID_XY_LINK = on ? 1 : 0;
    shape_editor_panel::post (queue, sg, kCommandGridLink, on ? 1 : 0);
    if (on)
    {
        sg.data->SG_GRID_Y = sg.data->SG_GRID_X;
        shape_editor_panel::post (queue, sg, kCommandGridY, sg.data->SG_GRID_X);
    }
}

int ShapeEditorPanel_pencil_mode_of_button (int button)
{
    // This table and the one in ShapeEditorPanel_button_of_pencil_mode must change together:
    // button 2 gives mode 4 here, and mode 4 gives button 2 there.
    constexpr int modes[] = { 0, 1, 4, 2, 3, 5 };
    return button >= 0 && button < 6 ? modes[button] : -1;
}

int ShapeEditorPanel_button_of_pencil_mode (int mode)
{
    constexpr int buttons[] = { 0, 1, 3, 4, 2, 5 };
    return mode >= 0 && mode < 6 ? buttons[mode] : -1;
}

bool ShapeEditorPanel_add_shape (POST_COMMAND& queue, const SG& sg, int strip_count, juce::ModifierKeys held)
{
    // Tested before the buttons, so a full strip is reported even when no button is held.
    if (strip_count >= SG::kMaxShapes)
    {
        queue.___POST (true, kCommandShapeStripFull, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                       nullptr, nullptr);
        return false;
    }
    float f0 = 0.0f;
    // With both buttons held the left one wins, and on the right button Shift takes precedence
    // over Alt.
    if (held.isLeftButtonDown())
        f0 = 0.0f;
    else if (held.isRightButtonDown())
        f0 = held.isShiftDown() ? 2.0f : (held.isAltDown() ? 1.5f : 1.0f);
    else
        return false;
    shape_editor_panel::post (queue, sg, kCommandShapeAdd, ShapeEditor_selected_index (&sg), 0, f0);
    return true;
}

std::vector<ShapeEditorDeleteRecord> ShapeEditorPanel_delete_batch (int item, int k, int t)
{
    std::vector<ShapeEditorDeleteRecord> batch;
    if (t < 2 || k < 0 || k >= t)
        return batch;
    switch (item)
    {
        case SHAPE_EDITOR_DELETE_BEFORE:
            for (int n = 0; n < k; ++n)
                batch.push_back ({ 0, 0 });
            break;
        case SHAPE_EDITOR_DELETE_OTHERS:
            // Indices count the shapes left after the preceding deletions, so one index repeats.
            // For k = 2 and t = 5 the batch is 3, 3, 0, 0: the later shapes go first, while k + 1
            // still points just past the chosen one. Deleting from the front first would move the
            // chosen shape and make k + 1 wrong.
            for (int n = 0; n < t - 1 - k; ++n)
                batch.push_back ({ k + 1, 0 });
            for (int n = 0; n < k; ++n)
                batch.push_back ({ 0, 0 });
            break;
        case SHAPE_EDITOR_DELETE_AFTER:
            for (int n = 0; n < t - 1 - k; ++n)
                batch.push_back ({ k + 1, 0 });
            break;
        default: break;
    }
    // However the batch starts, its first deletion keeps the shapes for the all-shapes undo.
    if (! batch.empty())
        batch.front().undo_step = 1;
    return batch;
}

void ShapeEditorPanel_delete_question (int item, int k, int t, juce::String& title, juce::String& text)
{
    // The number shown has to equal the length of the batch for the same item: k before, t - 1
    // others, t - 1 - k after.
    switch (item)
    {
        case SHAPE_EDITOR_DELETE_BEFORE:
            title = TRANS ("Delete Before this shape ?");
            text = TRANS ("The ") + juce::String (k) + TRANS (" shapes before this one will be deleted.\n\n Press OK to proceed.");
            break;
        case SHAPE_EDITOR_DELETE_OTHERS:
            title = TRANS ("Delete Other shapes ?");
            text = TRANS ("The ") + juce::String (t - 1) + TRANS (" other shapes will be deleted.\n\nPress OK to proceed.");
            break;
        case SHAPE_EDITOR_DELETE_AFTER:
            title = TRANS ("Delete After this shape ?");
            text = TRANS ("The ") + juce::String (t - 1 - k) + TRANS (" shapes after this one will be deleted.\n\n Press OK to proceed.");
            break;
        default: title = text = {}; break;
    }
}

void ShapeEditorPanel_post_deletes (POST_COMMAND& queue, const SG& sg, const std::vector<ShapeEditorDeleteRecord>& batch)
{
    for (const auto& r : batch)
        shape_editor_panel::post (queue, sg, kCommandShapeDelete, r.index, r.undo_step);
}

void ShapeEditorPanel_delete_menu (juce::Component& owner, POST_COMMAND& queue, const SG& sg, int k, int t,
                                   std::function<const SG*()> current_sg)
{
    if (k < 0 || k >= t)
        return;
    // Posted before the count is tested, so a right click on a lone shape still selects it.
    shape_editor_panel::post (queue, sg, kCommandShapeSelect, k);
    if (t < 2)
        return;

    juce::PopupMenu menu;
    menu.addItem (SHAPE_EDITOR_DELETE_BEFORE, TRANS ("Delete Before..."), k > 0);
    menu.addSeparator();
    menu.addItem (SHAPE_EDITOR_DELETE_OTHERS, TRANS ("Delete Other shapes..."), true);
    menu.addSeparator();
    menu.addItem (SHAPE_EDITOR_DELETE_AFTER, TRANS ("Delete After..."), k < t - 1);

    // The engine's posts keep arriving while the menu and the box are open (a rebind replaces the
    // generator copy and rebuilds the strip) and the host may close the editor: the answer acts
    // only on a live owner whose copy is still the same generator with t shapes, read again then.
    const juce::Component::SafePointer<juce::Component> alive (&owner);
    auto* queue_ptr = &queue;
    // The ids are copied because sg may have been replaced by the time an answer arrives.
    const int ids[4] = { sg.data->ID_RK, sg.data->ID_LV, sg.data->ID_FX, sg.data->ID_SG };
    auto live_sg = [alive, current_sg, t, ids]() -> const SG* {
        const SG* now = alive != nullptr && current_sg ? current_sg() : nullptr;
        // The count is capped at kMaxShapes before the comparison, so t has to be the capped strip
        // count. A generator whose count changed is refused, because k and the batch were worked
        // out for t shapes.
        if (now == nullptr || now->data == nullptr || std::min ((int) now->SG_LFO_SHAPE.size(), SG::kMaxShapes) != t)
            return nullptr;
        const auto& d = *now->data;
        return d.ID_RK == ids[0] && d.ID_LV == ids[1] && d.ID_FX == ids[2] && d.ID_SG == ids[3] ? now : nullptr;
    };
    // The check runs after the menu and again after the box, since the generator can change during
    // either. The queue is held as a bare pointer and used only once live_sg has found the owner
    // alive. The records take their ids from the generator read at that moment.
    KALB_GUI_SERVICES::get().show_menu (menu, &owner, 0, [queue_ptr, k, t, live_sg] (int item) {
        if (item < SHAPE_EDITOR_DELETE_BEFORE || item > SHAPE_EDITOR_DELETE_AFTER || live_sg() == nullptr)
            return;
        auto batch = ShapeEditorPanel_delete_batch (item, k, t);
        if (batch.empty())
            return;
        juce::String title, text;
        ShapeEditorPanel_delete_question (item, k, t, title, text);
        KALB_GUI_SERVICES::get().ask_ok_cancel (title, text, [queue_ptr, batch, live_sg] (bool ok) {
            if (const SG* now = ok ? live_sg() : nullptr)
                ShapeEditorPanel_post_deletes (*queue_ptr, *now, batch);
        });
    });
}

bool ShapeEditor_is_permutation (const std::vector<int>& order, int count)
{
    if (count < 0 || (int) order.size() != count)
        return false;
    std::vector<bool> seen ((size_t) count, false);
    // With the size already equal to count, being in range and free of repeats is enough to prove
    // that no index is left out. { 0, 2, 2 } fails at the second 2.
    for (int v : order)
    {
        if (v < 0 || v >= count || seen[(size_t) v])
            return false;
        seen[(size_t) v] = true;
    }
    return true;
}

bool ShapeEditorPanel_reorder (POST_COMMAND& queue, const SG& sg, const std::vector<int>& order)
{
    const int count = (int) sg.SG_LFO_SHAPE.size();
    if (order.size() < 2 || ! ShapeEditor_is_permutation (order, count))
        return false;
    // The record gets its own heap copy, so it does not depend on the caller's vector. The array
    // is handed on as the payload and must not be freed here; i0 carries its length.
    auto* payload = new int32_t[order.size()];
    for (size_t i = 0; i < order.size(); ++i)
        payload[i] = order[i];
    shape_editor_panel::post (queue, sg, kCommandShapesReorder, count, 0, 0.0f,
                              COMMAND_POST_owned_array (payload));
    return true;
}

bool ShapeEditorPanel_select (POST_COMMAND& queue, const SG& sg, int k, int strip_count)
{
    if (k < 0 || k >= strip_count)
        return false;
    shape_editor_panel::post (queue, sg, kCommandShapeSelect, k);
    return true;
}

int ShapeEditorPanel_delete_marked (POST_COMMAND& queue, const SG& sg, const std::vector<bool>& marks, bool undoStep)
{
    if (marks.size() < 2)
        return -1;
    // Only one shape is deleted per call, however many are marked: marks on 0 and 2 delete 2. The
    // result stays -1 when nothing is marked.
    int highest = -1;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i])
            highest = (int) i;
    if (highest >= 0)
        shape_editor_panel::post (queue, sg, kCommandShapeDelete, highest, undoStep ? 1 : 0);
    return highest;
}

void ShapeEditorPanel_post_rate (POST_COMMAND& queue, const SG& sg, int position, float rate)
{
    // The null payload is spelled out only to reach the last parameter, which turns the first flag
    // off.
    shape_editor_panel::post (queue, sg, kCommandShapeRate, position, 0, rate, nullptr, false);
}

juce::String ShapeEditorPanel_button_help (int button)
{
    // The position in the table is the button number, so 6 is SNAP TO GRID. A new entry must keep
    // this order and raise both the array size and the upper bound tested below.
    struct Help { const char* title; const char* hint; };
    static const Help table[31] = {
        { "POINT EDITOR", "(RIGHTCLICK on screen)" }, { "LINE PENCIL", "(CTRL)" }, { "STEP PENCIL", "(ALT)" },
        { "DECAY PENCIL", "" }, { "ATTACK PENCIL", "" }, { "SELECT - BLOCK EDITOR", "(RIGHTCLICK on screen)" },
        { "SNAP TO GRID", "(SHIFT)" }, { "SNAP GRID X", "Left=Down / Right=Up / Shift=fine" },
        { "X & Y GRID LINK", "" }, { "SNAP GRID Y", "Left=Down / Right=Up / Shift=fine" },
        { "MORPH MODE", "(Off / Smooth / Linear)" }, { "RANDOM RE-ORDER", "(STEP RANDOM KEEP)" },
        { "RANDOM CURVE", "(STEP RANDOM FEW)" }, { "RANDOM SEQUENCE", "(STEP RANDOM MORE)" },
        { "RANDOMIZE", "(STEP RANDOM FULL)" }, { "SMOOTH", "" }, { "NORMALIZE", "" }, { "DOUBLE", "" },
        { "MIRROR", "" }, { "SIMPLIFY / ALT=ALL", "SHIFT=CHOP ON GRID X" },
        { "OPTIMIZE MORPHS", "SHIFT=GRID / ALT=ALL POINTS" }, { "ROLL POINTS LEFT", "SHIFT=ROLL ON GRID" },
        { "ROLL POINTS RIGHT", "SHIFT=ROLL ON GRID" }, { "FLIP VERTICAL", "" }, { "FLIP HORIZONTAL", "" },
        { "COPY", "" }, { "PASTE", "(can paste from other VEXO)" }, { "LOAD MORPH", "" }, { "SAVE MORPH", "" },
        { "UNDO", "" }, { "REDO", "" }
    };
    if (button < 0 || button > 30)
        return {};
    return TRANS (table[button].title) + TRANS ("\n") + TRANS (table[button].hint);
}

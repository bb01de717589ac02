// The shape editor's commands: opening, preview and closing of the shape editor, shape selection,
// and the edits of a shape generator's shape list.

#include "shell/KALBAudioProcessor.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/SG_ShapeList.h"
#include "modulation/ShapeChopOptimize.h"
#include "modulation/ShapeImport.h"

#include <algorithm>

namespace
{
// Grid steps a pasted shape may be chopped on.
constexpr int kMaxGridSteps = 256;

// The editor's shape as the import checks pass it: every value checked as if read from a file.
// False for a shape without segments or with more than a preset can hold.
bool editor_shape_checked (const KALB_SHAPE_Store* payload, KALB_SHAPE_Store& checked)
{
    // The test comes before anything is written, so a refused shape leaves `checked` as the caller
    // passed it.
    if (payload == nullptr || payload->segments.empty() || payload->segments.size() > (size_t) SG::kMaxSegments)
        return false;
    // push_segment appends, so segments left in `checked` from earlier use would otherwise stay in
    // front of the new ones.
    checked.clear_segments();
    for (const auto* s : payload->segments)
        checked.push_segment (shape_import::checked_segment (s->x1, s->y1, s->xc, s->yc, s->x2, s->y2));
    // Start and speed go through their own checks like the segment points; the linked flag is
    // copied as it is.
    checked.linked = payload->linked;
    checked.start = shape_import::checked_start (payload->start);
    checked.speed = shape_import::checked_speed (payload->speed);
    return true;
}

// The digit 1..8 after `tag` in a final label (first match in the order 1..8, ignoring case), or 0.
int morph_menu_digit (const SG* node, const char* tag)
{
    // A null node gives 0, which morph_source_of turns into -1, so callers can chain the two
    // without a test of their own.
    if (node == nullptr)
        return 0;
    const juce::String label = juce::String::fromUTF8 (node->data->SG_FINAL_LABEL);
    const juce::String translated = TRANS (tag);
    // The digit is looked for directly behind the tag, so a label with "MORPHMENUDST3" gives 3.
    // The lowest matching digit wins, wherever it stands in the label.
    for (int k = 1; k <= 8; ++k)
        if (label.containsIgnoreCase (translated + juce::String (k)))
            return k;
    return 0;
}

// The number after "MORPHMENUDST" up to the next ":" (0 when there is none).
int morph_menu_number (const SG* node)
{
    // Unlike morph_menu_digit this reads the whole number behind the tag, so it can exceed 8 and
    // the caller has to check the range. "MORPHMENUDST3:" gives 3. The node must not be null here.
    const juce::String label = juce::String::fromUTF8 (node->data->SG_FINAL_LABEL);
    const juce::String tag = TRANS ("MORPHMENUDST");
    const int at = label.indexOfIgnoreCase (tag);
    if (at < 0)
        return 0;
    return label.substring (at + tag.length()).upToFirstOccurrenceOf (":", false, false).getIntValue();
}

// Position in the master list of the first master whose label carries "MORPHMENUSRC" and k, or -1.
int morph_source_of (Engine_FX_Chain* root, int k)
{
    // k is the digit taken from a node's label, where 0 means that the node names no source.
    if (root == nullptr || k <= 0)
        return -1;
    const juce::String tag = TRANS ("MORPHMENUSRC") + juce::String (k);
    const auto& masters = *root->MASTER_SG_LIST;
    // Null entries are skipped but still counted, because the result is also used as the index of
    // the host's shape morph parameter. With a null at 0 and the match at 1 the answer is 1.
    for (size_t p = 0; p < masters.size(); ++p)
        if (masters[p] != nullptr && juce::String::fromUTF8 (masters[p]->data->SG_FINAL_LABEL).containsIgnoreCase (tag))
            return (int) p;
    return -1;
}

// The first master that is not excluded and whose label carries the chaos button tag.
SG* chaos_button (Engine_FX_Chain* root)
{
    // This search respects case, whereas the morph menu tags are found in either case.
    const juce::String tag = TRANS (":ISCHAOSBUTTON:");
    for (auto* master : *root->MASTER_SG_LIST)
        if (master != nullptr && ! master->data->excluded
            && juce::String::fromUTF8 (master->data->SG_FINAL_LABEL).contains (tag))
            return master;
    return nullptr;
}

// Sets both change flags on the nodes of SG_LIST; the entries of MASTER_SG_LIST are not walked
// here. A null root is accepted, so callers need no test for it.
void mark_all_changed (Engine_FX_Chain* root)
{
    if (root == nullptr)
        return;
    for (auto* node : *root->SG_LIST)
        if (node != nullptr)
            node->data->changed = node->data->morph_changed = true;
}

// What the chop optimisation tells the processor when it is done.
class ChopHost : public ChopOptimizeHost
{
public:
    // Keeps only a reference to the processor. The command creates this object on its stack for
    // one optimisation call, so a pointer to it must not be kept after that call returns.
    explicit ChopHost (KALBAudioProcessor& p) : processor (p) {}
    void Update_Morph_TRANSFORMED() override
    {
        // The root chain is looked up at the time of the call rather than stored, and the update
        // is left out when there is none.
        if (processor.root_chain != nullptr)
            processor.root_chain->Update_Morph_TRANSFORMED();
    }
    void GUI_Update_ALL_Editor (SG* sg) override { processor.GUI_Update_ALL_Editor (sg); }

private:
    KALBAudioProcessor& processor;
};

// Frees the shapes and empties the list, so no dangling pointers stay behind. The list owns its
// shapes, and each pointer may stand in it only once.
void delete_shapes (std::vector<KALB_SHAPE_Store*>& shapes)
{
    for (auto* s : shapes)
        delete s;
    shapes.clear();
}
} // namespace

// Records which generator the editor shows and remembers the morph value its source has now, so
// that closing can put it back. The pencil mode is left alone on purpose: the open command resets
// it itself, while a reopened window has to keep it. The root chain must exist.
void KALBAudioProcessor::open_shape_editor_on (SG* node, int rack, int level, int generator)
{
    shape_editor_open = true;
    shape_editor_reopen = false;
    knob_feed_blocked = false;
    shape_editor_rack = rack;
    shape_editor_level = level;
    shape_editor_generator = generator;
    // -1 stands for no remembered value; it is replaced only when the node's label leads to a
    // master, for example "MORPHMENUDST2" to the first master with "MORPHMENUSRC2".
    morph_source_value = -1.0f;
    const int source = morph_source_of (root_chain, morph_menu_digit (node, "MORPHMENUDST"));
    if (source >= 0)
    {
        morph_source_index = source;
        morph_source_value = root_chain->get_HOST_PARAM_shape_morph (source);
    }
    root_chain->Enable_SG_EDITOR_SGC_Prop (true, shape_editor_rack, shape_editor_level, shape_editor_generator);
}

// Closes the editor through the ordinary close command, then notes its place so that
// show_open_shape_editor can open it again with the next window.
void KALBAudioProcessor::close_shape_editor_with_window()
{
    if (! shape_editor_open)
        return;
    // The close command sets these three members to -1, so they are copied first.
    const int rack = shape_editor_rack, level = shape_editor_level, generator = shape_editor_generator;
    COMMAND_POST close;
    close.code = kCommandShapeEditorClose;
    COMMAND_execute_shape_editor_command (close);
    // This has to follow the command, which clears the flag because it treats every close as one
    // made by the user.
    shape_editor_reopen = true;
    shape_editor_reopen_rack = rack;
    shape_editor_reopen_level = level;
    shape_editor_reopen_generator = generator;
}

// Brings a new window up to date. An editor that is still open is only refreshed; one that was
// closed along with its window is opened again first. With neither, nothing happens.
void KALBAudioProcessor::show_open_shape_editor()
{
    const bool reopen = ! shape_editor_open && shape_editor_reopen;
    // The request is used up before the early returns, so it is not tried again later if the node
    // can't be found this time.
    shape_editor_reopen = false;
    if (root_chain == nullptr || (! shape_editor_open && ! reopen))
        return;
    // The editor's place is rack, level and generator, which go into id0, id1 and id3; id2 keeps
    // its default.
    COMMAND_POST target;
    target.id0 = reopen ? shape_editor_reopen_rack : shape_editor_rack;
    target.id1 = reopen ? shape_editor_reopen_level : shape_editor_level;
    target.id3 = reopen ? shape_editor_reopen_generator : shape_editor_generator;
    SG* node = COMMAND_find_SG (target);
    if (node == nullptr)
        return;

    // The pencil the shape editor had stays the node's (a new opening would reset it).
    const int pencil = node->data->SG_PENCIL_MODE;
    // This also fills the shape_editor_ members, which are still -1 after the close and which the
    // update below reads.
    if (reopen)
        open_shape_editor_on (node, target.id0, target.id1, target.id3);
    COMMAND_refresh_morph (node);
    GUI_Update_ALL_Editor (node);
    mark_all_changed (root_chain);
    root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level, shape_editor_generator,
                                                    true);
    GUI_Update_editor_set_shape_from_int (node, SG_get_selected_shape (node));
    // Tested against the value read before the refresh calls, so the post depends on the mode the
    // node had on entry.
    if (pencil == 5)
        ___POST (false, kPostPencilMode, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
}

// Handles closing and the library command first, because they work on the node the editor already
// shows. The other codes look up their node by the record's ids and do nothing when it is missing.
void KALBAudioProcessor::COMMAND_execute_shape_editor_command (COMMAND_POST& record)
{
    record.pending = false;
    const int code = record.code;

    // Closing needs no ids in the record: close_shape_editor_with_window sends a record with only
    // the code set.
    if (code == kCommandShapeEditorClose)
    {
        // The user closed the shape editor: the next window does not open it again.
        shape_editor_reopen = false;
        if (! shape_editor_open)
            return;
        if (SG* node = COMMAND_find_target_SG())
        {
            SG_DATA& d = *node->data;
            // Decides what the host's morph parameter holds after closing. With the chaos button
            // on (output above 0.5) it gets back the value from the opening. Otherwise it moves to
            // the position of the selected shape, unless the label's number is 1..8 and that
            // counter is not zero; then it stays untouched. For example number 3 looks at counter
            // 2.
            if (morph_source_index >= 0)
            {
                const SG* chaos = chaos_button (root_chain);
                const int n = morph_menu_number (node);
                if (chaos != nullptr && chaos->data->SG_GUI_POS_CURRENT_OUT > 0.5f)
                    COMMAND_set_host_morph_value (morph_source_index, morph_source_value);
                else if (! (n >= 1 && n <= 8 && root_chain->morph_source_counters[n - 1] != 0))
                {
                    // A list of one shape or none has no range to place a shape in, so the
                    // position is 0 without asking SG_position_of_shape.
                    const int count = (int) node->SG_LFO_SHAPE.size();
                    const float position = count <= 1 ? 0.0f
                                                       : SG_position_of_shape (SG_get_selected_shape (node), count);
                    COMMAND_set_host_morph_value (morph_source_index, position);
                }
            }
            morph_source_value = -1.0f;
            morph_source_index = -1;

            // The values last held by the editor become the node's input, output and follow values
            // together, so the three agree when the editor lets go of the ports.
            for (int p = 0; p < SG_PORT_COUNT; ++p)
                d.SGC_GUI_CURRENT_IN[p] = d.SGC_GUI_CURRENT_OUT[p] = d.SGC_GUI_FOLLOW_OUT[p] =
                    root_chain->editor_update->port_values[p];
            d.morph_changed = true;

            // Must come after the loop above, which has just written the editor's value to the
            // morph port; in these modes the host parameter replaces it.
            if (d.SG_MODE < 2)
            {
                const int source = morph_source_of (root_chain, morph_menu_digit (node, "MORPHMENUDST"));
                if (source >= 0)
                    d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = root_chain->get_HOST_PARAM_shape_morph (source);
            }
        }

        shape_editor_open = false;
        shape_editor_rack = shape_editor_level = shape_editor_generator = -1;
        knob_feed_blocked = false;
        if (root_chain != nullptr)
        {
            // `shown` points into the root chain itself, so the evaluators have to restore their
            // values before the three entries are set to -1 below.
            const int* shown = root_chain->shape_editor_node;
            if (root_chain->SG_PROC_LIST != nullptr)
                for (auto* evaluator : *root_chain->SG_PROC_LIST)
                    if (evaluator != nullptr)
                        evaluator->SG_Process_Restore_Value_From_Fake (root_chain->SG_LIST, shown[0], shown[1], shown[2],
                                                                       root_chain->evaluator_pool);
            root_chain->shape_editor_open = false;
            root_chain->shape_editor_node[0] = root_chain->shape_editor_node[1] = root_chain->shape_editor_node[2] = -1;
            ___POST (false, kPostShapeEditorClose, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        }
        // Tells the host that saved state changed although no parameter may have moved.
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
        ___POST (false, kPostGlobalUndoState, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        return;
    }

    // Works on the node the editor shows, so the ids in the record are not read.
    if (code == kCommandShapeLibraryLeft)
    {
        SG* node = COMMAND_find_target_SG();
        if (node == nullptr)
            return;
        root_chain->Enable_SG_EDITOR_SGC_Prop (true, shape_editor_rack, shape_editor_level, shape_editor_generator);
        node->data->SG_PENCIL_MODE = 0;
        COMMAND_refresh_morph (node);
        GUI_Update_ALL_Editor (node);
        mark_all_changed (root_chain);
        root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level, shape_editor_generator,
                                                        true);
        return;
    }

    SG* node = COMMAND_find_SG (record);
    if (node == nullptr)
        return;
    SG_DATA& d = *node->data;
    auto& shapes = node->SG_LFO_SHAPE;
    // Counts the shapes before the edit and is not updated, while `shapes` is a reference to the
    // live list. After an append the count is therefore n + 1, after a delete n - 1.
    const int n = (int) shapes.size();
    // What the payload is depends on the code, so this pointer is valid only in the cases that
    // take a single shape. The shape set and reorder cases cast record.payload themselves.
    auto* payloadShape = static_cast<KALB_SHAPE_Store*> (record.payload);

    // A range test on the command codes: a code added between these two sets the flag as well.
    if (code >= kCommandMorphShapeAdd && code <= kCommandMorphShapesReverse)
        shape_edit_flag = true;

    switch (code)
    {
        case kCommandShapeEditorOpen:
        {
            // Resets the pencil after opening, which show_open_shape_editor avoids by calling
            // open_shape_editor_on directly.
            open_shape_editor_on (node, record.id0, record.id1, record.id3);
            d.SG_PENCIL_MODE = 0;
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level,
                                                            shape_editor_generator, false);
            GUI_Update_editor_set_shape_from_int (node, SG_get_selected_shape (node));
            break;
        }

        case kCommandMorphRefresh:
            COMMAND_refresh_morph (node);
            // The post carries a new copy of the node made after the refresh, rather than a
            // pointer to the live node.
            ___POST (false, kPostShapeEditorRefreshed, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0,
                     0, 0, 0, COMMAND_POST_owned (new SG (node)),
                     nullptr);
            break;

        case kCommandShapeSelect:
            if (record.i0 < 0)
                break;
            GUI_Update_editor_set_shape_from_int (node, record.i0);
            mark_all_changed (root_chain);
            root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level,
                                                            shape_editor_generator, true);
            break;

        case kCommandPortValueUp:
            if (record.i0 >= 0 && record.i0 < SG_PORT_COUNT)
                root_chain->SG_EDITOR_SGC_Set_Value_from_GUI_UP (node, record.i0, record.f0);
            break;

        case kCommandMorphShapeAdd:
        {
            if (payloadShape == nullptr || n >= SG::kMaxShapes)
                break;
            shapes.push_back (payloadShape);
            // The list has taken over the payload itself, so the record must no longer free it.
            record.payload = nullptr;
            // The new shape goes after position i0 (after the first shape for a negative one).
            const int k = record.i0 < 0 ? std::min (1, n) : std::min (record.i0, n - 1) + 1;
            // The new shape sits last, at index n, and is moved to k. With n = 3, i0 = 1 gives k =
            // 2, i0 = 9 gives k = 3 (the end) and i0 = -1 gives k = 1. In an empty list k is 0.
            const auto order = SG_order_moving_last_to (k, n + 1);
            GUI_Update_reorder_shapes (node, order.data(), (int) order.size());
            // The morph port follows the new shape, so the position is worked out with the grown
            // count n + 1.
            d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = SG_position_of_shape (k, n + 1);
            COMMAND_refresh_morph (node);
            break;
        }

        case kCommandMorphShapeDelete:
            // The last remaining shape can't be deleted.
            if (n <= 1)
                break;
            {
                // An index outside the list is limited rather than refused: with n = 3, i0 = 7
                // deletes shape 2. kCommandShapeDelete ignores such an index instead.
                const int index = juce::jlimit (0, n - 1, record.i0);
                delete shapes[(size_t) index];
                shapes.erase (shapes.begin() + index);
            }
            COMMAND_refresh_morph (node);
            break;

        case kCommandMorphShapeOnly:
            if (payloadShape == nullptr)
                break;
            node->clear_SG_LFO_SHAPE();
            shapes.push_back (payloadShape);
            record.payload = nullptr;
            COMMAND_refresh_morph (node);
            break;

        case kCommandMorphShapesReverse:
        {
            // For three shapes the order is 2, 1, 0.
            std::vector<int> order;
            for (int j = n - 1; j >= 0; --j)
                order.push_back (j);
            GUI_Update_reorder_shapes (node, order.data(), n);
            COMMAND_refresh_morph (node);
            break;
        }

        case kCommandMorphStartEnd:
        case kCommandMorphGroove:
        {
            KALB_SHAPE_Store* start = nullptr;
            KALB_SHAPE_Store* end = nullptr;
            // Both shapes are made before the old list is cleared, so a preset number that is
            // refused leaves the node's shapes in place. On success the node takes over both
            // pointers.
            const bool made = code == kCommandMorphStartEnd
                                  ? SG_make_start_end_preset (record.i0, &start, &end)
                                  : SG_make_groove_preset (record.i0, &start, &end);
            if (! made)
                break;
            node->clear_SG_LFO_SHAPE();
            shapes.push_back (start);
            shapes.push_back (end);
            d.SG_SHAPE_MORPH_MODE = 2;
            COMMAND_refresh_morph (node);
            break;
        }

        case kCommandShapeSend:
        {
            // A refused payload leaves the shape as it was; the editor still gets it back.
            KALB_SHAPE_Store checked;
            if (record.i0 >= 0 && record.i0 < n && editor_shape_checked (payloadShape, checked))
            {
                // Copies into the existing shape, so the pointer in the list stays the same and
                // the payload still belongs to the record.
                shapes[(size_t) record.i0]->copy_from_store (&checked);
                node->invalidate_fast_process();
                // The refresh is done only on request; kCommandShapesSent does it on its own, so
                // several sends can share one refresh.
                if (record.i1 == 1)
                    COMMAND_refresh_morph (node);
            }
            GUI_Update_LFO_SHAPE (node, record.i0);
            break;
        }

        case kCommandShapesSent:
            COMMAND_refresh_morph (node);
            GUI_Update_LFO_SHAPE (node, record.i0);
            break;

        case kCommandShapeReplace:
            if (payloadShape == nullptr || record.i0 < 0 || record.i0 >= n)
                break;
            // The payload itself is chopped before it is copied, with the step count capped: i1 =
            // 1000 chops on 256 steps. Zero or a negative i1 leaves it unchopped.
            if (record.i1 > 0)
                payloadShape->chop_on_grid_keep_vertical (std::min (record.i1, kMaxGridSteps), bezier_table);
            shapes[(size_t) record.i0]->copy_from_store (payloadShape);
            ___POST (false, kPostShapeFlash, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, record.i0,
                     0, 0, nullptr, nullptr);
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            ___POST (false, kPostSegmentGlow, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
            break;

        case kCommandShapesChopOptimise:
        case kCommandMorphChopOptimise:
        {
            // The shapes are stored for undo before the optimiser changes them.
            UNDO_STORE_ALL_SHAPE (node);
            ChopHost host (*this);
            // The alt key counts only for kCommandShapesChopOptimise and is not queried for the
            // morph variant.
            const bool together = code == kCommandShapesChopOptimise && COMMAND_alt_key_down();
            ELG_CHOP_OPTIMIZE (node, together, code == kCommandMorphChopOptimise, false, bezier_table, &host);
            break;
        }

        case kCommandShapeSetApply:
        {
            const SG* set = static_cast<const SG*> (record.payload);
            if (set == nullptr)
                break;
            // Undo has to be stored before the clear, which removes the shapes it is meant to
            // keep.
            UNDO_STORE_ALL_SHAPE (node);
            node->clear_SG_LFO_SHAPE();
            // The shapes are copied because the set keeps its own. Null entries are skipped, and
            // shapes beyond SG::kMaxShapes are dropped.
            for (const auto* shape : set->SG_LFO_SHAPE)
                if (shape != nullptr && (int) shapes.size() < SG::kMaxShapes)
                    shapes.push_back (new KALB_SHAPE_Store (shape));
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            ___POST (false, kPostSegmentGlow, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
            for (int i = 0; i < (int) shapes.size(); ++i)
                ___POST (false, kPostShapeFlash, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, i, 0,
                         0, nullptr, nullptr);
            break;
        }

        case kCommandShapeAdd:
        {
            // Below 1.0 the command copies the selected shape, which an empty list can't provide.
            if (n >= SG::kMaxShapes || (n == 0 && record.f0 < 1.0f))
                break;
            KALB_SHAPE_Store* added;
            if (record.f0 >= 1.0f)
            {
                // f0 carries both the choice and the height: from 1.0 up it means a straight line
                // at f0 - 1. So 1.25 gives a flat line at 0.25, and 3.0 is limited to 1.
                const float v = juce::jlimit (0.0f, 1.0f, record.f0 - 1.0f);
                added = SG_make_straight_shape ({ 0.0f, v, 1.0f, v });
            }
            else
                added = new KALB_SHAPE_Store (shapes[(size_t) SG_get_selected_shape (node)]);
            shapes.push_back (added);
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            // The new shape stands after position i0, limited to the list.
            const int at = juce::jlimit (0, n, record.i0 + 1);
            // With n = 3, i0 = 0 puts the new shape at index 1 and i0 = 5 at index 3. Here i0 = -1
            // puts it first, unlike in kCommandMorphShapeAdd.
            const auto order = SG_order_moving_last_to (at, n + 1);
            GUI_Update_reorder_shapes (node, order.data(), (int) order.size());
            d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = SG_position_of_shape (at, n + 1);
            GUI_Update_editor_set_shape_from_int (node, at);
            ___POST (false, kPostShapeFlash, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, at, 0, 0,
                     nullptr, nullptr);
            break;
        }

        case kCommandShapeAppend:
            if (payloadShape == nullptr || n >= SG::kMaxShapes)
                break;
            // Appends a copy, so the payload stays with the record, and moves the morph port to
            // its upper end because the new shape is last.
            shapes.push_back (new KALB_SHAPE_Store (payloadShape));
            d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            ___POST (false, kPostShapeFlash, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0,
                     SG_get_selected_shape (node), 0, 0,
                     nullptr, nullptr);
            break;

        case kCommandShapeDelete:
        {
            if (record.i1 == 1)
                UNDO_STORE_ALL_SHAPE (node);
            if (n < 2 || record.i0 < 0 || record.i0 >= n)
                break;
            int s = SG_get_selected_shape (node);
            delete shapes[(size_t) record.i0];
            shapes.erase (shapes.begin() + record.i0);
            // Removing a shape before the selected one moves the selection down by one: with shape
            // 2 selected, deleting shape 0 leaves the same shape selected at index 1.
            if (s > 0 && record.i0 < s)
                --s;
            // Matters when the selected shape was the last and is itself deleted: with n = 4 and s
            // = 3 the selection becomes 2. Both limits use the count after the delete, n - 1.
            s = juce::jlimit (0, n - 2, s);
            d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = SG_position_of_shape (s, n - 1);
            COMMAND_refresh_morph (node);
            GUI_Update_ALL_Editor (node);
            GUI_Update_editor_set_shape_from_int (node, s);
            break;
        }

        case kCommandShapesRestore:
        {
            if (node->shape_backup == nullptr)
                break;
            // Frees the present shapes first, so the swap hands the backup an empty list. Deleting
            // the backup then frees only the container, and the restored shapes belong to the
            // node.
            delete_shapes (shapes);
            shapes.swap (*node->shape_backup);
            delete node->shape_backup;
            node->shape_backup = nullptr;
            node->invalidate_fast_process();
            d.SG_SHAPE_MORPH_MODE = 0;
            COMMAND_refresh_morph (node);
            ___POST (false, kPostGlobalUndoState, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
            GUI_Update_ALL_Editor (node);
            GUI_Update_editor_set_shape_from_int (node, SG_get_selected_shape (node));
            break;
        }

        case kCommandShapesUndoClear:
            if (node->shape_backup != nullptr)
                UNDO_CLEAR (node, false);
            break;

        case kCommandShapesReorder:
        {
            // Only a permutation of the node's own shapes is applied (the payload is freed with the record).
            const auto* order = static_cast<const int32_t*> (record.payload);
            // i0 gives the number of indices in the payload and must equal the shape count, so an
            // order made for a list that has since grown or shrunk is ignored.
            if (order == nullptr || record.i0 <= 0 || record.i0 != n)
                break;
            if (! SG_is_shape_permutation (order, record.i0, n))
                break;
            GUI_Update_reorder_shapes (node, order, record.i0);
            COMMAND_refresh_morph (node);
            break;
        }

        default:
            break;
    }
}

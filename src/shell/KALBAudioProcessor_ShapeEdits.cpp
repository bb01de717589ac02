// Processor-side shape edits: the editor feeds of a shape generator, its one-step shape backup
// and the master-knob history.

#include "shell/KALBAudioProcessor.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_ShapeList.h"

#include <cmath>
#include <memory>

namespace
{
// The note of the master at level 16, generator 0: its current in spread over 0..127.
int note_of_value (float v)
{
    // Both ends are settled before the rounding. The second test is written as a negation so that
    // NaN, which fails every comparison, gives 0 and never reaches the cast to int.
    if (v >= 1.0f)
        return 127;
    if (! (v > 0.0f))
        return 0;
    // Adding 1/254 before scaling by 127 adds one half, so floor rounds to the nearest note: 0.25
    // gives 31.75 + 0.5 = 32.25, hence 32.
    const int note = (int) std::floor ((v + 1.0f / 254.0f) * 127.0f);
    return juce::jlimit (0, 127, note);
}

// The node must not be null: its data is read without a test, so callers check first.
bool has_ids (const SG* node, int rack, int level, int effect, int generator)
{
    const SG_DATA& d = *node->data;
    return d.ID_RK == rack && d.ID_LV == level && d.ID_FX == effect && d.ID_SG == generator;
}

// The first master entry that is set, not excluded and carries these ids, with its position.
SG* find_master (Engine_FX_Chain* chain, int rack, int level, int effect, int generator, int* position = nullptr)
{
    if (chain == nullptr || chain->MASTER_SG_LIST == nullptr)
        return nullptr;
    const auto& list = *chain->MASTER_SG_LIST;
    for (size_t p = 0; p < list.size(); ++p)
    {
        SG* node = list[p];
        // The null test has to stay first, since both later tests read the node's data. An
        // excluded entry is skipped even when its ids match, and the search goes on to a later
        // one.
        if (node != nullptr && ! node->data->excluded && has_ids (node, rack, level, effect, generator))
        {
            if (position != nullptr)
                *position = (int) p;
            return node;
        }
    }
    return nullptr;
}
} // namespace

// ---- editor feeds

void KALBAudioProcessor::GUI_Update_ALL_Editor (SG* sg)
{
    if (sg == nullptr || root_chain == nullptr)
        return;

    // The post gets a copy of its own, so the receiver never reads the live generator while the
    // engine goes on changing it. COMMAND_POST_owned ties the copy to the post below.
    auto* copy = new SG (sg);
    const SG_DATA& d = *sg->data;

    int scale = 0, note = 0;
    // Scale and note are looked up for generator 0 of level 27 alone; other generators send 0 for
    // both. The note also stays 0 when its master is not found.
    if (d.ID_LV == 27 && d.ID_SG == 0)
    {
        scale = root_chain->get_OSTREL_Scale();
        if (SG* noteKnob = find_master (root_chain, 0, 16, 0, 0))
            note = note_of_value (noteKnob->data->SG_GUI_POS_CURRENT_IN);
    }

    // A reorder sets this flag. The history clear is posted ahead of the editor's opening post,
    // and the flag is reset so that one edit clears the history once.
    if (shape_edit_flag)
    {
        shape_edit_flag = false;
        ___POST (false, kPostShapeHistoryClear, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    }
    ___POST (false, kPostShapeEditorOpen, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG,
             root_chain->screen_division,
             root_chain->screen_division_follow, 0, scale, note, 0, COMMAND_POST_owned (copy), nullptr);
}

// Selects shape n by moving the MORPH port to that shape's position, tells the editor, and carries
// the same position on to a connected parent knob and to the open shape editor.
void KALBAudioProcessor::GUI_Update_editor_set_shape_from_int (SG* sg, int n)
{
    if (sg == nullptr)
        return;

    SG_DATA& d = *sg->data;
    const int count = (int) sg->SG_LFO_SHAPE.size();
    // A position below the first shape is as invalid as one beyond the last: both select the
    // nearest end, so the MORPH port never leaves 0..1.
    n = juce::jlimit (0, juce::jmax (0, count - 1), n);
    const float c = SG_position_of_shape (n, count);

    d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c;
    ___POST (false, kPostMorphPortValue, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, c, 0, 0, 0, 0, 0,
             nullptr, nullptr);

    // In modes above 1 the port and its post are all that changes: neither the parent knob nor the
    // open editor is touched.
    if (d.SG_MODE > 1)
        return;

    if (d.CONNECTED_TO_PARENT_SG != -1 && root_chain != nullptr)
    {
        // Parent levels lie below the root's level 0 for slot nodes: step down the first children.
        Engine_FX_Chain* chain = root_chain;
        // Stops at the first chain whose level is no longer above the parent's. A chain without
        // children ends the walk with null, and then no parent is updated.
        while (chain != nullptr && d.CONNECTED_TO_PARENT_LV < chain->level)
            chain = (chain->CHILD_LIST != nullptr && ! chain->CHILD_LIST->empty()) ? chain->CHILD_LIST->front()
                                                                                     : nullptr;
        if (chain != nullptr)
        {
            if (chain->FX != nullptr)
            {
                auto* list = chain->FX->sg_list;
                const int index = d.CONNECTED_TO_PARENT_SG;
                // The stored parent number is used as a list index here, so it is checked against
                // the list's size; an index outside it counts as no parent.
                SG* parent = (list != nullptr && index >= 0 && index < (int) list->size()) ? (*list)[(size_t) index]
                                                                                         : nullptr;
                // The label is sent only when the value really changes, so selecting the same
                // shape again causes no repeated label traffic.
                if (parent != nullptr && parent->data->SG_GUI_POS_CURRENT_IN != c)
                {
                    parent->data->SG_GUI_POS_CURRENT_IN = c;
                    chain->Send_Label_Value_for_this_sg (parent, false, false);
                }
            }
            else if (SG* parent = chain->get_SG (d.ID_RK, d.CONNECTED_TO_PARENT_LV, 0, d.CONNECTED_TO_PARENT_SG))
            {
                const SG_DATA& p = *parent->data;
                if (p.SG_IS_CONNECTED_TO_MASTER
                    && find_master (chain, p.ID_RK, p.ID_LV, p.ID_FX, p.ID_SG) != nullptr)
                    chain->FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (p.ID_RK, p.ID_LV, p.ID_FX, p.ID_SG, true,
                                                                      nullptr, false, false);
                if (parent->data->SG_GUI_POS_CURRENT_IN != c)
                    parent->data->SG_GUI_POS_CURRENT_IN = c;
            }
        }
    }

    // The rest applies only when this generator is the one shown in the shape editor; for another
    // one the port value set above is enough.
    if (shape_editor_open && root_chain != nullptr && d.ID_RK == shape_editor_rack && d.ID_LV == shape_editor_level
        && d.ID_SG == shape_editor_generator)
    {
        root_chain->SG_EDITOR_SGC_Set_Value_from_GUI_UP (sg, SG_PORT_MORPH, c);
        // All three values are set to c after the call above, so the port's input, output and
        // follower agree before the morph is refreshed from them.
        d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c;
        d.SGC_GUI_CURRENT_OUT[SG_PORT_MORPH] = c;
        d.SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = c;
        COMMAND_refresh_morph (sg);
        // The redraw marks are set on every generator in the list before the global update is
        // called, so that the update finds them.
        if (root_chain->SG_LIST != nullptr)
            for (auto* node : *root_chain->SG_LIST)
                if (node != nullptr)
                    node->data->redraw[0] = node->data->redraw[1] = true;
        root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level,
                                                        shape_editor_generator, true);
    }
}

void KALBAudioProcessor::GUI_Update_reorder_shapes (SG* sg, const int* order, int count)
{
    if (sg == nullptr)
        return;
    // The order comes from the editor's payloads too: anything but a permutation of the node's
    // shapes would read outside the list or lose and double shapes, so it is ignored.
    if (! SG_apply_shape_order (sg, order, count))
        return;

    // The entry order[j] names the old index of the shape now at j, so the selection follows its
    // shape: with order {2, 0, 1} and shape 0 selected, order[1] is 0 and moved becomes 1.
    const int selected = SG_shape_from_position (sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], count);
    int moved = 0;
    for (int j = 0; j < count; ++j)
        if (order[j] == selected)
            moved = j;
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = SG_position_of_shape (moved, count);

    if (shape_editor_open)
    {
        // The strip is emptied first and then refilled in the new order. The selection goes last,
        // once the editor has been sent all the shapes it can point to.
        ___POST (false, kPostShapeStripClear, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        for (int i = 0; i < count; ++i)
            GUI_Update_LFO_SHAPE (sg, i);
        GUI_Update_editor_set_shape_from_int (sg, moved);
    }
    // Set whether or not the editor is open; the next GUI_Update_ALL_Editor turns it into a
    // history clear.
    shape_edit_flag = true;
}

void KALBAudioProcessor::GUI_Update_LFO_SHAPE (SG* sg, int n)
{
    if (sg == nullptr || n < 0 || n >= (int) sg->SG_LFO_SHAPE.size())
        return;
    const SG_DATA& d = *sg->data;
    const KALB_SHAPE_Store* shape = sg->SG_LFO_SHAPE[(size_t) n];
    // The same shape goes out under two codes. Each post owns its payload, so each needs its own
    // copy; sharing one would free it twice.
    for (int code : { kPostShapeStripFill, kPostShapeStore })
    {
        auto* copy = new KALB_SHAPE_Store();
        copy->copy_from_store (shape);
        ___POST (false, code, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, n, 0, 0,
                 COMMAND_POST_owned (copy),
                 nullptr);
    }
}

// ---- shape backup

void KALBAudioProcessor::UNDO_STORE_ALL_SHAPE (SG* sg)
{
    if (sg == nullptr)
        return;
    // Only one backup exists per generator: the former one is freed before the pointer is
    // replaced, otherwise it would leak. This call also refreshes the morph.
    UNDO_CLEAR (sg, true);
    auto* backup = new std::vector<KALB_SHAPE_Store*>();
    backup->reserve (sg->SG_LFO_SHAPE.size());
    // Deep copies, so later edits of the live shapes leave the backup as it was. The generator
    // holds the list until UNDO_CLEAR deletes it.
    for (const auto* shape : sg->SG_LFO_SHAPE)
        backup->push_back (new KALB_SHAPE_Store (shape));
    sg->shape_backup = backup;
    ___POST (false, kPostGlobalUndoState, false, -1, -1, -1, -1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
}

void KALBAudioProcessor::UNDO_CLEAR (SG* sg, bool refresh)
{
    if (sg == nullptr)
        return;
    if (sg->shape_backup != nullptr)
    {
        for (auto* shape : *sg->shape_backup)
            delete shape;
        delete sg->shape_backup;
        // Resetting the pointer makes a second call harmless and marks that no backup is held.
        sg->shape_backup = nullptr;
    }
    if (refresh)
        COMMAND_refresh_morph (sg);
}

// Recomputes the generator's own morph first and marks it dirty, then lets the root chain renew
// its transformed morphs, a step that is left out while there is no chain.
void KALBAudioProcessor::COMMAND_refresh_morph (SG* sg)
{
    if (sg == nullptr)
        return;
    sg->Update_Morph();
    sg->morph_dirty = true;
    if (root_chain != nullptr)
        root_chain->Update_Morph_TRANSFORMED();
}

// ---- master-knob history

namespace
{
// The present value of master k, or nothing when the list has no such entry.
SG* master_at (Engine_FX_Chain* root, int k)
{
    // Returns the node, from which callers read the value themselves. An empty entry also comes
    // back as null, so one null test covers every failure.
    if (root == nullptr || root->MASTER_SG_LIST == nullptr || k < 0 || k >= (int) root->MASTER_SG_LIST->size())
        return nullptr;
    return (*root->MASTER_SG_LIST)[(size_t) k];
}
} // namespace

void KALBAudioProcessor::KNOB_UNDO_report()
{
    // The -1 stands where a history step puts its knob index, so this post updates the two counts
    // without naming a knob.
    ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, 0, 0, 0, -1, knob_undo.get_undo_count(),
             knob_undo.get_redo_count(),
             nullptr, nullptr);
}

void KALBAudioProcessor::KNOB_UNDO_push_value_of (int k)
{
    SG* knob = master_at (root_chain, k);
    // A master that does not exist is still recorded, with the value 0.
    const float v = knob != nullptr ? knob->data->SG_GUI_POS_CURRENT_IN : 0.0f;
    knob_undo.AddPrevValue (new std::pair<int32_t, float> (k, v));
    KNOB_UNDO_report();
}

void KALBAudioProcessor::KNOB_UNDO_push (int k, float v)
{
    knob_undo.AddPrevValue (new std::pair<int32_t, float> (k, v));
    KNOB_UNDO_report();
}

void KALBAudioProcessor::KNOB_UNDO_set_current (int k, float v)
{
    // Neither list changes and nothing is posted. A later step moves this pair to the opposite
    // list if it cannot find the knob to read a fresher value.
    knob_current = { k, v };
}

// Moves one entry from undo to redo. With (3, 0.2) newest and knob 3 now at 0.7, redo receives (3,
// 0.7) and (3, 0.2) comes into force. The knob itself is not written here; the post carries its
// index and value.
void KALBAudioProcessor::KNOB_UNDO_step_back()
{
    auto* newest = knob_undo.peek_undo();
    if (newest == nullptr)
    {
        ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, 0, 0, 0, -1, 0, knob_undo.get_redo_count(),
                 nullptr, nullptr);
        return;
    }
    // The pair in force now goes to the redo list, refreshed from the knob it belongs to.
    if (SG* knob = master_at (root_chain, newest->first))
        knob_current = { newest->first, knob->data->SG_GUI_POS_CURRENT_IN };
    knob_undo.push_redo (std::make_unique<std::pair<int32_t, float>> (knob_current));

    // Taken only after the present value is saved, because newest points at this entry until then.
    // The counts in the post are read afterwards and so include the move.
    auto entry = knob_undo.take_undo();
    knob_current = *entry;
    ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, knob_current.second, 0, 0, knob_current.first,
             knob_undo.get_undo_count(), knob_undo.get_redo_count(), nullptr, nullptr);
}

// The mirror of the step back: continuing its example with knob 3 at 0.2, undo receives (3, 0.2)
// and (3, 0.7) comes into force again.
void KALBAudioProcessor::KNOB_UNDO_step_forward()
{
    auto* newest = knob_undo.peek_redo();
    if (newest == nullptr)
    {
        // With nothing to redo the post still goes out, so the receiver's counts are brought up to
        // date; -1 says that no knob moves.
        ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, 0, 0, 0, -1, knob_undo.get_undo_count(), 0,
                 nullptr, nullptr);
        return;
    }
    if (SG* knob = master_at (root_chain, newest->first))
        knob_current = { newest->first, knob->data->SG_GUI_POS_CURRENT_IN };
    knob_undo.push_undo (std::make_unique<std::pair<int32_t, float>> (knob_current));

    auto entry = knob_undo.take_redo();
    knob_current = *entry;
    ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, knob_current.second, 0, 0, knob_current.first,
             knob_undo.get_undo_count(), knob_undo.get_redo_count(), nullptr, nullptr);
}

void KALBAudioProcessor::KNOB_UNDO_clear()
{
    knob_undo.Clear();
    ___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, nullptr, nullptr);
}

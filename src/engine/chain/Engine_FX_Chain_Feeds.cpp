// Value labels of shape generators and their master knobs (kPostLabelValue), the shape editor's port knob
// releases (kPostMorphPortReleased, kPostMorphPortValue) and its live view of the shown node
// (kPostMorphShape, kPostMorphPortValue, kPostLiveState), the preview switch, the Flux scale mask and the
// refresh of the drawn-shape distortion units.
#include "engine/chain/Engine_FX_Chain.h"

#include "effects/own/Didadu_FX_Distortion.h"

#include "engine/chain/KnobFeedPayloads.h"
#include "engine/slot/Engine_FX.h"
#include "labels/KALB_LabelText.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <cstring>

namespace
{
// Label texts travel in 128-byte arrays: at most 127 bytes of text and the terminator.
constexpr int kLabelBytes = 128;

// The master knob of the Flux scale.
constexpr int kScaleKnobLevel = 17;

// Label codes a synced node shows instead of its own: sync 1 seconds, 2 and 3 bars, 4 notes,
// 5..9 percent; anything above 9 falls back to seconds.
int sync_label_code (int sync)
{
    switch (sync)
    {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: case 6: case 7: case 8: case 9: return 7;
        default: return 0;
    }
}

// Scale degrees (1 = the root, 12 = the major seventh) of the Flux scales 1..36; 0 ends a row.
constexpr int kScaleDegrees[37][8] = {
    { 0 },                                 // 0 "OFF"
    { 1, 0 },                              // 1 "Octave"
    { 1, 8, 0 },                           // 2 "I-V"
    { 1, 6, 0 },                           // 3 "I-IV"
    { 1, 6, 8, 0 },                        // 4 "I-IV-V"
    { 1, 6, 8, 10, 0 },                    // 5 "Tetra."
    { 1, 4, 7, 10, 0 },                    // 6 "Tetra.m"
    { 1, 6, 8, 10, 0 },                    // 7 "Trit."
    { 1, 3, 5, 8, 10, 0 },                 // 8 "Pent.1"
    { 1, 3, 6, 8, 11, 0 },                 // 9 "Pent.2"
    { 1, 4, 6, 9, 11, 0 },                 // 10 "Pent.3"
    { 1, 3, 6, 8, 10, 0 },                 // 11 "Pent.4"
    { 1, 4, 6, 8, 11, 0 },                 // 12 "Pent.5"
    { 1, 2, 6, 8, 9, 0 },                  // 13 "Miyako"
    { 1, 2, 6, 7, 10, 0 },                 // 14 "Iwato"
    { 1, 5, 7, 8, 11, 0 },                 // 15 "Hiraj"
    { 1, 2, 6, 8, 10, 0 },                 // 16 "Insen"
    { 1, 3, 5, 7, 9, 11, 0 },              // 17 "Whole"
    { 1, 4, 6, 7, 8, 11, 0 },              // 18 "Blues"
    { 1, 2, 5, 7, 8, 11, 11, 0 },          // 19 "Enigma"
    { 1, 2, 5, 6, 7, 9, 11, 0 },           // 20 "Persian"
    { 1, 3, 5, 6, 8, 10, 12, 0 },          // 21 "Ionian"
    { 1, 3, 4, 6, 8, 10, 11, 0 },          // 22 "Dorian"
    { 1, 2, 4, 6, 8, 9, 11, 0 },           // 23 "Phryg"
    { 1, 3, 5, 7, 8, 10, 12, 0 },          // 24 "Lydian"
    { 1, 3, 5, 6, 8, 10, 11, 0 },          // 25 "Mixol"
    { 1, 3, 4, 6, 8, 9, 11, 0 },           // 26 "Aeol"
    { 1, 2, 4, 6, 7, 9, 11, 0 },           // 27 "Locr"
    { 1, 3, 4, 6, 8, 9, 12, 0 },           // 28 "Harm m"
    { 1, 3, 4, 6, 8, 10, 12, 0 },          // 29 "Melo m"
    { 1, 2, 4, 6, 8, 10, 11, 0 },          // 30 "Phryg 6"
    { 1, 3, 5, 7, 9, 10, 12, 0 },          // 31 "Lydi A"
    { 1, 3, 5, 7, 8, 10, 11, 0 },          // 32 "Lydi D"
    { 1, 3, 5, 6, 8, 9, 11, 0 },           // 33 "Mixo b6"
    { 1, 3, 4, 6, 7, 9, 11, 0 },           // 34 "Locr 2"
    { 1, 2, 4, 5, 7, 9, 11, 0 },           // 35 "Alt m"
    { 1, 3, 5, 6, 8, 9, 12, 0 },           // 36 "Harm M"
};

// Bit k of a scale mask stands for the semitone k above the root; the root and its octave
// (bits 0 and 12) are part of every scale.
int scale_mask (int scale)
{
    if (scale <= 0)
        return 0;
    if (scale >= 37)
        return 8191; // "Chromat"
    int mask = 1 | (1 << 12);
    for (int d : kScaleDegrees[scale])
    {
        if (d == 0)
            break;
        mask |= 1 << (d - 1);
    }
    return mask;
}

// Empties the label feed's text and keeps its room; a text that shares its buffer with another
// string (a translation handed over whole) is let go instead of written over.
void clear_label_scratch (juce::String& text)
{
    if (text.getReferenceCount() == 1)
        text.getCharPointer().writeNull();
    else
    {
        text = juce::String();
        text.preallocateBytes (512);
    }
}

// The shape nearest to a morph value among `count` shapes, as the morph position of that shape:
// 0 for the first, exactly 1 for the last.
float snap_to_shape (float value, int count)
{
    const int steps = count - 1;
    const int index = KALB_LabelText::step_index (value, steps);
    return index == steps ? 1.0f : (float) index / (float) steps;
}

// A port constant stands for its knob value in every one of its values.
void set_port_constant_value (SG_Processor& constant, float value)
{
    constant.values[0] = value;
    constant.in = constant.out = constant.follow = value;
    constant.previous_in = constant.previous_out = constant.previous_follow = value;
}

// True when `entry` is the port constant of `port` of the node's own evaluator. The pool names the
// constants of the node shown when the evaluators were last built; a node opened in the editor
// since then has none there, and its knob values must not land in another node's constants.
bool is_own_port_constant (const std::vector<SG_Processor*>* list, const SG* node, const SG_Processor* entry, int port)
{
    if (list != nullptr)
        for (const SG_Processor* e : *list)
            if (e != nullptr && e->node == node && e->port_constant[port] == entry)
                return true;
    return false;
}

// The chain node that holds `targetLevel`, reached from `start` by descending while the node's
// level is above it, each step into the child at `childIndex`; null when the tree ends first.
Engine_FX_Chain* descend_to_level (Engine_FX_Chain* start, int targetLevel, int childIndex)
{
    Engine_FX_Chain* chain = start;
    while (chain != nullptr && chain->level > targetLevel)
    {
        auto* children = chain->CHILD_LIST;
        if (children == nullptr || childIndex < 0 || childIndex >= (int) children->size())
            return nullptr;
        chain = (*children)[(size_t) childIndex];
    }
    return chain;
}

// The node of a slot's list at `generator`, or null.
SG* slot_node (Engine_FX* slot, int generator)
{
    auto* list = slot->sg_list;
    if (list == nullptr || generator < 0 || generator >= (int) list->size())
        return nullptr;
    return (*list)[(size_t) generator];
}

// Hands the shown node's released value to a node it drives. A slot's node takes it when it
// differs; a node without slot also when the host or the editor set its value, and then the
// holder's evaluators are prepared again.
void drive_node (Engine_FX_Chain& holder, SG* target, bool inSlot, float value)
{
    if (target == nullptr)
        return;
    SG_DATA& d = *target->data;
    if (inSlot)
    {
        if (d.SG_GUI_POS_CURRENT_IN == value)
            return;
    }
    else
    {
        if (d.SG_GUI_POS_CURRENT_IN == value && ! d.value_set)
            return;
        holder.prepare_request = true;
    }
    d.SG_GUI_POS_CURRENT_IN = value;
    holder.Send_Label_Value_for_this_sg (target, false, false);
}
} // namespace

int Engine_FX_Chain::find_master_position (int rackId, int levelId, int effect, int generator)
{
    if (MASTER_SG_LIST == nullptr)
        return -1;
    const auto& list = *MASTER_SG_LIST;
    auto matches = [&] (int k)
    {
        const SG* m = list[(size_t) k];
        if (m == nullptr || m->data->excluded)
            return false;
        const SG_DATA& d = *m->data;
        return d.ID_RK == rackId && d.ID_LV == levelId && d.ID_FX == effect && d.ID_SG == generator;
    };
    auto scan = [&]
    {
        for (int k = 0; k < (int) list.size(); ++k)
            if (matches (k))
                return k;
        return -1;
    };

    // Only levels 0..511 with generators 0..15 have a cache entry; a cached position that no
    // longer names a matching knob (the list changed without a repair) is looked up again.
    if (levelId < 0 || levelId >= kLevels || generator < 0 || generator >= kCachedGenerators)
        return scan();
    int32_t& entry = sg_lookup[1][levelId][generator];
    if (entry == -2 || entry >= (int) list.size() || (entry >= 0 && ! matches (entry)))
        entry = scan();
    return entry;
}

void Engine_FX_Chain::Send_Label_Value_for_this_sg (SG* node, bool flag, bool)
{
    if (node == nullptr)
        return;
    SG_DATA& d = *node->data;

    int code = d.SG_UNIT;
    float value = d.SG_GUI_POS_CURRENT_IN;
    if (d.CONNECTED_TO_CHILD_FX_LABEL_SG != -1)
        if (SG* source = get_SG (0, d.CONNECTED_TO_CHILD_FX_LABEL_LV, d.CONNECTED_TO_CHILD_FX_LABEL_FX,
                                 d.CONNECTED_TO_CHILD_FX_LABEL_SG))
            value = source->data->SG_GUI_POS_CURRENT_IN;
    if (d.SG_SYNC > 0)
        code = sync_label_code (d.SG_SYNC);

    // Repeat damping: an unchanged label goes out on the first calls (so a lost record is made
    // good), then only twice in every 41 calls.
    if (code == d.last_label_code && value == d.last_label_value)
    {
        const int before = d.label_repeat_count++;
        if (before >= 10 && before <= 48)
            return;
        if (before >= 49)
            d.label_repeat_count = 9;
    }
    d.last_label_code = code;
    d.last_label_value = value;

    clear_label_scratch (label_scratch);
    UNIT_get_LABEL (false, label_scratch, code, value);

    if (! d.SG_IS_CONNECTED_TO_MASTER || MASTER_SG_LIST == nullptr)
        return;
    for (const SG* m : *MASTER_SG_LIST)
    {
        if (m == nullptr || m->data->excluded)
            continue;
        const SG_DATA& md = *m->data;
        if (md.ID_RK == d.ID_RK && md.ID_LV == d.ID_LV && md.ID_FX == d.ID_FX && md.ID_SG == d.ID_SG)
        {
            post_master_label (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, label_scratch.toRawUTF8(), flag);
            return;
        }
    }
}

void Engine_FX_Chain::FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (int rackId, int levelId, int effect, int generator,
                                                                 bool noText, char* text, bool flag, bool)
{
    if (noText)
    {
        delete[] text;
        text = nullptr;
    }

    post_master_label (rackId, levelId, effect, generator, text, flag);
    delete[] text;
}

void Engine_FX_Chain::post_master_label (int rackId, int levelId, int effect, int generator, const char* text, bool flag)
{
    const int position = find_master_position (rackId, levelId, effect, generator);
    if (position >= 0 && MASTER_SG_LIST != nullptr && position < (int) MASTER_SG_LIST->size())
        if (const SG* m = (*MASTER_SG_LIST)[(size_t) position])
        {
            const SG_DATA& md = *m->data;
            static_assert (COMMAND_POST::kTextCapacity == kLabelBytes, "a label travels whole in the record");
            ___POST_COPY_TEXT (false, kPostLabelValue, md.ID_RK, md.ID_LV, md.ID_FX, md.ID_SG, 0.0f, 0.0f,
                               0.0f, position,
                               flag ? 1 : 0, 0, nullptr, text);
        }
}

void Engine_FX_Chain::SG_EDITOR_SGC_Set_Value_from_GUI_UP (SG* node, int port, float value)
{
    if (! shape_editor_open || node == nullptr)
        return;
    SG_DATA& d = *node->data;
    if (d.ID_RK != shape_editor_node[0] || d.ID_LV != shape_editor_node[1] || d.ID_SG != shape_editor_node[2])
        return;
    if (evaluator_pool == nullptr || port < 0 || port >= (int) evaluator_pool->size()
        || port >= SG_Processor::kPorts)
        return;
    SG_Processor* constant = (*evaluator_pool)[(size_t) port];
    if (constant == nullptr)
        return;

    const bool own = is_own_port_constant (SG_PROC_LIST, node, constant, port)
                  || is_own_port_constant (SG_PROC_CHAIN_LIST, node, constant, port);
    if (own)
    {
        constant->port_previewed[port] = true;
        set_port_constant_value (*constant, value);
    }

    if (port == SG_PORT_MORPH)
    {
        if (editor_value_state)
        {
            editor_value_state = false;
            editor_value = -1.0f;
            const int shapes = (int) node->SG_LFO_SHAPE.size();
            float snapped = 0.0f;
            if (shapes >= 2)
            {
                snapped = snap_to_shape (value, shapes);
                if (own)
                    set_port_constant_value (*constant, snapped);
            }
            ___POST (false, kPostMorphPortValue, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, snapped, 0.0f,
                     0.0f, 0, 0, 0, nullptr,
                     nullptr);
            ___POST (false, kPostMorphPortReleased, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                     nullptr, nullptr);
            value = snapped;
        }

        if (d.SG_MODE == 0 || d.SG_MODE == 1)
        {
            // The node it follows takes the morph value too.
            if (d.CONNECTED_TO_PARENT_SG != -1)
                if (Engine_FX_Chain* holder = descend_to_level (this, d.CONNECTED_TO_PARENT_LV, 0))
                {
                    if (holder->FX != nullptr)
                        drive_node (*holder, slot_node (holder->FX, d.CONNECTED_TO_PARENT_SG), true, value);
                    else
                        drive_node (*holder, holder->get_SG (d.ID_RK, d.CONNECTED_TO_PARENT_LV, 0,
                                                             d.CONNECTED_TO_PARENT_SG),
                                    false, value);
                }

            // So does the master knob that moves this one's morph automatically.
            if (d.SGC_P[SG_PORT_MORPH] != -1)
                if (SG* source = get_PARENT_SG_move_this_one_auto (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG))
                {
                    const SG_DATA& sd = *source->data;
                    if (Engine_FX_Chain* holder = descend_to_level (this, sd.ID_LV, sd.ID_FX))
                    {
                        if (holder->FX != nullptr)
                            drive_node (*holder, slot_node (holder->FX, sd.ID_SG), true, value);
                        else
                            drive_node (*holder, holder->get_SG (sd.ID_RK, sd.ID_LV, sd.ID_FX, sd.ID_SG), false,
                                        value);
                    }
                }
        }
    }

    if (port == SG_PORT_SYNC)
    {
        const int sync = KALB_LabelText::step_index (value, 9);
        if (sync != d.SG_SYNC)
        {
            d.SG_SYNC = sync;
            buffer_clear_request = true;
        }
    }
}

void Engine_FX_Chain::SG_EDITOR_SGC_Global_Update_to_GUI (int rackId, int levelId, int generator, bool force)
{
    if (! shape_editor_open || levelId < 0 || editor_update == nullptr || SG_LIST == nullptr
        || generator >= (int) SG_LIST->size())
        return;
    SG* node = get_SG (rackId, levelId, 0, generator);
    if (node == nullptr)
        return;
    SG_DATA& d = *node->data;

    for (int p = 0; p < SG_PORT_COUNT; ++p)
        editor_update->port_values[p] = d.SGC_GUI_CURRENT_IN[p];

    auto* snapshot = new SG_EDITOR_PROPERTY_SNAPSHOT();
    snapshot->record = *editor_update;
    snapshot->has_shape = node->pending_shape != nullptr;
    snapshot->shape_values[2] = snapshot->has_shape ? 0.0f : 1.0f;

    if (editor_value_state || force)
    {
        const float morph = snapshot->record.port_values[SG_PORT_MORPH];
        const int shapes = (int) node->SG_LFO_SHAPE.size();
        const float snapped = shapes >= 2 ? snap_to_shape (morph, shapes) : (shapes == 1 ? 1.0f : 0.0f);
        snapshot->record.port_values_2[SG_PORT_MORPH] = snapped;
        if (morph != editor_value)
        {
            editor_value = morph;
            ___POST (false, kPostMorphPortValue, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, snapped, 0.0f,
                     0.0f, 0, 0, 0, nullptr,
                     nullptr);
            bool changed = false;
            const KALB_SHAPE_Store* morphed = node->Update_SG_LFO_SHAPE_MORPHED (&changed, false);
            const float exact = editor_value_state ? 0.0f : (snapped == morph ? 1.0f : 0.0f);
            ___POST (false, kPostMorphShape, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, exact, 0.0f, 0.0f,
                     0, 0, 0,
                     COMMAND_POST_owned (morphed != nullptr ? new KALB_SHAPE_Store (morphed) : nullptr),
                     nullptr);
        }
        d.morph_changed = false;
    }

    ___POST (true, kPostLiveState, false, rackId, levelId, 0, generator, 0.0f, 0.0f, 0.0f, 0, 0, 0,
             COMMAND_POST_owned (snapshot),
             nullptr);
}

void Engine_FX_Chain::Enable_SG_EDITOR_SGC_Prop (bool on, int rackId, int levelId, int generator)
{
    if (on)
    {
        shape_editor_open = true;
        shape_editor_node[0] = rackId;
        shape_editor_node[1] = levelId;
        shape_editor_node[2] = generator;
        if (SG_PROC_LIST != nullptr)
            for (auto* evaluator : *SG_PROC_LIST)
                if (evaluator != nullptr)
                    evaluator->SG_Process_Store_Value_To_Fake (SG_LIST, rackId, levelId, generator, evaluator_pool);
        for (auto& counter : morph_source_counters)
            counter = 0;
        return;
    }

    // The preview ends for the node it was started for, whatever ids come with the switch.
    if (SG_PROC_LIST != nullptr)
        for (auto* evaluator : *SG_PROC_LIST)
            if (evaluator != nullptr)
                evaluator->SG_Process_Restore_Value_From_Fake (SG_LIST, shape_editor_node[0], shape_editor_node[1],
                                                               shape_editor_node[2], evaluator_pool);
    shape_editor_open = false;
    shape_editor_node[0] = rackId;
    shape_editor_node[1] = levelId;
    shape_editor_node[2] = generator;
}

int Engine_FX_Chain::get_OSTREL_Scale()
{
    if (MASTER_SG_LIST == nullptr)
        return 0;
    for (const SG* m : *MASTER_SG_LIST)
    {
        if (m == nullptr || m->data->excluded)
            continue;
        const SG_DATA& d = *m->data;
        if (d.ID_RK == 0 && d.ID_LV == kScaleKnobLevel && d.ID_FX == 0 && d.ID_SG == 0)
            return scale_mask (KALB_LabelText::step_index (d.SG_GUI_POS_CURRENT_IN, 37));
    }
    return 0;
}

void Engine_FX_Chain::Update_Morph_TRANSFORMED()
{
    if (CHILD_LIST != nullptr)
        for (auto* child : *CHILD_LIST)
            if (child != nullptr)
                child->Update_Morph_TRANSFORMED();
    if (FX != nullptr && FX->unit_type == 2 && FX->unit_Distortion != nullptr)
        FX->unit_Distortion->refresh_count = 3;
}

/*
 * Carries out the commands that change a modulation node's morph, pencil and grid settings, its
 * shape speeds, its port values and the wiring of its ports. execute_setting_or_wiring_command is
 * the way in: it claims a command by its code, then writes the setting itself or passes the port
 * commands to the helpers above it. A port value goes to the node's data and to the port's
 * evaluator, and a readout text is posted back. Wiring adds a child node to the root's SG_LIST;
 * unwiring removes one and closes the gap in the level's generator indices. Nodes refer to each
 * other by those indices, not by pointers, so wires and parent links have to be renamed before the
 * rebuild that ends both operations.
 */
#include "shell/SettingsWiringCommands.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/SG_ShapeList.h"
#include "messages/COMMAND_POST.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr int kPorts = SG_PORT_COUNT;

// Properties panel readouts: the text before the value and the label code of the value.
struct PortReadout
{
    const char* text;
    int code; // -1: worked out from the node's sync mode
};

// A row's place is its port number, so the order must match the SG_PORT_ values; the same holds
// for kChildren.
const PortReadout kReadouts[kPorts] = {
    { "In : ", 7 },      { "Slide Up : ", 4 }, { "Slide Dw : ", 4 }, { "Inertia : ", 7 }, { "Shape : ", 7 },
    { "Rate : ", -1 },   { "Sync : ", 5 },     { "LFO Rec: ", 47 },  { "Retrig : ", 11 }, { "Resync : ", 11 },
    { "Attack : ", 0 },  { "Decay : ", 0 },    { "Sustain : ", 7 },  { "Release : ", 0 }, { "EnvTrig : ", 11 },
    { "Other : ", 7 },   { "Proc : ", 6 },     { "Mixer: ", 8 },
};

// A child wired to a port: its name, its label code (-1: the parent's, -2: by the parent's sync
// mode, -3: by the parent's operation), its default value and where it is placed beside the parent.
struct PortChild
{
    const char* name; // null: the parent's operation readout
    int code;
    float defaultValue;
    int slot;
};

const PortChild kChildren[kPorts] = {
    { "In", -1, 0.0f, 1 },         { "Slide Up", 0, 0.0f, 3 },   { "Slide Down", 0, 0.0f, 4 },
    { "Inertia", 7, 0.0f, 5 },     { "MORPH", 7, 0.0f, 0 },      { "LFO Rate", -2, 0.81f, 1 },
    { "Sync", 5, 0.0f, 2 },        { "LFO Rec", 47, 0.5f, 3 },   { "LFO Retrig", 11, 0.0f, 4 },
    { "LFO Resync", 11, 0.0f, 5 }, { "A", 0, 0.0f, 3 },          { "D", 0, 0.1f, 4 },
    { "S", 14, 0.5f, 5 },          { "R", 0, 0.2f, 6 },          { "Trig", 11, 0.0f, 7 },
    { nullptr, -3, 0.0f, 7 },      { "Proc", 6, 0.0f, 6 },       { "Mixer", -3, 0.5f, 8 },
};

// Label code of a rate value in a sync mode.
int rate_code_for_sync (int sync)
{
    switch (sync)
    {
        // Modes 0 and 5 to 9 share one code. set_port_value stores only 0..9, so the default
        // serves a mode that came from elsewhere.
        case 0: return 7;
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: case 6: case 7: case 8: case 9: return 7;
        default: return 0;
    }
}

// The operation index 0..47 of a "Proc" value strictly inside 0..1, else -1.
int operation_inside (float v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives -1.
    if (! (v > 0.0f && v < 1.0f))
        return -1;
    // 1/94 is half of a 1/47 step, so this rounds to the nearest step: 0.3 gives 14.1 + 0.5 and
    // thus 14, and a value just under 1 gives 47.
    return (int) std::floor ((v + 1.0f / 94.0f) * 47.0f);
}

// Label code of the child wired to port 15 ("Other") for the parent's operation.
int other_code_for_operation (int k, int parentCode)
{
    switch (k)
    {
        case 2: case 4: case 28: case 34: case 35: case 37: return 8;
        case 10: case 11: case 12: case 13: case 33: return 14;
        case 16: return 12;
        case 18: return 43;
        case 19: return 44;
        case 24: return 55;
        case 27: return 70;
        case 38: return 3;
        // -1 stands for a Proc value at or outside the ends 0 and 1; it is treated like operation
        // 0 and keeps the parent's unit.
        case -1: case 0: case 25: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47:
            return parentCode;
        default: return 7;
    }
}

// Label code of the child wired to port 17 ("Mixer") for the parent's operation.
int mixer_code_for_operation (int k)
{
    if (k == 14 || k == 16)
        return 41;
    if (k == 15)
        return 42;
    return 8;
}

void copy_text (char* target, const juce::String& text)
{
    // The limit includes the terminator, so target needs room for SG_TEXT_SIZE bytes and a longer
    // text is cut.
    text.copyToUTF8 (target, SG_TEXT_SIZE);
}

void post_readout (POST_COMMAND* poster, const SG_DATA& d, int port, float value)
{
    if (port < 0 || port >= kPorts)
        return;
    int code = kReadouts[port].code;
    if (code < 0)
        code = rate_code_for_sync (d.SG_SYNC);
    juce::String text (kReadouts[port].text);
    UNIT_get_LABEL (false, text, code, value);
    poster->___POST (false, kPostValueMessage, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0.0f, 0.0f, 0.0f,
                     0, 0, 0, nullptr,
                     COMMAND_POST_copy_text (text.toRawUTF8(), SG_TEXT_SIZE));
}

// The chain node that holds level `level`, reached from the root by descending while the node's
// level is above it, through the child at `childIndex`.
Engine_FX_Chain* chain_node_of_level (Engine_FX_Chain* root, int level, int childIndex)
{
    Engine_FX_Chain* node = root;
    // Level numbers fall on the way down. The same childIndex is used at each step, and a null
    // child ends the walk with a null result, which the caller has to test.
    while (node != nullptr && node->level > level)
    {
        if (childIndex < 0 || childIndex >= (int) node->CHILD_LIST->size())
            return nullptr;
        node = (*node->CHILD_LIST)[(size_t) childIndex];
    }
    return node;
}

// Hands a MORPH drag on to the node that the dragged one drives.
void pass_morph_on (Engine_FX_Chain* root, SG* node, float value)
{
    SG_DATA& d = *node->data;
    int level = 0, generator = 0, childIndex = 0;
    // An explicit parent link wins and leaves childIndex at 0. Without one, a filled tag_cache
    // makes the root look up the source node, whose own ids then say where to go; with neither,
    // the drag stops here.
    if (d.CONNECTED_TO_PARENT_SG != -1)
    {
        level = d.CONNECTED_TO_PARENT_LV;
        generator = d.CONNECTED_TO_PARENT_SG;
    }
    else if (d.tag_cache[0] != -1)
    {
        SG* source = root->get_PARENT_SG_move_this_one_auto (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG);
        if (source == nullptr)
            return;
        level = source->data->ID_LV;
        generator = source->data->ID_SG;
        childIndex = source->data->ID_FX;
    }
    else
    {
        return;
    }

    Engine_FX_Chain* holder = chain_node_of_level (root, level, childIndex);
    if (holder == nullptr)
        return;
    // A holder with an FX keeps its nodes in that FX's sg_list, where generator is the position in
    // the list; otherwise the node is looked up by its ids.
    if (holder->FX != nullptr)
    {
        auto* list = holder->FX->sg_list;
        if (list == nullptr || generator < 0 || generator >= (int) list->size())
            return;
        SG* target = (*list)[(size_t) generator];
        // An unchanged value is not sent again, which spares the GUI a message for each repeated
        // drag event.
        if (target != nullptr && target->data->SG_GUI_POS_CURRENT_IN != value)
        {
            target->data->SG_GUI_POS_CURRENT_IN = value;
            root->Send_Label_Value_for_this_sg (target, false, false);
        }
        return;
    }
    SG* target = holder->get_SG (d.ID_RK, level, 0, generator);
    // Here value_set forces the send even when the value is equal, and the holder is asked to
    // prepare as well.
    if (target != nullptr && (target->data->SG_GUI_POS_CURRENT_IN != value || target->data->value_set))
    {
        holder->prepare_request = true;
        target->data->SG_GUI_POS_CURRENT_IN = value;
        root->Send_Label_Value_for_this_sg (target, false, false);
    }
}

void set_port_value (Engine_FX_Chain* root, SG* node, COMMAND_POST* r, POST_COMMAND* poster)
{
    SG_DATA& d = *node->data;
    const int port = r->i0;
    // Port values count only while the shape editor is open on this node; a command that arrives
    // after the editor closed or moved to another node is dropped.
    if (! root->shape_editor_open || d.ID_RK != root->shape_editor_node[0] || d.ID_LV != root->shape_editor_node[1]
        || d.ID_SG != root->shape_editor_node[2])
        return;
    // The pool is indexed by port as well, and it may be shorter than kPorts, so both limits are
    // needed.
    if (port < 0 || port >= kPorts || root->evaluator_pool == nullptr || port >= (int) root->evaluator_pool->size())
        return;
    SG_Processor* constant = (*root->evaluator_pool)[(size_t) port];
    if (constant == nullptr)
        return;

    const float value = r->f0;
    constant->port_previewed[port] = true;
    constant->in = constant->out = constant->follow = value;
    // Kept in the node too, because wire_new_child and unwire_child later read the port's value
    // from here.
    d.SGC_GUI_CURRENT_IN[port] = value;

    if (port == SG_PORT_SYNC)
    {
        // Rounds to the nearest of ten modes spaced 1/9 apart: 0.3 gives 2.7 + 0.5 and thus mode
        // 3. Values from 1 up give 9; zero, negative values and NaN give 0, so NaN never reaches
        // the integer cast.
        const int s = value >= 1.0f ? 9 : (! (value > 0.0f) ? 0 : std::clamp ((int) std::floor ((value + 1.0f / 18.0f) * 9.0f), 0, 9));
        // Only a real change of mode asks for cleared buffers, not each small move within one
        // step. The editor then gets the snapped position, 3/9 for a drag to 0.3.
        if (s != d.SG_SYNC)
        {
            d.SG_SYNC = s;
            root->buffer_clear_request = true;
            root->editor_update->port_values[SG_PORT_SYNC] = (float) s / 9.0f;
        }
    }
    else if (port == SG_PORT_MORPH)
    {
        // The flag lets the preview-off message go out once, at the first MORPH value, instead of
        // with each value of the drag.
        if (! root->editor_value_state)
        {
            root->editor_value_state = true;
            root->editor_value = -1.0f;
            poster->___POST (false, kPostMorphPreviewOff, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                             nullptr, nullptr);
        }
        if (d.SG_MODE == 0 || d.SG_MODE == 1)
            pass_morph_on (root, node, value);
    }
    else if (port == SG_PORT_IN)
    {
        d.SG_GUI_POS_CURRENT_IN = value;
    }
    post_readout (poster, d, port, value);
}

void wire_new_child (Engine_FX_Chain* root, SG* parent, int port)
{
    const SG_DATA& p = *parent->data;
    // Looked up before the child is allocated, so a full level returns with nothing to undo.
    const int generator = free_generator_index (root, p.ID_LV);
    if (generator < 0)
        return;

    const PortChild& spec = kChildren[port];
    // Proc is read from the parent's followed output; a -3 entry in the table needs it for the
    // unit.
    const int operation = operation_inside (p.SGC_GUI_FOLLOW_OUT[SG_PORT_PROC]);

    auto* child = new SG();
    SG_DATA& c = *child->data;
    c.ID_RK = p.ID_RK;
    c.ID_LV = p.ID_LV;
    c.ID_FX = p.ID_FX;
    c.ID_SG = generator;

    juce::String portName;
    // Port 15 has no fixed name and takes the label of the parent's operation instead. The
    // parent's name follows after a colon, as in "Inertia:" and the name.
    if (spec.name != nullptr)
        portName = spec.name;
    else
        UNIT_get_LABEL (false, portName, 6, p.SGC_GUI_FOLLOW_OUT[SG_PORT_PROC]);
    copy_text (c.SG_NAME, portName + ":" + juce::String::fromUTF8 (p.SG_NAME));

    c.SG_MODE = 0;
    c.SG_GUI_SHOWS_AS = c.SG_GUI_SHOWS_IS = (port == SG_PORT_RETRIG || port == SG_PORT_RESYNC) ? 2 : 0;
    c.SG_GUI_SHOWS_AS_FORCED = -1;
    switch (spec.code)
    {
        case -1: c.SG_UNIT = p.SG_UNIT; break;
        case -2: c.SG_UNIT = rate_code_for_sync (p.SG_SYNC); break;
        // With Proc at 0.3 the operation is 14, so a child on "Other" gets code 7 and one on
        // "Mixer" gets code 41.
        case -3:
            c.SG_UNIT = port == SG_PORT_OTHER ? other_code_for_operation (operation, p.SG_UNIT)
                                              : mixer_code_for_operation (operation);
            break;
        default: c.SG_UNIT = spec.code; break;
    }
    c.SG_SYNC = p.SG_SYNC;
    c.SG_GUI_POS_DEFAULT = spec.defaultValue;
    // The child starts from the values the port holds now, not from its default, so wiring a port
    // does not reset it.
    c.SG_GUI_POS_CURRENT_IN = p.SGC_GUI_CURRENT_IN[port];
    c.SG_GUI_POS_CURRENT_OUT = p.SGC_GUI_CURRENT_OUT[port];
    c.SG_GUI_POS_FOLLOW_OUT = p.SGC_GUI_FOLLOW_OUT[port];

    // Same row as the parent; the width makes the box as wide as the level's boxes are tall.
    const float levelSize = (p.ID_LV >= 0 && p.ID_LV < Engine_FX_Chain::kLevels) ? root->level_size[p.ID_LV] : 10.9f;
    c.SG_GUI_Y = p.SG_GUI_Y;
    c.SG_GUI_H = p.SG_GUI_H;
    wired_child_place (p.SG_GUI_X, p.SG_GUI_W, p.SG_GUI_H, levelSize, port, c.SG_GUI_X, c.SG_GUI_W);

    // The list takes the raw pointer over. Both the list entry and the parent's wire must be in
    // place before the rebuild, which works from them.
    root->SG_LIST->push_back (child);
    parent->data->SGC_P[port] = generator;
    root->Rebuild_FX_and_send_to_GUI (true, false);
}

// Renames generator indices of `level` in a parent link through `map` (unmapped: no parent).
void map_parent_link (SG_DATA& d, int level, const std::map<int, int>& map)
{
    // Must run once per node for one renumbering. With the map 0 to 0, 2 to 1, 3 to 2, a link to 3
    // becomes 2; a second pass would turn it into 1, another node.
    if (d.CONNECTED_TO_PARENT_LV != level || d.CONNECTED_TO_PARENT_SG < 0)
        return;
    const auto it = map.find (d.CONNECTED_TO_PARENT_SG);
    if (it != map.end())
        d.CONNECTED_TO_PARENT_SG = it->second;
    else
        d.CONNECTED_TO_PARENT_SG = d.CONNECTED_TO_PARENT_LV = -1;
}

// Walks the whole chain tree for nodes kept in FX slots; unwire_child handles the nodes of the
// root's SG_LIST itself.
void map_parent_links_in_slots (Engine_FX_Chain* chain, int level, const std::map<int, int>& map)
{
    if (chain->FX != nullptr && chain->FX->sg_list != nullptr)
        for (SG* s : *chain->FX->sg_list)
            if (s != nullptr)
                map_parent_link (*s->data, level, map);
    for (Engine_FX_Chain* child : *chain->CHILD_LIST)
        if (child != nullptr)
            map_parent_links_in_slots (child, level, map);
}

void unwire_child (Engine_FX_Chain* root, SG* node, int port)
{
    SG_DATA& d = *node->data;
    if (root->shape_editor_open)
        root->editor_update->port_values[port] = root->editor_update->port_values_2[port] = d.SGC_GUI_CURRENT_IN[port];

    // Saved before the wire is cleared, since the search for the child below needs the old index.
    // It is -1 when the port had no child; then nothing is deleted, but the renumbering and the
    // rebuild still run.
    const int removed = d.SGC_P[port];
    d.SGC_P[port] = -1;
    // In mode 1 the MORPH port also stands for the link to a parent node, so unwiring it drops
    // that link as well.
    if (port == SG_PORT_MORPH && d.SG_MODE == 1 && d.CONNECTED_TO_PARENT_SG != -1)
        d.CONNECTED_TO_PARENT_SG = d.CONNECTED_TO_PARENT_LV = -1;

    const int level = d.ID_LV;
    auto& list = *root->SG_LIST;
    if (removed != -1)
        for (SG* s : list)
            if (s != nullptr && s->data->ID_LV == level && s->data->ID_SG == removed && s->data->ID_RK == d.ID_RK
                && s->data->ID_FX == d.ID_FX)
            {
                // Has to come before the renumbering, which collects only nodes whose ID_SG is not
                // negative.
                root->LV_delete_on_same (s, false);
                break;
            }

    // The remaining nodes of the level, in index order, take the indices 0, 1, 2, ...
    std::vector<SG*> kept;
    for (SG* s : list)
        if (s != nullptr && s->data->ID_LV == level && s->data->ID_SG >= 0)
            kept.push_back (s);
    std::stable_sort (kept.begin(), kept.end(), [] (SG* a, SG* b) { return a->data->ID_SG < b->data->ID_SG; });
    // Old index to new index. If 1 was removed from 0, 1, 2, 3, the map holds 0 to 0, 2 to 1 and 3
    // to 2. It is complete before the first node is renamed, because wires may point to nodes
    // further on.
    std::map<int, int> map;
    for (size_t i = 0; i < kept.size(); ++i)
        map[kept[i]->data->ID_SG] = (int) i;
    for (SG* s : kept)
    {
        s->data->ID_SG = map[s->data->ID_SG];
        for (int& w : s->data->SGC_P)
            if (w != -1)
            {
                const auto it = map.find (w);
                // A wire to an index that no longer exists on the level is cut here instead of
                // pointing at whichever node takes that number next.
                w = it != map.end() ? it->second : -1;
            }
    }
    // Links from other levels that name a renumbered node follow it, so no follower loses its parent.
    for (SG* s : list)
        if (s != nullptr && s->data->ID_SG >= 0 && s->data->ID_LV != level)
            map_parent_link (*s->data, level, map);
    map_parent_links_in_slots (root, level, map);

    // The rebuild's repair drops the marked nodes from the list (and frees them once the
    // evaluators that point at them are gone).
    root->Rebuild_FX_and_send_to_GUI (true, false);
}
} // namespace

void wired_child_place (float parentX, float parentW, float parentH, float levelSize, int port, float& x, float& w)
{
    // The clamp keeps the table access in range for a port number outside the table.
    const int slot = kChildren[std::clamp (port, 0, kPorts - 1)].slot;
    // levelSize must not be 0. A parentH of 1.09 with a levelSize of 10.9 gives a width of 0.1.
    w = parentH / levelSize;
    if (slot <= 2)
    {
        x = parentX;
        // Slots 0 to 2 go left, one width further each: with parentX 0.5 and width 0.1 they land
        // at 0.4, 0.3 and 0.2. Near the left edge the clamp stops them at 0, where they can
        // overlap.
        for (int step = 0; step <= slot; ++step)
            x = std::clamp (x - w, 0.0f, 1.0f);
    }
    else
    {
        // Slot 3 touches the parent's right edge and higher slots follow at one width each; this
        // side has no clamp.
        x = parentX + parentW + (float) (slot - 3) * w;
    }
}

int free_generator_index (Engine_FX_Chain* root, int level)
{
    bool used[Engine_FX_Chain::kCachedGenerators] = {};
    // Only the level is compared, not the rack or FX ids, so an index used anywhere on the level
    // in this list counts as taken.
    for (SG* s : *root->SG_LIST)
        if (s != nullptr && s->data->ID_LV == level && s->data->ID_SG >= 0
            && s->data->ID_SG < Engine_FX_Chain::kCachedGenerators)
            used[s->data->ID_SG] = true;
    for (int g = 0; g < Engine_FX_Chain::kCachedGenerators; ++g)
        if (! used[g])
            return g;
    // The level is full; callers must test for this before using the result as an index.
    return -1;
}

bool execute_setting_or_wiring_command (Engine_FX_Chain* root, SG* node, COMMAND_POST* r, POST_COMMAND* poster,
                                        const ShapeSettingsHooks& hooks)
{
    const int code = r->code;
    // The range test relies on the codes from kCommandMorphMode to kCommandGridSnap being
    // consecutive; a code put between them is claimed here too.
    const bool mine = (code >= kCommandMorphMode && code <= kCommandGridSnap) || code == kCommandPortValue
                      || code == kCommandPortWiring || code == kCommandShapeRate;
    if (! mine)
        return false;
    // True means that the command belongs here, not that it was carried out, so a missing node
    // does not send the caller on to look for another handler.
    if (root == nullptr || node == nullptr || node->data == nullptr)
        return true;

    SG_DATA& d = *node->data;
    switch (code)
    {
        case kCommandMorphMode:
            d.SG_SHAPE_MORPH_MODE = r->i0;
            if (r->i0 >= 1)
            {
                // The hooks are optional, and the refresh runs before the editor is given the
                // selected shape.
                if (hooks.morph_refresh != nullptr)
                    hooks.morph_refresh (hooks.context, node);
                if (hooks.set_editor_shape != nullptr)
                    hooks.set_editor_shape (hooks.context, node, SG_get_selected_shape (node));
            }
            break;
        case kCommandPencilMode: d.SG_PENCIL_MODE = r->i0; break;
        case kCommandGridX:
            d.SG_GRID_X = r->i0;
            // While the link is on, the axis set last overwrites the other; switching the link on
            // by itself changes neither.
            if (d.SG_GRID_XY_LINK == 1)
                d.SG_GRID_Y = r->i0;
            break;
        case kCommandGridY:
            d.SG_GRID_Y = r->i0;
            if (d.SG_GRID_XY_LINK == 1)
                d.SG_GRID_X = r->i0;
            break;
        case kCommandGridLink: d.SG_GRID_XY_LINK = r->i0; break;
        case kCommandGridSnap: d.SG_GRID_SNAP = r->i0; break;
        case kCommandShapeRate:
            // i0 picks the shape and f0 is its new speed. An index outside the list or an empty
            // entry changes nothing and posts nothing, yet the command still counts as handled.
            if (r->i0 >= 0 && r->i0 < (int) node->SG_LFO_SHAPE.size() && node->SG_LFO_SHAPE[(size_t) r->i0] != nullptr)
            {
                node->SG_LFO_SHAPE[(size_t) r->i0]->speed = r->f0;
                root->prepare_request = true;
                if (hooks.morph_refresh != nullptr)
                    hooks.morph_refresh (hooks.context, node);
                poster->___POST (false, kPostShapeSpeed, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, r->f0,
                                 0.0f, 0.0f, r->i0, 0, 0,
                                 nullptr, nullptr);
            }
            break;
        case kCommandPortValue: set_port_value (root, node, r, poster); break;
        case kCommandPortWiring:
            if (r->i0 >= 0 && r->i0 < kPorts)
            {
                // Only 1 wires a child; any other value unwires the port.
                if (r->i1 == 1)
                    wire_new_child (root, node, r->i0);
                else
                    unwire_child (root, node, r->i0);
            }
            break;
        default: break;
    }
    return true;
}

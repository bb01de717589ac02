// Upkeep of the generator tree: the rebuild after every structure change, the connection repair
// (orphans, order, numbering, children, leaf lists, drawing kinds), level removal and renaming.

#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Width factor between a node drawn as a box and one drawn narrow, and the x shift that keeps the
// box centred about the same place (the single-precision value just above 0.7).
constexpr float box_widen = 1.7f;
constexpr float box_shift = 0.70000005f;
// Boxes with a drawn width-to-height ratio up to this are widened, wider ones narrowed.
constexpr float box_ratio_limit = 1.2f;
// Level size used for a level outside the level tables (the tables' start value).
constexpr float default_level_size = 13.0f;

bool has_port_wiring (const SG_DATA& d)
{
    for (int p = 0; p < SG_PORT_COUNT; ++p)
        if (d.SGC_P[p] != -1)
            return true;
    return false;
}

// Port class of a child's port, for the drawing kind of a node drawn from its first child:
// "Retrig", "Resync" and "Trig" are trigger ports, "Mixer" an amount, every other port a value.
int port_class (int port)
{
    switch (port)
    {
        case SG_PORT_RETRIG:
        case SG_PORT_RESYNC:
        case SG_PORT_TRIG: return 2;
        case SG_PORT_MIXER: return 1;
        default: return 0;
    }
}

void widen_box (SG_DATA& d)
{
    d.SG_GUI_X = d.SG_GUI_X - box_shift * d.SG_GUI_W;
    d.SG_GUI_W = d.SG_GUI_W * box_widen;
}

void narrow_box (SG_DATA& d)
{
    d.SG_GUI_W = d.SG_GUI_W / box_widen;
    d.SG_GUI_X = d.SG_GUI_X + box_shift * d.SG_GUI_W;
}

long long sort_key (const SG* node)
{
    return (long long) node->data->ID_LV * 1000 + node->data->ID_SG;
}
} // namespace

int Engine_FX_Chain::are_they_parent_and_child (SG* a, SG* b, int* port)
{
    if (port != nullptr)
        *port = -1;
    if (a == nullptr || b == nullptr || a->data == nullptr || b->data == nullptr)
        return 0;
    const SG_DATA& pa = *a->data;
    const SG_DATA& cb = *b->data;
    // -1 in a parent link or a port wiring entry means "none", so it never names a node.
    if (cb.CONNECTED_TO_PARENT_SG != -1 && cb.CONNECTED_TO_PARENT_LV == pa.ID_LV
        && cb.CONNECTED_TO_PARENT_SG == pa.ID_SG)
        return 1;
    if (cb.ID_LV != pa.ID_LV)
        return 0;
    for (int p = 0; p < SG_PORT_COUNT; ++p)
    {
        if (cb.SGC_P[p] != -1 && cb.SGC_P[p] == pa.ID_SG)
        {
            if (port != nullptr)
                *port = p;
            return 2;
        }
    }
    return 0;
}

void Engine_FX_Chain::Rebuild_FX_and_send_to_GUI (bool send, bool)
{
    reset_lookup_cache();
    Check_and_Correct_Missing_Connection_In_SG_PARENT();

    // Levels that hold no node disappear: everything above moves down one level.
    int highest = -1;
    for (const auto* node : *SG_LIST)
        highest = std::max (highest, (int) node->data->ID_LV);
    bool closed = false;
    for (int k = highest; k >= 0; --k)
    {
        const bool used = std::any_of (SG_LIST->begin(), SG_LIST->end(),
                                       [k] (const SG* node) { return node->data->ID_LV == k; });
        if (! used)
        {
            Down_SG_CHAIN_One_Level_Above_Level (k + 1);
            closed = true;
        }
    }
    if (closed)
        Check_and_Correct_Missing_Connection_In_SG_PARENT();

    MASTER_SG_CHAIN_Rebuild();

    // Evaluators: one per slot parameter, then the graph each one reaches.
    SG_Process_Delete();
    SG_PROC_LIST = new std::vector<SG_Processor*>();
    SG_Process_Collect_FX_SG_Proc (SG_PROC_LIST);
    SG_clean_delete_SG_Proc_CHAIN_list();
    reset_evaluator_pool (nullptr);
    for (auto* evaluator : *SG_PROC_LIST)
        if (evaluator != nullptr)
            evaluator->SG_Process_node_construct (SG_LIST, shape_editor_node[0], shape_editor_node[1],
                                                  shape_editor_node[2], evaluator_pool, SG_PROC_CHAIN_LIST,
                                                  level_colour);
    reserve_evaluation_lists();

    // No evaluator refers to the nodes the repair dropped any more.
    for (auto* node : dropped_SG)
        delete node;
    dropped_SG.clear();

    prepare_request = true;
    resend_MASTER_VEXO_LOCK_WH_INFO (send, false);
}

void Engine_FX_Chain::Check_and_Correct_Missing_Connection_In_SG_PARENT()
{
    reset_lookup_cache();
    if (SG_LIST->empty())
        return;
    auto& list = *SG_LIST;

    // 1. Orphans: a node that nothing follows and nothing is wired from is dropped; so, in a later
    // pass, is a node whose only children were dropped.
    auto hasChild = [this, &list] (SG* node)
    {
        for (auto* other : list)
            if (other != node && are_they_parent_and_child (node, other, nullptr) > 0)
                return true;
        for (auto* child : *CHILD_LIST)
        {
            if (child == nullptr || child->FX == nullptr || child->FX->sg_list == nullptr)
                continue;
            for (auto* w : *child->FX->sg_list)
                if (are_they_parent_and_child (node, w, nullptr) > 0)
                    return true;
        }
        return false;
    };
    bool anyMarked = false;
    for (bool marked = true; marked;)
    {
        marked = false;
        for (auto* node : list)
        {
            SG_DATA& d = *node->data;
            if (d.ID_SG < 0 || hasChild (node))
                continue;
            d.ID_SG = d.ID_LV = -1;
            d.CONNECTED_TO_PARENT_SG = d.CONNECTED_TO_PARENT_LV = -1;
            marked = anyMarked = true;
        }
    }

    // 2. Keep the nodes that still have a generator index (this also drops removal marks).
    if (anyMarked || std::any_of (list.begin(), list.end(), [] (const SG* n) { return n->data->ID_SG == -1; }))
    {
        std::vector<SG*> kept;
        kept.reserve (list.size());
        for (auto* node : list)
        {
            if (node->data->ID_SG != -1)
                kept.push_back (node);
            else
                dropped_SG.push_back (node);
        }
        list.swap (kept);
    }

    // 3. Order by level, then generator index; equal keys keep their order.
    std::stable_sort (list.begin(), list.end(), [] (const SG* a, const SG* b) { return sort_key (a) < sort_key (b); });

    int highest = -1;
    for (const auto* node : list)
        highest = std::max (highest, (int) node->data->ID_LV);
    if (highest < 0)
        return;

    // 4. Generator indices of each level become 0, 1, 2, ... in order, with every link renamed.
    std::vector<int> levels;
    for (const auto* node : list)
        if (node->data->ID_LV >= 0)
            levels.push_back (node->data->ID_LV);
    std::sort (levels.begin(), levels.end());
    levels.erase (std::unique (levels.begin(), levels.end()), levels.end());
    std::vector<SG*> onLevel;
    for (const int L : levels)
    {
        onLevel.clear();
        for (auto* node : list)
            if (node->data->ID_LV == L)
                onLevel.push_back (node);
        for (int d = 0; d < (int) onLevel.size(); ++d)
        {
            SG* target = nullptr;
            for (auto* node : onLevel)
            {
                const int g = node->data->ID_SG;
                if (g >= d && (target == nullptr || g < target->data->ID_SG))
                    target = node;
            }
            if (target == nullptr || target->data->ID_SG <= d)
                continue;
            const int e = target->data->ID_SG;
            target->data->ID_SG = d;
            for (auto* node : onLevel)
            {
                if (node == target)
                    continue;
                for (auto& wire : node->data->SGC_P)
                    if (wire == e)
                        wire = d;
            }
            for (auto* node : list)
            {
                SG_DATA& n = *node->data;
                if (n.CONNECTED_TO_PARENT_LV == L && n.CONNECTED_TO_PARENT_SG == e)
                    n.CONNECTED_TO_PARENT_SG = d;
                if (n.CONNECTED_TO_CHILD_GUI_FOLLOW_LV == L && n.CONNECTED_TO_CHILD_GUI_FOLLOW_SG == e)
                    n.CONNECTED_TO_CHILD_GUI_FOLLOW_SG = d;
            }
            Global_Reassign_FX_CHAIN (L, e, L, d);
        }
    }

    // 5. Children, from the parent links and the port wiring, of the list and of the slots.
    for (auto* node : list)
    {
        node->data->connection_flag = false;
        node->delete_childs();
    }
    for (auto* a : list)
    {
        for (auto* b : list)
        {
            if (b == a)
                continue;
            int port = -1;
            const int r = are_they_parent_and_child (a, b, &port);
            if (r <= 0)
                continue;
            const SG_DATA& c = *b->data;
            const bool flag = r == 1 ? c.SG_GUI_SHOWS_IS == 1
                                     : (port == 0 && c.SG_MODE == 0 && c.SG_GUI_SHOWS_IS == 1);
            a->add_child (c.ID_LV, c.ID_FX, c.ID_SG, port, c.SG_GUI_X, flag);
        }
        for (auto* child : *CHILD_LIST)
        {
            if (child == nullptr || child->FX == nullptr || child->FX->sg_list == nullptr)
                continue;
            for (auto* w : *child->FX->sg_list)
            {
                int port = -1;
                if (are_they_parent_and_child (a, w, &port) <= 0)
                    continue;
                const SG_DATA& c = *w->data;
                a->add_child (c.ID_LV, c.ID_FX, c.ID_SG, port, c.SG_GUI_X, c.SG_GUI_SHOWS_IS == 1);
            }
        }
    }

    // 6. Leaf lists.
    for (auto* node : list)
    {
        find_most_bottom_child_list (node);
        find_most_bottom_child_list_STOP_AT_SGC (node);
    }

    // 7. Drawing kinds and box widths.
    for (auto* node : list)
    {
        SG_DATA& d = *node->data;
        const float size = (d.ID_LV >= 0 && d.ID_LV < kLevels) ? level_size[d.ID_LV] : default_level_size;
        const float ratio = d.SG_GUI_H != 0.0f ? size * d.SG_GUI_W / d.SG_GUI_H : 0.0f;
        if (d.SG_GUI_SHOWS_AS_FORCED == 1)
            d.SG_GUI_POS_DEFAULT = 0.5f;
        if (d.SG_MODE == 1 || (d.SG_MODE == 0 && has_port_wiring (d)))
        {
            d.SG_GUI_SHOWS_AS = 5;
            if (ratio <= box_ratio_limit)
                widen_box (d);
        }
        else if (d.SG_MODE == 0)
        {
            if (d.CONNECTED_TO_PARENT_SG != -1)
                d.SG_GUI_SHOWS_AS = 5;
            else
            {
                // An unconnected value node is drawn as its children are used.
                bool marks[3] = { false, false, false };
                const auto& leaves = node->leafs_to_ports;
                if (leaves.empty() && ! node->childs.empty())
                    marks[port_class (node->childs.front()->port)] = true;
                else
                    for (const auto* leaf : leaves)
                    {
                        const int is = leaf->data->SG_GUI_SHOWS_IS;
                        if (is >= 0 && is <= 2)
                            marks[is] = true;
                    }
                int kind = marks[0] ? 0 : (marks[1] ? 1 : (marks[2] ? 2 : 3));
                const int operation = SG_Processor::operation_of (d.SGC_GUI_FOLLOW_OUT[SG_PORT_PROC]);
                if (operation >= 10 && operation <= 13)
                    kind = 4;
                d.SG_GUI_SHOWS_AS = d.SG_GUI_SHOWS_AS_FORCED >= 0 ? d.SG_GUI_SHOWS_AS_FORCED : kind;
            }
            if (ratio > box_ratio_limit)
                narrow_box (d);
        }
    }
}

void Engine_FX_Chain::Down_SG_CHAIN_One_Level_Above_Level (int L)
{
    if (FX != nullptr)
    {
        if (FX->sg_list != nullptr)
            for (auto* w : *FX->sg_list)
                if (w != nullptr && w->data->CONNECTED_TO_PARENT_LV >= L)
                    --w->data->CONNECTED_TO_PARENT_LV;
        return;
    }
    if (SG_LIST->empty())
        return;
    for (auto* node : *SG_LIST)
    {
        SG_DATA& d = *node->data;
        if (d.ID_LV >= L)
            --d.ID_LV;
        if (d.CONNECTED_TO_PARENT_LV >= L)
            --d.CONNECTED_TO_PARENT_LV;
        if (d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV >= L)
            --d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV;
    }
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->Down_SG_CHAIN_One_Level_Above_Level (L);
    // The level tables move with the levels; levels 510 and 511 keep their entries.
    if (L <= kLevels - 2)
        for (int k = std::max (0, L - 1); k <= kLevels - 3; ++k)
        {
            level_size[k] = level_size[k + 1];
            level_shown[k] = level_shown[k + 1];
            level_colour[k] = level_colour[k + 1];
            std::memcpy (level_name[k], level_name[k + 1], sizeof (level_name[k]));
        }
}

void Engine_FX_Chain::Global_Reassign_FX_CHAIN (int L, int g, int L2, int g2)
{
    if (FX != nullptr)
    {
        if (FX->sg_list != nullptr)
            for (auto* w : *FX->sg_list)
            {
                if (w == nullptr)
                    continue;
                SG_DATA& d = *w->data;
                if (d.CONNECTED_TO_PARENT_LV == L && d.CONNECTED_TO_PARENT_SG == g)
                {
                    d.CONNECTED_TO_PARENT_LV = L2;
                    d.CONNECTED_TO_PARENT_SG = g2;
                }
                if (d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV == L && d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG == g)
                {
                    d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV = L2;
                    d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG = g2;
                }
            }
        return;
    }
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->Global_Reassign_FX_CHAIN (L, g, L2, g2);
}

std::vector<SG*>* Engine_FX_Chain::find_most_bottom_child_list (SG* node)
{
    if (node == nullptr)
        return nullptr;
    if (! node->leafs.empty())
        return &node->leafs;
    for (const auto* entry : node->childs)
    {
        SG* child = get_SG (0, entry->level, entry->effect, entry->generator);
        if (child == nullptr)
            continue;
        const auto* below = find_most_bottom_child_list (child);
        if (below->empty())
            node->leafs.push_back (child);
        else
            node->leafs.insert (node->leafs.end(), below->begin(), below->end());
    }
    return &node->leafs;
}

std::vector<SG*>* Engine_FX_Chain::find_most_bottom_child_list_STOP_AT_SGC (SG* node)
{
    if (node == nullptr)
        return nullptr;
    if (! node->leafs_to_ports.empty())
        return &node->leafs_to_ports;
    for (const auto* entry : node->childs)
    {
        if (entry->port != -1)
            continue;
        SG* child = get_SG (0, entry->level, entry->effect, entry->generator);
        if (child == nullptr)
            continue;
        const auto* below = find_most_bottom_child_list_STOP_AT_SGC (child);
        if (below->empty())
            node->leafs_to_ports.push_back (child);
        else
            node->leafs_to_ports.insert (node->leafs_to_ports.end(), below->begin(), below->end());
    }
    return &node->leafs_to_ports;
}

void Engine_FX_Chain::LV_delete_on_same (SG* node, bool unused)
{
    if (node == nullptr || node->data == nullptr)
        return;
    SG_DATA& d = *node->data;
    d.ID_SG = -1;
    node->detached = true;
    if (d.ID_LV < 0)
        return;
    for (int p = 0; p < SG_PORT_COUNT; ++p)
    {
        const int w = d.SGC_P[p];
        if (w == -1)
            continue;
        const int j = find_SG_position (d.ID_RK, d.ID_LV, d.ID_FX, w);
        if (j >= 0)
            LV_delete_on_same ((*SG_LIST)[(size_t) j], unused);
    }
}

// Evaluator construction, destruction, graph building and the preview's save and restore.
#include "modulation/SG_Processor.h"

#include "dsp/ctrl/env/AdsrRc.h"
#include "modulation/SG.h"

#include <algorithm>
#include <cstring>

SG_Processor::SG_Processor (SG* n, fast_Bezier* table) : node (n), curve_table (table)
{
    for (auto& v : last_port)
        v = -1.0f;
    if (node == nullptr || node->data == nullptr)
        return;
    const SG_DATA& d = *node->data;
    if (d.SG_MODE == 1)
        return; // an LFO starts at 0 whatever its stored values
    in = previous_in = d.SG_GUI_POS_CURRENT_IN;
    out = previous_out = d.SG_GUI_POS_CURRENT_OUT;
    follow = previous_follow = d.SG_GUI_POS_FOLLOW_OUT;
    values[0] = d.SG_GUI_POS_CURRENT_IN;
}

SG_Processor::~SG_Processor()
{
    delete envelope;
    delete evaluation_list;
    delete evaluation_ports;
    delete[] delay_line;
    parent = nullptr;
    std::fill (std::begin (wired), std::end (wired), nullptr);
    std::fill (std::begin (port_constant), std::end (port_constant), nullptr);
}

SG_Processor* SG_Processor::find_or_make (SG* target, std::vector<SG_Processor*>* all)
{
    if (all != nullptr)
        for (auto* e : *all)
            if (e != nullptr && e->node == target)
                return e;
    auto* e = new SG_Processor (target, curve_table);
    if (all != nullptr)
        all->push_back (e);
    return e;
}

void SG_Processor::set_default_colour (int* levelColours)
{
    SG_DATA& d = *node->data;
    const int L = d.CONNECTED_TO_PARENT_SG != -1 ? d.CONNECTED_TO_PARENT_LV : d.ID_LV;
    if (levelColours == nullptr)
        return;
    d.SG_COLOR_DEFAULT = (L > 511 || L < 0) ? 0 : levelColours[L];
}

// Builds (or shares) the evaluator of target. An evaluator whose build is still running is on the
// current path: the edge would close a cycle, so it is left out (the port falls back to its stored
// value) and the build never recurses without end. A finished one is shared, not built again.
SG_Processor* SG_Processor::build_edge (SG* target, std::vector<SG*>* nodes, int rack, int level, int generator,
                                        std::vector<SG_Processor*>* pool, std::vector<SG_Processor*>* all,
                                        int* levelColours)
{
    if (target == node)
        return nullptr;
    SG_Processor* e = find_or_make (target, all);
    if (e->build_state == 1)
        return nullptr;
    if (e->build_state == 0)
        e->SG_Process_node_construct (nodes, rack, level, generator, pool, all, levelColours);
    return e;
}

void SG_Processor::make_port_constant (int port, float value, std::vector<SG_Processor*>* all)
{
    auto* c = new SG_Processor (nullptr, curve_table);
    c->values[0] = value;
    c->in = c->out = c->follow = value;
    c->previous_in = c->previous_out = c->previous_follow = value;
    c->build_state = 2;
    if (all == nullptr)
    {
        delete c; // nobody would own it: the port reads its stored value instead
        port_constant[port] = nullptr;
        return;
    }
    port_constant[port] = c;
    all->push_back (c);
}

// Buffers an operation creates on first use are made here, at graph build, whenever the operation
// can be selected: the stored "Proc" value selects it, or a wired "Proc" source may.
void SG_Processor::reserve_operation_buffers()
{
    const SG_DATA& d = *node->data;
    if (d.ID_LV < 0 || delay_line != nullptr)
        return;
    const bool procWired = wired[SG_PORT_PROC] != nullptr;
    const int stored = operation_of (d.SGC_GUI_FOLLOW_OUT[SG_PORT_PROC]);
    const int knob = operation_of (d.SGC_GUI_CURRENT_IN[SG_PORT_PROC]);
    if (procWired || stored == 25 || knob == 25)
    {
        delay_line = new float[kDelayLength];
        std::fill (delay_line, delay_line + kDelayLength, 0.0f);
    }
}

void SG_Processor::SG_Process_node_construct (std::vector<SG*>* nodes, int rack, int level, int generator,
                                              std::vector<SG_Processor*>* pool, std::vector<SG_Processor*>* all,
                                              int* levelColours)
{
    if (node == nullptr || node->data == nullptr || build_state == 1)
        return;
    build_state = 1;
    SG_DATA& d = *node->data;
    // The evaluation list names evaluators of the previous graph: the preparation fills it anew,
    // in storage made here so that the audio thread's preparation never allocates.
    if (evaluation_list == nullptr)
    {
        evaluation_list = new std::vector<SG_Processor*>();
        evaluation_ports = new std::vector<int>();
        evaluation_list->reserve (kPorts);
        evaluation_ports->reserve (kPorts);
    }
    evaluation_list->clear();
    evaluation_ports->clear();
    evaluation_count = 0;
    evaluation_built = false;

    // 1. The envelope of the ENV mode.
    if (d.SG_MODE == 3 && envelope == nullptr)
    {
        envelope = new vad::dsp::ctrl::env::AdsrRc();
        gate_on = false;
        std::fill (std::begin (last_adsr), std::end (last_adsr), -1.0f);
    }

    // 2. Parent.
    parent = nullptr;
    if (d.CONNECTED_TO_PARENT_SG != -1 && nodes != nullptr)
    {
        for (SG* s : *nodes)
        {
            if (s == nullptr || s->data == nullptr)
                continue;
            const SG_DATA& c = *s->data;
            if (c.ID_RK == d.ID_RK && c.ID_FX == 0 && c.ID_SG == d.CONNECTED_TO_PARENT_SG
                && c.ID_LV == d.CONNECTED_TO_PARENT_LV)
            {
                parent = build_edge (s, nodes, rack, level, generator, pool, all, levelColours);
                break;
            }
        }
    }
    set_default_colour (levelColours);
    d.resync_request = true;

    // 3. The ":ISLFE:" answer.
    if (d.tag_cache[3] == -2)
        d.tag_cache[3] = std::strstr (d.SG_FINAL_LABEL, ":ISLFE:") != nullptr ? 1 : 0;

    // 4. Ports.
    const bool shown = d.ID_RK == rack && d.ID_LV == level && d.ID_SG == generator;
    for (int p = 0; p < kPorts; ++p)
    {
        wired[p] = nullptr;
        if (d.SGC_P[p] != -1 && nodes != nullptr)
        {
            for (SG* s : *nodes)
            {
                if (s == nullptr || s->data == nullptr)
                    continue;
                const SG_DATA& c = *s->data;
                if (c.ID_RK == d.ID_RK && c.ID_LV == d.ID_LV && c.ID_FX == d.ID_FX && c.ID_SG == d.SGC_P[p])
                {
                    wired[p] = build_edge (s, nodes, rack, level, generator, pool, all, levelColours);
                    set_default_colour (levelColours);
                    break;
                }
            }
        }
        make_port_constant (p, d.SGC_GUI_CURRENT_IN[p], all);
        if (shown)
        {
            if (pool != nullptr && p < static_cast<int> (pool->size()))
                (*pool)[static_cast<size_t> (p)] = port_constant[p];
            port_previewed[p] = wired[p] == nullptr && ! (p == 0 && d.SG_MODE == 0 && d.CONNECTED_TO_PARENT_SG != -1);
        }
    }

    reserve_operation_buffers();
    build_state = 2;
}

void SG_Processor::SG_Process_Store_Value_To_Fake (std::vector<SG*>* nodes, int rack, int level, int generator,
                                                   std::vector<SG_Processor*>* pool)
{
    if (node == nullptr)
        return;
    if (parent != nullptr)
        parent->SG_Process_Store_Value_To_Fake (nodes, rack, level, generator, pool);
    SG_DATA& d = *node->data;
    if (! (d.ID_RK == rack && d.ID_LV == level && d.ID_SG == generator))
        return;
    for (int p = 0; p < kPorts; ++p)
    {
        SG_Processor* c = port_constant[p];
        if (c == nullptr)
            continue;
        c->in = d.SGC_GUI_CURRENT_IN[p];
        c->out = d.SGC_GUI_CURRENT_OUT[p];
        c->follow = d.SGC_GUI_FOLLOW_OUT[p];
    }
}

void SG_Processor::SG_Process_Restore_Value_From_Fake (std::vector<SG*>* nodes, int rack, int level, int generator,
                                                       std::vector<SG_Processor*>* pool)
{
    if (node == nullptr)
        return;
    if (parent != nullptr)
        parent->SG_Process_Restore_Value_From_Fake (nodes, rack, level, generator, pool);
    SG_DATA& d = *node->data;
    if (! (d.ID_RK == rack && d.ID_LV == level && d.ID_SG == generator))
        return;
    for (int p = 0; p < kPorts; ++p)
    {
        SG_Processor* c = port_constant[p];
        if (c == nullptr || ! port_previewed[p])
            continue;
        d.SGC_GUI_CURRENT_IN[p] = c->in;
        d.SGC_GUI_CURRENT_OUT[p] = c->out;
        d.SGC_GUI_FOLLOW_OUT[p] = c->follow;
    }
}

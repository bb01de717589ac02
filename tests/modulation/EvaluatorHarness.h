// Stands in for the chain: builds evaluators for a few nodes, feeds positions and tempo, and
// runs preparation and evaluation block by block.
#pragma once

#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace eval_test
{
// One curve table for all tests (building it takes a while).
inline fast_Bezier* curves()
{
    static fast_Bezier table;
    return &table;
}

// Sync port values that select each sync mode in ten steps (the middle of each step).
inline float sync_value (int mode)
{
    return static_cast<float> (mode) / 9.0f; // (k / 9 + 1 / 18) * 9 = k + 0.5
}
// Rate port value of a rate index (k / 24 selects k).
inline float rate_value (int k)
{
    return static_cast<float> (k) / 24.0f;
}
// Proc port value of an operation (k / 47 selects k).
inline float proc_value (int op)
{
    return static_cast<float> (op) / 47.0f;
}

struct Harness
{
    std::vector<SG*> nodes;                 // owned
    std::vector<SG_Processor*> list;        // top-level evaluators, like the chain's evaluator list
    std::vector<SG_Processor*> all;         // evaluators made by construction (owned)
    std::vector<SG_Processor*> pool;        // 18 entries the construction may overwrite
    std::vector<SG_Processor*> ownPool;     // the pool's own evaluators
    std::vector<SG_Processor*> visited;
    std::vector<bool> activeSlots;
    int colours[512];
    int triggers[SG_Processor::kTriggerWords] = {};
    float left[64] = {};                    // input samples handed to every block
    float right[64] = {};
    SG_EDITOR_SGC_FOR_GUI_UPDATE editor;
    juce::AudioPlayHead::CurrentPositionInfo position;
    double rate = 44100.0;
    bool rebuilt = true;
    bool pulse = false;
    bool tempoChanged = true;
    bool secondTick = false;
    bool readAhead = false;
    long long gateValue = -1;
    long long* gate = nullptr;
    float note = 0.0f;
    int shownRack = -1, shownLevel = -1, shownGenerator = -1;

    Harness()
    {
        for (int i = 0; i < 512; ++i)
            colours[i] = 100 + i;
        for (int i = 0; i < 18; ++i)
            ownPool.push_back (new SG_Processor (nullptr, curves()));
        pool = ownPool;
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
        position.timeSigDenominator = 4;
        position.ppqPosition = 0.0;
        position.isPlaying = true;
    }
    ~Harness()
    {
        for (auto* e : list)
            delete e;
        for (auto* e : all)
            delete e;
        for (auto* e : ownPool)
            delete e;
        for (auto* s : nodes)
            delete s;
    }
    Harness (const Harness&) = delete;
    Harness& operator= (const Harness&) = delete;

    // A new node with the given ids and mode; Up and Down at 0 (no slide) unless changed.
    SG* add (int level, int generator, int mode, int effect = 0)
    {
        auto* s = new SG();
        s->data->ID_LV = level;
        s->data->ID_SG = generator;
        s->data->ID_FX = effect;
        s->data->SG_MODE = mode;
        nodes.push_back (s);
        return s;
    }
    // A top-level evaluator for node s.
    SG_Processor* top (SG* s)
    {
        auto* e = new SG_Processor (s, curves());
        list.push_back (e);
        return e;
    }
    // Like the chain's rebuild: the previous evaluators of the chain list are deleted first.
    void build()
    {
        for (auto* e : all)
            delete e;
        all.clear();
        for (auto* e : list)
            e->SG_Process_node_construct (&nodes, shownRack, shownLevel, shownGenerator, &pool, &all, colours);
    }
    // One sub-block of n samples; the position moves on by n samples afterwards.
    void block (int n)
    {
        std::memset (triggers, 0, sizeof (triggers));
        const double tempo = position.bpm > 0.0 && std::isfinite (position.bpm) ? position.bpm : 120.0;
        const int num = std::min (64, std::max (1, position.timeSigNumerator));
        const double bar = 60.0 * num / tempo;
        visited.clear();
        for (auto* e : list)
            e->SG_Process_node_Pre_Process_Init (visited, nullptr, &nodes, rate, rebuilt, true, bar, tempoChanged, pulse,
                                                 activeSlots, false);
        editor.rack = shownRack;
        editor.level = shownLevel;
        editor.generator = shownGenerator;
        gate = gateValue == -1 ? nullptr : &gateValue;
        for (auto* e : list)
            e->SG_Process_node_Process (false, &position, &nodes, left, right, triggers, n, &editor, rebuilt, true, bar,
                                        tempoChanged, nullptr, gate, secondTick, readAhead, note, 0.0f);
        rebuilt = false;
        tempoChanged = false;
        pulse = false;
        if (position.isPlaying)
            position.ppqPosition += n / rate * tempo / 60.0;
    }
    // Host blocks of `hostBlock` samples cut into sub-blocks of at most 64, for `total` samples;
    // after each sub-block `after (n)` sees the trigger table and the value buffers.
    template <class F>
    void run (int total, int hostBlock, F after)
    {
        for (int done = 0; done < total;)
        {
            const int host = std::min (hostBlock, total - done);
            for (int k = 0; k < host; k += 64)
            {
                const int n = std::min (64, host - k);
                block (n);
                after (n);
            }
            done += host;
        }
    }
};
} // namespace eval_test

// One sub-block of 64 samples for 120 evaluators, in the steady state of the chain: the
// preparation ran once, then every block clears the processed flags and evaluates the list.
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kEvaluators = 120;
constexpr int kBlock = 64;

fast_Bezier* table()
{
    static auto* t = new fast_Bezier();
    return t;
}

// An 8-segment shape with bent curves, so every sample goes through the curve table.
KALB_SHAPE_Store* bent_shape()
{
    auto* s = new KALB_SHAPE_Store();
    for (int i = 0; i < 8; ++i)
    {
        const float a = static_cast<float> (i) / 8.0f, b = static_cast<float> (i + 1) / 8.0f;
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (a, (i % 2) ? 0.8f : 0.1f, 0.23f, 0.71f, b, (i % 2) ? 0.1f : 0.8f));
    }
    return s;
}

// Gives the node the bent shape alone.
void use_bent_shape (SG* s)
{
    s->clear_SG_LFO_SHAPE();
    s->SG_LFO_SHAPE.push_back (bent_shape());
    s->Update_Morph();
}

struct Rig
{
    std::vector<SG*> nodes;
    std::vector<SG_Processor*> list, all, visited;
    std::vector<SG_Processor*> pool = std::vector<SG_Processor*> (18, nullptr);
    std::vector<bool> slots;
    int colours[512] = {};
    int triggers[67] = {};
    float left[64] = {}, right[64] = {};
    SG_EDITOR_SGC_FOR_GUI_UPDATE editor;
    juce::AudioPlayHead::CurrentPositionInfo position;

    Rig()
    {
        position.resetToDefault();
        position.bpm = 120.0;
        position.isPlaying = true;
    }
    ~Rig()
    {
        for (auto* e : list)
            delete e;
        for (auto* e : all)
            delete e;
        for (auto* s : nodes)
            delete s;
    }
    SG* add (int level, int generator, int mode)
    {
        auto* s = new SG();
        s->data->ID_LV = level;
        s->data->ID_SG = generator;
        s->data->SG_MODE = mode;
        nodes.push_back (s);
        return s;
    }
    // A master LFO (level 0) in seconds sync at a fixed rate.
    SG* add_moving_lfo (int generator)
    {
        SG* lfo = add (0, generator, 1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = 1.0f / 9.0f;
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.3f;
        return lfo;
    }
    // A slot parameter following master generator 0.
    SG* add_follower (int generator)
    {
        SG* s = add (-1, generator, 0);
        s->data->ID_FX = 1;
        s->data->CONNECTED_TO_PARENT_SG = 0;
        s->data->CONNECTED_TO_PARENT_LV = 0;
        return s;
    }
    void finish()
    {
        for (auto* e : list)
            e->SG_Process_node_construct (&nodes, -1, -1, -1, &pool, &all, colours);
        // Preparation as the chain's first block does it, then a few warm blocks.
        visited.clear();
        for (auto* e : list)
            e->SG_Process_node_Pre_Process_Init (visited, nullptr, &nodes, 44100.0, true, true, 2.0, true, true, slots, false);
        block (true);
        for (int i = 0; i < 4; ++i)
            block (false);
        // The periodic preparation of the steady state (no rebuild, no pulse) decides who is active.
        visited.clear();
        for (auto* e : list)
            e->SG_Process_node_Pre_Process_Init (visited, nullptr, &nodes, 44100.0, false, true, 2.0, false, false, slots, false);
        block (false);
    }
    void block (bool rebuilt)
    {
        std::memset (triggers, 0, sizeof (triggers));
        for (auto* e : visited)
            e->processed = false;
        for (auto* e : list)
            e->SG_Process_node_Process (false, &position, &nodes, left, right, triggers, kBlock, &editor, rebuilt, true, 2.0,
                                        false, nullptr, nullptr, false, false, 0.0f, 0.0f);
        position.ppqPosition += kBlock / 44100.0 * 2.0;
    }
};

// Prepares the rig, times its blocks (the last evaluator's value `sample` kept live) and reports
// the time per evaluator.
void measure (benchmark::State& state, Rig& r, int sample)
{
    r.finish();
    for (auto _ : state)
    {
        r.block (false);
        benchmark::DoNotOptimize (r.list.back()->values[sample]);
    }
    state.counters["per_evaluator_sample"] =
        benchmark::Counter (kEvaluators * kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_evaluator_block"] =
        benchmark::Counter (kEvaluators, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Slot parameters that follow no node: their knob value, carried by one value and the flag.
void BM_AllConstant (benchmark::State& state)
{
    Rig r;
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add (-1, i, 0);
        s->data->SG_GUI_POS_CURRENT_IN = 0.3f;
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 0);
}
BENCHMARK (BM_AllConstant);

// Master LFOs in seconds sync playing an 8-segment bent shape.
void BM_AllLfoBentShape (benchmark::State& state)
{
    Rig r;
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add (0, i, 1);
        use_bent_shape (s);
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = 1.0f / 9.0f;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.2f + 0.005f * static_cast<float> (i);
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_AllLfoBentShape);

// Master LFOs with trigger codes playing a straight ramp, as the built-in structure's are.
void BM_AllLfoTriggers (benchmark::State& state)
{
    Rig r;
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add (0, i, 1);
        s->data->SG_GENERATES_KALB_TRIGS = true;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = 1.0f / 9.0f;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.2f + 0.005f * static_cast<float> (i);
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_AllLfoTriggers);

// Master LFOs with trigger codes playing the 8-segment bent shape.
void BM_AllLfoTriggersBentShape (benchmark::State& state)
{
    Rig r;
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add (0, i, 1);
        s->data->SG_GENERATES_KALB_TRIGS = true;
        use_bent_shape (s);
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = 1.0f / 9.0f;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.2f + 0.005f * static_cast<float> (i);
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_AllLfoTriggersBentShape);

// Slot parameters following one moving master LFO through the bent shape without slides, as most
// followers of the factory presets do.
void BM_AllFollowBentNoSlide (benchmark::State& state)
{
    Rig r;
    r.add_moving_lfo (0);
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add_follower (i);
        use_bent_shape (s);
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_AllFollowBentNoSlide);

// Slot parameters following one moving master LFO through slides and inertia.
void BM_AllFollowInertia (benchmark::State& state)
{
    Rig r;
    r.add_moving_lfo (0);
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add_follower (i);
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_UP] = 0.2f;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_DOWN] = 0.25f;
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_INERTIA] = 0.3f;
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_AllFollowInertia);

// Followers of a moving LFO, each running one of the 48 operations against a constant "Other"
// and "Mixer".
void BM_PortOperationMix (benchmark::State& state)
{
    Rig r;
    r.add_moving_lfo (200);
    SG* other = r.add (0, 201, 0);
    other->data->SG_GUI_POS_CURRENT_IN = 0.6f;
    SG* mixer = r.add (0, 202, 0);
    mixer->data->SG_GUI_POS_CURRENT_IN = 0.7f;
    for (int i = 0; i < kEvaluators; ++i)
    {
        SG* s = r.add (0, i, 0);
        s->data->CONNECTED_TO_PARENT_SG = 200;
        s->data->CONNECTED_TO_PARENT_LV = 0;
        s->data->SGC_P[SG_PORT_OTHER] = 201;
        s->data->SGC_P[SG_PORT_MIXER] = 202;
        const float proc = static_cast<float> (i % 48) / 47.0f;
        s->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = s->data->SGC_GUI_CURRENT_IN[SG_PORT_PROC] = proc;
        r.list.push_back (new SG_Processor (s, table()));
    }
    measure (state, r, 10);
}
BENCHMARK (BM_PortOperationMix);
} // namespace

// Cost of one 64-sample sub-block through a hand-built tree shaped like the built-in structure:
// the seven slot types of the template, every slot parameter following one of a few structure
// nodes (half of them LFOs), evaluated and processed in full mode. Reports audio seconds per CPU
// second at 48 kHz.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Owns the chain, the evaluator pool and the transport that one benchmark run needs. The chain is
// handed the addresses of curves and pool, so both must outlive root.
struct BenchTree
{
    fast_Bezier curves;
    std::vector<SG_Processor*> pool;
    std::unique_ptr<Engine_FX_Chain> root;
    juce::AudioPlayHead::CurrentPositionInfo position;
    juce::MidiBuffer midi;
    float left[64] = {};
    float right[64] = {};
    int triggers[SG_Processor::kTriggerWords] = {};
    bool follow = false;
    float offset = 0.5f;
    // Stands in for the millisecond clock. It moves by 1 per sub-block, slightly slower than the
    // 1.33 ms that 64 samples last at 48 kHz.
    juce::uint32 clock = 1000;

    // structureNodes must be at least 1, because it is the divisor when the slot parameters are
    // spread over the nodes.
    explicit BenchTree (int structureNodes)
    {
        for (int i = 0; i < 18; ++i)
            pool.push_back (new SG_Processor (nullptr, &curves));
        root = std::make_unique<Engine_FX_Chain> (0, 0, -1, &curves, &pool, nullptr);
        // The lambda reads clock through this, so the tree has to stay at the address where it was
        // built.
        root->millisecond_clock = [this] { return clock; };
        for (int g = 0; g < structureNodes; ++g)
        {
            auto* n = new SG();
            n->data->ID_LV = 0;
            n->data->ID_SG = g;
            // With 8 nodes each mode gets four; with 43, mode 0 gets 22 and mode 1 gets 21.
            n->data->SG_MODE = g % 2; // FLW and LFO nodes
            n->data->SG_GUI_POS_CURRENT_IN = 0.3f;
            root->SG_LIST->push_back (n);
        }
        // k runs on across the seven slots instead of restarting, which spreads the parameters
        // evenly: with 8 nodes, parameter 7 follows node 7 and parameter 8 follows node 0 again.
        int k = 0;
        for (const int type : { 11, 8, 76, 69, 1, 61, 6 })
        {
            // Taken before the push, so it equals the child's position in the list.
            const int index = (int) root->CHILD_LIST->size();
            auto* child = new Engine_FX_Chain (0, -1, index, &curves, &pool, nullptr);
            juce::XmlElement element ("FX");
            element.setAttribute ("ID_LV", -1);
            element.setAttribute ("ID_FX", index);
            element.setAttribute ("ID_SG", type);
            child->FX = new Engine_FX (&element, 48000.0, 0, false, &curves);
            for (auto* sg : *child->FX->sg_list)
            {
                // The link is made by number, not by pointer: level 0 plus a node number that
                // matches the ID_LV and ID_SG given to the structure nodes above.
                sg->data->CONNECTED_TO_PARENT_LV = 0;
                sg->data->CONNECTED_TO_PARENT_SG = (k++) % structureNodes;
            }
            root->CHILD_LIST->push_back (child);
        }
        root->Rebuild_FX_and_send_to_GUI (false, false);
        root->prepareToPlay (48000.0, 256);
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
        position.timeSigDenominator = 4;
        position.isPlaying = true;
    }

    ~BenchTree()
    {
        // The chain goes first, while the evaluators it was given still exist; the pool's raw
        // pointers are freed here.
        root.reset();
        for (auto* e : pool)
            delete e;
    }

    void sub_block()
    {
        // left and right are not refilled between calls, so whatever one call leaves in them is
        // the next one's input.
        root->process_Stereo (false, &position, left, right, nullptr, nullptr, nullptr, nullptr, triggers, &follow,
                              &offset, midi, 0, 64, nullptr, 0, false, 0.0f);
        // At 120 bpm a second holds 2 quarter notes, so 64 samples advance the position by about
        // 0.00267.
        position.ppqPosition += 64.0 * 2.0 / 48000.0;
        ++clock;
    }
};

void BM_ChainTreeSubBlock (benchmark::State& state)
{
    BenchTree tree ((int) state.range (0));
    // Warm-up of about 133 ms of audio, kept out of the timing.
    for (int b = 0; b < 100; ++b)
        tree.sub_block();
    for (auto _ : state)
    {
        tree.sub_block();
        benchmark::DoNotOptimize (tree.left[0]);
    }
    // Share of sub-blocks that ran the evaluators' preparation (it refills the visited list).
    int prepared = 0;
    // A separate pass after the timed loop, so that clearing and checking the list does not enter
    // the measured cost.
    for (int b = 0; b < 2000; ++b)
    {
        tree.root->visited_list.clear();
        tree.sub_block();
        prepared += tree.root->visited_list.empty() ? 0 : 1;
    }
    state.counters["prepared_share"] = prepared / 2000.0;
    state.SetItemsProcessed (state.iterations());
    // kIsRate divides by the elapsed CPU time: 1000 iterations are 1.33 s of audio, which reads as
    // 133 if they took 0.01 s.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter ((double) state.iterations() * 64.0 / 48000.0, benchmark::Counter::kIsRate);
    state.counters["evaluators"] = (double) tree.root->SG_PROC_LIST->size();
}
} // namespace

BENCHMARK (BM_ChainTreeSubBlock)->Arg (8)->Arg (43);

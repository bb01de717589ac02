// The chain node: sub-block processing of the tree, the evaluators' warm-up, tempo and periodic
// preparation, read-ahead, synchronisation and sample-rate preparation.

#include "ChainTestSupport.h"

#include "effects/own/Didadu_FX_Delay.h"
#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using chain_test::CallCounter;
using chain_test::Root;

namespace
{
void fill_ramp (float* samples, float start)
{
    for (int i = 0; i < 64; ++i)
        samples[i] = start + 0.01f * (float) i;
}
} // namespace

TEST (ChainNode, RootWithoutChildrenLeavesTheAudioUntouched)
{
    for (const bool modulatorsOnly : { false, true })
    {
        Root root;
        fill_ramp (root.left, -0.3f);
        fill_ramp (root.right, 0.1f);
        float left[64], right[64];
        std::memcpy (left, root.left, sizeof (left));
        std::memcpy (right, root.right, sizeof (right));
        root.process (modulatorsOnly);
        EXPECT_EQ (std::memcmp (left, root.left, sizeof (left)), 0) << modulatorsOnly;
        EXPECT_EQ (std::memcmp (right, root.right, sizeof (right)), 0) << modulatorsOnly;
        EXPECT_EQ (root.chain->SG_PROC_LIST, nullptr);
    }
}

// In modulators-only mode only volume, distortion and permutator slots (and everything below them)
// process; the other slots' generators are still evaluated.
TEST (ChainNode, ModulatorsOnlyRunsVolumeSubtreeAndOnlyEvaluatesOtherSlots)
{
    struct Case
    {
        bool modulators_only;
        int filter_calls, volume_calls, below_volume_calls;
    };
    const Case cases[] = { { true, 0, 1, 1 }, { false, 1, 1, 1 } };
    for (const auto& c : cases)
    {
        Root root;
        auto* filter = root.add_slot (1);
        auto* volume = root.add_slot (6);
        root.chain->Rebuild_FX_and_send_to_GUI (false, false);
        // A slot below the volume slot: the tree's evaluator collection stops at a slot, so its
        // evaluators are made here.
        auto* below = root.add_slot (1, volume);
        std::vector<SG_Processor*> belowEvaluators;
        below->FX->SG_Process_Construct_LEVEL_FX (&belowEvaluators, chain_test::curves());
        root.chain->prepareToPlay (44100.0, 256);

        CallCounter filterCalls, volumeCalls, belowCalls;
        filter->FX->set_unit_call_hook (&CallCounter::hook, &filterCalls);
        volume->FX->set_unit_call_hook (&CallCounter::hook, &volumeCalls);
        below->FX->set_unit_call_hook (&CallCounter::hook, &belowCalls);
        for (auto* e : *root.chain->SG_PROC_LIST)
            e->processed = false;

        root.process (c.modulators_only);
        EXPECT_EQ (filterCalls.calls, c.filter_calls) << c.modulators_only;
        EXPECT_EQ (volumeCalls.calls, c.volume_calls) << c.modulators_only;
        EXPECT_EQ (belowCalls.calls, c.below_volume_calls) << c.modulators_only;
        // The filter slot's evaluators ran although its unit did not.
        EXPECT_TRUE (filter->FX->sg_proc[0]->processed) << c.modulators_only;
        for (auto* e : belowEvaluators)
            delete e;
    }
}

// At 44.1 kHz a 64-sample sub-block lasts 1.451 ms: the 17 ms between pulses is crossed on the
// 12th sub-block after a pulse, so the pulses fall on sub-blocks 0, 12, 24 and 36 and then stop.
TEST (ChainNode, WarmUpGivesFourPulsesTwelveSubBlocksApart)
{
    Root root;
    root.add_slot (1);
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    root.chain->prepareToPlay (44100.0, 256);

    std::vector<int> pulses;
    for (int b = 0; b < 120; ++b)
    {
        const int before = root.chain->warm_up_pulses_left;
        root.evaluate();
        if (root.chain->warm_up_pulses_left != before)
            pulses.push_back (b);
    }
    EXPECT_EQ (pulses, (std::vector<int> { 0, 12, 24, 36 }));
    EXPECT_EQ (root.chain->warm_up_pulses_left, -1);
}

// With nothing changing, the preparation runs at the warm-up pulses and every 500 evaluations.
TEST (ChainNode, PreparationRunsOnlyAtPulsesAndEveryFiveHundredEvaluations)
{
    Root root;
    root.add_slot (1);
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    root.chain->prepareToPlay (44100.0, 256);

    std::set<int> prepared;
    for (int b = 0; b < 1200; ++b)
        if (root.evaluate_and_report_preparation())
            prepared.insert (b);
    EXPECT_EQ (prepared, (std::set<int> { 0, 12, 24, 36, 500, 1000 }));
}

TEST (ChainNode, TempoOrMeterChangeSetsTheBarAndForcesPreparation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double from_bpm;
        int from_numerator;
        double bpm;
        int numerator, denominator;
        double bar; // seconds: 60 x numerator / tempo
    };
    const Case cases[] = {
        { 120.0, 4, 90.0, 4, 4, 60.0 * 4 / 90.0 },  // 2.6667 s
        { 90.0, 4, 120.0, 4, 4, 2.0 },
        { 120.0, 4, 120.0, 4, 8, 2.0 },            // only the denominator changes
        { 90.0, 4, 120.0, 0, 4, 0.5 },             // numerator 0 counts as 1
        { 90.0, 4, 120.0, 100, 4, 32.0 },          // numerator 100 counts as 64
        { 90.0, 4, 0.0, 4, 4, 2.0 },               // tempo 0 counts as 120
        { 90.0, 4, -60.0, 4, 4, 2.0 },
        { 90.0, 4, nan, 4, 4, 2.0 },
        { 90.0, 4, inf, 4, 4, 2.0 },
    };
    for (const auto& c : cases)
    {
        Root root;
        root.add_slot (1);
        root.chain->Rebuild_FX_and_send_to_GUI (false, false);
        root.chain->prepareToPlay (44100.0, 256);
        root.position.bpm = c.from_bpm;
        root.position.timeSigNumerator = c.from_numerator;
        for (int b = 0; b < 60; ++b) // past the warm-up pulses
            root.evaluate();
        ASSERT_FALSE (root.evaluate_and_report_preparation());

        root.position.bpm = c.bpm;
        root.position.timeSigNumerator = c.numerator;
        root.position.timeSigDenominator = c.denominator;
        EXPECT_TRUE (root.evaluate_and_report_preparation()) << c.bpm << " " << c.numerator;
        EXPECT_NEAR (root.chain->bar_length, c.bar, 1e-9) << c.bpm << " " << c.numerator;
        // The same transport again is no change, also for a tempo that is not a number.
        EXPECT_FALSE (root.evaluate_and_report_preparation()) << c.bpm << " " << c.numerator;
    }
}

TEST (ChainNode, ReadAheadNeedsArmedAndOnInSomeVolumeSlot)
{
    struct Case
    {
        bool armed, on, expected;
    };
    const Case cases[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false } };
    for (const auto& c : cases)
    {
        Root root;
        auto* filter = root.add_slot (1);
        root.add_slot (6, filter); // a volume slot below another slot is asked too
        auto* volume = (*filter->CHILD_LIST)[0];
        volume->FX->unit_Volume->main_dry_wet = c.armed;
        volume->FX->unit_Volume->read_ahead = c.on;
        EXPECT_EQ (root.chain->get_READAHEAD(), c.expected) << c.armed << c.on;
    }
}

TEST (ChainNode, UpdateSyncResyncsLfoNodesAndClearsSlotsOnlyWhenAsked)
{
    struct Case
    {
        bool resync, clear;
    };
    for (const Case c : { Case { true, false }, Case { false, true }, Case { true, true } })
    {
        Root root;
        auto* lfo = chain_test::node (0, 0);
        lfo->data->SG_MODE = 1;
        auto* flw = chain_test::node (0, 1);
        root.chain->SG_LIST->push_back (lfo);
        root.chain->SG_LIST->push_back (flw);
        auto* delayA = root.add_slot (0);
        auto* delayB = root.add_slot (0, delayA);
        auto* deepLfo = chain_test::node (1, 0);
        deepLfo->data->SG_MODE = 1;
        delayB->SG_LIST->push_back (deepLfo);
        const int clearsA = delayA->FX->unit_Delay->clear_count;
        const int clearsB = delayB->FX->unit_Delay->clear_count;

        root.chain->update_Sync (&root.position, c.resync, c.clear, 0.0);
        EXPECT_EQ (lfo->data->resync_request, c.resync);
        EXPECT_EQ (deepLfo->data->resync_request, c.resync);
        EXPECT_FALSE (flw->data->resync_request);
        EXPECT_EQ (delayA->FX->unit_Delay->clear_count - clearsA, c.clear ? 1 : 0);
        EXPECT_EQ (delayB->FX->unit_Delay->clear_count - clearsB, c.clear ? 1 : 0);
    }
}

TEST (ChainNode, PrepareToPlayKeepsSlotsAtSixtyFourSamplesAndForcesPreparation)
{
    Root root;
    auto* filter = root.add_slot (1);
    auto* below = root.add_slot (8, filter);
    auto* own = chain_test::node (0, 0);
    own->data->sample_rate = 44100.0;
    own->data->block_length = 256;
    root.chain->SG_LIST->push_back (own);
    filter->SG_LIST->push_back (chain_test::node (1, 0));
    root.add_slot (1); // slot generators follow nothing: the repair keeps no structure node
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    for (int b = 0; b < 60; ++b)
        root.evaluate();
    ASSERT_FALSE (root.evaluate_and_report_preparation());

    root.chain->prepareToPlay (48000.0, 512);
    for (auto* slot : { filter->FX, below->FX })
    {
        EXPECT_EQ (slot->block_size, 64);
        EXPECT_EQ (slot->sample_rate, 48000.0);
        EXPECT_EQ (slot->max_block, 512);
        for (auto* sg : *slot->sg_list)
            EXPECT_EQ (sg->data->block_length, 64);
    }
    for (auto* list : { root.chain->SG_LIST, filter->SG_LIST })
        for (auto* sg : *list)
        {
            EXPECT_EQ (sg->data->sample_rate, 48000.0);
            EXPECT_EQ (sg->data->block_length, 64);
        }
    EXPECT_EQ (root.chain->seconds_per_sample, 1.0 / 48000.0);
    EXPECT_TRUE (root.evaluate_and_report_preparation());
    EXPECT_FALSE (root.chain->prepare_request);
}

TEST (ChainNode, ActiveSlotListIsTakenEvery370MillisecondsAndAChangeForcesPreparation)
{
    Root root;
    auto* volume = root.add_slot (6);
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    root.chain->prepareToPlay (44100.0, 256);
    for (int b = 0; b < 60; ++b)
        root.evaluate();
    ASSERT_EQ (root.chain->active_slots, (std::vector<bool> { false }));

    volume->FX->unit_Volume->on_off_level = 1.0f;
    root.clock += 369;
    EXPECT_FALSE (root.evaluate_and_report_preparation());
    EXPECT_EQ (root.chain->active_slots, (std::vector<bool> { false }));
    root.clock += 1;
    EXPECT_TRUE (root.evaluate_and_report_preparation());
    EXPECT_EQ (root.chain->active_slots, (std::vector<bool> { true }));
    // Taken again 370 ms later, unchanged: no preparation.
    root.clock += 370;
    EXPECT_FALSE (root.evaluate_and_report_preparation());
}

TEST (ChainNode, ActiveSlotListIsDepthFirstSlotBeforeChildren)
{
    Root root;
    auto* a = root.add_slot (6);
    auto* b = root.add_slot (6, a);
    auto* c = root.add_slot (6);
    a->FX->unit_Volume->on_off_level = 1.0f;
    b->FX->unit_Volume->on_off_level = 0.0f;
    c->FX->unit_Volume->on_off_level = 0.5f;
    std::vector<bool> list;
    root.chain->get_realtime_active_effect_list (list);
    EXPECT_EQ (list, (std::vector<bool> { true, false, true }));
}

TEST (ChainNode, EnginePostsComeNodeThenEachChildsSlotThenTheChild)
{
    Root root;
    auto* a = root.add_slot (1);
    auto post = [] (POST_COMMAND& poster, int tag)
    { poster.___POST (false, 515, false, 0, 0, 0, 0, 0, 0, 0, tag, 0, 0, nullptr, nullptr); };
    post (*a, 3);
    post (*a->FX, 2);
    post (*root.chain, 1);
    std::vector<COMMAND_POST*> out;
    root.chain->COMMAND_get_ENGINE_POST_To_GUI (&out);
    std::vector<int> order;
    for (auto* r : out)
    {
        order.push_back (r->i0);
        COMMAND_POST_free (&r);
    }
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
}

// A rebuild must never leave a pool entry on a port constant that it freed: the shape editor
// writes through the entries afterwards (run under AddressSanitizer to see a stale one).
TEST (ChainNode, RebuildPutsThePoolBackBeforeFreeingPortConstants)
{
    Root root;
    auto* master = chain_test::node (0, 0);
    root.chain->SG_LIST->push_back (master);
    auto* slot = root.add_slot (1);
    chain_test::follow ((*slot->FX->sg_list)[0], 0, 0);

    // The editor shows the structure node: construction hands its port constants to the pool.
    root.chain->shape_editor_node[0] = 0;
    root.chain->shape_editor_node[1] = 0;
    root.chain->shape_editor_node[2] = 0;
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    ASSERT_EQ (root.chain->SG_LIST->size(), 1u);
    const auto& built = *root.chain->SG_PROC_CHAIN_LIST;
    for (size_t p = 0; p < 18; ++p)
    {
        EXPECT_NE (root.pool[p], root.own_pool[p]) << p;
        EXPECT_NE (std::find (built.begin(), built.end(), root.pool[p]), built.end()) << p;
    }

    // A rebuild that shows nothing frees those constants: every entry is the pool's own again.
    for (auto& id : root.chain->shape_editor_node)
        id = -1;
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    for (size_t p = 0; p < 18; ++p)
    {
        EXPECT_EQ (root.pool[p], root.own_pool[p]) << p;
        root.pool[p]->in = 0.25f; // what the shape editor's release writes
    }

    // Shown again, then the chain goes first: the fixture deletes the pool entries afterwards,
    // as the processor does, which must not free a port constant a second time.
    for (auto& id : root.chain->shape_editor_node)
        id = 0;
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    EXPECT_NE (root.pool[4], root.own_pool[4]);
}

// After a rebuild a slot parameter that follows a structure node reads that node's value.
TEST (ChainNode, RebuildWiresSlotParametersToTheNodesTheyFollow)
{
    Root root;
    auto* knob = chain_test::node (0, 0);
    knob->data->SG_GUI_POS_CURRENT_IN = 0.7f;
    root.chain->SG_LIST->push_back (knob);
    auto* slot = root.add_slot (1);
    SG_DATA& param = Root::slot_param (slot, 0);
    param.SG_MODE = 0;
    chain_test::follow ((*slot->FX->sg_list)[0], 0, 0);
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    root.chain->prepareToPlay (44100.0, 256);
    ASSERT_EQ (slot->FX->sg_proc[0]->parent->node, knob);

    for (int b = 0; b < 20; ++b)
        root.process (true);
    EXPECT_NEAR (slot->FX->sg_proc[0]->values[0], 0.7f, 1e-4f);
    EXPECT_NEAR (slot->FX->sg_proc[0]->follow, 0.7f, 1e-4f);
}

// The active slot list period is measured on the unsigned millisecond counter, so a counter that
// wrapped past 2^32 still counts the time that passed.
TEST (ChainNode, ActiveSlotListPeriodSurvivesACounterWrap)
{
    struct Case
    {
        juce::uint32 taken_at, now;
        bool taken;
    };
    const Case cases[] = {
        { 0xFFFFFF00u, 0x00000072u, true },  // 0x172 = 370 ms later, across the wrap
        { 0xFFFFFF00u, 0x00000071u, false }, // 369 ms
        { 5000u, 5370u, true },
        { 5000u, 5369u, false },
    };
    for (const auto& c : cases)
    {
        Root root;
        root.add_slot (6);
        root.chain->Rebuild_FX_and_send_to_GUI (false, false);
        root.chain->prepareToPlay (44100.0, 256);
        for (int b = 0; b < 60; ++b) // past the warm-up pulses
            root.evaluate();
        root.chain->active_list_time = c.taken_at;
        root.clock = c.now;
        root.evaluate();
        EXPECT_EQ (root.chain->active_list_time == c.now, c.taken) << c.taken_at << " " << c.now;
    }
}

TEST (ChainNode, RecursiveServicesReachEverySlotOfTheTree)
{
    Root root;
    auto* a = root.add_slot (0);
    auto* b = root.add_slot (0, a);
    auto* c = root.add_slot (0);
    std::vector<Engine_FX_Chain*> nodes { a, b, c };
    std::vector<int> clears;
    for (auto* n : nodes)
        clears.push_back (n->FX->unit_Delay->clear_count);

    root.chain->Clear_Buffer_After_Load_Preset();
    root.chain->set_PREFERENCES_Compute_Waveforms (false);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ (nodes[i]->FX->unit_Delay->clear_count, clears[i] + 1) << i;
        EXPECT_FALSE (nodes[i]->compute_waveforms) << i;
        EXPECT_FALSE (nodes[i]->FX->compute_waveforms) << i;
    }
    EXPECT_FALSE (root.chain->compute_waveforms);
}

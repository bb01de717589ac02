// The chain's block loop over the evaluator steps taken at each preparation against the loop over
// the evaluator list itself.
#include "ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using chain_test::Root;

namespace
{
// A tree with moving and standing modulation: a master LFO, a knob, slot parameters that follow
// each, one that follows the knob through a slide, and many that follow nothing.
void build_tree (Root& root)
{
    auto* lfo = chain_test::node (0, 0, "LFO");
    lfo->data->SG_MODE = 1;
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = 1.0f / 9.0f;
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.3f;
    auto* knob = chain_test::node (0, 1, "knob");
    knob->data->SG_GUI_POS_CURRENT_IN = 0.4f;
    root.chain->SG_LIST->push_back (lfo);
    root.chain->SG_LIST->push_back (knob);
    auto* filter = root.add_slot (1);
    auto* volume = root.add_slot (6);
    chain_test::follow ((*filter->FX->sg_list)[0], 0, 0);
    chain_test::follow ((*filter->FX->sg_list)[1], 0, 1);
    chain_test::follow ((*volume->FX->sg_list)[0], 0, 1);
    Root::slot_param (volume, 0).SGC_GUI_CURRENT_IN[SG_PORT_UP] = 0.2f;
    root.chain->Rebuild_FX_and_send_to_GUI (false, false);
    root.chain->prepareToPlay (44100.0, 256);
}

bool same (const void* a, const void* b, size_t bytes)
{
    return std::memcmp (a, b, bytes) == 0;
}

// Every evaluator of both chains' lists holds the same block and state, and every node the same values.
void expect_same_evaluation (const Root& a, const Root& b, int n, int block)
{
    const std::vector<SG_Processor*>* lists[2][2] = { { a.chain->SG_PROC_LIST, a.chain->SG_PROC_CHAIN_LIST },
        { b.chain->SG_PROC_LIST, b.chain->SG_PROC_CHAIN_LIST } };
    for (int l = 0; l < 2; ++l)
    {
        ASSERT_EQ (lists[0][l]->size(), lists[1][l]->size());
        for (size_t k = 0; k < lists[0][l]->size(); ++k)
        {
            const SG_Processor& x = *(*lists[0][l])[k];
            const SG_Processor& y = *(*lists[1][l])[k];
            ASSERT_EQ (x.varies, y.varies) << "block " << block << ", list " << l << ", evaluator " << k;
            ASSERT_TRUE (
                same (x.values, y.values, sizeof (float) * static_cast<size_t> (x.varies ? n + 1 : 1)))
                << "block " << block << ", list " << l << ", evaluator " << k;
            ASSERT_TRUE (same (&x.in, &y.in, sizeof (float)) && same (&x.out, &y.out, sizeof (float))
                && same (&x.follow, &y.follow, sizeof (float)))
                << "block " << block << ", list " << l << ", evaluator " << k;
            ASSERT_EQ (x.processed, y.processed)
                << "block " << block << ", list " << l << ", evaluator " << k;
            ASSERT_EQ (x.active, y.active) << "block " << block << ", list " << l << ", evaluator " << k;
            if (x.node != nullptr)
            {
                const SG_DATA& p = *x.node->data;
                const SG_DATA& q = *y.node->data;
                ASSERT_TRUE (same (&p.SG_GUI_POS_CURRENT_IN, &q.SG_GUI_POS_CURRENT_IN, 3 * sizeof (float)))
                    << "block " << block << ", list " << l << ", evaluator " << k;
            }
        }
    }
}
} // namespace

// Two chains built alike, one evaluating through the steps that each preparation takes, the other
// through the evaluator list (with no room for the steps), give the same blocks over
// warm-up pulses and two periodic preparations, for sub-blocks of 1..64 samples, while the host
// turns knobs of evaluators left inactive, a slot parameter stops and starts following its node,
// and another leaves the slot parameters' level between two preparations: an inactive
// evaluator takes its knob value in the next sub-block either way.
TEST (ChainEvaluatorSteps, InactiveEvaluatorsDoWhatTheirEvaluationDoes)
{
    Root a, b;
    build_tree (a);
    build_tree (b);
    auto* aFilter = (*a.chain->CHILD_LIST)[0];
    auto* bFilter = (*b.chain->CHILD_LIST)[0];
    auto* aVolume = (*a.chain->CHILD_LIST)[1];
    auto* bVolume = (*b.chain->CHILD_LIST)[1];
    const int filterParams = static_cast<int> (aFilter->FX->sg_list->size());
    ASSERT_GE (filterParams, 4);
    // Without room for the steps the second chain never takes them.
    b.chain->evaluator_steps.clear();
    b.chain->evaluator_steps.shrink_to_fit();

    int inactiveSteps = 0;
    for (int block = 0; block < 1300; ++block)
    {
        const int n = 1 + (block * 23) % 64;
        // The host turns a knob between two sub-blocks.
        if (block % 5 == 2)
        {
            const int k = 2 + (block / 5) % (filterParams - 2);
            const float v = static_cast<float> ((block * 7) % 100) / 100.0f;
            Root::slot_param (aFilter, k).SG_GUI_POS_CURRENT_IN = v;
            Root::slot_param (bFilter, k).SG_GUI_POS_CURRENT_IN = v;
        }
        // A slot parameter lets go of its node, and takes it again.
        if (block == 610 || block == 820)
        {
            const int parent = block == 610 ? -1 : 1;
            Root::slot_param (aFilter, 1).CONNECTED_TO_PARENT_SG = parent;
            Root::slot_param (bFilter, 1).CONNECTED_TO_PARENT_SG = parent;
        }
        // A slot parameter is moved to another level, and back.
        if (block == 700 || block == 900)
        {
            const int level = block == 700 ? 3 : -1;
            Root::slot_param (aVolume, 2).ID_LV = level;
            Root::slot_param (bVolume, 2).ID_LV = level;
        }
        a.evaluate (n);
        b.evaluate (n);
        ASSERT_FALSE (b.chain->steps_taken) << "the second chain takes the list itself";
        if (a.chain->steps_taken)
            for (const auto& step : a.chain->evaluator_steps)
                inactiveSteps += step.data != nullptr;
        expect_same_evaluation (a, b, n, block);
        if (HasFatalFailure())
            return;
    }
    // The steps were taken and most evaluators were done by them.
    EXPECT_GT (inactiveSteps, 1300 * 10);
}

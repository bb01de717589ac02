// Evaluator construction and wiring: parents, wired ports, port constants, sharing, cycles,
// the preview's port constants and its save and restore.
#include "EvaluatorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using eval_test::Harness;

namespace
{
int count_evaluators_of (const std::vector<SG_Processor*>& all, const SG* node)
{
    return static_cast<int> (std::count_if (all.begin(), all.end(), [node] (const SG_Processor* e) { return e->node == node; }));
}
int count_port_constants (const std::vector<SG_Processor*>& all)
{
    return count_evaluators_of (all, nullptr);
}
} // namespace

TEST (SGProcessorGraph, UnwiredNodeGetsEighteenPortConstantsHoldingItsKnobs)
{
    Harness h;
    SG* n = h.add (0, 0, 0);
    n->data->SGC_GUI_CURRENT_IN[SG_PORT_MIXER] = 0.3f;
    SG_Processor* e = h.top (n);
    h.build();
    EXPECT_EQ (count_port_constants (h.all), 18);
    EXPECT_EQ (static_cast<int> (h.all.size()), 18);
    EXPECT_EQ (e->parent, nullptr);
    for (int p = 0; p < 18; ++p)
    {
        EXPECT_EQ (e->wired[p], nullptr);
        ASSERT_NE (e->port_constant[p], nullptr);
        EXPECT_EQ (e->port_constant[p]->values[0], n->data->SGC_GUI_CURRENT_IN[p]);
        EXPECT_EQ (e->port_constant[p]->follow, n->data->SGC_GUI_CURRENT_IN[p]);
        EXPECT_EQ (e->port_constant[p]->varies, 0);
    }
}

TEST (SGProcessorGraph, SourceWiredToTwoPortsIsOneEvaluator)
{
    Harness h;
    SG* n = h.add (0, 0, 0);
    SG* src = h.add (0, 5, 1);
    n->data->SGC_P[SG_PORT_OTHER] = 5;
    n->data->SGC_P[SG_PORT_MIXER] = 5;
    SG_Processor* e = h.top (n);
    h.build();
    ASSERT_NE (e->wired[SG_PORT_OTHER], nullptr);
    EXPECT_EQ (e->wired[SG_PORT_OTHER], e->wired[SG_PORT_MIXER]);
    EXPECT_EQ (count_evaluators_of (h.all, src), 1);
}

TEST (SGProcessorGraph, NodesFollowingOneParentShareItsEvaluatorBuiltOnce)
{
    Harness h;
    SG* parent = h.add (0, 3, 1);
    SG* a = h.add (-1, 0, 0, 1);
    SG* b = h.add (-1, 1, 0, 1);
    for (SG* c : { a, b })
    {
        c->data->CONNECTED_TO_PARENT_SG = 3;
        c->data->CONNECTED_TO_PARENT_LV = 0;
    }
    SG_Processor* ea = h.top (a);
    SG_Processor* eb = h.top (b);
    h.build();
    ASSERT_NE (ea->parent, nullptr);
    EXPECT_EQ (ea->parent, eb->parent);
    EXPECT_EQ (count_evaluators_of (h.all, parent), 1);
    // 18 constants for the parent (built once) and 18 for each follower.
    EXPECT_EQ (count_port_constants (h.all), 3 * 18);
    // The default colour comes from the parent's level.
    EXPECT_EQ (a->data->SG_COLOR_DEFAULT, h.colours[0]);
}

TEST (SGProcessorGraph, SharedParentIsEvaluatedOncePerBlock)
{
    Harness h;
    SG* parent = h.add (0, 3, 1);
    parent->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    h.position.isPlaying = true;
    for (int g = 0; g < 3; ++g)
    {
        SG* c = h.add (-1, g, 0, 1);
        c->data->CONNECTED_TO_PARENT_SG = 3;
        c->data->CONNECTED_TO_PARENT_LV = 0;
        h.top (c);
    }
    h.build();
    h.block (64);
    const double phase = parent->data->phase;
    h.block (64);
    // One block advances the parent's phase by 64 increments, not three times that.
    EXPECT_NEAR (parent->data->phase - phase, 64 * parent->data->phase_increment, 1e-12);
}

TEST (SGProcessorGraph, LfoStartsAtZeroWhateverItsStoredValues)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* flw = h.add (0, 1, 0);
    for (SG* s : { lfo, flw })
    {
        s->data->SG_GUI_POS_CURRENT_IN = 0.7f;
        s->data->SG_GUI_POS_CURRENT_OUT = 0.6f;
        s->data->SG_GUI_POS_FOLLOW_OUT = 0.5f;
    }
    SG_Processor a (lfo, eval_test::curves());
    SG_Processor b (flw, eval_test::curves());
    EXPECT_EQ (a.values[0], 0.0f);
    EXPECT_EQ (a.in, 0.0f);
    EXPECT_EQ (a.follow, 0.0f);
    EXPECT_EQ (b.values[0], 0.7f);
    EXPECT_EQ (b.in, 0.7f);
    EXPECT_EQ (b.out, 0.6f);
    EXPECT_EQ (b.follow, 0.5f);
    EXPECT_EQ (b.previous_follow, 0.5f);
}

TEST (SGProcessorGraph, DefaultColourOfLevelsAbove511IsZero)
{
    Harness h;
    SG* n = h.add (600, 0, 0);
    n->data->SG_COLOR_DEFAULT = 77;
    h.top (n);
    h.build();
    EXPECT_EQ (n->data->SG_COLOR_DEFAULT, 0);
    SG* m = h.add (12, 0, 0);
    h.top (m);
    h.build();
    EXPECT_EQ (m->data->SG_COLOR_DEFAULT, h.colours[12]);
}

TEST (SGProcessorGraph, EnvelopeNodeGetsItsEnvelopeAtBuild)
{
    Harness h;
    SG_Processor* env = h.top (h.add (0, 0, 3));
    SG_Processor* lfo = h.top (h.add (0, 1, 1));
    EXPECT_EQ (env->envelope, nullptr);
    h.build();
    EXPECT_NE (env->envelope, nullptr);
    EXPECT_EQ (lfo->envelope, nullptr);
}

TEST (SGProcessorGraph, DelayLineIsReservedWhenTheOperationCanBeSelected)
{
    Harness h;
    SG* stored = h.add (0, 0, 0);
    stored->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = eval_test::proc_value (25);
    SG* wiredProc = h.add (0, 1, 0);
    wiredProc->data->SGC_P[SG_PORT_PROC] = 2;
    h.add (0, 2, 0);
    SG* plain = h.add (0, 3, 0);
    SG_Processor* a = h.top (stored);
    SG_Processor* b = h.top (wiredProc);
    SG_Processor* c = h.top (plain);
    h.build();
    EXPECT_NE (a->delay_line, nullptr);
    EXPECT_NE (b->delay_line, nullptr);
    EXPECT_EQ (c->delay_line, nullptr);
}

// A wire from a node to itself, or a loop of wires or parents, is broken at the edge that closes
// it: the build ends, and the port uses its stored value.
TEST (SGProcessorGraph, SelfWireAndCyclesAreBrokenAtTheClosingEdge)
{
    Harness h;
    SG* self = h.add (0, 0, 0);
    self->data->SGC_P[SG_PORT_OTHER] = 0;
    SG* a = h.add (0, 1, 0);
    SG* b = h.add (0, 2, 0);
    a->data->SGC_P[SG_PORT_IN] = 2;
    b->data->SGC_P[SG_PORT_IN] = 1;
    SG* p = h.add (0, 3, 0);
    SG* q = h.add (0, 4, 0);
    p->data->CONNECTED_TO_PARENT_SG = 4;
    p->data->CONNECTED_TO_PARENT_LV = 0;
    q->data->CONNECTED_TO_PARENT_SG = 3;
    q->data->CONNECTED_TO_PARENT_LV = 0;
    SG_Processor* es = h.top (self);
    SG_Processor* ea = h.top (a);
    SG_Processor* ep = h.top (p);
    h.build();
    EXPECT_EQ (es->wired[SG_PORT_OTHER], nullptr);
    ASSERT_NE (ea->wired[SG_PORT_IN], nullptr);
    SG_Processor* eb = ea->wired[SG_PORT_IN];
    ASSERT_NE (eb->wired[SG_PORT_IN], nullptr);
    // b's wire back to a reaches a's other evaluator (a's own top-level one is not in the list),
    // whose wire to b closes the loop and is left out.
    EXPECT_EQ (eb->wired[SG_PORT_IN]->wired[SG_PORT_IN], nullptr);
    ASSERT_NE (ep->parent, nullptr);
    ASSERT_NE (ep->parent->parent, nullptr);
    EXPECT_EQ (ep->parent->parent->parent, nullptr);
    // And evaluation terminates.
    for (int i = 0; i < 4; ++i)
        h.block (64);
}

TEST (SGProcessorGraph, ShownNodeFillsThePoolAndMarksUnwiredPorts)
{
    Harness h;
    SG* n = h.add (0, 7, 0);
    n->data->CONNECTED_TO_PARENT_SG = 8;
    n->data->CONNECTED_TO_PARENT_LV = 0;
    n->data->SGC_P[SG_PORT_RATE] = 9;
    h.add (0, 8, 1);
    h.add (0, 9, 0);
    SG_Processor* e = h.top (n);
    h.shownRack = 0;
    h.shownLevel = 0;
    h.shownGenerator = 7;
    h.build();
    for (int p = 0; p < 18; ++p)
        EXPECT_EQ (h.pool[static_cast<size_t> (p)], e->port_constant[p]) << p;
    EXPECT_FALSE (e->port_previewed[SG_PORT_IN]) << "a follower's input comes from its parent";
    EXPECT_FALSE (e->port_previewed[SG_PORT_RATE]) << "wired";
    EXPECT_TRUE (e->port_previewed[SG_PORT_MIXER]);
    EXPECT_TRUE (e->port_previewed[SG_PORT_UP]);
}

TEST (SGProcessorGraph, RestoreAfterPreviewTouchesOnlyPreviewedPorts)
{
    Harness h;
    SG* n = h.add (0, 7, 0);
    n->data->CONNECTED_TO_PARENT_SG = 8;
    n->data->CONNECTED_TO_PARENT_LV = 0;
    n->data->SGC_P[SG_PORT_OTHER] = 9;
    h.add (0, 8, 1);
    h.add (0, 9, 0);
    SG_Processor* e = h.top (n);
    h.shownRack = 0;
    h.shownLevel = 0;
    h.shownGenerator = 7;
    h.build();
    n->data->SGC_GUI_CURRENT_IN[SG_PORT_MIXER] = 0.25f;
    e->SG_Process_Store_Value_To_Fake (&h.nodes, 0, 0, 7, &h.pool);
    EXPECT_EQ (e->port_constant[SG_PORT_MIXER]->in, 0.25f);
    // The editor turns the knobs of every port; wired ports and the follower's input keep theirs.
    for (int p = 0; p < 18; ++p)
        e->port_constant[p]->in = 0.9f;
    n->data->SGC_GUI_CURRENT_IN[SG_PORT_OTHER] = 0.4f;
    n->data->SGC_GUI_CURRENT_IN[SG_PORT_IN] = 0.3f;
    e->SG_Process_Restore_Value_From_Fake (&h.nodes, 0, 0, 7, &h.pool);
    EXPECT_EQ (n->data->SGC_GUI_CURRENT_IN[SG_PORT_MIXER], 0.9f);
    EXPECT_EQ (n->data->SGC_GUI_CURRENT_IN[SG_PORT_OTHER], 0.4f);
    EXPECT_EQ (n->data->SGC_GUI_CURRENT_IN[SG_PORT_IN], 0.3f);
}

TEST (SGProcessorGraph, PortConstantIsNeverEvaluated)
{
    SG_Processor c (nullptr, eval_test::curves());
    c.values[0] = 0.42f;
    c.SG_Process_node_Process (false, nullptr, nullptr, nullptr, nullptr, nullptr, 64, nullptr, true, true, 2.0, true,
                               nullptr, nullptr, false, false, 0.0f, 0.0f);
    EXPECT_EQ (c.values[0], 0.42f);
    EXPECT_FALSE (c.processed);
}

// The warm-up pulse rebuilds the evaluation list in the storage made at graph build.
TEST (SGProcessorGraph, PulseRefillsTheEvaluationListInPlace)
{
    Harness h;
    SG* n = h.add (0, 0, 0);
    h.add (0, 1, 0);
    h.add (0, 2, 0);
    n->data->SGC_P[SG_PORT_UP] = 1;
    n->data->SGC_P[SG_PORT_MIXER] = 2;
    SG_Processor* e = h.top (n);
    h.build();
    const auto* list = e->evaluation_list;
    ASSERT_NE (list, nullptr);
    h.block (64);
    EXPECT_EQ (e->evaluation_count, 2);
    EXPECT_EQ ((*e->evaluation_ports)[0], SG_PORT_UP);
    EXPECT_EQ ((*e->evaluation_ports)[1], SG_PORT_MIXER);
    h.pulse = true;
    h.block (64);
    EXPECT_EQ (e->evaluation_list, list);
    EXPECT_EQ (e->evaluation_count, 2);
}

// While the editor previews a node, its wired sources report to the editor record and the node's
// port arrays, and the slide ports read their port constants even when wired.
TEST (SGProcessorGraph, PreviewedNodeFeedsTheEditorAndReadsItsConstants)
{
    Harness h;
    SG* n = h.add (0, 7, 0);
    SG* src = h.add (0, 8, 0);
    n->data->SGC_P[SG_PORT_UP] = 8;
    n->data->SGC_P[SG_PORT_REC] = 8;
    src->data->SG_GUI_POS_CURRENT_IN = 1.0f; // a wired Up of 1 would give an 8 s slide
    SG_Processor* e = h.top (n);
    h.shownRack = 0;
    h.shownLevel = 0;
    h.shownGenerator = 7;
    h.editor.editor_on = true;
    h.build();
    e->port_constant[SG_PORT_UP]->follow = 0.0f; // the editor's Up knob: no slide
    e->port_constant[SG_PORT_IN]->values[0] = 0.6f; // the editor drives the unwired input
    h.block (64);
    EXPECT_EQ (e->up_step, 1.0f);
    EXPECT_FLOAT_EQ (e->values[0], 0.6f);
    EXPECT_TRUE (h.editor.port_changed[SG_PORT_REC]);
    EXPECT_FLOAT_EQ (h.editor.port_values[SG_PORT_REC], 1.0f);
    EXPECT_FLOAT_EQ (h.editor.port_values_2[SG_PORT_REC], 1.0f);
    EXPECT_FLOAT_EQ (n->data->SGC_GUI_FOLLOW_OUT[SG_PORT_REC], 1.0f);
    EXPECT_TRUE (h.editor.values_changed);
    EXPECT_FLOAT_EQ (h.editor.follow, e->follow);
}

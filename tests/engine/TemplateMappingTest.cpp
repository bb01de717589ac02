// The master-to-slot-parameter mapping of the built-in template: the parent links of the slot
// generators against the mapping table, the reach of every master through the tree, and, with the
// evaluators running, which slot values each knob moves.

#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

using template_test::RootChain;

namespace
{
using SlotParameter = std::pair<int, int>; // slot index, parameter index

// The slot parameters a master node reaches: slot generators that follow it, and everything the
// master nodes that follow it or are wired to it reach in turn.
std::set<SlotParameter> reach (RootChain& c, const SG& master, int depth = 0)
{
    std::set<SlotParameter> out;
    if (depth > 64)
    {
        ADD_FAILURE() << "the tree has a cycle through " << master.data->SG_NAME;
        return out;
    }
    const SG_DATA& m = *master.data;
    for (size_t i = 0; i < c.root->CHILD_LIST->size(); ++i)
        for (int k = 0; k < c.slot (i).param_count; ++k)
        {
            const SG_DATA& p = c.slot_param (i, k);
            if (p.CONNECTED_TO_PARENT_LV == m.ID_LV && p.CONNECTED_TO_PARENT_SG == m.ID_SG)
                out.insert ({ (int) i, k });
        }
    for (const SG* other : *c.root->SG_LIST)
    {
        if (other == &master)
            continue;
        const SG_DATA& o = *other->data;
        bool child = o.CONNECTED_TO_PARENT_LV == m.ID_LV && o.CONNECTED_TO_PARENT_SG == m.ID_SG;
        if (o.ID_LV == m.ID_LV)
            for (int port = 0; port < SG_PORT_COUNT; ++port)
                child = child || o.SGC_P[port] == m.ID_SG;
        if (child)
        {
            const auto below = reach (c, *other, depth + 1);
            out.insert (below.begin(), below.end());
        }
    }
    return out;
}

// Runs the evaluators of every slot parameter the way the chain does, one sub-block at a time.
struct Evaluation
{
    RootChain& c;
    std::vector<SG_Processor*> top;             // one per slot parameter, in chain order
    std::vector<SlotParameter> which;           // the slot parameter of each entry of top
    std::vector<SG_Processor*> all;             // made by the graph build
    std::vector<SG_Processor*> visited;
    std::vector<bool> activeSlots;
    int triggers[SG_Processor::kTriggerWords] = {};
    float left[64] = {}, right[64] = {};
    SG_EDITOR_SGC_FOR_GUI_UPDATE editor;
    juce::AudioPlayHead::CurrentPositionInfo position;
    bool rebuilt = true;

    explicit Evaluation (RootChain& chain) : c (chain)
    {
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
        position.timeSigDenominator = 4;
        position.isPlaying = true;
        for (size_t i = 0; i < c.root->CHILD_LIST->size(); ++i)
            for (int k = 0; k < c.slot (i).param_count; ++k)
            {
                top.push_back (new SG_Processor ((*c.slot (i).sg_list)[(size_t) k], template_test::curves()));
                which.push_back ({ (int) i, k });
            }
        for (auto* e : top)
            e->SG_Process_node_construct (c.root->SG_LIST, -1, -1, -1, &c.pool, &all, c.root->level_colour);
    }
    ~Evaluation()
    {
        for (auto* e : top)
            delete e;
        for (auto* e : all)
            delete e;
    }
    Evaluation (const Evaluation&) = delete;
    Evaluation& operator= (const Evaluation&) = delete;

    void run (int blocks)
    {
        const double bar = 60.0 * 4 / 120.0;
        for (int b = 0; b < blocks; ++b)
        {
            visited.clear();
            for (auto* e : top)
                e->SG_Process_node_Pre_Process_Init (visited, nullptr, c.root->SG_LIST, 44100.0, rebuilt, true, bar,
                                                     rebuilt, false, activeSlots, false);
            for (auto* e : top)
                e->SG_Process_node_Process (false, &position, c.root->SG_LIST, left, right, triggers, 64, &editor,
                                            rebuilt, true, bar, rebuilt, nullptr, nullptr, false, false, 0.0f, 0.0f);
            rebuilt = false;
            position.ppqPosition += 64.0 / 44100.0 * 2.0;
        }
    }

    std::map<SlotParameter, float> values() const
    {
        std::map<SlotParameter, float> out;
        for (size_t i = 0; i < top.size(); ++i)
            out[which[i]] = top[i]->values[0];
        return out;
    }

    float value (int slot, int parameter) const { return values().at ({ slot, parameter }); }
};

void set_knob (SG& knob, float v)
{
    knob.data->SG_GUI_POS_CURRENT_IN = knob.data->SG_GUI_POS_CURRENT_OUT = knob.data->SG_GUI_POS_FOLLOW_OUT = v;
}
} // namespace

TEST (TemplateMapping, TableAndParentLinksOfTheSlotGeneratorsAgree)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    std::set<SlotParameter> rows;
    for (int r = 0; r < TEMPLATE_MAPPING_COUNT; ++r)
    {
        const TEMPLATE_MAPPING_ROW& m = TEMPLATE_MAPPING[r];
        EXPECT_TRUE (rows.insert ({ m.slot, m.parameter }).second)
            << "slot " << m.slot << " parameter " << m.parameter << " follows two masters";
        ASSERT_NE (c.master (m.master_level, m.master_generator), nullptr);
        const SG_DATA& p = c.slot_param ((size_t) m.slot, m.parameter);
        EXPECT_EQ (p.CONNECTED_TO_PARENT_LV, m.master_level);
        EXPECT_EQ (p.CONNECTED_TO_PARENT_SG, m.master_generator);
        EXPECT_EQ (p.SG_MODE, 0) << "a slot parameter follows its master in follow mode";
    }
    // No slot generator follows a master the table does not name.
    for (size_t i = 0; i < c.root->CHILD_LIST->size(); ++i)
        for (int k = 0; k < c.slot (i).param_count; ++k)
        {
            if (c.slot_param (i, k).CONNECTED_TO_PARENT_SG != -1)
            {
                EXPECT_EQ (rows.count ({ (int) i, k }), 1u) << "slot " << i << " parameter " << k;
            }
        }
}

TEST (TemplateMapping, EveryMasterReachesASlotParameter)
{
    // A master that reaches nothing would also be dropped by the connection repair as an orphan.
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    for (const SG* master : *c.root->SG_LIST)
        EXPECT_FALSE (reach (c, *master).empty()) << master->data->SG_NAME << " on level " << master->data->ID_LV;
}

TEST (TemplateMapping, WiringStaysOnItsLevelAndNamesExistingNodes)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    for (const SG* s : *c.root->SG_LIST)
    {
        const SG_DATA& d = *s->data;
        SCOPED_TRACE (d.SG_NAME);
        if (d.CONNECTED_TO_PARENT_SG != -1)
        {
            EXPECT_NE (c.master (d.CONNECTED_TO_PARENT_LV, d.CONNECTED_TO_PARENT_SG), nullptr);
        }
        for (int port = 0; port < SG_PORT_COUNT; ++port)
            if (d.SGC_P[port] != -1)
            {
                EXPECT_NE (c.master (d.ID_LV, d.SGC_P[port]), nullptr) << "port " << port;
                EXPECT_NE (d.SGC_P[port], d.ID_SG);
            }
    }
}

TEST (TemplateMapping, EachKnobMovesOnlyTheSlotParametersItReaches)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    Evaluation e (c);
    e.run (8);
    for (SG* knob : *c.root->SG_LIST)
    {
        if (knob->data->CONNECTED_TO_PARENT_SG != -1)
            continue; // it follows another node; its own value is not its input
        const auto reached = reach (c, *knob);
        const float old = knob->data->SG_GUI_POS_CURRENT_IN;
        for (float v : { 0.0f, 1.0f })
        {
            // Values that move with the transport alone are left out of the comparison.
            const auto before = e.values();
            e.run (2);
            const auto still = e.values();
            set_knob (*knob, v);
            e.run (2);
            const auto after = e.values();
            for (const auto& entry : after)
            {
                const bool moving = before.at (entry.first) != still.at (entry.first);
                if (! moving && reached.count (entry.first) == 0)
                {
                    EXPECT_EQ (entry.second, still.at (entry.first))
                        << knob->data->SG_NAME << " at " << v << " moved slot " << entry.first.first << " parameter "
                        << entry.first.second;
                }
            }
        }
        set_knob (*knob, old);
        e.run (2);
    }
}

TEST (TemplateMapping, KnobsSetTheValuesTheirCurvesPromise)
{
    // Expected values follow the curves of the template source: the Low Pass curve runs from 0.1
    // to 1, the Tube curve from 0.05 to 0.8, the pitch range from the centre 0.5 to 1, the level
    // morph from unity to half; knobs without curve pass their value straight on.
    struct Case
    {
        int level, generator;
        float knob;
        int slot, parameter;
        float expected;
    };
    const Case cases[] = {
        { 10, 0, 0.0f, 2, 2, 0.1f },   { 10, 0, 0.5f, 2, 2, 0.55f }, { 10, 0, 1.0f, 2, 2, 1.0f },
        { 7, 0, 0.0f, 3, 0, 0.05f },   { 7, 0, 1.0f, 3, 0, 0.8f },   { 4, 0, 0.0f, 5, 5, 0.0f },
        { 4, 0, 0.75f, 5, 5, 0.75f },  { 13, 0, 0.7f, 0, 7, 0.7f },  { 14, 0, 0.2f, 0, 4, 0.2f },
        { 16, 0, 0.3f, 0, 0, 0.3f },   { 17, 0, 0.4f, 0, 6, 0.4f },  { 2, 0, 0.5f, 1, 2, 0.5f },
        { 0, 0, 1.0f, 6, 5, 1.0f },    { 5, 0, 1.0f, 4, 11, 1.0f },  { 22, 0, 0.25f, 6, 3, 0.25f },
        { 18, 1, 0.0f, 0, 1, 0.5f },   { 18, 1, 1.0f, 0, 1, 1.0f },  { 1, 1, 0.0f, 6, 0, 1.0f },
        { 1, 1, 1.0f, 6, 0, 0.5f },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << k.level << "/" << k.generator << " at " << k.knob);
        RootChain c;
        ASSERT_TRUE (c.load_builtin());
        SG* knob = c.master (k.level, k.generator);
        ASSERT_NE (knob, nullptr);
        set_knob (*knob, k.knob);
        Evaluation e (c);
        e.run (8);
        EXPECT_NEAR (e.value (k.slot, k.parameter), k.expected, 2e-3f);
    }
}

TEST (TemplateMapping, WetOnlyOverridesTheDryWetMaximum)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    set_knob (*c.master (22, 0), 0.25f); // D/W Max
    Evaluation e (c);
    e.run (8);
    EXPECT_NEAR (e.value (6, 3), 0.25f, 2e-3f);
    set_knob (*c.master (29, 0), 1.0f); // WET ONLY
    e.run (8);
    EXPECT_NEAR (e.value (6, 3), 1.0f, 2e-3f);
}

TEST (TemplateMapping, LfoDepthKnobMovesTheLowPassCutoffWithTheFluxSequencer)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    set_knob (*c.master (10, 0), 0.5f);
    Evaluation e (c);
    e.run (8); // the evaluators start from the values stored in the nodes
    float lowest = 2.0f, highest = -1.0f;
    // Depth 0: the cutoff stays at the knob's place on its curve.
    for (int b = 0; b < 200; ++b)
    {
        e.run (1);
        lowest = std::min (lowest, e.value (2, 2));
        highest = std::max (highest, e.value (2, 2));
    }
    EXPECT_NEAR (lowest, 0.55f, 2e-3f);
    EXPECT_NEAR (highest, 0.55f, 2e-3f);
    // Full depth: over about a bar (2 s at 120 BPM) the triangle of the sequencer swings it.
    set_knob (*c.master (11, 1), 1.0f);
    lowest = 2.0f;
    highest = -1.0f;
    for (int b = 0; b < 1500; ++b)
    {
        e.run (1);
        lowest = std::min (lowest, e.value (2, 2));
        highest = std::max (highest, e.value (2, 2));
    }
    EXPECT_GT (highest - lowest, 0.2f);
}

TEST (TemplateMapping, SequencerMorphGatesTheDryWetAndFullSignalHoldsItAtMaximum)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    set_knob (*c.master (26, 2), 1.0f); // morph the dry/wet sequencer to its quarter gate
    Evaluation e (c);
    e.run (8);
    const auto lowestOver = [&e] (int blocks) {
        float lowest = 2.0f;
        for (int b = 0; b < blocks; ++b)
        {
            e.run (1);
            lowest = std::min (lowest, e.value (6, 3));
        }
        return lowest;
    };
    // The gate's low steps sit at 0.2; a bar (2 s at 120 BPM) is about 1400 sub-blocks.
    EXPECT_LT (lowestOver (3000), 0.5f);
    set_knob (*c.master (24, 0), 1.0f); // Full Signal
    e.run (8);
    EXPECT_NEAR (lowestOver (3000), 1.0f, 2e-3f);
}

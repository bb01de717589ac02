// The distortion slot (type 2) finds its transfer shape through the follow link of its "WS 1"
// evaluator, built by the evaluator's own graph construction: the unit gets the morphed shape of the
// node that parameter 3 follows, and none without a link.

#include "SlotProcessTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

using namespace slot_test;

namespace
{
/// A distortion slot whose parameter 3 may follow a node of its rack, with the evaluator graph built
/// the way the chain builds it.
struct FollowingDistortion
{
    PreparedSlot slot { 2 };
    SG parent;                          ///< a node of level 0 in the slot's rack
    std::vector<SG*> nodes;             ///< every node the construction may look at
    std::vector<SG_Processor*> built;   ///< evaluators made by the construction (owned here)
    int colours[512];

    explicit FollowingDistortion (bool linked)
    {
        for (int i = 0; i < 512; ++i)
            colours[i] = i;
        parent.data->ID_RK = slot.fx->rack_id;
        parent.data->ID_LV = 0;
        parent.data->ID_FX = 0;
        parent.data->ID_SG = 7;
        SG_DATA& ws = param (*slot.fx, 3);
        ws.CONNECTED_TO_PARENT_SG = linked ? 7 : -1;
        ws.CONNECTED_TO_PARENT_LV = linked ? 0 : -1;
        for (SG* s : *slot.fx->sg_list)
            nodes.push_back (s);
        nodes.push_back (&parent);
        slot.evaluators.list[3]->SG_Process_node_construct (&nodes, -1, -1, -1, nullptr, &built, colours);
        for (int k = 0; k < (int) slot.evaluators.list.size(); ++k)
            slot.set (k, 0.3f);
        slot.set (14, 1.0f); // "On"
    }
    ~FollowingDistortion()
    {
        for (auto* e : built)
            delete e;
    }
    FollowingDistortion (const FollowingDistortion&) = delete;
    FollowingDistortion& operator= (const FollowingDistortion&) = delete;
};
} // namespace

TEST (SlotDistortion, TransferShapeIsTheMorphedShapeOfTheFollowedNode)
{
    FollowingDistortion d (true);
    ASSERT_NE (d.slot.evaluators.list[3]->parent, nullptr);
    ASSERT_EQ (d.slot.evaluators.list[3]->parent->node, &d.parent);
    ASSERT_NE (d.parent.SG_LFO_SHAPE_MORPHED, nullptr);

    float l[64] = {}, r[64] = {};
    d.slot.process (l, r, 64);
    ASSERT_EQ (d.slot.recorder.calls.size(), 1u);
    const auto& shape = d.slot.recorder.calls[0].args[2];
    EXPECT_EQ (shape.kind, Slot_Unit_Argument::Kind::Pointer);
    EXPECT_EQ (shape.pointer, d.parent.SG_LFO_SHAPE_MORPHED);
    // The unit applied no shape, so the followed node keeps its display shape and rebuild flag.
    EXPECT_EQ (d.parent.pending_shape, nullptr);
    EXPECT_FALSE (d.parent.morph_dirty);
}

TEST (SlotDistortion, WithoutAFollowLinkTheUnitGetsNoShapeAndNothingIsStored)
{
    FollowingDistortion d (false);
    ASSERT_EQ (d.slot.evaluators.list[3]->parent, nullptr);
    float l[64] = {}, r[64] = {};
    d.slot.process (l, r, 64);
    ASSERT_EQ (d.slot.recorder.calls.size(), 1u);
    EXPECT_EQ (d.slot.recorder.calls[0].args[2].pointer, nullptr);
    EXPECT_EQ (d.parent.pending_shape, nullptr);
    EXPECT_FALSE (d.parent.morph_dirty);
}

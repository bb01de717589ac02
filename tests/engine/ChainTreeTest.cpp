// Upkeep of the generator tree: orphans, level gaps, renumbering, children, the master list with
// its drawing order and default places, the morph source and the editor notice.

#include "ChainTestSupport.h"

#include <gtest/gtest.h>

using chain_test::follow;
using chain_test::node;
using chain_test::Root;

namespace
{
// Keeps the list order, so one comparison checks both which nodes survived and how they were
// sorted.
std::vector<std::string> names (const std::vector<SG*>& list)
{
    std::vector<std::string> out;
    for (const auto* n : list)
        out.push_back (chain_test::name_of (n));
    return out;
}
} // namespace

// The relation is 1 for a parent link, 2 for port wiring between nodes of one level and 0 for
// none. The port output holds the matched port with result 2 and -1 otherwise.
TEST (ChainTree, ParentAndChildRelations)
{
    auto* parent = node (2, 3);
    auto* other = node (2, 4);
    auto* deeper = node (5, 0);
    struct Case
    {
        const char* what;
        SG* a;
        SG* b;
        int parent_level, parent_generator;           // b's parent link
        std::vector<std::pair<int, int>> wires;       // b's port wiring (port, generator)
        int expected, expected_port;
    };
    // In the third case port 3 names generator 3, the number of the parent, but the nodes stand on
    // levels 2 and 5, so the match does not count. In the fourth, ports 5 and 9 both name it and
    // the lower one is reported.
    const Case cases[] = {
        { "link across levels", parent, deeper, 2, 3, {}, 1, -1 },
        { "link to another node", parent, deeper, 2, 4, {}, 0, -1 },
        { "other level, port match only", parent, deeper, -1, -1, { { 3, 3 } }, 0, -1 },
        { "same level, lowest port", parent, other, -1, -1, { { 9, 3 }, { 5, 3 } }, 2, 5 },
        { "link is tested first", parent, other, 2, 3, { { 0, 3 } }, 1, -1 },
        { "nothing", parent, other, -1, -1, { { 1, 7 } }, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SG_DATA& d = *c.b->data;
        follow (c.b, c.parent_level, c.parent_generator);
        // The cases share their nodes, so the wiring of the case before has to go. Ports 5 and 9
        // of the fourth case would otherwise still name generator 3 in the last one and turn its 0
        // into 2.
        for (auto& w : d.SGC_P)
            w = -1;
        for (const auto& [port, generator] : c.wires)
            d.SGC_P[port] = generator;
        // 99 matches no expected value, so a call that left the output untouched would fail, also
        // where the relation is 0.
        int port = 99;
        EXPECT_EQ (Engine_FX_Chain::are_they_parent_and_child (c.a, c.b, &port), c.expected) << c.what;
        EXPECT_EQ (port, c.expected_port) << c.what;
        EXPECT_EQ (Engine_FX_Chain::are_they_parent_and_child (c.a, c.b, nullptr), c.expected) << c.what;
    }
    EXPECT_EQ (Engine_FX_Chain::are_they_parent_and_child (nullptr, parent, nullptr), 0);
    // These nodes were not put into a chain's list, so the test frees them itself.
    delete parent;
    delete other;
    delete deeper;
}

// Levels 0, 2 and 3 are occupied and level 1 is empty. Closing the gap turns 2 into 1 and 3 into
// 2, and each link that names a moved level has to change with it, in the structure nodes as well
// as in the slot generators.
TEST (ChainTree, EmptyLevelDisappearsWithItsLevelTableRow)
{
    Root root;
    auto& chain = *root.chain;
    auto* a = node (0, 0, "a");
    auto* b = node (2, 0, "b");
    auto* c = node (3, 0, "c");
    follow (a, 2, 0);
    follow (b, 3, 0);
    b->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV = 3;
    b->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG = 0;
    *chain.SG_LIST = { a, b, c };
    auto* slot = root.add_slot (1);
    // A node without children is dropped by the repair. Here a is held by this slot generator, b
    // by a, and c by b and the next slot generator, so all three survive and the test sees the
    // renumbering alone.
    follow ((*slot->FX->sg_list)[0], 0, 0);
    follow ((*slot->FX->sg_list)[1], 3, 0);
    for (int k = 0; k < 4; ++k)
    {
        chain.level_size[k] = 10.0f + (float) k;
        chain.level_colour[k] = 100 + k;
        std::snprintf (chain.level_name[k], sizeof (chain.level_name[k]), "L%d", k);
    }
    // Row 1 is the one row hidden here. If it reads as shown afterwards, the hidden flag went away
    // with the empty level.
    chain.level_shown[1] = false;
    chain.level_size[510] = 77.0f;
    chain.level_size[511] = 88.0f;

    chain.Rebuild_FX_and_send_to_GUI (false, false);

    ASSERT_EQ (names (*chain.SG_LIST), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ (b->data->ID_LV, 1);
    EXPECT_EQ (c->data->ID_LV, 2);
    EXPECT_EQ (a->data->CONNECTED_TO_PARENT_LV, 1);
    EXPECT_EQ (b->data->CONNECTED_TO_PARENT_LV, 2);
    EXPECT_EQ (b->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV, 2);
    // Level 0 lies below the gap, so a link to it keeps its number, while the next one goes from 3
    // to 2.
    EXPECT_EQ (Root::slot_param (slot, 0).CONNECTED_TO_PARENT_LV, 0);
    EXPECT_EQ (Root::slot_param (slot, 1).CONNECTED_TO_PARENT_LV, 2);
    // Row 1 (the empty level) is gone: rows 2 and 3 moved to 1 and 2.
    EXPECT_EQ (chain.level_size[0], 10.0f);
    EXPECT_EQ (chain.level_size[1], 12.0f);
    EXPECT_EQ (chain.level_size[2], 13.0f);
    EXPECT_TRUE (chain.level_shown[1]);
    EXPECT_EQ (chain.level_colour[1], 102);
    EXPECT_STREQ (chain.level_name[2], "L3");
    // The last move copies row 510 to 509. Row 510 keeps its own value, and row 511 is not pulled
    // down into it.
    EXPECT_EQ (chain.level_size[509], 77.0f);
    EXPECT_EQ (chain.level_size[510], 77.0f);
    EXPECT_EQ (chain.level_size[511], 88.0f);
    // The repair after the move rebuilt the children from the new levels.
    ASSERT_EQ (c->childs.size(), 2u); // b by its link, slot generator 1 by its link
    // The child on level 1 is b under its new number; a slot generator would show level -1.
    EXPECT_EQ (c->childs[0]->level, 1);
}

// The generators 0, 2 and 5 of level 0 become 0, 1 and 2. A link to 5 has to end at 2 and must not
// be carried on to 1 by the renaming of 2, so the order in which links are renamed matters.
TEST (ChainTree, GeneratorIndicesCloseUpWithEveryLinkRenamed)
{
    Root root;
    auto& chain = *root.chain;
    auto* g0 = node (0, 0, "g0");
    auto* g2 = node (0, 2, "g2");
    auto* g5 = node (0, 5, "g5");
    auto* x = node (1, 0, "x");
    g0->data->SGC_P[3] = 5;  // g0 feeds port 3 from g5
    g2->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV = 0;
    g2->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG = 5;
    follow (x, 0, 2);
    *chain.SG_LIST = { g5, x, g2, g0 }; // out of order on purpose
    auto* slot = root.add_slot (1);
    // These four links give each structure node a follower, which keeps it through the repair, and
    // they also cover a renamed link for each old number.
    follow ((*slot->FX->sg_list)[0], 0, 0);
    follow ((*slot->FX->sg_list)[1], 0, 2);
    follow ((*slot->FX->sg_list)[2], 0, 5);
    follow ((*slot->FX->sg_list)[3], 1, 0);
    // This generator names g5 by the GUI follow link alone, which has to be renamed although it is
    // not a parent link.
    auto& followsFive = Root::slot_param (slot, 4);
    followsFive.CONNECTED_TO_CHILD_GUI_FOLLOW_LV = 0;
    followsFive.CONNECTED_TO_CHILD_GUI_FOLLOW_SG = 5;

    chain.Check_and_Correct_Missing_Connection_In_SG_PARENT();

    ASSERT_EQ (names (*chain.SG_LIST), (std::vector<std::string> { "g0", "g2", "g5", "x" }));
    EXPECT_EQ (g0->data->ID_SG, 0);
    EXPECT_EQ (g2->data->ID_SG, 1);
    EXPECT_EQ (g5->data->ID_SG, 2);
    EXPECT_EQ (g0->data->SGC_P[3], 2);
    EXPECT_EQ (g2->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG, 2);
    EXPECT_EQ (x->data->CONNECTED_TO_PARENT_SG, 1);
    EXPECT_EQ (Root::slot_param (slot, 0).CONNECTED_TO_PARENT_SG, 0);
    EXPECT_EQ (Root::slot_param (slot, 1).CONNECTED_TO_PARENT_SG, 1);
    EXPECT_EQ (Root::slot_param (slot, 2).CONNECTED_TO_PARENT_SG, 2);
    // Renumbering works per level: x is generator 0 of level 1, so a link to it stays as it is.
    EXPECT_EQ (Root::slot_param (slot, 3).CONNECTED_TO_PARENT_SG, 0);
    EXPECT_EQ (followsFive.CONNECTED_TO_CHILD_GUI_FOLLOW_SG, 2);
    // g5 (now 2) has g0 as a port child on port 3, and its slot follower.
    ASSERT_EQ (g5->childs.size(), 2u);
    // The two GUI follow links to g5, from g2 and from slot generator 4, do not count as children.
    // A port child carries the port it was matched on, a follower carries -1.
    EXPECT_EQ (g5->childs[0]->generator, 0);
    EXPECT_EQ (g5->childs[0]->port, 3);
    EXPECT_EQ (g5->childs[1]->port, -1);
}

// Nobody follows the orphan, so it goes first. Its parent then has no child left and goes too, and
// after that the grandparent. One call has to repeat the search until nothing more falls away.
TEST (ChainTree, OrphansAndNodesLeftWithoutChildrenGoInOneRepair)
{
    Root root;
    auto& chain = *root.chain;
    auto* kept = node (0, 0, "kept");
    auto* orphan = node (0, 1, "orphan");
    auto* parentOfOrphan = node (1, 0, "parent of orphan");
    auto* grandParent = node (2, 0, "grand parent");
    // The grandparent stands first in the list, so a single pass from front to back would meet it
    // while it still has a child.
    follow (orphan, 1, 0);
    follow (parentOfOrphan, 2, 0);
    *chain.SG_LIST = { grandParent, kept, orphan, parentOfOrphan };
    auto* slot = root.add_slot (1);
    follow ((*slot->FX->sg_list)[0], 0, 0);

    chain.Check_and_Correct_Missing_Connection_In_SG_PARENT();
    EXPECT_EQ (names (*chain.SG_LIST), (std::vector<std::string> { "kept" }));
    ASSERT_EQ (kept->childs.size(), 1u);
    EXPECT_EQ (kept->childs[0]->level, -1);
    // The dropped nodes stay alive until the evaluators that may name them are rebuilt.
    EXPECT_EQ (chain.dropped_SG.size(), 3u);
    // The rebuild, unlike the repair alone, empties the list of dropped nodes.
    chain.Rebuild_FX_and_send_to_GUI (false, false);
    EXPECT_TRUE (chain.dropped_SG.empty());
}

TEST (ChainTree, RemovalMarksFollowTheWiredPortsAndTheRepairDropsThem)
{
    Root root;
    auto& chain = *root.chain;
    auto* target = node (0, 0, "target");
    auto* source = node (0, 1, "source");
    auto* sourceOfSource = node (0, 2, "source of source");
    auto* bystander = node (0, 3, "bystander");
    target->data->SGC_P[5] = 1;
    source->data->SGC_P[0] = 2;
    *chain.SG_LIST = { target, source, sourceOfSource, bystander };
    auto* slot = root.add_slot (1);
    follow ((*slot->FX->sg_list)[0], 0, 0);
    follow ((*slot->FX->sg_list)[1], 0, 3);

    // The marking walks from node to node over the ports: port 5 of the target leads to generator
    // 1, and port 0 of that one leads to generator 2. Nothing wires generator 3, so it stays
    // unmarked.
    chain.LV_delete_on_same (target, false);
    EXPECT_TRUE (target->detached && source->detached && sourceOfSource->detached);
    EXPECT_FALSE (bystander->detached);
    // Nodes reached through a port lose their number at once; the rebuild below then takes the
    // marked nodes out of the list.
    EXPECT_EQ (source->data->ID_SG, -1);
    EXPECT_EQ (sourceOfSource->data->ID_SG, -1);

    chain.Rebuild_FX_and_send_to_GUI (false, false);
    EXPECT_EQ (names (*chain.SG_LIST), (std::vector<std::string> { "bystander" }));
    // With the three nodes before it gone, the bystander moves from 3 to 0, and the slot link that
    // named 3 follows it.
    EXPECT_EQ (bystander->data->ID_SG, 0);
    EXPECT_EQ (Root::slot_param (slot, 1).CONNECTED_TO_PARENT_SG, 0);
}

TEST (ChainTree, DrawingKindOfUnconnectedValueNodeFollowsItsChildren)
{
    struct Case
    {
        const char* what;
        int child_port;        // -1: the child follows; else the child is wired from the node
        int child_shows_is;
        // The value is a fraction of 47, so operation 11 is written as 11/47. It decides the kind
        // over the child, whose own kind 0 would give 0.
        float proc;            // the node's "Proc" follow value
        // -1 leaves the kind to be derived; 6 is taken as it stands, whatever the child shows.
        int forced;
        int expected;
    };
    const Case cases[] = {
        { "followed by a value", -1, 0, 0.0f, -1, 0 },
        { "followed by an amount", -1, 1, 0.0f, -1, 1 },
        { "followed by a trigger", -1, 2, 0.0f, -1, 2 },
        { "followed by something else", -1, 7, 0.0f, -1, 3 },
        { "feeding a Retrig port", 8, 0, 0.0f, -1, 2 },
        { "feeding a Mixer port", 17, 0, 0.0f, -1, 1 },
        { "feeding an Up port", 1, 0, 0.0f, -1, 0 },
        { "operation 11", -1, 0, 11.0f / 47.0f, -1, 4 },
        { "forced kind", -1, 0, 0.0f, 6, 6 },
    };
    for (const auto& c : cases)
    {
        Root root;
        auto& chain = *root.chain;
        auto* value = node (0, 0);
        value->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = c.proc;
        value->data->SG_GUI_SHOWS_AS_FORCED = c.forced;
        chain.SG_LIST->push_back (value);
        auto* slot = root.add_slot (1);
        SG_DATA& child = Root::slot_param (slot, 0);
        if (c.child_port < 0)
            follow ((*slot->FX->sg_list)[0], 0, 0);
        else
        {
            // A port child lives on the node's own level.
            auto* wired = node (0, 1);
            // The wired node takes its input from generator 0, the value node, which makes it a
            // child by port. In these cases slot generator 0 has no link, so the port alone
            // decides the kind.
            wired->data->SGC_P[c.child_port] = 0;
            wired->data->SG_MODE = 2;
            chain.SG_LIST->push_back (wired);
            // Gives the wired node a child of its own. Without one the repair would drop it, and
            // the value node after it.
            follow ((*slot->FX->sg_list)[1], 0, 1);
        }
        child.SG_GUI_SHOWS_IS = c.child_shows_is;
        chain.Check_and_Correct_Missing_Connection_In_SG_PARENT();
        EXPECT_EQ (value->data->SG_GUI_SHOWS_AS, c.expected) << c.what;
    }
}

TEST (ChainTree, BoxesWidenAndNarrowByTheirDrawnRatio)
{
    struct Case
    {
        int mode;
        bool has_parent;
        float width;    // with level size 10 and height 1: ratio = 10 x width
        float x_after, w_after;
    };
    // This is 1.7f minus 1 in float arithmetic. The left edge moves by the whole change in width,
    // so the right edge stays: in the first case x goes from 0.5 to 0.43 and the width from 0.1 to
    // 0.17, and both sums are 0.6.
    const float shift = 0.70000005f;
    const Case cases[] = {
        { 1, false, 0.1f, 0.5f - shift * 0.1f, 0.1f * 1.7f },     // LFO, ratio 1: widened
        { 1, false, 0.2f, 0.5f, 0.2f },                           // LFO, ratio 2: unchanged
        { 0, true, 0.2f, 0.5f + shift * (0.2f / 1.7f), 0.2f / 1.7f }, // follower, ratio 2: narrowed
        { 0, true, 0.1f, 0.5f, 0.1f },                            // follower, ratio 1: unchanged
    };
    for (const auto& c : cases)
    {
        Root root;
        auto& chain = *root.chain;
        // The box stands on level 1, so this is the row its drawn ratio is taken from.
        chain.level_size[1] = 10.0f;
        auto* top = node (0, 0);
        auto* box = node (1, 0);
        box->data->SG_MODE = c.mode;
        box->data->SG_GUI_X = 0.5f;
        box->data->SG_GUI_W = c.width;
        box->data->SG_GUI_H = 1.0f;
        if (c.has_parent)
            follow (box, 0, 0);
        *chain.SG_LIST = { top, box };
        auto* slot = root.add_slot (1);
        // Both nodes need a follower of their own, because the box is linked to the top node in
        // only some of the cases.
        follow ((*slot->FX->sg_list)[0], 1, 0);
        follow ((*slot->FX->sg_list)[1], 0, 0);
        chain.Check_and_Correct_Missing_Connection_In_SG_PARENT();
        EXPECT_EQ (box->data->SG_GUI_SHOWS_AS, 5) << c.mode << c.width;
        EXPECT_FLOAT_EQ (box->data->SG_GUI_X, c.x_after) << c.mode << c.width;
        EXPECT_FLOAT_EQ (box->data->SG_GUI_W, c.w_after) << c.mode << c.width;
    }
}

// Drawing order: BACK, SUPERFORM 1..5, PLAQUE 1, PLAQUE 2, knobs of shows-as 4 and 5, 0, 1, 6,
// 2 and 3, FRONT, 11 and 15; within a class the list order.
TEST (ChainTree, MasterListFollowsTheDrawingClasses)
{
    Root root;
    auto& chain = *root.chain;
    // Kinds 7, 8, 9, 10 and 12 belong to no drawing class, so their nodes get no copy although
    // they are connected to the master. Kind 5 stands before 4 here, which is why k5 precedes k4
    // within their shared class.
    const int showsAs[] = { 11, 0, 5, 9, 2, 1, 6, 3, 4, 15, 7, 8, 10, 12 };
    int g = 0;
    for (const int s : showsAs)
    {
        const auto name = "k" + std::to_string (s);
        auto* n = node (0, g++, name.c_str());
        n->data->SG_MODE = 2;
        n->data->SG_GUI_SHOWS_AS = s;
        n->data->SG_IS_CONNECTED_TO_MASTER = true;
        chain.SG_LIST->push_back (n);
    }
    // Kind 0 has a drawing class, so it is the missing master connection that keeps this node out.
    auto* notConnected = node (0, g, "not connected");
    notConnected->data->SG_GUI_SHOWS_AS = 0;
    chain.SG_LIST->push_back (notConnected);

    chain.MASTER_SG_CHAIN_Rebuild();
    EXPECT_EQ (names (*chain.MASTER_SG_LIST),
               (std::vector<std::string> { "BACK", "SUPERFORM 1", "SUPERFORM 2", "SUPERFORM 3", "SUPERFORM 4",
                                           "SUPERFORM 5", "PLAQUE 1", "PLAQUE 2", "k5", "k4", "k0", "k1", "k6", "k2",
                                           "k3", "FRONT", "k11", "k15" }));
    for (auto* m : *chain.MASTER_SG_LIST)
    {
        // The fixed background and front nodes are told from the knob copies by this flag.
        const bool fixed = m->data->excluded;
        EXPECT_EQ (m->data->SG_IS_MASTER, ! fixed) << chain_test::name_of (m);
        // The flag was set on the source nodes, so finding it cleared shows that the list holds
        // copies. The sources keep theirs, and the second rebuild below finds them again.
        EXPECT_FALSE (m->data->SG_IS_CONNECTED_TO_MASTER) << chain_test::name_of (m);
    }
    // A second rebuild of the unchanged list gives the same positions.
    const auto first = names (*chain.MASTER_SG_LIST);
    chain.MASTER_SG_CHAIN_Rebuild();
    EXPECT_EQ (names (*chain.MASTER_SG_LIST), first);
}

// Default places form a grid of two rows with ten cells each, every cell 0.1 wide and 0.5 high.
// The position is taken modulo 20: 35 gives 15, which is cell 5 of the second row, so x is 0.5 and
// y is 0.5.
TEST (ChainTree, MasterCopyWithoutPlaceGetsOneFromItsListPosition)
{
    struct Case
    {
        int position;   // j in the generator list
        float master_x; // -1: no place of its own
        float x, y, w, h;
    };
    const Case cases[] = {
        { 22, -1.0f, 0.2f, 0.0f, 0.1f, 0.5f },  // (22 mod 20) = 2: first row, third column
        { 15, -1.5f, 0.5f, 0.5f, 0.1f, 0.5f },  // second row
        { 35, -1.0f, 0.5f, 0.5f, 0.1f, 0.5f },
        { 3, 0.3f, 0.3f, 0.25f, 0.2f, 0.4f },   // its own master rectangle
    };
    for (const auto& c : cases)
    {
        Root root;
        auto& chain = *root.chain;
        // The nodes before the last one are not connected to the master, yet they count for the
        // position.
        for (int j = 0; j <= c.position; ++j)
            chain.SG_LIST->push_back (node (0, j));
        SG_DATA& d = *chain.SG_LIST->back()->data;
        d.SG_IS_CONNECTED_TO_MASTER = true;
        d.SG_MASTER_GUI_X = c.master_x;
        // The rest of the rectangle is set in every case. With a negative x it has to be ignored
        // as a whole, not just its x.
        d.SG_MASTER_GUI_Y = 0.25f;
        d.SG_MASTER_GUI_W = 0.2f;
        d.SG_MASTER_GUI_H = 0.4f;
        chain.MASTER_SG_CHAIN_Rebuild();
        ASSERT_EQ (chain.MASTER_SG_LIST->size(), 10u); // nine fixed nodes and the knob
        // BACK, five SUPERFORM and two PLAQUE nodes come before the knob, which puts it at index
        // 8, with FRONT behind it.
        const SG_DATA& knob = *(*chain.MASTER_SG_LIST)[8]->data;
        EXPECT_FLOAT_EQ (knob.SG_GUI_X, c.x) << c.position;
        EXPECT_FLOAT_EQ (knob.SG_GUI_Y, c.y) << c.position;
        EXPECT_FLOAT_EQ (knob.SG_GUI_W, c.w) << c.position;
        EXPECT_FLOAT_EQ (knob.SG_GUI_H, c.h) << c.position;
    }
}

// The number in the tag ties a destination to its source, and letter case does not matter:
// morphmenudst3 skips MORPHMENUSRC2 and takes the first node with MORPHMENUSRC3.
TEST (ChainTree, MorphSourceIsFoundByTagAndCachedUntilTheMasterListIsRebuilt)
{
    Root root;
    auto& chain = *root.chain;
    const char* labels[] = { "Shape:morphmenudst3", "A:MORPHMENUSRC2", "B:MORPHMENUSRC3", "C:MORPHMENUSRC3",
                             "plain" };
    int g = 0;
    for (const char* label : labels)
    {
        auto* n = node (0, g++, label);
        // The tag is read from the final label. The name holds the same text and still identifies
        // a node after its label has been overwritten.
        std::strncpy (n->data->SG_FINAL_LABEL, label, SG_TEXT_SIZE - 1);
        n->data->SG_MODE = 2;
        n->data->SG_IS_CONNECTED_TO_MASTER = true;
        chain.SG_LIST->push_back (n);
    }
    chain.MASTER_SG_CHAIN_Rebuild();

    SG* source = chain.get_PARENT_SG_move_this_one_auto (0, 0, 0, 0);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (chain_test::name_of (source), "B:MORPHMENUSRC3");
    // Generator 4 exists but has no destination tag, and generator 9 does not exist; both give
    // null.
    EXPECT_EQ (chain.get_PARENT_SG_move_this_one_auto (0, 0, 0, 4), nullptr);
    EXPECT_EQ (chain.get_PARENT_SG_move_this_one_auto (0, 0, 0, 9), nullptr);

    // The answer is kept: a changed label is seen only after the next master list rebuild.
    std::strncpy (source->data->SG_FINAL_LABEL, "B", SG_TEXT_SIZE - 1);
    EXPECT_EQ (chain.get_PARENT_SG_move_this_one_auto (0, 0, 0, 0), source);
    // The rebuild copies from the generator list, so the tag has to go from the list node too.
    // strncpy fills the rest of the label with zeros, so nothing of the old tag remains.
    std::strncpy ((*chain.SG_LIST)[2]->data->SG_FINAL_LABEL, "B", SG_TEXT_SIZE - 1);
    chain.MASTER_SG_CHAIN_Rebuild();
    source = chain.get_PARENT_SG_move_this_one_auto (0, 0, 0, 0);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (chain_test::name_of (source), "C:MORPHMENUSRC3");
}

TEST (ChainTree, EditorNoticeCarriesTheShowModeAndTheLock)
{
    struct Case
    {
        int mode;
        bool lock;
        int i0;
    };
    // Show modes 1 and 2 are passed on as they are, while 5 is reported as 0.
    for (const Case c : { Case { 0, false, 0 }, Case { 1, true, 1 }, Case { 2, false, 2 }, Case { 5, true, 0 } })
    {
        Root root;
        root.chain->master_show_mode = c.mode;
        root.chain->proportion_lock = c.lock;
        root.chain->panel_proportion = 4.5f;
        // With the first argument false the call queues nothing, so the records read below come
        // from the second call.
        root.chain->resend_MASTER_VEXO_LOCK_WH_INFO (false, false);
        EXPECT_EQ (root.chain->get_post_count(), 0);
        root.chain->resend_MASTER_VEXO_LOCK_WH_INFO (true, false);
        chain_test::Posts posts (*root.chain);
        // More records may follow; the notice has to be the first.
        ASSERT_GE (posts.records.size(), 1u);
        const auto* r = posts.records[0];
        EXPECT_EQ (r->code, 505);
        EXPECT_EQ (r->f0, 4.5f);
        EXPECT_EQ (r->i0, c.i0) << c.mode;
        EXPECT_EQ (r->i1, c.lock ? 1 : 0);
        EXPECT_EQ (r->payload, nullptr);
    }
}

TEST (ChainTree, ResendMarksEveryListNodeAndTheShapesOfDrawnKnobs)
{
    Root root;
    auto* plain = node (0, 0);
    auto* drawn = node (0, 1);
    drawn->data->SG_GUI_SHOWS_AS = 5;
    *root.chain->SG_LIST = { plain, drawn };
    // 0.4 differs from the -1 expected below, so each of the three values must really have been
    // reset.
    for (auto* n : *root.chain->SG_LIST)
        n->data->last_sent_in = n->data->last_sent_out = n->data->last_sent_follow = 0.4f;
    root.chain->SG_mark_all_for_resend();
    for (auto* n : *root.chain->SG_LIST)
    {
        EXPECT_EQ (n->data->last_sent_in, -1.0f);
        EXPECT_EQ (n->data->last_sent_out, -1.0f);
        EXPECT_EQ (n->data->last_sent_follow, -1.0f);
        EXPECT_TRUE (n->data->changed);
    }
    // The shape is marked just for the node of kind 5, while the value marks above are set for
    // both.
    EXPECT_FALSE (plain->data->morph_changed);
    EXPECT_TRUE (drawn->data->morph_changed);
}

/*
 * Drives the shell's setting and wiring commands directly, without a processor or an editor, and
 * checks what each one leaves behind. A test places nodes in a small chain tree, sends one
 * numbered command through the fixture's run(), then reads the node data, the chain's request
 * flags, the evaluator pool and the posted answers. Nodes that have to survive a tree rebuild must
 * be anchored before the command runs. Answers are heap records that pass to the test, which frees
 * them; the fixture's destructor drains what is still queued.
 */
#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/fast_Bezier.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "messages/COMMAND_POST.h"
#include "shell/SettingsWiringCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// One curve table serves the chains, the evaluators and the filter slot. Being a function static,
// it is built on first use and outlives each world that holds its address.
fast_Bezier* shared_curves()
{
    static fast_Bezier table;
    return &table;
}

// A root with hand-placed structure nodes, a child chain with a filter slot whose parameters can
// follow them (so the tree repair keeps them), an evaluator pool of port constants and a queue
// that collects the answers.
struct WiringWorld
{
    std::vector<SG_Processor*> pool;
    std::unique_ptr<Engine_FX_Chain> root;
    Engine_FX_Chain* slot_chain = nullptr;
    // Index of the next slot parameter that anchor() will take; it only grows, so no parameter is
    // handed out twice.
    int anchors = 0;

    WiringWorld()
    {
        // The pool is indexed by port number, so it needs one evaluator for each port before the
        // chains receive its address.
        for (int p = 0; p < SG_PORT_COUNT; ++p)
            pool.push_back (new SG_Processor (nullptr, shared_curves()));
        root = std::make_unique<Engine_FX_Chain> (0, 0, -1, shared_curves(), &pool, nullptr);
        slot_chain = new Engine_FX_Chain (0, -1, 0, shared_curves(), &pool, nullptr);
        juce::XmlElement element ("FX");
        element.setAttribute ("ID_RK", 0);
        element.setAttribute ("ID_LV", -1);
        element.setAttribute ("ID_FX", 0);
        element.setAttribute ("ID_SG", 1);
        slot_chain->FX = new Engine_FX (&element, 44100.0, 0, false, shared_curves());
        // From here the child belongs to the root's list; the world keeps slot_chain only to reach
        // the filter slot and does not delete it.
        root->CHILD_LIST->push_back (slot_chain);
    }

    ~WiringWorld()
    {
        // The chains were given the pool's address, so they go first, while the evaluators still
        // exist.
        root.reset();
        for (auto* p : pool)
            delete p;
    }

    // Rank and FX stay 0 for each node, so level and generator together identify one within a
    // test. The caller must choose a free pair, as nothing here checks for a duplicate.
    SG* add_node (int level, int generator, const char* name = "Node")
    {
        auto* node = new SG();
        node->data->ID_RK = 0;
        node->data->ID_LV = level;
        node->data->ID_FX = 0;
        node->data->ID_SG = generator;
        std::strcpy (node->data->SG_NAME, name);
        root->SG_LIST->push_back (node);
        return node;
    }

    // Lets the next free slot parameter follow `node`, as the template's mapping does.
    void anchor (SG* node)
    {
        auto& list = *slot_chain->FX->sg_list;
        // A failed ASSERT returns from this helper only, and it needs a void function; the calling
        // test would carry on with the node unanchored.
        ASSERT_LT ((size_t) anchors, list.size());
        SG_DATA& d = *list[(size_t) anchors++]->data;
        d.CONNECTED_TO_PARENT_LV = node->data->ID_LV;
        d.CONNECTED_TO_PARENT_SG = node->data->ID_SG;
    }

    // Looks the node up by its present numbers, so after a rebuild it shows who holds an index
    // now. Gives the first match, or null when the pair is not in use.
    SG* find (int level, int generator)
    {
        for (SG* s : *root->SG_LIST)
            if (s->data->ID_LV == level && s->data->ID_SG == generator)
                return s;
        return nullptr;
    }
};

struct WiringFixture : ::testing::Test
{
    // The world is declared first because root and pool below are initialised from it; moving it
    // down would make them read an unbuilt pointer.
    std::unique_ptr<WiringWorld> world = std::make_unique<WiringWorld>();
    Engine_FX_Chain* root = world->root.get();
    std::vector<SG_Processor*>& pool = world->pool;
    POST_COMMAND poster;
    ShapeSettingsHooks hooks;
    int morph_refreshes = 0;
    // -1 means that no shape has been shown, so even shape 0 would be seen as a call of the hook.
    int shown_shape = -1;

    WiringFixture()
    {
        // The hooks are captureless lambdas, so the fixture travels through context and each
        // lambda casts it back.
        hooks.context = this;
        hooks.morph_refresh = [] (void* c, SG*) { ++static_cast<WiringFixture*> (c)->morph_refreshes; };
        hooks.set_editor_shape = [] (void* c, SG*, int shape) { static_cast<WiringFixture*> (c)->shown_shape = shape; };
    }

    ~WiringFixture() override
    {
        // The members are still alive in the destructor's body, so the root can be drained here
        // before the world goes.
        auto left = answers();
        free_all (left);
    }

    SG* add_node (int level, int generator, const char* name = "Node") { return world->add_node (level, generator, name); }
    void anchor (SG* node) { world->anchor (node); }
    SG* find (int level, int generator) { return world->find (level, generator); }

    // Makes node the one the shape editor is open on. The chain identifies it by rank, level and
    // generator, in that order, and not by pointer.
    void show_in_editor (SG* node)
    {
        root->shape_editor_open = true;
        root->shape_editor_node[0] = node->data->ID_RK;
        root->shape_editor_node[1] = node->data->ID_LV;
        root->shape_editor_node[2] = node->data->ID_SG;
    }

    // Passes a record that lives on the stack for the call alone. The meaning of i0, i1 and f0
    // depends on the code: 1063 takes a port and a value, 1064 a port and 1 to wire or 0 to
    // unwire. The result tells whether the code was handled.
    bool run (SG* node, int code, int i0, int i1 = 0, float f0 = 0.0f)
    {
        COMMAND_POST record;
        record.code = code;
        record.i0 = i0;
        record.i1 = i1;
        record.f0 = f0;
        return execute_setting_or_wiring_command (root, node, &record, &poster, hooks);
    }

    // Takes the answers posted so far.
    std::vector<COMMAND_POST*> answers()
    {
        // Answers arrive by two routes, the poster and the chain's own queue, so both are emptied
        // into one list. The caller must hand that list to free_all.
        std::vector<COMMAND_POST*> out;
        poster.fill_all_posts (&out);
        root->COMMAND_get_ENGINE_POST_To_GUI (&out);
        return out;
    }

    static void free_all (std::vector<COMMAND_POST*>& records)
    {
        // The loop needs a reference to the stored pointer because COMMAND_POST_free takes its
        // address. Clearing afterwards makes a second call on the same list harmless.
        for (auto*& r : records)
            COMMAND_POST_free (&r);
        records.clear();
    }
};

// Expected text comes from the same label function the product uses, so a comparison checks the
// heading, unit code and value that were chosen, not the number formatting.
juce::String label_text (const char* head, int code, float value)
{
    juce::String text (head);
    UNIT_get_LABEL (false, text, code, value);
    return text;
}
} // namespace

TEST_F (WiringFixture, GridCommandsFollowTheLink)
{
    struct Case
    {
        int code, link, value, expectX, expectY;
    };
    // 1057 sets X and 1058 sets Y. From a 4 by 4 grid, 1057 with value 8 gives 8 by 8 when linked
    // and 8 by 4 when not.
    const Case cases[] = {
        { 1057, 1, 8, 8, 8 }, { 1057, 0, 8, 8, 4 }, { 1058, 1, 6, 6, 6 }, { 1058, 0, 6, 4, 6 },
    };
    SG* node = add_node (0, 0);
    for (const auto& c : cases)
    {
        // Both axes are reset for each case; otherwise an axis that should stay untouched could
        // hold the previous case's value.
        node->data->SG_GRID_X = node->data->SG_GRID_Y = 4;
        node->data->SG_GRID_XY_LINK = c.link;
        EXPECT_TRUE (run (node, c.code, c.value));
        EXPECT_EQ (node->data->SG_GRID_X, c.expectX) << c.code << " link " << c.link;
        EXPECT_EQ (node->data->SG_GRID_Y, c.expectY) << c.code << " link " << c.link;
    }
    EXPECT_TRUE (run (node, 1059, 1));
    EXPECT_EQ (node->data->SG_GRID_XY_LINK, 1);
    EXPECT_TRUE (run (node, 1060, 2));
    EXPECT_EQ (node->data->SG_GRID_SNAP, 2);
    EXPECT_TRUE (run (node, 1056, 3));
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 3);
    EXPECT_FALSE (run (node, 1054, 1));
    // 1065 lies between 1064 and 1066, which are both handled, so treating the codes as one
    // unbroken range would fail here.
    EXPECT_FALSE (run (node, 1065, 1));
}

TEST_F (WiringFixture, MorphModeRefreshesAndShowsTheSelectedShape)
{
    SG* node = add_node (0, 0);
    for (int i = 0; i < 2; ++i)
        node->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (node->SG_LFO_SHAPE[0]));
    node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.6f; // three shapes: floor((0.6 + 0.25) * 2) = 1

    run (node, 1055, 0);
    EXPECT_EQ (morph_refreshes, 0);
    run (node, 1055, 1);
    EXPECT_EQ (node->data->SG_SHAPE_MORPH_MODE, 1);
    EXPECT_EQ (morph_refreshes, 1);
    EXPECT_EQ (shown_shape, 1);
}

TEST_F (WiringFixture, ShapeSpeedOnlyForAnExistingShape)
{
    // Level 2 and generator 1 differ on purpose: swapped ids in the answer's id1 and id3 would be
    // noticed.
    SG* node = add_node (2, 1);
    // Shape 3 does not exist on this node, so the command must end without an answer, a prepare
    // request or a morph refresh. The single refresh counted below belongs to the second call.
    run (node, 1066, 3, 0, 4.0f);
    auto none = answers();
    EXPECT_TRUE (none.empty());
    EXPECT_FALSE (root->prepare_request);

    run (node, 1066, 0, 0, 4.0f);
    EXPECT_FLOAT_EQ (node->SG_LFO_SHAPE[0]->speed, 4.0f);
    EXPECT_TRUE (root->prepare_request);
    EXPECT_EQ (morph_refreshes, 1);
    auto posted = answers();
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0]->code, 559);
    EXPECT_EQ (posted[0]->id1, 2);
    EXPECT_EQ (posted[0]->id3, 1);
    EXPECT_FLOAT_EQ (posted[0]->f0, 4.0f);
    EXPECT_EQ (posted[0]->i0, 0);
    free_all (posted);
}

TEST_F (WiringFixture, PortValueActsOnlyOnTheShownNode)
{
    SG* shown = add_node (0, 0);
    SG* other = add_node (0, 1);
    show_in_editor (shown);

    run (other, 1063, SG_PORT_IN, 0, 0.7f);
    EXPECT_NE (other->data->SG_GUI_POS_CURRENT_IN, 0.7f);
    auto none = answers();
    EXPECT_TRUE (none.empty());

    run (shown, 1063, SG_PORT_IN, 0, 0.7f);
    EXPECT_FLOAT_EQ (shown->data->SG_GUI_POS_CURRENT_IN, 0.7f);
    EXPECT_FLOAT_EQ (shown->data->SGC_GUI_CURRENT_IN[SG_PORT_IN], 0.7f);
    // Besides the node's data, the value goes to the evaluator in the pool under the same port
    // number, which is marked as previewed and follows it.
    EXPECT_TRUE (pool[SG_PORT_IN]->port_previewed[SG_PORT_IN]);
    EXPECT_FLOAT_EQ (pool[SG_PORT_IN]->follow, 0.7f);
    auto posted = answers();
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0]->code, 564);
    EXPECT_EQ (juce::String::fromUTF8 (posted[0]->text), label_text ("In : ", 7, 0.7f));
    free_all (posted);

    // A port number outside 0..17 changes nothing and reads no pool entry.
    run (shown, 1063, 18, 0, 0.2f);
    // Negative numbers need their own check, since an upper bound alone would let -1 index the
    // pool.
    run (shown, 1063, -1, 0, 0.2f);
    auto ignored = answers();
    EXPECT_TRUE (ignored.empty());
}

TEST_F (WiringFixture, SyncPortSetsTheSyncModeAndItsReadout)
{
    struct Case
    {
        float value;
        int sync;
    };
    // The expected modes match value times 9, rounded and kept within 0 to 9: 0.5 gives 4.5 and so
    // 5, 0.05 gives 0.45 and so 0, 0.06 gives 0.54 and so 1, and -0.3 ends at 0.
    const Case cases[] = { { 0.5f, 5 }, { 0.0f, 0 }, { -0.3f, 0 }, { 1.0f, 9 }, { 0.95f, 9 }, { 0.05f, 0 }, { 0.06f, 1 } };
    SG* node = add_node (0, 0);
    show_in_editor (node);
    for (const auto& c : cases)
    {
        // -1 equals none of the expected modes, so each case counts as a change and must request
        // the buffer clear, even those that end at 0.
        node->data->SG_SYNC = -1;
        root->buffer_clear_request = false;
        run (node, 1063, SG_PORT_SYNC, 0, c.value);
        EXPECT_EQ (node->data->SG_SYNC, c.sync) << c.value;
        EXPECT_TRUE (root->buffer_clear_request);
        // The editor gets the snapped position while the text uses the raw value: for 0.06 the
        // port shows 1/9, about 0.111, and the label is built from 0.06.
        EXPECT_FLOAT_EQ (root->editor_update->port_values[SG_PORT_SYNC], (float) c.sync / 9.0f);
        auto posted = answers();
        ASSERT_EQ (posted.size(), 1u);
        EXPECT_EQ (juce::String::fromUTF8 (posted[0]->text), label_text ("Sync : ", 5, c.value));
        free_all (posted);
    }
    // An unchanged mode asks for no buffer clear.
    root->buffer_clear_request = false;
    // The last case above left mode 1, and 0.06 selects mode 1 again.
    run (node, 1063, SG_PORT_SYNC, 0, 0.06f);
    EXPECT_FALSE (root->buffer_clear_request);
    auto posted = answers();
    free_all (posted);
}

TEST_F (WiringFixture, RateReadoutFollowsTheSyncMode)
{
    // Unit code per sync mode: modes 1 to 4 use codes 0 to 3, while mode 0 and modes 5 to 9 share
    // code 7. The port value stays at 0.25, so only the mode can alter the text.
    const int codes[10] = { 7, 0, 1, 2, 3, 7, 7, 7, 7, 7 };
    SG* node = add_node (0, 0);
    show_in_editor (node);
    for (int s = 0; s < 10; ++s)
    {
        node->data->SG_SYNC = s;
        run (node, 1063, SG_PORT_RATE, 0, 0.25f);
        auto posted = answers();
        ASSERT_EQ (posted.size(), 1u);
        EXPECT_EQ (juce::String::fromUTF8 (posted[0]->text), label_text ("Rate : ", codes[s], 0.25f)) << s;
        free_all (posted);
    }
}

TEST_F (WiringFixture, MorphDragStartsOnceAndReachesTheFollowedNode)
{
    SG* parent = add_node (0, 0, "Parent");
    SG* node = add_node (1, 0, "Child");
    // The child follows the parent by level and generator number, and this link is how the dragged
    // value reaches the parent's position.
    node->data->CONNECTED_TO_PARENT_LV = 0;
    node->data->CONNECTED_TO_PARENT_SG = 0;
    node->data->SG_MODE = 1;
    show_in_editor (node);

    run (node, 1063, SG_PORT_MORPH, 0, 0.4f);
    EXPECT_TRUE (root->editor_value_state);
    EXPECT_FLOAT_EQ (parent->data->SG_GUI_POS_CURRENT_IN, 0.4f);
    EXPECT_TRUE (root->prepare_request);
    auto posted = answers();
    // Other records may come between the two, so only the first and the last are pinned down.
    ASSERT_GE (posted.size(), 2u);
    EXPECT_EQ (posted.front()->code, 547);
    EXPECT_EQ (posted.back()->code, 564);
    free_all (posted);

    // The value state is already set from the first move, so this one must not announce the start
    // (547) again.
    run (node, 1063, SG_PORT_MORPH, 0, 0.5f);
    auto second = answers();
    for (auto* r : second)
        EXPECT_NE (r->code, 547);
    free_all (second);
}

TEST_F (WiringFixture, WireTakesTheFirstFreeIndexAndThePortsDefaults)
{
    // Level 0: the rebuild closes gaps below a level, so a lone level 3 would become level 0.
    SG* parent = add_node (0, 0, "Cutoff");
    anchor (parent);
    anchor (add_node (0, 1));
    anchor (add_node (0, 3));
    // Values the new child should inherit; 0.33 differs from the 0.5 default checked below, so
    // mixing up current and default would show.
    parent->data->SGC_GUI_CURRENT_IN[12] = 0.33f;
    parent->data->SG_SYNC = 4;

    run (parent, 1064, 12, 1);
    // SGC_P holds, for each port, the generator index of the feeding node on the same level, or -1
    // for none. With 0, 1 and 3 taken, the first gap is 2.
    EXPECT_EQ (parent->data->SGC_P[12], 2);
    SG* child = find (0, 2);
    ASSERT_NE (child, nullptr);
    EXPECT_STREQ (child->data->SG_NAME, "S:Cutoff");
    EXPECT_EQ (child->data->SG_UNIT, 14);
    EXPECT_FLOAT_EQ (child->data->SG_GUI_POS_DEFAULT, 0.5f);
    EXPECT_FLOAT_EQ (child->data->SG_GUI_POS_CURRENT_IN, 0.33f);
    EXPECT_EQ (child->data->SG_SYNC, 4);
    EXPECT_EQ (child->data->SG_MODE, 0);
    EXPECT_EQ (child->data->SG_GUI_SHOWS_AS_FORCED, -1);
    auto posted = answers(); // the rebuild tells the editor
    free_all (posted);
}

TEST_F (WiringFixture, WireIsRefusedWhenTheLevelHasNoIndexBelowSixteen)
{
    SG* parent = nullptr;
    // Fills indices 0 to 15, leaving parent on the last node, so the wiring attempt finds no free
    // number.
    for (int g = 0; g < 16; ++g)
        parent = add_node (2, g);
    const size_t before = root->SG_LIST->size();
    run (parent, 1064, 1, 1);
    EXPECT_EQ (root->SG_LIST->size(), before);
    EXPECT_EQ (parent->data->SGC_P[1], -1);
    EXPECT_EQ (free_generator_index (root, 2), -1);
    // An empty level starts at index 0, which shows that the search looks at one level and not at
    // the whole list.
    EXPECT_EQ (free_generator_index (root, 7), 0);
}

TEST (WiringPlacement, ChildSitsBesideTheParentByItsPortsSlot)
{
    struct Case
    {
        int port;
        float parentX, parentW, parentH, expectX;
    };
    // Level size 13: width = parent height / 13.
    const Case cases[] = {
        { 1, 0.2f, 0.1f, 0.5f, 0.3f },                         // slot 3: right of the parent
        { 13, 0.2f, 0.1f, 0.65f, 0.3f + 3.0f * 0.05f },         // slot 6: three widths further
        { 4, 0.05f, 0.1f, 1.3f, 0.0f },                         // slot 0: left, clamped at 0
        { 6, 0.5f, 0.1f, 1.3f, 0.2f },                          // slot 2: three widths to the left
    };
    for (const auto& c : cases)
    {
        // Both are outputs; starting at -1, which no case expects, reveals one that was never
        // written.
        float x = -1.0f, w = -1.0f;
        wired_child_place (c.parentX, c.parentW, c.parentH, 13.0f, c.port, x, w);
        EXPECT_NEAR (x, c.expectX, 1e-6) << "port " << c.port;
        EXPECT_NEAR (w, c.parentH / 13.0f, 1e-6) << "port " << c.port;
    }
}

TEST_F (WiringFixture, UnwireRenumbersTheLevelAndItsLinks)
{
    SG* a = add_node (0, 0);
    SG* b = add_node (0, 1);
    SG* c = add_node (0, 2);
    SG* d = add_node (0, 3);
    SG* follower = add_node (1, 0);
    // Only a and the follower get slot parameters. The follower points at c, and ports of a and c
    // point at d, so those two are held by links alone.
    anchor (a);
    anchor (follower);
    a->data->SGC_P[3] = 1; // b feeds a's inertia
    a->data->SGC_P[5] = 3;
    c->data->SGC_P[0] = 3;
    follower->data->CONNECTED_TO_PARENT_LV = 0;
    follower->data->CONNECTED_TO_PARENT_SG = 2;
    (void) b;

    // Removing b (index 1) moves c from 2 to 1 and d from 3 to 2. Each stored number above 1 must
    // drop with them, or a link would point at the wrong node or at none.
    run (a, 1064, 3, 0);
    EXPECT_EQ (a->data->SGC_P[3], -1);
    EXPECT_EQ (root->SG_LIST->size(), 4u) << "the removed node leaves the list";
    EXPECT_EQ (find (0, 3), nullptr);
    EXPECT_EQ (c->data->ID_SG, 1);
    EXPECT_EQ (d->data->ID_SG, 2);
    EXPECT_EQ (a->data->SGC_P[5], 2);
    EXPECT_EQ (c->data->SGC_P[0], 2);
    // The follower sits on level 1, but its link names a level 0 node, so links from other levels
    // have to be renumbered too: 2 becomes 1, still c.
    EXPECT_EQ (follower->data->CONNECTED_TO_PARENT_SG, 1);
}

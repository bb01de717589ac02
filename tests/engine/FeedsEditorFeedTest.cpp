// The shape editor's feeds: port knob releases (549, 551), the live view of the shown node (548,
// 551, 562), the preview switch and the Flux scale mask.

#include "FeedsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace feeds_test;

namespace
{
// Runs the editor's feeds on a small chain in which one source node is open in the shape editor. A
// test puts values into that node, calls the root through release or update, and then reads the
// records that Posts took from the root's queue. Tests that check what a release writes to the
// pool call build_evaluator first, because the pool's entries belong to a particular node only
// after that node's build.
struct EditorFeed : ::testing::Test
{
    RootChain chain;
    SG* shown = nullptr; // the node the shape editor shows: root level 1, generator 0

    void SetUp() override
    {
        // The node has to exist first, because open_editor_on copies its three ids into the root.
        shown = chain.add_source (1, 0);
        open_editor_on (shown);
    }

    // The root remembers the shown node by ids and not by pointer, so two nodes with equal ids are
    // the same node to the editor. The "other effect index" case further down rests on this.
    void open_editor_on (SG* node)
    {
        chain.root->shape_editor_open = true;
        chain.root->shape_editor_node[0] = node->data->ID_RK;
        chain.root->shape_editor_node[1] = node->data->ID_LV;
        chain.root->shape_editor_node[2] = node->data->ID_SG;
    }

    // Gives the node `count` shapes (a node always starts with one).
    static void set_shape_count (SG* node, int count)
    {
        // The list holds raw pointers, so a shape is deleted before its entry goes. A count of 0
        // empties the list, which the forced update test uses.
        while ((int) node->SG_LFO_SHAPE.size() > count)
        {
            delete node->SG_LFO_SHAPE.back();
            node->SG_LFO_SHAPE.pop_back();
        }
        // Each turn asks for a ramp of its own. One pointer shared by two entries would be deleted
        // twice when the list is shortened again.
        while ((int) node->SG_LFO_SHAPE.size() < count)
            node->SG_LFO_SHAPE.push_back (KALB_SHAPE_Store::make_default_ramp());
        // Comes after both loops, so that the morph is worked out from the finished list and not
        // from entries that were just deleted.
        node->Update_Morph();
    }

    // Dereferences without a check, so the entry at this port must be filled.
    SG_Processor& pool (int port) { return *chain.pool[(size_t) port]; }

    // Builds an evaluator for the node as the chain builds it while the editor shows that node:
    // the pool's entries become the node's port constants.
    SG_Processor* build_evaluator (SG* node)
    {
        // Only the first call creates the list, so a test that builds for two nodes keeps both
        // evaluators in it.
        if (chain.root->SG_PROC_LIST == nullptr)
            chain.root->SG_PROC_LIST = new std::vector<SG_Processor*>();
        auto* evaluator = new SG_Processor (node, nullptr);
        chain.root->SG_PROC_LIST->push_back (evaluator);
        // Passing the address of the pool lets the build replace its entries. A later build for
        // another node therefore takes the pool over from the earlier one.
        evaluator->SG_Process_node_construct (chain.root->SG_LIST, node->data->ID_RK, node->data->ID_LV,
                                              node->data->ID_SG, &chain.pool, chain.root->SG_PROC_CHAIN_LIST,
                                              chain.root->level_colour);
        return evaluator;
    }

    // Clearing before the call and taking after it lets a test reuse one Posts and still count
    // only the records of the latest release.
    void release (SG* node, int port, float value, Posts& posts)
    {
        posts.clear();
        chain.root->SG_EDITOR_SGC_Set_Value_from_GUI_UP (node, port, value);
        posts.take (*chain.root);
    }

    // Level and generator come from the shown node and the rack is fixed at 0. A test that needs
    // ids without a node behind them calls the root directly.
    void update (bool force, Posts& posts)
    {
        posts.clear();
        chain.root->SG_EDITOR_SGC_Global_Update_to_GUI (0, shown->data->ID_LV, shown->data->ID_SG, force);
        posts.take (*chain.root);
    }
};
} // namespace

// A release that ends a morph drag posts two records in a fixed order: 551 with the snapped
// position, then 549 to end the drag. The drag state in the root is reset as well.
TEST_F (EditorFeed, MorphReleaseSnapsToTheNearestShape)
{
    struct Case
    {
        int shapes;
        float value;
        float snapped;       // posted with 551
        float poolValue;     // the port constant's value afterwards
    };
    // With n shapes, shape i sits at i / (n - 1). For three shapes 0.3 * 2 = 0.6 rounds to 1 and
    // gives 0.5, while 0.2 * 2 = 0.4 rounds to 0. A half goes up: 0.75 * 2 = 1.5 gives 1.0. For
    // five shapes 0.6 * 4 = 2.4 gives 2 / 4 = 0.5. Values outside 0 to 1 end at the nearer end.
    const Case cases[] = {
        { 3, 0.3f, 0.5f, 0.5f },  { 3, 0.2f, 0.0f, 0.0f }, { 3, 0.75f, 1.0f, 1.0f }, { 3, 1.2f, 1.0f, 1.0f },
        { 3, -0.5f, 0.0f, 0.0f }, { 5, 0.6f, 0.5f, 0.5f }, { 2, 0.49f, 0.0f, 0.0f },
        { 1, 0.6f, 0.0f, 0.6f }, // one shape: 0 is posted, the evaluator keeps the raw value
    };
    // One build serves all cases. The number of shapes changes after it, so the snapping has to
    // use the node's list as it is at the release.
    build_evaluator (shown);
    for (const auto& c : cases)
    {
        set_shape_count (shown, c.shapes);
        // Set again for each case because the release before it ended the drag. The value 0.4
        // differs from the -1 expected afterwards, so the reset can be seen.
        chain.root->editor_value_state = true;
        chain.root->editor_value = 0.4f;
        Posts posts;
        release (shown, SG_PORT_MORPH, c.value, posts);
        // An assertion that stops the test, because the next lines index both records.
        ASSERT_EQ (posts.records.size(), 2u) << c.shapes << " shapes, " << c.value;
        const COMMAND_POST& morph = *posts.records[0];
        const COMMAND_POST& end = *posts.records[1];
        EXPECT_EQ (morph.code, 551);
        EXPECT_EQ (morph.f0, c.snapped) << c.shapes << " shapes, " << c.value;
        EXPECT_EQ (morph.id1, 1);
        EXPECT_EQ (morph.id3, 0);
        EXPECT_EQ (end.code, 549);
        // The end record names no node: its ids are -1.
        EXPECT_EQ (end.id0, -1);
        EXPECT_EQ (end.id3, -1);
        EXPECT_EQ (pool (SG_PORT_MORPH).follow, c.poolValue) << c.shapes << " shapes, " << c.value;
        EXPECT_TRUE (pool (SG_PORT_MORPH).port_previewed[SG_PORT_MORPH]);
        EXPECT_FALSE (chain.root->editor_value_state);
        EXPECT_EQ (chain.root->editor_value, -1.0f);
    }
}

// The difference from the test above is that no drag is started. The same 0.3 with three shapes,
// which snapped to 0.5 there, now arrives in the pool unchanged and nothing is posted.
TEST_F (EditorFeed, MorphReleaseWithoutADragPostsNothingAndKeepsTheRawValue)
{
    set_shape_count (shown, 3);
    build_evaluator (shown);
    Posts posts;
    release (shown, SG_PORT_MORPH, 0.3f, posts);
    EXPECT_TRUE (posts.records.empty());
    EXPECT_EQ (pool (SG_PORT_MORPH).in, 0.3f);
}

// It is not enough that the editor shows the released node; the constants must also have been
// built for it. Otherwise the 0.9 for `shown` would overwrite the 0.2 that belongs to `earlier`.
TEST_F (EditorFeed, KnobOfANodeOpenedSinceTheLastBuildLeavesTheOldConstantsAlone)
{
    // The evaluators were built while the editor showed `earlier`; then the editor opened `shown`
    // without a rebuild, so the pool still holds the constants of `earlier`.
    SG* earlier = chain.add_source (1, 1);
    // Set before the build, which copies it into the port constant. That is where the 0.2 in
    // `before` comes from.
    earlier->data->SGC_GUI_CURRENT_IN[SG_PORT_IN] = 0.2f;
    build_evaluator (earlier);
    const float before = pool (SG_PORT_IN).follow;
    Posts posts;
    release (shown, SG_PORT_IN, 0.9f, posts);
    EXPECT_EQ (pool (SG_PORT_IN).follow, before);
    EXPECT_EQ (before, 0.2f);

    // The rest of the release still applies to the shown node.
    release (shown, SG_PORT_SYNC, 1.0f, posts);
    EXPECT_EQ (shown->data->SG_SYNC, 9);

    // Once built for the shown node, its knobs reach its constants.
    build_evaluator (shown);
    release (shown, SG_PORT_IN, 0.9f, posts);
    EXPECT_EQ (pool (SG_PORT_IN).follow, 0.9f);
    EXPECT_TRUE (pool (SG_PORT_IN).port_previewed[SG_PORT_IN]);
}

// Each rejected case breaks one condition for a release. The sync port serves as the probe, since
// an accepted 1.0 leaves two traces: mode 9 in the node and a request to clear the buffer.
TEST_F (EditorFeed, ReleaseIsIgnoredForAnotherNodeAClosedEditorOrAMissingEvaluator)
{
    SG* other = chain.add_source (1, 1);
    // Level and generator equal those of `shown`, so the rack id set on the next line is all that
    // tells the two apart.
    SG* otherRack = chain.add_source (1, 0);
    otherRack->data->ID_RK = 1;
    SG* otherEffect = chain.add_source (1, 0, 3); // the effect index is not compared
    struct Case
    {
        const char* name;
        SG* node;
        bool open;
        int port;
        bool nullEntry;
        bool expectApplied;
    };
    const Case cases[] = {
        { "another generator", other, true, SG_PORT_SYNC, false, false },
        { "another rack", otherRack, true, SG_PORT_SYNC, false, false },
        { "editor closed", shown, false, SG_PORT_SYNC, false, false },
        { "no evaluator at the port", shown, true, SG_PORT_SYNC, true, false },
        { "port outside the pool", shown, true, 18, false, false },
        { "negative port", shown, true, -1, false, false },
        { "other effect index, same node ids", otherEffect, true, SG_PORT_SYNC, false, true },
    };
    for (const auto& c : cases)
    {
        chain.root->shape_editor_open = c.open;
        // Starts from 0, so that a mode 9 can only come from this case's release.
        c.node->data->SG_SYNC = 0;
        chain.root->buffer_clear_request = false;
        // The entry is kept and put back right after the release, so the cases that follow and the
        // end of the chain find the pool complete.
        SG_Processor* keep = chain.pool[SG_PORT_SYNC];
        if (c.nullEntry)
            chain.pool[SG_PORT_SYNC] = nullptr;
        Posts posts;
        // For ports 18 and -1 the range must be tested before the pool is indexed, or the release
        // would read outside it.
        release (c.node, c.port, 1.0f, posts);
        chain.pool[SG_PORT_SYNC] = keep;
        EXPECT_EQ (c.node->data->SG_SYNC, c.expectApplied ? 9 : 0) << c.name;
        EXPECT_EQ (chain.root->buffer_clear_request, c.expectApplied) << c.name;
        // Holds for the applied case too: a sync release without a drag works through the stored
        // mode and the flag and posts no record.
        EXPECT_TRUE (posts.records.empty()) << c.name;
    }
}

TEST_F (EditorFeed, SyncReleaseStoresTheTenStepModeAndAsksForABufferClear)
{
    struct Case
    {
        float value;
        int sync;
    };
    // The mode is the value times 9, rounded: 0.45 gives 4.05 and so 4, 0.5 gives 4.5 and so 5,
    // 0.05 gives 0.45 and so 0, 0.06 gives 0.54 and so 1. NaN has no step and ends at 0.
    const Case cases[] = { { 0.45f, 4 }, { 1.0f, 9 }, { 0.0f, 0 }, { 0.5f, 5 }, { 0.05f, 0 }, { 0.06f, 1 },
                           { 0.94f, 8 }, { 0.95f, 9 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
    {
        // None of the cases results in mode 3, so each of them is a change and must raise the
        // request.
        shown->data->SG_SYNC = 3;
        chain.root->buffer_clear_request = false;
        Posts posts;
        release (shown, SG_PORT_SYNC, c.value, posts);
        EXPECT_EQ (shown->data->SG_SYNC, c.sync) << c.value;
        EXPECT_EQ (chain.root->buffer_clear_request, c.sync != 3) << c.value;
    }
    // The mode the node already has changes nothing.
    shown->data->SG_SYNC = 3;
    chain.root->buffer_clear_request = false;
    Posts posts;
    // 0.34 * 9 = 3.06 rounds to the mode already stored, so no buffer clear is asked for.
    release (shown, SG_PORT_SYNC, 0.34f, posts);
    EXPECT_EQ (shown->data->SG_SYNC, 3);
    EXPECT_FALSE (chain.root->buffer_clear_request);
}

// The shown node drives its parent in the root's own source list, named by level 0 and generator
// 0. The snapped position is written to the parent, and a label record follows from the parent's
// unit.
TEST_F (EditorFeed, MorphReleaseMovesTheFollowedNodeWithoutSlot)
{
    SG* parent = chain.add_source (0, 0);
    SG* parentCopy = chain.add_master (parent);
    (void) parentCopy;
    parent->data->SG_UNIT = 7;
    shown->data->SG_MODE = 1;
    shown->data->CONNECTED_TO_PARENT_LV = 0;
    shown->data->CONNECTED_TO_PARENT_SG = 0;
    set_shape_count (shown, 3);

    struct Case
    {
        const char* name;
        int mode;
        float parentIn;
        bool valueSet;
        float expectedIn;
        bool expectPrepare;
        int expect521;
    };
    // The release brings 0.5 to the parent. A parent at 0.1 moves; one already at 0.5 is left
    // alone unless value_set is true, which makes the same value count as new. Modes 0 and 1 drive
    // the parent, mode 2 does not.
    const Case cases[] = {
        { "moved", 1, 0.1f, false, 0.5f, true, 1 },
        { "same value, set by the host", 0, 0.5f, true, 0.5f, true, 1 },
        { "same value", 1, 0.5f, false, 0.5f, false, 0 },
        { "mode 2 drives nothing", 2, 0.1f, false, 0.1f, false, 0 },
    };
    for (const auto& c : cases)
    {
        shown->data->SG_MODE = c.mode;
        // Put back for each case, because the case before may have left the parent at 0.5, where a
        // move could no longer be seen.
        parent->data->SG_GUI_POS_CURRENT_IN = c.parentIn;
        parent->data->value_set = c.valueSet;
        // Forgets the last label, so that the second case is not held back for sending the same
        // text as the first.
        parent->data->last_label_code = -1;
        chain.root->prepare_request = false;
        // The drag must be under way again: without it the raw 0.3 would go to the parent instead
        // of 0.5.
        chain.root->editor_value_state = true;
        Posts posts;
        release (shown, SG_PORT_MORPH, 0.3f, posts); // snaps to 0.5 with three shapes
        EXPECT_EQ (parent->data->SG_GUI_POS_CURRENT_IN, c.expectedIn) << c.name;
        EXPECT_EQ (chain.root->prepare_request, c.expectPrepare) << c.name;
        ASSERT_EQ (posts.count (521), c.expect521) << c.name;
        if (c.expect521 == 1)
        {
            EXPECT_EQ (std::string (posts.with_code (521)[0]->text), label_text (7, 0.5f).toStdString()) << c.name;
        }
    }
}

// A parent level of -1 sends the lookup to the slot chain, where the parent id is an index into
// that chain's list, here entry 3. The value moves, but the slot chain is not asked to prepare.
TEST_F (EditorFeed, MorphReleaseMovesTheFollowedSlotNode)
{
    Engine_FX_Chain* slotChain = chain.add_slot_chain();
    SG* slotNode = (*slotChain->FX->sg_list)[3];
    slotNode->data->SG_GUI_POS_CURRENT_IN = 0.1f;
    shown->data->SG_MODE = 0;
    shown->data->CONNECTED_TO_PARENT_LV = -1;
    shown->data->CONNECTED_TO_PARENT_SG = 3;
    Posts posts;
    release (shown, SG_PORT_MORPH, 0.62f, posts); // no drag under way: the raw value goes on
    EXPECT_EQ (slotNode->data->SG_GUI_POS_CURRENT_IN, 0.62f);
    EXPECT_FALSE (slotChain->prepare_request);

    // A parent index beyond the slot's list is left alone.
    shown->data->CONNECTED_TO_PARENT_SG = 40;
    // Index 40 must be caught before the list is read. The new value 0.7 would show if entry 3
    // were still being written.
    release (shown, SG_PORT_MORPH, 0.7f, posts);
    EXPECT_EQ (slotNode->data->SG_GUI_POS_CURRENT_IN, 0.62f);
}

TEST_F (EditorFeed, UpdatePostsASnapshotOfThePortValues)
{
    // Port p gets 0.01 * (p + 1), a different value for each port, so swapped ports would be
    // noticed.
    for (int p = 0; p < SG_PORT_COUNT; ++p)
        shown->data->SGC_GUI_CURRENT_IN[p] = 0.01f * (float) (p + 1);
    chain.root->editor_update->in = 0.33f;
    Posts posts;
    // Without force and without a drag the morph records 551 and 548 stay out, which leaves the
    // snapshot alone in the queue.
    update (false, posts);
    ASSERT_EQ (posts.records.size(), 1u);
    const COMMAND_POST& r = *posts.records[0];
    EXPECT_EQ (r.code, 562);
    EXPECT_TRUE (r.sender);
    EXPECT_EQ (r.id0, 0);
    EXPECT_EQ (r.id1, 1);
    EXPECT_EQ (r.id2, 0);
    EXPECT_EQ (r.id3, 0);
    ASSERT_NE (r.payload, nullptr);
    // The payload carries no type of its own. The cast is valid only because the code was found to
    // be 562.
    const auto& s = *static_cast<const SG_EDITOR_PROPERTY_SNAPSHOT*> (r.payload);
    for (int p = 0; p < SG_PORT_COUNT; ++p)
    {
        EXPECT_EQ (s.record.port_values[p], 0.01f * (float) (p + 1)) << "port " << p;
        // The update writes the port values into the root's own record as well, and the snapshot
        // carries the same ones.
        EXPECT_EQ (chain.root->editor_update->port_values[p], 0.01f * (float) (p + 1)) << "port " << p;
    }
    EXPECT_EQ (s.record.in, 0.33f);
    EXPECT_EQ (s.shape_values[0], 0.0f);
    EXPECT_EQ (s.shape_values[1], 0.0f);
    // This value is 1 with nothing pending and 0 in the second snapshot below, the reverse of
    // has_shape.
    EXPECT_EQ (s.shape_values[2], 1.0f);
    EXPECT_FALSE (s.has_shape);

    // A pending shape is announced, not sent.
    shown->pending_shape = KALB_SHAPE_Store::make_default_ramp();
    update (false, posts);
    ASSERT_EQ (posts.count (562), 1);
    const auto& t = *static_cast<const SG_EDITOR_PROPERTY_SNAPSHOT*> (posts.with_code (562)[0]->payload);
    EXPECT_TRUE (t.has_shape);
    EXPECT_EQ (t.shape_values[2], 0.0f);
    // The pointer stays with the node, so the receiver of the snapshot must not expect to own a
    // shape.
    EXPECT_NE (shown->pending_shape, nullptr);
}

TEST_F (EditorFeed, SnapshotCarriesTheShownNodesUnisonVoices)
{
    auto& live = *chain.root->editor_update;
    live.unison_count = 3;
    // The first three fields differ from voice to voice, so a voice copied to the wrong place
    // shows. Voice 2 holds 0.75, 0.2, about 10922.67 and 220.
    for (int k = 0; k < 3; ++k)
        live.unison[k] = { 0.25f * (float) (k + 1), 0.1f * (float) k, 65536.0 * k / 12.0, 220.0 };
    Posts posts;
    update (false, posts);
    ASSERT_EQ (posts.count (562), 1);
    const auto& s = *static_cast<const SG_EDITOR_PROPERTY_SNAPSHOT*> (posts.with_code (562)[0]->payload);
    ASSERT_EQ (s.record.unison_count, 3);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (s.record.unison[k].x, 0.25f * (float) (k + 1)) << k;
        EXPECT_EQ (s.record.unison[k].y, 0.1f * (float) k) << k;
        EXPECT_EQ (s.record.unison[k].offset, 65536.0 * k / 12.0) << k;
        EXPECT_EQ (s.record.unison[k].base_hz, 220.0) << k;
    }
    // The voices live inside the record: the snapshot holds no list of its own to free.
    static_assert (std::is_trivially_copyable<SG_EDITOR_SGC_FOR_GUI_UPDATE>::value, "a plain record");
}

// The root still has `shown` stored as its node. The ids passed in the call, or the closed editor,
// must be enough to stop the update.
TEST_F (EditorFeed, UpdateDoesNothingWithoutAShownNode)
{
    struct Case
    {
        const char* name;
        bool open;
        int level;
        int generator;
    };
    const Case cases[] = {
        { "editor closed", false, 1, 0 },
        { "negative level", true, -1, 0 },
        { "generator beyond the list", true, 1, 1 },
        { "no such node", true, 2, 0 },
    };
    for (const auto& c : cases)
    {
        chain.root->shape_editor_open = c.open;
        Posts posts;
        // Forced on purpose: for a valid node this would post at least the snapshot, so an empty
        // queue proves the early exit.
        chain.root->SG_EDITOR_SGC_Global_Update_to_GUI (0, c.level, c.generator, true);
        posts.take (*chain.root);
        EXPECT_TRUE (posts.records.empty()) << c.name;
    }
}

// A forced update looks at the morph without a drag. It posts 551, 548 and 562 in that order when
// the morph differs from the root's editor_value, and then stores it there.
TEST_F (EditorFeed, ForcedUpdateSendsTheMorphPositionAndTheMorphedShapeOnce)
{
    struct Case
    {
        int shapes;
        float morph;
        float snapped;
        float exact;     // f0 of 548: the morph sits exactly on a shape
    };
    // With three shapes 0.3 snaps to 0.5 and is not exact, while 0.5 is. A single shape gives 1.0
    // here, although a release with one shape posts 0. An empty list gives 0.0 and still sends a
    // shape.
    const Case cases[] = { { 3, 0.3f, 0.5f, 0.0f }, { 3, 0.5f, 0.5f, 1.0f }, { 1, 0.3f, 1.0f, 0.0f },
                           { 0, 0.3f, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        set_shape_count (shown, c.shapes);
        shown->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c.morph;
        shown->data->morph_changed = true;
        // -1 equals no morph value used here, so the first update of each case sees a change.
        // Without it the last case, 0.3 again, would look like one already sent.
        chain.root->editor_value = -1.0f;
        Posts posts;
        update (true, posts);
        ASSERT_EQ (posts.records.size(), 3u) << c.shapes << " shapes";
        EXPECT_EQ (posts.records[0]->code, 551);
        EXPECT_EQ (posts.records[0]->f0, c.snapped) << c.shapes << " shapes";
        EXPECT_EQ (posts.records[1]->code, 548);
        EXPECT_EQ (posts.records[1]->f0, c.exact) << c.shapes << " shapes";
        ASSERT_NE (posts.records[1]->payload, nullptr);
        EXPECT_NE (posts.records[1]->payload, shown->SG_LFO_SHAPE_MORPHED); // a copy the editor owns
        EXPECT_EQ (posts.records[2]->code, 562);
        const auto& s = *static_cast<const SG_EDITOR_PROPERTY_SNAPSHOT*> (posts.records[2]->payload);
        EXPECT_EQ (s.record.port_values_2[SG_PORT_MORPH], c.snapped);
        // The raw morph is remembered, not the snapped one, so the next comparison is made with
        // what the node itself holds.
        EXPECT_EQ (chain.root->editor_value, c.morph);
        EXPECT_FALSE (shown->data->morph_changed);

        // The same morph value again: only the snapshot, but the morph-changed flag is still spent.
        shown->data->morph_changed = true;
        update (true, posts);
        ASSERT_EQ (posts.records.size(), 1u);
        EXPECT_EQ (posts.records[0]->code, 562);
        EXPECT_FALSE (shown->data->morph_changed);
    }
}

// 0.5 lies exactly on the middle one of three shapes and gave f0 = 1 in the forced test. During a
// drag the same position must give 0.
TEST_F (EditorFeed, UpdateDuringAMorphDragMarksTheShapeAsNotFinal)
{
    set_shape_count (shown, 3);
    shown->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.5f;
    chain.root->editor_value_state = true;
    Posts posts;
    update (false, posts);
    ASSERT_EQ (posts.count (548), 1);
    EXPECT_EQ (posts.with_code (548)[0]->f0, 0.0f);

    // Without a drag and without force the morph is not looked at.
    chain.root->editor_value_state = false;
    // Moved to a new value, so that an update which did look at the morph would have something to
    // send and would spend the flag.
    shown->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.0f;
    shown->data->morph_changed = true;
    update (false, posts);
    EXPECT_EQ (posts.count (548), 0);
    EXPECT_EQ (posts.count (551), 0);
    EXPECT_TRUE (shown->data->morph_changed);
}

// Covers a round trip: switching on loads the node's values into the pool, the knobs change the
// pool, and switching off writes the unwired ports back into the node.
TEST_F (EditorFeed, PreviewSwitchStoresAndRestoresThePortValues)
{
    // The shown node's evaluator, built as the chain builds it while the editor shows the node:
    // its unwired ports read the pool's port constants. Port 2 is wired to a second node.
    SG* source = chain.add_source (1, 1);
    shown->data->SG_MODE = 0;
    shown->data->SGC_P[2] = 1;
    for (int p = 0; p < SG_PORT_COUNT; ++p)
    {
        shown->data->SGC_GUI_CURRENT_IN[p] = 0.1f + 0.01f * (float) p;
        shown->data->SGC_GUI_CURRENT_OUT[p] = 0.3f + 0.01f * (float) p;
        shown->data->SGC_GUI_FOLLOW_OUT[p] = 0.5f + 0.01f * (float) p;
    }
    (void) source;
    // Built after the values and the wiring are in place, because the build takes both from the
    // node, and while the editor is still open from SetUp.
    SG_Processor* evaluator = build_evaluator (shown);
    // The constants start with the values the node had at the build; the node moves on.
    for (int p = 0; p < SG_PORT_COUNT; ++p)
        shown->data->SGC_GUI_CURRENT_IN[p] += 0.2f;

    // Closed again, so that the switch below really opens the editor.
    chain.root->shape_editor_open = false;
    // A value other than 0, so that the reset by the switch can be seen.
    for (auto& counter : chain.root->morph_source_counters)
        counter = 5;
    chain.root->Enable_SG_EDITOR_SGC_Prop (true, 0, 1, 0);
    EXPECT_TRUE (chain.root->shape_editor_open);
    EXPECT_EQ (chain.root->shape_editor_node[0], 0);
    EXPECT_EQ (chain.root->shape_editor_node[1], 1);
    EXPECT_EQ (chain.root->shape_editor_node[2], 0);
    for (int counter : chain.root->morph_source_counters)
        EXPECT_EQ (counter, 0);
    for (int p = 0; p < SG_PORT_COUNT; ++p)
    {
        // Pool and evaluator must hold the same object, or a knob turned in the editor would not
        // reach the evaluator.
        ASSERT_EQ (chain.pool[(size_t) p], evaluator->port_constant[p]) << "port " << p;
        // The inputs rose by 0.2 after the build, for port 1 from 0.11 to 0.31. The check passes
        // only if the switch loaded the present values.
        EXPECT_EQ (pool (p).in, shown->data->SGC_GUI_CURRENT_IN[p]) << "port " << p;
        EXPECT_EQ (pool (p).out, shown->data->SGC_GUI_CURRENT_OUT[p]) << "port " << p;
        EXPECT_EQ (pool (p).follow, shown->data->SGC_GUI_FOLLOW_OUT[p]) << "port " << p;
    }

    // The editor turns two knobs; the wired port's record moves with its source.
    chain.root->SG_EDITOR_SGC_Set_Value_from_GUI_UP (shown, 1, 0.9f);
    // Port 2 is wired, so this 0.95 must not come back to the node. The 0.42 written next stands
    // for its source moving on and has to survive the switch.
    chain.root->SG_EDITOR_SGC_Set_Value_from_GUI_UP (shown, 2, 0.95f);
    shown->data->SGC_GUI_CURRENT_IN[2] = 0.42f;
    // Port 5 is not turned, so the round trip through the pool has to return this value unchanged.
    const float storedIn = shown->data->SGC_GUI_CURRENT_IN[5];

    // Off: the values go back into the node shown so far, whatever ids come with the switch.
    chain.root->Enable_SG_EDITOR_SGC_Prop (false, -1, -1, -1);
    EXPECT_FALSE (chain.root->shape_editor_open);
    EXPECT_EQ (chain.root->shape_editor_node[1], -1);
    // The 0.9 went from the knob to the pool constant and comes back as both the current input and
    // the follow output.
    EXPECT_EQ (shown->data->SGC_GUI_CURRENT_IN[1], 0.9f);
    EXPECT_EQ (shown->data->SGC_GUI_FOLLOW_OUT[1], 0.9f);
    EXPECT_EQ (shown->data->SGC_GUI_CURRENT_IN[2], 0.42f); // wired: not previewed, not restored
    EXPECT_EQ (shown->data->SGC_GUI_CURRENT_IN[5], storedIn);
}

// The knob's value times 37, rounded, is the number of the scale. Position 37, one past the table,
// gives 8191, in which the bits 0 to 12 are all set.
TEST (FluxScale, MaskOfTheScaleKnob)
{
    // Masks of scales 1..36: bit k is the semitone k above the root.
    const int masks[37] = { 0,    4097, 4225, 4129, 4257, 4769, 4681, 4769, 4757, 5285, 5417, 4773, 5289,
                            4515, 4707, 5329, 4771, 5461, 5353, 5331, 5491, 6837, 5805, 5547, 6869, 5813,
                            5549, 5483, 6573, 6829, 5803, 6997, 5845, 5557, 5485, 5467, 6581 };
    RootChain chain;
    SG* knob = chain.add_source (17, 0);
    // Moves the knob's copy off the first place in the master list, so the lookup has to find it
    // and cannot assume position 0.
    chain.add_fixed_element();
    SG* copy = chain.add_master (knob);
    for (int e = 0; e <= 36; ++e)
    {
        // The value is set on the master copy, since that is the one read. Dividing by 37 places
        // it on scale e, and rounding absorbs the float error on the way back.
        copy->data->SG_GUI_POS_CURRENT_IN = (float) e / 37.0f;
        EXPECT_EQ (chain.root->get_OSTREL_Scale(), masks[e]) << "scale " << e;
    }

    struct Case
    {
        float value;
        int mask;
    };
    // 0.57 * 37 = 21.09 gives scale 21, and 0.99 * 37 = 36.63 already rounds to 37. Values outside
    // 0 to 1 are held at the ends, and NaN counts as 0.
    const Case cases[] = { { 0.57f, 6837 }, { 0.0f, 0 },     { 1.0f, 8191 }, { 0.99f, 8191 },
                           { -2.0f, 0 },    { 5.0f, 8191 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
    {
        copy->data->SG_GUI_POS_CURRENT_IN = c.value;
        EXPECT_EQ (chain.root->get_OSTREL_Scale(), c.mask) << c.value;
    }
}

// Goes through the ways to have no scale: no knob at all, a node at level 17 with another
// generator, and an excluded copy. The value 0.57 stays the same, so the final 6837 depends on the
// knob alone.
TEST (FluxScale, NoScaleWithoutTheKnob)
{
    RootChain chain;
    EXPECT_EQ (chain.root->get_OSTREL_Scale(), 0);

    SG* other = chain.add_source (17, 1);
    chain.add_master (other)->data->SG_GUI_POS_CURRENT_IN = 0.57f;
    EXPECT_EQ (chain.root->get_OSTREL_Scale(), 0);

    SG* knob = chain.add_source (17, 0);
    SG* copy = chain.add_master (knob);
    copy->data->SG_GUI_POS_CURRENT_IN = 0.57f;
    copy->data->excluded = true;
    EXPECT_EQ (chain.root->get_OSTREL_Scale(), 0);
    copy->data->excluded = false;
    EXPECT_EQ (chain.root->get_OSTREL_Scale(), 6837);
}

TEST_F (EditorFeed, UndeliveredPayloadsGoWithTheChain)
{
    // Shape copies, snapshots and animation records left in the queue are freed with the chain
    // (the sanitizer build reports any that are not).
    set_shape_count (shown, 2);
    shown->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.3f;
    // Called directly, because the update helper would take the records out of the queue and this
    // test needs them left there.
    chain.root->SG_EDITOR_SGC_Global_Update_to_GUI (0, 1, 0, true);
    SG* knob = chain.add_source (2, 0);
    chain.add_master (knob);
    // These flags make the single 514 record carry both kinds of payload, a copy of the morphed
    // shape and an animation record.
    knob->data->morph_changed = true;
    knob->data->display_feed[0] = 0.5f;
    knob->data->feed_request = true;
    chain.root->Update_Knobs_in_SG_CHAIN (nullptr);
    EXPECT_EQ (chain.root->get_post_count(), 4); // 551, 548, 562 and 514
}

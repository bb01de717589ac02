/*
 * Checks the two rings that carry command records between the editor and the engine, and the pump
 * that serves them once per block. Ring B brings the editor's records in: the pump takes them,
 * cuts an oversized batch with the overflow rule and executes the rest. In the other direction it
 * gathers posts from the processor and the chain tree into ring A, but only while an editor is
 * open. Records are raw pointers that change owner at each step, so a test frees what it takes
 * out.
 */
#include "ShellTestSupport.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <gtest/gtest.h>

using namespace shell_test;

namespace
{
// The running number in i0 marks each record's place in the batch, so the tests can tell which
// ones survived and in what order.
std::vector<COMMAND_POST*> numbered (int count, int code = 1003)
{
    std::vector<COMMAND_POST*> records;
    for (int i = 0; i < count; ++i)
        records.push_back (make_record (code, i));
    return records;
}
} // namespace

TEST (CommandRing, HoldsExactly8192AndFreesTheRestOfThePush)
{
    KALB_COMMAND_RING ring;
    // One record more than the ring holds. The push takes over the whole vector, so the test has
    // nothing left to free here.
    auto records = numbered (8193);
    ring.push_all (records);
    EXPECT_TRUE (records.empty());
    EXPECT_EQ (ring.get_fill(), 8192);
    // Only stored records are counted; the refused one leaves no trace in the total.
    EXPECT_EQ (ring.get_write_count(), 8192);

    // A full ring takes nothing more.
    auto more = numbered (3);
    ring.push_all (more);
    EXPECT_EQ (ring.get_fill(), 8192);

    std::vector<COMMAND_POST*> taken;
    ring.take_all (taken);
    ASSERT_EQ (taken.size(), 8192u);
    // The numbers run from 0 to 8191, so a full ring turns away the newest records and keeps the
    // oldest.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (taken[(size_t) i]->i0, i);
    EXPECT_EQ (ring.get_fill(), 0);
    KALB_free_all (taken);
}

TEST (CommandRing, KeepsOrderAcrossTheWrapOfItsSlots)
{
    KALB_COMMAND_RING ring;
    int next = 0;
    std::vector<COMMAND_POST*> taken;
    // Taking after every push keeps the fill at 3000 or less, so nothing is refused. The third
    // round covers records 6000 to 8999 and so passes the end of the 8192 slots.
    for (int round = 0; round < 5; ++round)
    {
        std::vector<COMMAND_POST*> batch;
        for (int i = 0; i < 3000; ++i)
            batch.push_back (make_record (1003, next++));
        ring.push_all (batch);
        // take_all appends, so the vector collects all five rounds.
        ring.take_all (taken);
    }
    // The counts are running totals that go on past 8192 and do not start again at the wrap.
    EXPECT_EQ (ring.get_write_count(), 15000);
    EXPECT_EQ (ring.get_read_count(), 15000);
    ASSERT_EQ (taken.size(), 15000u);
    for (int i = 0; i < 15000; ++i)
        ASSERT_EQ (taken[(size_t) i]->i0, i);
    KALB_free_all (taken);
}

TEST (CommandRing, SkipsNullAndNonPendingRecords)
{
    KALB_COMMAND_RING ring;
    std::vector<COMMAND_POST*> batch { make_record (510, 0), nullptr, make_record (510, 1), make_record (510, 2) };
    // Position 2 holds the record numbered 1, because the null before it has no number. That
    // leaves 0 and 2 to be taken.
    batch[2]->pending = false;
    ring.push_all (batch);
    EXPECT_EQ (ring.get_fill(), 2);
    std::vector<COMMAND_POST*> taken;
    ring.take_all (taken);
    ASSERT_EQ (taken.size(), 2u);
    EXPECT_EQ (taken[0]->i0, 0);
    EXPECT_EQ (taken[1]->i0, 2);
    KALB_free_all (taken);
}

TEST (OverflowRule, OfMoreThan4096TheOldest4095AreDropped)
{
    struct Case
    {
        int taken;
        int firstKept;
    };
    // A batch above 4096 loses a fixed 4095 records from its front; it is not trimmed to the
    // limit. So 4097 records shrink to 2, while 8192 still leave 4097.
    const Case cases[] = { { 100, 0 }, { 4096, 0 }, { 4097, 4095 }, { 5000, 4095 }, { 8192, 4095 } };
    for (const auto& c : cases)
    {
        auto incoming = numbered (c.taken);
        std::vector<COMMAND_POST*> overflow;
        KALB_apply_overflow_rule (incoming, overflow);
        ASSERT_EQ ((int) incoming.size(), c.taken - c.firstKept) << c.taken;
        for (size_t i = 0; i < incoming.size(); ++i)
        {
            ASSERT_EQ (incoming[i]->i0, c.firstKept + (int) i) << c.taken;
            ASSERT_TRUE (incoming[i]->pending);
        }
        EXPECT_TRUE (overflow.empty());
        KALB_free_all (incoming);
    }
}

TEST (OverflowRule, UnknownCodesAndClearedRecordsOfABigBatchAreFreed)
{
    auto incoming = numbered (5000);
    // All three changed positions lie in the part that survives the cut, 4095 to 4999. Of its 905
    // records, 902 remain.
    incoming[4500]->code = 1069;
    incoming[4600]->pending = false;
    incoming[4700]->code = 100;
    std::vector<COMMAND_POST*> overflow;
    KALB_apply_overflow_rule (incoming, overflow);
    EXPECT_EQ (incoming.size(), 905u - 3u);
    for (auto* r : incoming)
        EXPECT_TRUE (r->i0 != 4500 && r->i0 != 4600 && r->i0 != 4700);
    KALB_free_all (incoming);
}

TEST (EnginePump, EmptyRingAndNoPostsLeaveTheCountsAlone)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    // With the editor open the pump may write to ring A, so the zero below shows that there was
    // nothing to send.
    p.editor_open = true;
    for (int i = 0; i < 3; ++i)
        p.COMMAND_RING_Main_POST_Routine_ENGINE (true);
    EXPECT_EQ (p.ring_a.get_write_count(), 0);
    EXPECT_EQ (p.ring_b.get_read_count(), 0);
}

TEST (EnginePump, ExecutesOnlyTheNewestOfAnOversizedBatch)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        int batch;
        int heightIndex; // position of a 1028 record with i0 = 111
        int expectedHeight;
    };
    // 5000 records: positions 0..4094 are dropped, so a height at 4094 never lands, one at 4095 does.
    const Case cases[] = { { 5000, 4094, 0 }, { 5000, 4095, 111 }, { 4096, 0, 111 }, { 8192, 8191, 111 } };
    for (const auto& c : cases)
    {
        // A fresh processor for each case, so that a height set by one case cannot pass for the
        // result of the next.
        KALBAudioProcessor p;
        auto records = numbered (c.batch);
        records[(size_t) c.heightIndex]->code = 1028;
        records[(size_t) c.heightIndex]->i0 = 111;
        p.ring_b.push_all (records);
        ASSERT_EQ (p.ring_b.get_fill(), c.batch);
        p.COMMAND_RING_Main_POST_Routine_ENGINE (true);
        EXPECT_EQ (p.editor_height, c.expectedHeight) << c.batch << " " << c.heightIndex;
        EXPECT_EQ (p.ring_b.get_fill(), 0);
        // Both working lists have to be empty after the pump, or leftovers would mix with the next
        // block's records.
        EXPECT_TRUE (p.incoming->empty());
        EXPECT_TRUE (p.overflow->empty());
    }
}

TEST (EnginePump, GathersProcessorThenRootThenChildrenInOrder)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.editor_open = true;
    auto* childA = new Engine_FX_Chain (0, 1, 0, nullptr, nullptr, nullptr);
    auto* grandChild = new Engine_FX_Chain (0, 2, 0, nullptr, nullptr, nullptr);
    auto* childB = new Engine_FX_Chain (0, 1, 1, nullptr, nullptr, nullptr);
    childA->CHILD_LIST->push_back (grandChild);
    // The list holds raw pointers, so the built-in children are deleted before the assignment
    // replaces them. The null between the new children checks that the walk steps over an empty
    // place.
    for (auto* built : *p.root_chain->CHILD_LIST)
        delete built;
    *p.root_chain->CHILD_LIST = { childA, nullptr, childB };

    // The tag travels in the argument that ends up as i0.
    auto post = [] (POST_COMMAND& poster, int tag)
    { poster.___POST (false, 515, false, 0, 0, 0, 0, 0, 0, 0, tag, 0, 0, nullptr, nullptr); };
    // Posted in the reverse of the expected order, so the result can only come from the walk:
    // processor, root, then each child followed by its own children.
    post (*childB, 5);
    post (*grandChild, 4);
    post (*childA, 3);
    post (*p.root_chain, 2);
    post (p, 1);

    p.COMMAND_RING_Main_POST_Routine_ENGINE (true);
    RecordBatch batch;
    batch.take (p);
    std::vector<int> order;
    for (auto* r : batch.records)
        order.push_back (r->i0);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST (EnginePump, WithoutEditorEveryPostOfTheBlockIsFreedInTheSameBlock)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    auto* child = new Engine_FX_Chain (0, 1, 0, nullptr, nullptr, nullptr);
    // The child has to hang in the tree, since the pump reaches chains through their parents.
    p.root_chain->CHILD_LIST->push_back (child);
    child->___POST (false, 515, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    // This record owns a shape, so the block has to deal with a payload as well as a plain record.
    p.___POST (false, 504, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, COMMAND_POST_owned (new KALB_SHAPE_Store()),
               nullptr);
    run_block (p, 256);
    // A write count of 0 shows that the posts were never put into the ring, not that they were put
    // in and taken out again.
    EXPECT_EQ (p.ring_a.get_write_count(), 0);
    EXPECT_EQ (child->get_post_count(), 0);
    EXPECT_EQ (p.get_post_count(), 0);
    EXPECT_TRUE (p.outgoing->empty());
}

TEST (EnginePump, RecordsLeftInRingAWaitForTheNextEditor)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.editor_open = true;
    // What the preparation posted is not part of this test.
    {
        std::vector<COMMAND_POST*> earlier;
        // The first call empties only the processor's own queue; the chain's posts need the
        // second.
        p.fill_all_posts (&earlier);
        p.root_chain->COMMAND_get_ENGINE_POST_To_GUI (&earlier);
        KALB_free_all (earlier);
    }
    p.___POST (false, 505, false, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, nullptr, nullptr);
    run_block (p, 256);
    p.editor_open = false;
    for (int i = 0; i < 5; ++i)
        run_block (p, 256);
    // The block with the editor open carried the 505 (and the knob feed of the template's masters)
    // into ring A; the blocks without an editor added nothing and freed nothing of it.
    const int fill = p.ring_a.get_fill();
    for (int i = 0; i < 5; ++i)
        run_block (p, 256);
    // Comparing the fill before and after five more blocks shows that the pump leaves a waiting
    // ring alone, whatever else it holds besides the 505.
    EXPECT_EQ (p.ring_a.get_fill(), fill);
    RecordBatch batch;
    batch.take (p);
    int found = 0;
    // Other codes may share the ring, so only the 505 is counted, and it has to be there exactly
    // once.
    for (auto* r : batch.records)
        if (r->code == 505)
        {
            ++found;
            EXPECT_EQ (r->i0, 7);
        }
    EXPECT_EQ (found, 1);
}

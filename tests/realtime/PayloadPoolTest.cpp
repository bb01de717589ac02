// The payload stores behind the shape copies, panel elements and lists the audio thread posts:
// served inside a scope only, given back by address from any thread, counted when they run dry.
#include "AllocationCounter.h"

#include "engine/chain/FFX_Element.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/PayloadPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// A shape copy made inside a scope takes its store, its segments and its segment list from the
// stores and no heap block; outside a scope the same copy comes from the heap. Either is freed
// by a plain delete on another thread, and every store block comes back.
TEST (PayloadPool, ShapeCopiesComeFromTheStoresOnlyInsideAScope)
{
    KALB_PAYLOAD_POOL::prepare();
    KALB_SHAPE_Store source;
    for (int i = 0; i < 20; ++i)
        source.push_segment (new KALB_SHAPE_SEGMENT_Store (i / 20.0f, 0.1f, 0.5f, 0.5f, (i + 1) / 20.0f, 0.9f));

    const int outBefore = KALB_PAYLOAD_POOL::get_blocks_out();
    KALB_SHAPE_Store* pooled = nullptr;
    long allocations = 0;
    {
        const KALB_PAYLOAD_POOL_SCOPE scope;
        ostrel_test::start_counting_allocations();
        pooled = new KALB_SHAPE_Store (&source);
        allocations = ostrel_test::stop_counting_allocations();
    }
    KALB_SHAPE_Store* heap = new KALB_SHAPE_Store (&source);

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (KALB_PAYLOAD_POOL::owns (pooled));
    EXPECT_TRUE (KALB_PAYLOAD_POOL::owns (pooled->segments.data()));
    for (const auto* s : pooled->segments)
        EXPECT_TRUE (KALB_PAYLOAD_POOL::owns (s));
    // The store, its 20 segments and one segment list.
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_blocks_out() - outBefore, 22);
    EXPECT_FALSE (KALB_PAYLOAD_POOL::owns (heap));
    EXPECT_FALSE (KALB_PAYLOAD_POOL::owns (heap->segments.front()));

    // The copy is exact.
    ASSERT_EQ (pooled->segments.size(), source.segments.size());
    for (size_t i = 0; i < source.segments.size(); ++i)
    {
        EXPECT_EQ (pooled->segments[i]->x1, source.segments[i]->x1);
        EXPECT_EQ (pooled->segments[i]->y2, source.segments[i]->y2);
    }

    // The editor grows a received copy on its own thread (the list moves to the heap) and frees it.
    std::thread editor ([pooled, heap]
                        {
                            pooled->push_segment (new KALB_SHAPE_SEGMENT_Store());
                            for (int i = 0; i < 40; ++i)
                                pooled->push_segment (new KALB_SHAPE_SEGMENT_Store());
                            delete pooled;
                            delete heap;
                        });
    editor.join();
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_blocks_out(), outBefore);
}

// A full panel list of 512 elements made inside a scope allocates nothing; the list built by the
// editor side from a plain vector holds the same elements.
TEST (PayloadPool, PanelListOfFiveHundredTwelveElementsAllocatesNothingInsideAScope)
{
    KALB_PAYLOAD_POOL::prepare();
    const int outBefore = KALB_PAYLOAD_POOL::get_blocks_out();
    FFX_Element_List* list = nullptr;
    long allocations = 0;
    {
        const KALB_PAYLOAD_POOL_SCOPE scope;
        ostrel_test::start_counting_allocations();
        list = new FFX_Element_List();
        list->reserve (512);
        for (int i = 0; i < 512; ++i)
        {
            list->push_back (new FFX_Element());
            list->back()->sg_index = i;
        }
        allocations = ostrel_test::stop_counting_allocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ ((*list)[511]->sg_index, 511);

    const std::vector<FFX_Element*> plain (list->begin(), list->end());
    auto* copy = new FFX_Element_List (plain);
    EXPECT_EQ (copy->size(), 512u);
    EXPECT_EQ (copy->front(), list->front());
    delete copy;
    FFX_Element_List_free (list);
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_blocks_out(), outBefore);
}

// More blocks of one size than its store holds: the rest comes from the heap and is counted, the
// other sizes still serve, and after the flood the store serves again.
TEST (PayloadPool, ExhaustedStoreFallsBackToTheHeapAndCounts)
{
    KALB_PAYLOAD_POOL::prepare();
    const auto fallbacksBefore = KALB_PAYLOAD_POOL::get_heap_fallback_count();
    const int outBefore = KALB_PAYLOAD_POOL::get_blocks_out();
    std::vector<void*> blocks;
    // 4 K blocks: the store holds 256.
    blocks.reserve (400);
    {
        const KALB_PAYLOAD_POOL_SCOPE scope;
        for (int i = 0; i < 300; ++i)
            blocks.push_back (KALB_PAYLOAD_POOL::allocate (3000));
        void* small = KALB_PAYLOAD_POOL::allocate (24);
        EXPECT_TRUE (KALB_PAYLOAD_POOL::owns (small));
        KALB_PAYLOAD_POOL::release (small);
        void* huge = KALB_PAYLOAD_POOL::allocate (100000); // above every block size
        EXPECT_FALSE (KALB_PAYLOAD_POOL::owns (huge));
        KALB_PAYLOAD_POOL::release (huge);
    }
    int pooled = 0;
    for (void* b : blocks)
        pooled += KALB_PAYLOAD_POOL::owns (b) ? 1 : 0;
    EXPECT_EQ (pooled, 256);
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_heap_fallback_count() - fallbacksBefore, 300 - 256 + 1);
    for (void* b : blocks)
        KALB_PAYLOAD_POOL::release (b);
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_blocks_out(), outBefore);

    const KALB_PAYLOAD_POOL_SCOPE scope;
    void* again = KALB_PAYLOAD_POOL::allocate (3000);
    EXPECT_TRUE (KALB_PAYLOAD_POOL::owns (again));
    KALB_PAYLOAD_POOL::release (again);
}

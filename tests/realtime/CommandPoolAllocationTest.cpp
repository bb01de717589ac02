// The command records of the audio thread come from the process's pool: host automation, label
// posts and floods of posts allocate nothing on the audio thread, with or without an editor that
// drains the engine's ring on its own thread.
#include "AllocationCounter.h"
#include "TestHome.h"
#include "TestWait.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/PayloadPool.h"
#include "messages/CommandPool.h"
#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace command_pool_test
{
void fill_noise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}

/// An editor's side of the rings on its own thread: takes every record the engine posts, counts
/// the label posts (521) that carry a text, and frees the records, as the editor's pump does.
class EditorStandIn
{
public:
    explicit EditorStandIn (KALBAudioProcessor& p) : processor (p)
    {
        processor.editor_open = true;
        worker = std::thread ([this] { run(); });
    }

    ~EditorStandIn()
    {
        stop = true;
        worker.join();
        drain();
        processor.editor_open = false;
    }

    /// Records taken from the engine so far.
    long get_taken() const { return taken.load(); }
    /// Label posts with a non-empty text taken so far.
    long get_labels() const { return labels.load(); }
    /// Knob posts (514) carrying a shape copy with at least one segment, taken so far.
    long get_shapes() const { return shapes.load(); }

    /// Waits until a whole pass of the worker has begun and ended after the call: everything the
    /// engine posted before it has then been taken.
    void settle()
    {
        const long start = passes.load();
        ASSERT_TRUE (ostrel_test::wait_until ([&] { return passes.load() >= start + 2; }));
    }

private:
    void run()
    {
        while (! stop)
        {
            drain();
            ++passes;
            // The editor's timer is not faster than this either.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    void drain()
    {
        incoming.clear();
        processor.ring_a.take_all (incoming);
        for (auto*& record : incoming)
        {
            ++taken;
            if (record->code == 521 && record->text != nullptr && record->text[0] != 0)
                ++labels;
            if (record->code == 514 && record->payload != nullptr
                && ! static_cast<KALB_SHAPE_Store*> (record->payload)->segments.empty())
                ++shapes;
            COMMAND_POST_free (&record);
        }
        incoming.clear();
    }

    KALBAudioProcessor& processor;
    std::vector<COMMAND_POST*> incoming = std::vector<COMMAND_POST*> (KALB_COMMAND_RING::capacity);
    std::atomic<bool> stop { false };
    std::atomic<long> taken { 0 };
    std::atomic<long> labels { 0 };
    std::atomic<long> shapes { 0 };
    std::atomic<long> passes { 0 };
    std::thread worker;
};

/// A processor prepared at 48 kHz, 256-sample blocks, past its start-up blocks, with a clock that
/// moves 5 ms a block.
struct RealtimeProcessor
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    juce::uint32 now = 1000;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    juce::Random random { 11 };

    RealtimeProcessor()
    {
        processor.set_millisecond_clock ([this] { return now; });
        processor.prepareToPlay (48000.0, 256);
        midi.ensureSize (1024);
        for (int b = 0; b < 50; ++b)
            run_block();
    }

    ~RealtimeProcessor() { processor.set_millisecond_clock ([] { return juce::Time::getMillisecondCounter(); }); }

    void run_block()
    {
        fill_noise (buffer, random);
        processor.processBlock (buffer, midi);
        now += 5;
    }

    /// One block with its allocations counted.
    long run_counted_block()
    {
        fill_noise (buffer, random);
        ostrel_test::start_counting_allocations();
        processor.processBlock (buffer, midi);
        const long allocations = ostrel_test::stop_counting_allocations();
        now += 5;
        return allocations;
    }
};
} // namespace command_pool_test

using command_pool_test::EditorStandIn;
using command_pool_test::RealtimeProcessor;

namespace command_pool_test
{
/// Moves every host parameter to a new value before each of `blocks` counted blocks (the host's
/// side, outside the count) and returns the allocations of those blocks. With `editor`, every 100
/// blocks wait until it has taken what the engine posted (a real editor's timer keeps up with the
/// rings; the ring would otherwise drop what does not fit).
long automate_every_parameter (RealtimeProcessor& rt, int blocks, int seed, EditorStandIn* editor = nullptr)
{
    const auto& parameters = rt.processor.getParameters();
    juce::Random values (seed);
    long allocations = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (auto* parameter : parameters)
            parameter->setValue (values.nextFloat());
        allocations += rt.run_counted_block();
        if (editor != nullptr && b % 100 == 99)
            editor->settle();
    }
    return allocations;
}

// Past the editor's first resend of every knob (11 feed ticks of 66 ms).
constexpr int kBlocksPastTheResend = 200;
} // namespace command_pool_test

// Every host parameter moves every block, as under dense automation of all 17: each change posts
// the knob's value label, and neither the record, nor its text, nor the label's formatting
// (library units' texts included) reaches the heap.
TEST (CommandPool, AutomatingEveryHostParameterEveryBlockAllocatesNothing)
{
    RealtimeProcessor rt;
    ASSERT_EQ (rt.processor.getParameters().size(), 17);
    const auto fallbacksBefore = KALB_COMMAND_POOL::instance().get_heap_fallback_count();
    EXPECT_EQ (command_pool_test::automate_every_parameter (rt, 600, 3), 0);
    EXPECT_EQ (KALB_COMMAND_POOL::instance().get_heap_fallback_count(), fallbacksBefore);
}

// The same automation with an editor draining the engine's ring on its own thread: the labels
// reach it with their text, every record comes from the pool and goes back to it.
TEST (CommandPool, AutomationLabelsReachADrainingEditorFromThePool)
{
    auto& pool = KALB_COMMAND_POOL::instance();
    const auto fallbacksBefore = pool.get_heap_fallback_count();
    const int outBefore = pool.get_records_out();
    {
        RealtimeProcessor rt;
        long labels = 0;
        {
            EditorStandIn editor (rt.processor);
            for (int b = 0; b < command_pool_test::kBlocksPastTheResend; ++b)
                rt.run_block();
            const long before = editor.get_labels();
            command_pool_test::automate_every_parameter (rt, 300, 5, &editor);
            editor.settle();
            labels = editor.get_labels() - before;
        }
        // Not every change makes a label (repeats are damped, a choice may land on its step
        // again), but hundreds of them reach the editor.
        EXPECT_GE (labels, 300);
        rt.processor.releaseResources();
    }
    EXPECT_EQ (pool.get_heap_fallback_count(), fallbacksBefore);
    EXPECT_EQ (pool.get_records_out(), outBefore) << "every record went back to the pool";
}

// With the editor open the knob feed hands each knob whose morphed shape changed a new copy of
// that shape (code 514) with its animation record, and the editor frees them on its own thread:
// the copies, their segments and segment lists come from the payload stores, none from the heap.
TEST (CommandPool, AutomationWithADrainingEditorAllocatesNothing)
{
    RealtimeProcessor rt;
    const auto fallbacksBefore = KALB_PAYLOAD_POOL::get_heap_fallback_count();
    long shapes = 0;
    {
        EditorStandIn editor (rt.processor);
        for (int b = 0; b < command_pool_test::kBlocksPastTheResend; ++b)
            rt.run_block();
        const long before = editor.get_shapes();
        EXPECT_EQ (command_pool_test::automate_every_parameter (rt, 600, 3, &editor), 0);
        editor.settle();
        shapes = editor.get_shapes() - before;
    }
    EXPECT_GT (shapes, 0) << "the automation changed morphed shapes, whose copies reached the editor";
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_heap_fallback_count(), fallbacksBefore);
    rt.processor.releaseResources();
}

// The host switches "Low Cut" on and off every 20 blocks: the slot follows and its label goes out,
// without an allocation on the audio thread.
TEST (CommandPool, SwitchingLowCutEveryTwentyBlocksAllocatesNothing)
{
    RealtimeProcessor rt;
    juce::AudioProcessorParameter* lowCut = nullptr;
    for (auto* parameter : rt.processor.getParameters())
        if (parameter->getName (64) == "Low Cut")
            lowCut = parameter;
    ASSERT_NE (lowCut, nullptr);

    long allocations = 0;
    int lists_taken = 0;
    for (int b = 0; b < 1000; ++b)
    {
        if (b % 20 == 0)
            lowCut->setValue ((b / 20) % 2 == 0 ? 1.0f : 0.0f);
        // The active slot list is taken every 370 ms of the processor's clock (74 blocks of 5 ms),
        // inside the counted blocks.
        const auto list_time = rt.processor.root_chain->active_list_time;
        allocations += rt.run_counted_block();
        lists_taken += rt.processor.root_chain->active_list_time != list_time ? 1 : 0;
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GE (lists_taken, 13) << "the switches reached the active slot list while counted";
}

// 10,000 posts inside one block (more than the engine ring holds): the pool covers them all, the
// block allocates nothing, the ring passes what fits and the rest is freed back to the pool.
TEST (CommandPool, TenThousandPostsInOneBlockAllocateNothingAndAllComeBack)
{
    RealtimeProcessor rt;
    auto& pool = KALB_COMMAND_POOL::instance();
    long taken = 0;
    {
        EditorStandIn editor (rt.processor);
        for (int b = 0; b < command_pool_test::kBlocksPastTheResend; ++b)
            rt.run_block();
        editor.settle();
        const auto fallbacksBefore = pool.get_heap_fallback_count();
        const long takenBefore = editor.get_taken();

        ostrel_test::start_counting_allocations();
        for (int i = 0; i < 10000; ++i)
            rt.processor.___POST (false, 523, false, 0, i, 0, 0, 0.0f, 0.0f, 0.0f, i, 0, 0, nullptr, nullptr);
        long allocations = ostrel_test::stop_counting_allocations();
        allocations += rt.run_counted_block();

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (pool.get_heap_fallback_count(), fallbacksBefore);
        editor.settle();
        taken = editor.get_taken() - takenBefore;
    }
    EXPECT_GE (taken, 4096) << "the ring passed a full batch to the editor";
    EXPECT_LE (taken, 10000 + 200);
    rt.processor.releaseResources();
}

// More records asked for than the pool holds: the extra ones come from the heap and are counted,
// and every record, pooled or not, goes back through COMMAND_POST_free.
TEST (CommandPool, ExhaustedPoolFallsBackToTheHeapAndCounts)
{
    auto& pool = KALB_COMMAND_POOL::instance();
    const int outBefore = pool.get_records_out();
    const auto fallbacksBefore = pool.get_heap_fallback_count();
    const int free = KALB_COMMAND_POOL::capacity - outBefore;

    std::vector<COMMAND_POST*> records;
    records.reserve ((std::size_t) free + 100);
    for (int i = 0; i < free + 100; ++i)
    {
        records.push_back (COMMAND_POST_new());
        records.back()->code = 523;
        COMMAND_POST_set_text (*records.back(), "x");
    }
    EXPECT_EQ (pool.get_heap_fallback_count() - fallbacksBefore, 100);
    EXPECT_EQ (pool.get_records_out(), KALB_COMMAND_POOL::capacity);
    int pooled = 0;
    for (auto* r : records)
        pooled += pool.owns (r) ? 1 : 0;
    EXPECT_EQ (pooled, free);

    for (auto*& r : records)
        COMMAND_POST_free (&r);
    EXPECT_EQ (pool.get_records_out(), outBefore);
    // The pool serves again after the exhaustion.
    auto* again = COMMAND_POST_new();
    EXPECT_TRUE (pool.owns (again));
    COMMAND_POST_free (&again);
}

// The audio thread and the editor take and give back records at the same time (the editor frees
// what the engine posted, and the other way round): no record is handed out twice, none is lost.
TEST (CommandPool, TwoThreadsTakingAndGivingBackNeverShareARecord)
{
    auto& pool = KALB_COMMAND_POOL::instance();
    const int outBefore = pool.get_records_out();
    std::atomic<int> clashes { 0 };
    auto work = [&pool, &clashes] (int32_t mark)
    {
        std::vector<COMMAND_POST*> held;
        held.reserve (64);
        for (int round = 0; round < 4000; ++round)
        {
            for (int i = 0; i < 32; ++i)
            {
                auto* r = pool.take();
                r->i0 = mark;
                r->i1 = i;
                held.push_back (r);
            }
            for (int i = 0; i < 32; ++i)
            {
                if (held[(std::size_t) i]->i0 != mark || held[(std::size_t) i]->i1 != i)
                    ++clashes;
                COMMAND_POST_free (&held[(std::size_t) i]);
            }
            held.clear();
        }
    };
    std::thread a (work, 1), b (work, 2);
    a.join();
    b.join();
    EXPECT_EQ (clashes.load(), 0);
    EXPECT_EQ (pool.get_records_out(), outBefore);
}

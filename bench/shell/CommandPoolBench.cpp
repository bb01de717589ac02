// Cost of one post through the command pool: a record taken, filled and queued, then moved out of
// the queue and freed back to the pool, as the audio thread's posts and the editor's frees do.
// Beside it the same with a label text copied into the record, and the heap records of before.

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/PayloadPool.h"
#include "messages/COMMAND_POST.h"
#include "messages/CommandPool.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class BenchPoster : public POST_COMMAND
{
};

void BM_PoolPostAndFree (benchmark::State& state)
{
    KALB_COMMAND_POOL::instance();
    BenchPoster poster;
    std::vector<COMMAND_POST*> out;
    out.reserve (1024);
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            poster.___POST (false, 523, false, 0, i, 0, 0, 0.5f, 0.0f, 0.0f, i, 0, 0, nullptr, nullptr);
        poster.fill_all_posts (&out);
        for (auto*& record : out)
            COMMAND_POST_free (&record);
        out.clear();
    }
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (BM_PoolPostAndFree);

void BM_PoolPostLabelAndFree (benchmark::State& state)
{
    KALB_COMMAND_POOL::instance();
    BenchPoster poster;
    std::vector<COMMAND_POST*> out;
    out.reserve (1024);
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            poster.___POST_COPY_TEXT (false, 521, 0, i, 0, 0, 0.0f, 0.0f, 0.0f, i, 0, 0, nullptr, "640.0Hz");
        poster.fill_all_posts (&out);
        for (auto*& record : out)
            COMMAND_POST_free (&record);
        out.clear();
    }
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (BM_PoolPostLabelAndFree);

void BM_HeapRecordAndFree (benchmark::State& state)
{
    std::vector<COMMAND_POST*> out;
    out.reserve (1024);
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            auto* record = new COMMAND_POST();
            record->code = 523;
            record->i0 = i;
            out.push_back (record);
        }
        benchmark::DoNotOptimize (out.data());
        for (auto* record : out)
            delete record;
        out.clear();
    }
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (BM_HeapRecordAndFree);

// A knob post (514) with a copy of a 16-segment shape, as the knob feed makes it on the audio
// thread, freed by the receiver: from the payload stores (argument 1) or from the heap (0).
void BM_ShapeCopyPostAndFree (benchmark::State& state)
{
    KALB_COMMAND_POOL::instance();
    KALB_PAYLOAD_POOL::prepare();
    KALB_SHAPE_Store shape;
    for (int i = 0; i < 16; ++i)
        shape.push_segment (new KALB_SHAPE_SEGMENT_Store (i / 16.0f, 0.2f, 0.5f, 0.5f, (i + 1) / 16.0f, 0.8f));
    BenchPoster poster;
    std::vector<COMMAND_POST*> out;
    out.reserve (1024);
    const bool pooled = state.range (0) == 1;
    for (auto _ : state)
    {
        {
            std::unique_ptr<KALB_PAYLOAD_POOL_SCOPE> scope (pooled ? new KALB_PAYLOAD_POOL_SCOPE() : nullptr);
            for (int i = 0; i < 64; ++i)
                poster.___POST_4VALUE (false, 514, false, 0, i, 0, 0, 0.5f, 0.5f, 0.5f, 0.0f, i, 16, 16, 1,
                                       COMMAND_POST_owned (new KALB_SHAPE_Store (&shape)), nullptr, nullptr);
        }
        poster.fill_all_posts (&out);
        for (auto*& record : out)
            COMMAND_POST_free (&record);
        out.clear();
    }
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (BM_ShapeCopyPostAndFree)->Arg (1)->Arg (0);
} // namespace

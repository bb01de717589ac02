// Cost of one post through the command pool: a record taken, filled and queued, then moved out of
// the queue and freed back to the pool, as the audio thread's posts and the editor's frees do.
// Beside it the same with a label text copied into the record, and the heap records of before.

#include "shell/COMMAND_POST.h"
#include "shell/CommandPool.h"

#include <benchmark/benchmark.h>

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
} // namespace

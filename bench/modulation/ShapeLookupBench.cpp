#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG_ShapeLookup.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// A shape of n equal segments going up and down, each with the bends b1 and b2.
std::unique_ptr<KALB_SHAPE_Store> equal_segments (int n, float b1, float b2)
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    for (int i = 0; i < n; ++i)
    {
        const float a = static_cast<float> (i) / static_cast<float> (n);
        const float b = static_cast<float> (i + 1) / static_cast<float> (n);
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (a, (i % 2) ? 0.8f : 0.1f, b1, b2, b, (i % 2) ? 0.1f : 0.8f));
    }
    return s;
}

// Bent curves (so the table is used, not the straight shortcut).
std::unique_ptr<KALB_SHAPE_Store> bent_shape (int n)
{
    return equal_segments (n, 0.23f, 0.71f);
}

fast_Bezier& table()
{
    static auto* t = new fast_Bezier();
    return *t;
}
} // namespace

static void BM_FastBezierBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto t = std::make_unique<fast_Bezier>();
        benchmark::DoNotOptimize (t.get());
    }
    state.counters["bytes"] = static_cast<double> (sizeof (fast_Bezier));
}
BENCHMARK (BM_FastBezierBuild)->Unit (benchmark::kMillisecond);

// The evaluator's case: x advancing by one sample at 44.1 kHz for a 1 Hz shape.
static void BM_LookupForward (benchmark::State& state)
{
    auto s = bent_shape (static_cast<int> (state.range (0)));
    fast_Bezier& t = table();
    float x = 0.0f;
    const float dx = 1.0f / 44100.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (s->get_value_at_X_Position (x, &t));
        x += dx;
        if (x >= 1.0f)
            x -= 1.0f;
    }
}
BENCHMARK (BM_LookupForward)->Arg (1)->Arg (8)->Arg (64);

static void BM_LookupRandom (benchmark::State& state)
{
    auto s = bent_shape (static_cast<int> (state.range (0)));
    fast_Bezier& t = table();
    std::vector<float> xs (4096);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (0.0f, 1.0f);
    for (auto& x : xs)
        x = d (rng);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (s->get_value_at_X_Position (xs[i], &t));
        i = (i + 1) & 4095;
    }
}
BENCHMARK (BM_LookupRandom)->Arg (1)->Arg (8)->Arg (64);

namespace
{
// A straight shape of n equal segments (bends equal: the straight-line case of the lookup).
std::unique_ptr<KALB_SHAPE_Store> straight_shape (int n)
{
    return equal_segments (n, 0.4f, 0.4f);
}
} // namespace

// The evaluator's block read: 65 x advancing by one sample at 44.1 kHz for a 1 Hz shape, through
// a lookup made for the block, as an LFO or a follower reads its shape (per x: divide by 65).
static void BM_LookupBlock (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    auto s = state.range (1) != 0 ? straight_shape (n) : bent_shape (n);
    fast_Bezier& t = table();
    float xs[65], ys[65];
    float x = 0.0f;
    const float dx = 1.0f / 44100.0f;
    for (auto _ : state)
    {
        for (auto& v : xs)
        {
            v = x;
            x += dx;
            if (x >= 1.0f)
                x -= 1.0f;
        }
        SG_ShapeLookup lookup (s.get(), &t);
        lookup.values_at (xs, ys, 65);
        benchmark::DoNotOptimize (ys[64]);
    }
    state.counters["per_x"]
        = benchmark::Counter (65, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_LookupBlock)->Args ({ 1, 0 })->Args ({ 8, 0 })->Args ({ 64, 0 })->Args ({ 8, 1 });

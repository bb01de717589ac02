// The shape thumbnail's costs: the column pass at 1024 columns for 8, 64 and 512 segments, one
// hover tick of a morph entry of ten 64-segment shapes, and one paint of a 100 x 70 thumbnail.

#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Times the thumbnail component without a window: two cases call the column pass directly and the
// third paints into an off-screen image. They share one lazily built world holding the JUCE
// set-up, the curve table and a generator. The order of the members matters, since gui is
// constructed first and JUCE is thus initialised before the other two.
struct ThumbBenchWorld
{
    juce::ScopedJuceInitialiser_GUI gui;
    fast_Bezier table;
    SG sg;
};

ThumbBenchWorld& thumb_bench_world()
{
    // Never deleted, so JUCE isn't shut down during static destruction.
    static auto* w = new ThumbBenchWorld();
    return *w;
}

// n curved segments zig-zagging between 0.2 and 0.8 (phase p moves the turning points).
std::unique_ptr<KALB_SHAPE_Store> thumb_bench_shape (int n, float p = 0.0f)
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    for (int i = 0; i < n; ++i)
        s->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / n, (i % 2) ? 0.8f - p : 0.2f + p, 0.3f, 0.7f,
                                                       (float) (i + 1) / n, (i % 2) ? 0.2f + p : 0.8f - p));
    return s;
}

void BM_ThumbnailColumns (benchmark::State& state)
{
    auto& w = thumb_bench_world();
    KALB_SHAPE_PREVIEW_CONTAINER t (&w.sg, 0, 0, 0, 0, 0, &w.table);
    t.setSize (1032, 70);
    auto shape = thumb_bench_shape ((int) state.range (0));
    // The local unique_ptr keeps ownership and outlives the loop.
    t.Update_Shape_from_engine (shape.get());
    for (auto _ : state)
    {
        t.Update_Shape_to_pixel();
        benchmark::DoNotOptimize (t.column_values.data());
    }
}
BENCHMARK (BM_ThumbnailColumns)->Arg (8)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

void BM_ThumbnailHoverTick (benchmark::State& state)
{
    auto& w = thumb_bench_world();
    KALB_SHAPE_PREVIEW_CONTAINER t (&w.sg, 0, 0, 0, 0, 0, &w.table);
    t.set_library (true);
    t.setSize (100, 70);
    // The phase offset runs from 0 to 0.45: the first shape swings between 0.2 and 0.8, the last
    // starts at 0.65 and turns at 0.35. release() gives up ownership of each shape to the call.
    for (int k = 0; k < 10; ++k)
        t.add_Container_LFO_SHAPE (thumb_bench_shape (64, 0.05f * (float) k).release());
    float phase = 0.0f;
    for (auto _ : state)
    {
        phase += 0.0137f;
        // Subtracting keeps the remainder: after 146 ticks the phase is about 2.0002 and goes on
        // from 0.0002.
        if (phase > 2.0f)
            phase -= 2.0f;
        t.entry_phase = phase;
        t.Update_Shape_to_pixel();
        benchmark::DoNotOptimize (t.column_values.data());
    }
}
BENCHMARK (BM_ThumbnailHoverTick)->Unit (benchmark::kMicrosecond);

void BM_ThumbnailPaint (benchmark::State& state)
{
    auto& w = thumb_bench_world();
    KALB_SHAPE_PREVIEW_CONTAINER t (&w.sg, 0, 0, 0, 0, 0, &w.table);
    t.setSize (100, 70);
    auto shape = thumb_bench_shape (64);
    t.Update_Shape_from_engine (shape.get());
    juce::Image image (juce::Image::ARGB, 100, 70, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        t.paintEntireComponent (g, true);
        // Makes the compiler treat the image's memory as read, so the pixel writes can't be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ThumbnailPaint)->Unit (benchmark::kMicrosecond);
} // namespace

// The shape editor's edits at 64, 256 and 1024 segments: a split, a cut with an insertion, the
// hit test, one drag step with everything selected (with the store the frame builds for 1030),
// SIMPLIFY in its quadratic worst case, doubling, and a fast pencil stroke.

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Times single shape edits with Google Benchmark and counts their heap allocations. Where an edit
// changes the shape's structure, the shape is rebuilt in every iteration with the timer paused;
// the hit test and the drag cases keep one shape and vary the input instead. In each case
// ShapeBenchAllocations brackets the measured calls with start and stop, and report turns its
// totals into a counter after the loop. The later cases go through ShapeBenchCanvas, whose
// post_to_frame override builds the store in place of a frame.
fast_Bezier& shape_bench_table()
{
    // Built on the first call and never deleted, so no destructor runs at exit and every later
    // caller gets the same table.
    static auto* t = new fast_Bezier();
    return *t;
}

// n curved segments zig-zagging between 0.2 and 0.8.
void shape_bench_fill (KALB_SHAPE& shape, int n)
{
    // Emptying first lets the same shape object be refilled in every iteration.
    shape.clear_segments();
    // With n = 4, segment 0 goes from (0, 0.2) to (0.25, 0.8) and segment 1 from (0.25, 0.8) to
    // (0.5, 0.2). Each end is computed by the same expression as the next start, so neighbours
    // meet exactly.
    for (int i = 0; i < n; ++i)
        shape.push_segment (new KALB_SHAPE_SEGMENT ((float) i / n, (i % 2) ? 0.8f : 0.2f, 0.3f, 0.7f, (float) (i + 1) / n,
                                                    (i % 2) ? 0.2f : 0.8f));
    shape.Repare_in_case_lot_of_point_mess (false);
}
// Heap allocations of the measured calls, reported per call as the counter "allocs".
struct ShapeBenchAllocations
{
    // Summed over all iterations, so report can give a mean that doesn't depend on how many the
    // library chose to run.
    long total = 0, calls = 0;
    void start() { ostrel_test::start_counting_allocations(); }
    void stop()
    {
        total += ostrel_test::stop_counting_allocations();
        ++calls;
    }
    // Without a finished start and stop pair the result is 0 instead of a division by zero; 3
    // allocations over 2 calls give 1.5.
    void report (benchmark::State& state) const { state.counters["allocs"] = calls > 0 ? (double) total / (double) calls : 0.0; }
};
} // namespace

static void BM_SplitFullDiagonal (benchmark::State& state)
{
    KALB_SHAPE shape;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        // The split changes the shape, so each iteration needs a new single segment, made outside
        // the measured time.
        state.PauseTiming();
        shape.clear_segments();
        shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.9f, 0.1f, 1.0f, 1.0f));
        state.ResumeTiming();
        // Counting starts only after the set-up, which keeps the segment's own allocation out of
        // the figure.
        allocs.start();
        shape.insert_point_in_segment (0, 0.5f, 0.3f, true);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_SplitFullDiagonal)->Unit (benchmark::kMicrosecond);

static void BM_ChopAndInsert (benchmark::State& state)
{
    KALB_SHAPE shape, pattern;
    shape_bench_fill (pattern, 3);
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        shape_bench_fill (shape, (int) state.range (0));
        state.ResumeTiming();
        allocs.start();
        // Both cuts fall inside a segment at every size: at 64 segments 0.3013 lies in segment 19
        // (19.28) and 0.3517 in segment 22 (22.51).
        shape.Chop_Segment (0.3013f, &shape_bench_table());
        shape.Chop_Segment (0.3517f, &shape_bench_table());
        // Takes the same two positions as the cuts, so the pattern goes between the boundaries
        // they were asked to make.
        shape.insert_shape_STEP_no_repare (&pattern, 0.3013f, 0.3517f, true);
        // Part of the measured edit: its time and its allocations count along with the cuts and
        // the insertion.
        shape.Repare_in_case_lot_of_point_mess (false);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_ChopAndInsert)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);

static void BM_HitTest (benchmark::State& state)
{
    KALB_SHAPE shape;
    shape_bench_fill (shape, (int) state.range (0));
    float x = 0, y = 0;
    int index = 0;
    float px = 0.0f;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        allocs.start();
        // Sweeps the test position along the shape in steps of 0.0137. Once past 0.99 it restarts
        // at 0.0013 rather than 0, so later sweeps test other positions than the first.
        px = px > 0.99f ? 0.0013f : px + 0.0137f;
        benchmark::DoNotOptimize (shape.get_X_Y_From_shape (px, 0.5f, 800, 400, x, y, index, &shape_bench_table(), false, 1.0f));
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_HitTest)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);

static void BM_DragAllSelected (benchmark::State& state)
{
    KALB_SHAPE shape;
    shape_bench_fill (shape, (int) state.range (0));
    // The rectangle reaches slightly beyond 0 to 1 on every side, so that points lying exactly on
    // the border are inside it.
    shape.Selection_Point_Select ({ -0.01f, -0.01f, 1.02f, 1.02f }, false, false);
    // Called once before the loop: the iterations are successive steps of one drag, not separate
    // drags.
    shape.Drag_Start_X1 (shape.count() / 2, 800, 400);
    float dy = 0.0f;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        allocs.start();
        // Climbs by 1 up to 51, then jumps back to -50, so the offset differs from the previous
        // step's in every iteration and stays bounded.
        dy = dy > 50.0f ? -50.0f : dy + 1.0f;
        shape.Drag (0.0f, dy, 0, 0, true, 0.0f, 0.0f, 0.0f);
        // Its destructor runs at the end of the loop body, after allocs.stop(); freeing the store
        // is therefore timed, though the allocation count has already been taken.
        KALB_SHAPE_Store stored (&shape);
        benchmark::DoNotOptimize (stored.segments.data());
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_DragAllSelected)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);

static void BM_SimplifyWorstCase (benchmark::State& state)
{
    KALB_SHAPE shape;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        // 512 points on one level, removable only from the end of the scan: every pass walks far.
        shape.clear_segments();
        // 511 segments joined end to end give the 512 points, all at height 0.5.
        for (int i = 0; i < 511; ++i)
            shape.push_segment (new KALB_SHAPE_SEGMENT (i / 511.0f, 0.5f, 0.5f, 0.5f, (i + 1) / 511.0f, 0.5f));
        state.ResumeTiming();
        allocs.start();
        shape.SIMPLIFY (0.0f, 1.0f, 0, false);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_SimplifyWorstCase)->Unit (benchmark::kMillisecond);

static void BM_Double (benchmark::State& state)
{
    KALB_SHAPE shape;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without the refill each iteration would start from the result of the one before, and the
        // shape would keep growing.
        shape_bench_fill (shape, (int) state.range (0));
        state.ResumeTiming();
        allocs.start();
        shape.function_DIV (&shape_bench_table());
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_Double)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);

static void BM_PencilStrokeAcrossTheArea (benchmark::State& state)
{
    KALB_SG_EDITOR_CURVE_EDIT edit;
    edit.bezier = &shape_bench_table();
    edit.area_w = 800.0f;
    edit.area_h = 400.0f;
    edit.set_grid (64, 64);
    // The benchmark argument is the tool number itself: 1, 3 or 4.
    edit.tool = (int) state.range (0);
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        shape_bench_fill (edit.shape, 64);
        // Set again for every stroke, so that one call with x = 800, the full area_w, has to cover
        // the whole width.
        edit.pencil_press_x = 0.0f;
        state.ResumeTiming();
        allocs.start();
        edit.PENCIL_Draw (800, 100);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_PencilStrokeAcrossTheArea)->Arg (1)->Arg (3)->Arg (4)->Unit (benchmark::kMillisecond);

// The global functions as the frame runs them, and one canvas drag step with everything selected.
namespace
{
struct ShapeBenchCanvas : KALB_SG_EDITOR_CURVE_EDIT
{
    ShapeBenchCanvas()
    {
        bezier = &shape_bench_table();
        area_w = 800.0f;
        area_h = 400.0f;
        // Fixed seeds, 100 to 103, make the generators start alike in every run; random_seeds
        // holds the same numbers beside them.
        for (int i = 0; i < 4; ++i)
            randoms[i].setSeed (100 + i), random_seeds[i] = 100 + i;
    }
    // The frame sends the whole shape to the engine after every drag step.
    void post_to_frame (int code) override
    {
        // Other codes are ignored, so they add no store to the measured time.
        if (code == 5005 || code == 5004)
        {
            KALB_SHAPE_Store stored (&shape);
            benchmark::DoNotOptimize (stored.segments.data());
        }
    }
};
} // namespace

static void BM_SmoothAtTheFinestGrid (benchmark::State& state)
{
    ShapeBenchCanvas canvas;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        shape_bench_fill (canvas.shape, (int) state.range (0));
        // Clearing the history and the repeat count keeps one iteration's state from carrying over
        // into the next.
        canvas.history.Clear();
        canvas.function_repeat = 0;
        state.ResumeTiming();
        allocs.start();
        canvas.Global_Functions (&canvas.shape, 1);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_SmoothAtTheFinestGrid)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

static void BM_RandomKind (benchmark::State& state)
{
    ShapeBenchCanvas canvas;
    canvas.set_grid (64, 64);
    const int kind = (int) state.range (0);
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        state.PauseTiming();
        shape_bench_fill (canvas.shape, 64);
        canvas.history.Clear();
        state.ResumeTiming();
        allocs.start();
        // Kinds 1 and 2 become the function codes 9 and 10.
        canvas.Global_Functions (&canvas.shape, 8 + kind);
        allocs.stop();
    }
    allocs.report (state);
}
// 1 RANDOM CURVE (with its smoothing runs), 2 RANDOM SEQUENCE on 64 cells.
BENCHMARK (BM_RandomKind)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

static void BM_CanvasDragStepAllSelected (benchmark::State& state)
{
    ShapeBenchCanvas canvas;
    shape_bench_fill (canvas.shape, (int) state.range (0));
    canvas.shape.Selection_Point_Select ({ -0.01f, -0.01f, 1.02f, 1.02f }, false, false);
    canvas.shape.Drag_Start_X1 (canvas.shape.count() / 2, 800, 400);
    // Set by hand because no mouse press is simulated before the drag steps.
    canvas.dragging_points = true;
    float dy = 0.0f;
    ShapeBenchAllocations allocs;
    for (auto _ : state)
    {
        allocs.start();
        dy = dy > 50.0f ? -50.0f : dy + 1.0f;
        // Position and offset have to agree: with dy = 10 the pointer is at y = 210, 10 below the
        // press at 200.
        canvas.GL_mouseDrag (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 400.0f, 200.0f + dy, 0.0f, dy,
                             400.0f, 200.0f);
        // Code 5004 makes the override build a store, so every measured step includes at least
        // one.
        canvas.post_to_frame (5004);
        allocs.stop();
    }
    allocs.report (state);
}
BENCHMARK (BM_CanvasDragStepAllSelected)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);

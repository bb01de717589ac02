// The shape canvas on images, without a window, at 1900 x 800: an idle paint (no layer dirty), a
// drag frame (layers 5 to 9 and the composite) at 64 and 1024 segments, a timer tick at rest, a
// drag step of a selection, and a repeat press on a block 0.001 wide with its drag step.

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// Drives the canvas by hand: `tick()` stands in for the timer and `paint()` for the window, both
// on the calling thread. The constructor leaves a settled canvas, so the benchmarks start from the
// same state.
struct CanvasBenchSetup
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Declared after `gui`, so the canvas is destroyed while JUCE is still initialised.
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> canvas;
    juce::Image target { juce::Image::RGB, 1900, 800, true };
    uint32_t now = 1000;

    explicit CanvasBenchSetup (int segments)
    {
        canvas = std::make_unique<KALB_SG_EDITOR_CURVE_GL>();
        canvas->stopTimer();
        // The canvas reads this counter instead of real time, which makes fades repeatable. The
        // lambda holds `this`, so the setup must stay at its address while the canvas lives.
        canvas->clock_source = [this] { return now; };
        canvas->shift_source = [] { return false; };
        canvas->dim_level = 0.0f;
        canvas->setSize (1900, 800);
        canvas->shape.clear_segments();
        for (int i = 0; i < segments; ++i)
        {
            // Each segment ends at the x and height where the next begins, giving a joined curve
            // between 0.1 and 0.9. With 64 segments the first runs from (0, 0.5) to about (0.0156,
            // 0.734).
            const float a = (float) i / (float) segments, b = (float) (i + 1) / (float) segments;
            canvas->shape.push_segment (new KALB_SHAPE_SEGMENT (a, 0.5f + 0.4f * std::sin (a * 40.0f), 0.3f, 0.7f, b,
                                                                0.5f + 0.4f * std::sin (b * 40.0f)));
        }
        canvas->shape.Repare_in_case_lot_of_point_mess (false);
        paint();
        // Let every fade reach its goal.
        for (int i = 0; i < 400; ++i)
            tick();
        // The 400 ticks move the clock by 2000; painting again draws what they changed before any
        // timing starts.
        paint();
    }
    void paint()
    {
        juce::Graphics g (target);
        canvas->paint (g);
    }
    void tick()
    {
        // The clock moves first, so the callback sees 5 units elapsed rather than none.
        now += 5;
        canvas->timerCallback();
    }
};
} // namespace

static void BM_CanvasIdlePaint (benchmark::State& state)
{
    CanvasBenchSetup s (64);
    for (auto _ : state)
        s.paint();
}
BENCHMARK (BM_CanvasIdlePaint)->Unit (benchmark::kMillisecond);

static void BM_CanvasDragFrame (benchmark::State& state)
{
    CanvasBenchSetup s ((int) state.range (0));
    for (auto _ : state)
    {
        for (int i = 5; i <= 9; ++i)
            s.canvas->layer_dirty[i] = true;
        s.paint();
    }
}
BENCHMARK (BM_CanvasDragFrame)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond);

static void BM_CanvasTickAtRest (benchmark::State& state)
{
    CanvasBenchSetup s (64);
    for (auto _ : state)
        s.tick();
}
BENCHMARK (BM_CanvasTickAtRest)->Unit (benchmark::kMicrosecond);

static void BM_CanvasSelectionDragStep (benchmark::State& state)
{
    CanvasBenchSetup s ((int) state.range (0));
    auto& c = *s.canvas;
    // The rectangle reaches slightly past 1, so points lying exactly on the far edges fall inside
    // it. The selection has to exist before the gesture and drag start below.
    c.shape.Selection_Point_Select ({ 0.0f, 0.0f, 1.0002f, 1.0002f }, true, false);
    c.begin_gesture();
    c.shape.Drag_Start_X1 (1, (int) c.area_w, (int) c.area_h);
    float dy = 0.0f;
    for (auto _ : state)
    {
        // Climbs to 21 and then returns to 0, so every step changes the offset while the drag
        // stays small.
        dy = dy > 20.0f ? 0.0f : dy + 1.0f;
        c.GL_mouseDrag (juce::ModifierKeys(), 100.0f, 100.0f + dy, 0.0f, dy, 100.0f, 100.0f);
    }
}
BENCHMARK (BM_CanvasSelectionDragStep)->Arg (64)->Arg (1024)->Unit (benchmark::kMicrosecond);

static void BM_CanvasRepeatTinyBlock (benchmark::State& state)
{
    // The block is 0.001 wide and the drag covers 0.3 of the area width, 300 times the block.
    CanvasBenchSetup s (64);
    auto& c = *s.canvas;
    c.block_mode = true;
    c.tool = 5;
    c.sel_start = 0.5f, c.sel_end = 0.501f;
    KALB_SHAPE original (&c.shape);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each pass must begin with the original 64 segments, since the gesture edits the shape.
        // Clearing the history keeps it from growing across passes; both happen with the timer
        // paused.
        c.shape.copy_from (&original);
        c.history.Clear();
        state.ResumeTiming();
        c.begin_gesture();
        c.prepare_block_corner (9);
        const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
        c.GL_mouseDrag (shift, 0.0f, 0.0f, 0.3f * c.area_w, 0.0f, 0.0f, 0.0f);
    }
}
BENCHMARK (BM_CanvasRepeatTinyBlock)->Unit (benchmark::kMillisecond);

static void BM_CanvasOneLayer (benchmark::State& state)
{
    CanvasBenchSetup s (64);
    for (auto _ : state)
    {
        // The argument picks one of layers 0 to 10. Subtracting the idle paint time, which
        // includes the composite copy, estimates that layer's own cost.
        s.canvas->layer_dirty[(int) state.range (0)] = true;
        s.paint();
    }
}
BENCHMARK (BM_CanvasOneLayer)->DenseRange (0, 10)->Unit (benchmark::kMillisecond);

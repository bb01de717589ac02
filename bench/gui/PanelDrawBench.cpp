// The front panel's drawing into software images, at 1056 x 387 and 1920 x 705: a full redraw of
// every layer, an idle paint (composite copy and live pass), one timer frame at 255 elements and
// the OpenGL pass's walk over the list under its lock.

#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
void panel_bench_colour (FFX_Element& e, int k, juce::uint32 argb)
{
    const juce::Colour c (argb);
    e.colours[k][0] = c.getRed(), e.colours[k][1] = c.getGreen(), e.colours[k][2] = c.getBlue(), e.colours[k][3] = c.getAlpha();
}

/// A panel like the template's: a back plate, 12 x 4 cells right of the left fifth (knobs, switches
/// and curve displays, each with a name) and `extra` knobs more, up to the list limit.
FFX_Element_List* panel_bench_list (int extra)
{
    auto* list = new FFX_Element_List();
    auto add = [list] (int kind, const char* label, float x, float y, float w, float h)
    {
        auto* e = new FFX_Element();
        e->kind = kind;
        std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
        e->x = x, e->y = y, e->w = w, e->h = h;
        for (int k : { 0, 1, 3, 4, 5, 6, 7, 8 })
            panel_bench_colour (*e, k, 0xFF40A0E0 + (juce::uint32) (k * 0x101010));
        e->label_y = kind == 17 ? 0.539f : 0.5f;
        e->label_size = e->unit_size = 0.085f;
        e->FFX_PARAM[12] = 0.9f, e->FFX_PARAM[13] = 0.3f;
        e->value = e->live_value = 0.4f;
        std::strcpy (e->value_text, "-12.0 dB");
        list->push_back (e);
        return e;
    };
    add (1, "BACK", 0.2f, 0.0f, 0.8f, 1.0f);
    const char* names[] = { "Flux Chaos", "Low Cut", "LFO Rate", "Gain", "Tube", "Range", "D/W Max", "Low;Pass" };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 12; ++col)
        {
            const float x = 0.2f + (float) col * 0.8f / 12.0f + 0.004f, y = (float) row * 0.25f + 0.004f;
            const float w = 0.8f / 12.0f - 0.008f, h = 0.242f;
            const char* name = names[(row * 12 + col) % 8];
            if (row >= 2)
            {
                auto* e = add (9, name, x, y, w, h);
                e->curve = new KALB_SHAPE_Store();
                e->curve->add_segment_abcdef (0, 0, 50000, 100000, 32, 100000);
                e->curve->add_segment_abcdef (32, 100000, 50000, 0, 64, 0);
            }
            else
                add (col % 4 == 3 ? 23 : 17, name, x, y, w, h);
        }
    for (int i = 0; i < extra && (int) list->size() < KALB_OPENGL_FINAL_FX::kMaxElements; ++i)
        add (17, "+Extra", 0.5f, 0.5f, 0.01f, 0.02f);
    return list;
}

struct PanelBench
{
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_OPENGL_FINAL_FX panel;
    juce::Image target;

    PanelBench (int w, int h, int extra = 0) : target (juce::Image::ARGB, w, h, true)
    {
        panel.setBounds (0, 0, w, h);
        panel.setVisible (true);
        panel.BLACK_LEVEL = 0.0f;
        panel.set_FFX_List_And_Rebuilt_OPENGL (panel_bench_list (extra));
        paint(); // the layer images and the background picture for this size
    }

    void paint()
    {
        juce::Graphics g (target);
        panel.FFX_OR_paint (g);
    }
};
} // namespace

static void BM_PanelFullRedraw (benchmark::State& state)
{
    PanelBench bench ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
    {
        // Every layer and element again, the background picture resampled for the size.
        bench.panel.PANEL_SIZE = -1;
        bench.paint();
    }
}
BENCHMARK (BM_PanelFullRedraw)->Args ({ 1056, 387 })->Args ({ 1920, 705 })->Unit (benchmark::kMillisecond);

static void BM_PanelIdlePaint (benchmark::State& state)
{
    PanelBench bench ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
        bench.paint();
}
BENCHMARK (BM_PanelIdlePaint)->Args ({ 1056, 387 })->Args ({ 1920, 705 })->Unit (benchmark::kMillisecond);

static void BM_PanelTimerFrame255 (benchmark::State& state)
{
    PanelBench bench (1056, 387, 300);
    float clock = 0.0f;
    for (auto _ : state)
    {
        // A frame with a glow fading on every element: the whole walk runs.
        for (auto* e : bench.panel.FFX_ALL_ELEMENTS)
            e->glow = 1.0f;
        clock += 1.0f;
        benchmark::DoNotOptimize (bench.panel.animation_frame (0.005f));
    }
    benchmark::DoNotOptimize (clock);
}
BENCHMARK (BM_PanelTimerFrame255)->Unit (benchmark::kMicrosecond);

static void BM_PanelRenderWalk255 (benchmark::State& state)
{
    PanelBench bench (1056, 387, 300);
    bench.panel.ENGINE_RUNNING = true;
    for (auto _ : state)
    {
        const std::lock_guard<std::mutex> lock (bench.panel.FFX_List_lock);
        benchmark::DoNotOptimize (bench.panel.update_arc_inputs());
    }
}
BENCHMARK (BM_PanelRenderWalk255)->Unit (benchmark::kMicrosecond);

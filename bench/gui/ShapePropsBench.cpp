// The properties panel's bind: a ten-shape generator bound again, as on every engine rebind (the
// strip and its ten thumbnails destroyed and rebuilt, tool, grid and colours re-read, the layout
// redone), for shapes of 16 and 128 curved segments.

#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct PropsBenchWorld
{
    juce::ScopedJuceInitialiser_GUI gui;
    fast_Bezier table;
};

PropsBenchWorld& props_bench_world()
{
    static auto* w = new PropsBenchWorld();
    return *w;
}

/// A generator of ten shapes of n curved segments each.
std::unique_ptr<SG> props_bench_sg (int n)
{
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    for (int k = 0; k < SG::kMaxShapes; ++k)
    {
        auto* s = new KALB_SHAPE_Store();
        for (int i = 0; i < n; ++i)
            s->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / n, (i % 2) ? 0.8f : 0.2f + 0.05f * k, 0.3f, 0.7f,
                                                           (float) (i + 1) / n, (i % 2) ? 0.2f + 0.05f * k : 0.8f));
        sg->SG_LFO_SHAPE.push_back (s);
    }
    sg->data->ID_LV = 27;
    sg->data->SG_MODE = 1;
    return sg;
}

void BM_PropsBindTenShapes (benchmark::State& state)
{
    auto& w = props_bench_world();
    auto sg = props_bench_sg ((int) state.range (0));
    const int address[4] = { 0, 0, 0, 0 };
    KALB_SG_EDITOR_PROPS props (address, sg.get(), &w.table);
    props.stopTimer();
    props.setSize (264, 680);
    for (auto _ : state)
    {
        props.update_SG_Current (sg.get());
        benchmark::DoNotOptimize (props.thumbnails[9].get());
    }
    state.counters["thumbnails"] = (double) props.get_strip_count();
}
BENCHMARK (BM_PropsBindTenShapes)->Arg (16)->Arg (128)->Unit (benchmark::kMicrosecond);
} // namespace

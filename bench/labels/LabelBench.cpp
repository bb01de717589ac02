// Cost of building one label text: the labels format anew on every call (no cache), and the
// engine's label feeds and the front panel ask for many per frame.

#include "labels/KALB_Labels.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_LabelEveryKind (benchmark::State& state)
{
    const bool shortForm = state.range (0) != 0;
    float x = 0.0f;

    for (auto _ : state)
    {
        for (int code = 0; code < KALB_VALUE_KIND_COUNT; ++code)
        {
            juce::String text;
            UNIT_get_LABEL (shortForm, text, code, x);
            benchmark::DoNotOptimize (text);
        }

        x += 0.0137f;
        if (x > 1.0f)
            x -= 1.0f;
    }

    state.SetItemsProcessed (state.iterations() * KALB_VALUE_KIND_COUNT);
}
BENCHMARK (BM_LabelEveryKind)->Arg (0)->Arg (1);

void BM_HostValueText (benchmark::State& state)
{
    const int kind = (int)state.range (0);
    float value = 0.0f;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (valueToKALB_UNIT[kind](value, 16));
        value += 1.37f;
        if (value > 100.0f)
            value -= 100.0f;
    }
}
BENCHMARK (BM_HostValueText)->Arg (7)->Arg (0)->Arg (19)->Arg (56);
} // namespace

#include "dsp/osc/LfoModule.h"

#include <benchmark/benchmark.h>

// One tick(64) plus get_val per iteration; items processed = samples, so the reported
// rate converts to ns per sample at 64-sample blocks.
using vad::dsp::ctrl::lfo::LfoModule;

namespace
{

void BM_LfoModule(benchmark::State &state)
{
    LfoModule lfo;
    lfo.set_sample_freq(48000);
    lfo.set_period(0.37);
    lfo.set_type(LfoModule::Type(state.range(0)));
    lfo.set_chaos(state.range(1) != 0 ? 0.5 : 0.0);
    lfo.set_snh(state.range(1) != 0 ? 0.1 : 0.0);
    lfo.set_smooth(state.range(1) != 0 ? 0.05 : 0.0);
    double acc = 0;
    for (auto _ : state)
    {
        lfo.tick(64);
        acc += lfo.get_val();
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}

} // namespace

// Arguments: kind, then 1 for chaos + sample-and-hold + smoothing.
BENCHMARK(BM_LfoModule)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1}});

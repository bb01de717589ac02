#include "dsp/reverb/DelayAllPassSimd.h"
#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/ReverbBandFilter.h"

#include <benchmark/benchmark.h>

#include <vector>

// 64-sample blocks; items processed = samples, so the rate converts to ns per sample.
using namespace vad::dsp::spat;

namespace
{

constexpr int BLK = 64;

void BM_FreeverbAllPass(benchmark::State &state)
{
    fv::DelayAllPassSimd ap;
    ap.set_delay(556);
    ap.set_feedback(0.5f);
    std::vector<float> buf(BLK, 0.25f);
    for (auto _ : state)
    {
        ap.process_block(buf.data(), buf.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

// Argument 1: one delay per sample.
void BM_DelayAllPassFrac(benchmark::State &state)
{
    DelayAllPass<float, 6> ap;
    ap.set_max_len(2000);
    ap.set_coef(0.7f);
    ap.set_delay(1234 * 64 + 21);
    std::vector<float> buf(BLK, 0.25f);
    std::vector<int> dly(BLK, 1234 * 64 + 21);
    const bool var = state.range(0) != 0;
    for (auto _ : state)
    {
        if (var)
        {
            ap.process_block_var_dly(buf.data(), buf.data(), dly.data(), BLK);
        }
        else
        {
            ap.process_block(buf.data(), buf.data(), BLK);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

void BM_ReverbBandFilter(benchmark::State &state)
{
    dattorro::FilterSpec spec;
    spec.f_lo = 300;
    spec.f_hi = 6000;
    dattorro::compute_filter_coef(spec, 48000);
    dattorro::BandFilter flt;
    flt.set_coefs(spec);
    std::vector<float> buf(BLK, 0.25f);
    for (auto _ : state)
    {
        flt.process_block(buf.data(), buf.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

} // namespace

BENCHMARK(BM_FreeverbAllPass);
BENCHMARK(BM_DelayAllPassFrac)->Arg(0)->Arg(1);
BENCHMARK(BM_ReverbBandFilter);

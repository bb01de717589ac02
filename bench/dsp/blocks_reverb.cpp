/*
 * Times reverb building blocks and two complete reverb cores, each fed a constant level of 0.25.
 * Every benchmark configures its unit before the loop, so the timed part is block processing
 * alone. The single-channel units work in place and keep reading their own output, while the
 * stereo tank writes to separate buffers and sees the same input each time.
 */
#include "dsp/reverb/DelayAllPassSimd.h"
#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/FreeverbCore.h"
#include "dsp/reverb/ReverbBandFilter.h"
#include "dsp/reverb/ReverbDattorro.h"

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
    // Delays carry 6 fractional bits, so one sample is 64 units: 1234 * 64 + 21 = 78997 stands for
    // about 1234.33 samples, below the maximum of 2000. The per-sample array repeats this value,
    // so both modes do the same filtering and differ only in how the delay is supplied.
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
    // The reverb object serves only to turn the two corner frequencies into coefficients.
    // compute_filter_coef leaves them in spec, and the sample rate has to be set before it; the
    // timed loop runs the band filter alone.
    ReverbDattorro rv;
    rv.set_sample_freq(48000);
    ReverbDattorro::FilterSpec spec;
    spec.f_lo = 300;
    spec.f_hi = 6000;
    rv.compute_filter_coef(spec);
    BandFilter flt;
    flt.set_coefs(spec.g0, spec.g1, spec.g2, spec.m0, spec.m1, spec.m2);
    std::vector<float> buf(BLK, 0.25f);
    for (auto _ : state)
    {
        flt.process_block(buf.data(), buf.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

// Stereo plate tank with modulation, both outputs; ns per stereo sample frame.
void BM_ReverbDattorro(benchmark::State &state)
{
    ReverbDattorro rv;
    rv.set_sample_freq(48000);
    rv.set_mod_depth(24, 240);
    // Step for a saw spanning 2 units at 0.5 Hz: 2 * 0.5 / 48000 per sample covers the span in
    // 96000 samples, which is 2 s.
    rv.set_mod_saw_step(2 * 0.5f / 48000);
    rv.set_decay(0.8f);
    std::vector<float> in(BLK, 0.25f), l(BLK), r(BLK);
    for (auto _ : state)
    {
        rv.process_block(in.data(), in.data(), l.data(), r.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

// One channel of eight combs and four all-passes at the 44.1 kHz tuning.
void BM_FreeverbCore(benchmark::State &state)
{
    const int comb_len[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int apf_len[4] = {556, 441, 341, 225};
    fv::FreeverbCore core;
    for (int k = 0; k < 8; ++k)
    {
        core.use_chn(0).comb_arr[size_t(k)].set_delay(comb_len[k]);
        core.use_chn(0).comb_arr[size_t(k)].set_feedback(0.84f);
        core.use_chn(0).comb_arr[size_t(k)].set_damp(0.2f);
    }
    for (int k = 0; k < 4; ++k)
    {
        // Only the lengths are set here; the all-pass feedback keeps the value it was constructed
        // with.
        core.use_chn(0).apf_arr[size_t(k)].set_delay(apf_len[k]);
    }
    std::vector<float> buf(BLK, 0.25f);
    for (auto _ : state)
    {
        core.process_block(0, buf.data(), buf.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

} // namespace

BENCHMARK(BM_ReverbDattorro);
BENCHMARK(BM_FreeverbCore);
BENCHMARK(BM_FreeverbAllPass);
BENCHMARK(BM_DelayAllPassFrac)->Arg(0)->Arg(1);
BENCHMARK(BM_ReverbBandFilter);

#include "dsp/resample/InterpPack.h"
#include "dsp/resample/MipMapFlt.h"
#include "dsp/resample/ResamplerFlt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// 64-sample blocks; items processed = output samples, so the rate converts to ns per sample.
namespace
{

constexpr int BLK = 64;

// Argument: pitch in 1/100 octave (0 and above: 2x path with 12 taps; below: 24 taps).
void BM_ResamplerFlt(benchmark::State &state)
{
    std::vector<float> cycle(1024);
    for (int j = 0; j < 1024; ++j)
    {
        cycle[size_t(j)] = float(j) / 512 - 1; // saw
    }
    rskit::MipMapFlt spl;
    spl.init_sample(1024, 80, 80, 12, rskit::MipMapFlt::HALFBAND_COEF_ARR, rskit::MipMapFlt::HALFBAND_LEN);
    spl.fill_sample(cycle.data(), 1024);
    rskit::InterpPack pack;
    rskit::ResamplerFlt rs;
    rs.set_interp(pack);
    rs.set_sample(spl);
    rs.set_pitch(int64_t(state.range(0)) * 65536 / 100);
    std::vector<float> out(BLK);
    for (auto _ : state)
    {
        rs.interpolate_block(out.data(), BLK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BLK);
}

// Building the twelve levels of a 1024-sample cycle; items = level 0 samples.
void BM_MipMapBuild(benchmark::State &state)
{
    std::vector<float> cycle(1024, 0.5f);
    rskit::MipMapFlt spl;
    for (auto _ : state)
    {
        spl.init_sample(1024, 80, 80, 12, rskit::MipMapFlt::HALFBAND_COEF_ARR, rskit::MipMapFlt::HALFBAND_LEN);
        spl.fill_sample(cycle.data(), 1024);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}

} // namespace

BENCHMARK(BM_ResamplerFlt)->Arg(0)->Arg(330)->Arg(-150);
BENCHMARK(BM_MipMapBuild);

// Cost of one library-unit wrapper block around a spy unit (the copies, the event scan, the
// dry/wet and on/off work), in ns per 64-sample block; the same around the real vowel filter for
// comparison; and the wrappers' sizes.

#include "effects/library/MR_Distortions.h"
#include "LibraryUnitSpy.h"
#include "effects/library/MR_FilterDynamics.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace wrapper_bench
{
struct Buffers
{
    float left[64], right[64];
    float values[14][64];
    float dw[64];
    Buffers (float dryWet)
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.3f * std::sin (0.01f * (float) i);
            right[i] = -left[i];
            dw[i] = dryWet;
            for (auto& v : values)
                v[i] = 0.5f;
        }
    }
};

// Type 60's wrapper around a spy of its 14 parameters: the wrapper's own work.
using SpyColorMe = MR_ColorMeWith<LibraryUnitSpy>;

// Steady: fully on, dry/wet 1, nothing changes.
template <class Wrapper>
void BM_WrapperSteady (benchmark::State& state)
{
    Wrapper w (48000.0);
    Buffers b (1.0f);
    float* const* v = nullptr;
    (void) v;
    auto call = [&] (int64_t varies) {
        auto* p = b.values;
        w.filter_ColorMe (b.left, b.right, p[0], varies, p[1], varies, p[2], varies, p[3], varies, p[4], varies, p[5],
                          varies, p[6], varies, p[7], varies, p[8], varies, p[9], varies, p[10], varies, p[11], varies,
                          p[12], varies, p[13], varies, b.dw, 0, true, 64);
    };
    for (int k = 0; k < 10; ++k)
        call (0);
    for (auto _ : state)
    {
        call (0);
        benchmark::DoNotOptimize (b.left);
    }
    state.counters["bytes"] = (double) sizeof (Wrapper);
}
BENCHMARK_TEMPLATE (BM_WrapperSteady, SpyColorMe);
BENCHMARK_TEMPLATE (BM_WrapperSteady, MR_ColorMe);

// Fading at dry/wet 0.5 with all 14 parameters varying: 14 events per block, mix and crossfade.
template <class Wrapper>
void BM_WrapperFadingVarying (benchmark::State& state)
{
    Wrapper w (48000.0);
    Buffers b (0.5f);
    bool on = true;
    int count = 0;
    for (auto _ : state)
    {
        auto* p = b.values;
        w.filter_ColorMe (b.left, b.right, p[0], 1, p[1], 1, p[2], 1, p[3], 1, p[4], 1, p[5], 1, p[6], 1, p[7], 1, p[8],
                          1, p[9], 1, p[10], 1, p[11], 1, p[12], 1, p[13], 1, b.dw, 0, on, 64);
        benchmark::DoNotOptimize (b.left);
        // Keep the level between 0 and 1: three blocks up, three down.
        if (++count == 3)
        {
            count = 0;
            on = ! on;
        }
    }
}
BENCHMARK_TEMPLATE (BM_WrapperFadingVarying, SpyColorMe);
BENCHMARK_TEMPLATE (BM_WrapperFadingVarying, MR_ColorMe);

void BM_WrapperSizes (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sizeof (MR_MoogLpf));
    state.counters["MR_DistApf"] = (double) sizeof (MR_DistApf);
    state.counters["MR_MoogLpf"] = (double) sizeof (MR_MoogLpf);
    state.counters["MR_Cpx"] = (double) sizeof (MR_Cpx);
    state.counters["MR_HyperComb"] = (double) sizeof (MR_HyperComb);
}
BENCHMARK (BM_WrapperSizes);
} // namespace wrapper_bench

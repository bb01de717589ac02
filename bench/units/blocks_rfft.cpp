/*
 * Times real FFTs on fixed noise, with the length set either at compile time through a template or
 * at run time through a constructor. Each benchmark prepares its transform and buffers before the
 * loop, so only the transform itself is measured. An optional FFTW benchmark runs the same lengths
 * as a reference.
 */
#include "units/rfft/RealFft.h"
#include "units/rfft/RealFftTransform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#if defined(OSTREL_BENCH_FFTW)
#include <fftw3.h>
#endif

namespace
{

// The fixed seed gives each benchmark of a given length identical input.
std::vector<float> noise(long n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> v(static_cast<size_t>(n));
    for (float &x : v) { x = ud(rng); }
    return v;
}

// L is the base-2 logarithm of the length, so 10 means 1024 points.
template <int L>
void BM_RealFftTransformForward(benchmark::State &state)
{
    auto fft = std::make_unique<rfft::RealFftTransform<L>>();
    const std::vector<float> x = noise(1L << L);
    std::vector<float> f(x.size());
    for (auto _ : state)
    {
        fft->do_fft(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
    }
}

template <int L>
void BM_RealFftTransformInverse(benchmark::State &state)
{
    auto fft = std::make_unique<rfft::RealFftTransform<L>>();
    const std::vector<float> x = noise(1L << L);
    std::vector<float> f(x.size()), y(x.size());
    // The spectrum is computed once here so that the loop times the inverse alone. Note that
    // do_ifft takes its source first, while do_fft takes its destination first.
    fft->do_fft(f.data(), x.data());
    for (auto _ : state)
    {
        fft->do_ifft(f.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_RealFftRuntimeForward(benchmark::State &state)
{
    const long n = state.range(0);
    RealFft fft(n);
    const std::vector<float> x = noise(n);
    std::vector<float> f(x.size());
    for (auto _ : state)
    {
        fft.do_fft(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
    }
}

#if defined(OSTREL_BENCH_FFTW)
void BM_FftwR2c(benchmark::State &state)
{
    const int n = int(state.range(0));
    float *in = fftwf_alloc_real(size_t(n));
    fftwf_complex *out = fftwf_alloc_complex(size_t(n / 2 + 1));
    // FFTW_MEASURE runs trial transforms that overwrite both arrays, so the input must be copied
    // in after planning.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const std::vector<float> x = noise(n);
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state)
    {
        // An out-of-place real-to-complex transform preserves its input by default, so every pass
        // sees the same data.
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_FftwR2c)->Arg(1024)->Arg(4096)->Arg(131072);
#endif

} // namespace

// 2^10, 2^12 and 2^17 match the run-time lengths 1024, 4096 and 131072.
BENCHMARK_TEMPLATE(BM_RealFftTransformForward, 10);
BENCHMARK_TEMPLATE(BM_RealFftTransformForward, 12);
BENCHMARK_TEMPLATE(BM_RealFftTransformForward, 17);
BENCHMARK_TEMPLATE(BM_RealFftTransformInverse, 12);
BENCHMARK(BM_RealFftRuntimeForward)->Arg(1024)->Arg(4096)->Arg(131072);

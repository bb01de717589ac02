// Mixing kernels on 64-sample blocks: the scalar set against the SSE set, ns per sample.

#include "dsp/mix/Fpu.h"
#include "dsp/mix/Simd.h"
#include "dsp/vbase/AllocAlign.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace vad::dsp;
using AlignedVec = std::vector<float, vbase::AllocAlign<float, 16> >;

constexpr int blk_len = 64;

// Working buffers shared by the kernels of one run. Each holds 2 x 64 = 128 floats, so an
// interleaved stereo kernel can write 64 frames into one buffer. The 16-byte alignment is there
// for the SimdAlign set.
struct Bufs
{
    AlignedVec a = AlignedVec (blk_len * 2, 0.25f);
    AlignedVec b = AlignedVec (blk_len * 2, -0.5f);
    AlignedVec c = AlignedVec (blk_len * 2, 0.125f);
    AlignedVec d = AlignedVec (blk_len * 2, 0.75f);
};

// The buffers are created once per run, not per iteration, so a kernel that changes its own input
// meets the changed data next time. Passing the data pointers to DoNotOptimize and then clobbering
// memory keeps the stores from being removed.
template <class F>
void run_kernel (benchmark::State& state, F f)
{
    Bufs bf;
    for (auto _ : state)
    {
        f (bf);
        benchmark::DoNotOptimize (bf.a.data ());
        benchmark::DoNotOptimize (bf.c.data ());
        benchmark::ClobberMemory ();
    }
    // Counts 64 per iteration for two-channel kernels too, so their rate is per stereo frame. The
    // counter below uses the same 64: the library multiplies it by the iterations, divides by the
    // time and inverts the result. 1000 iterations in 6.4 us give 6.4 us / 64000 = 0.1 ns.
    state.SetItemsProcessed (state.iterations () * blk_len);
    // Seconds per sample (printed with an SI prefix, "n" for ns).
    state.counters ["per_spl"] = benchmark::Counter (double (blk_len),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Gains are given by source first, then destination. lvl (1, 0, 0, 1) passes both channels
// straight through; lvl (0.5f, 0.1f, 0.2f, 0.4f) gives left = 0.5 L + 0.2 R and right = 0.1 L +
// 0.4 R.
StereoLevel lvl (float a, float b, float c, float d)
{
    StereoLevel m;
    m.l2l = a;
    m.l2r = b;
    m.r2l = c;
    m.r2r = d;
    return m;
}

// Defines and registers one benchmark per kernel set from a single call text, so both run with
// identical arguments. The text is pasted behind each class name, so both classes need a matching
// function, and it must call the buffers bf, the lambda's parameter. Its commas sit inside
// parentheses, so the preprocessor takes it as one argument.
#define VAD_BENCH_PAIR(label, call) \
    void BM_fpu_##label (benchmark::State& s) { run_kernel (s, [] (Bufs& bf) { mix::Fpu::call; }); } \
    void BM_sse_##label (benchmark::State& s) { run_kernel (s, [] (Bufs& bf) { mix::SimdAlign::call; }); } \
    BENCHMARK (BM_fpu_##label); \
    BENCHMARK (BM_sse_##label);

// In-place kernels run on their own output again and again: their gains keep the data away
// from denormals, which would measure the processor's slow path instead of the kernel.
VAD_BENCH_PAIR (copy_1_1, copy_1_1 (bf.c.data (), bf.a.data (), blk_len))
VAD_BENCH_PAIR (copy_1_1_v, copy_1_1_v (bf.c.data (), bf.a.data (), blk_len, 0.7f))
VAD_BENCH_PAIR (copy_1_1_vlr, copy_1_1_vlr (bf.c.data (), bf.a.data (), blk_len, 0.2f, 0.9f))
VAD_BENCH_PAIR (copy_1_1_vlrauto, copy_1_1_vlrauto (bf.c.data (), bf.a.data (), blk_len, 0.2f, 0.9f))
VAD_BENCH_PAIR (copy_2_1, copy_2_1 (bf.c.data (), bf.a.data (), bf.b.data (), blk_len))
VAD_BENCH_PAIR (copy_2_2_vlrauto, copy_2_2_vlrauto (bf.c.data (), bf.d.data (), bf.a.data (), bf.b.data (), blk_len, 0.f, 1.f))
VAD_BENCH_PAIR (copy_2_2i, copy_2_2i (bf.c.data (), bf.a.data (), bf.b.data (), blk_len))
VAD_BENCH_PAIR (copy_xfade_2_1_vlrauto, copy_xfade_2_1_vlrauto (bf.c.data (), bf.a.data (), bf.b.data (), blk_len, 0.f, 1.f))
VAD_BENCH_PAIR (copy_mat_2_2_vlrauto, copy_mat_2_2_vlrauto (bf.c.data (), bf.d.data (), bf.a.data (), bf.b.data (), blk_len, lvl (1, 0, 0, 1), lvl (0.5f, 0.5f, 0.5f, 0.5f)))
VAD_BENCH_PAIR (mix_1_1, mix_1_1 (bf.c.data (), bf.a.data (), blk_len))
VAD_BENCH_PAIR (mix_1_1_v, mix_1_1_v (bf.c.data (), bf.a.data (), blk_len, 0.5f))
VAD_BENCH_PAIR (mix_1_1_vlrauto, mix_1_1_vlrauto (bf.c.data (), bf.a.data (), blk_len, 0.f, 0.5f))
VAD_BENCH_PAIR (mix_2_1, mix_2_1 (bf.c.data (), bf.a.data (), bf.b.data (), blk_len))
VAD_BENCH_PAIR (mix_2_1_vlrauto, mix_2_1_vlrauto (bf.c.data (), bf.a.data (), bf.b.data (), blk_len, 0.f, 0.5f))
VAD_BENCH_PAIR (mix_2_2_vlrauto, mix_2_2_vlrauto (bf.c.data (), bf.d.data (), bf.a.data (), bf.b.data (), blk_len, 0.f, 0.5f))
VAD_BENCH_PAIR (mix_mat_2_2_v, mix_mat_2_2_v (bf.c.data (), bf.d.data (), bf.a.data (), bf.b.data (), blk_len, lvl (0.5f, 0.1f, 0.2f, 0.4f)))
VAD_BENCH_PAIR (scale_1_v, scale_1_v (bf.c.data (), blk_len, -1.f))
VAD_BENCH_PAIR (scale_1_vlr, scale_1_vlr (bf.c.data (), blk_len, -1.f, -1.001f))
VAD_BENCH_PAIR (scale_2_vlr, scale_2_vlr (bf.c.data (), bf.d.data (), blk_len, -1.f, -1.001f))
VAD_BENCH_PAIR (clear, clear (bf.c.data (), blk_len))
VAD_BENCH_PAIR (add_sub_ip_2_2, add_sub_ip_2_2 (bf.c.data (), bf.d.data (), blk_len))

void BM_fpu_sum_square_n_1 (benchmark::State& s)
{
    // Written out by hand because the kernel takes an array of source pointers, which needs a
    // statement of its own before the call. The count of 2 must match the length of src.
    run_kernel (s, [] (Bufs& bf) { const float* src [2] = { bf.a.data (), bf.b.data () }; mix::Fpu::sum_square_n_1 (bf.c.data (), src, blk_len, 2, 0.f); });
}
void BM_sse_sum_square_n_1 (benchmark::State& s)
{
    run_kernel (s, [] (Bufs& bf) { const float* src [2] = { bf.a.data (), bf.b.data () }; mix::SimdAlign::sum_square_n_1 (bf.c.data (), src, blk_len, 2, 0.f); });
}
BENCHMARK (BM_fpu_sum_square_n_1);
BENCHMARK (BM_sse_sum_square_n_1);

} // namespace

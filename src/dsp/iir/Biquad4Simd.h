// Four biquads in the four lanes of SSE vectors: four channels, a serial cascade of four
// stages, or two stereo channels of two stages each.
#pragma once

#include <xmmintrin.h>

namespace vbase
{
// Four-lane float vector.
using Vf32 = __m128;
} // namespace vbase

namespace vad::dsp::iir
{

// Coefficients and histories of four lanes (16-byte aligned).
struct alignas(16) Biquad4SimdData
{
    // Per-lane coefficients; a0 is not used.
    float b0[4] = {1, 1, 1, 1};
    float b1[4] = {};
    float b2[4] = {};
    float a0[4] = {1, 1, 1, 1};
    float a1[4] = {};
    float a2[4] = {};
    // Input and output histories; mem_pos indexes the newest.
    float mem_x[2][4] = {};
    float mem_y[2][4] = {};
    int mem_pos = 0;

    // Sets the coefficients of one lane.
    void set_lane(int lane, float nb0, float nb1, float nb2, float na1, float na2)
    {
        b0[lane] = nb0; b1[lane] = nb1; b2[lane] = nb2; a1[lane] = na1; a2[lane] = na2;
    }
    // Zeroes the histories and the history position.
    void clear_buffers()
    {
        for (int k = 0; k < 4; ++k)
        {
            mem_x[0][k] = mem_x[1][k] = mem_y[0][k] = mem_y[1][k] = 0;
        }
        mem_pos = 0;
    }
};

// Loads and stores single samples lane by lane from plain buffers.
struct Biquad4Simd_LoaderMulti
{
};

// Constant coefficients during a call: the coefficient-step arguments are ignored.
template <class LD>
struct Biquad4Simd_StepOff
{
    using Loader = LD;
};

// Processing routines on one record.
template <class VS>
class Biquad4Simd_Proc
{
public:
    // Serial cascade lane 0 -> 3 with 4 samples of latency (skewed pipeline).
    static void process_block_serial_latency(Biquad4SimdData &data, float *dst, const float *src,
                                             int nbr_spl, const vbase::Vf32 *step_b = nullptr,
                                             const vbase::Vf32 *step_a = nullptr);
    // Drains the skewed pipeline into dst[0..3] and leaves the record aligned.
    static void process_block_serial_immediate_post(Biquad4SimdData &data, float *dst,
                                                    const vbase::Vf32 *step_b = nullptr,
                                                    const vbase::Vf32 *step_a = nullptr);
    // Feeds src[0..3] into the skewed pipeline from an aligned record.
    static void process_block_serial_immediate_pre(Biquad4SimdData &data, const float *src);
    // Two interleaved stereo channels through two stages each, 1 sample of latency.
    static void process_block_2x2_latency(Biquad4SimdData &data, float *dst, const float *src,
                                          int nbr_spl, const vbase::Vf32 *step_b = nullptr,
                                          const vbase::Vf32 *step_a = nullptr);
    // Four independent lanes: sample i of lane k at src[4 i + k].
    static void process_block_parallel(Biquad4SimdData &data, float *dst, const float *src, int nbr_spl);
    // Serial cascade without latency, sample by sample.
    static float process_sample_serial_immediate(Biquad4SimdData &data, float x);
};

using Biquad4SimdProcStd = Biquad4Simd_Proc<Biquad4Simd_StepOff<Biquad4Simd_LoaderMulti>>;

// One four-lane biquad record with the aligned (immediate) serial form and the parallel form.
class Biquad4Simd
{
public:
    // The record (coefficients and histories).
    Biquad4SimdData data;

    // Sets the coefficients of one lane.
    void set_z_eq_one(int lane, const float b[3], const float a[3])
    {
        data.set_lane(lane, b[0], b[1], b[2], a[1], a[2]);
    }
    // Zeroes the histories.
    void clear_buffers() { data.clear_buffers(); }
    // Serial cascade lane 0 -> 3 without latency; dst may equal src.
    void process_block_serial_immediate(float *dst, const float *src, int nbr_spl);
    // Two records' cascades side by side, each as process_block_serial_immediate gives it: the
    // two chains of recursions overlap.
    static void process_block_serial_immediate_dual(Biquad4Simd &a, float *dst_a, const float *src_a,
                                                    Biquad4Simd &b, float *dst_b, const float *src_b,
                                                    int nbr_spl);
    // Feeds src[0..3] into the skewed pipeline.
    void process_block_serial_immediate_pre(const float *src)
    {
        Biquad4SimdProcStd::process_block_serial_immediate_pre(data, src);
    }
    // Four channels interleaved (frame i = src[4i .. 4i+3]) through one lane each.
    void process_block_parallel(float *dst, const float *src, int nbr_spl)
    {
        Biquad4SimdProcStd::process_block_parallel(data, dst, src, nbr_spl);
    }
};

} // namespace vad::dsp::iir

#include "dsp/iir/Biquad4Simd.hpp"

// Inline processing routines of Biquad4Simd_Proc.
#pragma once

namespace vad::dsp::iir
{

namespace biquad4_detail
{

struct Regs
{
    __m128 b0, b1, b2, a1, a2;
    __m128 x1, x2, y1, y2; // newest and older history

    explicit Regs(const Biquad4SimdData &d)
        : b0(_mm_load_ps(d.b0)), b1(_mm_load_ps(d.b1)), b2(_mm_load_ps(d.b2)),
          a1(_mm_load_ps(d.a1)), a2(_mm_load_ps(d.a2)),
          x1(_mm_load_ps(d.mem_x[d.mem_pos])), x2(_mm_load_ps(d.mem_x[1 - d.mem_pos])),
          y1(_mm_load_ps(d.mem_y[d.mem_pos])), y2(_mm_load_ps(d.mem_y[1 - d.mem_pos]))
    {
    }

    __m128 step(__m128 x)
    {
        const __m128 fwd = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2));
        const __m128 fb = _mm_add_ps(_mm_mul_ps(a1, y1), _mm_mul_ps(a2, y2));
        const __m128 y = _mm_sub_ps(fwd, fb);
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
        return y;
    }

    // Writes the histories back; nbr_steps toggles the history position that many times.
    void store(Biquad4SimdData &d, int nbr_steps) const
    {
        d.mem_pos = (d.mem_pos + nbr_steps) & 1;
        _mm_store_ps(d.mem_x[d.mem_pos], x1);
        _mm_store_ps(d.mem_x[1 - d.mem_pos], x2);
        _mm_store_ps(d.mem_y[d.mem_pos], y1);
        _mm_store_ps(d.mem_y[1 - d.mem_pos], y2);
    }
};

// Scalar step of one lane on the record, with the lane's own newest/older history given.
inline float lane_step(const Biquad4SimdData &d, int k, float x, float h[4])
{
    // h = {x1, x2, y1, y2}
    const float y = d.b0[k] * x + d.b1[k] * h[0] + d.b2[k] * h[1] - (d.a1[k] * h[2] + d.a2[k] * h[3]);
    h[1] = h[0]; h[0] = x;
    h[3] = h[2]; h[2] = y;
    return y;
}

inline void load_lane_hist(const Biquad4SimdData &d, int k, float h[4])
{
    const int p = d.mem_pos;
    h[0] = d.mem_x[p][k]; h[1] = d.mem_x[1 - p][k];
    h[2] = d.mem_y[p][k]; h[3] = d.mem_y[1 - p][k];
}

inline void store_lane_hist(Biquad4SimdData &d, int k, const float h[4])
{
    const int p = d.mem_pos;
    d.mem_x[p][k] = h[0]; d.mem_x[1 - p][k] = h[1];
    d.mem_y[p][k] = h[2]; d.mem_y[1 - p][k] = h[3];
}

} // namespace biquad4_detail

template <class VS>
void Biquad4Simd_Proc<VS>::process_block_serial_latency(Biquad4SimdData &data, float *dst,
                                                        const float *src, int nbr_spl,
                                                        const vbase::Vf32 *, const vbase::Vf32 *)
{
    biquad4_detail::Regs r(data);
    for (int i = 0; i < nbr_spl; ++i)
    {
        // Lane inputs: (new input, previous outputs of lanes 0, 1, 2); output: previous lane 3.
        const __m128 prev = r.y1;
        _mm_store_ss(dst + i, _mm_shuffle_ps(prev, prev, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(prev), 4));
        r.step(_mm_move_ss(shifted, _mm_load_ss(src + i)));
    }
    r.store(data, nbr_spl);
}

template <class VS>
void Biquad4Simd_Proc<VS>::process_block_serial_immediate_pre(Biquad4SimdData &data, const float *src)
{
    using namespace biquad4_detail;
    // From the aligned form, lane k must be 3 - k samples ahead of lane 3 (lane 3 has
    // done sample 0 = none yet, lane 0 samples 0..3): lane k runs samples 0..3-k.
    float h[4][4];
    for (int k = 0; k < 4; ++k)
    {
        load_lane_hist(data, k, h[k]);
    }
    for (int s = 0; s < 4; ++s)
    {
        float v = src[s];
        for (int k = 0; k + s < 4; ++k)
        {
            v = lane_step(data, k, v, h[k]);
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        store_lane_hist(data, k, h[k]);
    }
}

template <class VS>
void Biquad4Simd_Proc<VS>::process_block_serial_immediate_post(Biquad4SimdData &data, float *dst,
                                                               const vbase::Vf32 *, const vbase::Vf32 *)
{
    using namespace biquad4_detail;
    // In the skewed form lane k is k samples behind lane 0; the missing inputs of lane k
    // are the newest outputs of lane k-1 that lane k has not processed yet.
    float h[4][4];
    for (int k = 0; k < 4; ++k)
    {
        load_lane_hist(data, k, h[k]);
    }
    dst[0] = h[3][2];
    const float l1_old = h[1][2];
    const float l2_old = h[2][2];
    const float o1_a = lane_step(data, 1, h[0][2], h[1]);
    const float o2_a = lane_step(data, 2, l1_old, h[2]);
    const float o2_b = lane_step(data, 2, o1_a, h[2]);
    dst[1] = lane_step(data, 3, l2_old, h[3]);
    dst[2] = lane_step(data, 3, o2_a, h[3]);
    dst[3] = lane_step(data, 3, o2_b, h[3]);
    for (int k = 0; k < 4; ++k)
    {
        store_lane_hist(data, k, h[k]);
    }
}

template <class VS>
void Biquad4Simd_Proc<VS>::process_block_2x2_latency(Biquad4SimdData &data, float *dst,
                                                     const float *src, int nbr_spl,
                                                     const vbase::Vf32 *, const vbase::Vf32 *)
{
    biquad4_detail::Regs r(data);
    for (int i = 0; i < nbr_spl; ++i)
    {
        // Lanes 0, 1: new left and right; lanes 2, 3: previous outputs of lanes 0 and 1.
        const __m128 in = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(src + 2 * i)));
        const __m128 x = _mm_movelh_ps(in, r.y1);
        const __m128 y = r.step(x);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(dst + 2 * i), y);
    }
    r.store(data, nbr_spl);
}

template <class VS>
void Biquad4Simd_Proc<VS>::process_block_parallel(Biquad4SimdData &data, float *dst, const float *src,
                                                  int nbr_spl)
{
    biquad4_detail::Regs r(data);
    for (int i = 0; i < nbr_spl; ++i)
    {
        _mm_storeu_ps(dst + 4 * i, r.step(_mm_loadu_ps(src + 4 * i)));
    }
    r.store(data, nbr_spl);
}

template <class VS>
float Biquad4Simd_Proc<VS>::process_sample_serial_immediate(Biquad4SimdData &data, float x)
{
    using namespace biquad4_detail;
    for (int k = 0; k < 4; ++k)
    {
        float h[4];
        load_lane_hist(data, k, h);
        x = lane_step(data, k, x, h);
        // Write back with the position toggled once for the whole record below.
        const int p = 1 - data.mem_pos;
        data.mem_x[p][k] = h[0]; data.mem_x[1 - p][k] = h[1];
        data.mem_y[p][k] = h[2]; data.mem_y[1 - p][k] = h[3];
    }
    data.mem_pos = 1 - data.mem_pos;
    return x;
}

} // namespace vad::dsp::iir

// Two channels' Biquads (the same or different coefficients) run side by side in lanes 0 and 1
// of SSE registers, with the operations of Biquad::process_block per lane, so each channel
// gets the one-channel result bit for bit in about the time of one.
#pragma once

#include "dsp/iir/Biquad.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vad::dsp::iir
{

namespace biquad_lanes_detail
{

inline __m128 pair_of(float v0, float v1) noexcept { return _mm_setr_ps(v0, v1, 0.0f, 0.0f); }
inline float lane_1(__m128 v) noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }

// Coefficients and histories of two filters in lanes; loops call step() per sample.
class Pair
{
public:
    Pair(const Biquad& f0, const Biquad& f1) noexcept
        : _b0(pair_of(f0.b0, f1.b0)), _b1(pair_of(f0.b1, f1.b1)), _b2(pair_of(f0.b2, f1.b2)),
          _a1(pair_of(f0.a1, f1.a1)), _a2(pair_of(f0.a2, f1.a2)),
          _x1(pair_of(f0.mem_x[f0.mem_pos], f1.mem_x[f1.mem_pos])),
          _x2(pair_of(f0.mem_x[1 - f0.mem_pos], f1.mem_x[1 - f1.mem_pos])),
          _y1(pair_of(f0.mem_y[f0.mem_pos], f1.mem_y[f1.mem_pos])),
          _y2(pair_of(f0.mem_y[1 - f0.mem_pos], f1.mem_y[1 - f1.mem_pos]))
    {
    }
    // y = b0 x + b1 x1 + b2 x2 - (a1 y1 + a2 y2), in that order.
    __m128 step(__m128 x) noexcept
    {
        const __m128 ff = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_b0, x), _mm_mul_ps(_b1, _x1)), _mm_mul_ps(_b2, _x2));
        const __m128 y = _mm_sub_ps(ff, _mm_add_ps(_mm_mul_ps(_a1, _y1), _mm_mul_ps(_a2, _y2)));
        _x2 = _x1;
        _x1 = x;
        _y2 = _y1;
        _y1 = y;
        return y;
    }
    // The histories back into the filters (history position 0, as process_block leaves them);
    // with nbr_chn 1 the second filter keeps its own.
    void store(Biquad& f0, Biquad& f1, int nbr_chn) const noexcept
    {
        f0.mem_x[0] = _mm_cvtss_f32(_x1);
        f0.mem_x[1] = _mm_cvtss_f32(_x2);
        f0.mem_y[0] = _mm_cvtss_f32(_y1);
        f0.mem_y[1] = _mm_cvtss_f32(_y2);
        f0.mem_pos = 0;
        if (nbr_chn > 1)
        {
            f1.mem_x[0] = lane_1(_x1);
            f1.mem_x[1] = lane_1(_x2);
            f1.mem_y[0] = lane_1(_y1);
            f1.mem_y[1] = lane_1(_y2);
            f1.mem_pos = 0;
        }
    }

private:
    __m128 _b0, _b1, _b2, _a1, _a2;
    __m128 _x1, _x2, _y1, _y2;
};

} // namespace biquad_lanes_detail

/// f0 and f1 on nbr_frames interleaved frames in place (frame k: buf [2 k] channel 0, buf [2 k + 1]
/// channel 1); with nbr_chn 1, f1 keeps its state.
inline void process_biquad_frames(Biquad& f0, Biquad& f1, float* buf, int nbr_frames, int nbr_chn) noexcept
{
    biquad_lanes_detail::Pair p(f0, f1);
    for (int k = 0; k < nbr_frames; ++k)
    {
        double* d = reinterpret_cast<double*>(buf + 2 * k);
        const __m128 y = p.step(_mm_castpd_ps(_mm_load_sd(d)));
        _mm_store_sd(d, _mm_castps_pd(y));
    }
    p.store(f0, f1, nbr_chn);
}

/// Histories of two Biquads kept in double, channel 0 in [0] and channel 1 in [1]. A float
/// history is enough for most filters, but one whose poles lie very close to z = 1 (a high-pass
/// of a few tens of hertz at 4x) multiplies each sample's rounding by 1 / |A(1)| (about 10^5 at
/// 40 Hz and 176.4 kHz): a low-frequency wander some 80 dB below the signal, which a following
/// waveshaper turns into sidebands of its harmonics.
struct BiquadPairWideState
{
    double x1[2] = { 0, 0 }, x2[2] = { 0, 0 }, y1[2] = { 0, 0 }, y2[2] = { 0, 0 };
    void clear_buffers() noexcept { *this = BiquadPairWideState(); }
};

/// The coefficients of f0 and f1 on nbr_frames interleaved frames in place (as
/// process_biquad_frames), computed in double with the histories of st; with nbr_chn 1 the
/// history of channel 1 stays as it was.
inline void process_biquad_frames_wide(const Biquad& f0, const Biquad& f1, BiquadPairWideState& st, float* buf,
                                       int nbr_frames, int nbr_chn) noexcept
{
    const __m128d b0 = _mm_setr_pd(f0.b0, f1.b0);
    const __m128d b1 = _mm_setr_pd(f0.b1, f1.b1);
    const __m128d b2 = _mm_setr_pd(f0.b2, f1.b2);
    const __m128d a1 = _mm_setr_pd(f0.a1, f1.a1);
    const __m128d a2 = _mm_setr_pd(f0.a2, f1.a2);
    __m128d x1 = _mm_loadu_pd(st.x1), x2 = _mm_loadu_pd(st.x2);
    __m128d y1 = _mm_loadu_pd(st.y1), y2 = _mm_loadu_pd(st.y2);
    const BiquadPairWideState old = st;
    for (int k = 0; k < nbr_frames; ++k)
    {
        double* d = reinterpret_cast<double*>(buf + 2 * k);
        const __m128d x = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(d)));
        const __m128d ff = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1)), _mm_mul_pd(b2, x2));
        const __m128d y = _mm_sub_pd(ff, _mm_add_pd(_mm_mul_pd(a1, y1), _mm_mul_pd(a2, y2)));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        _mm_store_sd(d, _mm_castps_pd(_mm_cvtpd_ps(y)));
    }
    _mm_storeu_pd(st.x1, x1);
    _mm_storeu_pd(st.x2, x2);
    _mm_storeu_pd(st.y1, y1);
    _mm_storeu_pd(st.y2, y2);
    if (nbr_chn < 2)
    {
        st.x1[1] = old.x1[1];
        st.x2[1] = old.x2[1];
        st.y1[1] = old.y1[1];
        st.y2[1] = old.y2[1];
    }
}

/// f0 from src0 to dst0 and f1 from src1 to dst1, n samples each (a destination may be its
/// source); nbr_chn 1 runs f0 alone, through Biquad::process_block.
inline void process_biquad_pair(Biquad& f0, Biquad& f1, float* dst0, const float* src0, float* dst1,
                                const float* src1, int n, int nbr_chn) noexcept
{
    if (nbr_chn < 2)
    {
        f0.process_block(dst0, src0, n);
        return;
    }
    biquad_lanes_detail::Pair p(f0, f1);
    for (int i = 0; i < n; ++i)
    {
        const __m128 y = p.step(biquad_lanes_detail::pair_of(src0[i], src1[i]));
        dst0[i] = _mm_cvtss_f32(y);
        dst1[i] = biquad_lanes_detail::lane_1(y);
    }
    p.store(f0, f1, 2);
}

} // namespace vad::dsp::iir

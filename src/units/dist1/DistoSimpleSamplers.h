// The simple distortion's 4x up- and down-samplers for both channels in one pass: the two
// channels run in lanes 0 and 1 of SSE vectors through the same polyphase half-band stages as
// vad::dsp::iir::Upsampler4xSimd / Downsampler4xSimd<3, 8>, with the same operations per lane,
// so each channel's result is the one-channel samplers' result bit for bit.
#pragma once

#include <emmintrin.h>

namespace vad
{
namespace pi
{
namespace dist1
{

namespace disto_simple_samplers_detail
{

// One 2x stage on two lanes: path 0 the even-indexed coefficients, path 1 the odd-indexed
// ones (an odd count leaves path 1 a section short: a pass-through).
template <int NC> class Stage2x2
{
public:
    static constexpr int NC0 = (NC + 1) / 2;
    static constexpr int NC1 = NC / 2;

    void set_coefs (const double coef_arr[])
    {
        for (int i = 0; i < NC; ++i)
        {
            const __m128 c = _mm_set1_ps (float (coef_arr[i]));
            if ((i & 1) == 0)
            {
                c0[i / 2] = c;
            }
            else
            {
                c1[i / 2] = c;
            }
        }
    }
    void clear_buffers()
    {
        for (int k = 0; k < NC0; ++k)
        {
            x0[k] = _mm_setzero_ps();
            y0[k] = _mm_setzero_ps();
        }
        for (int k = 0; k < NC1; ++k)
        {
            x1[k] = _mm_setzero_ps();
            y1[k] = _mm_setzero_ps();
        }
    }
    // Sections y = (x - y1) a + x1 along a path.
    static __m128 run (__m128 x, const __m128* c, __m128* xm, __m128* ym, int n)
    {
        for (int k = 0; k < n; ++k)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x, ym[k]), c[k]), xm[k]);
            xm[k] = x;
            ym[k] = y;
            x = y;
        }
        return x;
    }
    // Up: one input gives the two output samples in time order.
    void process_up (__m128 x, __m128& out_a, __m128& out_b)
    {
        out_a = run (x, c0, x0, y0, NC0);
        out_b = run (x, c1, x1, y1, NC1);
    }
    // Down: the input pair (xa, xb) gives one output sample.
    __m128 process_down (__m128 xa, __m128 xb)
    {
        const __m128 p0 = run (xb, c0, x0, y0, NC0);
        const __m128 p1 = run (xa, c1, x1, y1, NC1);
        return _mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (p0, p1));
    }

private:
    __m128 c0[NC0] = {};
    __m128 c1[NC1 > 0 ? NC1 : 1] = {};
    __m128 x0[NC0] = {};
    __m128 y0[NC0] = {};
    __m128 x1[NC1 > 0 ? NC1 : 1] = {};
    __m128 y1[NC1 > 0 ? NC1 : 1] = {};
};

// Two floats (one frame of both channels) in lanes 0 and 1.
inline __m128 load_frame (const float* p)
{
    return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
}
inline void store_frame (float* p, __m128 v)
{
    _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v));
}

} // namespace disto_simple_samplers_detail

// 4x up-sampler of two channels: 3 coefficients for 2x -> 4x, 8 for 1x -> 2x.
class alignas (16) DistoSimpleUpsampler2
{
public:
    // Stores both coefficient sets (as float).
    void set_coefs (const double coef_42[3], const double coef_21[8])
    {
        s42.set_coefs (coef_42);
        s21.set_coefs (coef_21);
    }
    // Zeroes the states; the coefficients stay.
    void clear_buffers()
    {
        s42.clear_buffers();
        s21.clear_buffers();
    }
    // n samples of src0 and src1 (src1 may be null: a silent second lane) into 4 n frames of
    // dst: dst [2 k] channel 0, dst [2 k + 1] channel 1.
    void process_block (float* dst, const float* src0, const float* src1, int n)
    {
        using namespace disto_simple_samplers_detail;
        for (int i = 0; i < n; ++i)
        {
            const __m128 x = _mm_setr_ps (src0[i], (src1 != nullptr) ? src1[i] : 0.0f, 0.0f, 0.0f);
            __m128 a, b, o0, o1, o2, o3;
            s21.process_up (x, a, b);
            s42.process_up (a, o0, o1);
            s42.process_up (b, o2, o3);
            float* d = dst + 8 * i;
            store_frame (d, o0);
            store_frame (d + 2, o1);
            store_frame (d + 4, o2);
            store_frame (d + 6, o3);
        }
    }

private:
    disto_simple_samplers_detail::Stage2x2<3> s42;
    disto_simple_samplers_detail::Stage2x2<8> s21;
};

// 4x down-sampler of two channels, the match of DistoSimpleUpsampler2.
class alignas (16) DistoSimpleDownsampler2
{
public:
    // Stores both coefficient sets (as float).
    void set_coefs (const double coef_42[3], const double coef_21[8])
    {
        s42.set_coefs (coef_42);
        s21.set_coefs (coef_21);
    }
    // Zeroes the states; the coefficients stay.
    void clear_buffers()
    {
        s42.clear_buffers();
        s21.clear_buffers();
    }
    // 4 n frames of src (as written by the up-sampler) into n samples of dst0 and dst1 (dst1
    // may be null: lane 1 is dropped).
    void process_block (float* dst0, float* dst1, const float* src, int n)
    {
        using namespace disto_simple_samplers_detail;
        for (int i = 0; i < n; ++i)
        {
            const float* s = src + 8 * i;
            const __m128 a = s42.process_down (load_frame (s), load_frame (s + 2));
            const __m128 b = s42.process_down (load_frame (s + 4), load_frame (s + 6));
            const __m128 y = s21.process_down (a, b);
            dst0[i] = _mm_cvtss_f32 (y);
            if (dst1 != nullptr)
            {
                dst1[i] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
            }
        }
    }

private:
    disto_simple_samplers_detail::Stage2x2<3> s42;
    disto_simple_samplers_detail::Stage2x2<8> s21;
};

} // namespace dist1
} // namespace pi
} // namespace vad

/*
 * Processes float buffers four samples at a time with SSE and finishes the samples left over with
 * scalar code. Most kernels hand a pair of lambdas, one for a vector and one for a single sample,
 * to run_cst when the factor is constant or to run_ramp when it moves over the block. The vlrauto
 * kernels choose between the two by comparing the start and end values. Vector loads and stores
 * are the aligned kind, so each buffer they touch must start on a 16-byte boundary. Everything
 * below the first include is compiled only when VAD_MIX_SIMD_AVAILABLE is defined.
 */
#include "dsp/mix/Simd.h"

#if defined (VAD_MIX_SIMD_AVAILABLE)

#include "dsp/mix/Fpu.h"
#include "dsp/vbase/ToolsSimd.h"

#include <xmmintrin.h>

#include <cstring>

namespace vad
{
namespace dsp
{
namespace mix
{

namespace
{

using S = SimdAlign;

// Independent samples: four vectors per turn, then single vectors, then scalar samples.
template <class OPV, class OPS>
inline void run_cst (int len, OPV opv, OPS ops) noexcept
{
    // One index runs through all three loops, so each picks up where the previous one stopped.
    // With len = 23 the first handles samples 0 to 15, the second 16 to 19 and the last 20 to 22;
    // with len = 0 none of them runs.
    int i = 0;
    for (; i + 16 <= len; i += 16)
    {
        opv (i);
        opv (i + 4);
        opv (i + 8);
        opv (i + 12);
    }
    for (; i + 4 <= len; i += 4)
    {
        opv (i);
    }
    for (; i < len; ++i)
    {
        ops (i);
    }
}

// Four-sample step factor: 4 / len from the table for blocks up to 1024 samples.
inline float get_q (int len) noexcept
{
    // The length itself is the index, so the table needs entries 0 to 1024 inclusive. Entry 0 is
    // read for an empty block, but the steps computed from it are then never applied to a sample.
    return (len <= 1024) ? vbase::ToolsSimd::_inv_table_4 [size_t (len)] : 4.0f / float (len);
}

// Ramp of one value: lanes at beg + k step, all advancing by the four-sample step; the
// len mod 4 samples left restart from the lane-0 gain towards end.
template <class OPV, class OPS>
inline void run_ramp (int len, float beg, float end, float q, OPV opv, OPS ops) noexcept
{
    // Worked case: beg = 0, end = 6, len = 6 gives q = 4 / 6, step4 = 4 and step = 1. The vector
    // turn uses gains 0, 1, 2, 3, then the two samples left use 4 and 5, one step short of end.
    const float step4 = (end - beg) * q;
    const float step = step4 * 0.25f;
    // _mm_set_ps takes the highest lane first, so beg, written last, lands in lane 0 and goes with
    // the lowest sample index.
    __m128 g = _mm_set_ps (beg + 3 * step, beg + 2 * step, beg + step, beg);
    const __m128 s4 = _mm_set1_ps (step4);
    // Clearing the two low bits rounds down to a multiple of four: 10 becomes 8. A block shorter
    // than four samples skips the vector loop and ramps in scalar code from beg.
    const int len4 = len & ~3;
    for (int i = 0; i < len4; i += 4)
    {
        opv (i, g);
        // The gain moves on after the samples are written, so the first vector starts exactly at
        // beg and lane 0 ends up holding the gain of the next sample.
        g = _mm_add_ps (g, s4);
    }
    const int rem = len - len4;
    if (rem > 0)
    {
        float gs = _mm_cvtss_f32 (g);
        // Dividing the distance still to go by the samples left also absorbs rounding gathered by
        // the repeated additions. The rem > 0 test keeps this from dividing by zero.
        const float step_r = (end - gs) / float (rem);
        for (int i = len4; i < len; ++i)
        {
            ops (i, gs);
            gs += step_r;
        }
    }
}

inline void clear_buf (float* data, int len) noexcept
{
    // The C library's memset stores with the widest registers the processor has (it beat
    // blocks of four 16-byte stores on 64-sample blocks); all-zero bits are +0.0f.
    std::memset (data, 0, sizeof (float) * size_t (len));
}

} // namespace

// Scale

void S::scale_1_v (float* data, int len, float g) noexcept
{
    // A zero gain overwrites the buffer without reading it, so NaN or infinite samples become 0
    // too, which a multiplication would not do.
    if (g == 0)
    {
        clear_buf (data, len);
        return;
    }
    // Unity gain leaves the buffer untouched; at this point it already holds the result.
    if (g == 1)
    {
        return;
    }
    const __m128 gv = _mm_set1_ps (g);
    run_cst (len, [=] (int i) { _mm_store_ps (data + i, _mm_mul_ps (_mm_load_ps (data + i), gv)); },
             [=] (int i) { data [i] *= g; });
}

void S::scale_1_vlr (float* data, int len, float g_beg, float g_end) noexcept
{
    // This path has no shortcuts for gains of 0 or 1, since the gain differs from sample to
    // sample.
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) { _mm_store_ps (data + i, _mm_mul_ps (_mm_load_ps (data + i), g)); },
              [=] (int i, float g) { data [i] *= g; });
}

void S::scale_1_vlrauto (float* data, int len, float g_beg, float g_end) noexcept
{
    // The comparison is exact: gains that differ in the last bit take the ramp. Equal gains also
    // gain the 0 and 1 shortcuts of scale_1_v.
    if (g_beg == g_end)
        scale_1_v (data, len, g_beg);
    else
        scale_1_vlr (data, len, g_beg, g_end);
}

void S::scale_2_v (float* data0, float* data1, int len, float g) noexcept
{
    if (g == 0)
    {
        clear_buf (data0, len);
        clear_buf (data1, len);
        return;
    }
    if (g == 1)
    {
        return;
    }
    const __m128 gv = _mm_set1_ps (g);
    // Both buffers advance in the same pass under one gain, so they need the same length and must
    // be two separate buffers; passing one twice would apply the gain twice.
    run_cst (len, [=] (int i) {
                 _mm_store_ps (data0 + i, _mm_mul_ps (_mm_load_ps (data0 + i), gv));
                 _mm_store_ps (data1 + i, _mm_mul_ps (_mm_load_ps (data1 + i), gv)); },
             [=] (int i) { data0 [i] *= g; data1 [i] *= g; });
}

void S::scale_2_vlr (float* data0, float* data1, int len, float g_beg, float g_end) noexcept
{
    // One gain vector drives both buffers, so sample i of each gets the same gain throughout the
    // ramp.
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) {
                  _mm_store_ps (data0 + i, _mm_mul_ps (_mm_load_ps (data0 + i), g));
                  _mm_store_ps (data1 + i, _mm_mul_ps (_mm_load_ps (data1 + i), g)); },
              [=] (int i, float g) { data0 [i] *= g; data1 [i] *= g; });
}

// Copy

void S::copy_1_1 (float* dst, const float* src, int len) noexcept
{
    // Copies forward with a load before each store, so dst may equal src. A dst that starts a
    // little after src would overwrite samples not yet read.
    run_cst (len, [=] (int i) { _mm_store_ps (dst + i, _mm_load_ps (src + i)); },
             [=] (int i) { dst [i] = src [i]; });
}

void S::copy_1_1_v (float* dst, const float* src, int len, float g) noexcept
{
    // A zero gain still has to write dst, because the old content must go; src is not read in that
    // case.
    if (g == 0)
    {
        clear_buf (dst, len);
        return;
    }
    if (g == 1)
    {
        copy_1_1 (dst, src, len);
        return;
    }
    const __m128 gv = _mm_set1_ps (g);
    run_cst (len, [=] (int i) { _mm_store_ps (dst + i, _mm_mul_ps (_mm_load_ps (src + i), gv)); },
             [=] (int i) { dst [i] = src [i] * g; });
}

void S::copy_1_1_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) { _mm_store_ps (dst + i, _mm_mul_ps (_mm_load_ps (src + i), g)); },
              [=] (int i, float g) { dst [i] = src [i] * g; });
}

void S::copy_1_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    // With equal gains copy_1_1_v may end as a clear or a plain copy; otherwise each sample is
    // multiplied by its own gain.
    if (g_beg == g_end)
        copy_1_1_v (dst, src, len, g_beg);
    else
        copy_1_1_vlr (dst, src, len, g_beg, g_end);
}

void S::copy_2_1 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    run_cst (len, [=] (int i) { _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (src0 + i), _mm_load_ps (src1 + i))); },
             [=] (int i) { dst [i] = src0 [i] + src1 [i]; });
}

void S::copy_2_2_vlrauto (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    // Equal gains process the channels one after the other, so dst0 is complete before src1 is
    // read. dst0 must therefore not be src1, or the second channel would receive the first one's
    // output. The ramp below has the same limit, as it stores dst0 before loading src1.
    if (g_beg == g_end)
    {
        copy_1_1_v (dst0, src0, len, g_beg);
        copy_1_1_v (dst1, src1, len, g_beg);
        return;
    }
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) {
                  _mm_store_ps (dst0 + i, _mm_mul_ps (_mm_load_ps (src0 + i), g));
                  _mm_store_ps (dst1 + i, _mm_mul_ps (_mm_load_ps (src1 + i), g)); },
              [=] (int i, float g) { dst0 [i] = src0 [i] * g; dst1 [i] = src1 [i] * g; });
}

void S::copy_xfade_2_1_vlrauto (float* dst, const float* src0, const float* src1, int len, float x_beg, float x_end) noexcept
{
    // Computes a + (b - a) * x with a from src0 and b from src1: a = 2, b = 6 and x = 0.25 give 3.
    // So x = 0 selects src0 and x = 1 selects src1, up to rounding. Both sources are read before
    // the store, so dst may be either of them.
    auto opv = [=] (int i, __m128 x) {
        const __m128 a = _mm_load_ps (src0 + i);
        _mm_store_ps (dst + i, _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (src1 + i), a), x)));
    };
    auto ops = [=] (int i, float x) { const float a = src0 [i]; dst [i] = a + (src1 [i] - a) * x; };
    // A constant position reuses the ramp's two lambdas with a fixed x, so both paths share one
    // formula.
    if (x_beg == x_end)
    {
        const __m128 xv = _mm_set1_ps (x_beg);
        run_cst (len, [=] (int i) { opv (i, xv); }, [=] (int i) { ops (i, x_beg); });
        return;
    }
    run_ramp (len, x_beg, x_end, get_q (len), opv, ops);
}

void S::copy_mat_2_2_vlrauto (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m_beg, const StereoLevel& m_end) noexcept
{
    // When the matrices compare equal the coefficients stay fixed and each is broadcast to four
    // lanes; otherwise four independent ramps run.
    if (m_beg == m_end)
    {
        const __m128 ll = _mm_set1_ps (m_beg.l2l);
        const __m128 lr = _mm_set1_ps (m_beg.l2r);
        const __m128 rl = _mm_set1_ps (m_beg.r2l);
        const __m128 rr = _mm_set1_ps (m_beg.r2r);
        const StereoLevel m = m_beg;
        run_cst (len, [=] (int i) {
                     // Both inputs are loaded before either output is stored. That lets dst_l be
                     // src_l and dst_r be src_r, since the right output still needs the original
                     // left sample.
                     const __m128 l = _mm_load_ps (src_l + i);
                     const __m128 r = _mm_load_ps (src_r + i);
                     _mm_store_ps (dst_l + i, _mm_add_ps (_mm_mul_ps (l, ll), _mm_mul_ps (r, rl)));
                     _mm_store_ps (dst_r + i, _mm_add_ps (_mm_mul_ps (l, lr), _mm_mul_ps (r, rr))); },
                 [=] (int i) {
                     const float l = src_l [i];
                     const float r = src_r [i];
                     dst_l [i] = l * m.l2l + r * m.r2l;
                     dst_r [i] = l * m.l2r + r * m.r2r; });
        return;
    }
    // This kernel always divides 4 by the length.
    const float q = 4.0f / float (len);
    // Sets up one coefficient's ramp and returns its four lanes and step through the references.
    // With b = 0, e = 1 and len = 8, q is 0.5, so the lanes start at 0, 0.125, 0.25, 0.375 and
    // each then advances by 0.5.
    auto lanes = [q] (float b, float e, __m128& g, __m128& s4) {
        const float step4 = (e - b) * q;
        const float step = step4 * 0.25f;
        g = _mm_set_ps (b + 3 * step, b + 2 * step, b + step, b);
        s4 = _mm_set1_ps (step4);
    };
    __m128 g_ll;
    __m128 g_lr;
    __m128 g_rl;
    __m128 g_rr;
    __m128 s_ll;
    __m128 s_lr;
    __m128 s_rl;
    __m128 s_rr;
    lanes (m_beg.l2l, m_end.l2l, g_ll, s_ll);
    lanes (m_beg.l2r, m_end.l2r, g_lr, s_lr);
    lanes (m_beg.r2l, m_end.r2l, g_rl, s_rl);
    lanes (m_beg.r2r, m_end.r2r, g_rr, s_rr);
    const int len4 = len & ~3;
    // All four gains advance once per vector, after both outputs are written, so the two outputs
    // of a sample use coefficients from the same point of the ramp.
    for (int i = 0; i < len4; i += 4)
    {
        const __m128 l = _mm_load_ps (src_l + i);
        const __m128 r = _mm_load_ps (src_r + i);
        _mm_store_ps (dst_l + i, _mm_add_ps (_mm_mul_ps (l, g_ll), _mm_mul_ps (r, g_rl)));
        _mm_store_ps (dst_r + i, _mm_add_ps (_mm_mul_ps (l, g_lr), _mm_mul_ps (r, g_rr)));
        g_ll = _mm_add_ps (g_ll, s_ll);
        g_lr = _mm_add_ps (g_lr, s_lr);
        g_rl = _mm_add_ps (g_rl, s_rl);
        g_rr = _mm_add_ps (g_rr, s_rr);
    }
    const int rem = len - len4;
    if (rem > 0)
    {
        // The last samples restart each ramp from its lane-0 gain towards its end value.
        StereoLevel g;
        // Lane 0 holds the gain due at sample len4, because the loop has already stepped past the
        // last vector.
        g.l2l = _mm_cvtss_f32 (g_ll);
        g.l2r = _mm_cvtss_f32 (g_lr);
        g.r2l = _mm_cvtss_f32 (g_rl);
        g.r2r = _mm_cvtss_f32 (g_rr);
        // One to three samples are left here, so the four divisions below have a nonzero divisor.
        const float fr = float (rem);
        const float st_ll = (m_end.l2l - g.l2l) / fr;
        const float st_lr = (m_end.l2r - g.l2r) / fr;
        const float st_rl = (m_end.r2l - g.r2l) / fr;
        const float st_rr = (m_end.r2r - g.r2r) / fr;
        for (int i = len4; i < len; ++i)
        {
            const float l = src_l [i];
            const float r = src_r [i];
            dst_l [i] = l * g.l2l + r * g.r2l;
            dst_r [i] = l * g.l2r + r * g.r2r;
            g.l2l += st_ll;
            g.l2r += st_lr;
            g.r2l += st_rl;
            g.r2r += st_rr;
        }
    }
}

void S::copy_2_2i (float* dst, const float* src0, const float* src1, int len) noexcept
{
    const int len4 = len & ~3;
    for (int i = 0; i < len4; i += 4)
    {
        // The unpack instructions pair equal lanes: the low one gives a0 b0 a1 b1, the high one a2
        // b2 a3 b3. Eight floats are written per four read from each source, so dst must not
        // overlap a source: the first turn would overwrite src0 [4] to src0 [7] before they are
        // read.
        const __m128 a = _mm_load_ps (src0 + i);
        const __m128 b = _mm_load_ps (src1 + i);
        _mm_store_ps (dst + 2 * i, _mm_unpacklo_ps (a, b));
        _mm_store_ps (dst + 2 * i + 4, _mm_unpackhi_ps (a, b));
    }
    // The tail keeps the same layout: with len = 5, sample 4 goes to dst [8] and dst [9].
    for (int i = len4; i < len; ++i)
    {
        dst [2 * i] = src0 [i];
        dst [2 * i + 1] = src1 [i];
    }
}

// Mix

void S::mix_1_1 (float* dst, const float* src, int len) noexcept
{
    run_cst (len, [=] (int i) { _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (dst + i), _mm_load_ps (src + i))); },
             [=] (int i) { dst [i] += src [i]; });
}

void S::mix_1_1_v (float* dst, const float* src, int len, float g) noexcept
{
    // Adding a source at gain 0 changes nothing, so dst keeps its content. The copy kernels clear
    // dst in this case instead.
    if (g == 0)
    {
        return;
    }
    if (g == 1)
    {
        mix_1_1 (dst, src, len);
        return;
    }
    const __m128 gv = _mm_set1_ps (g);
    run_cst (len, [=] (int i) { _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (dst + i), _mm_mul_ps (_mm_load_ps (src + i), gv))); },
             [=] (int i) { dst [i] += src [i] * g; });
}

void S::mix_1_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    // Equal gains fall back to mix_1_1_v, which returns at once for 0 and adds without multiplying
    // for 1.
    if (g_beg == g_end)
    {
        mix_1_1_v (dst, src, len, g_beg);
        return;
    }
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) { _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (dst + i), _mm_mul_ps (_mm_load_ps (src + i), g))); },
              [=] (int i, float g) { dst [i] += src [i] * g; });
}

void S::mix_2_1 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    run_cst (len, [=] (int i) {
                 // The two sources are summed first and dst is added last, in the scalar lambda
                 // too, so the tail groups its additions like the vectors.
                 const __m128 s = _mm_add_ps (_mm_load_ps (src0 + i), _mm_load_ps (src1 + i));
                 _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (dst + i), s)); },
             [=] (int i) { dst [i] += src0 [i] + src1 [i]; });
}

void S::mix_2_1_vlrauto (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    // The gain is applied to the sum of the sources, which takes one multiplication per sample
    // instead of two.
    auto opv = [=] (int i, __m128 g) {
        const __m128 s = _mm_add_ps (_mm_load_ps (src0 + i), _mm_load_ps (src1 + i));
        _mm_store_ps (dst + i, _mm_add_ps (_mm_load_ps (dst + i), _mm_mul_ps (s, g)));
    };
    auto ops = [=] (int i, float g) { dst [i] += (src0 [i] + src1 [i]) * g; };
    if (g_beg == g_end)
    {
        // A constant gain has three outcomes: 1 adds the plain sum, 0 leaves dst as it was, and
        // other values go through the shared lambdas.
        if (g_beg == 1)
        {
            mix_2_1 (dst, src0, src1, len);
        }
        else if (g_beg != 0)
        {
            const __m128 gv = _mm_set1_ps (g_beg);
            run_cst (len, [=] (int i) { opv (i, gv); }, [=] (int i) { ops (i, g_beg); });
        }
        return;
    }
    run_ramp (len, g_beg, g_end, get_q (len), opv, ops);
}

void S::mix_2_2_vlrauto (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    // The channels are mixed separately here, so the shortcuts for 0 and 1 apply to both. dst0
    // must not be src1, because it is changed before src1 is read.
    if (g_beg == g_end)
    {
        mix_1_1_v (dst0, src0, len, g_beg);
        mix_1_1_v (dst1, src1, len, g_beg);
        return;
    }
    run_ramp (len, g_beg, g_end, get_q (len),
              [=] (int i, __m128 g) {
                  _mm_store_ps (dst0 + i, _mm_add_ps (_mm_load_ps (dst0 + i), _mm_mul_ps (_mm_load_ps (src0 + i), g)));
                  _mm_store_ps (dst1 + i, _mm_add_ps (_mm_load_ps (dst1 + i), _mm_mul_ps (_mm_load_ps (src1 + i), g))); },
              [=] (int i, float g) { dst0 [i] += src0 [i] * g; dst1 [i] += src1 [i] * g; });
}

void S::mix_mat_2_2_v (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m) noexcept
{
    const __m128 ll = _mm_set1_ps (m.l2l);
    const __m128 lr = _mm_set1_ps (m.l2r);
    const __m128 rl = _mm_set1_ps (m.r2l);
    const __m128 rr = _mm_set1_ps (m.r2r);
    const StereoLevel mc = m;
    // Adds the matrix product to what the outputs hold: with dst_l = 10, l = 1, r = 2, l2l = 0.5
    // and r2l = 0.25 the left output becomes 11. The coefficients get no test for 0 or 1.
    run_cst (len, [=] (int i) {
                 const __m128 l = _mm_load_ps (src_l + i);
                 const __m128 r = _mm_load_ps (src_r + i);
                 _mm_store_ps (dst_l + i, _mm_add_ps (_mm_load_ps (dst_l + i), _mm_add_ps (_mm_mul_ps (l, ll), _mm_mul_ps (r, rl))));
                 _mm_store_ps (dst_r + i, _mm_add_ps (_mm_load_ps (dst_r + i), _mm_add_ps (_mm_mul_ps (l, lr), _mm_mul_ps (r, rr)))); },
             [=] (int i) {
                 const float l = src_l [i];
                 const float r = src_r [i];
                 dst_l [i] += l * mc.l2l + r * mc.r2l;
                 dst_r [i] += l * mc.l2r + r * mc.r2r; });
}

// Others

void S::clear (float* data, int len) noexcept
{
    clear_buf (data, len);
}

void S::add_sub_ip_2_2 (float* data0, float* data1, int len) noexcept
{
    run_cst (len, [=] (int i) {
                 // Both values are read before either store, since the difference needs the
                 // original data0. Running the kernel twice doubles the signals: 3 and 1 become 4
                 // and 2, then 6 and 2.
                 const __m128 a = _mm_load_ps (data0 + i);
                 const __m128 b = _mm_load_ps (data1 + i);
                 _mm_store_ps (data0 + i, _mm_add_ps (a, b));
                 _mm_store_ps (data1 + i, _mm_sub_ps (a, b)); },
             [=] (int i) {
                 const float a = data0 [i];
                 const float b = data1 [i];
                 data0 [i] = a + b;
                 data1 [i] = a - b; });
}

namespace
{

// Eight samples at a time; the sources are added one after the other, in the same order as
// the scalar kernel, so both give the same bits.
inline void sum_square_simd (float* dst, const float* const* src_arr, int len, int nbr_src, float init, float gain, bool gain_flag) noexcept
{
    // The sum starts at init, so with a gain the result is (init + sum of squares) * gain. With no
    // sources it is init, or init * gain.
    const __m128 iv = _mm_set1_ps (init);
    const __m128 gv = _mm_set1_ps (gain);
    // Two vectors per turn leave up to seven samples for the scalar loop: len = 13 gives 8 and 5.
    const int len8 = len & ~7;
    for (int i = 0; i < len8; i += 8)
    {
        // a0 collects samples i to i + 3 and a1 samples i + 4 to i + 7. They are stored only after
        // the sources have been read for these positions, so dst may be one of the sources.
        __m128 a0 = iv;
        __m128 a1 = iv;
        if (nbr_src == 1)
        {
            const __m128 x0 = _mm_load_ps (src_arr [0] + i);
            const __m128 x1 = _mm_load_ps (src_arr [0] + i + 4);
            a0 = _mm_add_ps (a0, _mm_mul_ps (x0, x0));
            a1 = _mm_add_ps (a1, _mm_mul_ps (x1, x1));
        }
        else
        {
            int k = 0;
            for (; k + 2 <= nbr_src; k += 2)
            {
                const __m128 x0 = _mm_load_ps (src_arr [k] + i);
                const __m128 x1 = _mm_load_ps (src_arr [k] + i + 4);
                const __m128 y0 = _mm_load_ps (src_arr [k + 1] + i);
                const __m128 y1 = _mm_load_ps (src_arr [k + 1] + i + 4);
                // The additions are nested so that x joins the sum before y. Adding the two
                // squares together first could round differently, because float addition is not
                // associative.
                a0 = _mm_add_ps (_mm_add_ps (a0, _mm_mul_ps (x0, x0)), _mm_mul_ps (y0, y0));
                a1 = _mm_add_ps (_mm_add_ps (a1, _mm_mul_ps (x1, x1)), _mm_mul_ps (y1, y1));
            }
            // An odd number of sources leaves one over: with five, the pairs are 0-1 and 2-3, and
            // this adds source 4.
            if (k < nbr_src)
            {
                const __m128 x0 = _mm_load_ps (src_arr [k] + i);
                const __m128 x1 = _mm_load_ps (src_arr [k] + i + 4);
                a0 = _mm_add_ps (a0, _mm_mul_ps (x0, x0));
                a1 = _mm_add_ps (a1, _mm_mul_ps (x1, x1));
            }
        }
        if (gain_flag)
        {
            a0 = _mm_mul_ps (a0, gv);
            a1 = _mm_mul_ps (a1, gv);
        }
        _mm_store_ps (dst + i, a0);
        _mm_store_ps (dst + i + 4, a1);
    }
    // The remainder reads each source at an offset directly, so any number of sources works.
    for (int i = len8; i < len; ++i)
    {
        float acc = init;
        for (int k = 0; k < nbr_src; ++k)
        {
            const float x = src_arr [k] [i];
            acc += x * x;
        }
        dst [i] = gain_flag ? acc * gain : acc;
    }
}

} // namespace

void S::sum_square_n_1 (float* dst, const float* const* src_arr, int len, int nbr_src, float init) noexcept
{
    // The gain of 1 is only a placeholder; the false flag skips the multiplication.
    sum_square_simd (dst, src_arr, len, nbr_src, init, 1, false);
}

void S::sum_square_n_1_v (float* dst, const float* const* src_arr, int len, int nbr_src, float init, float gain) noexcept
{
    sum_square_simd (dst, src_arr, len, nbr_src, init, gain, true);
}

} // namespace mix
} // namespace dsp
} // namespace vad

#endif

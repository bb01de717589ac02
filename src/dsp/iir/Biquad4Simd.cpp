/*
 * Runs blocks through four-stage biquad cascades without delay, one record alone or two
 * interleaved. Longer blocks pass through a fill that staggers the lanes, a vector loop and a
 * drain that realigns them, in that order, because each phase starts from the histories the
 * previous one left.
 */
#include "dsp/iir/Biquad4Simd.h"

namespace vad::dsp::iir
{

void Biquad4Simd::process_block_serial_immediate(float *dst, const float *src, int nbr_spl)
{
    // The fill reads four samples and the drain writes four, so shorter blocks go sample by
    // sample; zero samples change nothing.
    if (nbr_spl <= 4)
    {
        for (int i = 0; i < nbr_spl; ++i)
        {
            dst[i] = Biquad4SimdProcStd::process_sample_serial_immediate(data, src[i]);
        }
        return;
    }
    // Skewed pipeline: lanes run in parallel, 4 samples apart; pre and post hide the latency.
    Biquad4SimdProcStd::process_block_serial_immediate_pre(data, src);
    // With nbr_spl = 6, the fill takes src[0..3], this loop reads src[4..5] and writes dst[0..1],
    // and the drain writes dst[2..5].
    Biquad4SimdProcStd::process_block_serial_latency(data, dst, src + 4, nbr_spl - 4);
    Biquad4SimdProcStd::process_block_serial_immediate_post(data, dst + nbr_spl - 4);
}

void Biquad4Simd::process_block_serial_immediate_dual(Biquad4Simd &a, float *dst_a, const float *src_a,
                                                      Biquad4Simd &b, float *dst_b, const float *src_b,
                                                      int nbr_spl)
{
    if (nbr_spl <= 4)
    {
        a.process_block_serial_immediate(dst_a, src_a, nbr_spl);
        b.process_block_serial_immediate(dst_b, src_b, nbr_spl);
        return;
    }
    Biquad4SimdProcStd::process_block_serial_immediate_pre(a.data, src_a);
    Biquad4SimdProcStd::process_block_serial_immediate_pre(b.data, src_b);
    // Loaded after the fill, which changes the histories in the records.
    biquad4_detail::Regs ra(a.data);
    biquad4_detail::Regs rb(b.data);
    const int n = nbr_spl - 4;
    for (int i = 0; i < n; ++i)
    {
        // As in the one-record loop: lane inputs (new input, previous outputs of lanes 0, 1, 2),
        // output the previous lane 3.
        const __m128 pa = ra.y1;
        const __m128 pb = rb.y1;
        _mm_store_ss(dst_a + i, _mm_shuffle_ps(pa, pa, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_store_ss(dst_b + i, _mm_shuffle_ps(pb, pb, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 sa = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(pa), 4));
        const __m128 sb = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(pb), 4));
        ra.step(_mm_move_ss(sa, _mm_load_ss(src_a + 4 + i)));
        rb.step(_mm_move_ss(sb, _mm_load_ss(src_b + 4 + i)));
    }
    // The drain reads histories through mem_pos, so the registers must be stored first; an odd n
    // flips mem_pos.
    ra.store(a.data, n);
    rb.store(b.data, n);
    Biquad4SimdProcStd::process_block_serial_immediate_post(a.data, dst_a + n);
    Biquad4SimdProcStd::process_block_serial_immediate_post(b.data, dst_b + n);
}

} // namespace vad::dsp::iir

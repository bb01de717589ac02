#include "dsp/iir/Biquad4Simd.h"

namespace vad::dsp::iir
{

void Biquad4Simd::process_block_serial_immediate(float *dst, const float *src, int nbr_spl)
{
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
    Biquad4SimdProcStd::process_block_serial_latency(data, dst, src + 4, nbr_spl - 4);
    Biquad4SimdProcStd::process_block_serial_immediate_post(data, dst + nbr_spl - 4);
}

} // namespace vad::dsp::iir

/*
 * Runs one channel in chunks of at most 64 samples, which bounds the stack buffers: 150 samples go
 * as 64, 64 and 22. The combs and all-passes keep their state between chunks and calls, and the
 * two channels share none, so each can be processed alone.
 */
#include "dsp/reverb/FreeverbCore.h"

#include <algorithm>

namespace vad::dsp::spat::fv
{

void FreeverbCore::process_block(int c, float *dst, const float *src, int nbr_spl)
{
    constexpr int CHUNK = 64;
    Channel &chn = _chn_arr[size_t(c)];
    float in[CHUNK];
    float tmp[CHUNK];
    for (int pos = 0; pos < nbr_spl; pos += CHUNK)
    {
        const int n = std::min(CHUNK, nbr_spl - pos);
        // The input is kept apart since dst may be src.
        std::copy(src + pos, src + pos + n, in);
        float *out = dst + pos;
        // The first comb overwrites out, so the sum needs no clearing; the others are added
        // through tmp.
        chn.comb_arr[0].process_block(out, in, n);
        for (int k = 1; k < NBR_COMBS; ++k)
        {
            chn.comb_arr[size_t(k)].process_block(tmp, in, n);
            for (int i = 0; i < n; ++i)
            {
                out[i] += tmp[i];
            }
        }
        for (DelayAllPassSimd &apf : chn.apf_arr)
        {
            apf.process_block(out, out, n);
        }
    }
}

void FreeverbCore::clear_buffers()
{
    for (Channel &chn : _chn_arr)
    {
        for (DelayComb &comb : chn.comb_arr)
        {
            comb.clear_buffers();
        }
        for (DelayAllPassSimd &apf : chn.apf_arr)
        {
            apf.clear_buffers();
        }
    }
}

} // namespace vad::dsp::spat::fv

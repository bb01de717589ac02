// Short float copies between rings and sub-block buffers (a sub-block or less), inline four
// samples at a time: a library call costs more than the copy at these lengths.
#pragma once

#include <xmmintrin.h>

namespace vad::dsp::spat
{

// Copies n floats from src to dst (the two do not overlap).
inline void copy_short(float *dst, const float *src, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        _mm_storeu_ps(dst + i, _mm_loadu_ps(src + i));
    }
    if ((n & 2) != 0)
    {
        _mm_storel_pi(reinterpret_cast<__m64 *>(dst + i),
                      _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(src + i)));
        i += 2;
    }
    if ((n & 1) != 0)
    {
        _mm_store_ss(dst + i, _mm_load_ss(src + i));
    }
}

} // namespace vad::dsp::spat

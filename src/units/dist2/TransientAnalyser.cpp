/*
 * Reduces the input to one rectified level per sample, follows it with two cascaded envelope
 * stages in each lane, and compares lanes to get the two strengths. The first stage holds its
 * peaks for a while before releasing; the second smooths the corners this leaves. Envelopes, hold
 * counters and filter states persist between calls, so a signal may be cut into blocks at will.
 * set_sample_freq must come first: until then the block limit is 0 and process_block writes
 * nothing.
 */
#include "units/dist2/TransientAnalyser.h"

#include "units/scheme/SchemeMath.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace vad::pi::dist2
{

void TransientAnalyser::set_sample_freq(float fs, int max_block_len)
{
    _sample_freq = fs;
    _max_block_len = std::max(1, max_block_len);
    _buf_lvl.assign(size_t((_max_block_len + 3) & ~3), 0.0f);

    // Bilinear (3s + 0.125) / (s + 1) with s = 1 at 2 kHz: -18.06 dB below, +9.54 dB above.
    const double pi = 3.14159265358979323846;
    // Half the angular frequency of 2 kHz, kept below pi / 2 so that the tangent stays finite and
    // positive at very low rates.
    const double w = std::min(2 * pi * 1000 / double(fs), 0.49 * pi);
    const double k = 1 / std::tan(w);
    for (Channel& chn : _chn_arr)
    {
        // At DC the gain is (b0 + b1) / (1 + a1) = 0.25 / 2 = 0.125; at half the rate it is (b0 -
        // b1) / (1 - a1) = 6k / 2k = 3.
        chn.pre_b0 = float((3 * k + 0.125) / (k + 1));
        chn.pre_b1 = float((0.125 - 3 * k) / (k + 1));
        chn.pre_a1 = float((1 - k) / (k + 1));
    }

    // Lanes: fast attack, slow attack, short release, long release.
    const float t_atk[4] = { 0.0001f, 0.015f, 0.004f, 0.004f };
    // Lanes 0 and 1 differ only in attack, lanes 2 and 3 only in release. On a steady level both
    // members of a pair therefore settle together and the strength returns to 0.
    const float t_rls[4] = { 0.015f, 0.015f, 0.15f, 0.45f };
    // Counted in samples: 441 at 44100 Hz.
    const float hold = float(std::nearbyint(double(fs) * 0.5 / 50));
    for (int l = 0; l < 4; ++l)
    {
        _coef_atk[l] = scheme::one_pole_coef(t_atk[l], fs);
        _coef_rls[l] = scheme::one_pole_coef(t_rls[l], fs);
        _hold_len[l] = hold;
    }
}

void TransientAnalyser::clear_buffers()
{
    std::fill(std::begin(_env_hold), std::end(_env_hold), 0.0f);
    std::fill(std::begin(_env_out), std::end(_env_out), 0.0f);
    std::fill(std::begin(_hold_cnt), std::end(_hold_cnt), 0.0f);
    for (Channel& chn : _chn_arr)
    {
        chn.pre_x1 = 0;
        chn.pre_y1 = 0;
    }
}

void TransientAnalyser::process_block(float* buf_atk, float* buf_sus, const float* const* src, int nbr_chn, int n)
{
    n = std::min(n, _max_block_len);
    nbr_chn = std::min(nbr_chn, int(max_nbr_chn));
    float* lvl = _buf_lvl.data();
    if (nbr_chn < 1)
        std::fill(lvl, lvl + n, 0.0f);
    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = _chn_arr[c];
        float x1 = chn.pre_x1;
        float y1 = chn.pre_y1;
        const float scale = 1.0f / float(nbr_chn);
        for (int i = 0; i < n; ++i)
        {
            const float x = src[c][i];
            const float y = chn.pre_b0 * x + chn.pre_b1 * x1 - chn.pre_a1 * y1;
            x1 = x;
            y1 = y;
            // Rectified before summing, so channels in opposite phase do not cancel.
            const float a = std::fabs(y) * scale;
            lvl[i] = (c == 0) ? a : lvl[i] + a;
        }
        chn.pre_x1 = x1;
        chn.pre_y1 = y1;
    }

    __m128 env_hold = _mm_load_ps(_env_hold);
    __m128 env_out = _mm_load_ps(_env_out);
    __m128 hold_cnt = _mm_load_ps(_hold_cnt);
    const __m128 coef_atk = _mm_load_ps(_coef_atk);
    const __m128 coef_rls = _mm_load_ps(_coef_rls);
    const __m128 hold_len = _mm_load_ps(_hold_len);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 eps = _mm_set1_ps(_eps);
    alignas(16) float out[4];
    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_set1_ps(lvl[i]);
        const __m128 u = _mm_sub_ps(x, env_hold);
        // Rising where the sign bit of u is clear.
        const __m128 fall = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(u), 31));
        const __m128 holding = _mm_cmpgt_ps(hold_cnt, zero);
        // A falling lane gets coefficient 0 while its counter runs, which freezes the envelope.
        const __m128 coef_fall = _mm_andnot_ps(holding, coef_rls);
        const __m128 coef = _mm_or_ps(_mm_and_ps(fall, coef_fall), _mm_andnot_ps(fall, coef_atk));
        env_hold = _mm_add_ps(env_hold, _mm_mul_ps(coef, u));
        const __m128 cnt_dec = _mm_max_ps(_mm_sub_ps(hold_cnt, one), zero);
        // Any sample at or above the envelope reloads the counter. With a hold of 441, the first
        // 441 falling samples keep the peak and the next one starts the release.
        hold_cnt = _mm_or_ps(_mm_and_ps(fall, cnt_dec), _mm_andnot_ps(fall, hold_len));

        const __m128 d = _mm_sub_ps(env_hold, env_out);
        const __m128 neg = _mm_cmplt_ps(d, zero);
        const __m128 c2 = _mm_or_ps(_mm_and_ps(neg, coef_rls), _mm_andnot_ps(neg, coef_atk));
        env_out = _mm_add_ps(env_out, _mm_mul_ps(c2, d));

        // The tiny offset keeps silence from dividing 0 by 0: the ratio becomes 1 and the strength
        // about 0.
        _mm_store_ps(out, _mm_add_ps(env_out, eps));
        // A fast envelope of 0.4 over a slow one of 0.1 gives about 2 octaves; a ratio below 1 is
        // cut to 0.
        buf_atk[i] = std::max(0.0f, scheme::log2_quick(out[0] / out[1]));
        buf_sus[i] = std::max(0.0f, scheme::log2_quick(out[3] / out[2]));
    }
    _mm_store_ps(_env_hold, env_hold);
    _mm_store_ps(_env_out, env_out);
    _mm_store_ps(_hold_cnt, hold_cnt);
}

} // namespace vad::pi::dist2

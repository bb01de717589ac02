/*
 * Follows the power of one band and subtracts that band while it is quiet. The frequency and
 * selectivity setters only store values and raise the dirty flag; process_block redesigns the
 * filter when needed, band-passes the block into the scratch buffer, then works in segments of up
 * to 64 samples. Each segment updates the envelope once and ramps the gain between its values
 * before and after that update.
 */
#include "units/nzcl/Notch.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::nzcl
{

namespace notch_detail
{
// Highest share of the rate a notch centre may reach: the band-pass is unstable above it.
constexpr float _max_freq_ratio = 0.49f;
// Smallest mean power whose square root is taken.
constexpr float _min_power = 1.17549435e-38f;
} // namespace notch_detail

void Notch::set_sample_freq (float fs) noexcept
{
    sample_freq = fs;
    inv_fs = 1 / fs;
    dirty = true;
    env_fs = fs;
    coef_att = scheme::one_pole_coef (t_att, env_fs);
    coef_rel = scheme::one_pole_coef (t_rel, env_fs);
    // One step with this factor equals 64 one-pole steps towards a constant input.
    decay_att_seg = float (std::pow (1.0 - double (coef_att), double (_seg_len)));
    decay_rel_seg = float (std::pow (1.0 - double (coef_rel), double (_seg_len)));
}

void Notch::clear_buffers() noexcept
{
    bpf.clear_buffers();
    env = 0;
}

void Notch::update_design() noexcept
{
    dirty = false;
    const float f = std::min (center_freq, notch_detail::_max_freq_ratio * sample_freq);
    const float q = selectivity;
    const float m = f * inv_fs;
    const float m2 = m * m;
    const float q_eff = q * (1 - 1.875f * m2);
    // cot (pi m), as the scheme's prewarp polynomial.
    const float k = scheme::prewarp_cot (m);
    const float kq = k / q_eff;
    const float k2p1 = k * k + 1;
    const float r = scheme::rcp_refined (kq + k2p1);
    bpf.b0 = kq * r;
    bpf.b1 = 0;
    // Zeros at 0 Hz and at half the rate with a peak of 1, so subtracting at gain 1 cancels the
    // centre.
    bpf.b2 = -kq * r;
    bpf.a1 = 2 * (1 - k * k) * r;
    bpf.a2 = (k2p1 - kq) * r;
    // Lower -3 dB edge of the band (with the uncorrected q) sets the envelope times.
    const float f_lo = (std::sqrt (4 * q * q + 1) - 1) * f * (1 / q) * 0.5f;
    // At 640 Hz and q 1 the edge is 395.5 Hz and t is 6.4 ms: the attack takes 6.4 ms, the release
    // its 50 ms floor.
    const float t = 2.54647899f / f_lo;
    t_att = std::max (0.005f, t);
    t_rel = std::max (0.05f, t);
    coef_att = scheme::one_pole_coef (t_att, env_fs);
    coef_rel = scheme::one_pole_coef (t_rel, env_fs);
    decay_att_seg = float (std::pow (1.0 - double (coef_att), double (_seg_len)));
    decay_rel_seg = float (std::pow (1.0 - double (coef_rel), double (_seg_len)));
}

float Notch::compute_gain (float e) const noexcept
{
    const float rms = (e < notch_detail::_min_power) ? 0.0f : std::sqrt (e);
    // With ratio 20, an RMS at the threshold gives 1, twice the threshold gives (10 - 1) / 19 =
    // 0.47, and 20 times gives 0; beyond that the value is negative and gets clamped.
    const float g = (ratio * thresh / std::max (rms, thresh) - 1) / (ratio - 1);
    return std::max (0.0f, g);
}

void Notch::process_block (float dst[], const float src[], int nbr_spl) noexcept
{
    if (dirty)
        update_design();
    if (nbr_spl <= 0)
        return;
    // Written as a negation so that a NaN threshold bypasses as well. Filter and envelope stand
    // still meanwhile.
    if (!(thresh >= _bypass_thr))
    {
        if (dst != src)
            std::memcpy (dst, src, sizeof (float) * size_t (nbr_spl));
        return;
    }
    // The whole band is taken before dst is written, since dst may be src.
    bpf.process_block (buf_bp, src, nbr_spl);
    for (int pos = 0; pos < nbr_spl; pos += _seg_len)
    {
        const int len = std::min (_seg_len, nbr_spl - pos);
        const float* bp = buf_bp + pos;
        float sum = 0;
        for (int j = 0; j < len; ++j)
            sum += bp[j] * bp[j];
        const float p = sum / float (len);
        const float delta = p - env;
        const bool rel = (delta < 0);
        float decay;
        // 100 samples make a segment of 64 and one of 36, which needs its own power.
        if (len == _seg_len)
            decay = rel ? decay_rel_seg : decay_att_seg;
        else
            decay = float (std::pow (1.0 - double (rel ? coef_rel : coef_att), double (len)));
        const float e0 = env;
        env += delta * (1 - decay);
        const float g0 = compute_gain (e0);
        const float g1 = compute_gain (env);
        const float step = (g1 - g0) / float (len);
        const float* s = src + pos;
        float* d = dst + pos;
        for (int j = 0; j < len; ++j)
            d[j] = s[j] - (g0 + step * float (j)) * bp[j];
    }
}

} // namespace vad::pi::nzcl

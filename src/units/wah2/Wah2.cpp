/*
 * Models a pedal wah in two design steps and a sample loop. design_type derives the input stage,
 * the fixed resonant terms and the position-dependent terms from a pedal's components;
 * design_position then combines the last two into the denominator the loop uses. Each sample
 * passes the input stage, the resonant stage and the clipper, and part of the clipping is fed back
 * into the resonant state.
 */
#include "units/wah2/Wah2.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::wah2
{

namespace wah2_detail
{
constexpr float pi_f = 3.14159265f;

inline float parallel(float x, float y) noexcept { return x * y / (x + y); }
} // namespace wah2_detail

float wah2_clip(float v) noexcept
{
    // Clamping first keeps the parabolas from turning back past their peaks. An input of 1 gives 1
    // - 1.25 x 0.04 = 0.95.
    float m = std::min(std::max(v, -1.12f), 1.2f);
    if (m > 0.8f)
        m -= 1.25f * (m - 0.8f) * (m - 0.8f);
    else if (m < -0.72f)
        m += 1.25f * (m + 0.72f) * (m + 0.72f);
    return m;
}

Wah2::Wah2(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(param_change_flag_pos, { Param_POSITION });
    observe_group(param_change_flag_type, { Param_TYPE });
    set_default_nat(Param_POSITION, 0.5);
    set_default_nat(Param_TYPE, 0.0);
    set_ramp(Param_POSITION, 0.01);
}

// Leaves the denominator in use untouched, so design_position has to follow.
void Wah2::design_type() noexcept
{
    using wah2_detail::parallel;
    using wah2_detail::pi_f;
    const Wah2Spec& r = _spec_arr[type_idx];
    const float l = 0.025f / (3.7f / r.r0) + r.r3;
    float f = r.r8;
    if (r.mode9 == 1)
        f = parallel(f, r.r7);
    else if (r.mode9 == 2)
        f = parallel(f, r.r4 * l);
    // The first pedal has l of about 539 ohms and g of about -32; the sign makes the stage
    // inverting.
    const float g = -parallel(parallel(r.r0, r.r1), r.r2) / l;

    // Input stage: first-order high-pass of gain g at 1 / (2 pi r7 c6).
    const float w = std::min(0.5f / (r.r7 * pi_f * r.c6), 0.49f * sample_freq) * inv_fs;
    const float k = scheme::prewarp_cot(w);
    const float rk = scheme::rcp_refined(k + 1.0f);
    in_b0 = g * k * rk;
    in_b1 = -g * k * rk;
    in_a1 = (1.0f - k) * rk;

    // Resonant stage around f0 = 1 / (2 pi sqrt(l10 c5)), kept below Nyquist at low rates.
    const float f0 = std::min(0.5f / (std::sqrt(r.l10 * r.c5) * pi_f), 0.49f * sample_freq);
    const float ang = 2.0f * pi_f * f0 * inv_fs;
    const float s = std::sin(ang);
    const float c = std::cos(ang);
    const float q = std::sqrt(r.c5 / r.l10) * parallel(f, r.r7);
    const float alpha = s / (2.0f * q);
    const float t = r.r11 / (r.r7 + r.r11);
    const float gg = 0.5f / (pi_f * f0 * r.r7 * r.c5);
    res_b0 = t * (1.0f + alpha) + q * alpha * gg;
    res_b1 = -2.0f * t * c;
    res_b2 = t * (1.0f - alpha) - q * alpha * gg;
    res_a0 = 1.0f + alpha;
    res_a1 = -2.0f * c;
    res_a2 = 1.0f - alpha;
    // These terms have the ratio 1 : -2 : 1 and sum to zero, so the pedal leaves the DC gain
    // alone. As g is negative, pos_a0 is not, which keeps cur_a0 above zero for the later
    // division.
    pos_a0 = pos_a2 = -g * (1.0f + c) * 0.5f;
    pos_a1 = g * (1.0f + c);
}

// A larger taper value lowers the resonance, roughly by the square root of 1 - g b. For the first
// pedal it runs from about 2250 Hz at position 1 (b = 0) to about 400 Hz at position 0 (b =
// 0.923).
void Wah2::design_position() noexcept
{
    const float p = 1.0f - float(param_nat_end(Param_POSITION));
    const float b = wah2_taper(p);
    cur_a0 = pos_a0 * b + res_a0;
    cur_a1 = pos_a1 * b + res_a1;
    cur_a2 = pos_a2 * b + res_a2;
    inv_a0 = 1.0f / cur_a0;
}

void Wah2::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    // Flagging everything and updating here makes the coefficients valid before the first block.
    param_change_flag_pos.set();
    param_change_flag_type.set();
    param_change_flag.set();
    update_param(true);
    clear_buffers();
}

void Wah2::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    // Type goes first because design_position reads its results; raising the position flag makes a
    // type change rebuild the denominator too.
    if (take_flag(param_change_flag_type, force))
    {
        type_idx = param_index(Param_TYPE, nbr_types, 0);
        design_type();
        param_change_flag_pos.set();
    }
    if (take_flag(param_change_flag_pos, force))
        design_position();
}

void Wah2::clear_buffers()
{
    for (Channel& chn : chn_arr)
        chn = Channel {};
}

int Wah2::process_piece(const piapi::ProcInfo& p)
{
    const int nc = std::min(nbr_chn_common(p), int(chn_arr.size()));
    const int n = p.nbr_spl;
    for (int ch = 0; ch < nc; ++ch)
    {
        Channel& s_ref = chn_arr[size_t(ch)];
        Channel s = s_ref; // in registers for the loop
        const float ib0 = in_b0, ib1 = in_b1, ia1 = in_a1;
        const float rb0 = res_b0, rb1 = res_b1, rb2 = res_b2, ra1 = cur_a1, ra2 = cur_a2, rinv = inv_a0;
        const float* src = p.in_buf_arr[ch];
        float* dst = p.out_buf_arr[ch];
        for (int i = 0; i < n; ++i)
        {
            const float x_in = src[i];
            const float x = ib0 * x_in + ib1 * s.in_x1 - ia1 * s.in_y1;
            s.in_x1 = x_in;
            s.in_y1 = x;
            const float v = (rb0 * x + rb1 * s.res_x1 + rb2 * s.res_x2 - ra1 * s.res_y1 - ra2 * s.res_y2) * rinv;
            const float m = wah2_clip(v);
            // The state takes the clipped value only in part.
            s.res_y2 = s.res_y1;
            // With v = 2 the output is 1.0 but the state keeps 1.95, so clipping only slightly
            // restrains the resonance.
            s.res_y1 = v + 0.05f * (m - v);
            s.res_x2 = s.res_x1;
            s.res_x1 = x;
            dst[i] = m;
        }
        // Without this write-back the next block would restart from stale memory.
        s_ref = s;
    }
    return nc;
}

} // namespace vad::pi::wah2

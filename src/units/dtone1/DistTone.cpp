/*
 * Turns three tone parameters into one second-order filter and runs it on up to two channels. Tone
 * and mid boost shape an analogue prototype, while the mid frequency only sets where the bilinear
 * transform maps it, so a frequency change reuses the stored prototype. Both filters receive the
 * same coefficients but keep their own histories.
 */
#include "units/dtone1/DistTone.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>

namespace vad::pi::dtone1
{

DistTonePrototype DistTonePrototype::make(float t, float m) noexcept
{
    // The curve runs from b = 0 at t = 0 to b = 1 at t = 1 and bulges upwards between: t = 0.5
    // gives 0.62. The boost maps to c from -0.2 at m = -1 to 1 at m = 1.
    const float b = (1.48f - 0.48f * t) * t;
    const float c = 0.6f * m + 0.4f;
    DistTonePrototype p;
    // The gain is p0 / q0 at DC and p2 / q2 at the top. With t = 0 these are about 1.6 and 0, with
    // t = 1 about 0.4 and 1.4. A higher c raises p1 and lowers q1, which lifts the middle.
    p.p0 = 40000.0f * (1.0f - b) + 13600.0f;
    p.p1 = 1026.08f * (1.0f - b) + 4598.7041f * (2.0f * c + 1.0f);
    p.p2 = 1143.0157f * b;
    p.q0 = 33600.0f;
    p.q1 = 12645.5459f * (1.0f - 0.5f * c);
    p.q2 = 819.2734375f;
    return p;
}

DistTone::DistTone(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    state_set.use_observable(Param_TONE).add_observer(param_change_flag_tone);
    state_set.use_observable(Param_MID_BOOST).add_observer(param_change_flag_tone);
    state_set.use_observable(Param_MID_FREQ).add_observer(param_change_flag_freq);
    set_default_nat(Param_TONE, 0.5);
    set_default_nat(Param_MID_BOOST, 0.0);
    set_default_nat(Param_MID_FREQ, 530.0);
    set_ramp(Param_TONE, 0.01);
    set_ramp(Param_MID_BOOST, 0.01);
    set_ramp(Param_MID_FREQ, 0.01);
    proto = DistTonePrototype::make(tone, mid_boost);
}

void DistTone::design_digital() noexcept
{
    // Below 2.5 kHz of rate the mid frequency could pass the Nyquist frequency: limited to 0.49 fs.
    const float w = std::min(mid_freq, 0.49f * sample_freq) * inv_fs;
    // Here k is cot(pi w), so substituting s = k (1 - 1/z) / (1 + 1/z) puts the prototype's s = j
    // exactly on the mid frequency.
    const float k = scheme::prewarp_cot(w);
    const float k2 = k * k;
    const DistTonePrototype& p = proto;
    const float r = scheme::rcp_refined(p.q0 + p.q1 * k + p.q2 * k2);
    const float b0 = (p.p0 + p.p1 * k + p.p2 * k2) * r;
    const float b1 = 2.0f * (p.p0 - p.p2 * k2) * r;
    const float b2 = (p.p0 - p.p1 * k + p.p2 * k2) * r;
    const float a1 = 2.0f * (p.q0 - p.q2 * k2) * r;
    const float a2 = (p.q0 - p.q1 * k + p.q2 * k2) * r;
    for (dsp::iir::Biquad& f : filters)
    {
        f.b0 = b0;
        f.b1 = b1;
        f.b2 = b2;
        f.a1 = a1;
        f.a2 = a2;
    }
}

void DistTone::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    // The stored prototype and frequency; the first block's jump brings the parameters in.
    design_digital();
    clear_buffers();
}

void DistTone::update_param(bool force)
{
    // Both flags are tested before the single design below, so changing all three parameters costs
    // one redesign.
    bool redesign = force;
    if (take_flag(param_change_flag_tone, force))
    {
        tone = float(param_nat_end(Param_TONE));
        mid_boost = float(param_nat_end(Param_MID_BOOST));
        proto = DistTonePrototype::make(tone, mid_boost);
        redesign = true;
    }
    if (take_flag(param_change_flag_freq, force))
    {
        mid_freq = float(param_nat_end(Param_MID_FREQ));
        redesign = true;
    }
    if (redesign)
        design_digital();
}

void DistTone::clear_buffers()
{
    for (dsp::iir::Biquad& f : filters)
        f.clear_buffers();
}

int DistTone::process_piece(const piapi::ProcInfo& p)
{
    // Every input channel (two at most) is filtered; further outputs are left as they are.
    const int nc = std::min({ int(p.nbr_in_chn), int(p.nbr_out_chn), int(filters.size()) });
    for (int c = 0; c < nc; ++c)
        filters[size_t(c)].process_block(p.out_buf_arr[c], p.in_buf_arr[c], p.nbr_spl);
    return std::max(int(p.nbr_out_chn), 0);
}

} // namespace vad::pi::dtone1

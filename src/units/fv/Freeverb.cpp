/*
 * Runs the reverb core on a scaled copy of the input, filters its output if needed, and mixes it
 * with the dry signal. Parameter changes raise one of three flags (levels, filter, core), and
 * update_param recomputes just the groups whose flag is set. A reset sizes the delays and buffers
 * for the rate and raises the three flags, since the filter coefficients depend on the rate.
 */
#include "units/fv/Freeverb.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::fv
{

constexpr double freeverb_pi = 3.14159265358979323846;

Freeverb::Freeverb(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(param_change_flag_lvl, { Param_LVL_WET, Param_LVL_DRY, Param_WIDTH });
    observe_group(param_change_flag_flt, { Param_LOW_CUT, Param_HIGH_CUT });
    observe_group(param_change_flag_core, { Param_REFLECTIVITY, Param_DAMPING, Param_MODE });
    set_default_nat(Param_REFLECTIVITY, 0.75);
    set_default_nat(Param_DAMPING, 0.5);
    set_default_nat(Param_LVL_WET, 0.5);
    set_default_nat(Param_LVL_DRY, 0.75);
    set_default_nat(Param_WIDTH, 0.5);
    set_default_nat(Param_MODE, double(Mode_NORMAL));
    set_default_nrm(Param_LOW_CUT, 0.0);
    set_default_nrm(Param_HIGH_CUT, 1.0);
    // The all-pass feedback is set once, here; update_core changes the combs alone.
    for (int c = 0; c < 2; ++c)
        for (auto& apf : core.use_chn(c).apf_arr)
            apf.set_feedback(0.5f);
}

// Delays scale by a whole number, not by the exact rate ratio: 48000 Hz gives 1.09, so 1, and
// 96000 Hz gives 2.18, so 2. The lower limit of 1 keeps the delays from becoming zero at low
// rates.
int Freeverb::compute_len_mul(double fs) noexcept
{
    const float ratio = float(fs / 44100.0);
    return std::max(1, int(std::lrint(ratio)));
}

void Freeverb::reset_unit(int max_len, int& latency)
{
    latency = 0;
    param_change_flag_lvl.set();
    param_change_flag_flt.set();
    param_change_flag_core.set();
    core.set_sample_freq(sample_freq);
    len_mul = compute_len_mul(sample_freq);
    for (int c = 0; c < 2; ++c)
    {
        auto& chn = core.use_chn(c);
        // The spread is added before scaling: at 96 kHz the first right comb is 2 x (1116 + 23) =
        // 2278 samples long.
        for (size_t k = 0; k < chn.comb_arr.size(); ++k)
            chn.comb_arr[k].set_delay(len_mul * (comb_len_arr[k] + (c == 1 ? stereo_spread : 0)));
        for (size_t k = 0; k < chn.apf_arr.size(); ++k)
            chn.apf_arr[k].set_delay(len_mul * apf_len_arr[k]);
        // Sized for the longest block, so process_piece must not get more than max_len samples.
        buf_in[size_t(c)].assign(size_t(max_len), 0.0f);
        buf_wet[size_t(c)].assign(size_t(max_len), 0.0f);
    }
    clear_buffers();
}

void Freeverb::update_param(bool force)
{
    // The result is not used here; the group flags decide what is recomputed.
    take_master_flag(force);
    if (take_flag(param_change_flag_lvl, force))
        update_lvl();
    if (take_flag(param_change_flag_flt, force))
        update_flt();
    if (take_flag(param_change_flag_core, force))
        update_core();
}

void Freeverb::update_lvl()
{
    const float width = float(param_nat_tgt(Param_WIDTH));
    const float wet = float(param_nat_tgt(Param_LVL_WET));
    // Width 1 gives w = 0.5, so no crossed signal; width 0 gives equal direct and crossed gains, a
    // mono wet signal. The two gains add up to 1.5 x wet at each width. With width and wet at 0.5
    // they are 0.5625 and 0.1875. A NaN width counts as 0.5.
    const float w = (width == width ? width : 0.5f) * 0.5f;
    gain_dry = float(param_nat_tgt(Param_LVL_DRY));
    gain_wet_1 = (w + 0.5f) * wet * 1.5f;
    gain_wet_2 = (0.5f - w) * wet * 1.5f;
}

void Freeverb::update_flt()
{
    // Both cut-offs stay below 0.49 x rate, so a low rate keeps the design finite.
    const double f_max = 0.49 * double(sample_freq);
    const double lc = std::min(param_nat_tgt(Param_LOW_CUT), f_max);
    const double hc = std::min(param_nat_tgt(Param_HIGH_CUT), f_max);
    const double fs = double(sample_freq);
    // The section is the bilinear transform, s = k (1 - z^-1) / (1 + z^-1), of r s / ((s + 1)(s +
    // r)): a first-order high-pass at the low cut, scaled to s = 1, times a first-order low-pass
    // at the high cut, s = r. The coefficients below are this expression divided by a0.
    const float r = float(std::tan(freeverb_pi * hc / fs) / std::tan(freeverb_pi * lc / fs));
    const float k = scheme::prewarp_cot(float(lc / fs));
    const float k2 = k * k;
    const float inv_a0 = scheme::rcp_refined(k2 + (r + 1.0f) * k + r);
    for (auto& f : hilo)
    {
        f.b0 = r * k * inv_a0;
        f.b1 = 0.0f;
        f.b2 = -r * k * inv_a0;
        f.a1 = 2.0f * (r - k2) * inv_a0;
        f.a2 = (k2 - (r + 1.0f) * k + r) * inv_a0;
    }
    // The filter is skipped when both cuts sit at the ends of their ranges, with a small tolerance
    // for rounding. The clamp counts too: at 32 kHz the high cut is at most 15680 Hz, so the
    // filter runs.
    hilo_flag = (float(hc) < 19980.0f || float(lc) > 20.02f);
}

void Freeverb::update_core()
{
    // These starting values are the freeze state: full feedback, no damping and no new input, so
    // the combs keep recirculating what they hold. Dry gain is separate and still applies.
    float fdbk = 1.0f;
    float damp = 0.0f;
    gain_in = 0.0f;
    if (param_index(Param_MODE, Mode_NBR_ELT, Mode_NORMAL) == Mode_NORMAL)
    {
        fdbk = float(param_nat_tgt(Param_REFLECTIVITY));
        damp = std::min(float(param_nat_tgt(Param_DAMPING)), 0.99f);
        gain_in = gain_in_normal;
    }
    for (int c = 0; c < 2; ++c)
        for (auto& comb : core.use_chn(c).comb_arr)
        {
            comb.set_feedback(fdbk);
            comb.set_damp(damp);
        }
}

void Freeverb::clear_buffers()
{
    core.clear_buffers();
    for (auto& f : hilo)
        f.clear_buffers();
}

int Freeverb::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nbr_out = std::min(int(p.nbr_out_chn), 2);
    const int nbr_in = int(p.nbr_in_chn);
    if (nbr_out <= 0 || nbr_in <= 0)
        return 0;
    // k is the input channel to read. It advances only if there are at least as many inputs as
    // outputs, so a mono input feeds both outputs.
    int k = 0;
    for (int c = 0; c < nbr_out; ++c)
    {
        const float* src = p.in_buf_arr[k];
        float* dst = p.out_buf_arr[c];
        float* bin = buf_in[size_t(c)].data();
        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            bin[i] = x * gain_in;
            dst[i] = x * gain_dry;
        }
        core.process_block(c, buf_wet[size_t(c)].data(), bin, n);
        if (hilo_flag)
            hilo[size_t(c)].process_block(buf_wet[size_t(c)].data(), buf_wet[size_t(c)].data(), n);
        if (nbr_out <= nbr_in)
            k = std::min(k + 1, nbr_in - 1);
    }
    const float* w0 = buf_wet[0].data();
    if (nbr_out == 1)
    {
        float* o0 = p.out_buf_arr[0];
        for (int i = 0; i < n; ++i)
            o0[i] += w0[i] * gain_wet_1;
        return 1;
    }
    const float* w1 = buf_wet[1].data();
    float* o0 = p.out_buf_arr[0];
    float* o1 = p.out_buf_arr[1];
    // The cross mix needs the wet signal of both channels, so it runs after the channel loop and
    // adds to the dry signal already written there.
    for (int i = 0; i < n; ++i)
    {
        o0[i] += w0[i] * gain_wet_1 + w1[i] * gain_wet_2;
        o1[i] += w0[i] * gain_wet_2 + w1[i] * gain_wet_1;
    }
    return 2;
}

} // namespace vad::pi::fv

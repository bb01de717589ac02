#include "units/moog1/MoogLpf.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/mix/Align.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::moog1
{

// Every designed frequency stays below this fraction of the rate its filter runs at, so the
// slot's lowest rates (2000 Hz) still give stable designs.
constexpr float moog_lpf_max_design_ratio = 0.49f;

const MoogLpf::CoefTables &MoogLpf::use_coef_tables()
{
    static const CoefTables tables = [] {
        CoefTables t {};
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t._coef_42, 3, 0.255);
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t._coef_21, 8, 0.01);
        return t;
    }();
    return tables;
}

int MoogLpf::compute_latency(double sample_freq)
{
    const CoefTables &t = use_coef_tables();
    const double two_pi = 6.283185307179586;
    const double w4 = two_pi * 1000 * 0.25 / sample_freq;
    const double w2 = two_pi * 1000 * 0.5 / sample_freq;
    const double s42 = vad::pi::scheme::halfband_path_group_delay(t._coef_42, 3, w4);
    const double s21 = vad::pi::scheme::halfband_path_group_delay(t._coef_21, 8, w2);
    const float lat = float(2 * (0.25 * s42 + 0.5 * s21));
    return int(std::nearbyint(lat));
}

MoogLpf::MoogLpf(vad::piapi::HostInterface &host_ref) : UnitScheme(host_ref)
{
    vad::dsp::mix::Align::setup();
    set_default_nat(MoogLpfDesc::Param_MODE, 0);
    set_default_nat(MoogLpfDesc::Param_VARIANT, 0);
    set_default_nat(MoogLpfDesc::Param_FREQ, 20480);
    set_default_nat(MoogLpfDesc::Param_RESO, 0);
    set_default_nat(MoogLpfDesc::Param_GCOMP, 0.5);
    set_default_nat(MoogLpfDesc::Param_SC_FM, 0);
    set_default_nat(MoogLpfDesc::Param_SC_FM_AMP, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM_AMP, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM_LPF_FREQ, 20480);

    observe_group(param_change_flag_type, {MoogLpfDesc::Param_MODE, MoogLpfDesc::Param_VARIANT});
    observe_group(param_change_flag_filter,
                  {MoogLpfDesc::Param_FREQ, MoogLpfDesc::Param_RESO, MoogLpfDesc::Param_GCOMP});
    observe_group(param_change_flag_fm, {MoogLpfDesc::Param_SC_FM, MoogLpfDesc::Param_SC_FM_AMP,
                                         MoogLpfDesc::Param_SELF_FM, MoogLpfDesc::Param_SELF_FM_AMP,
                                         MoogLpfDesc::Param_SELF_FM_LPF_FREQ});

    set_ramp(MoogLpfDesc::Param_SC_FM_AMP, 0.01);
    set_ramp(MoogLpfDesc::Param_SELF_FM_AMP, 0.01);

    const CoefTables &t = use_coef_tables();
    for (Channel &chn : chn_arr)
    {
        chn.upsampler.set_coefs(t._coef_42, t._coef_21);
        chn.upsampler_sc.set_coefs(t._coef_42, t._coef_21);
        chn.downsampler.set_coefs(t._coef_42, t._coef_21);
    }
}

// ---------------------------------------------------------------- ramps

void MoogLpf::AmpRamp::set_target(float tgt)
{
    val_tgt = tgt;
    step = (val_tgt - val_cur) * ramp_inv_len;
    ramp_left = ramp_len;
}

void MoogLpf::AmpRamp::snap()
{
    val_start = val_tgt;
    val_cur = val_tgt;
    step = 0;
    ramp_left = 0;
}

void MoogLpf::AmpRamp::adapt_block_len(int nbr_spl)
{
    if (nbr_spl == ramp_len)
    {
        return;
    }
    const float inv = (nbr_spl > 0) ? 1.0f / float(nbr_spl) : 0.0f;
    ramp_len = nbr_spl;
    ramp_inv_len = inv;
    if (ramp_left > 0 && step != 0)
    {
        step = (val_tgt - val_cur) * inv;
        ramp_left = nbr_spl;
    }
}

void MoogLpf::AmpRamp::advance(int len)
{
    val_start = val_cur;
    if (ramp_left > 0)
    {
        val_cur += float(len) * step;
        ramp_left -= len;
        if (ramp_left <= 0)
        {
            ramp_left = 0;
            step = 0;
            val_cur = val_tgt;
        }
    }
}

// ---------------------------------------------------------------- parameters

FltInterface &MoogLpf::Channel::use_variant(int v)
{
    switch (v)
    {
    case 1:
        return flt_quant;
    case 2:
        return flt_flip;
    default:
        return flt_std;
    }
}

float MoogLpf::read_param_end(int index, float dflt) const
{
    const double v = param_nat_end(index);
    return std::isfinite(v) ? float(v) : dflt;
}

void MoogLpf::update_param(bool force)
{
    if (!take_master_flag(force))
    {
        return;
    }

    if (take_flag(param_change_flag_type, force))
    {
        mode_index = param_index(MoogLpfDesc::Param_MODE, _nbr_modes, 0);
        std::copy(std::begin(_weight_table[mode_index]), std::end(_weight_table[mode_index]), weights);
        const int v = param_index(MoogLpfDesc::Param_VARIANT, 3, 0);
        if (v != variant_index)
        {
            for (Channel &chn : chn_arr)
            {
                FltInterface &dst = chn.use_variant(v);
                // The variants share one layout: the whole ladder (parameters, coefficients,
                // state) carries over, so the signal continues.
                *dst.use_data() = *chn.flt_cur->use_data();
                chn.flt_cur = &dst;
            }
            variant_index = v;
        }
    }

    if (take_flag(param_change_flag_filter, force))
    {
        // The ladder's cutoff must stay below half its rate; 20480 Hz only reaches the bound
        // at host rates below about 10.4 kHz.
        const float f_max = moog_lpf_max_design_ratio * _os_ratio * sample_freq;
        const float freq = std::min(read_param_end(MoogLpfDesc::Param_FREQ, 20480), f_max);
        const float reso = read_param_end(MoogLpfDesc::Param_RESO, 0);
        const float gcomp = read_param_end(MoogLpfDesc::Param_GCOMP, 0.5f);
        for (Channel &chn : chn_arr)
        {
            chn.flt_cur->set_param(freq, reso, gcomp);
        }
    }

    if (take_flag(param_change_flag_fm, force))
    {
        sc_on = (read_param_end(MoogLpfDesc::Param_SC_FM, 0) >= 0.5f);
        sc_amp_ramp.set_target(8 * read_param_end(MoogLpfDesc::Param_SC_FM_AMP, 0));
        self_on = (read_param_end(MoogLpfDesc::Param_SELF_FM, 0) >= 0.5f);
        if (!self_on)
        {
            for (Channel &chn : chn_arr)
            {
                chn.self_fm_spl = 0;
            }
        }
        self_amp_ramp.set_target(8 * read_param_end(MoogLpfDesc::Param_SELF_FM_AMP, 0));
        design_self_fm_lpf(read_param_end(MoogLpfDesc::Param_SELF_FM_LPF_FREQ, 20480));
    }
}

void MoogLpf::design_self_fm_lpf(float freq)
{
    const float f = std::min(freq, moog_lpf_max_design_ratio * _os_ratio * sample_freq);
    const float k = vad::pi::scheme::prewarp_cot(f * inv_fs_os);
    const float k2 = k * k;
    const float sqrt2 = 1.41421354f;
    const float inv_x = vad::pi::scheme::rcp_refined(k2 + sqrt2 * k + 1);
    for (Channel &chn : chn_arr)
    {
        for (vad::dsp::iir::Biquad &bq : chn.self_fm_lpf)
        {
            bq.b0 = inv_x;
            bq.b1 = 2 * inv_x;
            bq.b2 = inv_x;
            bq.a1 = 2 * (1 - k2) * inv_x;
            bq.a2 = (k2 - sqrt2 * k + 1) * inv_x;
        }
    }
}

void MoogLpf::design_dc_blocker(Channel &chn)
{
    chn.dc_fs = _os_ratio * sample_freq;
    chn.dc_inv_fs = inv_fs_os;
    const float f = std::min(chn.dc_freq, moog_lpf_max_design_ratio * chn.dc_fs);
    const float k = vad::pi::scheme::prewarp_cot(f * chn.dc_inv_fs);
    const float inv = vad::pi::scheme::rcp_refined(1 + k);
    chn.dc_blocker.b0 = k * inv;
    chn.dc_blocker.b1 = -k * inv;
    chn.dc_blocker.a1 = (1 - k) * inv;
}

// ---------------------------------------------------------------- reset and clear

void MoogLpf::reset_unit(int /*max_block_len*/, int &latency)
{
    inv_fs_os = 1.0f / (_os_ratio * sample_freq);
    // Four times the 64-sample sub-block, whatever the largest block: longer blocks run in
    // sub-blocks.
    buf_main.assign(size_t(_os_ratio * _sub_block_len), 0.0f);
    buf_sc.assign(size_t(_os_ratio * _sub_block_len), 0.0f);
    for (Channel &chn : chn_arr)
    {
        chn.flt_cur->init(_os_ratio * sample_freq, 0.6f * sample_freq, 0.125f);
        design_dc_blocker(chn);
    }
    latency = compute_latency(sample_freq);
    param_change_flag_type.set();
    param_change_flag_filter.set();
    param_change_flag_fm.set();
    param_change_flag.set();
    update_param(true);
    clear_buffers();
}

void MoogLpf::clear_channels()
{
    for (Channel &chn : chn_arr)
    {
        chn.upsampler.clear_buffers();
        chn.upsampler_sc.clear_buffers();
        chn.downsampler.clear_buffers();
        chn.self_fm_spl = 0;
        chn.flt_cur->clear_buffers();
        chn.dc_blocker.clear_buffers();
        std::fill(std::begin(chn.down_align), std::end(chn.down_align), 0.0f);
        for (vad::dsp::iir::Biquad &bq : chn.self_fm_lpf)
        {
            bq.clear_buffers();
        }
    }
}

void MoogLpf::clear_buffers()
{
    clear_channels();
    sc_amp_ramp.snap();
    self_amp_ramp.snap();
}

// ---------------------------------------------------------------- processing

void MoogLpf::do_process_block(vad::piapi::ProcInfo &proc)
{
    if (proc.nbr_spl <= max_block_len)
    {
        UnitScheme::do_process_block(proc);
        return;
    }
    // The scheme's own pieces carry the main inputs only; here the side chain, which follows
    // them, goes along. The first piece takes the events.
    const int nbr_in = std::min(int(proc.nbr_in_chn), _max_nbr_chn);
    const int nbr_out = std::min(int(proc.nbr_out_chn), _max_nbr_chn);
    const float *in_arr[2 * _max_nbr_chn] = {};
    float *out_arr[_max_nbr_chn] = {};
    vad::piapi::ProcInfo piece = proc;
    piece.in_buf_arr = in_arr;
    piece.out_buf_arr = out_arr;
    piece.nbr_in_chn = nbr_in;
    piece.nbr_out_chn = nbr_out;
    for (int pos = 0; pos < proc.nbr_spl; pos += max_block_len)
    {
        for (int c = 0; c < nbr_in; ++c)
        {
            in_arr[c] = proc.in_buf_arr[c] + pos;
            const float *sc = sc_on ? proc.in_buf_arr[proc.nbr_in_chn + c] : nullptr;
            in_arr[nbr_in + c] = (sc != nullptr) ? sc + pos : nullptr;
        }
        for (int c = 0; c < nbr_out; ++c)
        {
            out_arr[c] = proc.out_buf_arr[c] + pos;
        }
        piece.nbr_spl = std::min(max_block_len, proc.nbr_spl - pos);
        UnitScheme::do_process_block(piece);
        piece.evt_arr = nullptr;
        piece.nbr_evt = 0;
    }
    // Outputs past the two the unit has get output 0.
    for (int c = nbr_out; c < proc.nbr_out_chn; ++c)
    {
        if (proc.out_buf_arr[c] != proc.out_buf_arr[0])
        {
            std::copy(proc.out_buf_arr[0], proc.out_buf_arr[0] + proc.nbr_spl, proc.out_buf_arr[c]);
        }
    }
}

int MoogLpf::process_piece(const vad::piapi::ProcInfo &proc)
{
    const int nbr_chn = std::min(nbr_chn_common(proc), _max_nbr_chn);
    const int nbr_spl = proc.nbr_spl;
    sc_amp_ramp.adapt_block_len(nbr_spl);
    self_amp_ramp.adapt_block_len(nbr_spl);

    for (int pos = 0; pos < nbr_spl; pos += _sub_block_len)
    {
        const int len = std::min(_sub_block_len, nbr_spl - pos);
        sc_amp_ramp.advance(len);
        self_amp_ramp.advance(len);
        for (int c = 0; c < nbr_chn; ++c)
        {
            Channel &chn = chn_arr[size_t(c)];
            const float *src = proc.in_buf_arr[c] + pos;
            // The side chain follows the main inputs; a caller that leaves it out (a null
            // pointer) modulates nothing.
            const float *sc_src = nullptr;
            if (sc_on)
            {
                const float *sc_base = proc.in_buf_arr[proc.nbr_in_chn + c];
                sc_src = (sc_base != nullptr) ? sc_base + pos : nullptr;
            }
            float *dst = proc.out_buf_arr[c] + pos;
            if (!self_on && mode_index == 0)
            {
                process_sub_block_fast(chn, src, sc_src, dst, len);
            }
            else
            {
                process_sub_block_taps(chn, src, sc_src, dst, len);
            }
        }
    }
    return nbr_chn;
}

void MoogLpf::downsample(Channel &chn, float *dst, int len)
{
    const int len_os = len * _os_ratio;
    float *bm = buf_main.data();
    float newest[_down_align_len];
    std::copy(bm + len_os - _down_align_len, bm + len_os, newest);
    std::copy_backward(bm, bm + len_os - _down_align_len, bm + len_os);
    std::copy(std::begin(chn.down_align), std::end(chn.down_align), bm);
    std::copy(std::begin(newest), std::end(newest), chn.down_align);
    chn.downsampler.process_block(dst, bm, len);
}

void MoogLpf::process_sub_block_fast(Channel &chn, const float *src, const float *sc_src, float *dst, int len)
{
    const int len_os = len * _os_ratio;
    float *bm = buf_main.data();
    chn.upsampler.process_block(bm, src, len);
    if (sc_src != nullptr)
    {
        float *bs = buf_sc.data();
        chn.upsampler_sc.process_block(bs, sc_src, len);
        vad::dsp::mix::Align::scale_1_vlrauto(bs, len_os, sc_amp_ramp.val_start, sc_amp_ramp.val_cur);
        chn.flt_cur->process_block_pitch_mod(bm, bm, bs, len_os);
    }
    else
    {
        chn.flt_cur->process_block(bm, bm, len_os);
    }
    vad::dsp::iir::OnePole &dc = chn.dc_blocker;
    for (int i = 0; i < len_os; ++i)
    {
        bm[i] = dc.process_sample(bm[i]);
    }
    downsample(chn, dst, len);
}

void MoogLpf::process_sub_block_taps(Channel &chn, const float *src, const float *sc_src, float *dst, int len)
{
    const int len_os = len * _os_ratio;
    float *bm = buf_main.data();
    float *bs = buf_sc.data();
    chn.upsampler.process_block(bm, src, len);
    if (sc_src != nullptr)
    {
        chn.upsampler_sc.process_block(bs, sc_src, len);
        vad::dsp::mix::Align::scale_1_vlrauto(bs, len_os, sc_amp_ramp.val_start, sc_amp_ramp.val_cur);
    }
    float q = chn.self_fm_spl;
    float a = self_on ? self_amp_ramp.val_start : 0.0f;
    const float da = self_on ? 0.25f * self_amp_ramp.step : 0.0f;
    FltInterface &flt = *chn.flt_cur;
    vad::dsp::iir::Biquad &lpf1 = chn.self_fm_lpf[0];
    vad::dsp::iir::Biquad &lpf2 = chn.self_fm_lpf[1];
    vad::dsp::iir::OnePole &dc = chn.dc_blocker;
    const float w[_nbr_taps] = {weights[0], weights[1], weights[2], weights[3], weights[4]};
    for (int i = 0; i < len_os; ++i)
    {
        const float r = lpf2.process_sample(lpf1.process_sample(q * a));
        float pitch = std::min(std::max(r, -1.0f), 1.0f);
        if (sc_src != nullptr)
        {
            pitch += bs[i];
        }
        float taps[4];
        const float tap4 = flt.process_sample_pitch_mod(bm[i], pitch, taps);
        const float mix = mix_taps(w, taps, tap4);
        const float out = dc.process_sample(mix);
        bm[i] = out;
        q = out;
        a += da;
    }
    chn.self_fm_spl = q;
    downsample(chn, dst, len);
}

} // namespace vad::pi::moog1

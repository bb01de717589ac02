#include "units/distapf/DistApf.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/vbase/ToolsSimd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vad
{
namespace pi
{
namespace distapf
{

namespace
{
std::atomic<int> distapf_coef_design_count { 0 };

DistApf::Coefs design_distapf_coefs ()
{
    DistApf::Coefs c;
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c._coef_42.data (), 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c._coef_21.data (), 8, 0.0159287);
    ++distapf_coef_design_count;
    return c;
}
} // namespace

const DistApf::Coefs& DistApf::use_coefs ()
{
    // A function-local static: designed once, and no instance reads it half-written.
    static const Coefs coefs = design_distapf_coefs ();
    return coefs;
}

int DistApf::get_coef_design_count () noexcept
{
    return distapf_coef_design_count.load ();
}

DistApf::DistApf (piapi::HostInterface& host_ref)
: UnitScheme (host_ref)
, chn_arr (2)
{
    set_default_nat (DistApfDesc::Param_GAIN, 1);
    set_default_nat (DistApfDesc::Param_SLEW_RATE, 2000);
    set_default_nat (DistApfDesc::Param_OVRSPL, 0);
    observe_group (param_change_flag_gain, { DistApfDesc::Param_GAIN, DistApfDesc::Param_SLEW_RATE });
    observe_group (param_change_flag_ovrspl, { DistApfDesc::Param_OVRSPL });
    set_ramp (DistApfDesc::Param_GAIN, 0.01);

    const Coefs& coefs = use_coefs ();
    us->set_coefs (coefs._coef_42.data (), coefs._coef_21.data ());
    ds->set_coefs (coefs._coef_42.data (), coefs._coef_21.data ());
    buf_ovrspl.resize (size_t (2 * 4 * max_block_len));
}

void DistApf::reset_unit (int max_len, int& latency)
{
    // The parameter states keep their rate of 44100 Hz: a Gain ramp always lasts 441 samples,
    // whatever the actual rate.
    state_set.set_sample_freq (44100.0);
    // A whole block at four times the rate, in whole groups of four, for each of the two channels.
    const size_t len4 = size_t ((max_len + 3) & ~3) * 4;
    buf_ovrspl.resize (2 * len4);
    update_param (true);
    clear_buffers ();
    gain_old = gain;
    latency = 0;
}

void DistApf::update_param (bool force)
{
    if (! take_master_flag (force))
    {
        return;
    }
    if (take_flag (param_change_flag_ovrspl, force))
    {
        ovrspl_flag = (param_nat_end (DistApfDesc::Param_OVRSPL) >= 0.5);
        inv_fs_w = ovrspl_flag ? inv_fs * 0.25f : inv_fs;
        pi_inv_fs_w = inv_fs_w * 3.14159274f;
        param_change_flag_gain.set ();
    }
    if (take_flag (param_change_flag_gain, force))
    {
        gain = float (param_nat_end (DistApfDesc::Param_GAIN));
        // f = 11025 + 21050 x drive, as the argument pi f / rate - pi/4 of the tangent.
        coef_mul = 21050 * pi_inv_fs_w;
        coef_add = pi_inv_fs_w * 11025 - 0.785398185f;
        slew_step = float (param_nat_end (DistApfDesc::Param_SLEW_RATE)) * inv_fs_w;
    }
}

float DistApf::compute_coef (float drive) const noexcept
{
    const float w = coef_mul * drive + coef_add;
    const float w2 = w * w;
    // w + w^3 (0.3345 + w^2 (0.121 + 0.0884 w^2)) stands for tan(w).
    const float a = w + w * w2 * (0.3345f + w2 * (0.121f + 0.0884f * w2));
    return std::min (std::max (a, -0.999f), 0.999f);
}

void DistApf::clear_buffers () noexcept
{
    for (Channel& chn : chn_arr)
    {
        chn.drive = 0;
        chn.apf_x1 = 0;
        chn.apf_y1 = 0;
    }
    us->clear_buffers ();
    ds->clear_buffers ();
    gain_old = gain;
}

int DistApf::process_piece (const piapi::ProcInfo& proc) noexcept
{
    // A jump or clear request starts the block at the new gain.
    if (param_proc.is_jump () || param_proc.is_clear ())
    {
        gain_old = gain;
    }
    // As many channels as there are inputs, at most two (and no more than the outputs).
    const int nbr_chn = std::min (std::min (int (proc.nbr_in_chn), int (proc.nbr_out_chn)), 2);
    if (nbr_chn > 0)
    {
        process_channels (proc.out_buf_arr, proc.in_buf_arr, nbr_chn, proc.nbr_spl);
    }
    gain_old = gain;
    return nbr_chn;
}

void DistApf::process_channels (float* const out_arr [], const float* const in_arr [], int nbr_chn, int len) noexcept
{
    const int beg = 0;
    const float g_beg = gain_old;
    const float g_end = gain;
    const int n = ovrspl_flag ? 4 * len : len;

    // g(i) = g_beg + (g_end - g_beg) x i / n, the 1/n read as 4/n from the table (groups of four).
    const float inv4 = (n <= 1024) ? vbase::ToolsSimd::_inv_table_4 [size_t (n)] : 4.f / float (n);
    const float step = (g_end - g_beg) * inv4 * 0.25f;

    // Channel c's sample i is at src [c] [i x stride]: the frames of both channels at 4x.
    const float* src [2] = { in_arr [0] + beg, (nbr_chn > 1) ? in_arr [1] + beg : nullptr };
    float* dst [2] = { out_arr [0] + beg, (nbr_chn > 1) ? out_arr [1] + beg : nullptr };
    int stride = 1;
    float* ovr = buf_ovrspl.data ();
    if (ovrspl_flag)
    {
        us->process_block (ovr, src [0], src [1], len);
        src [0] = ovr;
        src [1] = ovr + 1;
        dst [0] = ovr;
        dst [1] = ovr + 1;
        stride = 2;
    }

    // Drive (the ramped gain times the signal, limited to +-0.5), slew limit, coefficient and
    // all-pass, sample by sample in one pass; both channels in one loop so that their recurrences
    // overlap. The all-pass input is the undriven signal.
    const float sl = slew_step;
    const float cm = coef_mul;
    const float ca = coef_add;
    auto run_sample = [sl, cm, ca] (float g, float x, float& d, float& x1, float& y1) {
        const float target = std::min (std::max (g * x, -0.5f), 0.5f);
        d += std::min (std::max (target - d, -sl), sl);
        const float w = cm * d + ca;
        const float w2 = w * w;
        float a = w + w * w2 * (0.3345f + w2 * (0.121f + 0.0884f * w2));
        a = std::min (std::max (a, -0.999f), 0.999f);
        const float y = (x - y1) * a + x1;
        x1 = x;
        y1 = y;
        return y;
    };
    if (nbr_chn == 2)
    {
        Channel& c0 = chn_arr [0];
        Channel& c1 = chn_arr [1];
        float d0 = c0.drive, x10 = c0.apf_x1, y10 = c0.apf_y1;
        float d1 = c1.drive, x11 = c1.apf_x1, y11 = c1.apf_y1;
        const float* s0 = src [0];
        const float* s1 = src [1];
        float* o0 = dst [0];
        float* o1 = dst [1];
        for (int i = 0; i < n; ++i)
        {
            const float x0 = s0 [i * stride];
            const float xr = s1 [i * stride];
            const float g = g_beg + step * float (i);
            o0 [i * stride] = run_sample (g, x0, d0, x10, y10);
            o1 [i * stride] = run_sample (g, xr, d1, x11, y11);
        }
        c0.drive = d0, c0.apf_x1 = x10, c0.apf_y1 = y10;
        c1.drive = d1, c1.apf_x1 = x11, c1.apf_y1 = y11;
    }
    else
    {
        Channel& c0 = chn_arr [0];
        for (int i = 0; i < n; ++i)
        {
            const float x = src [0] [i * stride];
            dst [0] [i * stride] = run_sample (g_beg + step * float (i), x, c0.drive, c0.apf_x1, c0.apf_y1);
        }
    }

    if (ovrspl_flag)
    {
        ds->process_block (out_arr [0] + beg, (nbr_chn > 1) ? out_arr [1] + beg : nullptr, ovr, len);
    }
}

} // namespace distapf
} // namespace pi
} // namespace vad

#include "units/dist1/DistoSimple.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/mix/Align.h"
#include "units/dist1/DistoSimpleShaper.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace vad
{
namespace pi
{
namespace dist1
{

namespace disto_simple_detail
{
// Highest share of its rate a designed filter frequency may reach.
constexpr float _max_freq_ratio = 0.49f;
// Half-band designs of the 4x samplers: 3 coefficients for 2x <-> 4x, 8 for 1x <-> 2x.
constexpr int _nbr_coef_42 = 3;
constexpr int _nbr_coef_21 = 8;
constexpr double _tbw_42 = 0.225513;
constexpr double _tbw_21 = 0.0159287;

// cot (pi x) by a polynomial: (0.3183 + x^2 (-1.0472 - 0.8613 x^2)) / x.
inline float prewarp_cot (float x) noexcept
{
    const float x2 = x * x;
    return (1.0f / x) * (0.318309873f + x2 * (-1.04719758f - 0.861285448f * x2));
}

// Group delay in samples of one all-pass path section with coefficient a at angle w.
inline double group_delay (double a, double w) noexcept
{
    return 2 * (1 - a * a) / (1 + 2 * a * std::cos (2 * w) + a * a);
}

inline bool is_event_ok (const piapi::EventTs& e, int nbr_param) noexcept
{
    return e.type != piapi::EventType_PARAM
           || (std::isfinite (e.evt.param.val) && e.evt.param.index >= 0 && e.evt.param.index < nbr_param);
}
} // namespace disto_simple_detail

DistoSimple::Channel::Channel() = default;

void DistoSimple::Channel::clear_buffers () noexcept
{
    hpf_x1 = 0;
    hpf_y1 = 0;
    env_lpf.clear_buffers ();
    us->clear_buffers ();
    ds->clear_buffers ();
}

DistoSimple::DistoSimple (piapi::HostInterface& host_ref)
: host (host_ref)
, param_proc (state_set)
{
    dsp::mix::Align::setup ();
    state_set.init (piapi::ParamCateg_GLOBAL, desc.use_desc_set ());
    for (int index = 0; index < DistoSimpleDesc::Param_NBR_ELT; ++index)
    {
        state_set.use_observable (index).add_observer (param_change_flag);
    }

    const ParamDescSet& ds = desc.use_desc_set ();
    state_set.set_val_nat (ds, DistoSimpleDesc::Param_GAIN, 1);
    state_set.set_val_nat (ds, DistoSimpleDesc::Param_HPF_FREQ, 30);
    state_set.set_val_nat (ds, DistoSimpleDesc::Param_BIAS, 0.3);
    for (int index = 0; index < DistoSimpleDesc::Param_NBR_ELT; ++index)
    {
        state_set.set_ramp_time (index, 0.01);
    }

    evt_ok.reserve (256);
}

int DistoSimple::do_get_state () const
{
    return state;
}

double DistoSimple::do_get_param_val (piapi::ParamCateg /*categ*/, int index, int /*note_id*/) const
{
    return state_set.get_val_tgt (index);
}

void DistoSimple::design_hpf ()
{
    // Bilinear s / (s + 1).
    const float x = std::min (hpf_freq * inv_fs, disto_simple_detail::_max_freq_ratio);
    const float k = disto_simple_detail::prewarp_cot (x);
    const float r = 1.0f / (k + 1);
    for (Channel& chn : chn_arr)
    {
        chn.hpf_b0 = k * r;
        chn.hpf_b1 = -k * r;
        chn.hpf_a1 = (1 - k) * r;
    }
}

int DistoSimple::do_reset (double sample_freq_arg, int max_block_len_arg, int& latency)
{
    using namespace disto_simple_detail;

    latency = 0;
    state_set.set_sample_freq (sample_freq_arg);
    state_set.set_sample_freq (sample_freq_arg);

    sample_freq = float (sample_freq_arg);
    inv_fs = float (1.0 / sample_freq_arg);
    design_hpf ();

    // The samplers are designed afresh at each reset.
    double c42 [_nbr_coef_42];
    double c21 [_nbr_coef_21];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, _nbr_coef_42, _tbw_42);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, _nbr_coef_21, _tbw_21);

    // Latency: group delay at 1 kHz of the first polyphase path of both stages, for the up-
    // and the down-sampler.
    const double pi = 3.14159265358979323846;
    const double w4 = 2 * pi * 1000 / (4 * sample_freq_arg);
    const double w2 = 2 * pi * 1000 / (2 * sample_freq_arg);
    const double gd = 2 * (0.25 * (group_delay (c42 [0], w4) + group_delay (c42 [2], w4))
                           + 0.5 * (group_delay (c21 [0], w2) + group_delay (c21 [2], w2)
                                    + group_delay (c21 [4], w2) + group_delay (c21 [6], w2)));
    const float gd_f = float (gd);

    // Envelope smoother: second-order Butterworth low-pass at 500 Hz.
    const float x = std::min (500 * inv_fs, _max_freq_ratio);
    const float k = prewarp_cot (x);
    const float r = 1.0f / (k * k + 1.41421354f * k + 1);
    for (Channel& chn : chn_arr)
    {
        chn.env_lpf.b0 = r;
        chn.env_lpf.b1 = 2 * r;
        chn.env_lpf.b2 = r;
        chn.env_lpf.a1 = 2 * (1 - k * k) * r;
        chn.env_lpf.a2 = (k * k - 1.41421354f * k + 1) * r;
        chn.us->set_coefs (c42, c21);
        chn.ds->set_coefs (c42, c21);
    }

    // Whole groups of four: the rectifier and the shaper run four lanes at a time.
    max_block_len = std::max (max_block_len_arg, 1);
    const size_t len4 = size_t ((max_block_len + 3) & ~3);
    for (Channel& chn : chn_arr)
    {
        chn.buf.assign (len4, 0.0f);
        chn.buf_env.assign (len4, 0.0f);
    }
    buf_ovrspl.assign (len4 * 4, 0.0f);

    clear_buffers ();
    param_proc.request_jump ();
    state = 1;
    latency = std::isfinite (gd_f) ? int (std::lrint (gd_f)) : 0;
    return 0;
}

void DistoSimple::clear_buffers () noexcept
{
    for (Channel& chn : chn_arr)
    {
        chn.clear_buffers ();
    }
}

void DistoSimple::handle_events (const piapi::ProcInfo& proc)
{
    const int nbr_param = state_set.get_nbr_param ();
    bool all_ok = true;
    for (int k = 0; k < proc.nbr_evt && all_ok; ++k)
    {
        all_ok = disto_simple_detail::is_event_ok (*proc.evt_arr [k], nbr_param);
    }
    if (all_ok)
    {
        param_proc.handle_msg (proc);
        return;
    }
    evt_ok.clear ();
    for (int k = 0; k < proc.nbr_evt; ++k)
    {
        if (disto_simple_detail::is_event_ok (*proc.evt_arr [k], nbr_param))
        {
            evt_ok.push_back (proc.evt_arr [k]);
        }
    }
    piapi::ProcInfo filtered = proc;
    filtered.evt_arr = evt_ok.data ();
    filtered.nbr_evt = int32_t (evt_ok.size ());
    param_proc.handle_msg (filtered);
}

float DistoSimple::read_param (int index, bool end_flag) const
{
    const piapi::ParamDescInterface& d = desc.use_desc_set ().use_param (piapi::ParamCateg_GLOBAL, index);
    const double nat = end_flag ? state_set.get_val_end_nat (index) : state_set.get_val_beg_nat (index);
    return float (std::min (std::max (nat, d.get_nat_min ()), d.get_nat_max ()));
}

void DistoSimple::do_process_block (piapi::ProcInfo& proc)
{
    handle_events (proc);
    if (param_proc.is_clear ())
    {
        clear_buffers ();
    }

    const int nbr_spl = proc.nbr_spl;
    if (nbr_spl <= 0)
    {
        return;
    }
    // As many channels as inputs (at most two), each needing its output.
    const int nbr_chn = std::min (std::min (proc.nbr_in_chn, proc.nbr_out_chn), 2);
    if (nbr_chn < 1)
    {
        for (int c = 0; c < proc.nbr_out_chn; ++c)
        {
            std::fill (proc.out_buf_arr [c], proc.out_buf_arr [c] + nbr_spl, 0.0f);
        }
        return;
    }

    // A block longer than the reset's largest runs in pieces.
    for (int pos = 0; pos < nbr_spl; pos += max_block_len)
    {
        process_piece (proc, pos, std::min (max_block_len, nbr_spl - pos), nbr_chn);
    }

    for (int c = nbr_chn; c < proc.nbr_out_chn; ++c)
    {
        std::copy (proc.out_buf_arr [0], proc.out_buf_arr [0] + nbr_spl, proc.out_buf_arr [c]);
    }
}

void DistoSimple::process_piece (piapi::ProcInfo& proc, int pos, int n, int nbr_chn)
{
    state_set.process_block (n);

    // The three parameters share one flag; the gain is read at both ends of its ramp.
    const bool param_flag = param_change_flag.get_state ();
    float g_start = gain;
    float g_end = gain;
    float b_new = bias;
    if (param_flag)
    {
        param_change_flag.reset ();
        g_start = read_param (DistoSimpleDesc::Param_GAIN, false);
        g_end = read_param (DistoSimpleDesc::Param_GAIN, true);
        const float h = read_param (DistoSimpleDesc::Param_HPF_FREQ, true);
        if (h != hpf_freq)
        {
            hpf_freq = h;
            design_hpf ();
        }
        b_new = 2 * read_param (DistoSimpleDesc::Param_BIAS, true);
    }

    const int n4 = (n + 3) & ~3;
    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = chn_arr [size_t (c)];
        const float* src = proc.in_buf_arr [c] + pos;
        float* buf = chn.buf.data ();
        float* env = chn.buf_env.data ();

        // Input high-pass.
        float x1 = chn.hpf_x1;
        float y1 = chn.hpf_y1;
        const float b0 = chn.hpf_b0;
        const float b1 = chn.hpf_b1;
        const float a1 = chn.hpf_a1;
        for (int i = 0; i < n; ++i)
        {
            const float x = src [i];
            const float y = b0 * x + b1 * x1 - a1 * y1;
            buf [i] = y;
            x1 = x;
            y1 = y;
        }
        chn.hpf_x1 = x1;
        chn.hpf_y1 = y1;
        std::fill (buf + n, buf + n4, 0.0f);

        // Rectified and smoothed: the bias follows the signal's level.
        const __m128 v_abs = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));
        for (int i = 0; i < n4; i += 4)
        {
            _mm_store_ps (env + i, _mm_and_ps (_mm_load_ps (buf + i), v_abs));
        }
        chn.env_lpf.process_block (env, env, n);
        dsp::mix::Align::mix_1_1_vlrauto (buf, env, n, bias, b_new);
    }
    bias = b_new;

    if (param_flag)
    {
        if (nbr_chn == 1)
        {
            dsp::mix::Align::scale_1_vlr (chn_arr [0].buf.data (), n, g_start, g_end);
        }
        else
        {
            dsp::mix::Align::scale_2_vlr (chn_arr [0].buf.data (), chn_arr [1].buf.data (), n, g_start, g_end);
        }
        gain = g_end;
    }
    else if (nbr_chn == 1)
    {
        dsp::mix::Align::scale_1_v (chn_arr [0].buf.data (), n, gain);
    }
    else
    {
        dsp::mix::Align::scale_2_v (chn_arr [0].buf.data (), chn_arr [1].buf.data (), n, gain);
    }

    float* ovr = buf_ovrspl.data ();
    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = chn_arr [size_t (c)];
        chn.us->process_block (ovr, chn.buf.data (), n);
        DistoSimpleShaper::process_block (ovr, 4 * n);
        chn.ds->process_block (proc.out_buf_arr [c] + pos, ovr, n);
    }
}

} // namespace dist1
} // namespace pi
} // namespace vad

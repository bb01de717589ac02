#include "units/dist1/DistoSimple.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/VexEncoding.h"
#include "dsp/mix/Align.h"
#include "units/dist1/DistoSimpleShaper.h"
#include "units/scheme/SchemeMath.h"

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
// Cutoff of the envelope smoother, Hz.
constexpr float _env_freq = 500;
constexpr float _sqrt2 = 1.41421354f;

namespace
{

// Input high-pass of both channels, and the rectified signal. Both channels in the lanes of one
// register, {0, 1} for one sample and {0, 1, 0, 1} for two: b0 x + b1 x1 of both samples of a
// pair at once, then the recursion sample by sample, each lane with the operations of the
// one-channel loop in process_piece.
[[gnu::always_inline]] inline void hpf_rectify_2 (
    std::array<DistoSimple::Channel, 2>& chn_arr, const float* const src[2], int n)
{
    DistoSimple::Channel& c0 = chn_arr[0];
    DistoSimple::Channel& c1 = chn_arr[1];
    const float* src0 = src[0];
    const float* src1 = src[1];
    const __m128 v_abs = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));
    float* buf0 = c0.buf.data();
    float* buf1 = c1.buf.data();
    float* env0 = c0.buf_env.data();
    float* env1 = c1.buf_env.data();
    auto pair = [] (float a, float b) { return _mm_setr_ps (a, b, a, b); };
    auto load_2 = [] (const float* p) {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)));
    };
    const __m128 b0 = pair (c0.hpf_b0, c1.hpf_b0);
    const __m128 b1 = pair (c0.hpf_b1, c1.hpf_b1);
    const __m128 a1 = pair (c0.hpf_a1, c1.hpf_a1);
    // x1 in the high half, y1 in the low half.
    __m128 x_prev = _mm_setr_ps (0, 0, c0.hpf_x1, c1.hpf_x1);
    __m128 y1 = _mm_setr_ps (c0.hpf_y1, c1.hpf_y1, 0, 0);
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const __m128 x = _mm_unpacklo_ps (load_2 (src0 + i), load_2 (src1 + i));
        const __m128 x1 = _mm_shuffle_ps (x_prev, x, _MM_SHUFFLE (1, 0, 3, 2));
        const __m128 ff = _mm_add_ps (_mm_mul_ps (b0, x), _mm_mul_ps (b1, x1));
        const __m128 ya = _mm_sub_ps (ff, _mm_mul_ps (a1, y1));
        const __m128 yb = _mm_sub_ps (_mm_movehl_ps (ff, ff), _mm_mul_ps (a1, ya));
        // {0 i, 0 i+1, 1 i, 1 i+1}.
        const __m128 y = _mm_unpacklo_ps (ya, yb);
        const __m128 r = _mm_and_ps (y, v_abs);
        _mm_storel_pi (reinterpret_cast<__m64*> (buf0 + i), y);
        _mm_storeh_pi (reinterpret_cast<__m64*> (buf1 + i), y);
        _mm_storel_pi (reinterpret_cast<__m64*> (env0 + i), r);
        _mm_storeh_pi (reinterpret_cast<__m64*> (env1 + i), r);
        x_prev = x;
        y1 = yb;
    }
    alignas (16) float xs[4], ys[4];
    _mm_store_ps (xs, x_prev);
    _mm_store_ps (ys, y1);
    float x10 = xs[2], x11 = xs[3], y10 = ys[0], y11 = ys[1];
    if (i < n)
    {
        const float xa = src0[i];
        const float xb = src1[i];
        const float ya = c0.hpf_b0 * xa + c0.hpf_b1 * x10 - c0.hpf_a1 * y10;
        const float yb = c1.hpf_b0 * xb + c1.hpf_b1 * x11 - c1.hpf_a1 * y11;
        buf0[i] = ya;
        buf1[i] = yb;
        env0[i] = _mm_cvtss_f32 (_mm_and_ps (_mm_set_ss (ya), v_abs));
        env1[i] = _mm_cvtss_f32 (_mm_and_ps (_mm_set_ss (yb), v_abs));
        x10 = xa;
        y10 = ya;
        x11 = xb;
        y11 = yb;
    }
    c0.hpf_x1 = x10;
    c0.hpf_y1 = y10;
    c1.hpf_x1 = x11;
    c1.hpf_y1 = y11;
}

// The loop's two builds (dsp/halfband/VexEncoding.h).
[[gnu::noinline]] void hpf_rectify_2_sse2 (
    std::array<DistoSimple::Channel, 2>& chn_arr, const float* const src[2], int n)
{
    hpf_rectify_2 (chn_arr, src, n);
}

[[gnu::noinline, gnu::target ("avx")]] void hpf_rectify_2_vex (
    std::array<DistoSimple::Channel, 2>& chn_arr, const float* const src[2], int n)
{
    hpf_rectify_2 (chn_arr, src, n);
}

} // namespace
} // namespace disto_simple_detail

void DistoSimple::Channel::clear_buffers() noexcept
{
    hpf_x1 = 0;
    hpf_y1 = 0;
    env_lpf.clear_buffers();
}

DistoSimple::DistoSimple (piapi::HostInterface& host_ref)
    : UnitScheme (host_ref)
{
    observe_all();
    set_default_nat (DistoSimpleDesc::Param_GAIN, 1);
    set_default_nat (DistoSimpleDesc::Param_HPF_FREQ, 30);
    set_default_nat (DistoSimpleDesc::Param_BIAS, 0.3);
    for (int index = 0; index < DistoSimpleDesc::Param_NBR_ELT; ++index)
    {
        set_ramp (index, 0.01);
    }
}

void DistoSimple::design_hpf()
{
    // Bilinear s / (s + 1).
    const float x = std::min (hpf_freq * inv_fs, disto_simple_detail::_max_freq_ratio);
    const float k = scheme::prewarp_cot (x);
    const float r = scheme::rcp_refined (k + 1);
    for (Channel& chn : chn_arr)
    {
        chn.hpf_b0 = k * r;
        chn.hpf_b1 = -k * r;
        chn.hpf_a1 = (1 - k) * r;
    }
}

void DistoSimple::reset_unit (int max_len, int& latency)
{
    using namespace disto_simple_detail;

    inv_fs = float (1.0 / double (sample_freq));
    design_hpf();

    // The samplers are designed afresh at each reset.
    double c42[_nbr_coef_42];
    double c21[_nbr_coef_21];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, _nbr_coef_42, _tbw_42);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, _nbr_coef_21, _tbw_21);

    // Latency: group delay at 1 kHz of the first polyphase path of both stages, counted for
    // the up- and the down-sampler.
    const double pi = 3.14159265358979323846;
    const double w4 = 2 * pi * 1000 / (4 * double (sample_freq));
    const double w2 = 2 * pi * 1000 / (2 * double (sample_freq));
    const float gd = float (2
        * (0.25 * scheme::halfband_path_group_delay (c42, _nbr_coef_42, w4)
            + 0.5 * scheme::halfband_path_group_delay (c21, _nbr_coef_21, w2)));
    latency = std::isfinite (gd) ? int (std::lrint (gd)) : 0;

    // Envelope smoother: second-order Butterworth low-pass.
    const float k = scheme::prewarp_cot (std::min (_env_freq * inv_fs, _max_freq_ratio));
    const float r = scheme::rcp_refined (k * k + _sqrt2 * k + 1);
    for (Channel& chn : chn_arr)
    {
        chn.env_lpf.b0 = r;
        chn.env_lpf.b1 = 2 * r;
        chn.env_lpf.b2 = r;
        chn.env_lpf.a1 = 2 * (1 - k * k) * r;
        chn.env_lpf.a2 = (k * k - _sqrt2 * k + 1) * r;
    }
    us->set_coefs (c42, c21);
    ds->set_coefs (c42, c21);

    // Whole groups of four: the rectifier and the shaper run four lanes at a time.
    const size_t len4 = size_t ((max_len + 3) & ~3);
    for (Channel& chn : chn_arr)
    {
        chn.buf.assign (len4, 0.0f);
        chn.buf_env.assign (len4, 0.0f);
    }
    buf_ovrspl.assign (len4 * 8, 0.0f);

    clear_buffers();
}

void DistoSimple::clear_buffers() noexcept
{
    for (Channel& chn : chn_arr)
    {
        chn.clear_buffers();
    }
    us->clear_buffers();
    ds->clear_buffers();
}

void DistoSimple::update_param (bool force)
{
    // The three parameters share one flag; the gain is read at both ends of its ramp.
    param_flag = take_master_flag (force);
    if (param_flag)
    {
        g_start = float (param_nat_beg (DistoSimpleDesc::Param_GAIN));
        g_end = float (param_nat_end (DistoSimpleDesc::Param_GAIN));
        const float h = float (param_nat_end (DistoSimpleDesc::Param_HPF_FREQ));
        if (h != hpf_freq)
        {
            hpf_freq = h;
            design_hpf();
        }
        b_new = 2 * float (param_nat_end (DistoSimpleDesc::Param_BIAS));
    }
    else
    {
        g_start = gain;
        g_end = gain;
        b_new = bias;
    }
}

int DistoSimple::process_piece (const piapi::ProcInfo& proc)
{
    const int n = proc.nbr_spl;
    // As many channels as inputs (at most two), each needing its output.
    const int nbr_chn = std::min (nbr_chn_common (proc), 2);
    if (nbr_chn < 1)
    {
        for (int c = 0; c < proc.nbr_out_chn; ++c)
        {
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + n, 0.0f);
        }
        return proc.nbr_out_chn;
    }

    const int n4 = (n + 3) & ~3;
    const __m128 v_abs = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));

    // Input high-pass, then rectified: the bias follows the signal's level.
    if (nbr_chn == 2)
    {
        const float* src[2] = { proc.in_buf_arr[0], proc.in_buf_arr[1] };
        if (dsp::vex_enabled)
            disto_simple_detail::hpf_rectify_2_vex (chn_arr, src, n);
        else
            disto_simple_detail::hpf_rectify_2_sse2 (chn_arr, src, n);
    }
    else
    {
        Channel& chn = chn_arr[0];
        const float* src = proc.in_buf_arr[0];
        float* buf = chn.buf.data();
        const float b0 = chn.hpf_b0, b1 = chn.hpf_b1, a1 = chn.hpf_a1;
        float x1 = chn.hpf_x1;
        float y1 = chn.hpf_y1;
        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            const float y = b0 * x + b1 * x1 - a1 * y1;
            buf[i] = y;
            x1 = x;
            y1 = y;
        }
        chn.hpf_x1 = x1;
        chn.hpf_y1 = y1;
        float* env = chn.buf_env.data();
        std::fill (buf + n, buf + n4, 0.0f);
        for (int i = 0; i < n4; i += 4)
        {
            _mm_store_ps (env + i, _mm_and_ps (_mm_load_ps (buf + i), v_abs));
        }
    }

    // The rectified signal smoothed.
    if (nbr_chn == 2)
    {
        dsp::iir::Biquad::process_block_dual (chn_arr[0].env_lpf, chn_arr[0].buf_env.data(), chn_arr[0].buf_env.data(),
                                              chn_arr[1].env_lpf, chn_arr[1].buf_env.data(), chn_arr[1].buf_env.data(),
                                              n);
    }
    else
    {
        chn_arr[0].env_lpf.process_block (chn_arr[0].buf_env.data(), chn_arr[0].buf_env.data(), n);
    }
    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = chn_arr[size_t (c)];
        dsp::mix::Align::mix_1_1_vlrauto (chn.buf.data(), chn.buf_env.data(), n, bias, b_new);
    }
    bias = b_new;

    if (param_flag)
    {
        if (nbr_chn == 1)
        {
            dsp::mix::Align::scale_1_vlr (chn_arr[0].buf.data(), n, g_start, g_end);
        }
        else
        {
            dsp::mix::Align::scale_2_vlr (chn_arr[0].buf.data(), chn_arr[1].buf.data(), n, g_start, g_end);
        }
        gain = g_end;
    }
    else if (nbr_chn == 1)
    {
        dsp::mix::Align::scale_1_v (chn_arr[0].buf.data(), n, gain);
    }
    else
    {
        dsp::mix::Align::scale_2_v (chn_arr[0].buf.data(), chn_arr[1].buf.data(), n, gain);
    }

    // Inputs are all read by now: the outputs may be the input buffers. Both channels go up,
    // through the shaper and down, each step over the whole block: the samplers' recursions
    // run at their own pace (with the shaper inside the up-sampler's loop, the loop runs
    // fewer instructions but takes longer).
    const bool two = (nbr_chn == 2);
    float* ovr = buf_ovrspl.data();
    us->process_block (ovr, chn_arr[0].buf.data(), two ? chn_arr[1].buf.data() : nullptr, n);
    DistoSimpleShaper::process_block (ovr, 8 * n);
    ds->process_block (proc.out_buf_arr[0], two ? proc.out_buf_arr[1] : nullptr, ovr, n);
    return nbr_chn;
}

} // namespace dist1
} // namespace pi
} // namespace vad

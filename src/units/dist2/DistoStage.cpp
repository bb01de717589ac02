/*
 * Shapes a block in one pass from source to destination, using the destination as scratch space
 * for the envelope on the way. The setters only store targets or redesign filters; process_block
 * glides bias and gains from the values of the previous block to those targets, then remembers
 * them for the next one. reset has to run first, because the block limit starts at 0 and the work
 * buffers start empty. Filter designs depend on the rate that reset stores, so cutoffs are to be
 * set again after it.
 */
#include "units/dist2/DistoStage.h"

#include "dsp/iir/BiquadLanes.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::dist2
{

namespace disto_stage_detail
{
// Highest share of its rate a designed filter frequency may reach.
constexpr float max_freq_ratio = 0.49f;
// Damping term (1/Q) of a second-order Butterworth section.
constexpr float sqrt2 = 1.41421354f;

// g_beg + (g_end - g_beg) i / n.
inline float ramp_at(float g_beg, float g_end, int i, int n) noexcept
{
    // Starts on g_beg and stops one step short of g_end, which the next block then begins with: 0
    // to 1 over 4 samples gives 0, 0.25, 0.5, 0.75.
    return g_beg + (g_end - g_beg) * (float(i) / float(n));
}
} // namespace disto_stage_detail

cdsp::DistKind DistoStage::kind_of(int type) noexcept
{
    using K = cdsp::DistKind;
    // Indexed by type number. A new type needs an entry here, a label in Disto2xDesc and a larger
    // nbr_types; a list shorter than nbr_types would still compile, its tail filled with the
    // enumerator of value 0.
    static constexpr K kind_arr[nbr_types] = {
        K::ARCSINH_256, K::ASYM_1,   K::PROG_1,    K::PROG_2,    K::PROG_3,   K::SUDDEN,   K::HARDCLIP,
        K::PUNCHER_1,   K::PUNCHER_2, K::PUNCHER_3, K::OVERSHOOT, K::BITCRUSH, K::SLEW_RATE, K::LOPSIDED,
        K::PORRIDGE,    K::SMARTE_1, K::SMARTE_2,  K::ATTRACT,   K::RANDWALK, K::SQ_ROOT,  K::BELT,
        K::BAD_MOOD,    K::BOUNCE,   K::LIGHT_1,   K::LIGHT_2,   K::LIGHT_3,  K::TANH,     K::TANH_LIN,
        K::BREAK,       K::ASYM_2,
    };
    if (type < 0 || type >= nbr_types)
        return K::COPY;
    return kind_arr[type];
}

DistoStage::DistoStage()
    : _shaper_bag(&cdsp::ShaperBag::use())
{
    const cdsp::Halfband4xCoefs& hb = cdsp::Halfband4xCoefs::use();
    _us->set_coefs(hb.coef_42, hb.coef_21);
    _ds->set_coefs(hb.coef_42, hb.coef_21);
    // Gives the filters valid coefficients for the default 44100 Hz even before reset is called.
    set_hpf_freq(_hpf_freq);
    set_lpf_freq(_lpf_freq);
    set_env_lpf_freq(_env_lpf_freq);
}

// The member pointer picks which of a channel's three filters is written. Both channels receive
// the same coefficients, and the filter states are not cleared, so a cutoff can change while sound
// runs.
void DistoStage::design(float f, FilterKind kind, dsp::iir::Biquad Channel::*member)
{
    using namespace disto_stage_detail;
    // Second-order Butterworth by the bilinear transform.
    const float x = std::max(std::min(f * _inv_fs, max_freq_ratio), 1e-7f);
    // The clamp on x keeps the cotangent finite at the low end and above 0 at the high end. At a
    // rate of 32000, a cutoff of 20480 Hz would be 0.64 of the rate and is held at 0.49, or 15680
    // Hz.
    const float k = scheme::prewarp_cot(x);
    const float k2 = k * k;
    const float r = scheme::rcp_refined(k2 + sqrt2 * k + 1);
    for (Channel& chn : _chn_arr)
    {
        dsp::iir::Biquad& bq = chn.*member;
        // With the cutoff at a quarter of the rate, k = 1 and r = 0.293, so a1 = 0 and a2 = 0.172.
        // The low-pass then has b = 0.293, 0.586, 0.293, whose sum equals 1 + a1 + a2: gain 1 at
        // DC.
        bq.a1 = 2 * (1 - k2) * r;
        bq.a2 = (k2 - sqrt2 * k + 1) * r;
        if (kind == FilterKind::HIGH_PASS)
        {
            // The three b terms sum to 0, so a constant input dies out completely.
            bq.b0 = k2 * r;
            bq.b1 = -2 * k2 * r;
            bq.b2 = k2 * r;
        }
        else
        {
            bq.b0 = r;
            bq.b1 = 2 * r;
            bq.b2 = r;
        }
    }
}

void DistoStage::set_hpf_freq(float f)
{
    _hpf_freq = f;
    design(f, FilterKind::HIGH_PASS, &Channel::hpf);
}

void DistoStage::set_lpf_freq(float f)
{
    _lpf_freq = f;
    design(f, FilterKind::LOW_PASS, &Channel::lpf);
}

void DistoStage::set_env_lpf_freq(float f)
{
    _env_lpf_freq = f;
    design(f, FilterKind::LOW_PASS, &Channel::env_lpf);
}

void DistoStage::set_gain(float g) noexcept
{
    _gain_pre = 8 * g;
    // The product of both gains is g from 1 upwards but exactly 1 below: g = 4 gives 32 and 0.125,
    // g = 0.5 gives 4 and 0.25. Low settings thus reduce the drive without reducing the level. g
    // must be above 0.
    _gain_post = (g < 1) ? 0.125f / g : 0.125f;
}

void DistoStage::reset(double sample_freq, int max_block_len, double& latency)
{
    _sample_freq = float(sample_freq);
    _inv_fs = float(1.0 / sample_freq);
    _max_block_len = std::max(1, max_block_len);
    // Rounded up to a multiple of 4 (65 becomes 68), so vector code may work in whole groups and
    // the second channel starts on a 16-byte boundary.
    const size_t m = size_t((_max_block_len + 3) & ~3);
    _buf.resize(2 * m, 0.0f);
    _buf_ovrspl.resize(8 * m, 0.0f);
    _buf_shaper.resize(4 * m, 0.0f);
    // The shapers see the oversampled signal, so their time-dependent types need four times the
    // base rate.
    const float f4 = 4 * _sample_freq;
    for (Channel& chn : _chn_arr)
        chn.shaper.set_sample_freq(f4);
    clear_buffers();
    latency = cdsp::Halfband4xCoefs::use().compute_latency(sample_freq);
}

void DistoStage::clear_buffers()
{
    for (Channel& chn : _chn_arr)
    {
        chn.hpf.clear_buffers();
        chn.lpf.clear_buffers();
        chn.env_lpf.clear_buffers();
        chn.shaper.clear_buffers();
    }
    _us->clear_buffers();
    _ds->clear_buffers();
    _first_block_flag = true;
}

void DistoStage::process_block(float* const* dst_arr, const float* const* src_arr, int nbr_spl, int nbr_chn)
{
    using disto_stage_detail::ramp_at;
    // Samples beyond the length given to reset are neither read nor written; a longer block has to
    // be split by the caller.
    const int n = std::min(nbr_spl, _max_block_len);
    if (n <= 0)
        return;
    if (_first_block_flag)
    {
        // After a clear there is no previous block to glide from, so the old values jump to the
        // targets.
        _gain_pre_old = _gain_pre;
        _gain_post_old = _gain_post;
        _bias_old = _bias;
        _first_block_flag = false;
    }
    const int nc = std::min(nbr_chn, 2);
    const size_t m = _buf.size() / 2;
    float* buf_arr[2] = { _buf.data(), _buf.data() + m };
    float* buf4 = _buf_ovrspl.data();
    // The base-rate filters of both channels run side by side in SSE lanes.
    Channel& c0 = _chn_arr[0];
    Channel& c1 = _chn_arr[1];
    const float* src1 = (nc > 1) ? src_arr[1] : nullptr;
    float* dst1 = (nc > 1) ? dst_arr[1] : nullptr;
    // This is the only read of the source, finished before the destination is first written;
    // in-place processing relies on that order.
    dsp::iir::process_biquad_pair(c0.hpf, c1.hpf, buf_arr[0], src_arr[0], buf_arr[1], src1, n, nc);
    // The destination holds the envelope until the stage's output replaces it.
    for (int c = 0; c < nc; ++c)
        for (int i = 0; i < n; ++i)
            dst_arr[c][i] = std::fabs(buf_arr[c][i]);
    dsp::iir::process_biquad_pair(c0.env_lpf, c1.env_lpf, dst_arr[0], dst_arr[0], dst1, dst1, n, nc);
    for (int c = 0; c < nc; ++c)
    {
        float* buf = buf_arr[c];
        const float* dst = dst_arr[c];
        if (_bias_old == _bias && _gain_pre_old == _gain_pre)
        {
            // Settled: ramp_at gives the end value exactly.
            for (int i = 0; i < n; ++i)
            {
                // The bias follows the level, so silence gets no offset: set_bias(0.25) stores
                // 0.5, and an envelope of 0.2 then adds 0.1. It is added before the gain and is
                // amplified along with the signal.
                buf[i] += dst[i] * _bias;
                buf[i] *= _gain_pre;
            }
        }
        else
            for (int i = 0; i < n; ++i)
            {
                buf[i] += dst[i] * ramp_at(_bias_old, _bias, i, n);
                buf[i] *= ramp_at(_gain_pre_old, _gain_pre, i, n);
            }
    }
    float* buf1 = (nc > 1) ? buf_arr[1] : nullptr;
    _us->process_block(buf4, buf_arr[0], buf1, n);
    // Each base-rate sample has become four frames, hence 4 * n.
    cdsp::DistTypeProc::process_frames(_chn_arr[0].shaper, _chn_arr[1].shaper, _kind, buf4, 4 * n, nc,
                                       _buf_shaper.data());
    _ds->process_block(buf_arr[0], buf1, buf4, n);
    for (int c = 0; c < nc; ++c)
    {
        float* buf = buf_arr[c];
        if (_gain_post_old == _gain_post)
            for (int i = 0; i < n; ++i)
                buf[i] *= _gain_post;
        else
            for (int i = 0; i < n; ++i)
                buf[i] *= ramp_at(_gain_post_old, _gain_post, i, n);
    }
    dsp::iir::process_biquad_pair(c0.lpf, c1.lpf, dst_arr[0], buf_arr[0], dst1, buf_arr[1], n, nc);
    _gain_pre_old = _gain_pre;
    _gain_post_old = _gain_post;
    _bias_old = _bias;
}

} // namespace vad::pi::dist2

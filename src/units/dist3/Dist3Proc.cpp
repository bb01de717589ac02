/*
 * Runs one or two channels through a distortion in three passes: per-channel filtering, bias and
 * drive at the base rate, then shaping at 4x on interleaved two-channel frames, then per-channel
 * compensation and output filtering. set_sample_freq sizes the buffers and must come before
 * processing; clear_buffers follows it to place the feedback indices and settle the ramps. The
 * setters store ramp targets, switches or coefficients, and a dirty flag defers the input filter's
 * design to the next processing call. In feedback mode the last pass writes a ring that the first
 * pass of a later call reads as its bias source.
 */
#include "units/dist3/Dist3Proc.h"

#include "dsp/iir/BiquadLanes.h"
#include "units/scheme/SchemeMath.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::dist3
{

namespace dist3_proc_detail
{
// Highest share of its rate a designed filter frequency may reach.
constexpr float max_freq_ratio = 0.49f;
// Corner of the DC blocker of the input and output filters, Hz.
constexpr float dc_freq = 5;
// Corner of the high-pass before the shaper, designed against the base rate and run at 4x.
constexpr float hpf4_freq = 10;
constexpr float sqrt2 = 1.4142135f;
// Half-wave rectifier knee of class B.
constexpr float knee = 1.0f / 16;
// Rail smoother time constant, s.
constexpr float rail_time = 0.00006f;
// Shape correction of the ripple's parabolic sine.
constexpr float ripple_shape = 0.2240079939365387f;

// The soft-knee half-wave rectifier of class B.
inline float rectify_knee(float v) noexcept
{
    if (v >= knee)
        return v;
    if (v >= -knee)
    {
        // This parabola meets both neighbours in value and slope: at v = 1/16, u is 1/8 and the
        // result 1/16 with slope 1; at v = -1/16 both are 0. The factor 4 is 1 / (4 * knee), so it
        // must change with knee. An input of 0 gives 1/64.
        const float u = v + knee;
        return 4 * u * u;
    }
    return 0;
}

// Channel 0 and 1 values in lanes 0 and 1 of an SSE register.
inline __m128 pair_of(float v0, float v1) noexcept { return _mm_setr_ps(v0, v1, 0.0f, 0.0f); }
// Moves two floats as the bits of one double, with no numeric conversion and no 16-byte alignment
// needed. Lanes 2 and 3 become zero, and store_frame writes back just the low two.
inline __m128 load_frame(const float* p) noexcept
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
}
inline void store_frame(float* p, __m128 v) noexcept { _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v)); }
inline float lane_1(__m128 v) noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }

} // namespace dist3_proc_detail

cdsp::DistKind Shaper::kind_of(int type) noexcept
{
    using K = cdsp::DistKind;
    // Indexed by type number in the order of Dist3Desc::type_labels. A list with too few entries
    // would still compile, the rest being zero-filled, so check the count when adding a type.
    static constexpr K kind_arr[nbr_types] = {
        K::ARCSINH_20, K::ASYM_1,    K::PROG_1,   K::PROG_2,   K::PROG_3,    K::SUDDEN,   K::HARDCLIP,
        K::PUNCHER_1,  K::PUNCHER_2, K::PUNCHER_3, K::OVERSHOOT, K::BITCRUSH, K::LOPSIDED, K::PORRIDGE,
        K::SMARTE_1,   K::SMARTE_2,  K::ATTRACT,  K::RANDWALK, K::SQ_ROOT,   K::BELT,     K::BAD_MOOD,
        K::BOUNCE,     K::LIGHT_1,   K::LIGHT_2,  K::LIGHT_3,  K::TANH,      K::TANH_LIN, K::BREAK,
        K::ASYM_2,
    };
    if (type < 0 || type >= nbr_types)
        return K::COPY;
    return kind_arr[type];
}

// ---------------------------------------------------------------- slew limiter
void Dist3Proc::SlewLimiter::set_sample_freq(float fs4) noexcept
{
    // The per-second rates are kept beside the per-sample steps, so this and set_rate can be
    // called in either order. At 192000 samples per second, a rate of 64000 allows a step of 1/3.
    rate = fs4;
    inv_rate = 1.0f / fs4;
    step_up = rate_up * inv_rate;
    step_dn = rate_dn * inv_rate;
}

void Dist3Proc::SlewLimiter::set_rate(float r) noexcept
{
    rate_up = r;
    rate_dn = r;
    step_up = r * inv_rate;
    step_dn = r * inv_rate;
}

void Dist3Proc::SlewLimiter::process_block(float* buf, int n) noexcept
{
    float y = state;
    for (int i = 0; i < n; ++i)
    {
        const float hi = y + step_up;
        const float lo = y - step_dn;
        const float x = buf[i];
        // A NaN sample gives the lower bound.
        const float t = (x < hi) ? x : hi;
        // A NaN fails x < hi and so comes out as hi, which keeps it out of state. Otherwise y
        // moves towards x by at most one step: from 0 with steps of 0.1, an input held at 1 gives
        // 0.1, 0.2, 0.3.
        y = (t > lo) ? t : lo;
        buf[i] = y;
    }
    state = y;
}

void Dist3Proc::SlewLimiter::process_frames(SlewLimiter& l0, SlewLimiter& l1, float* buf, int nbr_frames,
                                            int nbr_chn) noexcept
{
    using namespace dist3_proc_detail;
    const __m128 up = pair_of(l0.step_up, l1.step_up);
    const __m128 dn = pair_of(l0.step_dn, l1.step_dn);
    __m128 y = pair_of(l0.state, l1.state);
    for (int k = 0; k < nbr_frames; ++k)
    {
        const __m128 hi = _mm_add_ps(y, up);
        const __m128 lo = _mm_sub_ps(y, dn);
        // minps gives its second operand for a NaN: the upper bound, then maxps the lower one,
        // as process_block does.
        y = _mm_max_ps(_mm_min_ps(load_frame(buf + 2 * k), hi), lo);
        store_frame(buf + 2 * k, y);
    }
    // With one channel, lane 1 is still computed and written to the odd floats of buf, but its
    // final value is dropped so that l1 can resume where it stopped.
    l0.state = _mm_cvtss_f32(y);
    if (nbr_chn > 1)
        l1.state = lane_1(y);
}

// ---------------------------------------------------------------- supply
void Dist3Proc::Psu::set_sample_freq(float fs4) noexcept
{
    sample_freq = fs4;
    const float c = scheme::one_pole_coef(dist3_proc_detail::rail_time, fs4);
    rail_pos.coef = c;
    rail_neg.coef = c;
    // The charge constants and the phase step depend on the rate, so they are derived again from
    // the stored load and frequency.
    set_load_freq(inv_load, freq);
}

void Dist3Proc::Psu::set_load_freq(float inv_load_new, float freq_new) noexcept
{
    inv_load = inv_load_new;
    freq = freq_new;
    // If a value is not positive, the former constants stay, but the new load and frequency are
    // already stored for the next set_sample_freq. For 50 Hz at 176400 samples per second, k is
    // about 0.999607, the charge factor about 2545 and the phase step 1217394, or 3528 samples per
    // period. Double precision matters because 1 - k is a small difference of near-equal numbers.
    if (sample_freq > 0 && freq > 0 && sag_ratio > 0)
    {
        // The rail falls to half in half a ripple period at full load.
        const double k = std::pow(double(sag_ratio), 2.0 * double(freq) / double(sample_freq));
        discharge_factor = float(1 - k);
        charge_factor = float(1 / (1 - k));
        phase_step = uint32_t(std::llrint(4294967296.0 * double(freq) / double(sample_freq)));
    }
}

void Dist3Proc::Psu::clear_buffers() noexcept
{
    // The rails restart empty, so positive and negative samples alike are limited to 0 until the
    // ripple charges them. The smoother coefficients stay, as they depend on the rate alone.
    for (Smoother* s : { &rail_pos, &rail_neg })
    {
        s->input = 0;
        s->first = 0;
        s->output = 0;
    }
    charge_pos = 0;
    charge_neg = 0;
    phase = 0;
}

void Dist3Proc::Psu::process_polarity(Smoother& rail, float& charge, float& x, float ripple) const noexcept
{
    // Soft limit of s to the rail v: unchanged up to 0.75 v, a parabola up to 1.25 v, then v. The
    // parabola starts with slope 1 and ends with slope 0; for v = 1, an s of 1 gives 0.9375.
    // Negative samples pass through, and an empty rail returns 0 before the division by q.
    auto limit_to_rail = [](float v, float s) {
        const float t = 0.75f * v;
        if (!(s > t))
            return s;
        if (s >= 1.25f * v)
            return v;
        const float q = 0.25f * v;
        const float u = (s - t) / q;
        const float w = 1 - 0.5f * u;
        return t + q * (1 - w * w);
    };
    auto follow = [&rail](float target) {
        rail.first += (target - rail.first) * rail.coef;
        rail.output += (rail.first - rail.output) * rail.coef;
    };

    // While the ripple exceeds the rail, the rail is charged through two one-pole stages before it
    // limits the sample, and the signal draws nothing from it.
    if (ripple > rail.output)
    {
        rail.input = ripple;
        follow(ripple);
        // charge is the rail level scaled by 1 / (1 - k), the inverse of discharge_factor, so
        // discharging starts from the level reached here.
        charge = charge_factor * rail.output;
        x = limit_to_rail(rail.output, x);
    }
    else
    {
        x = limit_to_rail(rail.output, x);
        // The already limited sample is what discharges the rail. A sample equal to the rail
        // lowers it by the factor k. Zero or negative samples leave it as it is, since their load
        // falls on the other polarity.
        if (x > 0)
        {
            charge -= x;
            rail.input = charge * discharge_factor;
            if (rail.input < rail.output)
            {
                // A drop takes effect at once, and both stages are set so that the next recharge
                // starts from the lowered level.
                rail.first = rail.input;
                rail.output = rail.input;
            }
            else
                follow(rail.input);
        }
    }
}

void Dist3Proc::Psu::process_block(float* buf, int n, int stride) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        int32_t ph;
        // Copying the bits as signed maps the wrapping phase to p in -0.5 to just under 0.5, with
        // no out-of-range conversion.
        std::memcpy(&ph, &phase, sizeof(ph));
        const float p = float(ph) * (1.0f / 4294967296.0f);
        // The parabola gives 1 at p = 0.25 and 0 at p = 0 and -0.5. The correction below leaves
        // those points alone and bends the curve between them: p = 0.125 goes from 0.75 to about
        // 0.708, close to the sine's 0.7071.
        float s = 8 * p - 16 * p * std::fabs(p);
        s += dist3_proc_detail::ripple_shape * (s * std::fabs(s) - s);
        // Rectifying makes two charging peaks per period, each of height 1 / load.
        const float r = std::fabs(s * inv_load);
        phase += phase_step;
        float x = buf[i * stride];
        process_polarity(rail_pos, charge_pos, x, r);
        // Negating lets the same code serve the negative rail. Each call passes negative values
        // unchanged, so a sample is limited by the rail of its own sign, and line-up with the
        // input sign is restored on storing.
        x = -x;
        process_polarity(rail_neg, charge_neg, x, r);
        buf[i * stride] = -x;
    }
}

// ---------------------------------------------------------------- processor
Dist3Proc::Dist3Proc()
{
    // The half-band coefficients are fetched without a rate, so setting them once here is enough;
    // later rate changes and clears leave them alone.
    const cdsp::Halfband4xCoefs& hb = cdsp::Halfband4xCoefs::use();
    _us->set_coefs(hb.coef_42, hb.coef_21);
    _ds->set_coefs(hb.coef_42, hb.coef_21);
}

float Dist3Proc::cot_of(float f) const noexcept
{
    // The ratio is held between 1e-7 and 0.49 because the cotangent grows without bound towards 0
    // and reaches zero at half the rate. At 32 kHz, a corner of 20480 Hz is designed as 15680 Hz.
    const float x = std::min(f * _inv_fs, dist3_proc_detail::max_freq_ratio);
    return scheme::prewarp_cot(std::max(x, 1e-7f));
}

// Merges two first-order sections into one biquad by multiplying their polynomials. Both must
// already be scaled to a leading denominator term of 1, and the _dc_ values must be current; their
// initial values make the blocker a pass-through.
void Dist3Proc::mult_dc_blocker(float s0, float s1, float r1, dsp::iir::Biquad& bq) const noexcept
{
    // (s0 + s1 z^-1) / (1 + r1 z^-1) times (h0 + h1 z^-1) / (1 + q1 z^-1).
    bq.b0 = s0 * _dc_b0;
    bq.b1 = s0 * _dc_b1 + s1 * _dc_b0;
    bq.b2 = s1 * _dc_b1;
    bq.a1 = r1 + _dc_a1;
    bq.a2 = r1 * _dc_a1;
}

void Dist3Proc::set_sample_freq(float fs, int max_block_len)
{
    using namespace dist3_proc_detail;
    _sample_freq = fs;
    _inv_fs = 1.0f / fs;
    _max_block_len = std::max(1, max_block_len);
    const float fs4 = 4 * fs;

    // Rounded up to a multiple of 4 floats so that the second channel's half of _buf and _buf_bias
    // also starts on a 16-byte boundary; a block of 30 gives 32. The 4x buffers hold four times as
    // many samples, for two channels or for one.
    const size_t len4 = size_t((_max_block_len + 3) & ~3);
    _buf.assign(len4 * 2, 0.0f);
    _buf_bias.assign(len4 * 2, 0.0f);
    _buf4.assign(len4 * 8, 0.0f);
    _buf_bias4.assign(len4 * 8, 0.0f);
    _buf_shaper.assign(len4 * 4, 0.0f);

    // DC blocker at 5 Hz.
    {
        // Scaled to a zero at DC and a gain of 1 at half the rate. It must be ready before
        // set_lpf_freq runs below, since that multiplies it into the output filter.
        const float k = cot_of(dc_freq);
        const float r = scheme::rcp_refined(k + 1);
        _dc_b0 = k * r;
        _dc_b1 = -k * r;
        _dc_a1 = (1 - k) * r;
    }

    // The high-pass at 4x: designed for 10 Hz at the base rate, so 40 Hz where it runs.
    const float k = cot_of(hpf4_freq);
    const float k2 = k * k;
    const float rd = scheme::rcp_refined(k2 + sqrt2 * k + 1);

    // Feedback line: P = 2^(floor(log2(B + 15)) + 1), above the largest block plus the delay.
    int p = 1;
    // The loop stops at the largest power of two within B + 15 and the line after doubles it: B =
    // 64 gives 79, then 64, then 128. A power of two lets the indices wrap with a mask.
    while (p * 2 <= _max_block_len + fdbk_delay - 1)
        p *= 2;
    p *= 2;

    for (Channel& chn : _chn_arr)
    {
        chn.hpf4.b0 = k2 * rd;
        chn.hpf4.b1 = -2 * k2 * rd;
        chn.hpf4.b2 = k2 * rd;
        chn.hpf4.a1 = 2 * (1 - k2) * rd;
        chn.hpf4.a2 = (k2 - sqrt2 * k + 1) * rd;
        chn.slew_in.set_sample_freq(fs4);
        chn.slew_out.set_sample_freq(fs4);
        for (Shaper& s : chn.shaper_arr)
            s.set_sample_freq(fs4);
        chn.psu.set_sample_freq(fs4);
        chn.fdbk_line.assign(size_t(p), 0.0f);
        chn.fdbk_mask = p - 1;
    }
    // Both filters are redesigned from their stored corners because the coefficients depend on the
    // rate. The input filter is only flagged, as it also needs the gain target.
    set_lpf_freq(_lpf_freq);
    set_bias_lpf_freq(_bias_lpf_freq);
    _hpf_dirty = true;
}

void Dist3Proc::clear_buffers()
{
    for (Channel& chn : _chn_arr)
    {
        chn.in_filter.clear_buffers();
        chn.bias_lpf.clear_buffers();
        chn.slew_in.state = 0;
        chn.bias_prev = 0;
        for (Shaper& s : chn.shaper_arr)
            s.clear_buffers();
        chn.psu.clear_buffers();
        chn.slew_out.state = 0;
        chn.out_filter.clear_buffers();
        std::fill(chn.fdbk_line.begin(), chn.fdbk_line.end(), 0.0f);
        // This gives the write index its lead of 16 samples over the read index, which is the
        // feedback delay. set_sample_freq must have set the mask first.
        chn.fdbk_write = fdbk_delay & chn.fdbk_mask;
        chn.fdbk_read = 0;
    }
    // The 4x high-pass keeps both channels' histories here, while each channel's hpf4 supplies
    // coefficients.
    _hpf4_state.clear_buffers();
    _us->clear_buffers();
    _ds->clear_buffers();
    _ramp_gain.snap();
    _ramp_comp.snap();
    _ramp_bias_s.snap();
    _ramp_bias_d.snap();
    _hpf_dirty = true;
}

void Dist3Proc::set_hpf_freq(float f) noexcept
{
    _hpf_freq = f;
    _hpf_dirty = true;
}

void Dist3Proc::set_slew_in(float rate) noexcept
{
    for (Channel& chn : _chn_arr)
        chn.slew_in.set_rate(rate);
}

void Dist3Proc::set_slew_out(float rate) noexcept
{
    for (Channel& chn : _chn_arr)
        chn.slew_out.set_rate(rate);
}

void Dist3Proc::set_lpf_freq(float f) noexcept
{
    _lpf_freq = f;
    // First-order low-pass (1 + z^-1) / ((1 + k) + (1 - k) z^-1).
    const float k = cot_of(f);
    // Dividing by 1 + k gives the leading 1 that mult_dc_blocker expects and unity gain at DC
    // before the blocker is applied. At a quarter of the rate k is 1, and the low-pass is the mean
    // of two samples.
    const float r = scheme::rcp_refined(1 + k);
    for (Channel& chn : _chn_arr)
        mult_dc_blocker(r, r, (1 - k) * r, chn.out_filter);
}

void Dist3Proc::set_bias_lpf_freq(float f) noexcept
{
    using dist3_proc_detail::sqrt2;
    _bias_lpf_freq = f;
    const float k = cot_of(f);
    const float k2 = k * k;
    const float r = scheme::rcp_refined(k2 + sqrt2 * k + 1);
    for (Channel& chn : _chn_arr)
    {
        // Unity gain at DC, so a steady level reaches the bias unchanged. No DC blocker is
        // multiplied in here, because that level is the very signal wanted.
        chn.bias_lpf.b0 = r;
        chn.bias_lpf.b1 = 2 * r;
        chn.bias_lpf.b2 = r;
        chn.bias_lpf.a1 = 2 * (1 - k2) * r;
        chn.bias_lpf.a2 = (k2 - sqrt2 * k + 1) * r;
    }
}

void Dist3Proc::set_psu(float load, float freq) noexcept
{
    for (Channel& chn : _chn_arr)
        chn.psu.set_load_freq(1.0f / load, freq);
}

void Dist3Proc::set_gain(float g) noexcept
{
    // Drive 8 g into the shapers; the compensation keeps the product at max(1, g).
    _ramp_gain.target = 8 * g;
    _ramp_comp.target = (g < 1) ? 0.125f / g : 0.125f;
    _hpf_dirty = true;
}

void Dist3Proc::set_dist_type(int type) noexcept
{
    // Both channels and both class B halves get the same type, because Shaper::process_frames
    // takes the kind from its first shaper alone.
    for (Channel& chn : _chn_arr)
        for (Shaper& s : chn.shaper_arr)
            s.set_type(type);
}

void Dist3Proc::design_in_filter() noexcept
{
    // Shelf (k + g) + (g - k) z^-1 over (k + 1) + (1 - k) z^-1: gain g at DC, 1 at the top, so
    // the lows pass the drive stage at unity.
    const float k = cot_of(_hpf_freq);
    // The shelf inverts the drive at DC: a drive of 32 gives g = 1/32. At a drive of 1 or less, g
    // is 1 and the shelf is flat. The target is used rather than the gliding value, so one design
    // serves the whole call.
    const float g = 1.0f / std::max(1.0f, _ramp_gain.target);
    const float r = scheme::rcp_refined(k + 1);
    for (Channel& chn : _chn_arr)
        mult_dc_blocker((k + g) * r, (g - k) * r, (1 - k) * r, chn.in_filter);
}

void Dist3Proc::process_sub_block(float* const* dst, const float* const* src, int n, int nbr_chn)
{
    using dist3_proc_detail::rectify_knee;
    if (n <= 0)
        return;
    // Samples past these limits are not processed, so the caller must split longer blocks. In
    // feedback mode the limit ensures that the samples read from the ring were written by earlier
    // calls.
    n = std::min(n, _max_block_len);
    if (_bias_feedback)
        n = std::min(n, int(fdbk_delay));
    nbr_chn = std::min(nbr_chn, 2);

    // Each ramp advances once per call and must have n above zero. Four samples from 0 to 1 give
    // 0, 0.25, 0.5 and 0.75, and the next call starts at 1.
    _ramp_gain.begin(n);
    _ramp_comp.begin(n);
    _ramp_bias_s.begin(n);
    _ramp_bias_d.begin(n);
    if (_hpf_dirty)
    {
        design_in_filter();
        _hpf_dirty = false;
    }

    const size_t m = _buf.size() / 2;
    float* b1_arr[2] = { _buf.data(), _buf.data() + m };
    float* bb_arr[2] = { _buf_bias.data(), _buf_bias.data() + m };
    float* b4 = _buf4.data();
    float* bb4 = _buf_bias4.data();
    const int n4 = n * 4; // frames at 4x
    const int n8 = n * 8; // floats of both channels at 4x

    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = _chn_arr[c];
        float* b1 = b1_arr[c];
        float* bb = bb_arr[c];
        // Filtering goes into the work buffer; dst is first written in the last loop, after both
        // inputs have been read, so it may share memory with src.
        chn.in_filter.process_block(b1, src[c], n);

        // Bias source: the rectified input, or the output of 16 samples before.
        if (_bias_feedback)
        {
            for (int i = 0; i < n; ++i)
                bb[i] = std::fabs(chn.fdbk_line[size_t((chn.fdbk_read + i) & chn.fdbk_mask)]);
            chn.fdbk_read = (chn.fdbk_read + n) & chn.fdbk_mask;
        }
        else
            for (int i = 0; i < n; ++i)
                bb[i] = std::fabs(b1[i]);
        chn.bias_lpf.process_block(bb, bb, n);

        // The bias pushes the operating point against the signal's level.
        for (int i = 0; i < n; ++i)
        {
            const float g = _ramp_gain.at(i);
            // The level in bb was taken before the drive is applied to b1, so the direct and class
            // B cases scale it by g here. In direct class A with g = 8, static bias 0.5, dynamic
            // bias 0.25 and level 0.1, the bias is 0.5 - 0.25 * 32 * 0.1 = -0.3.
            const float m = _class_b ? g : (_bias_feedback ? 16.0f : 4 * g);
            bb[i] = _ramp_bias_s.at(i) - _ramp_bias_d.at(i) * m * bb[i];
            b1[i] *= g;
        }

        // The bias at 4x, linearly between base-rate values, into channel c of the frames.
        float p = chn.bias_prev;
        float* q = bb4 + c;
        for (int i = 0; i < n; ++i)
        {
            // A step from 0 to 1 gives 0.25, 0.5, 0.75 and 1. The index advances by 8 floats, four
            // frames of two channels, and the last value is kept so that the next call continues
            // without a jump.
            const float d = bb[i] - p;
            q[8 * i] = p + d * 0.25f;
            q[8 * i + 2] = p + d * 0.5f;
            q[8 * i + 4] = p + d * 0.75f;
            q[8 * i + 6] = bb[i];
            p = bb[i];
        }
        chn.bias_prev = p;
    }
    // The loops over n8 floats below cover both lanes, so with one channel the unused bias lane is
    // zeroed rather than left with old values.
    if (nbr_chn < 2)
        for (int i = 0; i < n4; ++i)
            bb4[2 * i + 1] = 0;

    // Both channels at 4x in the lanes of one register.
    Channel& c0 = _chn_arr[0];
    Channel& c1 = _chn_arr[1];
    float* b1_ch1 = (nbr_chn > 1) ? b1_arr[1] : nullptr;
    _us->process_block(b4, b1_arr[0], b1_ch1, n);

    SlewLimiter::process_frames(c0.slew_in, c1.slew_in, b4, n4, nbr_chn);
    dsp::iir::process_biquad_frames_wide(c0.hpf4, c1.hpf4, _hpf4_state, b4, n4, nbr_chn);

    float* scratch = _buf_shaper.data();
    if (!_class_b)
    {
        // The bias is added after the 4x high-pass, which would otherwise take out its constant
        // part. The offset it leaves is met by the DC blocker in the output filter.
        for (int i = 0; i < n8; ++i)
            b4[i] += bb4[i];
        Shaper::process_frames(c0.shaper_arr[0], c1.shaper_arr[0], b4, n4, nbr_chn, scratch);
    }
    else
    {
        for (int i = 0; i < n8; ++i)
        {
            // Both halves are computed before either buffer is overwritten. With no bias, an input
            // of 0.5 goes wholly to the positive half; with bias 0.5 and input 0.25 the halves are
            // 0.75 and -0.25. At zero input they are equal and opposite.
            const float pos = rectify_knee(bb4[i] + b4[i]);
            const float neg = rectify_knee(bb4[i] - b4[i]);
            bb4[i] = pos;
            b4[i] = -neg;
        }
        // Separate shapers keep the two halves' histories apart; the scratch buffer can be shared
        // because the calls run one after the other.
        Shaper::process_frames(c0.shaper_arr[0], c1.shaper_arr[0], b4, n4, nbr_chn, scratch);
        Shaper::process_frames(c0.shaper_arr[1], c1.shaper_arr[1], bb4, n4, nbr_chn, scratch);
        for (int i = 0; i < n8; ++i)
            b4[i] += bb4[i];
    }

    SlewLimiter::process_frames(c0.slew_out, c1.slew_out, b4, n4, nbr_chn);
    if (_psu_on)
        for (int c = 0; c < nbr_chn; ++c)
            _chn_arr[c].psu.process_block(b4 + c, n4, 2);

    _ds->process_block(b1_arr[0], b1_ch1, b4, n);

    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = _chn_arr[c];
        float* b1 = b1_arr[c];
        for (int i = 0; i < n; ++i)
            b1[i] *= _ramp_comp.at(i);

        if (_bias_feedback)
        {
            // The ring takes the compensated signal before the output filter. Both indices move by
            // n in feedback mode and stand still otherwise, so their distance of 16 is kept when
            // the source is switched.
            for (int i = 0; i < n; ++i)
                chn.fdbk_line[size_t((chn.fdbk_write + i) & chn.fdbk_mask)] = b1[i];
            chn.fdbk_write = (chn.fdbk_write + n) & chn.fdbk_mask;
        }

        chn.out_filter.process_block(dst[c], b1, n);
    }
}

} // namespace vad::pi::dist3

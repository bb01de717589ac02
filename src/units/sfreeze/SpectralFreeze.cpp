/*
 * Freezes the spectrum of the input per slot and plays it back endlessly by overlap-add.
 * process_piece stores input in a channel's analysis ring, empties the synthesis ring to the
 * output, and at hop boundaries calls run_analysis_frame, which fills waiting slots, then
 * run_synthesis_frame, which sums playing slots, shapes the spectrum and adds its inverse
 * transform to the ring. update_param turns parameters into slot states and levels. buf_frame and
 * buf_spec are scratch shared by both channels and both frame kinds, so nothing may be kept there
 * between frames. reset_unit must come first, since it sizes the buffers and builds the window.
 */
#include "units/sfreeze/SpectralFreeze.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace vad::pi::sfreeze
{

namespace
{

constexpr double sfreeze_pi = 3.14159265358979323846;
// Smallest normal float: below it a grouped bin's magnitude counts as 0.
constexpr float sfreeze_min_normal = 1.17549435e-38f;

// Nearest integer, ties to even (the processor's default rounding), without a library call.
inline float sfreeze_round(float x)
{
    // 2.5 gives 2 and 3.5 gives 4, as in the four-lane conversion of synthesise_playback. The
    // result must fit a 32-bit integer.
    return float(_mm_cvtss_si32(_mm_set_ss(x)));
}

// Copies n samples from a power-of-two ring at pos (wrapping) to dst.
inline void sfreeze_ring_read(float* dst, const float* ring, int size, int pos, int n)
{
    // pos must lie in 0..size - 1 and n may not exceed size, so one wrap is enough. With size
    // 8192, pos 8000 and n 1024, the first copy takes 192 samples and the second 832 from the
    // ring's start.
    const int first = std::min(n, size - pos);
    std::memcpy(dst, ring + pos, sizeof(float) * size_t(first));
    std::memcpy(dst + first, ring, sizeof(float) * size_t(n - first));
}

// Copies n samples from src into a power-of-two ring at pos (wrapping).
inline void sfreeze_ring_write(float* ring, int size, int pos, const float* src, int n)
{
    const int first = std::min(n, size - pos);
    std::memcpy(ring + pos, src, sizeof(float) * size_t(first));
    std::memcpy(ring, src + first, sizeof(float) * size_t(n - first));
}

// sin_approx on four values: p = 8t - 16 t |t|, then p + 0.224008 (p |p| - p).
inline __m128 sfreeze_sin_approx4(__m128 t)
{
    // -0.0f has only the sign bit set, so the and-not clears the sign and yields the absolute
    // value.
    const __m128 sign_mask = _mm_set1_ps(-0.0f);
    const __m128 t_abs = _mm_andnot_ps(sign_mask, t);
    const __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(8), t), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(16), t), t_abs));
    const __m128 p_abs = _mm_andnot_ps(sign_mask, p);
    return _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(0.224008f), _mm_sub_ps(_mm_mul_ps(p, p_abs), p)));
}

} // namespace

SpectralFreeze::SpectralFreeze(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    // One flag per slot lets update_param redo only the slots whose switch or gain changed.
    for (int s = 0; s < nbr_slots; ++s)
        observe_group(flag_slot_arr[size_t(s)], { 2 * s, 2 * s + 1 });
    observe_group(flag_misc, { Param_XFADE, Param_XFADE_GAIN, Param_DRY_MODE, Param_PHASING_SPEED });
    observe_group(flag_cryst, { Param_CRYST_AMOUNT, Param_CRYST_RADIUS });
    for (int s = 0; s < nbr_slots; ++s)
    {
        set_default_nat(2 * s, 0);
        set_default_nat(2 * s + 1, 1.0);
    }
    set_default_nat(Param_XFADE, 0);
    set_default_nat(Param_XFADE_GAIN, 0);
    set_default_nat(Param_DRY_MODE, DryMode_MIX);
    set_default_nat(Param_PHASING_SPEED, 0);
    set_default_nat(Param_CRYST_AMOUNT, 0);
    set_default_nat(Param_CRYST_RADIUS, 16);
}

float SpectralFreeze::dry_gain_of(float v) noexcept
{
    const float u = std::max(0.0f, 1 - v - v * v * v * v);
    const float u2 = u * u;
    return 1 - u2 * u2;
}

// Reduces the angle to a ratio r in -1..1 around 45 or 135 degrees, applies a cubic, then restores
// the sign of y. For y = 0, x = 1, r is 1 and the terms cancel to nearly 0; for x = -1, r is -1
// and the result is nearly pi. The 1e-10 prevents 0 / 0 when both inputs are 0.
float SpectralFreeze::atan2_approx(float y, float x) noexcept
{
    const float a = std::fabs(y) + 1e-10f;
    float r;
    float base;
    if (x >= 0)
    {
        r = (x - a) / (x + a);
        base = 0.7853982f;
    }
    else
    {
        r = (x + a) / (a - x);
        base = 2.3561945f;
    }
    const float th = base + r * (0.18208f * r * r - 0.96747816f);
    return (y < 0) ? -th : th;
}

// A parabola through the zeros and peaks of the sine, then a correction that leaves those points
// alone. For t = 1/12 (30 degrees) p is 0.5556 and the result about 0.5003. Outside -0.5..0.5 the
// parabola runs away, so callers must wrap the phase first.
float SpectralFreeze::sin_approx(float t) noexcept
{
    const float p = 8 * t - 16 * t * std::fabs(t);
    return p + 0.224008f * (p * std::fabs(p) - p);
}

float SpectralFreeze::nrm_end(int index) const
{
    const double v = state_set.use_state(index).val_blk_end;
    // Forwarded values outside 0..1 are limited; one that is not a number counts as 0.
    return v > 0 ? (v < 1 ? float(v) : 1.0f) : 0.0f;
}

float SpectralFreeze::nat_end_or(int index, float dflt) const
{
    const double v = param_nat_end(index);
    // Only a value that is not a number differs from itself; it gives dflt.
    return v == v ? float(v) : dflt;
}

void SpectralFreeze::reset_unit(int max_len, int& latency)
{
    latency = 0;
    const double fs = double(sample_freq);
    // At 44100 Hz the quotient is 1857.6, so top_bin is 1858 and vec_bound 4 x 464 + 1 = 1857. At
    // low rates such as 32000 Hz the limit of 2048 keeps the loops inside the spectrum.
    top_bin = std::min(int(std::ceil(4.096e7 / (0.5 * fs))), nbr_bins);
    vec_bound = 4 * ((top_bin - 1) / 4) + 1;
    // The transform tables depend only on the length: a reset at the same length keeps them.
    if (fft.get_cur_l2() != fft_len_l2)
        fft.use_length(fft_len_l2);
    buf_frame.resize(size_t(fft_len), 0.0f);
    buf_spec.resize(size_t(fft_len), 0.0f);
    nbr_count.resize(size_t(nbr_bins), 0);
    peak_decay = 1.0f / sample_freq;
    for (int c = 0; c < 2; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        int d = 0;
        int o = 0;
        // With blocks shorter than a hop the transforms are spread out: channel 1 runs half a hop
        // away from channel 0, and synthesis one maximum block after analysis. For max_len = 64,
        // channel 0 starts at hop positions 0 and 960, channel 1 at 512 and 448. Otherwise all
        // start at 0 and both frame kinds coincide.
        if (max_len < hop_size)
        {
            d = c * hop_size / 2;
            o = max_len;
        }
        chn.ana_hop_init = (hop_size - d % hop_size) % hop_size;
        chn.ana_hop_pos = chn.ana_hop_init;
        chn.ana_ring.resize(size_t(ana_ring_len), 0.0f);
        chn.ana_pos_w &= ana_ring_len - 1;
        chn.syn_hop_init = (hop_size - (o + d) % hop_size) % hop_size;
        chn.syn_hop_pos = chn.syn_hop_init;
        chn.syn_ring.resize(size_t(syn_ring_len), 0.0f);
        chn.syn_pos_r &= syn_ring_len - 1;
        for (Slot& s : chn.slot_arr)
        {
            s.spec.resize(size_t(fft_len), 0.0f);
            s.state = SlotState_OFF;
            s.frame_count = 0;
        }
        DryRamp& r = chn.dry;
        // The ramp lasts two hops (2048 samples). If its length changes while it is moving, the
        // remaining distance is spread over the new length, so the value does not jump.
        if (r.len != fft_len / 2)
        {
            r.len = fft_len / 2;
            r.step_scale = 2.0f / float(fft_len);
            if (r.remaining > 0 && r.step != 0)
            {
                r.step = (r.target - r.val_cur) * r.step_scale;
                r.remaining = r.len;
            }
        }
    }
    // The periodic Hann window sin^2(pi i / N) from the recursive sine, once per reset.
    window.resize(size_t(fft_len));
    // Each step turns the oscillator by pi / N: sig starts at 0, becomes sin(pi / N), then sin(2
    // pi / N) and so on. sig must be updated before del, because del uses the new sig.
    const float kappa = float(4 * std::pow(std::sin(sfreeze_pi / (2 * fft_len)), 2));
    float sig = 0;
    float del = float(std::sin(sfreeze_pi / fft_len));
    for (int i = 0; i < fft_len; ++i)
    {
        window[size_t(i)] = sig * sig;
        sig += del;
        del -= kappa * sig;
    }
    // The slots were just switched off, so the forced update arms those whose switch is on and
    // they capture afresh. clear_buffers comes last because it needs the hop start positions set
    // above.
    for (auto& f : flag_slot_arr)
        f.set();
    update_param(true);
    clear_buffers();
}

void SpectralFreeze::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    for (int s = 0; s < nbr_slots; ++s)
    {
        if (!take_flag(flag_slot_arr[size_t(s)], force))
            continue;
        const bool on = param_index(2 * s, 2, 0) != 0;
        const float g = nat_end_or(2 * s + 1, 1.0f);
        gain_nrm_arr[size_t(s)] = nrm_end(2 * s + 1);
        for (Channel& chn : chn_arr)
        {
            Slot& slot = chn.slot_arr[size_t(s)];
            // Only a slot that is off gets armed. A gain change on a waiting or playing slot thus
            // leaves its capture alone, and a new capture needs the switch to go off and on again.
            if (!on)
                slot.state = SlotState_OFF;
            else if (slot.state == SlotState_OFF)
                slot.state = SlotState_WAIT_FIRST;
            slot.gain = g;
        }
    }
    if (take_flag(flag_misc, force))
    {
        comb_depth = nrm_end(Param_XFADE);
        comb_sel = nrm_end(Param_XFADE_GAIN);
        const float lvl = nrm_end(Param_PHASING_SPEED);
        // Squaring gives finer control at low levels: a normalised 0.5 becomes 0.25.
        level_tgt = lvl * lvl;
        auto_level = param_index(Param_DRY_MODE, DryMode_NBR_ELT, DryMode_MIX) == DryMode_MUTE;
    }
    if (take_flag(flag_cryst, force))
    {
        cryst_amount = nat_end_or(Param_CRYST_AMOUNT, 0.0f);
        cryst_radius = param_index(Param_CRYST_RADIUS, 17, 16);
        // crystallise pads its power array by 16 bins, so a larger radius would read past that
        // margin.
        cryst_radius = std::clamp(cryst_radius, 1, 16);
        cryst_nrm = nrm_end(Param_CRYST_AMOUNT);
    }
}

// Empties the audio paths but leaves slot states and spectra, so a frozen sound carries on with
// the next synthesis frame. The dry ramp jumps to its target rather than finishing its fade.
void SpectralFreeze::clear_buffers()
{
    for (Channel& chn : chn_arr)
    {
        std::fill(chn.ana_ring.begin(), chn.ana_ring.end(), 0.0f);
        chn.ana_pos_w = 0;
        chn.ana_hop_pos = chn.ana_hop_init;
        std::fill(chn.syn_ring.begin(), chn.syn_ring.end(), 0.0f);
        chn.syn_pos_r = 0;
        chn.syn_hop_pos = chn.syn_hop_init;
        DryRamp& r = chn.dry;
        r.val_beg = r.val_cur = r.target;
        r.step = 0;
        r.remaining = 0;
    }
}

void SpectralFreeze::set_all_bins_from_master(const float*, const SpectralFreeze& master, int j)
{
    if (j < 0 || j >= nbr_slots)
        return;
    std::fill(buf_spec.begin(), buf_spec.end(), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        std::fill(chn.ana_ring.begin(), chn.ana_ring.end(), 0.0f);
        chn.ana_pos_w = 0;
        chn.ana_hop_pos = chn.ana_hop_init;
        std::fill(chn.syn_ring.begin(), chn.syn_ring.end(), 0.0f);
        chn.syn_pos_r = 0;
        chn.syn_hop_pos = chn.syn_hop_init;
        const Slot& src = master.chn_arr[size_t(c)].slot_arr[size_t(j)];
        Slot& dst = chn.slot_arr[size_t(j)];
        // The frame count is the playback's phase clock, so it must travel with the spectrum for
        // this unit to continue from the master's phase. The data is copied, and later changes in
        // the master do not reach this slot.
        dst.state = src.state;
        dst.frame_count = src.frame_count;
        dst.gain = src.gain;
        // The shorter length bounds the copy if one of the units has not sized its slot yet.
        const size_t n = std::min(dst.spec.size(), src.spec.size());
        std::copy(src.spec.begin(), src.spec.begin() + long(n), dst.spec.begin());
    }
}

void SpectralFreeze::set_dry_target(DryRamp& r, float target)
{
    // Called after every synthesis frame, so an unchanged target must return early; otherwise the
    // ramp would restart at each hop.
    if (target == r.target)
        return;
    r.target = target;
    r.step = (target - r.val_cur) * r.step_scale;
    r.remaining = r.len;
}

void SpectralFreeze::compute_makeup()
{
    float s = 0;
    for (float g : gain_nrm_arr)
        s += g;
    // Makes up for low slot gains, whether or not the slots are on. Four gains at the normalised
    // default of 0.8 sum to 3.2, limited to 2, giving 1; a single 0.8 with the others at 0 gives
    // 2.5; all zeros give 4.
    float mk = 2 / std::min(2.0f, std::max(0.5f, s));
    // Crystallisation removes energy, so above an amount of 0.5 the gain rises, up to double at 1.
    mk *= std::min(2.0f, std::max(1.0f, 2 * cryst_nrm));
    comb_spc = 0;
    if (comb_sel >= 1)
        comb_spc = 15;
    else if (comb_sel > 0)
    {
        // Adding 1/30 before multiplying by 15 rounds to the nearest step: 0.4 gives 6.5, thus 6.
        // Values below about 1/30 give 0 and leave the comb off.
        const int n = int(std::floor((comb_sel + 1.0f / 30) * 15));
        comb_spc = (n <= 0) ? 0 : std::min(n, 15);
    }
    if (comb_depth > 0 && comb_spc > 0)
        mk *= 1 + comb_depth * float(comb_spc) * 0.15f;
    makeup = mk;
}

// Transforms the latest frame once and offers it to each slot of the channel. A slot advances one
// state per frame, so a capture takes two frames one hop apart: the first supplies a reference
// phase, the second the magnitude and the phase advance.
void SpectralFreeze::run_analysis_frame(Channel& chn)
{
    float* x = buf_frame.data();
    sfreeze_ring_read(x, chn.ana_ring.data(), ana_ring_len, chn.ana_frame_beg, fft_len);
    for (int i = 0; i < fft_len; ++i)
        x[i] *= window[size_t(i)];
    float* f = buf_spec.data();
    fft.do_fft(f, x);
    for (Slot& slot : chn.slot_arr)
    {
        float* sp = slot.spec.data();
        if (slot.state == SlotState_WAIT_FIRST)
        {
            for (int k = 1; k < top_bin; ++k)
            {
                const float re = f[k];
                const float im = f[nbr_bins + k];
                const float pw = re * re + im * im;
                const float mag = std::sqrt(pw);
                // Grouped bins compare the power, the single ones the magnitude.
                const bool audible = (k < vec_bound) ? (pw > 1e-9f) : (mag > 1e-9f);
                // Dividing by a tiny magnitude would give a meaningless or infinite phasor, so
                // quiet bins take phase 0.
                if (audible)
                {
                    sp[k] = re / mag;
                    sp[nbr_bins + k] = im / mag;
                }
                else
                {
                    sp[k] = 1;
                    sp[nbr_bins + k] = 0;
                }
            }
            slot.state = SlotState_WAIT_SECOND;
        }
        else if (slot.state == SlotState_WAIT_SECOND)
        {
            for (int k = 1; k < top_bin; ++k)
            {
                const float re = f[k];
                const float im = f[nbr_bins + k];
                const float p = sp[k];
                const float q = sp[nbr_bins + k];
                // This is the new bin times the conjugate of the stored phasor, whose angle is the
                // phase gained in one hop. It needs both old values, so p and q are read before sp
                // is overwritten.
                const float xr = re * p + im * q;
                const float yi = p * im - q * re;
                const float pw = re * re + im * im;
                // The factor 1 / (2 pi) turns radians into turns, giving about -0.5..0.5. Whole
                // turns are lost, which does not matter since playback uses the phase modulo one
                // turn.
                sp[nbr_bins + k] = atan2_approx(yi, xr) * 0.15915494f;
                sp[k] = (k < vec_bound && pw < sfreeze_min_normal) ? 0.0f : std::sqrt(pw);
            }
            slot.state = SlotState_PLAYING;
            // The captured frame counts as number 1, so the first playback frame uses 2.
            slot.frame_count = 1;
        }
    }
}

// Adds the slot to buf_spec, so the caller must have cleared it. Each bin keeps its magnitude
// while its phase is the frame count times the measured advance, computed afresh each frame
// instead of accumulated, so rounding errors do not build up from frame to frame.
void SpectralFreeze::synthesise_playback(Slot& slot, float gain)
{
    // Counted before the gain test, so a slot turned down to silence keeps its place in time and
    // returns in phase.
    ++slot.frame_count;
    const float n = float(slot.frame_count);
    if (gain < 1e-6f)
        return;
    const float amp = gain * out_scale;
    float* f = buf_spec.data();
    const float* sp = slot.spec.data();
    // Four bins at a time with the same operations in the same order as the single bins below,
    // so both give identical values; the rounding is the processor's (ties to even) in both.
    const __m128 v_n = _mm_set1_ps(n);
    const __m128 v_amp = _mm_set1_ps(amp);
    const __m128 v_half = _mm_set1_ps(0.5f);
    const __m128 v_quarter = _mm_set1_ps(0.25f);
    const __m128 v_3quarters = _mm_set1_ps(0.75f);
    __m128 v_k = _mm_setr_ps(1, 2, 3, 4);
    const __m128 v_four = _mm_set1_ps(4);
    int k = 1;
    for (; k + 4 <= top_bin; k += 4)
    {
        const __m128 phi = _mm_loadu_ps(sp + nbr_bins + k);
        // The half turn per bin flips the sign of odd bins, which moves the phase reference from
        // the frame's start to its centre, where the window peaks.
        const __m128 th = _mm_add_ps(_mm_mul_ps(v_n, phi), _mm_mul_ps(v_half, v_k));
        const __m128 u = _mm_sub_ps(th, _mm_cvtepi32_ps(_mm_cvtps_epi32(th)));
        const __m128 low = _mm_cmplt_ps(u, v_quarter);
        // The cosine is the sine a quarter turn later, wrapped back to -0.5..0.5 where the
        // approximation holds. u = 0.3 becomes -0.45, and both sin(2 pi x -0.45) and cos(2 pi x
        // 0.3) are about -0.309.
        const __m128 uc = _mm_or_ps(_mm_and_ps(low, _mm_add_ps(u, v_quarter)),
                                    _mm_andnot_ps(low, _mm_sub_ps(u, v_3quarters)));
        const __m128 m = _mm_mul_ps(_mm_loadu_ps(sp + k), v_amp);
        _mm_storeu_ps(f + k, _mm_add_ps(_mm_loadu_ps(f + k), _mm_mul_ps(m, sfreeze_sin_approx4(uc))));
        float* fi = f + nbr_bins + k;
        _mm_storeu_ps(fi, _mm_add_ps(_mm_loadu_ps(fi), _mm_mul_ps(m, sfreeze_sin_approx4(u))));
        v_k = _mm_add_ps(v_k, v_four);
    }
    for (; k < top_bin; ++k)
    {
        const float th = n * sp[nbr_bins + k] + 0.5f * float(k);
        const float u = th - sfreeze_round(th);
        const float uc = (u < 0.25f) ? u + 0.25f : u - 0.75f;
        const float m = sp[k] * amp;
        f[k] += m * sin_approx(uc);
        f[nbr_bins + k] += m * sin_approx(u);
    }
}

// Counts for each bin how many neighbours in a row on either side are no louder, then fades bins
// with a low count. Counts run from 0 to 2r, and a peak that dominates its surroundings gets 2r.
// buf_frame is free here because the inverse transform overwrites it afterwards.
void SpectralFreeze::crystallise()
{
    float* f = buf_spec.data();
    // Power with 16 zero bins on either side, so a radius of 16 never leaves the array.
    float* pw = buf_frame.data();
    std::fill(pw, pw + 16, 0.0f);
    std::fill(pw + top_bin + 16, pw + top_bin + 32, 0.0f);
    for (int k = 1; k < top_bin; ++k)
        pw[16 + k] = f[k] * f[k] + f[nbr_bins + k] * f[nbr_bins + k];
    const int r = cryst_radius;
    for (int k = 1; k < top_bin; ++k)
    {
        const float p = pw[16 + k];
        int right = r;
        for (int j = 1; j <= r; ++j)
            if (pw[16 + k + j] > p)
            {
                right = j - 1;
                break;
            }
        int left = r;
        for (int j = 1; j <= r; ++j)
            if (pw[16 + k - j] > p)
            {
                left = j - 1;
                break;
            }
        nbr_count[size_t(k)] = left + right;
    }
    const float a = cryst_amount;
    // With a = 0.5 and r = 16 the threshold is 0.34375 x 33 = 11.34: a count of 12 passes
    // unchanged, 10 is scaled by about 0.25, and 9 or less is removed. With a = 1 it is 33, so
    // even a full count of 32 is halved.
    const float thr = a * (0.625f * a + 0.375f) * float(2 * r + 1);
    for (int k = 1; k < top_bin; ++k)
    {
        const float c = float(nbr_count[size_t(k)]);
        if (c < thr)
        {
            const float t = (thr - c) * 0.5f;
            const float g = (t < 1) ? 1 - (3 - 2 * t) * t * t : 0.0f;
            f[k] *= g;
            f[nbr_bins + k] *= g;
        }
    }
}

// The order matters: crystallisation compares the raw sum of the slots, and the level is measured
// after the comb so that the automatic gain covers what both removed. Entries 0 and nbr_bins are
// not written after the fill and stay 0.
void SpectralFreeze::run_synthesis_frame(Channel& chn)
{
    float* f = buf_spec.data();
    std::fill(f, f + fft_len, 0.0f);
    for (Slot& slot : chn.slot_arr)
        if (slot.state == SlotState_PLAYING)
            synthesise_playback(slot, slot.gain);
    if (cryst_amount >= 0.001f)
        crystallise();
    float sum = 0;
    for (int k = 1; k < nbr_bins; ++k)
        sum += f[k];
    if (!(peak_in != 0 && sum == 0))
    {
        if (comb_depth > 0 && comb_spc > 0)
        {
            const float g = (1 - comb_depth) * (1 - comb_depth);
            // Bins 1, 1 + spacing, 1 + 2 x spacing and so on keep their level. For comb_spc = 6
            // those are 1, 9, 17, and at full depth the bins between them become 0.
            const int spacing = comb_spc + 2;
            for (int k = 1; k <= nbr_bins - 2; ++k)
                if ((k - 1) % spacing != 0)
                {
                    f[k] *= g;
                    f[nbr_bins + k] *= g;
                }
        }
        float g = 1;
        bool scale = false;
        if (auto_level)
        {
            double e = 0;
            for (int k = 1; k < nbr_bins; ++k)
                e += double(f[k]) * f[k] + double(f[nbr_bins + k]) * f[nbr_bins + k];
            const float rms = float(std::sqrt(e / (nbr_bins - 1)));
            // The limit of 160 stops near-silent spectra from being blown up, and the test on rms
            // avoids dividing by 0. With level_tgt = 1 and rms = 0.0035 the gain is 2; a target of
            // 0 mutes the playback.
            g = (rms != 0) ? std::min(0.007f * level_tgt / rms, 160.0f) : 1.0f;
            scale = true;
        }
        else if (makeup > 1)
        {
            g = makeup;
            scale = true;
        }
        if (scale)
            for (int k = 1; k < nbr_bins; ++k)
            {
                f[k] *= g;
                f[nbr_bins + k] *= g;
            }
    }
    float* x = buf_frame.data();
    fft.do_ifft(f, x);
    // The frame starts at the read position and is shorter than the ring: two pieces at most.
    float* ring = chn.syn_ring.data();
    // syn_pos_r has already moved past the piece just output, so the frame begins at the next
    // sample to be played.
    const int first = std::min(fft_len, syn_ring_len - chn.syn_pos_r);
    float* at = ring + chn.syn_pos_r;
    for (int i = 0; i < first; ++i)
        at[i] += x[i] * window[size_t(i)];
    for (int i = first; i < fft_len; ++i)
        ring[i - first] += x[i] * window[size_t(i)];
}

// Cuts the block at hop boundaries, so each frame runs on the exact sample where it is due
// whatever the block size. Handles at most two channels and returns the number written. A piece
// must hold at least one sample, because the first and last are read.
int SpectralFreeze::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nbr_chn = std::min(nbr_chn_common(p), 2);
    if (nbr_chn <= 0)
    {
        // Nothing to read: silence on every output.
        for (int c = 0; c < int(p.nbr_out_chn); ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return int(p.nbr_out_chn);
    }
    const float* in0 = p.in_buf_arr[0];
    peak_in = std::max(peak_in, std::max(std::fabs(in0[0]), std::fabs(in0[n - 1])));
    compute_makeup();
    const int amask = ana_ring_len - 1;
    const int smask = syn_ring_len - 1;
    for (int c = 0; c < nbr_chn; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        const float* src = p.in_buf_arr[c];
        float* dst = p.out_buf_arr[c];
        int pos = 0;
        while (pos < n)
        {
            // With 24 samples left to the nearest boundary and a block of 64, the pieces are 24
            // and 40. Hop positions stay below hop_size, so m is at least 1 and at most 1024.
            const int m = std::min({ hop_size - chn.ana_hop_pos, hop_size - chn.syn_hop_pos, n - pos });
            const int w0 = chn.ana_pos_w;
            // The input must be stored before dst is written, since both may be the same memory.
            sfreeze_ring_write(chn.ana_ring.data(), ana_ring_len, w0, src + pos, m);
            chn.ana_pos_w = (w0 + m) & amask;
            chn.ana_hop_pos += m;
            bool ana_frame = false;
            if (chn.ana_hop_pos >= hop_size)
            {
                chn.ana_hop_pos = 0;
                // The ring is exactly one frame long, so the frame begins at the write position,
                // which holds the oldest sample.
                chn.ana_frame_beg = (chn.ana_pos_w - fft_len) & amask;
                ana_frame = true;
            }
            {
                float* ring = chn.syn_ring.data();
                const int first = std::min(m, syn_ring_len - chn.syn_pos_r);
                sfreeze_ring_read(dst + pos, ring, syn_ring_len, chn.syn_pos_r, m);
                // Samples already played must be zeroed, because later frames are added to
                // whatever the ring holds.
                std::fill(ring + chn.syn_pos_r, ring + chn.syn_pos_r + first, 0.0f);
                std::fill(ring, ring + (m - first), 0.0f);
            }
            chn.syn_pos_r = (chn.syn_pos_r + m) & smask;
            chn.syn_hop_pos += m;
            bool syn_frame = false;
            if (chn.syn_hop_pos >= hop_size)
            {
                chn.syn_hop_pos = 0;
                syn_frame = true;
            }
            // When both frames fall on the same sample, analysis goes first so that a slot
            // completing its capture is heard in this very synthesis frame.
            if (ana_frame)
                run_analysis_frame(chn);
            if (syn_frame)
            {
                run_synthesis_frame(chn);
                set_dry_target(chn.dry, 0);
            }
            // Dry path: the input (read back from the analysis ring, so an output buffer that is
            // also the input still gives it) through the ramp's gain curve.
            DryRamp& r = chn.dry;
            r.val_beg = r.val_cur;
            if (r.remaining > 0)
            {
                r.val_cur += float(m) * r.step;
                r.remaining -= m;
                // Setting the target exactly removes the rounding left by the summed steps, so the
                // gain reaches a true 0 and the dry mix below is skipped.
                if (r.remaining <= 0)
                {
                    r.remaining = 0;
                    r.step = 0;
                    r.val_cur = r.target;
                }
            }
            const float g0 = dry_gain_of(r.val_beg);
            const float g1 = dry_gain_of(r.val_cur);
            if (g0 != 0 || g1 != 0)
            {
                float dry[hop_size];
                sfreeze_ring_read(dry, chn.ana_ring.data(), ana_ring_len, w0, m);
                // The curve is evaluated only at the ends of the piece and joined by a straight
                // line; the next piece starts at this end value, so the gain has no steps.
                const float dg = (g1 - g0) / float(m);
                for (int i = 0; i < m; ++i)
                    dst[pos + i] += dry[i] * (g0 + dg * float(i));
            }
            pos += m;
        }
    }
    // Falls by 1 per second in a straight line, so a full-scale peak is forgotten after one second
    // of silence.
    peak_in = std::max(0.0f, peak_in - float(n) * peak_decay);
    return nbr_chn;
}

} // namespace vad::pi::sfreeze

/*
 * Replaces each channel by oscillators restarted at the threshold crossings of its filtered
 * signal. process_piece filters the channels into an interleaved work buffer, find_crossings lists
 * the crossings with their sub-sample positions, and render_osc restarts each oscillator at the
 * crossings its divider selects. The sum, weighted by per-block level ramps, goes to the outputs,
 * where a last stage can pull its level towards that of the input. Parameters reach the audio code
 * through update_param, and reset_unit must have set the coefficients and buffer sizes before a
 * block is processed.
 */
#include "units/distpwm2/DistoPwm2.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::distpwm2
{

// ---------------------------------------------------------------- oscillator
void DistoPwm2Osc::render(float* dst, int n) noexcept
{
    // The position counts samples since the last trigger and half_per is half a period in samples.
    // Working on local copies means the position has to be written back at the end.
    const float a = amp;
    const float h = half_per;
    float p = pos;
    switch (type)
    {
    case 0: // Rect: a pulse h samples long with interpolated edges
        for (int i = 0; i < n; ++i)
        {
            float v;
            // The position starts at the crossing's fraction, so the first sample lies on the
            // rising edge: a fraction of 0.75 gives 0.5 a.
            if (p < 1.0f)
                v = a * (2.0f * p - 1.0f);
            else if (p < h)
                v = a;
            else if (p - h <= 1.0f)
            {
                v = a * (1.0f - 2.0f * (p - h));
                // Parks the pulse as finished, so that a longer half period set later cannot raise
                // it again. Counting on is harmless: in float the position stalls at 2^24 instead
                // of wrapping.
                p = 1e6f;
            }
            else
                v = -a;
            dst[i] = v;
            p += 1.0f;
        }
        break;
    case 1: // Ramp: -a to +a over one period, then -a
        for (int i = 0; i < n; ++i)
        {
            // The position divided by the half period runs from 0 to 2 over the ramp, hence the -1
            // to centre it.
            dst[i] = (p < 2.0f * h) ? a * (p * inv_half_per - 1.0f) : -a;
            p += 1.0f;
        }
        break;
    case 2: // Cycle: one smooth cycle, then silence
        for (int i = 0; i < n; ++i)
        {
            float v = 0.0f;
            if (p >= 2.0f * h)
                p = 1e6f;
            else
            {
                // q counts half periods. With smooth_step going from 0 to 1, the three branches
                // rise from 0 to the peak, fall to the negative peak at q = 1.5 and return to 0 at
                // q = 2, meeting without a jump.
                const float q = p * inv_half_per;
                if (q < 0.5f)
                    v = smooth_step(2.0f * q);
                else if (q < 1.5f)
                    v = 2.0f * smooth_step(1.5f - q) - 1.0f;
                else
                    v = smooth_step(2.0f * q - 3.0f) - 1.0f;
                v *= a;
            }
            dst[i] = v;
            p += 1.0f;
        }
        break;
    case 3: // Sine: a periodic smooth wave fading out over 25 periods
        for (int i = 0; i < n; ++i)
        {
            const float q = p * inv_half_per;
            // The envelope loses 0.02 per half period and reaches zero at q = 50, which is 25
            // periods.
            const float env = std::max(0.0f, 1.0f - 0.02f * q) * a;
            float v = 0.0f;
            if (env > 0.0f)
            {
                // The first quarter starts from 0 instead of the peak, then joins the periodic
                // part at q = 0.5, where both give 1.
                if (q < 0.5f)
                    v = smooth_step(2.0f * q);
                else
                {
                    // (q - 0.5) modulo 2; q >= 0.5 here and far below 2^29.
                    const float xq = q - 0.5f;
                    const float x = xq - 2.0f * float(scheme::floor_int(xq * 0.5f));
                    v = (x < 1.0f) ? 2.0f * smooth_step(1.0f - x) - 1.0f : 2.0f * smooth_step(x - 1.0f) - 1.0f;
                }
            }
            dst[i] = v * env;
            p += 1.0f;
        }
        break;
    default: // Saw: a rising sawtooth fading out over 25 periods
        for (int i = 0; i < n; ++i)
        {
            // phi counts whole periods, so the envelope ends at phi = 25 and the fractional part
            // drives the tooth from -1 to 1.
            const float phi = p * 0.5f * inv_half_per;
            const float env = std::max(0.0f, 1.0f - 0.04f * phi) * a;
            dst[i] = (env > 0.0f) ? (2.0f * (phi - float(scheme::floor_int(phi))) - 1.0f) * env : 0.0f;
            p += 1.0f;
        }
        break;
    }
    // Lets the next call carry on with the same wave, whether it renders the next segment or the
    // next block.
    pos = p;
}

// ---------------------------------------------------------------- level ramp
void DistoPwm2::LevelRamp::retarget(double lvl) noexcept
{
    // Step per sample that would reach the new level in lvl_ramp_len samples. A steeper ramp
    // already going the same way keeps its step: halfway from 0 to 1, a new target of 0.8 needs
    // only 0.3 of the ramp length instead of a full one. This also keeps a repeated target from
    // slowing a running ramp. A zero new step is excluded from that case, so asking for the
    // current level stops the ramp.
    const double new_step = (lvl - cur) / lvl_ramp_len;
    const bool same_dir_faster = (step != 0.0) && ((step > 0.0) == (new_step > 0.0)) && new_step != 0.0
                              && std::fabs(step) > std::fabs(new_step);
    if (!same_dir_faster)
        step = new_step;
    start = cur;
    target = lvl;
}

void DistoPwm2::LevelRamp::advance(int n) noexcept
{
    lvl_beg = float(cur);
    if (step != 0.0)
    {
        cur += step * double(n);
        // The product is positive past the target in either direction: with target 0.2, step -0.01
        // and cur 0.195, both factors are negative and the level lands on 0.2.
        if ((cur - target) * step >= 0.0)
        {
            cur = target;
            start = target;
            step = 0.0;
        }
    }
    lvl_end = float(cur);
    // A block that fades to zero still counts as active, so the end of the fade is rendered; the
    // next one is skipped.
    active = (lvl_beg != lvl_end) || (lvl_beg != 0.0f);
}

void DistoPwm2::LevelRamp::snap() noexcept
{
    start = cur = target;
    step = 0.0;
    lvl_beg = lvl_end = float(target);
    // Holds only until the next advance, which process_piece calls before it reads the flag.
    active = false;
}

// ---------------------------------------------------------------- unit
DistoPwm2::DistoPwm2(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(param_change_flag_detect, { Param_PREFILTER, Param_DETECT, Param_THRESHOLD });
    observe_group(param_change_flag_level, { Param_DENSITY, Param_SUSTAIN, Param_GATE });
    // One flag per oscillator, so a change to one does not retarget the level ramps of the others.
    for (int k = 0; k < nbr_osc; ++k)
        observe_group(param_change_flag_osc[size_t(k)],
                      { osc_param(k, OscParam_TYPE), osc_param(k, OscParam_LEVEL), osc_param(k, OscParam_FREQ) });
    set_default_nat(Param_PREFILTER, 1.0);
    set_default_nat(Param_DETECT, 0.0);
    set_default_nat(Param_THRESHOLD, 1e-4);
    set_default_nat(Param_DENSITY, 1.0);
    set_default_nat(Param_SUSTAIN, 0.0);
    set_default_nat(Param_GATE, 1e-4);
    for (int k = 0; k < nbr_osc; ++k)
    {
        set_default_nat(osc_param(k, OscParam_TYPE), 0.0);
        set_default_nat(osc_param(k, OscParam_LEVEL), (k == 0) ? 1.0 : 0.0);
        set_default_nat(osc_param(k, OscParam_FREQ), 2000.0);
    }
    set_ramp(Param_DENSITY, 0.01);
    set_ramp(Param_SUSTAIN, 0.01);
    set_ramp(Param_GATE, 0.01);
    size_buffers(max_block_len);
}

void DistoPwm2::size_buffers(int max_len)
{
    const size_t len = size_t(std::max(1, max_len));
    // Two interleaved channels, hence twice the length.
    buf_work.assign(2 * len, 0.0f);
    for (auto& b : buf_osc)
        b.assign(len, 0.0f);
    for (auto& b : buf_acc)
        b.assign(len, 0.0f);
    // find_crossings records at most one crossing per sample, so one entry per sample is enough.
    for (Channel& chn : chn_arr)
        chn.zc_arr.assign(len, ZeroCross {});
}

void DistoPwm2::update_prefilter() noexcept
{
    // Coefficients of the analog prototype (e s^2 + b s + e) / (d s^2 + c s + 1), with s
    // normalised to f.
    float f, e, b, d, c;
    if (prefilter_type < 1)
    {
        // Weak: (s^2 + 2 s + 1) / (s^2 + 2 s + 1), flat.
        f = 500.0f;
        e = 1.0f;
        b = 2.0f;
        d = 1.0f;
        c = 2.0f;
    }
    else
    {
        // Mild, Strong: a 5 Hz first-order high-pass times a first-order low-pass at f.
        f = (prefilter_type == 1) ? 500.0f : 50.0f;
        e = 0.0f;
        // The denominator factors into (d s + 1)(s + 1). For f = 500, d is 100 and c is 101: the
        // first factor with the numerator 100 s is the high-pass at 500 / 100 = 5 Hz, the second
        // the low-pass at 500 Hz.
        b = d = f / 5.0f;
        c = 1.0f + f / 5.0f;
    }
    const double fl = std::min(double(f), 0.49 * double(sample_freq));
    const double k = 1.0 / std::tan(M_PI * fl / double(sample_freq));
    const double k2 = k * k;
    const double r = 1.0 / (c * k + d * k2 + 1.0);
    // Lanes 2 and 3 are the pre-filter of the two channels; lanes 0 and 1 keep the low-pass that
    // reset_unit sets.
    for (int lane = 2; lane < 4; ++lane)
        biq.data.set_lane(lane, float((b * k + e + e * k2) * r), float(2.0 * (e - e * k2) * r),
                          float((e + e * k2 - b * k) * r), float(2.0 * (1.0 - d * k2) * r),
                          float((d * k2 + 1.0 - c * k) * r));
}

void DistoPwm2::reset_unit(int max_len, int& latency)
{
    latency = 0;
    const double fs = sample_freq;
    // Anti-alias Butterworth low-pass at 1500 Hz (below Nyquist at very low rates).
    const double k = 1.0 / std::tan(M_PI * std::min(1500.0, 0.49 * fs) / fs);
    const double l = 1.0 / (1.4142135381698608 * k + k * k + 1.0);
    for (int lane = 0; lane < 2; ++lane)
        biq.data.set_lane(lane, float(l), float(2.0 * l), float(l), float(2.0 * (1.0 - k * k) * l),
                          float((k * k + 1.0 - 1.4142135381698608 * k) * l));
    update_prefilter();
    size_buffers(max_len);
    for (Follower* f : { &env_in, &env_out })
    {
        f->atk = scheme::one_pole_coef(0.001f, sample_freq);
        f->rls = scheme::one_pole_coef(0.05f, sample_freq);
    }
    gain = 1.0f;
    // Has to come before clear_buffers: it gives the level ramps their targets, which the snap in
    // clear_buffers then takes over at once, so no fade-in follows a reset.
    update_param(true);
    clear_buffers();
}

void DistoPwm2::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    if (take_flag(param_change_flag_detect, force))
    {
        prefilter_type = param_index(Param_PREFILTER, nbr_prefilters, 1);
        peak_flag = (param_index(Param_DETECT, 2, 0) == 1);
        threshold = float(param_nat_end(Param_THRESHOLD));
        update_prefilter();
    }
    if (take_flag(param_change_flag_level, force))
    {
        density = float(param_nat_end(Param_DENSITY));
        sustain = float(param_nat_end(Param_SUSTAIN));
        gate = float(param_nat_end(Param_GATE));
    }
    for (int k = 0; k < nbr_osc; ++k)
    {
        if (!take_flag(param_change_flag_osc[size_t(k)], force))
            continue;
        const float f = float(param_nat_end(osc_param(k, OscParam_FREQ)));
        // Half a period in samples: 2000 Hz at 44100 Hz gives 11.025.
        const float half_per = 0.5f * sample_freq / f;
        const int type = param_index(osc_param(k, OscParam_TYPE), nbr_waveforms, 0);
        // The position is left alone, so a wave already running goes on with the new shape and
        // pitch until its next trigger.
        for (Channel& chn : chn_arr)
        {
            DistoPwm2Osc& osc = chn.osc[size_t(k)];
            osc.half_per = half_per;
            osc.inv_half_per = 1.0f / half_per;
            osc.type = type;
        }
        lvl_ramp[size_t(k)].retarget(param_nat_end(osc_param(k, OscParam_LEVEL)));
    }
}

void DistoPwm2::clear_buffers()
{
    biq.clear_buffers();
    for (Channel& chn : chn_arr)
    {
        chn.zc_count = 0;
        chn.zc_prev = 0.0f;
        chn.zc_nbr = 0;
        // Far past the end of a wave: with a half period of 11.025 samples, even the 25-period
        // fade is over after about 551 samples.
        for (DistoPwm2Osc& osc : chn.osc)
            osc.pos = 1e6f;
    }
    for (LevelRamp& r : lvl_ramp)
        r.snap();
    gain_old = gain;
}

// Mean of the squared samples over the channels: 0.5 and 0 give 0.125. Without channels the sum is
// empty and only the tiny floor remains; it keeps the power above zero in silence, since
// process_piece divides by the root of the followed output power.
float DistoPwm2::level_power(const float* const* buf_arr, int nbr_chn, int i) noexcept
{
    const float s = (nbr_chn == 2) ? 0.5f : (nbr_chn == 1 ? 1.0f : 1.0f / float(std::max(nbr_chn, 1)));
    float sum = 0.0f;
    for (int c = 0; c < nbr_chn; ++c)
        sum += buf_arr[c][i] * buf_arr[c][i];
    return 1e-30f + s * sum;
}

// The parity of the crossing count tells which crossing comes next: even waits for the upper
// threshold, odd for the lower one. The two alternate strictly, and noise smaller than the gap
// between them is ignored. Count and previous sample carry over between blocks.
void DistoPwm2::find_crossings(Channel& chn, int c, int n) noexcept
{
    const float thr = threshold;
    const float* work = buf_work.data();
    int nbr = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = work[2 * i + c];
        float num = 0.0f;
        float den = 0.0f;
        bool found = false;
        if ((chn.zc_count & 1u) == 0)
        {
            if (x >= thr)
            {
                found = true;
                // Distance past the threshold over the whole step: from -0.0001 to 0.0003 with a
                // threshold of 0.0001, the fraction is 0.0002 / 0.0004 = 0.5 sample since the
                // crossing.
                num = x - thr;
                den = x - chn.zc_prev;
            }
        }
        else if (x <= -thr)
        {
            found = true;
            num = -x - thr;
            den = chn.zc_prev - x;
        }
        if (found)
        {
            // A threshold lowered between blocks can leave the previous sample past it: no
            // interval to interpolate in, the crossing sits on this sample.
            float frac = (den > 0.0f) ? num / den : 0.0f;
            // Kept below 1 so that a restarted Rect begins on its rising edge.
            frac = std::min(std::max(frac, 0.0f), 0.99999f);
            chn.zc_arr[size_t(nbr)] = ZeroCross { i, chn.zc_count, frac };
            ++nbr;
            ++chn.zc_count;
        }
        chn.zc_prev = x;
    }
    chn.zc_nbr = nbr;
}

// Renders the block in segments cut at the selected crossings, which find_crossings stores in
// rising order. The mask needs a power of two in per_arr: a value of 2 selects indices 0, 2, 4,
// each upward crossing; a value of 4 selects 1, 5, 9, every second downward one.
void DistoPwm2::render_osc(Channel& chn, int k, int n) noexcept
{
    DistoPwm2Osc& osc = chn.osc[size_t(k)];
    float* dst = buf_osc[size_t(k)].data();
    const uint32_t mask = uint32_t(per_arr[k] - 1);
    const uint32_t hit = mask / 2;
    int seg = 0;
    for (int z = 0; z < chn.zc_nbr; ++z)
    {
        const ZeroCross& zc = chn.zc_arr[size_t(z)];
        if ((zc.index & mask) != hit)
            continue;
        // Finishes the old wave up to the sample before the crossing; the crossing sample is the
        // first of the new wave. The length is zero if the crossing falls on the segment start.
        osc.render(dst + seg, zc.pos - seg);
        osc.pos = zc.frac;
        seg = zc.pos;
    }
    // The remainder, or the whole block if no crossing was selected.
    osc.render(dst + seg, n - seg);
}

int DistoPwm2::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nbr_in = std::max(0, int(p.nbr_in_chn));
    const int m = std::min(nbr_chn_common(p), int(chn_arr.size()));

    // Input level.
    for (int i = 0; i < n; ++i)
        env_in.follow(level_power(p.in_buf_arr, nbr_in, i));
    // The level follower has already run at this point; leaving here avoids reading a channel that
    // does not exist.
    if (m <= 0)
        return 0;

    // Anti-alias low-pass, then the pre-filter one sample later, on the interleaved pair.
    float* work = buf_work.data();
    const float* in0 = p.in_buf_arr[0];
    // With one channel the second lane repeats the first, and its result is not used.
    const float* in1 = (m >= 2) ? p.in_buf_arr[1] : p.in_buf_arr[0];
    for (int i = 0; i < n; ++i)
    {
        work[2 * i] = in0[i];
        work[2 * i + 1] = in1[i];
    }
    dsp::iir::Biquad4SimdProcStd::process_block_2x2_latency(biq.data, work, work, n);

    // Advanced once per block and outside the channel loop, so both channels get the same level
    // ramp.
    for (LevelRamp& r : lvl_ramp)
        r.advance(n);

    for (int c = 0; c < m; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        find_crossings(chn, c, n);
        float* acc = buf_acc[size_t(c)].data();
        bool any = false;
        for (int k = 0; k < nbr_osc; ++k)
        {
            const LevelRamp& r = lvl_ramp[size_t(k)];
            // A skipped oscillator keeps its old position and misses the triggers of this block.
            if (!r.active)
                continue;
            render_osc(chn, k, n);
            const float* src = buf_osc[size_t(k)].data();
            const float g0 = r.lvl_beg;
            const float g_step = (r.lvl_end - r.lvl_beg) / float(n);
            // The first active oscillator overwrites the sum and later ones add to it, which saves
            // clearing it first.
            if (!any)
                for (int i = 0; i < n; ++i)
                    acc[i] = src[i] * (g0 + g_step * float(i));
            else
                for (int i = 0; i < n; ++i)
                    acc[i] += src[i] * (g0 + g_step * float(i));
            any = true;
        }
        if (!any)
            std::fill(acc, acc + n, 0.0f);
    }
    // The inputs have been fully read by now, so this also works when output and input share a
    // buffer.
    for (int c = 0; c < m; ++c)
        std::copy(buf_acc[size_t(c)].data(), buf_acc[size_t(c)].data() + n, p.out_buf_arr[c]);

    // Level stage on the outputs this unit wrote.
    if (density < 1.0f || gate > 0.0f)
    {
        // Measures the sum before the gain below is applied, so the stage does not react to its
        // own gain.
        for (int i = 0; i < n; ++i)
            env_out.follow(level_power(p.out_buf_arr, m, i));
        const float r_in = std::sqrt(env_in.state);
        const float r_out = std::sqrt(env_out.state);
        // The ratio is capped at 1, so this only attenuates, and sustain acts as a floor for the
        // input level. Density 1 gives exponent 0 and no change, density 0 the full correction.
        // With input 0.1, output 0.4, sustain 0 and density 0.5, the gain is the root of 0.25, or
        // 0.5.
        float g = std::pow(std::min(1.0f, std::max(sustain, r_in) / r_out), 1.0f - density);
        if (gate > 0.0f && r_in < gate)
        {
            const float x = r_in / gate;
            const float x2 = x * x;
            const float x4 = x2 * x2;
            // Eighth power of the ratio: no step at the gate level, and an input at half of it is
            // cut to 1/256.
            g *= x4 * x4;
        }
        // Limits the corrected level to 2: an output level of 4 allows a gain of at most 0.5.
        gain = std::min(g, 2.0f / r_out);
    }
    else
        gain = 1.0f;
    // A jump starts at the new gain instead of ramping from the one before it.
    if (param_proc.is_jump())
        gain_old = gain;
    if (gain != 1.0f || gain_old != 1.0f)
    {
        // The ramp stops one step short of the new gain, which is where the next block begins.
        const float g_step = (gain - gain_old) / float(n);
        for (int c = 0; c < m; ++c)
        {
            float* out = p.out_buf_arr[c];
            for (int i = 0; i < n; ++i)
                out[i] *= gain_old + g_step * float(i);
        }
    }
    gain_old = gain;
    return m;
}

} // namespace vad::pi::distpwm2

/*
 * Produces the wet signal of one channel: up to four voices read a common delay line at LFO-swept
 * delays, and the first voice's signal is fed back into it. The setters store values and refresh
 * what derives from them, namely the chunk limits and the waveform warp. process_block works in
 * chunks, and in each one it advances the LFOs, reads the voices and then writes input plus
 * feedback to the line. Reading comes first, so a chunk must not outlast the shortest delay.
 * Whatever changes the line's limits must be followed by a check of the reader positions.
 */
#include "units/flancho/FlanchoChn.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::flancho
{

namespace flancho_chn_detail
{
constexpr double pi = 3.14159265358979323846;

inline double frac(double x) noexcept
{
    return x - std::floor(x);
}

inline double warp_f(double u) noexcept
{
    const double s = u < 0 ? -1.0 : 1.0;
    return s * 1.0625 - 1.12890625 / (u + s * 1.0625);
}
} // namespace flancho_chn_detail

FlanchoChn::FlanchoChn(dsp::rspl::InterpolatorInterface& interp, float* buf_r, int buf_r_len, float* buf_v,
                       int buf_v_len)
    : buf_read(buf_r), buf_read_len(buf_r_len), buf_voice(buf_v), buf_voice_len(buf_v_len)
{
    delay_line.set_interpolator(interp);
    delay_line.set_sample_freq(sample_freq, 0);
    delay_line.set_max_delay_time(max_delay);
    for (int k = 0; k < max_nbr_voices; ++k)
    {
        Voice& v = voice_arr[size_t(k)];
        setup_reader(v);
        v.phase_offset = phase_offset_of(k);
        v.lfo.set_type(dsp::ctrl::lfo::LfoModule::Type_SINE);
        v.lfo.set_phase(flancho_chn_detail::frac(v.phase_offset));
    }
    update_lfo_param();
    update_warp();
    update_max_proc_len();
    update_lfo_step();
}

// The offsets are 2, 1.429, 1.020 and 0.729 turns, which wrap to phases 0, 0.429, 0.020 and 0.729.
// Voice 0 thus starts at the channel's own phase.
double FlanchoChn::phase_offset_of(int k) noexcept
{
    return 2.0 * std::pow(5.0 / 7.0, double(k));
}

void FlanchoChn::setup_reader(Voice& v)
{
    v.reader = dsp::dly::DelayLineReader();
    v.reader.set_delay_line(delay_line);
    v.reader.set_tmp_buf(buf_read, buf_read_len);
    v.reader.set_resampling_range(-4.0, 4.0);
    v.reader.set_crossfade(256, nullptr);
}

// Moves the reader without a fade: a fresh reader drops any running transition, a fade length of 0
// makes the new time take effect at once, and the usual 256 samples are then restored for later
// moves.
void FlanchoChn::jump_reader(Voice& v, double t)
{
    t = std::min(std::max(t, delay_line.get_min_delay_time()), delay_line.get_max_delay_time());
    setup_reader(v);
    v.reader.set_crossfade(0, nullptr);
    v.reader.set_delay_time(t, 0);
    v.reader.set_crossfade(256, nullptr);
}

void FlanchoChn::clamp_reader(Voice& v)
{
    // Readers still within the line's limits are left alone, so their motion is not interrupted.
    const double t = v.reader.get_delay_time();
    if (t < delay_line.get_min_delay_time() || t > delay_line.get_max_delay_time())
        jump_reader(v, t);
}

void FlanchoChn::set_sample_freq(double fs, bool fast, dsp::rspl::InterpolatorInterface& interp)
{
    sample_freq = fs;
    delay_line.set_sample_freq(fs, 0);
    delay_line.set_max_delay_time(max_delay);
    delay_line.set_interpolator(interp);
    float k = 0.0f, n = 0.0f;
    if (fast)
    {
        // Both branches compute k = cot(80 pi / fs); the fast one uses the cheaper helpers for
        // switches while running.
        k = scheme::prewarp_cot(float(80.0 / fs));
        n = scheme::rcp_refined(k + 1.0f);
    }
    else
    {
        k = float(1.0 / std::tan(80.0 * flancho_chn_detail::pi / fs));
        n = 1.0f / (k + 1.0f);
    }
    for (Voice& v : voice_arr)
    {
        v.lfo.set_sample_freq(fs);
        // As b0 + b1 = 0, DC is blocked, and the gain at the Nyquist frequency is 2 k n / (1 - a1)
        // = 1.
        v.hpf.b0 = k * n;
        v.hpf.b1 = -k * n;
        v.hpf.a1 = n * (1.0f - k);
        v.hpf.clear_buffers();
    }
    update_max_proc_len();
    update_lfo_step();
    for (Voice& v : voice_arr)
        clamp_reader(v);
}

void FlanchoChn::apply_wf(Voice& v)
{
    using T = dsp::ctrl::lfo::LfoModule::Type;
    // The random waveform is this default sine with chaos added. Type, sign and chaos are all
    // written each time, so nothing of the previous waveform remains.
    T type = T::Type_SINE;
    bool inv = false;
    double chaos = 0.0;
    switch (wf_type)
    {
    case WfType_TRIANGLE: type = T::Type_VARISLOPE; break;
    case WfType_PARABOLA: type = T::Type_PARABOLA; break;
    case WfType_INV_PARABOLA: type = T::Type_PARABOLA; inv = true; break;
    case WfType_RAMP_UP: type = T::Type_SAW; break;
    case WfType_RAMP_DOWN: type = T::Type_SAW; inv = true; break;
    case WfType_RANDOM: chaos = 0.3125; break;
    default: break;
    }
    v.lfo.set_type(type);
    v.lfo.set_sign(inv);
    v.lfo.set_chaos(chaos);
}

void FlanchoChn::set_wf_type(int wf)
{
    wf_type = (wf >= 0 && wf < WfType_NBR_ELT) ? wf : WfType_SINE;
    for (Voice& v : voice_arr)
        apply_wf(v);
    update_lfo_param();
}

void FlanchoChn::update_lfo_param()
{
    // The triangle takes the shape as its slope setting, with -1..1 mapped to 0..1 and shape 0
    // giving 0.5. The other waveforms use warp() instead.
    if (wf_type != WfType_TRIANGLE)
        return;
    for (Voice& v : voice_arr)
    {
        v.lfo.set_variation(0, (shape + 1.0) * 0.5);
        v.lfo.set_variation(1, 0.0);
    }
}

void FlanchoChn::set_nbr_voices(int nbr)
{
    nbr = std::min(std::max(nbr, 1), max_nbr_voices);
    const int old = nbr_voices;
    nbr_voices = nbr;
    // Keeps the sum in check as voices are added: one voice has gain 1, four have about 0.63 each.
    voice_gain = double(std::sqrt(2.0f / float(nbr + 1)));
    const double p0 = voice_arr[0].lfo.get_phase();
    for (int k = old; k < nbr; ++k)
    {
        Voice& v = voice_arr[size_t(k)];
        apply_wf(v);
        update_lfo_param();
        v.lfo.set_period(period);
        using flancho_chn_detail::frac;
        // Idle voices are not ticked, so a joining voice derives its phase from voice 0 by
        // removing that voice's offset and adding its own. With p0 = 0.3 and chn_phase = 0.25, the
        // common phase is 0.05 and voice 1 starts at about 0.729.
        v.lfo.set_phase(frac(frac(p0 - voice_arr[0].phase_offset - chn_phase) + chn_phase + v.phase_offset));
        clamp_reader(v);
    }
}

void FlanchoChn::set_period(double per)
{
    period = per;
    for (Voice& v : voice_arr)
        v.lfo.set_period(per);
    update_lfo_step();
}

void FlanchoChn::set_delay(double d)
{
    dly = d;
    update_max_proc_len();
}

void FlanchoChn::set_depth(double d)
{
    depth = d;
    update_max_proc_len();
}

void FlanchoChn::set_fdbk(double f)
{
    fdbk = f;
}

void FlanchoChn::set_shape(double s)
{
    shape = s;
    update_lfo_param();
    update_warp();
}

void FlanchoChn::set_phase_set(double phase)
{
    for (Voice& v : voice_arr)
        v.lfo.set_phase(flancho_chn_detail::frac(chn_phase + phase + v.phase_offset));
}

void FlanchoChn::set_chn_phase(double phase)
{
    // Shifting by the difference keeps the LFOs running from where they are, and repeating the
    // same phase changes nothing. set_phase_set, in contrast, overwrites the phases.
    const double d = phase - chn_phase;
    for (Voice& v : voice_arr)
        v.lfo.set_phase(flancho_chn_detail::frac(v.lfo.get_phase() + d));
    chn_phase = phase;
}

void FlanchoChn::update_max_proc_len()
{
    // The sweep's lowest point limits the chunk: depth 0.5 with a 4 ms delay leaves 2 ms. The
    // result also has to fit buf_voice and is at least 1, without which process_block would never
    // advance.
    const double t = std::max((1.0 - depth) * dly, delay_line.get_min_delay_time());
    const int est = delay_line.estimate_max_one_shot_proc_w_feedback(t);
    max_proc_len_fdbk = std::max(1, std::min(est, buf_voice_len));
}

void FlanchoChn::update_lfo_step()
{
    // The delay is updated about 64 times per LFO cycle, within 2 to 256 samples: a 0.1 s period
    // at 44100 Hz gives 69. The cap at 1e6 keeps lrint within range.
    const float spp = float(period) * float(sample_freq);
    const float s = spp * (1.0f / 64.0f);
    // A period that is not a number takes the longest step.
    const long r = (s == s) ? std::lrint(std::min(s, 1e6f)) : 256;
    lfo_step = int(std::min<long>(std::max<long>(r, 2), 256));
}

void FlanchoChn::update_warp()
{
    const double p = std::max(shape, 0.0);
    const double n = std::max(-shape, 0.0);
    // The values a and b are the ends of the stretch of warp_f that the LFO sweeps. Shape 0 gives
    // +-0.015625, which is almost a straight line, while shape 1 moves a to 17 and bends it
    // strongly. The small constant keeps a and b apart, so the division for warp_k stays defined.
    // warp_k and warp_c then scale the result so that -1 and 1 map to themselves.
    const double a = 0.015625 + 16.984375 * (0.875 * p * p * p + 0.125 * p);
    const double b = -0.015625 - 16.984375 * (0.875 * n * n * n + 0.125 * n);
    warp_a = (a - b) * 0.5;
    warp_b = (a + b) * 0.5;
    using flancho_chn_detail::warp_f;
    warp_k = 2.0 / (warp_f(a) - warp_f(b));
    warp_c = -1.0 - warp_k * warp_f(b);
}

double FlanchoChn::warp(double v) const noexcept
{
    return flancho_chn_detail::warp_f(v * warp_a + warp_b) * warp_k + warp_c;
}

double FlanchoChn::voice_delay_from_lfo(const Voice& v) const
{
    double val = v.lfo.get_val();
    if (wf_type != WfType_TRIANGLE)
        val = warp(val);
    // An LFO value of -1 to 1 swings the delay around dly: 4 ms at depth 0.5 moves between 2 and 6
    // ms.
    return std::max((val * depth + 1.0) * dly, delay_line.get_min_delay_time());
}

// Each chunk of dst is written before the same chunk of src is read for the feedback, so the two
// must not overlap. The feedback gain ramps from its last value to the new one over the call.
void FlanchoChn::process_block(float* dst, const float* src, int nbr_spl)
{
    const double step = (fdbk - fdbk_cur) / double(nbr_spl);
    double g0 = fdbk_cur;
    int pos = 0;
    while (pos < nbr_spl)
    {
        const int len = std::min({ nbr_spl - pos, max_proc_len_fdbk, lfo_step });
        const double g1 = g0 + double(len) * step;
        // Counting down makes voice 0 the last one read, which leaves its signal in buf_voice for
        // the feedback below.
        for (int k = nbr_voices - 1; k >= 0; --k)
        {
            Voice& v = voice_arr[size_t(k)];
            // The LFO advances first, so the reader glides over the chunk towards the delay due at
            // its end.
            v.lfo.tick(len);
            const double d = voice_delay_from_lfo(v);
            v.reader.set_delay_time(d, len);
            v.reader.read_data(buf_voice, len, 0);
            float g = float(voice_gain);
            if (mix_sub)
                g = -g;
            float* out = dst + pos;
            // The first voice handled overwrites dst and the others add to it, so dst needs no
            // clearing beforehand.
            if (k == nbr_voices - 1)
                for (int i = 0; i < len; ++i)
                    out[i] = g * buf_voice[i];
            else
                for (int i = 0; i < len; ++i)
                    out[i] += g * buf_voice[i];
        }
        // Feedback from voice 0's delayed signal, high-passed at 80 Hz on every pass so the loop
        // cannot build up DC and rumble at high feedback.
        const float fg0 = float(g0);
        const float dfg = float((g1 - g0) / double(len));
        const float* in = src + pos;
        // The high-pass passes a sample's full size at once and then undershoots by as much
        // again, so a loop whose delay an audio-rate sweep moves at full depth can pump itself
        // up below unity feedback (1000 Hz, full depth, 0.2 ms, |feedback| >= 0.95). Without it
        // the loop never grows past 1 / (1 - |feedback|) of its input's peak. The written signal
        // is kept within +-10000 (80 dB over full scale, far above what a stable loop reaches),
        // a guard that keeps such a corner finite, not a level any ordinary setting meets.
        constexpr float loop_limit = 10000.0f;
        // The high-pass runs in a local through the loop: kept in the voice, its state would be
        // stored and read back on every sample's recursion (the buffer writes may alias it).
        dsp::iir::OnePole hpf = voice_arr[0].hpf;
        for (int i = 0; i < len; ++i)
        {
            const float w = hpf.process_sample(buf_voice[i] * (fg0 + dfg * float(i))) + in[i];
            buf_voice[i] = std::min(std::max(w, -loop_limit), loop_limit);
        }
        voice_arr[0].hpf = hpf;
        delay_line.push_block(buf_voice, len);
        pos += len;
        g0 = g1;
    }
    fdbk_cur = fdbk;
}

void FlanchoChn::clear_buffers()
{
    delay_line.clear_buffers();
    for (Voice& v : voice_arr)
    {
        // The phase is saved across the LFO's clearing, so the sweep continues from the same point
        // and the reader can jump straight to the matching delay.
        const double ph = v.lfo.get_phase();
        v.lfo.clear_buffers();
        v.lfo.set_phase(ph);
        jump_reader(v, voice_delay_from_lfo(v));
        v.hpf.clear_buffers();
    }
    fdbk_cur = fdbk;
}

} // namespace vad::pi::flancho

/*
 * Each block runs channel by channel through one shared scratch buffer: the low-pass writes it,
 * the pulse train is rendered over it and the high-pass reads it into the output. Trigger state
 * and pulse position live in the channel, so a pulse can span blocks. reset_unit derives the
 * filter coefficients and the pulse length in samples from the sample rate and sizes the buffer,
 * so it has to run before blocks at a new rate or a greater length.
 */
#include "units/distpwm/DistoPwm.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::distpwm
{

DistoPwm::DistoPwm(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_all();
    set_default_nat(Param_PULSE_WIDTH, double(0.00025f));
    buf.resize(size_t(max_block_len));
}

void DistoPwm::reset_unit(int max_len, int& latency)
{
    latency = 0;
    const double fs = sample_freq;
    // Butterworth low-pass at 1500 Hz and first-order high-pass at 30 Hz, both kept below
    // Nyquist at very low rates.
    const double f_lpf = std::min(1500.0, 0.49 * fs);
    const double f_hpf = std::min(30.0, 0.49 * fs);
    // Both filters come from the bilinear transform, k and kh prewarping their corner frequencies.
    // The low-pass has unity gain at DC; in the high-pass b0 and b1 cancel, which removes the
    // offset of the idle level -0.125.
    const double k = 1.0 / std::tan(M_PI * f_lpf / fs);
    const double l = 1.0 / (1.4142135381698608 * k + k * k + 1.0);
    const double kh = 1.0 / std::tan(M_PI * f_hpf / fs);
    const double wh = 1.0 / (kh + 1.0);
    for (Channel& chn : chn_arr)
    {
        chn.lpf.b0 = float(l);
        chn.lpf.b1 = float(2.0 * l);
        chn.lpf.b2 = float(l);
        chn.lpf.a1 = float(2.0 * (1.0 - k * k) * l);
        chn.lpf.a2 = float((k * k + 1.0 - 1.4142135381698608 * k) * l);
        chn.hpf_b0 = float(kh * wh);
        chn.hpf_b1 = float(-kh * wh);
        chn.hpf_a1 = float((1.0 - kh) * wh);
    }
    buf.assign(size_t(max_len), 0.0f);
    if (param_change_flag.get_state())
        param_change_flag.reset();
    // Seconds to samples with the fraction kept: 0.00025 s at 44100 Hz gives 11.025.
    pulse_width_spl = float(param_nat_tgt(Param_PULSE_WIDTH)) * sample_freq;
    clear_buffers();
}

void DistoPwm::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    pulse_width_spl = float(param_nat_tgt(Param_PULSE_WIDTH)) * sample_freq;
}

void DistoPwm::clear_buffers()
{
    for (Channel& chn : chn_arr)
    {
        chn.lpf.clear_buffers();
        chn.hpf_x1 = 0.0f;
        chn.hpf_y1 = 0.0f;
        chn.trig_state = false;
        chn.pulse_pos = 0.0f;
        chn.spl_prev = 0.0f;
    }
}

void DistoPwm::render_pulses(Channel& chn_ref, float* dst, const float* filtered, int n) const noexcept
{
    // A local copy keeps the trigger state in registers.
    Channel chn = chn_ref;
    const float e = threshold;
    const float hi = pulse_level;
    const float lo = -pulse_level;
    for (int i = 0; i < n; ++i)
    {
        const float x = filtered[i];
        float f = hi;
        if (chn.trig_state)
        {
            if (x < -e)
                chn.trig_state = false;
        }
        else if (x > e)
        {
            // Stays set until the signal falls below -e, so ripple around the upper threshold
            // cannot fire again.
            chn.trig_state = true;
            // Fraction of a sample since the crossing (spl_prev <= e < x, so the division is safe).
            const float frac = (x - e) / (x - chn.spl_prev);
            // The position counts samples since the crossing; a new trigger restarts a pulse that
            // is still running.
            chn.pulse_pos = frac;
            // Rising edge between -0.125 and 0.125: a previous sample of 0 and x = 0.0004 give
            // frac 0.75 and a level of 0.0625. The constants are tied to pulse_level and must
            // change with it.
            f = 0.25f * frac - 0.125f;
        }
        const float delta = chn.pulse_pos - pulse_width_spl;
        if (delta >= 0.0f)
        {
            if (delta <= 1.0f)
            {
                f += (lo - f) * delta;
                // Parked far past the width, where adding 1 rounds away in float, so the output
                // stays low until the next trigger.
                chn.pulse_pos = 1e10f;
            }
            else
                f = lo;
        }
        dst[i] = f;
        chn.spl_prev = x;
        chn.pulse_pos += 1.0f;
    }
    chn_ref.trig_state = chn.trig_state;
    chn_ref.pulse_pos = chn.pulse_pos;
    chn_ref.spl_prev = chn.spl_prev;
}

int DistoPwm::process_piece(const piapi::ProcInfo& p)
{
    const int nc = std::min(nbr_chn_common(p), int(chn_arr.size()));
    const int n = p.nbr_spl;
    float* b = buf.data();
    for (int c = 0; c < nc; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        chn.lpf.process_block(b, p.in_buf_arr[c], n);
        // Working in place is possible because each sample is read before its slot is written.
        render_pulses(chn, b, b, n);
        float* dst = p.out_buf_arr[c];
        const float b0 = chn.hpf_b0, b1 = chn.hpf_b1, a1 = chn.hpf_a1;
        float x1 = chn.hpf_x1, y1 = chn.hpf_y1;
        for (int i = 0; i < n; ++i)
        {
            const float x = b[i];
            const float y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            dst[i] = y;
        }
        chn.hpf_x1 = x1;
        chn.hpf_y1 = y1;
    }
    return nc;
}

} // namespace vad::pi::distpwm

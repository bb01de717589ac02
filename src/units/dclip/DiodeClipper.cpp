/*
 * Distorts up to two channels by running them at four times the sample rate through a hard
 * clipper, then through an RC low-pass loaded by a diode pair. The signal moves in sub-blocks of
 * at most 64 samples: input gain, up-sampling, clipping, circuit, down-sampling, level
 * compensation and DC removal, with the state of each channel carried from one sub-block to the
 * next. Parameter changes only store values in the circuit and mark it dirty; its coefficients are
 * recomputed at the start of its next block. A reset supplies the rate that the circuit and the DC
 * filter depend on, so it comes before the first block.
 */
#include "units/dclip/DiodeClipper.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::dclip
{

// ---------------------------------------------------------------- DiodeCircuit
void DiodeCircuit::set_rate(float fs4_val) noexcept
{
    fs4 = fs4_val;
    e2 = 2.0f * fs4;
    one = 1.0f;
    // The trapezoidal rule makes the next history term -(2 e2 y + st), so the factor of y is
    // constant for a given rate.
    st_mul = -2.0f * e2;
    dirty_flag = true;
}

// Inverts f = 1 / (2 pi R C) for the fixed resistance: 1000 Hz gives about 7.2e-8 F. The frequency
// must be above zero.
void DiodeCircuit::set_cutoff(float freq) noexcept
{
    cap = 1.0f / (res * 6.28318548f * freq);
    dirty_flag = true;
}

void DiodeCircuit::set_diodes(const DiodeRow& row) noexcept
{
    is_p = row.is_p;
    n_p = row.n_p;
    is_n = row.is_n;
    n_n = row.n_n;
    dirty_flag = true;
}

float DiodeCircuit::log_quick(float v) noexcept
{
    // Written as a negated test so that NaN is replaced too; v <= 0 would let it through.
    if (!(v > 0.0f))
        v = 1e-8f;
    return scheme::log2_quick(v) * 0.693147182f;
}

float DiodeCircuit::exp_quick(float z) noexcept { return scheme::pow2_quick(1.44269502f * z); }

// Approximates the w that solves w + ln w = e. Below about -3.34 the guess stays 0, and the final
// step then returns exp_quick(e), which is close because w is small there.
float DiodeCircuit::wright_omega(float e) noexcept
{
    float m = 0.0f;
    if (e >= 8.0f)
        m = e - log_quick(e);
    else if (e > -3.34145951f)
        m = ((-0.00131429313f * e + 0.0477593131f) * e + 0.36319527f) * e + 0.631318331f;
    // Newton step on w - exp(e - w) = 0, with the slope 1 + exp(e - w) replaced by 1 + m, since
    // both agree at the root. For e = 1 the guess 1.041 becomes about 1.00; the exact root is 1.
    return m - (m - exp_quick(e - m)) / (m + 1.0f);
}

void DiodeCircuit::update_coefs() noexcept
{
    if (!dirty_flag)
        return;
    const float rc = res * cap;
    const float k = 1.0f / (1.0f + e2 * rc);
    g_in = 1.0f / rc;
    g_v = rc * k;
    a_p = k * is_p * res;
    // Negative like b_n and d_n, so that process_sample can use one formula for both polarities.
    // c_n still takes the logarithm of a positive number, as the signs of a_n / d_n cancel.
    a_n = -k * is_n * res;
    b_p = 1.0f / (n_p * vt);
    b_n = -1.0f / (n_n * vt);
    c_p = log_quick(a_p / (n_p * vt));
    c_n = log_quick(k * is_n * res / (n_n * vt));
    d_p = n_p * vt;
    d_n = -n_n * vt;
    dirty_flag = false;
}

float DiodeCircuit::process_sample(float x) noexcept
{
    const float v = g_in * x - st;
    // The sign of v is also the sign of the output: v = 0 gives u = a, w = a / d and so y = 0. It
    // therefore tells which diode conducts before y is known; the current of the other one is
    // neglected.
    const bool neg = v < 0.0f;
    const float a = neg ? a_n : a_p;
    const float b = neg ? b_n : b_p;
    const float c = neg ? c_n : c_p;
    const float d = neg ? d_n : d_p;
    const float u = g_v * v + a;
    const float w = wright_omega(b * u + c);
    const float y = u - d * w;
    st = st_mul * y - one * st;
    return y;
}

void DiodeCircuit::process_block(float* buf, int n) noexcept
{
    update_coefs();
    // A local copy keeps the state in a register (buf could alias the members otherwise).
    DiodeCircuit c = *this;
    for (int i = 0; i < n; ++i)
        buf[i] = c.process_sample(buf[i]);
    st = c.st;
}

void DiodeCircuit::process_block_pair(DiodeCircuit& ca, float* buf_a, DiodeCircuit& cb, float* buf_b, int n) noexcept
{
    // Both updates must come before the copies are taken: the copies run on these coefficients,
    // and only st is written back afterwards.
    ca.update_coefs();
    cb.update_coefs();
    // Two independent loop-carried chains side by side: the processor overlaps them.
    DiodeCircuit a = ca;
    DiodeCircuit b = cb;
    for (int i = 0; i < n; ++i)
    {
        const float ya = a.process_sample(buf_a[i]);
        const float yb = b.process_sample(buf_b[i]);
        buf_a[i] = ya;
        buf_b[i] = yb;
    }
    ca.st = a.st;
    cb.st = b.st;
}

// ---------------------------------------------------------------- Preclipper
void Preclipper::blamp_residual(float d, float r[4]) noexcept
{
    const float d2 = d * d;
    const float d3 = d2 * d;
    const float d4 = d3 * d;
    const float d5 = d4 * d;
    // The weights join up between intervals: d = 0 gives 0, 1/120, 7/30, 1/120 and d = 1 gives
    // 1/120, 7/30, 1/120, 0, the same set moved by one slot. A crossing that slides past a sample
    // thus causes no jump.
    r[0] = d5 * (1.0f / 120);
    r[1] = 1.0f / 120 + d * (1.0f / 24) + d2 * (1.0f / 12) + d3 * (1.0f / 12) + d4 * (1.0f / 24) - d5 * (1.0f / 40);
    // The polyBLAMP's d^2 / 3 term (d^2, not d^3: only it joins the neighbouring pieces with
    // matching value, slope and curvature).
    r[2] = 7.0f / 30 - d * 0.5f + d2 * (1.0f / 3) - d4 * (1.0f / 12) + d5 * (1.0f / 40);
    r[3] = 1.0f / 120 - d * (1.0f / 24) + d2 * (1.0f / 12) - d3 * (1.0f / 12) + d4 * (1.0f / 24) - d5 * (1.0f / 120);
}

void Preclipper::apply_crossing(float t, float lvl, float a, float d) noexcept
{
    // The interval is half open: a crossing exactly on a sample is t = 0 here and t = -1 for the
    // next input, so it is corrected once. NaN fails the test as well.
    if (!(t >= -1.0f && t < 0.0f))
        return;
    const float slope = 2.0f * a * t + d;
    // At the upper level the slope falls by its magnitude both when clipping starts and when it
    // ends; at the lower level it rises. The sign therefore comes from the level, not from the
    // direction of the crossing. The cap at 8 bounds the correction.
    const float k = std::copysign(std::min(std::fabs(slope), 8.0f), lvl);
    float r[4];
    blamp_residual(t + 1.0f, r);
    for (int j = 0; j < 4; ++j)
        dly[j] -= k * r[j];
}

// During the call dly holds the clipped x, x1, x2 and the input before them. A crossing between x2
// and x1 thus has two samples on each side to correct, and a sample leaves only after its last
// possible correction.
float Preclipper::process_sample(float x) noexcept
{
    const float p = level;
    const float h1 = x1;
    const float h2 = x2;
    dly[0] = std::min(std::max(x, -p), p);
    // q(t) = a t^2 + d t + h1 through h2 (t = -1), h1 (t = 0) and x (t = 1).
    const float a = (x + h2) * 0.5f - h1;
    const float d = (x - h2) * 0.5f;
    // On t in [-1, 0] the quadratic stays within |h1| + |d| + |a|: no crossing is possible
    // below the level, which spares the roots for signals inside it.
    if (std::fabs(h1) + std::fabs(d) + std::fabs(a) < p)
    {
        const float out = dly[3];
        dly[3] = dly[2];
        dly[2] = dly[1];
        dly[1] = dly[0];
        x3 = x2;
        x2 = x1;
        x1 = x;
        return out;
    }
    // One steep interval can cross both levels, so each is tested.
    const float lvl_arr[2] = { p, -p };
    for (float lvl : lvl_arr)
    {
        // Inputs 0.5, 1.5, 2.5 at level 1 give a = 0, d = 1, c0 = 0.5 and t = -0.5. With slope 1
        // and middle weights of 0.062, the clipped pair 0.5, 1 becomes about 0.438, 0.938.
        const float c0 = h1 - lvl;
        if (a != 0.0f)
        {
            const float disc = d * d - 4.0f * a * c0;
            // A double root only touches the level with zero slope, so it needs no correction.
            if (disc > 0.0f)
            {
                const float sq = std::sqrt(disc);
                const float inv_2a = 0.5f / a;
                apply_crossing((sq - d) * inv_2a, lvl, a, d);
                apply_crossing((-sq - d) * inv_2a, lvl, a, d);
            }
        }
        else if (d != 0.0f)
        {
            // Three samples on a line: the quadratic's formula would divide by zero.
            apply_crossing(-c0 / d, lvl, a, d);
        }
    }
    const float out = dly[3];
    dly[3] = dly[2];
    dly[2] = dly[1];
    dly[1] = dly[0];
    x3 = x2;
    x2 = x1;
    x1 = x;
    return out;
}

void Preclipper::process_block(float* buf, int n) noexcept
{
    Preclipper p = *this;
    for (int i = 0; i < n; ++i)
        buf[i] = p.process_sample(buf[i]);
    *this = p;
}

// ---------------------------------------------------------------- DcBlocker
void DcBlocker::design(float freq, float inv_fs) noexcept
{
    // b0 and b1 are opposite, which cancels a constant input. For 5 Hz at 44.1 kHz, k is about
    // 2807 and a1 about -0.9993.
    const float k = scheme::prewarp_cot(freq * inv_fs);
    const float r = scheme::rcp_refined(k + 1.0f);
    b0 = k * r;
    b1 = -k * r;
    a1 = (1.0f - k) * r;
}

void DcBlocker::process_block(float* buf, int n) noexcept
{
    float xm = x1, ym = y1;
    for (int i = 0; i < n; ++i)
    {
        const float x = buf[i];
        const float y = b0 * x + b1 * xm - a1 * ym;
        xm = x;
        ym = y;
        buf[i] = y;
    }
    x1 = xm;
    y1 = ym;
}

// ---------------------------------------------------------------- DiodeClipper
const DiodeClipperTables& DiodeClipper::use_tables()
{
    // A function-local static: designed once, and every other thread waits until it is done.
    static const DiodeClipperTables tables = [] {
        DiodeClipperTables t {};
        // The counts 3 and 8 must match the table's array sizes and the samplers' template
        // arguments.
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t.coef_42, 3, 0.255);
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t.coef_21, 8, 0.01);
        return t;
    }();
    return tables;
}

double DiodeClipper::compute_sampler_delay(double rate)
{
    const DiodeClipperTables& t = use_tables();
    const double w4 = 2.0 * M_PI * 1000.0 / (4.0 * rate);
    const double w2 = 2.0 * M_PI * 1000.0 / (2.0 * rate);
    // Path 0 of each stage, in base-rate samples, up and down.
    const double path = 0.25 * scheme::halfband_path_group_delay(t.coef_42, 3, w4)
                      + 0.5 * scheme::halfband_path_group_delay(t.coef_21, 8, w2);
    // Each down-sampling stage outputs the filtered signal at the odd high-rate phase (path 0
    // takes the later sample of each pair): one 4x and one 2x sample earlier, 0.75 in all.
    return 2.0 * path - 0.75;
}

// This 0.75 cancels the one subtracted in compute_sampler_delay, leaving twice the path delay.
float DiodeClipper::compute_latency_exact(double rate)
{
    // The preclipper's output line adds three 4x samples.
    return float(compute_sampler_delay(rate) + 0.75);
}

DiodeClipper::DiodeClipper(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_all();
    set_default_nat(Param_GAIN, 1.0);
    set_default_nat(Param_LPF, 20480.0);
    set_default_nat(Param_SHAPE, 0.0);
    set_default_nat(Param_PRECLIP, 100.0);
    set_ramp(Param_GAIN, 0.01);
    const DiodeClipperTables& t = use_tables();
    for (Channel& chn : chn_arr)
    {
        // The tables do not depend on the sample rate, so a reset need not set them again.
        chn.us.set_coefs(t.coef_42, t.coef_21);
        chn.ds.set_coefs(t.coef_42, t.coef_21);
        chn.circuit.set_diodes(_diode_param_arr[0]);
    }
}

void DiodeClipper::reset_unit(int /*max_len*/, int& latency)
{
    for (Channel& chn : chn_arr)
    {
        chn.circuit.set_rate(4.0f * sample_freq);
        chn.dc.design(5.0f, inv_fs);
    }
    latency = int(std::lrint(compute_latency_exact(sample_freq)));
    param_change_flag.set();
    update_param(true);
    // The preclipper's history and delay line run on across resets.
    for (Channel& chn : chn_arr)
    {
        chn.us.clear_buffers();
        chn.ds.clear_buffers();
        chn.circuit.clear();
        chn.dc.clear();
    }
    // Must follow update_param, which has just set the target and started a ramp; the first block
    // then begins at the final gain.
    jump_gain();
}

void DiodeClipper::jump_gain() noexcept
{
    gain_beg = gain_cur = gain_tgt;
    gain_step = 0.0f;
    ramp_rem = 0;
}

void DiodeClipper::clear_buffers()
{
    for (Channel& chn : chn_arr)
    {
        chn.us.clear_buffers();
        chn.ds.clear_buffers();
        chn.circuit.clear();
        chn.dc.clear();
    }
    jump_gain();
}

void DiodeClipper::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    const float freq = float(param_nat_end(Param_LPF));
    gain_tgt = float(param_nat_end(Param_GAIN));
    // Starting from gain_cur lets a new target arrive in mid-ramp without a jump.
    gain_step = (gain_tgt - gain_cur) * inv_blk_len;
    ramp_rem = blk_len;
    const int row = param_index(Param_SHAPE, nbr_shapes, 0);
    const float pcl_level = float(param_nat_end(Param_PRECLIP));
    for (Channel& chn : chn_arr)
    {
        chn.circuit.set_cutoff(freq);
        chn.circuit.set_diodes(_diode_param_arr[row]);
        chn.pcl.level = pcl_level;
    }
}

int DiodeClipper::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nc = std::min(nbr_chn_common(p), int(chn_arr.size()));
    if (n != blk_len)
    {
        blk_len = n;
        inv_blk_len = 1.0f / float(n);
        // A ramp planned for another block length is refitted to end with this block.
        if (ramp_rem > 0 && gain_step != 0.0f)
        {
            gain_step = (gain_tgt - gain_cur) * inv_blk_len;
            ramp_rem = n;
        }
    }
    for (int pos = 0; pos < n; pos += sub_len)
    {
        const int m = std::min(sub_len, n - pos);
        const float g0 = gain_cur;
        gain_beg = g0;
        float g1 = g0;
        if (ramp_rem > 0)
        {
            // For 100 samples from gain 1 to 2 the step is 0.01: the sub-blocks of 64 and 36 end
            // at 1.64 and 2. The last one takes the target itself, which drops rounding errors.
            g1 = g0 + float(m) * gain_step;
            gain_cur = g1;
            ramp_rem -= m;
            if (ramp_rem <= 0)
            {
                ramp_rem = 0;
                gain_step = 0.0f;
                g1 = gain_cur = gain_tgt;
            }
        }
        // The output takes back the input gain's boost, up to 1/8.
        const float q0 = (g0 < 1.0f) ? 0.125f / g0 : 0.125f;
        // Gain 0.5 means 4 in and 0.25 out, unity overall; gain 4 means 32 in and 0.125 out, so
        // small signals rise fourfold.
        const float q1 = (g1 < 1.0f) ? 0.125f / g1 : 0.125f;
        const float inv_m = 1.0f / float(m);
        const float gi0 = 8.0f * g0;
        const float gi_step = (8.0f * g1 - gi0) * inv_m;
        const float q_step = (q1 - q0) * inv_m;
        for (int c = 0; c < nc; ++c)
        {
            Channel& chn = chn_arr[size_t(c)];
            // Both channels are read here before the second loop writes any output, so processing
            // in place works.
            const float* src = p.in_buf_arr[c] + pos;
            float* ovr = buf_ovrspl[c];
            for (int i = 0; i < m; ++i)
                buf[i] = src[i] * (gi0 + gi_step * float(i));
            chn.us.process_block(ovr, buf, m);
            chn.pcl.process_block(ovr, 4 * m);
        }
        if (nc == 2)
            DiodeCircuit::process_block_pair(chn_arr[0].circuit, buf_ovrspl[0], chn_arr[1].circuit, buf_ovrspl[1],
                                             4 * m);
        else if (nc == 1)
            chn_arr[0].circuit.process_block(buf_ovrspl[0], 4 * m);
        for (int c = 0; c < nc; ++c)
        {
            Channel& chn = chn_arr[size_t(c)];
            float* dst = p.out_buf_arr[c] + pos;
            chn.ds.process_block(dst, buf_ovrspl[c], m);
            for (int i = 0; i < m; ++i)
                dst[i] *= q0 + q_step * float(i);
            // Asymmetric diode rows shift the signal's mean, which is removed here, after the
            // down-sampling.
            chn.dc.process_block(dst, m);
        }
    }
    return nc;
}

} // namespace vad::pi::dclip

/*
 * Computes one phaser voice with two outputs. The input plus the fed-back sample goes through an
 * all-pass chain and a 90-degree filter pair; the pair's two signals are multiplied by the LFO's
 * cosine and sine, and their sum and difference form the two rows, which then pass an optional
 * band-pass and a shaper. process_block compares its settings with the _old copies to glide phase,
 * colour and feedback level, and stores the new copies for the next block. reset must come first:
 * it supplies the rate and the oscillator rows.
 */
#include "units/phase1/PhasedVoice.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::phase1
{

namespace
{
constexpr float phase1_two_pi = 6.2831855f;
} // namespace

double PhasedVoice::transition_of(int i) noexcept
{
    static constexpr double tbw[_nbr_phase90] = { 0.01, 0.001, 5e-05, 5e-05 };
    return tbw[std::min(std::max(i, 0), _nbr_phase90 - 1)];
}

const double* PhasedVoice::use_coefs(int i)
{
    struct Table
    {
        double coef[_nbr_phase90][256] = {};
        Table()
        {
            for (int k = 0; k < _nbr_phase90; ++k)
                halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(coef[k], nbr_coefs_of(k), transition_of(k));
        }
    };
    // Built once, at the first call, which the constructor makes; later calls only look up a row.
    static const Table table;
    return table.coef[std::min(std::max(i, 0), _nbr_phase90 - 1)];
}

void PhasedVoice::QuadOsc::set_step(float omega) noexcept
{
    if (phase1_same_bits(omega, step_omega))
        return;
    step_omega = omega;
    // The one-sample rotation spreads the first four phasors in anchor, the four-sample rotation
    // moves all of them in fill.
    w_c = float(std::cos(double(omega)));
    w_s = float(std::sin(double(omega)));
    w4_c = float(std::cos(4.0 * double(omega)));
    w4_s = float(std::sin(4.0 * double(omega)));
}

void PhasedVoice::QuadOsc::anchor(float theta) noexcept
{
    // A held or stopped LFO anchors at the same angle block after block.
    if (!(anchor_valid && phase1_same_bits(theta, anchor_theta)))
    {
        anchor_valid = true;
        anchor_theta = theta;
        anchor_c = float(std::cos(double(theta)));
        anchor_s = float(std::sin(double(theta)));
    }
    float c = anchor_c;
    float s = anchor_s;
    for (int i = 0; i < 4; ++i)
    {
        re[i] = c;
        im[i] = s;
        const float c2 = c * w_c - s * w_s;
        s = c * w_s + s * w_c;
        c = c2;
    }
}

void PhasedVoice::QuadOsc::fill(float* re_row, float* im_row, int n) noexcept
{
    // Writes whole groups of four: n = 5 fills 8 entries, so the rows need room up to the next
    // multiple of 4.
    for (int pos = 0; pos < n; pos += 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            re_row[pos + i] = re[i];
            im_row[pos + i] = im[i];
            const float r2 = re[i] * w4_c - im[i] * w4_s;
            im[i] = re[i] * w4_s + im[i] * w4_c;
            re[i] = r2;
        }
    }
}

PhasedVoice::PhasedVoice()
{
    for (int i = 0; i < _nbr_phase90; ++i)
        _phase90_arr[size_t(i)]->set_coefs(use_coefs(i));
}

float PhasedVoice::advance_phase(float phase, float delta) noexcept
{
    float p = phase + delta;
    // Negated so that a NaN enters too and ends as 0. A sum of 7 becomes 0.717, and -1 becomes
    // 5.283.
    if (!(p >= 0.0f && p < phase1_two_pi))
    {
        p -= phase1_two_pi * std::floor(p * (1.0f / phase1_two_pi));
        // Rounding can leave the result a hair outside the turn.
        if (p >= phase1_two_pi)
            p -= phase1_two_pi;
        if (!(p >= 0.0f && p < phase1_two_pi))
            p = 0.0f;
    }
    return p;
}

// Two parabolas with limits: 1 gives 0.75, 2 gives 1, -5 gives -2.5. The slope is 0 at both
// limits, so clamping adds no corner.
float PhasedVoice::shape(float x) noexcept
{
    const float u = std::min(std::max(x, -5.0f), 2.0f);
    const float k = std::signbit(u) ? 0.1f : -0.25f;
    return u + k * u * u;
}

// Cubic soft clip: 1 gives 0.852, and 1.5 gives 1 with zero slope. Finite input comes out within
// about -1..1, which bounds the feedback whatever its gain.
float PhasedVoice::clip_feedback(float f) noexcept
{
    f = std::min(std::max(f, -1.5f), 1.5f);
    return (f * -0.14814815f * f + 1.0f) * f;
}

void PhasedVoice::select_phase90(int i) noexcept
{
    _phase90_idx = std::min(std::max(i, 0), _nbr_phase90 - 1);
}

// osc_buf is kept as a pointer and must hold four rows of buf_len: LFO cosine and sine, then
// colour cosine and sine.
void PhasedVoice::reset(float sample_freq, float* osc_buf, int max_block_len, int buf_len)
{
    _sample_freq = sample_freq;
    _inv_fs = 1.0f / sample_freq;
    _osc_buf = osc_buf;
    _max_block_len = max_block_len;
    _buf_len = buf_len;
    // The longest delay, 1 ms, needs this many stages; growing up to it allocates nothing.
    const size_t cap = size_t(std::max(1, int(std::ceil(0.001 * double(sample_freq)))));
    // The stage arrays grow here and do not shrink, 45 stages at 44100 Hz; update_chain takes
    // their size as its limit.
    if (_chain_coef.size() < cap)
    {
        _chain_coef.resize(cap, 0.0f);
        _chain_mem.resize(cap, 0.0f);
    }
    ap_chain_dirty = true;
    clear_buffers();
}

void PhasedVoice::clear_buffers() noexcept
{
    _fdbk_state = 0;
    fdbk_cos = float(std::cos(double(phase1_two_pi * fdbk_color)));
    fdbk_sin = float(std::sin(double(phase1_two_pi * fdbk_color)));
    _fdbk_color_old = fdbk_color;
    for (Phase90Interface* p : _phase90_arr)
        p->clear_buffers();
    for (auto& b : _bpf)
        b.clear_buffers();
    _chain_in_mem = 0;
    std::fill(_chain_mem.begin(), _chain_mem.end(), 0.0f);
    ap_chain_dirty = true;
    lfo_changed = true;
    // Makes the next block restart a held LFO from _held_phase, or store the running phase there.
    _cleared = true;
}

void PhasedVoice::update_chain() noexcept
{
    ap_chain_dirty = false;
    // Delay in samples, with one stage for each started sample: 10.4 needs 11. The 0.001 margin
    // keeps rounding just above a whole number from adding a stage.
    const float d = ap_delay * _sample_freq;
    const int cap = int(_chain_coef.size());
    // Stays within the reserved stages whatever the delay (a NaN gives no chain).
    int len = (d > 0.001f) ? scheme::ceil_int(std::min(d, float(cap)) - 0.001f) : 0;
    len = std::min(std::max(len, 0), cap);
    const float c = ap_coef;
    if (len > _chain_len)
    {
        // New stages start from the chain's last output instead of stale memory, which limits the
        // jump when the chain gets longer.
        const float mem = (_chain_len > 0) ? _chain_mem[size_t(_chain_len - 1)] : 0.0f;
        for (int i = _chain_len; i < len; ++i)
            _chain_mem[size_t(i)] = mem;
    }
    _chain_len = len;
    for (int i = 0; i < len; ++i)
        _chain_coef[size_t(i)] = c;
    if (len > 0 && d < float(len))
    {
        const float s = (c < 0.0f) ? -1.0f : 1.0f;
        // A stage with coefficient 1 or -1 adds no delay, so the last one is blended between that
        // and c. With d = 10.25 and c = 0.5 it gets 1 + (0.5 - 1) * 0.25 = 0.875.
        _chain_coef[size_t(len - 1)] = s + (c - s) * (d - float(len - 1));
    }
}

void PhasedVoice::update_bpf() noexcept
{
    bpf_dirty = false;
    // Below the Nyquist frequency at low rates.
    const float f = std::min(bpf_freq, 0.49f * _sample_freq);
    const float x = f * _inv_fs;
    const float k = scheme::prewarp_cot(x);
    const float kq = k / bpf_q;
    const float k2 = k * k;
    const float inv_a0 = scheme::rcp_refined(1.0f + kq + k2);
    for (auto& b : _bpf)
    {
        b.b0 = kq * inv_a0;
        b.b1 = 0.0f;
        b.b2 = -b.b0;
        b.a1 = 2.0f * (1.0f - k2) * inv_a0;
        b.a2 = (1.0f - kq + k2) * inv_a0;
    }
}

// Each input needs the feedback of the previous output, so this loop takes one sample at a time
// through chain, pair and mixing.
template <int N>
void PhasedVoice::run_loop(halfband::QuadraturePhaseSse<N>& pair, float* row0, float* row1, const float* src, int n,
                           bool color_glide) noexcept
{
    const float* lfo_c = _osc_buf;
    const float* lfo_s = _osc_buf + _buf_len;
    const float* col_c = _osc_buf + 2 * _buf_len;
    const float* col_s = _osc_buf + 3 * _buf_len;
    const float g_beg = _fdbk_lvl_old;
    const float g_step = (fdbk_lvl - _fdbk_lvl_old) / float(n);
    float fb = _fdbk_state;
    float x1 = _chain_in_mem;
    const int len = _chain_len;
    float* mem = _chain_mem.data();
    const float* coef = _chain_coef.data();
    for (int i = 0; i < n; ++i)
    {
        const float x_in = src[i];
        float x = fb + x_in;
        if (len > 0)
        {
            float prev_in = x1;
            x1 = x;
            for (int s = 0; s < len; ++s)
            {
                // First-order all-pass. mem[s] is both this stage's last output and the next
                // stage's last input, so it is saved before being overwritten; only the first
                // stage needs x1.
                const float y = coef[s] * (x - mem[s]) + prev_in;
                prev_in = mem[s];
                mem[s] = y;
                x = y;
            }
        }
        float v_i;
        float v_q;
        pair.process_sample(v_i, v_q, x);
        const float c = lfo_c[i];
        const float s = lfo_s[i];
        const float a = v_i * c;
        const float b = v_q * s;
        // The sum and the difference turn the phase in opposite directions.
        row0[i] = a + b;
        row1[i] = a - b;
        const float rc = color_glide ? col_c[i] : fdbk_cos;
        const float rs = color_glide ? col_s[i] : fdbk_sin;
        // Starts at the old level and ends one step short of the new one, where the next block
        // begins.
        const float g = g_beg + g_step * float(i);
        // rc * c - rs * s is the cosine of the colour angle plus the LFO angle; it weights the
        // quadrature part only.
        fb = clip_feedback(((rc * c - rs * s) * b + x_in + a) * g);
    }
    _fdbk_state = fb;
    _chain_in_mem = x1;
}

template <int N>
void PhasedVoice::run_open_loop(halfband::QuadraturePhaseSse<N>& pair, float* row0, float* row1, const float* src,
                                int n) noexcept
{
    // No feedback in this block or the previous one: every fed-back sample is 0, so the loop
    // opens and the pair runs a block at a time.
    const float* x = src;
    const int len = _chain_len;
    if (len > 0)
    {
        float x1 = _chain_in_mem;
        float* mem = _chain_mem.data();
        const float* coef = _chain_coef.data();
        for (int i = 0; i < n; ++i)
        {
            float v = src[i];
            float prev_in = x1;
            x1 = v;
            for (int st = 0; st < len; ++st)
            {
                const float y = coef[st] * (v - mem[st]) + prev_in;
                prev_in = mem[st];
                mem[st] = y;
                v = y;
            }
            // row0 serves as scratch for the chain's output, which the pair then splits in place.
            row0[i] = v;
        }
        _chain_in_mem = x1;
        x = row0;
    }
    pair.process_block(row0, row1, x, n);
    const float* lfo_c = _osc_buf;
    const float* lfo_s = _osc_buf + _buf_len;
    for (int i = 0; i < n; ++i)
    {
        const float a = row0[i] * lfo_c[i];
        const float b = row1[i] * lfo_s[i];
        row0[i] = a + b;
        row1[i] = a - b;
    }
    _fdbk_state = 0.0f;
}

// n must be at least 1, as the glides divide by it.
void PhasedVoice::process_block(float* const dst_arr[2], const float src[], int n) noexcept
{
    // 1. Dispersive chain.
    if (ap_chain_dirty)
        update_chain();

    // 2. LFO anchor and step.
    if (_cleared && hold_flag)
        _lfo_phase = _held_phase;
    else if (_cleared || lfo_changed)
        _held_phase = _lfo_phase;
    // The step is set before the anchor, which spreads the first four phasors with it.
    const float theta = _lfo_phase + _phase_total_old;
    // Moves on only after theta is taken, so theta is the angle at the block's start.
    if (!hold_flag)
        _lfo_phase = advance_phase(_lfo_phase, float(n) * lfo_step);
    if (step_dirty)
    {
        step_dirty = false;
        float omega = hold_flag ? 0.0f : lfo_step;
        if (phase_total != _phase_total_old)
        {
            // A phase change is spread over the block: 0.64 over 64 samples adds 0.01 to each
            // step. The flag stays up so that the next block drops this extra.
            omega += (phase_total - _phase_total_old) / float(n);
            step_dirty = true;
        }
        _osc_lfo.set_step(omega);
    }
    _osc_lfo.anchor(theta);
    _osc_lfo.fill(_osc_buf, _osc_buf + _buf_len, n);

    // 3. Feedback colour glide.
    const bool color_glide = (fdbk_color != _fdbk_color_old);
    if (color_glide)
    {
        _osc_color.set_step(phase1_two_pi * (fdbk_color - _fdbk_color_old) / float(n));
        _osc_color.anchor(phase1_two_pi * _fdbk_color_old);
        _osc_color.fill(_osc_buf + 2 * _buf_len, _osc_buf + 3 * _buf_len, n);
    }

    // 4, 5. The per-sample loop with the feedback gain ramp.
    float* row0 = dst_arr[0];
    float* row1 = dst_arr[1];
    // All three must be 0. After the level falls to 0, the ramp block usually leaves a nonzero
    // state, so one more block takes the full loop and clears it.
    if (fdbk_lvl == 0.0f && _fdbk_lvl_old == 0.0f && _fdbk_state == 0.0f)
    {
        switch (_phase90_idx)
        {
        case 0: run_open_loop(_p4.use_splitter(), row0, row1, src, n); break;
        case 1: run_open_loop(_p8.use_splitter(), row0, row1, src, n); break;
        case 2: run_open_loop(_p16.use_splitter(), row0, row1, src, n); break;
        default: run_open_loop(_p32.use_splitter(), row0, row1, src, n); break;
        }
    }
    else switch (_phase90_idx)
    {
    case 0: run_loop(_p4.use_splitter(), row0, row1, src, n, color_glide); break;
    case 1: run_loop(_p8.use_splitter(), row0, row1, src, n, color_glide); break;
    case 2: run_loop(_p16.use_splitter(), row0, row1, src, n, color_glide); break;
    default: run_loop(_p32.use_splitter(), row0, row1, src, n, color_glide); break;
    }

    // 6.
    _fdbk_lvl_old = fdbk_lvl;

    // 7, 8. Band-pass and shaper.
    if (bpf_on && bpf_dirty)
        update_bpf();
    for (int r = 0; r < 2; ++r)
    {
        float* row = dst_arr[r];
        if (bpf_on)
            _bpf[size_t(r)].process_block(row, row, n);
        for (int i = 0; i < n; ++i)
        {
            // Same curve as shape(), written out in the loop.
            const float u = std::min(std::max(row[i], -5.0f), 2.0f);
            row[i] = u + ((u < 0.0f) ? 0.1f : -0.25f) * u * u;
        }
    }

    // 9.
    lfo_changed = false;
    _cleared = false;
    // Stored only now, because the glides above need the previous block's values.
    _fdbk_color_old = fdbk_color;
    _phase_total_old = phase_total;
}

} // namespace vad::pi::phase1

/*
 * Shifts the spectrum of up to two channels by a fixed number of Hz. A block is high-passed, split
 * into two signals 90 degrees apart, and these are multiplied by a cosine and a sine and added,
 * which leaves one sideband. The oscillator runs once per block as four lanes, one sample apart,
 * and its phase carries over to the next block. Call reset before processing, because it sizes the
 * work buffers, and set_freq after it, because the steps and the filter depend on the rate.
 */
#include "units/cdsp/FreqShift.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::cdsp
{

namespace freq_shift_detail
{
constexpr double two_pi = 6.283185307179586476925;

// Rotates (c, s) by the angle whose half-angle tangent is t and sine is sn: three shears.
inline void rotate(float& c, float& s, float t, float sn) noexcept
{
    // The order matters, as each line uses the value just changed. For 90 degrees t and sn are
    // both 1, and (1, 0) goes through (1, 0), (1, 1) and ends at (0, 1).
    c -= t * s;
    s += sn * c;
    c -= t * s;
}
} // namespace freq_shift_detail

FreqShift::FreqShift()
{
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(coef_arr.data(), nbr_coefs, transition);
    for (auto& p : shifter->pair)
        p.set_coefs(coef_arr.data());
    restart_lanes();
}

void FreqShift::reset(double fs, int max_block_len)
{
    // Narrowed to float and widened again, so that sample_freq and inv_fs stem from the same
    // rounded rate.
    sample_freq = double(float(fs));
    inv_fs = 1.0f / float(fs);
    const size_t len = size_t(std::max(1, max_block_len));
    for (auto* b : { &buf_cos, &buf_sin, &buf_hpf, &buf_hpf_1, &buf_q1, &buf_q0 })
        b->assign(len, 0.0f);
    clear_buffers();
}

int FreqShift::compute_latency() const
{
    const double w = double(inv_fs * 1000.0f) * freq_shift_detail::two_pi;
    double sum = 0.0;
    for (int k = 0; k < nbr_coefs; k += 2)
    {
        const double a = coef_arr[size_t(k)];
        // Delay of an all-pass section in z^-2 with coefficient a, summed over the even
        // coefficients, which form path 0. With a = 0 a section is a plain delay and gives 2
        // samples.
        sum += 2.0 * (1.0 - a * a) / (1.0 - 2.0 * a * std::cos(2.0 * w) + a * a);
    }
    return int(std::lrint(float(sum + 2.0)));
}

// Lane k starts k steps ahead: a step of 90 degrees gives (1, 0), (0, 1), (-1, 0) and (0, -1).
void FreqShift::restart_lanes()
{
    Aligned& a = *shifter;
    float c = 1.0f, s = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        a.osc_cos[k] = c;
        a.osc_sin[k] = s;
        freq_shift_detail::rotate(c, s, a.step_tan, a.step_sin);
    }
}

void FreqShift::set_freq(float f)
{
    Aligned& a = *shifter;
    freq = f;
    step = float(double(freq) * freq_shift_detail::two_pi / sample_freq);
    a.step_tan = std::tan(step * 0.5f);
    // The sine follows from the half-angle tangent, so the two shear factors belong to the same
    // angle.
    a.step_sin = 2.0f * a.step_tan / (a.step_tan * a.step_tan + 1.0f);
    const float t4 = std::tan(4.0f * step * 0.5f);
    const float s4 = 2.0f * t4 / (t4 * t4 + 1.0f);
    for (int k = 0; k < 4; ++k)
    {
        a.step4_tan[k] = t4;
        a.step4_sin[k] = s4;
    }
    // Phase kept: lanes 1..3 follow lane 0 by one, two and three samples.
    float c = a.osc_cos[0], s = a.osc_sin[0];
    for (int k = 1; k < 4; ++k)
    {
        freq_shift_detail::rotate(c, s, a.step_tan, a.step_sin);
        a.osc_cos[k] = c;
        a.osc_sin[k] = s;
    }
    // Second-order Butterworth high-pass at max(20, -freq), below 0.49 x rate.
    const float fc = std::min(std::max(20.0f, -freq), 0.49f / inv_fs);
    const float k = scheme::prewarp_cot(fc * inv_fs);
    const float k2 = k * k;
    const float inv_a0 = scheme::rcp_refined(k2 + 1.4142135f * k + 1.0f);
    // Only coefficients are written, so the filters keep their memory and the shift can change
    // between blocks.
    for (auto& h : a.hpf)
    {
        h.b0 = k2 * inv_a0;
        h.b1 = -2.0f * k2 * inv_a0;
        h.b2 = k2 * inv_a0;
        h.a1 = 2.0f * (1.0f - k2) * inv_a0;
        h.a2 = (k2 - 1.4142135f * k + 1.0f) * inv_a0;
    }
}

void FreqShift::clear_buffers()
{
    Aligned& a = *shifter;
    for (auto& h : a.hpf)
        h.clear_buffers();
    for (auto& p : a.pair)
        p.clear_buffers();
    restart_lanes();
}

void FreqShift::gen_osc(float cos_arr[], float sin_arr[], int n)
{
    Aligned& a = *shifter;
    float oc[4], os[4];
    std::copy(a.osc_cos, a.osc_cos + 4, oc);
    std::copy(a.osc_sin, a.osc_sin + 4, os);
    int pos = 0;
    for (; pos + 4 <= n; pos += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            cos_arr[pos + k] = oc[k];
            sin_arr[pos + k] = os[k];
            freq_shift_detail::rotate(oc[k], os[k], a.step4_tan[k], a.step4_sin[k]);
        }
    }
    const int rem = n - pos;
    if (rem > 0)
    {
        // With n = 6 the loop above writes samples 0 to 3 and moves the lanes to 4 to 7. Two lanes
        // are then written, and two single steps turn all four to 6 to 9, ready for the next call.
        for (int k = 0; k < rem; ++k)
        {
            cos_arr[pos + k] = oc[k];
            sin_arr[pos + k] = os[k];
        }
        // Lane 0 takes the phase of the sample after the block.
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < rem; ++r)
                freq_shift_detail::rotate(oc[k], os[k], a.step_tan, a.step_sin);
    }
    // The shears keep the amplitude only up to rounding, which adds up over hours: one step of
    // the Newton correction toward radius 1 per block keeps it at 1.
    for (int k = 0; k < 4; ++k)
    {
        // For a squared radius of 1.0002, g is 0.9999, which brings the radius from about 1.0001
        // back to 1.
        const float g = 1.5f - 0.5f * (oc[k] * oc[k] + os[k] * os[k]);
        oc[k] *= g;
        os[k] *= g;
    }
    std::copy(oc, oc + 4, a.osc_cos);
    std::copy(os, os + 4, a.osc_sin);
}

void FreqShift::process_block(float* const dst_arr[], const float* const src_arr[], int nbr_chn, int n)
{
    if (n <= 0)
        return;
    Aligned& a = *shifter;
    // Generated once and shared, so both channels keep the same phase. n must not exceed the block
    // length given to reset, as the buffers do not grow here.
    gen_osc(buf_cos.data(), buf_sin.data(), n);
    nbr_chn = std::min(nbr_chn, nbr_chn_max);
    // The high-passes of two channels side by side.
    if (nbr_chn == 2)
        dsp::iir::Biquad::process_block_dual(a.hpf[0], buf_hpf.data(), src_arr[0], a.hpf[1], buf_hpf_1.data(),
                                             src_arr[1], n);
    else if (nbr_chn == 1)
        a.hpf[0].process_block(buf_hpf.data(), src_arr[0], n);
    // Both high-passes have finished before the first dst is written, so an output may overwrite
    // either input. buf_q0 and buf_q1 are reused by the second channel.
    for (int c = 0; c < nbr_chn; ++c)
    {
        a.pair[size_t(c)].process_block(buf_q0.data(), buf_q1.data(), (c == 0) ? buf_hpf.data() : buf_hpf_1.data(), n);
        float* dst = dst_arr[c];
        for (int i = 0; i < n; ++i)
            dst[i] = buf_cos[size_t(i)] * buf_q1[size_t(i)] + buf_sin[size_t(i)] * buf_q0[size_t(i)];
    }
}

} // namespace vad::pi::cdsp

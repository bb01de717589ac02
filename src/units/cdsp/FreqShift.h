// Single-sideband frequency shift engine: per channel a second-order high-pass and a 90-degree
// pair, recombined with a quadrature oscillator at the shift frequency (positive raises).
#pragma once

#include "dsp/halfband/QuadraturePhaseSse.h"
#include "dsp/iir/Biquad.h"
#include "dsp/vbase/SingleObj.h"

#include <array>
#include <vector>

namespace vad::pi::cdsp
{

class FreqShift
{
public:
    /// Coefficients of the 90-degree pair.
    static constexpr int nbr_coefs = 8;
    /// Transition band of the pair's design.
    static constexpr double transition = 0.001;
    /// Channels.
    static constexpr int nbr_chn_max = 2;

    /// The 16-byte-aligned part: filters, pairs and the oscillator lanes.
    struct alignas(16) Aligned
    {
        std::array<dsp::iir::Biquad, nbr_chn_max> hpf;
        std::array<halfband::QuadraturePhaseSse<nbr_coefs>, nbr_chn_max> pair;
        alignas(16) float osc_cos[4] = { 1, 1, 1, 1 };
        alignas(16) float osc_sin[4] = { 0, 0, 0, 0 };
        alignas(16) float step4_tan[4] = { 0, 0, 0, 0 };
        alignas(16) float step4_sin[4] = { 0, 0, 0, 0 };
        float step_tan = 0;
        float step_sin = 0;
    };

    /// Designs the pair and loads it into both channels.
    FreqShift();

    /// Rate (single-precision value) and largest block; sizes the buffers.
    void reset(double sample_freq, int max_block_len);
    /// Latency in samples: the pair's path-0 group delay around 1 kHz plus 2, rounded.
    int compute_latency() const;
    /// Shift in Hz: oscillator steps (phase kept) and the high-pass at max(20, -freq).
    void set_freq(float freq);
    /// Zeroes the filters and pairs; the oscillator restarts at phase 0.
    void clear_buffers();
    /// Fills cos and sin of the next n oscillator samples (n <= the reset's largest block)
    /// and advances the oscillator by n.
    void gen_osc(float cos_arr[], float sin_arr[], int n);
    /// Runs the oscillator once for the block, then each of nbr_chn channels from src to dst
    /// (dst may equal src).
    void process_block(float* const dst_arr[], const float* const src_arr[], int nbr_chn, int n);

    /// The pair's designed coefficients.
    const double* use_coefs() const noexcept { return coef_arr.data(); }
    /// Shift in Hz and radians per sample.
    float get_freq() const noexcept { return freq; }
    float get_step() const noexcept { return step; }
    /// The oscillator's lane 0 (cos, sin) for the next sample.
    float get_osc_cos() const noexcept { return shifter->osc_cos[0]; }
    float get_osc_sin() const noexcept { return shifter->osc_sin[0]; }
    /// The high-pass of channel c.
    const dsp::iir::Biquad& use_hpf(int c) const noexcept { return shifter->hpf[size_t(c)]; }

private:
    void restart_lanes();

    double sample_freq = 44100.0;
    float inv_fs = 1.0f / 44100.0f;
    vbase::SingleObj<Aligned> shifter;
    float freq = 0.0f;
    float step = 0.0f;
    std::vector<float> buf_cos, buf_sin, buf_hpf, buf_hpf_1, buf_q1, buf_q0;
    std::array<double, nbr_coefs> coef_arr {};
};

} // namespace vad::pi::cdsp

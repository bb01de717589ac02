// Compact overdrive: input high-pass, a bias from the signal's own smoothed level, a gain and
// an asymmetric polynomial shaper run at four times the rate. Latency 4 samples.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/iir/Biquad.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/dist1/DistoSimpleDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad
{
namespace pi
{
namespace dist1
{

class DistoSimple final : public UnitScheme<DistoSimple, DistoSimpleDesc>
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    // Half-band designs of the 4x samplers: 3 coefficients between 2x and 4x, 8 between 1x
    // and 2x, at these transition bandwidths.
    static constexpr int _nbr_coef_42 = 3;
    static constexpr int _nbr_coef_21 = 8;
    static constexpr double _tbw_42 = 0.225513;
    static constexpr double _tbw_21 = 0.0159287;
    // Both channels' 4x samplers in one pass (lanes 0 and 1), each channel's result that of
    // vad::dsp::iir::Upsampler4xSimd / Downsampler4xSimd<3, 8>; the down-sampler holds the
    // shaped signal back so that the real delay is the reported latency (4.02 samples at
    // 44.1 kHz instead of 3.27).
    using Upsampler = dsp::iir::Upsampler4xLanes<_nbr_coef_42, _nbr_coef_21>;
    using Downsampler = dsp::iir::Downsampler4xLanes<_nbr_coef_42, _nbr_coef_21, dsp::iir::os4x_align_len>;

    // The state of one channel.
    class Channel
    {
    public:
        // Input high-pass (a pass-through until designed) and its states.
        float hpf_b0 = 1;
        float hpf_b1 = 0;
        float hpf_a1 = 0;
        float hpf_x1 = 0;
        float hpf_y1 = 0;
        // Smooths the rectified signal (500 Hz Butterworth once designed).
        dsp::iir::Biquad env_lpf;
        // One block of the signal and of its envelope.
        BufAlign buf;
        BufAlign buf_env;

        // Zeroes the filter states.
        void clear_buffers() noexcept;
    };

    // Defaults: Gain 1 (0 dB), HPF 30 Hz, Bias 0.3; 10 ms ramps.
    explicit DistoSimple (piapi::HostInterface& host);

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    // The polling of the shared change flag, with both ends of the Gain ramp.
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    void design_hpf();

    float gain = 0.1f; // natural gain at the end of the last block
    float hpf_freq = 1; // frequency the input high-passes are designed for
    float bias = 0; // twice the natural Bias at the end of the last block
    BufAlign buf_ovrspl; // both channels at four times the rate (frames of 2)
    std::array<Channel, 2> chn_arr;
    vbase::SingleObj<Upsampler, vbase::AllocAlign<Upsampler, 16>> us;
    vbase::SingleObj<Downsampler, vbase::AllocAlign<Downsampler, 16>> ds;

    // This piece's settings from the polling.
    bool param_flag = false;
    float g_start = 0.1f;
    float g_end = 0.1f;
    float b_new = 0;
};

} // namespace dist1
} // namespace pi
} // namespace vad

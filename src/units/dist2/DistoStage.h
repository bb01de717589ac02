// One stage of the double distortion: input high-pass, a bias from the signal's own smoothed
// level, a gain, one of 30 distortion types at four times the rate, decimation, compensation
// gain and an output low-pass. Up to two channels sharing every setting; the unit runs two
// stages in series.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/iir/Biquad.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/cdsp/DistTypeProc.h"

#include <vector>

namespace vad::pi::dist2
{

class DistoStage
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    // Both channels in the lanes of one pair of samplers; the down-sampler holds the shaped
    // signal back so that the real delay is the reported latency.
    using Upsampler = dsp::iir::Upsampler4xLanes<3, 8>;
    using Downsampler = dsp::iir::Downsampler4xLanes<3, 8, dsp::iir::os4x_align_len>;

    /// Number of distortion types.
    static constexpr int nbr_types = 30;

    /// The curve of a type number; numbers outside 0..29 copy.
    static cdsp::DistKind kind_of(int type) noexcept;

    class Channel
    {
    public:
        dsp::iir::Biquad hpf;      ///< input high-pass
        dsp::iir::Biquad lpf;      ///< output low-pass
        dsp::iir::Biquad env_lpf;  ///< smooths the rectified signal
        cdsp::DistTypeProc shaper; ///< the type's curve and its states
    };

    /// Shaper tables and half-band coefficients made ready (built if nobody has yet).
    DistoStage();

    /// Prepares for a rate and a largest block, clears every state and gives the stage's
    /// latency in base-rate samples (a fraction). The owner then sets the three frequencies.
    void reset(double sample_freq, int max_block_len, double& latency);
    /// Clears the filters, samplers and shaper states; the next block starts without ramps.
    void clear_buffers();

    void set_hpf_freq(float f);      ///< input high-pass, both channels redesigned
    void set_lpf_freq(float f);      ///< output low-pass
    void set_env_lpf_freq(float f);  ///< envelope low-pass
    void set_bias(float b) noexcept { _bias = 2 * b; }
    /// Gain before the shaper 8 g; after it 0.125 / g below 1, else 0.125.
    void set_gain(float g) noexcept;
    void set_dist_type(int t) noexcept { _dist_type = t; _kind = kind_of(t); }

    /// nbr_spl samples (1..max_block_len) of nbr_chn (at most 2) channels; a destination may be
    /// its source; destinations hold nbr_spl rounded up to 4 floats.
    void process_block(float* const* dst_arr, const float* const* src_arr, int nbr_spl, int nbr_chn);

    const Channel& use_channel(int c) const noexcept { return _chn_arr[c]; }
    float get_gain_pre() const noexcept { return _gain_pre; }
    float get_gain_post() const noexcept { return _gain_post; }
    int get_dist_type() const noexcept { return _dist_type; }

private:
    enum class FilterKind
    {
        HIGH_PASS,
        LOW_PASS
    };
    void design(float f, FilterKind kind, dsp::iir::Biquad Channel::*member);

    const cdsp::ShaperBag* _shaper_bag;
    Channel _chn_arr[2];
    vbase::SingleObj<Upsampler, vbase::AllocAlign<Upsampler, 16>> _us;
    vbase::SingleObj<Downsampler, vbase::AllocAlign<Downsampler, 16>> _ds;
    float _sample_freq = 44100;
    float _inv_fs = 1.0f / 44100;
    float _hpf_freq = 30;
    float _lpf_freq = 5000;
    float _env_lpf_freq = 500;
    float _gain_pre = 1;
    float _gain_pre_old = 1;
    float _gain_post = 1;
    float _gain_post_old = 1;
    float _bias = 0;
    float _bias_old = 0;
    int _dist_type = 0;
    cdsp::DistKind _kind = cdsp::DistKind::ARCSINH_256;
    BufAlign _buf;        ///< both channels at the base rate, one after the other
    BufAlign _buf_ovrspl; ///< both channels at 4x, as frames
    BufAlign _buf_shaper; ///< one channel at 4x, for the stateful types
    int _max_block_len = 0;
    bool _first_block_flag = true;
};

} // namespace vad::pi::dist2

// Signal path of the third distortion: input shelf with a 5 Hz DC blocker, drive gain, 4x
// oversampling, input slew limit, 40 Hz high-pass, static and dynamic bias (from the rectified
// input or from the output fed back 16 samples later), class A or class B (push-pull) shaping
// over 29 types, output slew limit, a power-supply sag model, decimation, compensation gain and
// an output low-pass with the same DC blocker. Two channels of state; one or two processed.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/iir/BiquadLanes.h"
#include "dsp/iir/Biquad.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/cdsp/DistTypeProc.h"

#include <cstdint>
#include <vector>

namespace vad::pi::dist3
{

/// One distortion curve of a channel (a half in class B): the unit's type numbers 0..28.
class Shaper
{
public:
    /// Number of types of the third distortion.
    static constexpr int nbr_types = 29;

    /// The curve of a type number; numbers outside 0..28 copy.
    static cdsp::DistKind kind_of(int type) noexcept;

    void set_sample_freq(float fs4) { _proc.set_sample_freq(fs4); }
    void clear_buffers() { _proc.clear_buffers(); }
    void set_type(int type) noexcept { _type = type; _kind = kind_of(type); }
    int get_type() const noexcept { return _type; }
    /// Shapes n samples; dst may equal src.
    void process_block(float* dst, const float* src, int n) { _proc.process_block(_kind, dst, src, n); }
    /// Shapes nbr_frames interleaved frames of both channels in place, channel c through s_c
    /// (of the same type); scratch holds nbr_frames floats.
    static void process_frames(Shaper& s0, Shaper& s1, float* buf, int nbr_frames, int nbr_chn, float* scratch)
    {
        cdsp::DistTypeProc::process_frames(s0._proc, s1._proc, s0._kind, buf, nbr_frames, nbr_chn, scratch);
    }

private:
    cdsp::DistTypeProc _proc;
    int _type = 0;
    cdsp::DistKind _kind = cdsp::DistKind::ARCSINH_20;
};

class Dist3Proc
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    // Both channels in the lanes of one pair of samplers; the down-sampler holds the shaped
    // signal back so that the real delay is the reported latency.
    using Upsampler = dsp::iir::Upsampler4xLanes<3, 8>;
    using Downsampler = dsp::iir::Downsampler4xLanes<3, 8, dsp::iir::os4x_align_len>;

    /// Feedback delay of the bias source "Feedback", and so the longest piece with it.
    static constexpr int fdbk_delay = 16;

    /// A value that glides linearly across each processing call from its previous end to its target.
    struct Ramp
    {
        float target = 0;
        float start = 0;
        float end = 0;
        float step = 0;

        void begin(int n) noexcept
        {
            start = end;
            end = target;
            step = (end - start) * (1.0f / float(n));
        }
        float at(int i) const noexcept { return start + step * float(i); }
        void snap() noexcept
        {
            start = target;
            end = target;
            step = 0;
        }
    };

    /// Slope limit y := max(min(x, y + step up), y - step down), rates in units per second.
    struct SlewLimiter
    {
        float rate = 44100 * 4;
        float inv_rate = 1.0f / (44100 * 4);
        float rate_up = 1000;
        float rate_dn = 1000;
        float step_up = 1000.0f / (44100 * 4);
        float step_dn = 1000.0f / (44100 * 4);
        float state = 0;

        void set_sample_freq(float fs4) noexcept;
        void set_rate(float r) noexcept;
        void process_block(float* buf, int n) noexcept;
        /// Both channels' limiters (l0, l1) on nbr_frames interleaved frames in place, in SSE
        /// lanes; with nbr_chn 1, l1 keeps its state.
        static void process_frames(SlewLimiter& l0, SlewLimiter& l1, float* buf, int nbr_frames, int nbr_chn) noexcept;
    };

    /// The supply model: two rails charged by a rectified ripple, discharged by the signal.
    struct Psu
    {
        struct Smoother
        {
            float input = 0;
            float first = 0;
            float output = 0;
            float coef = 1;
        };

        float sample_freq = 44100 * 4; // oversampled rate
        float sag_ratio = 0.5f;
        float freq = 50;
        float inv_load = 1;
        float charge_factor = 1;
        float discharge_factor = 0;
        Smoother rail_pos;
        Smoother rail_neg;
        float charge_pos = 0;
        float charge_neg = 0;
        uint32_t phase = 0;            // read as a signed 32-bit number
        uint32_t phase_step = 0;

        void set_sample_freq(float fs4) noexcept;
        /// Inverse load and ripple frequency; the charge constants follow.
        void set_load_freq(float inv_load_new, float freq_new) noexcept;
        void clear_buffers() noexcept;
        /// One sample of one polarity: x limited to the rail, the rail charged or discharged.
        void process_polarity(Smoother& rail, float& charge, float& x, float ripple) const noexcept;
        /// The model on n samples in place, every stride-th float of buf.
        void process_block(float* buf, int n, int stride = 1) noexcept;
    };

    class Channel
    {
    public:
        dsp::iir::Biquad in_filter;   ///< input shelf x DC blocker
        dsp::iir::Biquad bias_lpf;    ///< Butterworth low-pass of the bias source
        SlewLimiter slew_in;
        dsp::iir::Biquad hpf4;        ///< high-pass run at 4x (40 Hz at 4x): its coefficients
        float bias_prev = 0;          ///< last base-rate bias value (interpolation)
        Shaper shaper_arr[2];         ///< [0] class A, or the negative half in class B; [1] the positive half
        Psu psu;
        SlewLimiter slew_out;
        dsp::iir::Biquad out_filter;  ///< first-order low-pass x DC blocker
        BufAlign fdbk_line;           ///< output fed back to the bias (power-of-two ring)
        int fdbk_mask = 0;
        int fdbk_write = 0;
        int fdbk_read = 0;
    };

    /// Both channels built, the samplers given the shared half-band coefficients.
    Dist3Proc();
    virtual ~Dist3Proc() = default;

    /// Rate-dependent set-up for base rate fs and largest block (buffers, fixed filters,
    /// slew and shaper rates, supply constants, feedback line).
    void set_sample_freq(float fs, int max_block_len);
    /// Every filter, sampler, slew, shaper, supply and feedback state cleared; ramps snapped.
    void clear_buffers();
    /// Processes n samples of nbr_chn (at most 2) channels; dst may equal src; with the bias
    /// fed back n must not exceed fdbk_delay.
    void process_sub_block(float* const* dst, const float* const* src, int n, int nbr_chn);

    // ---- settings (targets and switches; the unit's update_param calls these)
    void set_hpf_freq(float f) noexcept;        ///< input shelf corner; redesigned in the next call
    void set_slew_in(float rate) noexcept;      ///< input slope limit, units per second
    void set_lpf_freq(float f) noexcept;        ///< output low-pass, redesigned at once
    void set_slew_out(float rate) noexcept;     ///< output slope limit
    void set_bias_static(float s) noexcept { _ramp_bias_s.target = s; }
    void set_bias_dyn(float d) noexcept { _ramp_bias_d.target = d; }
    void set_bias_lpf_freq(float f) noexcept;   ///< bias low-pass, redesigned at once
    void set_bias_feedback(bool flag) noexcept { _bias_feedback = flag; }
    void set_psu_on(bool flag) noexcept { _psu_on = flag; }
    void set_psu(float load, float freq) noexcept; ///< load (0.1..10) and ripple frequency
    void set_gain(float g) noexcept;            ///< drive 8 g; compensation 0.125 / g below 1, else 0.125
    void set_class_b(bool flag) noexcept { _class_b = flag; }
    void set_dist_type(int type) noexcept;

    bool is_bias_feedback() const noexcept { return _bias_feedback; }
    const Channel& use_channel(int c) const noexcept { return _chn_arr[c]; }
    float get_gain_target() const noexcept { return _ramp_gain.target; }
    float get_comp_target() const noexcept { return _ramp_comp.target; }

private:
    void design_in_filter() noexcept;
    float cot_of(float f) const noexcept;
    void mult_dc_blocker(float s0, float s1, float r1, dsp::iir::Biquad& bq) const noexcept;

    float _sample_freq = 44100;
    float _inv_fs = 1.0f / 44100;
    Channel _chn_arr[2];
    dsp::iir::BiquadPairWideState _hpf4_state; ///< both channels' hpf4 histories, in double
    vbase::SingleObj<Upsampler, vbase::AllocAlign<Upsampler, 16>> _us;
    vbase::SingleObj<Downsampler, vbase::AllocAlign<Downsampler, 16>> _ds;
    float _hpf_freq = 20;
    float _bias_lpf_freq = 100;
    float _lpf_freq = 20000;
    Ramp _ramp_gain { 1, 1, 1, 0 };
    Ramp _ramp_comp { 1, 1, 1, 0 };
    Ramp _ramp_bias_s;
    Ramp _ramp_bias_d;
    bool _bias_feedback = false;
    bool _class_b = false;
    bool _psu_on = false;
    bool _hpf_dirty = true;
    float _dc_b0 = 1;
    float _dc_b1 = 0;
    float _dc_a1 = 0;
    BufAlign _buf;        ///< both channels at the base rate, one after the other
    BufAlign _buf_bias;   ///< their bias sources, likewise
    BufAlign _buf4;       ///< both channels at 4x, as frames
    BufAlign _buf_bias4;  ///< their bias at 4x (the positive half in class B), as frames
    BufAlign _buf_shaper; ///< one channel at 4x, for the stateful types
    int _max_block_len = 0;
};

} // namespace vad::pi::dist3

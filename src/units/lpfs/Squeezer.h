// Overdriven four-pole resonant low-pass: drive and hard limit, four times oversampling, four
// saturating one-pole stages with a shaped and partly quantised resonance feedback and an
// optional foldback of the third stage. The output is attenuated by the inverse of the drive.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "units/lpfs/SqueezerDesc.h"
#include "units/scheme/UnitScheme.h"
#include "dsp/vbase/util/Notification.h"

#include <array>
#include <cmath>

namespace vad::pi::lpfs
{

class Squeezer final : public UnitScheme<Squeezer, SqueezerDesc>
{
public:
    /// Host samples per sub-block; the oversampled buffer holds four times as many.
    static constexpr int _sub_block_len = 64;
    /// Half-band designs: 3 coefficients between 2x and 4x, 8 between 1x and 2x.
    static constexpr int _nbr_coef_42 = 3;
    static constexpr int _nbr_coef_21 = 8;
    static constexpr double _tbw_42 = 0.225513;
    static constexpr double _tbw_21 = 0.0159287;
    /// The down-sampler answers 3 oversampled samples ahead of the polyphase form that the
    /// reported latency counts; holding the filtered signal back by 3 samples makes the real
    /// delay the reported one (4.02 samples at 44.1 kHz, reported 4).
    static constexpr int _down_align_len = 3;

    /// One filter variant: coefficients and states of one foldback type.
    struct Variant
    {
        float fs4 = 176400;
        float cutoff = 5120;
        float reso = 0.25f;
        float colour = 0.75f;
        float k = 0;          ///< resonance feedback gain
        float w = 0;          ///< one-pole input weight
        float m = 0;          ///< one-pole feedback weight
        float q_step = 1;     ///< quantiser step
        float q_inv = 1;
        float q_mix = 0;      ///< share of the quantised feedback
        float fold_thr = 1;
        float fold_inv = 1;
        float fold_2thr = 2;
        float gain_tgt = 1;
        float gain_sm = 1;
        float gain_coef = 1.0f / 128;
        float y1 = 0, y2 = 0, y3 = 0, y4 = 0, x_prev = 0;

        void clear_buffers() noexcept;
    };

    /// One channel: the three variants.
    struct Channel
    {
        std::array<Variant, SqueezerDesc::Fold_NBR_ELT> var;
    };

    /// Defaults: cutoff 5120 Hz, resonance 0.25, colour 0.75, drive 4, foldback Hard; 10 ms
    /// ramps on cutoff and drive.
    explicit Squeezer (piapi::HostInterface& host);

    /// Latency in host samples at a rate: rint (2 G), G the samplers' one-way group delay at 1 kHz.
    static int compute_latency (double sample_freq);

    /// Hard fold of the third stage's state: its negation beyond the threshold.
    static float fold_hard (float y, float thr) noexcept { return (std::fabs (y) > thr) ? -y : y; }
    /// Soft fold: the negation beyond the threshold, (1 - f^8) 2 thr f - y with f = y / thr
    /// within it (continuous at the threshold).
    static float fold_soft (float y, float thr) noexcept { return fold_soft (y, thr, 1 / thr, 2 * thr); }
    static float fold_soft (float y, float thr, float inv, float thr2) noexcept
    {
        if (std::fabs (y) > thr)
            return -y;
        const float f = y * inv;
        const float f2 = f * f;
        const float f4 = f2 * f2;
        return (1 - f4 * f4) * thr2 * f - y;
    }

    /// The selected foldback type (for tests).
    int get_fold_type() const noexcept { return fold_type; }
    /// A channel's record (for tests).
    const Channel& use_channel (int c) const noexcept { return chn_arr[size_t (c)]; }
    /// Input gain and output gain after the last update.
    float get_drive() const noexcept { return drive; }
    float get_gain_out() const noexcept { return gain_out; }

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    void update_filter();
    void update_colour();
    void update_drive();
    /// Runs the variants of both channels side by side on lanes 0 and 1 of the lane samples.
    static void run_variant_lanes (Variant& v0, Variant& v1, int fold, __m128* buf, int len) noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_flt;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_colour;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_drive;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_fold;

    int fold_type = SqueezerDesc::Fold_HARD;
    float drive = 1;
    float gain_out = 1;
    float drive_old = 1;
    float gain_out_old = 1;
    std::array<Channel, 2> chn_arr;
    // Both channels' samplers; the down-sampler holds its input back by _down_align_len.
    dsp::iir::Upsampler4xLanes<_nbr_coef_42, _nbr_coef_21> us;
    dsp::iir::Downsampler4xLanes<_nbr_coef_42, _nbr_coef_21, _down_align_len> ds;
    alignas (16) std::array<std::array<float, _sub_block_len>, 2> buf_1x {};
    // The oversampled sub-block, channel 0 on lane 0, channel 1 on lane 1.
    alignas (16) __m128 buf_4x[4 * _sub_block_len] = {};
};

} // namespace vad::pi::lpfs

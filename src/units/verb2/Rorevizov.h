// Rorevizov ("rorevizov", unit type 88): a plate-style stereo reverb. The dry input, early
// reflections (a pseudo-random multi-tap delay behind a predelay) and the diffuse field of a
// modulated plate tank fed with the predelayed input plus the reflections are mixed, then a
// two-pole 5 Hz high-pass removes DC. The tank can shift its pitch on every lap, freeze and flush.
#pragma once

#include "dsp/reverb/EarlyRef.h"
#include "dsp/reverb/ReverbDattorro.h"
#include "dsp/vbase/util/Notification.h"
#include "units/scheme/UnitScheme.h"
#include "units/verb2/RorevizovDesc.h"

#include <array>
#include <vector>

namespace vad::pi::verb2
{

class Rorevizov : public UnitScheme<Rorevizov, RorevizovDesc>
{
public:
    /// Largest sub-block of the early-reflection stage.
    static constexpr int max_sub_block = 64;
    /// Corner of the output DC blocker, Hz.
    static constexpr float dc_corner = 5.0f;

    /// A level ramp over one block.
    struct Ramp
    {
        float tgt = 0;
        float beg = 0;
        float end = 0;
    };

    /// One output channel: its reflections and DC blocker.
    struct Channel
    {
        dsp::spat::EarlyRef<float> early_ref;
        /// Tap delays (samples) and gains after the stereo-depth blend; the valid count.
        std::array<int, dsp::spat::EarlyRef<float>::MAX_NBR_TAPS> tap_dly {};
        std::array<float, dsp::spat::EarlyRef<float>::MAX_NBR_TAPS> tap_gain {};
        int nbr_taps = 0;
        /// Reflection ring (power-of-two length) and the predelay in samples.
        std::vector<float> ring = std::vector<float>(64, 0.0f);
        int ring_mask = 63;
        int ring_pos = 0;
        int predelay = 0;
        /// Tank feed and reflections of one block; the diffuse output (one output channel) or the
        /// dry and reflection terms of the output (two).
        std::vector<float> buf_feed;
        std::vector<float> buf_refl;
        std::vector<float> buf_diff;
        /// DC blocker: y = b x - d s1 - s2; s1 += c y; s2 += c s1.
        float dc_b = 1, dc_d = 0, dc_c = 0;
        float dc_s1 = 0, dc_s2 = 0;
    };

    explicit Rorevizov(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The plate tank.
    const dsp::spat::ReverbDattorro& use_tank() const noexcept { return tank; }
    /// Channel c (0, 1).
    const Channel& use_chn(int c) const { return chn_arr[size_t(c)]; }
    /// The output-stage and tank filter settings as last computed.
    const dsp::spat::ReverbDattorro::FilterSpec& use_filter_out() const noexcept { return spec_out; }
    const dsp::spat::ReverbDattorro::FilterSpec& use_filter_tank() const noexcept { return spec_tank; }
    /// Dry, reflections and diffuse ramps.
    const Ramp& use_ramp(int k) const { return ramp_arr[size_t(k)]; }
    /// True while the freeze parameter is on.
    bool is_frozen() const noexcept { return freeze_flag; }

private:
    float nat_of(int index, bool block_end) const;
    void update_levels();
    void update_early_ref();
    void update_output_stage();
    void update_tank_filter();
    void update_tank_shape();
    void update_freeze();
    void empty_audio_state();
    void run_early_ref(Channel& chn, const float* src, int n);

    vbase::util::NotificationFlagCascadeSingle flag_lvl;
    vbase::util::NotificationFlagCascadeSingle flag_er;
    vbase::util::NotificationFlagCascadeSingle flag_out;
    vbase::util::NotificationFlagCascadeSingle flag_shape;
    vbase::util::NotificationFlagCascadeSingle flag_tflt;
    vbase::util::NotificationFlagCascadeSingle flag_frz;

    std::array<Channel, 2> chn_arr;
    dsp::spat::ReverbDattorro tank;
    dsp::spat::ReverbDattorro::FilterSpec spec_out;
    dsp::spat::ReverbDattorro::FilterSpec spec_tank;
    std::array<Ramp, 3> ramp_arr;
    bool flush_prev = false;
    bool freeze_flag = false;
    /// Silence for a block without inputs.
    std::vector<float> buf_zero;
};

} // namespace vad::pi::verb2

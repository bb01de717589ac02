// Stereo feedback delay ("delay1", unit type 62): per side a delay time (1/64 s to 4 s),
// feedback and tone filter, optionally linked to the left settings, a ping-pong cross-feed,
// input and delay mix levels. Time changes cross-fade over 256 samples; levels, feedback and
// ping-pong glide over 1.25 ms.
#pragma once

#include "dsp/interp/InterpolatorInterface.h"
#include "units/dly1/DelayChn.h"
#include "units/dly1/DelayDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <memory>
#include <vector>

namespace vad::pi::dly1
{

/// Linear glide toward a target over a fixed time for a full move.
struct DelaySmoother
{
    double ramp_time = 0.00125;
    double ramp_fs = 44100.0;
    double ramp_inv = 1.0 / (0.00125 * 44100.0);
    double val_beg = 0.0;
    double val_tgt = 0.0;
    double val_cur = 0.0;
    double step = 0.0;

    /// New rate: the running step is scaled so that the glide keeps its duration.
    void set_sample_freq(double fs);
    /// New target.
    void set_val(double v);
    /// Advances by c samples.
    void advance(int c);
    /// Jumps to the target.
    void snap();
};

class Delay : public UnitScheme<Delay, DelayDesc>
{
public:
    explicit Delay(piapi::HostInterface& host);

    // Scheme hooks (the block frame is the unit's own).
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Side c (0 left, 1 right).
    const DelayChn& use_chn(int c) const { return *chn_arr[size_t(c)]; }
    /// True when the right side follows the left settings.
    bool is_linked() const noexcept { return link; }

protected:
    void do_process_block(piapi::ProcInfo& info) override;

private:
    void process_chunk(const piapi::ProcInfo& p, int pos, int c);
    void snap_smoothers();
    void clear_sides();

    vbase::util::NotificationFlagCascadeSingle param_change_flag_filter;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_mix;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_time;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_link;

    dsp::rspl::InterpolatorHermite43 interp;
    std::array<std::shared_ptr<DelayChn>, 2> chn_arr;
    std::vector<float> buf_fb;
    std::vector<float> buf_dly_l;
    std::vector<float> buf_dly_r;
    DelaySmoother fdbk_l_smooth, fdbk_r_smooth, pingpong_smooth, dry_smooth, wet_smooth;
    float time_l = 0.375f;
    float time_r = 0.375f;
    bool link = false;
    int nbr_chn_in = 0;
    int nbr_chn_out = 0;
};

} // namespace vad::pi::dly1

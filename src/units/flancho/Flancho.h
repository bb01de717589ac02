// Flanger/chorus ("flancho", unit type 71): one to four voices per channel reading a delay line
// with feedback at LFO-swept delays, seven waveforms with a shape control, an added or
// subtracted voice mix, dry/wet and optional x4 oversampling.
#pragma once

#include "dsp/halfband/Oversampler4x.h"
#include "dsp/interp/InterpolatorInterface.h"
#include "units/flancho/FlanchoChn.h"
#include "units/flancho/FlanchoDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <memory>
#include <vector>

namespace vad::pi::flancho
{

class Flancho : public UnitScheme<Flancho, FlanchoDesc>
{
public:
    /// Coefficients of the 2x <-> 4x and 1x <-> 2x stages.
    static constexpr int nbr_coef_42 = 3;
    static constexpr int nbr_coef_21 = 8;
    /// Size of the buffers lent to the channels.
    static constexpr int buf_len = 1024;

    explicit Flancho(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    const FlanchoChn& use_chn(int c) const { return *chn_arr[size_t(c)].chn; }
    bool is_oversampling() const noexcept { return ovrspl_flag; }
    float get_mix() const noexcept { return mix; }

    /// The resampler coefficients, designed once per process (thread-safe).
    static const double* use_coef_42();
    static const double* use_coef_21();

private:
    struct alignas(16) ChannelRecord
    {
        dsp::iir::Upsampler4xSimd<nbr_coef_42, nbr_coef_21> up;
        dsp::iir::Downsampler4xSimd<nbr_coef_42, nbr_coef_21> down;
        std::shared_ptr<FlanchoChn> chn;
    };

    vbase::util::NotificationFlagCascadeSingle param_change_flag_depth_fdbk;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_wf;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_speed;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_delay;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_voices;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_phase_set;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_mix;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_ovrspl;

    std::array<ChannelRecord, 2> chn_arr;
    dsp::rspl::InterpolatorHermite43 interp_1x;
    dsp::rspl::InterpolatorLerp interp_4x;
    std::vector<float> buf_read;
    std::vector<float> buf_voice;
    std::vector<float> buf_up;
    std::vector<float> buf_ovr;
    int nbr_chn_in = 0;
    int nbr_chn_out = 0;
    float mix = 0.5f;
    float mix_prev = 0.5f;
    bool mix_sub = false;
    bool ovrspl_flag = false;
    int ovrspl_ratio = 1;
};

} // namespace vad::pi::flancho

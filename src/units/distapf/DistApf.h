// The all-pass filter distortion "distapf": each channel runs through a first-order all-pass whose
// break frequency follows that channel's own slew-limited, driven signal; optionally at 4x.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/distapf/DistApfDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad
{
namespace pi
{
namespace distapf
{

class DistApf : public UnitScheme<DistApf, DistApfDesc>
{
    friend class UnitScheme<DistApf, DistApfDesc>;

public:
    // Half-band coefficients of the 4x samplers, shared by every instance.
    struct Coefs
    {
        std::array<double, 3> _coef_42;  // 2x <-> 4x stage, transition 0.225513
        std::array<double, 8> _coef_21;  // 1x <-> 2x stage, transition 0.0159287
    };

    // One channel: drive and all-pass states.
    struct Channel
    {
        float drive = 0;   // last slew-limited drive value
        float apf_x1 = 0;  // last input of the all-pass
        float apf_y1 = 0;  // last output of the all-pass
    };

    // Keeps the host, builds the descriptor, the parameter states with their defaults and flags,
    // and loads the samplers with the shared coefficients.
    explicit DistApf (piapi::HostInterface& host);

    // Polls the change flags and recomputes the drive, slew and coefficient factors.
    void update_param (bool force = false);

    // The shared coefficients, designed at the first call of the process (thread-safe).
    static const Coefs& use_coefs ();
    /// Designs the shared coefficients now, so that no later construction (a preset load on the
    /// audio thread) designs them. Safe from several threads and more than once.
    static void prepare_tables () { (void) use_coefs (); }
    // How many times the shared coefficients were designed in this process (1 once any unit exists).
    static int get_coef_design_count () noexcept;

    // Read access for tests and measurements.
    const Channel& use_channel (int c) const noexcept { return chn_arr [size_t (c)]; }
    float get_gain () const noexcept { return gain; }
    float get_slew_step () const noexcept { return slew_step; }
    bool is_oversampling () const noexcept { return ovrspl_flag; }
    // The all-pass coefficient of a drive value at the current working rate (after the clamp).
    float compute_coef (float drive) const noexcept;

private:
    // The scheme's steps of a reset and of a block (UnitScheme).
    void reset_unit (int max_block_len, int& latency);
    void clear_buffers () noexcept;
    int process_piece (const piapi::ProcInfo& proc) noexcept;
    // The drive, slew limit, coefficient and all-pass of len host samples, the gain going from
    // gain_old to gain.
    void process_channels (float* const out_arr [], const float* const in_arr [], int nbr_chn, int len) noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_gain;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_ovrspl;

    std::vector<Channel> chn_arr;
    // Both channels' 4x samplers in SSE lanes; the oversampled block as frames of both channels.
    using Upsampler = dsp::iir::Upsampler4xLanes<3, 8>;
    using Downsampler = dsp::iir::Downsampler4xLanes<3, 8>;
    vbase::SingleObj<Upsampler, vbase::AllocAlign<Upsampler, 16>> us;
    vbase::SingleObj<Downsampler, vbase::AllocAlign<Downsampler, 16>> ds;
    std::vector<float, vbase::AllocAlign<float, 16>> buf_ovrspl;
    float gain = 1;
    float gain_old = 1;
    float inv_fs_w = 0;
    float pi_inv_fs_w = 0;
    float coef_mul = 0;
    float coef_add = 0;
    float slew_step = 0;
    bool ovrspl_flag = false;
};

} // namespace distapf
} // namespace pi
} // namespace vad

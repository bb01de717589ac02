// Feed-forward compressor/expander in the log2 domain: a stereo-linked power envelope, a
// four-stage smoother, a soft-knee curve with two slopes, automatic makeup and a fade of the
// gain change for very low levels. No latency.
#pragma once

#include "dsp/dyn/EnvFollowerARHelper.h"
#include "dsp/iir/Biquad4Simd.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/cpx/CompexDesc.h"
#include "units/scheme/UnitScheme.h"

#include <vector>

namespace vad
{
namespace pi
{
namespace cpx
{

class Compex final : public UnitScheme<Compex, CompexDesc>
{
public:
    // Sub-block length: the detector, gain and output stages work on one sub-block at a time.
    static constexpr int _max_sub_len = 64;
    // Floor of the smoothed power before the logarithm (silence: the makeup alone).
    static constexpr float _power_floor = 1e-30f;

    // Defaults: both ratios 1, threshold -2, knee 0, attack 0.1 ms, release 150 ms, makeup 0.
    explicit Compex (piapi::HostInterface& host);

    // Largest gain (log2 units) the current curve can give: the +8 clamp plus the makeup
    // with its automatic part.
    float get_max_gain_log2() const noexcept { return 8 + gain_ofs; }
    // Share of a rise and of a fall the envelope takes per sample.
    float get_coef_atk() const noexcept { return env->coef_atk; }
    float get_coef_rls() const noexcept { return env->coef_rls; }

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    // Recomputes the envelope and smoothing coefficients (time group) and the curve (curve
    // group) when their flags are set, or both when force is set.
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    void process_sub_block (const piapi::ProcInfo& proc, int pos, int n);

    vbase::util::NotificationFlagCascadeSingle param_change_flag_time;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_curve;

    vbase::SingleObj<dsp::dyn::EnvFollowerARHelper> env;
    vbase::SingleObj<dsp::iir::Biquad4Simd> smooth;
    std::vector<float, vbase::AllocAlign<float, 16>> buf;
    int nbr_chn_in = 0;
    int nbr_chn_out = 0;

    float thr = -2; // threshold, log2 units
    float ratio_hi = 1; // slope above the threshold
    float ratio_lo = 1; // slope below the threshold
    float knee_hw = 0.005f; // half knee width
    float knee_k0 = 0; // knee parabola: (k2 u + k1) u + k0
    float knee_k1 = 1;
    float knee_k2 = 0;
    float gain_ofs = 0; // makeup with its automatic part, log2 units
    bool unity_curve = true; // both slopes 1: the gain is the makeup's alone
};

} // namespace cpx
} // namespace pi
} // namespace vad

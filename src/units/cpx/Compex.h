// Feed-forward compressor/expander in the log2 domain: a stereo-linked power envelope, a
// four-stage smoother, a soft-knee curve with two slopes, automatic makeup and a fade of the
// gain change for very low levels. No latency.
#pragma once

#include "dsp/iir/Biquad4Simd.h"
#include "dsp/pi/ParamProcSimple.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/HostInterface.h"
#include "dsp/piapi/PluginInterface.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "dsp/vbase/util/Notification.h"
#include "units/cpx/CompexDesc.h"

#include <vector>

namespace vad
{
namespace pi
{
namespace cpx
{

// One-channel attack/release follower of the detector's power.
struct CompexEnvFollower
{
    float env_state = 0; // the envelope
    float coef_atk = 1;  // share of a rise taken per sample
    float coef_rls = 1;  // share of a fall taken per sample

    // Follows buf[0 .. n-1] in place.
    void process_block (float* buf, int n) noexcept
    {
        float s = env_state;
        for (int i = 0; i < n; ++i)
        {
            const float d = buf [i] - s;
            s += d * ((d > 0) ? coef_atk : coef_rls);
            buf [i] = s;
        }
        env_state = s;
    }
};

class Compex final : public piapi::PluginInterface
{
public:
    // Sub-block length: coefficients change only between sub-blocks.
    static constexpr int _max_sub_len = 64;

    explicit Compex (piapi::HostInterface& host);

    // Recomputes the envelope and smoothing coefficients and the curve from the parameters
    // whose group changed (all of them when force is set).
    void update_param (bool force);

    // The unit's descriptor.
    const CompexDesc& use_desc () const noexcept { return desc; }

protected:
    int do_get_state () const override;
    double do_get_param_val (piapi::ParamCateg categ, int index, int note_id) const override;
    int do_reset (double sample_freq, int max_block_len, int& latency) override;
    void do_process_block (piapi::ProcInfo& proc) override;

private:
    // Applies the block's events; type-2 events with a non-finite value or an index outside
    // the parameters are skipped.
    void handle_events (const piapi::ProcInfo& proc);
    // Natural target value of a parameter, limited to its descriptor's range.
    float read_param (int index) const;
    void process_sub_block (const piapi::ProcInfo& proc, int pos, int n);
    void clear_buffers () noexcept;

    piapi::HostInterface& host;
    int state = 0;
    CompexDesc desc;
    ParamStateSet state_set;
    ParamProcSimple param_proc;
    double sample_freq = 44100; // the rate, rounded to float
    vbase::util::NotificationFlag param_change_flag;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_time;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_curve;

    vbase::SingleObj<CompexEnvFollower> env;
    vbase::SingleObj<dsp::iir::Biquad4Simd> smooth;
    std::vector<float, vbase::AllocAlign<float, 16>> buf;
    int nbr_chn_in = 0;
    int nbr_chn_out = 0;

    float thr = -2;       // threshold, log2 units
    float ratio_hi = 1;   // slope above the threshold
    float ratio_lo = 1;   // slope below the threshold
    float knee_hw = 0.005f; // half knee width
    float knee_k0 = 0;    // knee parabola: (k2 u + k1) u + k0
    float knee_k1 = 1;
    float knee_k2 = 0;
    float gain_ofs = 0;   // makeup with its automatic part, log2 units

    // Events that passed the checks (room reserved at construction).
    std::vector<const piapi::EventTs*> evt_ok;
};

} // namespace cpx
} // namespace pi
} // namespace vad

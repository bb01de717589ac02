// Compact overdrive: input high-pass, a bias from the signal's own smoothed level, a gain and
// an asymmetric polynomial shaper run at four times the rate. Latency 4 samples.
#pragma once

#include "dsp/halfband/Oversampler4x.h"
#include "dsp/iir/Biquad.h"
#include "dsp/pi/ParamProcSimple.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/HostInterface.h"
#include "dsp/piapi/PluginInterface.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "dsp/vbase/util/Notification.h"
#include "units/dist1/DistoSimpleDesc.h"

#include <array>
#include <vector>

namespace vad
{
namespace pi
{
namespace dist1
{

class DistoSimple final : public piapi::PluginInterface
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    using Upsampler = dsp::iir::Upsampler4xSimd<3, 8>;
    using Downsampler = dsp::iir::Downsampler4xSimd<3, 8>;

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
        vbase::SingleObj<Upsampler, vbase::AllocAlign<Upsampler, 16>> us;
        vbase::SingleObj<Downsampler, vbase::AllocAlign<Downsampler, 16>> ds;
        // One block of the signal and of its envelope.
        BufAlign buf;
        BufAlign buf_env;

        Channel ();
        // Zeroes the filter and sampler states.
        void clear_buffers () noexcept;
    };

    explicit DistoSimple (piapi::HostInterface& host);

    // The unit's descriptor.
    const DistoSimpleDesc& use_desc () const noexcept { return desc; }

protected:
    int do_get_state () const override;
    double do_get_param_val (piapi::ParamCateg categ, int index, int note_id) const override;
    int do_reset (double sample_freq, int max_block_len, int& latency) override;
    void do_process_block (piapi::ProcInfo& proc) override;

private:
    // Applies the block's events; type-2 events with a non-finite value or an index outside
    // the parameters are skipped.
    void handle_events (const piapi::ProcInfo& proc);
    // Natural value of a parameter at the block's start or end, limited to its range.
    float read_param (int index, bool end_flag) const;
    void design_hpf ();
    void process_piece (piapi::ProcInfo& proc, int pos, int n, int nbr_chn);
    void clear_buffers () noexcept;

    piapi::HostInterface& host;
    int state = 0;
    DistoSimpleDesc desc;
    ParamStateSet state_set;
    ParamProcSimple param_proc;
    float sample_freq = 44100;
    float inv_fs = 1.0f / 44100;
    vbase::util::NotificationFlag param_change_flag;

    float gain = 0.1f;    // natural gain at the end of the last block
    float hpf_freq = 1;   // frequency the input high-passes are designed for
    float bias = 0;       // twice the natural Bias at the end of the last block
    BufAlign buf_ovrspl;  // one channel at four times the rate
    std::array<Channel, 2> chn_arr;

    int max_block_len = 64; // longest piece processed at once
    std::vector<const piapi::EventTs*> evt_ok;
};

} // namespace dist1
} // namespace pi
} // namespace vad

// Tuned comb resonator ("hypercomb", unit type 75): eight voices, each a feedback comb per
// channel ringing at its note, run in parallel on the input and summed through their own
// 64-sample gain ramps. No latency.
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/util/Notification.h"
#include "units/hcomb/HyperCombDesc.h"
#include "units/hcomb/Voice.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::hcomb
{

class HyperComb final : public UnitScheme<HyperComb, HyperCombDesc>
{
public:
    static constexpr int _nbr_voices = HyperCombDesc::_nbr_voices;
    static constexpr int _max_nbr_chn = 2;
    /// Length of a voice's output gain ramp, whatever the rate.
    static constexpr int _ramp_len = 64;

    /// Defaults: voice 0 positive at note 48, the others off at 52, 55, 59, 60, 62, 67, 72.
    explicit HyperComb(piapi::HostInterface& host);

    /// Voice k (for tests).
    const Voice& use_voice(int k) const noexcept { return pack_arr[size_t(k)].voice; }
    /// True when voice k's polarity is not Off.
    bool is_voice_active(int k) const noexcept { return pack_arr[size_t(k)].active; }
    /// Voice k's output gain reached at the end of the last block, and its target.
    float get_voice_gain(int k) const noexcept { return pack_arr[size_t(k)].gain_cur; }
    float get_voice_gain_target(int k) const noexcept { return pack_arr[size_t(k)].gain_tgt; }

    // ---- called by the scheme's frames
    void reset_unit(int max_block_len, int& latency);
    void update_param(bool force);
    void clear_buffers() noexcept;
    int process_piece(const piapi::ProcInfo& proc);

protected:
    /// Parameter events are applied directly; reset (jump, clear) events are ignored.
    void do_process_block(piapi::ProcInfo& info) override;

private:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    using Flag = vbase::util::NotificationFlagCascadeSingle;

    struct VoicePack
    {
        Voice voice;
        float note = 60;
        float finetune = 0;
        float dur_mult = 1;
        float gain = 1;
        bool active = false;
        float gain_beg = 1;
        float gain_cur = 1;
        float gain_tgt = 1;
        float gain_step = 0;
        int ramp_pos = 0;
        Flag param_change_flag_note;
        Flag param_change_flag_gain;
        Flag param_change_flag_voice;
    };

    Flag param_change_flag_tune;
    Flag param_change_flag_flt;
    Flag param_change_flag_vol;

    float tune = 0;
    float duration = 1;
    float volume = 1;
    float flt_freq = 4000;
    float flt_reso = 0;
    float flt_damp = 0.5f;
    std::array<VoicePack, _nbr_voices> pack_arr;
    BufAlign buf_in;
    std::array<BufAlign, _max_nbr_chn> buf_out_arr;
};

} // namespace vad::pi::hcomb

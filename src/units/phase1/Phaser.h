// Hilbert phaser ("phaser1", unit type 79): one or two phased voices (one per processed input
// in the separate stereo modes) mixed with the dry signal, whose frequency-shifted rows make
// notches sweep through the spectrum. No latency. The dry part is written before the voices
// read the inputs: input and output buffers must be distinct.
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/util/Notification.h"
#include "units/phase1/PhaserDesc.h"
#include "units/phase1/PhasedVoice.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::phase1
{

class Phaser final : public UnitScheme<Phaser, PhaserDesc>
{
public:
    static constexpr int _nbr_voices = 2;
    /// Longest sub-block (parameters are updated between sub-blocks).
    static constexpr int _sub_block_len = 64;

    explicit Phaser(piapi::HostInterface& host);

    /// Builds the 90-degree pairs' shared coefficients now.
    static void prepare_tables();

    /// Voice v (for tests).
    const PhasedVoice& use_voice(int v) const noexcept { return voice_arr[size_t(v)]; }
    float get_mix() const noexcept { return mix; }
    bool get_mono_mix_flag() const noexcept { return mono_mix_flag; }
    int get_stereo_mode() const noexcept { return stereo_mode; }

    // ---- called by the scheme's frames
    void reset_unit(int max_block_len, int& latency);
    void update_param(bool force);
    void clear_buffers() noexcept;
    int process_piece(const piapi::ProcInfo& proc);

private:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;
    using Flag = vbase::util::NotificationFlagCascadeSingle;

    void process_sub_block(const float* const in[2], float* const out[2], int nbr_in, int nbr_out, int n) noexcept;

    Flag param_change_flag_lfo;
    Flag param_change_flag_fdbk;
    Flag param_change_flag_bpf;
    Flag param_change_flag_mix;
    Flag param_change_flag_phase;
    Flag param_change_flag_apf;

    std::array<PhasedVoice, _nbr_voices> voice_arr;
    BufAlign mix_buf;
    BufAlign osc_buf;
    int buf_len = 64;
    /// The feedback colour of the last rotation (when fdbk_rot_valid) and its cosine and sine.
    float fdbk_rot_color = 0.0f;
    float fdbk_rot_cos = 1.0f;
    float fdbk_rot_sin = 0.0f;
    bool fdbk_rot_valid = false;
    float mix = 0.5f;
    float mix_old = 0.5f;
    bool mono_mix_flag = false;
    int stereo_mode = StereoMode_SPAT_MIX;
};

} // namespace vad::pi::phase1

// All-pass phaser ("phaser2", unit type 80): per channel a lightly saturated input plus
// feedback through 2 to 40 first-order all-pass stages whose break frequency an LFO sweeps on a
// logarithmic scale; the chain output is cross-faded with the dry input.
#pragma once

#include "dsp/iir/Biquad.h"
#include "dsp/osc/LfoModule.h"
#include "units/phase2/Phaser2Desc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::phase2
{

class Phaser2 : public UnitScheme<Phaser2, Phaser2Desc>
{
public:
    /// Most stages of a chain (all reserved at construction).
    static constexpr int max_nbr_stages = 40;

    explicit Phaser2(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The saturator ahead of the chain.
    static float saturate(float u) noexcept;
    /// All-pass coefficient whose stage shifts by -90 degrees at f (Hz).
    static float compute_coef(float f, float inv_fs) noexcept;

    int get_nbr_stages() const noexcept { return nbr_stages; }
    int get_fdbk_src() const noexcept { return fdbk_src; }
    float get_mix() const noexcept { return mix; }
    float get_fdbk_gain() const noexcept { return fdbk_gain; }
    /// Coefficient reached at the end of the last block.
    float get_coef() const noexcept { return chn_arr[0].chain.get_length() > 0 ? chn_arr[0].chain[0].coef : 0.0f; }
    /// Channel c's chain, its input memory and feedback state.
    const dsp::iir::AllPass1pChain& use_chain(int c) const { return chn_arr[size_t(c)].chain; }
    float get_chain_in_mem(int c) const { return chn_arr[size_t(c)].x1; }
    float get_fdbk_state(int c) const { return chn_arr[size_t(c)].fdbk_state; }
    /// LFO type code of a waveform index (outside 0..8: sine).
    static dsp::ctrl::lfo::LfoModule::Type waveform_to_type(int index) noexcept;

private:
    struct Channel
    {
        dsp::iir::AllPass1pChain chain;
        float x1 = 0.0f;
        float fdbk_state = 0.0f;
    };

    static void clear_channel(Channel& c) noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_main;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_freq;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_lfo;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_lfo_speed;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_lfo_shape;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_phase;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_lfo_out;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_lfo_type;

    dsp::ctrl::lfo::LfoModule lfo;
    int nbr_stages = 4;
    int fdbk_src = 4;
    float freq_min_l2 = 0.0f;
    float freq_max_l2 = 0.0f;
    float fdbk_gain = 0.0f;
    float mix = 0.5f;
    std::array<Channel, 2> chn_arr;
    /// Wet amount at the end of the last piece (start of the next cross-fade ramp).
    float mix_prev = 0.5f;
};

} // namespace vad::pi::phase2

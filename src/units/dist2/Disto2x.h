// The library unit "dist2" (type 66): the double distortion on the unit scheme. A crossover
// splits the input; the high band is low-passed, its gain follows the transient analyser
// (attack and sustain modifiers), and it runs through two distortion stages in series. Stage 1
// and 2 are crossfaded, DC-blocked, brought back towards the input level by "Density", then
// crossfaded with the clean low band. Latency: both stages' oversampling delays, 8 samples.
#pragma once

#include "dsp/iir/Biquad.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/dist2/Crossover.h"
#include "units/dist2/Disto2xDesc.h"
#include "units/dist2/DistoStage.h"
#include "units/dist2/TransientAnalyser.h"
#include "units/scheme/UnitScheme.h"

#include <vector>

namespace vad::pi::dist2
{

class Disto2x final : public UnitScheme<Disto2x, Disto2xDesc>
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;

    /// One-channel level follower: rises with the attack, falls with the release coefficient.
    struct LevelFollower
    {
        float sample_freq = 44100;
        float time_atk = 0.001f;
        float time_rls = 0.05f;
        float state = 0;
        float coef_atk = 1;
        float coef_rls = 1;

        void set_sample_freq(float fs) noexcept;
        /// Runs over n values and returns the final state.
        float process_block(const float* v, int n) noexcept;
    };

    /// The signal path, allocated on a 16-byte boundary.
    class Proc
    {
    public:
        class Channel
        {
        public:
            dsp::iir::Biquad lpf_in;   ///< input low-pass of the high band
            BufAlign buf_low;          ///< low band
            BufAlign buf_main;         ///< high band, then the processed signal
            BufAlign buf_s1;           ///< stage-1 output
            BufAlign buf_s2;           ///< stage-2 output
            float dc_b0 = 1;           ///< 30 Hz DC blocker
            float dc_b1 = 0;
            float dc_a1 = 0;
            float dc_x1 = 0;
            float dc_y1 = 0;
        };

        Channel chn_arr[2];
        TransientAnalyser ta;
        Crossover xover_arr[2];
        DistoStage stage_arr[2];
    };

    /// Defaults and ramps of the parameter table; the signal path built.
    explicit Disto2x(piapi::HostInterface& host);

    /// Builds the process-wide tables the unit reads (shaper tables, half-band coefficients),
    /// so that the first unit built on an audio thread finds them ready.
    static void prepare_tables();

    /// The signal path (tests read its designs).
    const Proc& use_proc() const noexcept { return *proc; }
    /// The level-compensation gain of the last block.
    float get_comp_gain() const noexcept { return comp_gain; }

    // ---- called by the scheme's frames
    void reset_unit(int max_block_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

private:
    void update_stage(int stage_idx, int index_base, bool force,
                      vbase::util::NotificationFlagCascadeSingle& flag);

    vbase::util::NotificationFlagCascadeSingle param_change_flag_s1;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_s2;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_main;
    vbase::SingleObj<Proc, vbase::AllocAlign<Proc, 16>> proc;
    float atk_gain = 1;
    float sus_gain = 1;
    float atk_gain_l2 = 0;
    float sus_gain_l2 = 0;
    float atk_lim = 3;
    float sus_lim = 3;
    float stage_mix = 1;
    float stage_mix_old = 1;
    float low_mix = 0;
    float low_mix_old = 0;
    float lpf_in_freq = 20480;
    float density = 1;
    float threshold = 0;
    BufAlign buf_atk;
    BufAlign buf_sus;
    BufAlign buf_lvl_in;
    BufAlign buf_lvl_out;
    LevelFollower lvl_env_in;
    LevelFollower lvl_env_out;
    float comp_gain = 1;
    float comp_gain_old = 1;
};

} // namespace vad::pi::dist2

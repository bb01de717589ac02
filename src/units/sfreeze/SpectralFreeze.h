// Spectral freeze ("specfreeze", unit type 89): up to four spectral snapshots of the input, one
// per slot, each played back as an endlessly sustained sound resynthesised frame by frame from
// every bin's magnitude and measured phase advance; crystallisation (only spectral peaks
// survive), a spectral comb and a makeup gain or an automatic level act on the summed playback.
// 4096-point frames, hop 1024, Hann windows on both sides, no latency.
#pragma once

#include "dsp/vbase/util/Notification.h"
#include "units/rfft/RealFftInternalRange.h"
#include "units/scheme/UnitScheme.h"
#include "units/sfreeze/SpectralFreezeDesc.h"

#include <array>
#include <vector>

namespace vad::pi::sfreeze
{

class SpectralFreeze : public UnitScheme<SpectralFreeze, SpectralFreezeDesc>
{
public:
    /// Frame geometry.
    static constexpr int fft_len_l2 = 12;
    static constexpr int fft_len = 1 << fft_len_l2;
    static constexpr int nbr_bins = fft_len / 2;
    static constexpr int hop_size = fft_len / 4;
    static constexpr int ana_ring_len = fft_len;
    static constexpr int syn_ring_len = 2 * fft_len;
    /// Output scale of the resynthesis: 1 / (N x 1.5), the windows' overlap sum.
    static constexpr float out_scale = 1.0f / 6144;

    /// Slot states.
    enum SlotState
    {
        SlotState_OFF = 0,
        SlotState_WAIT_FIRST,  ///< waiting for the first capture frame
        SlotState_WAIT_SECOND, ///< waiting for the second capture frame
        SlotState_PLAYING,
    };

    /// One freeze slot of a channel.
    struct Slot
    {
        int state = SlotState_OFF;
        /// State 2: bin k's unit phasor in k and B + k; state 3: magnitude in k and phase
        /// advance per hop (turns) in B + k.
        std::vector<float> spec;
        int frame_count = 0;
        float gain = 1;
    };

    /// The dry path's gain ramp (values 0..1 through the gain curve).
    struct DryRamp
    {
        int len = 64;
        int remaining = 0;
        float step_scale = 1.0f / 64;
        float val_beg = 1;
        float val_cur = 1;
        float target = 1;
        float step = 0;
    };

    struct Channel
    {
        std::vector<float> ana_ring;
        int ana_pos_w = 0;
        int ana_hop_pos = 0;
        int ana_hop_init = 0;
        int ana_frame_beg = 0;
        std::vector<float> syn_ring;
        int syn_pos_r = 0;
        int syn_hop_pos = 0;
        int syn_hop_init = 0;
        std::array<Slot, nbr_slots> slot_arr;
        DryRamp dry;
    };

    explicit SpectralFreeze(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Makes this unit's slot j of both channels play the master's slot j from this unit's next
    /// synthesis frame, with the rings emptied (the vector is not used). Both units are reset.
    void set_all_bins_from_master(const float* unused, const SpectralFreeze& master, int j);

    /// The frequency a freeze machine reported for this unit (1 after construction); no operation
    /// of the unit reads it.
    float reported_freq = 1.0f;

    /// Channel c (0, 1), for the freeze machine and tests.
    const Channel& use_chn(int c) const { return chn_arr[size_t(c)]; }
    /// Top bin E (the bin of 20 kHz rounded up, at most 2048) and the vector bound V.
    int get_top_bin() const noexcept { return top_bin; }
    int get_vec_bound() const noexcept { return vec_bound; }
    /// The makeup gain of the last block.
    float get_makeup() const noexcept { return makeup; }
    /// The comb spacing K of the last block (0: no comb).
    int get_comb_spacing() const noexcept { return comb_spc; }
    /// The window (periodic Hann from its recurrence).
    const std::vector<float>& use_window() const noexcept { return window; }
    /// The gain of the dry path for a ramp value v: 1 - max(0, 1 - v - v^4)^4.
    static float dry_gain_of(float v) noexcept;
    /// The polynomial arc tangent of the capture, in radians.
    static float atan2_approx(float y, float x) noexcept;
    /// The polynomial sine of the resynthesis, F(t) ~ sin(2 pi t) on [-0.5, 0.5].
    static float sin_approx(float t) noexcept;

private:
    float nrm_end(int index) const;
    float nat_end_or(int index, float dflt) const;
    void compute_makeup();
    void run_analysis_frame(Channel& chn);
    void run_synthesis_frame(Channel& chn);
    void synthesise_playback(Slot& slot, float gain);
    void crystallise();
    static void set_dry_target(DryRamp& r, float target);

    std::array<vbase::util::NotificationFlagCascadeSingle, nbr_slots> flag_slot_arr;
    vbase::util::NotificationFlagCascadeSingle flag_misc;
    vbase::util::NotificationFlagCascadeSingle flag_cryst;

    int top_bin = 1858;
    int vec_bound = 1857;
    std::array<Channel, 2> chn_arr;
    cdsp::RealFftInternalRange<12, 16> fft;
    std::vector<float> window;
    std::vector<float> buf_frame;
    std::vector<float> buf_spec;
    std::vector<int> nbr_count;

    float comb_sel = 0;
    float level_tgt = 0;
    float comb_depth = 0;
    float cryst_nrm = 0;
    bool auto_level = false;
    float peak_in = 0;
    float peak_decay = 0.001f;
    std::array<float, nbr_slots> gain_nrm_arr { 1, 1, 1, 1 };
    float cryst_amount = 0;
    int cryst_radius = 1;
    float makeup = 1;
    int comb_spc = 0;
};

} // namespace vad::pi::sfreeze

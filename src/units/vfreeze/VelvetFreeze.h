// Velvet freeze ("velvetfreeze", unit type 90): on request a Hann-windowed grain of the latest
// input is cut into one of four slots; each playing slot adds copies of its grain with random
// sign at sparse random instants (velvet noise) and normalises the sum to the grain's level. A
// crossfade position blends neighbouring slots; the dry signal is mixed, cut while something is
// frozen, or muted.
#pragma once

#include "dsp/vbase/util/Notification.h"
#include "units/scheme/UnitScheme.h"
#include "units/vfreeze/VelvetFreezeDesc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vad::pi::vfreeze
{

class VelvetFreeze : public UnitScheme<VelvetFreeze, VelvetFreezeDesc>
{
public:
    /// Largest chunk of the synthesis and of the dry ramp.
    static constexpr int max_chunk = 64;
    /// Largest normalisation gain (+24 dB).
    static constexpr float max_norm_gain = 16;

    /// Slot states.
    enum SlotState
    {
        SlotState_IDLE = 0,
        SlotState_CAPTURE, ///< capture requested for the next block
        SlotState_PLAYING,
    };

    struct Slot
    {
        int state = SlotState_IDLE;
        float grain_rms = 0;
        std::vector<float> ring;
        int ring_size = 0;
        int ring_mask = 0;
        int pos_r = 0;
        std::vector<float> grain;
        float density = 30;
        uint32_t imp_counter = 0;
        uint32_t imp_threshold = 0;
        float flw_fs = 44100;
        float flw_att = 0.001f;
        float flw_rel = 0.1f;
        float flw_ms = 0;
        float coef_att = 0.0224210f;
        float coef_rel = 0.000226732f;
        float gain = 1;
        float gain_last = 0;
    };

    struct DryRamp
    {
        int len = 64;
        int remaining = 0;
        float inv_len = 1.0f / 64;
        float val_beg = 1;
        float val_cur = 1;
        float target = 1;
        float step = 0;
    };

    struct Channel
    {
        std::array<Slot, nbr_slots> slot_arr;
        DryRamp dry;
        std::vector<float> history;
    };

    explicit VelvetFreeze(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Cuts the last L samples of channel c's history (the newest the block's last) into the slot.
    void capture_slot(Slot& slot, int c, int nbr_spl);
    /// Plays n samples of the slot into dst (copied, or added when mix), times gain.
    void synthesise_slot(Slot& slot, float* dst, bool mix, float gain, int nbr_spl);

    /// Channel c (0, 1).
    const Channel& use_chn(int c) const { return chn_arr[size_t(c)]; }
    /// Grain length of the next capture, samples.
    int get_grain_len() const noexcept { return grain_len; }
    /// Capture history size (power of two) and write position.
    int get_history_size() const noexcept { return hist_size; }

    /// The impulse hash of a counter value.
    static uint32_t hash_impulse(uint32_t x) noexcept;
    /// The onset threshold for a density per grain length of len samples.
    static uint32_t compute_threshold(float density, int len) noexcept;
    /// Crossfade weight at distance d (0 <= d < 1) from the crossfade position.
    static float fade_of(float d) noexcept;
    /// Dry gain of a ramp value v.
    static float dry_shape_of(float v) noexcept;

private:
    float nat_or(int index, float dflt, bool block_end) const;
    static void set_dry_target(DryRamp& r, float target);
    void grow_ring(Slot& slot, int need);

    std::array<vbase::util::NotificationFlagCascadeSingle, nbr_slots> flag_slot_arr;
    vbase::util::NotificationFlagCascadeSingle flag_misc;
    std::array<Channel, 2> chn_arr;
    int hist_size = 0;
    int hist_mask = 0;
    int hist_pos_w = 0;
    std::vector<float> scratch;
    /// The grain window of this block's captures, and its length (0: not computed yet).
    std::vector<float> win_buf;
    int win_ready_len = 0;
    int win_len = 0;
    float win_coef = 0;
    float win_start = 0;
    float xfade_pos = 0;
    float xfade_gain = 0;
    int dry_mode = DryMode_MIX;
    int grain_len = 0;
};

} // namespace vad::pi::vfreeze

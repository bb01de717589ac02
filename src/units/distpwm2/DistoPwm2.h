// Pulse-width distortion 2 ("distpwm2", unit type 68): the filtered input's zero crossings
// restart four oscillators (once per period, twice, every second and every fourth period), each
// with its own waveform, frequency and level; a level stage follows the input's loudness, holds
// a sustain floor and gates the result when the input falls silent.
#pragma once

#include "dsp/iir/Biquad4Simd.h"
#include "units/distpwm2/DistoPwm2Desc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vad::pi::distpwm2
{

/// One oscillator's state.
struct DistoPwm2Osc
{
    float amp = 0.125f;       ///< peak level
    int type = 0;             ///< waveform 0..4
    float half_per = 1.0f;    ///< half a period in samples
    float inv_half_per = 1.0f;
    float pos = 1e6f;         ///< samples since the last restart

    /// Renders n samples from the current position (advancing it by one per sample).
    void render(float* dst, int n) noexcept;
    /// The smooth step S(t) = 6 t^5 - 15 t^4 + 10 t^3.
    static float smooth_step(float t) noexcept { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
};

class DistoPwm2 : public UnitScheme<DistoPwm2, DistoPwm2Desc>
{
public:
    /// Crossings per restart of Standard, Double, Sub 1 and Sub 2.
    static constexpr int per_arr[nbr_osc] = { 2, 1, 4, 8 };
    /// Level ramps last 0.1 s reckoned at 44100 Hz, that is 4410 samples at every rate.
    static constexpr double lvl_ramp_len = 4410.0;

    /// A zero crossing found in the current block.
    struct ZeroCross
    {
        int pos;       ///< sample index in the block
        uint32_t index;///< crossing count when found (even: upward, odd: downward)
        float frac;    ///< fraction of a sample since the actual crossing, 0..0.99999
    };

    /// A level ramp of one oscillator.
    struct LevelRamp
    {
        double start = 0, target = 0, cur = 0, step = 0;
        float lvl_beg = 0, lvl_end = 0;
        bool active = false;

        /// New target with a 4410-sample ramp, unless a faster ramp in the same direction runs.
        void retarget(double lvl) noexcept;
        /// Advances by a block of n samples and sets the block's start and end levels.
        void advance(int n) noexcept;
        /// Ends the ramp at its target.
        void snap() noexcept;
    };

    /// One attack/release follower of the mean square level.
    struct Follower
    {
        float atk = 1, rls = 1, state = 0;
        void follow(float pw) noexcept { state += (pw - state) * ((pw - state >= 0.0f) ? atk : rls); }
    };

    explicit DistoPwm2(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    // Views for tests.
    const DistoPwm2Osc& use_osc(int chn, int k) const { return chn_arr[size_t(chn)].osc[size_t(k)]; }
    uint32_t get_zc_count(int chn) const { return chn_arr[size_t(chn)].zc_count; }
    const LevelRamp& use_level_ramp(int k) const { return lvl_ramp[size_t(k)]; }
    int get_prefilter_type() const noexcept { return prefilter_type; }
    bool get_peak_flag() const noexcept { return peak_flag; }
    float get_gain() const noexcept { return gain; }
    const dsp::iir::Biquad4SimdData& use_biquads() const noexcept { return biq.data; }
    /// Sets the crossing count of a channel (tests of the dividers' wrap-around).
    void set_zc_count(int chn, uint32_t count) { chn_arr[size_t(chn)].zc_count = count; }

private:
    struct Channel
    {
        std::array<DistoPwm2Osc, nbr_osc> osc;
        std::vector<ZeroCross> zc_arr;
        int zc_nbr = 0;        ///< crossings in zc_arr for the current block
        uint32_t zc_count = 0; ///< crossings since the last clear; wraps around
        float zc_prev = 0.0f;
    };

    void size_buffers(int max_len);
    void update_prefilter() noexcept;
    void find_crossings(Channel& chn, int c, int n) noexcept;
    void render_osc(Channel& chn, int k, int n) noexcept;
    static float level_power(const float* const* buf_arr, int nbr_chn, int i) noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_detect;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_level;
    std::array<vbase::util::NotificationFlagCascadeSingle, nbr_osc> param_change_flag_osc;

    int prefilter_type = 1;
    bool peak_flag = false; // "Peak" detection is stored only: crossings are detected either way
    float threshold = 1e-4f;
    float density = 1.0f;
    float sustain = 0.0f;
    float gate = 1e-4f;
    dsp::iir::Biquad4Simd biq;
    std::array<Channel, 2> chn_arr;
    std::array<LevelRamp, nbr_osc> lvl_ramp;
    std::array<std::vector<float>, nbr_osc> buf_osc;
    std::vector<float> buf_work;
    std::array<std::vector<float>, 2> buf_acc;
    Follower env_in;
    Follower env_out;
    float gain = 1.0f;
    float gain_old = 1.0f;
};

} // namespace vad::pi::distpwm2

// Freeverb ("freeverb", unit type 72): per channel eight damped combs in parallel and four
// all-passes in series (the right channel's combs 23 samples longer), a freeze mode, a low and
// high cut on the reverb signal, stereo width and separate wet and dry levels.
#pragma once

#include "dsp/iir/Biquad.h"
#include "dsp/reverb/FreeverbCore.h"
#include "dsp/vbase/util/Notification.h"
#include "units/fv/FreeverbDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::fv
{

class Freeverb : public UnitScheme<Freeverb, FreeverbDesc>
{
public:
    /// Comb lengths of the left channel at 44.1 kHz.
    static constexpr std::array<int, 8> comb_len_arr = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    /// Extra length of the right channel's combs.
    static constexpr int stereo_spread = 23;
    /// All-pass lengths at 44.1 kHz (both channels).
    static constexpr std::array<int, 4> apf_len_arr = { 556, 441, 341, 225 };
    /// Input gain of the combs in "Normal".
    static constexpr float gain_in_normal = 0.03f;

    explicit Freeverb(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Length factor of the last reset: nearest integer of rate / 44100, at least 1.
    int get_len_mul() const noexcept { return len_mul; }
    /// Gains of the direct and crossed wet signal.
    float get_gain_wet_1() const noexcept { return gain_wet_1; }
    float get_gain_wet_2() const noexcept { return gain_wet_2; }
    float get_gain_dry() const noexcept { return gain_dry; }
    /// True when the low/high-cut filter runs.
    bool is_hilo_on() const noexcept { return hilo_flag; }
    /// Channel c's low/high-cut filter.
    const dsp::iir::Biquad& use_hilo(int c) const { return hilo[size_t(c)]; }

    /// Length factor m for a rate.
    static int compute_len_mul(double fs) noexcept;

private:
    void update_lvl();
    void update_flt();
    void update_core();

    vbase::util::NotificationFlagCascadeSingle param_change_flag_lvl;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_flt;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_core;

    dsp::spat::fv::FreeverbCore core;
    std::array<std::vector<float>, 2> buf_in;
    std::array<std::vector<float>, 2> buf_wet;
    std::array<dsp::iir::Biquad, 2> hilo;
    float gain_in = gain_in_normal;
    float gain_dry = 1.0f;
    float gain_wet_1 = 0.0f;
    float gain_wet_2 = 0.0f;
    bool hilo_flag = false;
    int len_mul = 1;
};

} // namespace vad::pi::fv

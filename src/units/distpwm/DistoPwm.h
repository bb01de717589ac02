// Pulse-width distortion ("distpwm", unit type 67): the input is low-passed at 1500 Hz, a
// trigger with hysteresis fires on each upward crossing and starts a pulse of fixed width, and
// the pulse train is high-passed at 30 Hz. The output follows the pitch of a monophonic input.
#pragma once

#include "dsp/iir/Biquad.h"
#include "units/distpwm/DistoPwmDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::distpwm
{

class DistoPwm : public UnitScheme<DistoPwm, DistoPwmDesc>
{
public:
    /// Pulse levels before the high-pass: +level while high, -level while low.
    static constexpr float pulse_level = 0.125f;

    explicit DistoPwm(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Per-channel state.
    struct Channel
    {
        dsp::iir::Biquad lpf;
        float hpf_b0 = 1, hpf_b1 = 0, hpf_a1 = 0;
        float hpf_x1 = 0, hpf_y1 = 0;
        bool trig_state = false;
        float pulse_pos = 0;
        float spl_prev = 0;
    };

    const Channel& use_channel(int c) const { return chn_arr[size_t(c)]; }
    float get_pulse_width_spl() const noexcept { return pulse_width_spl; }
    /// Runs the trigger and pulse generator of channel c on a filtered block (tests call it to
    /// see the train before the high-pass).
    void render_pulses(Channel& chn, float* dst, const float* filtered, int n) const noexcept;
    Channel& use_channel_rw(int c) { return chn_arr[size_t(c)]; }

private:
    std::array<Channel, 2> chn_arr;
    float pulse_width_spl = 0.0f;
    float threshold = 0.0001f;
    std::vector<float> buf;
};

} // namespace vad::pi::distpwm

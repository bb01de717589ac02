// Harmonic tremolo ("harmotremo", unit type 74): each channel is split at a crossover into a low
// and a high band, and the bands are modulated by gains taken from one LFO (in phase, inverted
// or unmodulated per band), tilted by a tone control and moved toward the inverse on the second
// channel by the stereo control. Gains are evaluated at the block's start and end and ramped.
#pragma once

#include "dsp/osc/LfoModule.h"
#include "units/scheme/UnitScheme.h"
#include "units/tremh/HarmTremDesc.h"

#include <array>
#include <vector>

namespace vad::pi::tremh
{

/// First-order bilinear low-pass y = b0 x + b1 x1 - a1 y1.
struct HarmTremCrossover
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    /// Coefficients for crossover f (Hz) and 1 / rate.
    void design(float f, float inv_fs) noexcept;
    /// Low band of src into dst.
    void process_block(float* dst, const float* src, int n) noexcept;
    void clear_buffers() noexcept { x1 = y1 = 0.0f; }
};

/// Band gains of both channels at one instant.
struct HarmTremGains
{
    float lo[2];
    float hi[2];
};

/// The parameters that shape the band gains.
struct HarmTremShape
{
    float amount = 0.0f, bias = 0.0f, sat = 0.5f, tone = 0.0f, stereo = 0.0f, bass = 0.0f, treble = 2.0f;
};

class HarmTrem : public UnitScheme<HarmTrem, HarmTremDesc>
{
public:
    explicit HarmTrem(piapi::HostInterface& host);

    /// The tremolo's saturated gain curve.
    static float gain_of(float v, float a, float b, float t) noexcept;
    /// Band gains for LFO output l.
    static HarmTremGains band_gains(float l, const HarmTremShape& s) noexcept;

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The crossover of channel c.
    const HarmTremCrossover& use_crossover(int c) const { return xover[size_t(c)]; }
    /// The current LFO output.
    double get_lfo_val() const { return lfo.get_val(); }

private:
    vbase::util::NotificationFlagCascadeSingle gain_flag;
    vbase::util::NotificationFlagCascadeSingle band_flag;
    vbase::util::NotificationFlagCascadeSingle osc_flag;
    vbase::util::NotificationFlagCascadeSingle speed_flag;
    vbase::util::NotificationFlagCascadeSingle shape_flag;
    vbase::util::NotificationFlagCascadeSingle phase_flag;
    vbase::util::NotificationFlagCascadeSingle hold_flag;
    vbase::util::NotificationFlagCascadeSingle wave_flag;

    dsp::ctrl::lfo::LfoModule lfo;
    HarmTremShape shape;
    HarmTremShape shape_beg;
    float lfo_beg = 0.0f;
    float freq = 1500.0f;
    std::array<HarmTremCrossover, 2> xover;
    std::vector<float> buf_lo;
    std::vector<float> buf_hi;

    void restart_osc();
};

} // namespace vad::pi::tremh

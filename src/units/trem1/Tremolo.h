// Tremolo ("tremolo1", unit type 85): the level follows a low-frequency oscillator of five
// waveforms through a saturated gain curve. The oscillator and the gain are evaluated at the
// block's start and end only; the block is scaled by a straight ramp between the two.
#pragma once

#include "units/scheme/UnitScheme.h"
#include "units/trem1/TremoloDesc.h"

namespace vad::pi::trem1
{

class Tremolo : public UnitScheme<Tremolo, TremoloDesc>
{
public:
    explicit Tremolo(piapi::HostInterface& host);

    /// Value of `wf` at phase x (cycles, -0.5 <= x < 0.5).
    static float waveform_value(int wf, float x) noexcept;
    /// Gain for oscillator value w, amount a, bias b and saturation t: x = max(0, 1 + a (w + b))
    /// bent toward the ceiling 1 / max(t, 0.0001).
    static float gain_of(float w, float a, float b, float t) noexcept;

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Oscillator phase in cycles, -0.5..0.5.
    double get_phase() const noexcept { return phase; }

private:
    vbase::util::NotificationFlagCascadeSingle osc_flag;  ///< Speed, Waveform
    vbase::util::NotificationFlagCascadeSingle gain_flag; ///< Amount, Gain saturation, Bias

    double phase = 0.0;
    double inc = 0.0;
    int waveform = 0;
    float amount = 0.0f;
    float bias = 0.0f;
    float sat = 0.5f;
    // The stored values at the start of the current piece.
    float amount_beg = 0.0f;
    float bias_beg = 0.0f;
    float sat_beg = 0.5f;
};

} // namespace vad::pi::trem1

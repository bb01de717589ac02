// Identity and parameter descriptors of the pulse-width distortion 2 ("distpwm2").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::distpwm2
{

/// Parameter indices; each oscillator k has its three at Param_OSC_BASE + 3 k + OscParam.
enum Param
{
    Param_PREFILTER = 0, ///< pre-filter: Weak, Mild, Strong
    Param_DETECT,        ///< detection method: 0-X, Peak (stored only)
    Param_THRESHOLD,     ///< detection threshold 1e-6..1e-4
    Param_DENSITY,       ///< level-following density 0..1
    Param_SUSTAIN,       ///< sustain floor 0..1
    Param_GATE,          ///< gate level 1e-4..0.1
    Param_OSC_BASE,

    Param_NBR_ELT = Param_OSC_BASE + 4 * 3
};

/// Offsets within an oscillator's three parameters.
enum OscParam
{
    OscParam_TYPE = 0, ///< waveform: Rect, Ramp, Cycle, Sine, Saw
    OscParam_LEVEL,    ///< level 0..1 (square map)
    OscParam_FREQ,     ///< pulse frequency 20..20480 Hz

    OscParam_NBR_ELT
};

/// Number of oscillators (Standard, Double, Sub 1, Sub 2).
inline constexpr int nbr_osc = 4;
/// Number of pre-filters and of waveforms.
inline constexpr int nbr_prefilters = 3;
inline constexpr int nbr_waveforms = 5;

/// Index of oscillator k's parameter.
constexpr int osc_param(int k, OscParam p) noexcept { return Param_OSC_BASE + 3 * k + int(p); }

/// Descriptor of the pulse-width distortion 2: id "distpwm2", eighteen parameters.
class DistoPwm2Desc : public UnitDescScheme
{
public:
    DistoPwm2Desc();

private:
    void init_osc(int index, const char* name, const char* mid, const char* short_name);
};

} // namespace vad::pi::distpwm2

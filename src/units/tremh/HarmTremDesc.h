// Identity and parameter descriptors of the harmonic tremolo ("harmotremo").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::tremh
{

/// Parameter indices of the harmonic tremolo.
enum Param
{
    Param_SPEED = 0,  ///< oscillator rate 0.5..50 Hz
    Param_AMOUNT,     ///< modulation depth 0..10
    Param_BASS,       ///< low band: -1 inverse, 0 unmodulated, +1 in phase
    Param_TREBLE,     ///< high band, likewise
    Param_CUT,        ///< crossover 750..3000 Hz
    Param_GAIN_SAT,   ///< gain saturation 0..1
    Param_BIAS,       ///< oscillator offset -1..+1
    Param_TONE,       ///< -1 fades the highs out, +1 the lows
    Param_STEREO,     ///< second channel toward the inverse modulation, 0..1
    Param_WAVEFORM,   ///< oscillator waveform (9 entries)
    Param_SNH,        ///< sample-and-hold length in periods
    Param_SMOOTH,     ///< smoothing length in periods
    Param_CHAOS,      ///< chaos amount
    Param_PH_DIST_AMT, ///< phase distortion amount
    Param_PH_DIST_OFS, ///< phase distortion offset
    Param_SIGN,       ///< Normal, Invert
    Param_POLARITY,   ///< Bipolar, Unipolar
    Param_VAR1,       ///< waveform variation 1
    Param_VAR2,       ///< waveform variation 2
    Param_PHASE_SET,  ///< oscillator phase 0..1 (shown in degrees)

    Param_NBR_ELT
};

/// Number of entries of the Waveform parameter.
constexpr int kHarmTremNbrWaveforms = 9;

/// Descriptor of the harmonic tremolo: id "harmotremo", 20 parameters.
class HarmTremDesc : public UnitDescScheme
{
public:
    HarmTremDesc();
};

} // namespace vad::pi::tremh

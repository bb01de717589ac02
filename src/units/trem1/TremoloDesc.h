// Identity and parameter descriptors of the tremolo ("tremolo1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::trem1
{

/// Parameter indices of the tremolo.
enum Param
{
    Param_SPEED = 0, ///< oscillator rate 0.5..50 Hz
    Param_AMOUNT,    ///< modulation depth 0..10
    Param_WAVEFORM,  ///< Sine, Square, Triangle, Saw Up, Saw Down
    Param_GAIN_SAT,  ///< gain saturation 0..1
    Param_BIAS,      ///< offset of the oscillator value -1..+1

    Param_NBR_ELT
};

/// Waveforms of the Waveform parameter.
enum Waveform
{
    Waveform_SINE = 0,
    Waveform_SQUARE,
    Waveform_TRIANGLE,
    Waveform_SAW_UP,
    Waveform_SAW_DOWN,

    Waveform_NBR_ELT
};

/// Descriptor of the tremolo: id "tremolo1", five parameters.
class TremoloDesc : public UnitDescScheme
{
public:
    TremoloDesc();
};

} // namespace vad::pi::trem1

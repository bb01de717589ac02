// Identity and parameter descriptors of the pitch shifter ("psh1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::psh1
{

/// Parameter indices of the pitch shifter.
enum Param
{
    Param_PITCH = 0, ///< transposition -1..+1 octave (shown in semitones)
    Param_WINDOW,    ///< crossfade window 0.01..0.32 s

    Param_NBR_ELT
};

/// Descriptor of the pitch shifter: id "psh1", two parameters.
class PitchShift1Desc : public UnitDescScheme
{
public:
    PitchShift1Desc();
};

} // namespace vad::pi::psh1

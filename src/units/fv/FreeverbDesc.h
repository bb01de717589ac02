// Identity and parameter descriptors of the Freeverb reverb ("freeverb").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::fv
{

/// Parameter indices of the reverb.
enum Param
{
    Param_REFLECTIVITY = 0, ///< comb feedback 0..0.995
    Param_DAMPING,          ///< comb loop damping 0..0.995
    Param_LVL_WET,          ///< wet gain 0..4
    Param_LVL_DRY,          ///< dry gain 0..1
    Param_WIDTH,            ///< stereo width 0..1
    Param_MODE,             ///< "Normal" or "Freeze"
    Param_LOW_CUT,          ///< low cut of the reverb signal, 20..4000 Hz
    Param_HIGH_CUT,         ///< high cut of the reverb signal, 500..20000 Hz

    Param_NBR_ELT
};

/// Mode labels.
enum Mode
{
    Mode_NORMAL = 0,
    Mode_FREEZE,

    Mode_NBR_ELT
};

/// Descriptor of the reverb: id "freeverb", eight parameters.
class FreeverbDesc : public UnitDescScheme
{
public:
    FreeverbDesc();
};

} // namespace vad::pi::fv

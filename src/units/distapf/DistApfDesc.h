// Descriptor of the all-pass filter distortion "distapf": identity and its 3 parameters.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad
{
namespace pi
{
namespace distapf
{

class DistApfDesc : public UnitDescScheme
{
public:
    // Parameter indices.
    enum Param
    {
        Param_GAIN = 0,   // drive gain 1..1024
        Param_SLEW_RATE,  // slew-rate limit of the drive, 250..16000 Hz
        Param_OVRSPL,     // "×1" or "×4"
        Param_NBR_ELT
    };

    // Builds the 3 parameter descriptors.
    DistApfDesc ();
};

} // namespace distapf
} // namespace pi
} // namespace vad

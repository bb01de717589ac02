// Identity and parameter descriptor of the pulse-width distortion ("distpwm").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::distpwm
{

/// Parameter indices of the pulse-width distortion.
enum Param
{
    Param_PULSE_WIDTH = 0, ///< pulse length 2.5e-5..0.0025 s

    Param_NBR_ELT
};

/// Descriptor of the pulse-width distortion: id "distpwm", one parameter.
class DistoPwmDesc : public UnitDescScheme
{
public:
    DistoPwmDesc();
};

} // namespace vad::pi::distpwm

// Identity and parameter descriptor of the frequency shifter ("freqshift1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::freqsh
{

/// Parameter indices of the shifter.
enum Param
{
    Param_FREQ = 0, ///< shift -2500..2500 Hz

    Param_NBR_ELT
};

/// Descriptor of the shifter: id "freqshift1", one parameter.
class FreqShiftDesc : public UnitDescScheme
{
public:
    FreqShiftDesc();
};

} // namespace vad::pi::freqsh

// Identity and parameter descriptors of the wah ("wah1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::wah1
{

/// Parameter indices of the wah.
enum Param
{
    Param_FREQ = 0,    ///< centre frequency 120..3840 Hz
    Param_SELECTIVITY, ///< selectivity 1..32

    Param_NBR_ELT
};

/// Descriptor of the wah: id "wah1", two parameters.
class WahDesc : public UnitDescScheme
{
public:
    WahDesc();
};

} // namespace vad::pi::wah1

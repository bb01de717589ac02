// Descriptor of the notch noise reducer: identity, the global level and three parameters for
// each of its eight notches.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::nzcl
{

class NoiseChlorineDesc : public UnitDescScheme
{
public:
    static constexpr int _nbr_notches = 8;

    /// Parameter 0, then three per notch i at 1 + 3 i.
    enum Param
    {
        Param_GLOBAL_LEVEL = 0, ///< 1e-7 .. 1, scales every notch threshold
        Param_BASE,             ///< first notch parameter

        Param_NBR_ELT = Param_BASE + 3 * _nbr_notches
    };

    /// Offsets within one notch's three parameters.
    enum NotchParam
    {
        Notch_FREQ = 0, ///< 20 .. 20480 Hz
        Notch_Q,        ///< 0.125 .. 64
        Notch_LEVEL,    ///< 0 .. 16, threshold relative to the global level

        Notch_NBR_ELT
    };

    /// The index of a notch's parameter.
    static constexpr int notch_param (int notch, NotchParam p) noexcept { return Param_BASE + 3 * notch + int (p); }

    /// "noisechlorine", one input and one output.
    NoiseChlorineDesc();

private:
    void add_notch (int index);
};

} // namespace vad::pi::nzcl

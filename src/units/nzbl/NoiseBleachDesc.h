// Descriptor of the multiband noise gate: identity, the global level and one level per band.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::nzbl
{

class NoiseBleachDesc : public UnitDescScheme
{
public:
    static constexpr int _nbr_bands = 8;

    enum Param
    {
        Param_GLOBAL_LEVEL = 0, ///< 1e-7 .. 1
        Param_BAND_BASE,        ///< + band: 0 .. 16, threshold relative to the global level

        Param_NBR_ELT = Param_BAND_BASE + _nbr_bands
    };

    /// "noisebleach", one input and one output.
    NoiseBleachDesc();

private:
    void add_band (int band);
};

} // namespace vad::pi::nzbl

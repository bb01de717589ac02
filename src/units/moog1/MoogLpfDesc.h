// Descriptor of the ladder filter unit "moog1": identity, 2 inputs (main and side chain),
// 1 output, and its 10 parameters.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::moog1
{

class MoogLpfDesc : public vad::pi::UnitDescScheme
{
public:
    // Parameter indices.
    enum Param
    {
        Param_MODE = 0,
        Param_VARIANT,
        Param_FREQ,
        Param_RESO,
        Param_GCOMP,
        Param_SC_FM,
        Param_SC_FM_AMP,
        Param_SELF_FM,
        Param_SELF_FM_AMP,
        Param_SELF_FM_LPF_FREQ,

        Param_NBR_ELT
    };

    // Builds the ten parameter descriptors.
    MoogLpfDesc();
};

} // namespace vad::pi::moog1

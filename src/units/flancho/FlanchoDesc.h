// Identity and parameter descriptors of the flanger/chorus ("flancho").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::flancho
{

/// Parameter indices of the flanger/chorus.
enum Param
{
    Param_SPEED = 0,  ///< LFO rate 0.01..1000 Hz
    Param_DEPTH,      ///< sweep depth 0..1, relative to the delay
    Param_DELAY,      ///< centre delay 0.2..40 ms
    Param_FDBK,       ///< feedback -0.995..0.995
    Param_WF_TYPE,    ///< LFO waveform
    Param_WF_SHAPE,   ///< waveform shape -1..1
    Param_NBR_VOICES, ///< voices 1..4
    Param_PHASE_SET,  ///< LFO phase, fraction of a turn
    Param_MIX,        ///< dry/wet 0..1
    Param_MIX_MODE,   ///< voices added or subtracted
    Param_OVRSPL,     ///< x1 or x4

    Param_NBR_ELT
};

/// Descriptor of the flanger/chorus: id "flancho", eleven parameters.
class FlanchoDesc : public UnitDescScheme
{
public:
    FlanchoDesc();
};

} // namespace vad::pi::flancho

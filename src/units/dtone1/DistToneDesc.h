// Identity and parameter descriptors of the distortion tone stage ("dtone1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::dtone1
{

/// Parameter indices of the tone stage.
enum Param
{
    Param_TONE = 0,  ///< bass-to-treble tilt 0..1
    Param_MID_BOOST, ///< mid-band bump or dip -1..1
    Param_MID_FREQ,  ///< mid frequency 300..1200 Hz, the bilinear warping point

    Param_NBR_ELT
};

/// Descriptor of the tone stage: id "dtone1", three parameters.
class DistToneDesc : public UnitDescScheme
{
public:
    DistToneDesc();
};

} // namespace vad::pi::dtone1

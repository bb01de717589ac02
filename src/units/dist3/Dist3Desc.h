// Descriptor of the third distortion ("dist3"): 14 parameters in five groups.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::dist3
{

class Dist3Desc : public UnitDescScheme
{
public:
    enum Param
    {
        Param_HPF_FREQ = 0,  ///< input shelf corner, 3..3000 Hz
        Param_GAIN,          ///< distortion gain 1/64..1024
        Param_SLEW_IN,       ///< input slew limit 250..64000 per second
        Param_CLASS_AB,      ///< "A", "B"
        Param_BIAS_STATIC,   ///< 0..1
        Param_BIAS_DYN,      ///< 0..1
        Param_BIAS_LPF_FREQ, ///< 1..1024 Hz
        Param_BIAS_SRC,      ///< "Direct", "Feedback"
        Param_DIST_TYPE,     ///< 29 types
        Param_SLEW_OUT,      ///< output slew limit 250..16000 per second
        Param_PSU_OVRL,      ///< "Off", "On"
        Param_PSU_LOAD,      ///< 0.1..10
        Param_PSU_FREQ,      ///< 27.5..110 Hz
        Param_LPF_FREQ,      ///< output low-pass 20..20480 Hz
        Param_NBR_ELT
    };

    /// Labels of the distortion type, newline-separated.
    static const char* const type_labels;

    Dist3Desc();
};

} // namespace vad::pi::dist3

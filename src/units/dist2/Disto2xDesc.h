// Descriptor of the double distortion ("dist2"): 18 parameters, the two stages' five each
// registered with their stage number in the names.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::dist2
{

class Disto2xDesc : public UnitDescScheme
{
public:
    enum Param
    {
        Param_XOVER_FREQ = 0, ///< crossover 5..20480 Hz
        Param_LPF_IN_FREQ,    ///< input low-pass 20..20480 Hz
        Param_ATK_GAIN,       ///< attack gain modifier 1/16..16
        Param_SUS_GAIN,       ///< sustain gain modifier 1/16..16
        Param_S1_HPF_FREQ,    ///< stage 1: high-pass 3..3000 Hz
        Param_S1_BIAS,        ///< stage 1: bias -1..1
        Param_S1_DIST_TYPE,   ///< stage 1: 30 types
        Param_S1_GAIN,        ///< stage 1: gain 0.1..1000
        Param_S1_LPF_FREQ,    ///< stage 1: low-pass 20..20480 Hz
        Param_S2_HPF_FREQ,    ///< stage 2: as stage 1
        Param_S2_BIAS,
        Param_S2_DIST_TYPE,
        Param_S2_GAIN,
        Param_S2_LPF_FREQ,
        Param_STAGE_MIX,      ///< stage 1-2 mix 0..1
        Param_LOW_MIX,        ///< low band mix 0..1
        Param_DENSITY,        ///< 0..1
        Param_THRESHOLD,      ///< 0..1
        Param_NBR_ELT
    };

    /// Offsets of a stage's parameters from its first index.
    enum StageParam
    {
        StageParam_HPF_FREQ = 0,
        StageParam_BIAS,
        StageParam_DIST_TYPE,
        StageParam_GAIN,
        StageParam_LPF_FREQ,
        StageParam_NBR_ELT
    };

    /// Labels of the distortion types, newline-separated.
    static const char* const type_labels;

    Disto2xDesc();

    /// Stores one stage's five descriptors at index_base..index_base + 4, "%d" in their names
    /// replaced by stage_nbr.
    void register_stage(int stage_nbr, int index_base);
};

} // namespace vad::pi::dist2

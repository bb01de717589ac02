// Identity and parameter descriptors of the all-pass phaser ("phaser2").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::phase2
{

/// Parameter indices of the phaser.
enum Param
{
    Param_SPEED = 0,       ///< LFO rate 0.01..100 Hz
    Param_PHASE_MIX,       ///< wet amount 0..1
    Param_FDBK_LEVEL,      ///< feedback -0.995..0.995
    Param_NBR_STAGES_HALF, ///< half the stage count, 1..20
    Param_FREQ_MIN,        ///< sweep limit 20..20480 Hz
    Param_FREQ_MAX,        ///< other sweep limit 20..20480 Hz
    Param_FDBK_SOURCE,     ///< fed-back stage, 1..40
    Param_WAVEFORM,        ///< LFO waveform
    Param_SNH,             ///< sample and hold, fraction of the period
    Param_SMOOTH,          ///< smoothing, fraction of the period
    Param_CHAOS,           ///< LFO chaos
    Param_PHASE_DIST_AMT,  ///< LFO phase distortion amount
    Param_PHASE_DIST_OFS,  ///< LFO phase distortion offset
    Param_SIGN,            ///< LFO inverted
    Param_POLARITY,        ///< LFO unipolar
    Param_VARIATION_1,     ///< waveform variation 1
    Param_VARIATION_2,     ///< waveform variation 2
    Param_PHASE_SET,       ///< LFO phase, fraction of a turn

    Param_NBR_ELT
};

/// Waveform labels.
enum Waveform
{
    Waveform_SINE = 0,
    Waveform_TRIANGLE,
    Waveform_SQUARE,
    Waveform_SAW,
    Waveform_PARABOLA,
    Waveform_BIPHASE,
    Waveform_N_PHASE,
    Waveform_VARISLOPE,
    Waveform_NOISE,

    Waveform_NBR_ELT
};

/// Descriptor of the phaser: id "phaser2", eighteen parameters.
class Phaser2Desc : public UnitDescScheme
{
public:
    Phaser2Desc();
};

} // namespace vad::pi::phase2

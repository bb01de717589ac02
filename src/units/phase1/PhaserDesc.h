// Identity and parameter descriptors of the Hilbert phaser ("phaser1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::phase1
{

/// Parameter indices of the phaser.
enum Param
{
    Param_SPEED = 0,    ///< LFO rate 0.01..100 Hz
    Param_DEPTH,        ///< 90-degree pair: "4", "8", "16", "32" coefficients
    Param_FDBK_LEVEL,   ///< feedback 0..0.995
    Param_FDBK_COLOR,   ///< feedback rotation, turns
    Param_PHASE_MIX,    ///< wet amount 0..1
    Param_PHASE_OFFSET, ///< LFO offset, turns -1..1
    Param_PHASE_SET,    ///< LFO phase, turns 0..1
    Param_HOLD,         ///< LFO stands still
    Param_BPF_FREQ,     ///< band-pass centre 40..10240 Hz
    Param_BPF_Q,        ///< band-pass selectivity 0.1..10 (0.1: off)
    Param_DIRECTION,    ///< "Down", "Up"
    Param_MONO_MIX,     ///< "Left", "Mixed"
    Param_STEREO_MIX,   ///< "Spat mix", "Spat sep", "Bi-mono"
    Param_AP_DELAY,     ///< dispersive chain delay 0..1 ms
    Param_AP_COEF,      ///< dispersive chain coefficient -0.5..0.5

    Param_NBR_ELT
};

/// Stereo modes, in label order.
enum StereoMode
{
    StereoMode_SPAT_MIX = 0,
    StereoMode_SPAT_SEP,
    StereoMode_BI_MONO,

    StereoMode_NBR_ELT
};

/// Descriptor of the phaser: id "phaser1", fifteen parameters.
class PhaserDesc : public UnitDescScheme
{
public:
    PhaserDesc();
};

} // namespace vad::pi::phase1

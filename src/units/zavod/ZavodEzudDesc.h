// Identity and parameter descriptors of the photocell phaser ("zavod").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::zavod
{

/// Parameter indices of the photocell phaser.
enum Param
{
    Param_SPEED = 0,   ///< LFO rate 0.01..100 Hz
    Param_WIDTH,       ///< LFO depth on the lamp drive 0..1.4
    Param_DEPTH,       ///< lamp drive offset 0..1
    Param_MIX,         ///< wet share 0..1
    Param_FDBK,        ///< feedback gain -0.995..0.995
    Param_STEREO_DIFF, ///< phase of channel 1's LFO against channel 0's, cycles
    Param_XMIX,        ///< channel crossmix -1..1
    Param_PAN,         ///< stereo panning -1..1
    Param_WAVEFORM,    ///< LFO waveform (9 entries)
    Param_SNH,         ///< sample-and-hold length in periods
    Param_SMOOTH,      ///< smoothing length in periods
    Param_CHAOS,       ///< chaos amount
    Param_PH_DIST_AMT, ///< phase distortion amount
    Param_PH_DIST_OFS, ///< phase distortion offset
    Param_SIGN,        ///< Normal, Invert
    Param_POLARITY,    ///< Bipolar, Unipolar
    Param_VAR1,        ///< waveform variation 1
    Param_VAR2,        ///< waveform variation 2
    Param_PHASE_SET,   ///< LFO phase 0..1 (shown in degrees)

    Param_NBR_ELT
};

/// Number of entries of the Waveform parameter.
constexpr int kZavodNbrWaveforms = 9;

/// Descriptor of the photocell phaser: id "zavod", 19 parameters.
class ZavodEzudDesc : public UnitDescScheme
{
public:
    ZavodEzudDesc();
};

} // namespace vad::pi::zavod

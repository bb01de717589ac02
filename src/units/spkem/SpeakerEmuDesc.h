// Descriptor of the speaker emulator: identity and its seven parameter descriptors.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::spkem
{

class SpeakerEmuDesc : public UnitDescScheme
{
public:
    /// Parameter indices.
    enum Param
    {
        Param_TYPE = 0,     ///< "0", "1A", "1B"
        Param_MID_LVL,      ///< 1 .. 4, mid shelf gain (type "0")
        Param_MID_FREQ,     ///< 1500 .. 3000 Hz
        Param_TREBLE_LVL,   ///< 0.001 .. 0.1, treble roll-off gain (type "0")
        Param_TREBLE_FREQ,  ///< 4000 .. 8000 Hz
        Param_COMB_LVL,     ///< 0 .. 0.5
        Param_CHANNELS,     ///< "All", "Left", "Right"

        Param_NBR_ELT
    };

    /// "spkemu1", one input and one output.
    SpeakerEmuDesc();
};

} // namespace vad::pi::spkem

// Identity and parameter descriptors of the velvet freeze ("velvetfreeze").
#pragma once

#include "units/sfreeze/FreezeSlotsDesc.h"

namespace vad::pi::vfreeze
{

/// Parameter indices of the velvet freeze.
enum Param
{
    Param_SLOT0_FREEZE = 0, ///< slot s freeze switch: 2 s
    Param_SLOT0_GAIN,       ///< slot s playback gain 0..2: 2 s + 1
    Param_XFADE = 8,        ///< crossfade position 0..4 (slot 0 sits at 0 and at 4)
    Param_XFADE_GAIN,       ///< gain added at the crossfade position, 0..2
    Param_DRY_MODE,         ///< "Mix", "Cut" or "Mute"
    Param_GRAIN_SIZE,       ///< grain length 0.03125..0.5 s
    Param_DENSITY,          ///< grain onsets per grain length, 4..64

    Param_NBR_ELT
};

/// Number of freeze slots.
constexpr int nbr_slots = 4;

/// Dry modes.
enum DryMode
{
    DryMode_MIX = 0,
    DryMode_CUT,  ///< dry off while a slot plays
    DryMode_MUTE,

    DryMode_NBR_ELT
};

/// Descriptor of the velvet freeze: id "velvetfreeze", thirteen parameters.
class VelvetFreezeDesc : public sfreeze::FreezeSlotsDesc
{
public:
    VelvetFreezeDesc();
};

} // namespace vad::pi::vfreeze

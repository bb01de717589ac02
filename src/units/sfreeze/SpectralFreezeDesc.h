// Identity and parameter descriptors of the spectral freeze ("specfreeze").
#pragma once

#include "units/sfreeze/FreezeSlotsDesc.h"

namespace vad::pi::sfreeze
{

/// Parameter indices of the spectral freeze.
enum Param
{
    Param_SLOT0_FREEZE = 0, ///< slot s freeze switch: 2 s
    Param_SLOT0_GAIN,       ///< slot s playback gain 0..2: 2 s + 1
    Param_XFADE = 8,        ///< comb depth (its normalised value), 0..4
    Param_XFADE_GAIN,       ///< comb spacing selector (its normalised value), 0..2
    Param_DRY_MODE,         ///< "Mix", "Cut" or "Mute" ("Mute" turns the automatic level on)
    Param_PHASING_SPEED,    ///< automatic level target (its normalised value squared), 0..20
    Param_CRYST_AMOUNT,     ///< crystallisation amount 0..1
    Param_CRYST_RADIUS,     ///< crystallisation radius 1..16 bins

    Param_NBR_ELT
};

/// Number of freeze slots.
constexpr int nbr_slots = 4;

/// Dry modes.
enum DryMode
{
    DryMode_MIX = 0,
    DryMode_CUT,
    DryMode_MUTE,

    DryMode_NBR_ELT
};

/// Descriptor of the spectral freeze: id "specfreeze", fourteen parameters.
class SpectralFreezeDesc : public FreezeSlotsDesc
{
public:
    SpectralFreezeDesc();
};

} // namespace vad::pi::sfreeze

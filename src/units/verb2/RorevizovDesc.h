// Identity and parameter descriptors of the Rorevizov plate reverb ("rorevizov").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::verb2
{

/// Parameter indices of the reverb.
enum Param
{
    Param_LVL_DRY = 0,     ///< dry level 0..1
    Param_LVL_EARLY,       ///< early-reflection level 0..10
    Param_LVL_DIFFUSE,     ///< diffuse-field level 0..10
    Param_PREDELAY,        ///< predelay 0..0.5 s
    Param_ER_NBR_TAPS,     ///< number of early-reflection taps 0..50
    Param_ER_DURATION,     ///< early-reflection duration 0.001..0.5 s
    Param_ER_DECAY,        ///< gain at the end of the reflections 0.01..1
    Param_ER_STEREO,       ///< stereo depth of the reflections 0..1
    Param_IN_LOW_CUT,      ///< output-stage low cut 20..20480 Hz
    Param_IN_HIGH_CUT,     ///< output-stage high cut 20..20480 Hz
    Param_IN_DIFFUSION,    ///< output diffusion 0..1
    Param_DECAY,           ///< tank decay coefficient 0..1
    Param_ROOM_SIZE,       ///< room size 1/256..4
    Param_PITCH,           ///< pitch shift per lap, -1200..1200 cents
    Param_PITCH_MODE,      ///< "Single" or "Multi"
    Param_TANK_LOW_CUT,    ///< tank damping low cut 2.5..40960 Hz
    Param_TANK_HIGH_CUT,   ///< tank damping high cut 2.5..40960 Hz
    Param_TANK_DIFFUSION,  ///< tank diffusion 0..1
    Param_FREEZE,          ///< "Off" or "On"
    Param_FLUSH,           ///< "Off" or "On"; a switch-on empties the tank

    Param_NBR_ELT
};

/// Pitch shift modes.
enum PitchMode
{
    PitchMode_SINGLE = 0,
    PitchMode_MULTI,

    PitchMode_NBR_ELT
};

/// The decay curve v = 1.5 x / (x + 0.5) (0 at x = 0, 0.5 at x = 0.25, 1 at x = 1).
class MapRorevizovDecay
{
public:
    void config(double, double) noexcept {}
    double conv_norm_to_nat(double x) const noexcept { return 1.5 - 0.75 / (x + 0.5); }
    double conv_nat_to_norm(double v) const noexcept { return 0.75 / (1.5 - v) - 0.5; }
};

/// Descriptor of the reverb: id "rorevizov", twenty parameters.
class RorevizovDesc : public UnitDescScheme
{
public:
    RorevizovDesc();
};

} // namespace vad::pi::verb2

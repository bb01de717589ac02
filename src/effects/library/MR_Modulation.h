#pragma once

// Wrappers of the modulation units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/library/MR_WrapperBase.h"

#include <cstdint>

/// Type 71: the wrapper of the "flancho" unit, 11 forwarded parameters.
MR_FORWARDING_WRAPPER (71, Flancho);

/// Type 73: the wrapper of the "freqshift1" unit, 1 forwarded parameter.
MR_FORWARDING_WRAPPER (73, FrequencyShifter);

/// Type 74: the wrapper of the "harmotremo" unit, 20 forwarded parameters.
MR_FORWARDING_WRAPPER (74, HarmTrem);

/// Type 79: the wrapper of the "phaser1" unit, 15 forwarded parameters.
MR_FORWARDING_WRAPPER (79, Phaser);

/// Type 80: the wrapper of the "phaser2" unit, 18 forwarded parameters.
MR_FORWARDING_WRAPPER (80, Phaser2);

/// Type 81: the wrapper of the "psh1" unit, 2 forwarded parameters.
MR_FORWARDING_WRAPPER (81, PitchShift1);

/// Type 82: the wrapper of the "zavod" unit, 19 forwarded parameters.
MR_FORWARDING_WRAPPER (82, ZavodEzud);

/// Type 85: the wrapper of the "tremolo1" unit, 5 forwarded parameters.
MR_FORWARDING_WRAPPER (85, Tremolo);

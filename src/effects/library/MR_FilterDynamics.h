#pragma once

// Wrappers of the filter, tone and dynamics units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/library/MR_Cpx.h"
#include "effects/library/MR_MoogLpf.h"
#include "effects/library/MR_WrapperBase.h"

#include <cstdint>

/// Type 60: the wrapper of the "colorme" unit, 14 forwarded parameters.
MR_FORWARDING_WRAPPER (60, ColorMe);

/// Type 75: the wrapper of the "hypercomb" unit, 26 forwarded parameters.
/// Unit parameters 26..45 are never sent: they keep the unit's own defaults.
MR_FORWARDING_WRAPPER (75, HyperComb);

/// Type 77: the wrapper of the "noisebleach" unit, 9 forwarded parameters.
MR_FORWARDING_WRAPPER (77, NoiseBleach);

/// Type 78: the wrapper of the "noisechlorine" unit, 25 forwarded parameters.
MR_FORWARDING_WRAPPER (78, NoiseChlorine);

/// Type 83: the wrapper of the "spkemu1" unit, 7 forwarded parameters.
MR_FORWARDING_WRAPPER (83, SpeakerEmu);

/// Type 84: the wrapper of the "lpfs" unit, 5 forwarded parameters.
MR_FORWARDING_WRAPPER (84, Squeezer);

/// Type 86: the wrapper of the "wah1" unit, 2 forwarded parameters.
MR_FORWARDING_WRAPPER (86, Wah);

/// Type 87: the wrapper of the "wah2" unit, 2 forwarded parameters.
MR_FORWARDING_WRAPPER (87, Wah2);

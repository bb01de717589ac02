#pragma once

// Every unit class a slot can hold: the own units of types 0..18 and 91 (with their rows and
// construction in OwnUnitRegistry.h) and the library-unit wrappers of types 60..90.

#include "effects/library/MR_DelayReverbFreeze.h"
#include "effects/library/MR_Distortions.h"
#include "effects/library/MR_FilterDynamics.h"
#include "effects/library/MR_Modulation.h"
#include "effects/own/OwnUnitRegistry.h"

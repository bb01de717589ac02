#pragma once

// Every unit class a slot can hold: the own units of types 0..18 and the library-unit wrappers.

#include "effects/Didadu_FX_Delay.h"
#include "effects/Didadu_FX_Distortion.h"
#include "effects/Didadu_FX_Filter.h"
#include "effects/Didadu_FX_FlangerPhaser.h"
#include "effects/Didadu_FX_LiveControl.h"
#include "effects/Didadu_FX_Noise_Bleach.h"
#include "effects/Didadu_FX_Reverbs.h"
#include "effects/Didadu_FX_SliceUnits.h"
#include "effects/Didadu_FX_Utility.h"
#include "effects/Didadu_FX_Volume_Pedal.h"
#include "effects/Didadu_FX_ZOR2.h"
#include "effects/MR_DelayReverbFreeze.h"
#include "effects/MR_Distortions.h"
#include "effects/MR_FilterDynamics.h"
#include "effects/MR_FreezeMachine.h"
#include "effects/MR_Modulation.h"
#include "effects/Seed_Units.h"

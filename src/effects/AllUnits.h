#pragma once

// Every unit class a slot can hold: the own units of types 0..18 and the library-unit wrappers.

#include "effects/own/Didadu_FX_Delay.h"
#include "effects/own/Didadu_FX_Distortion.h"
#include "effects/own/Didadu_FX_Filter.h"
#include "effects/own/Didadu_FX_FlangerPhaser.h"
#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"
#include "effects/own/Didadu_FX_Reverbs.h"
#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "effects/own/Didadu_FX_Utility.h"
#include "effects/own/Didadu_FX_Volume_Pedal.h"
#include "effects/own/zor2/Didadu_FX_ZOR2.h"
#include "effects/library/MR_DelayReverbFreeze.h"
#include "effects/library/MR_Distortions.h"
#include "effects/library/MR_FilterDynamics.h"
#include "effects/own/MR_FreezeMachine.h"
#include "effects/library/MR_Modulation.h"
#include "effects/own/Seed_Units.h"

#include "engine/chain/Engine_FX_Chain.h"

// Stand-in until the master knob feed is built.
void Engine_FX_Chain::Update_Knobs_in_SG_CHAIN (juce::AudioPlayHead::CurrentPositionInfo*, int, bool) {}

#include "effects/Didadu_FX_Utility.h"

#include "effects/UnitAllocation.h"

#include <algorithm>

Didadu_FX_oldFilter::Didadu_FX_oldFilter (double sampleRate)
    : sample_rate (std::max (sampleRate, 11025.0)), inverse_rate (1.0 / sample_rate)
{
}

void Didadu_FX_oldFilter::filter (float*, float*, juce::MidiBuffer&, int, int, int, bool, bool, bool, bool, bool, bool,
                                  float, bool, int)
{
}

#include "effects/Didadu_FX_Utility.h"

#include "effects/UnitAllocation.h"

#include <algorithm>

Didadu_FX_Noise_Bleach::Didadu_FX_Noise_Bleach (double sampleRate)
    : sample_rate (sampleRate), period ((float) (1.0 / sampleRate))
{
    gate.reset (new LibraryUnitStandIn (host, "noisebleach", 9));
    int latency = 0;
    gate->reset (sampleRate, block_length, latency);
}

void Didadu_FX_Noise_Bleach::filter (float*, float*, float*, float*, const int*, const float*, int, bool, const float*, int,
                                     bool, const float*, int, bool, const float*, int, bool, const float*, int, bool,
                                     const float*, int, bool, const float*, int, bool, const float*, int, bool, bool,
                                     bool, bool, bool, float, const float*, int, bool on, int, int n, bool)
{
    unit_follow_on_switch (on_off_level, on, n);
}

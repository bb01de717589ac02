#include "effects/Didadu_FX_Utility.h"

#include "effects/UnitAllocation.h"

#include <algorithm>

Didadu_FX_BitRed::Didadu_FX_BitRed (double sampleRate)
    : sample_rate (sampleRate < 2000.0 ? 44100.0 : sampleRate), four_periods ((float) (1.0 / sample_rate) * 4.0f)
{
}

void Didadu_FX_BitRed::filter (float*, float*, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

Didadu_FX_oldFilter::Didadu_FX_oldFilter (double sampleRate)
    : sample_rate (std::max (sampleRate, 11025.0)), inverse_rate (1.0 / sample_rate)
{
}

void Didadu_FX_oldFilter::filter (float*, float*, bool, int)
{
}

Didadu_FX_Noise_Bleach::Didadu_FX_Noise_Bleach (double sampleRate)
    : sample_rate (sampleRate), period ((float) (1.0 / sampleRate))
{
    gate.reset (new LibraryUnitStandIn (host, "noisebleach", 9));
    int latency = 0;
    gate->reset (sampleRate, block_length, latency);
}

void Didadu_FX_Noise_Bleach::filter (float*, float*, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

/*
 * Builds the sub-units at the given sample rate, keeping them for the unit's lifetime; the block
 * call leaves the audio as it is and moves just the on/off fade level.
 */
#include "effects/Didadu_FX_Filter.h"

Didadu_FX_Filter::Didadu_FX_Filter (double sampleRate) : sample_rate (sampleRate)
{
    vowel.reset (new LibraryUnitStandIn (host, "colorme", 14));
    int latency = 0;
    vowel->reset (sampleRate, block_length, latency);
    distapf.reset (new MR_DistApf (sampleRate, 64));
    moog.reset (new MR_MoogLpf (sampleRate, 64));
}

void Didadu_FX_Filter::filter (float*, float*, const float*, int, float, int, const float*, int, bool, float, const float*,
                               int, const float*, int, bool, const float*, int, const float*, int, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

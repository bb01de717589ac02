/*
 * Holds the recorder's sample store for the unit's lifetime and moves the fade level with the on
 * switch.
 */
#include "effects/Didadu_FX_ZOR2.h"

#include "effects/UnitAllocation.h"

Didadu_FX_ZOR2::Didadu_FX_ZOR2 (double sampleRate) : sample_rate (sampleRate), period (1.0 / sampleRate)
{
    // Two floats per stereo frame: 26460000 x 2 = 52920000 floats, about 212 MB at four bytes
    // each.
    store = unit_zeroed_floats (kStoreFrames * 2);
}

Didadu_FX_ZOR2::~Didadu_FX_ZOR2()
{
    unit_free (store);
}

void Didadu_FX_ZOR2::filter (float*, float*, bool, bool, float, float, float, bool, bool, bool, bool, bool, bool, bool,
                             bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool,
                             const float*, int, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

/*
 * Sets up two classes that keep the sample rate, and runs the block call of the voice. Seed_VOICE
 * builds one unit for each element of freezes, all on the same host, and its filter then uses the
 * note number as the switch of a fade.
 */
#include "effects/Seed_Units.h"

#include "effects/UnitAllocation.h"

Seed_FX::Seed_FX (double sampleRate) : sample_rate (sampleRate)
{
}

Seed_VOICE::Seed_VOICE (double sampleRate, int, fast_Bezier* curves) : sample_rate (sampleRate), curve_table (curves)
{
    for (auto& unit : freezes)
    {
        unit.reset (new LibraryUnitStandIn (host, "specfreeze", 14));
        int latency = 0;
        unit->reset (sampleRate, block_length, latency);
    }
}

void Seed_VOICE::filter (float*, float*, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, float, float, float, float, float, bool, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int, float,
                          const float*, int, int note, int n)
{
    // Note 0 counts as on, and only a negative note fades the level out: from 1, a block of 64
    // samples with note -1 ends near 0.68. The audio buffers are not touched.
    unit_follow_on_switch (on_off_level, note >= 0, n);
}

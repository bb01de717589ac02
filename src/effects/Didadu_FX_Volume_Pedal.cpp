/*
 * Sizes the volume unit's delay lines, releases its export thread and capture buffers, and tracks
 * the on switch.
 */
#include "effects/Didadu_FX_Volume_Pedal.h"

#include "effects/UnitAllocation.h"
#include "effects/WR_Export_Class.h"

#include <cmath>

void Volume_Short_Delay::set_Samplerate (double sampleRate)
{
    rate = sampleRate;
    // At 44100 Hz and a longest delay of 0.1 s this is 4410 + 5 = 4415 samples.
    const size_t size = (size_t) unit_sample_count (sampleRate * longest) + 5;
    line_left.assign (size, 0.0f);
    line_right.assign (size, 0.0f);
    write_position = 0;
    // Both lengths start equal, so no glide follows a rate change; a time of 0 gives 3 samples.
    current = target = (float) (unit_sample_count (std::ceil (sampleRate * time)) + 3);
}

Didadu_FX_Volume_Pedal::Didadu_FX_Volume_Pedal (double sampleRate)
    : sample_rate (sampleRate), period (1.0 / sampleRate)
{
    short_delay.set_Samplerate (sampleRate);
}

Didadu_FX_Volume_Pedal::~Didadu_FX_Volume_Pedal()
{
    // The export thread's destructor waits for a running export to finish.
    delete export_thread;
    unit_free (capture_left);
    unit_free (capture_right);
}

void Didadu_FX_Volume_Pedal::filter (float*, float*, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

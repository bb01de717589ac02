/*
 * Owns the two line buffers of a stereo delay and its resettable state; filter only moves the
 * on/off level and leaves the audio untouched. Both lines are replaced together, and the length
 * stays 0 unless both exist. The smoothing coefficients remain zero until Clear_Buffers derives
 * them from sample_rate.
 */
#include "effects/Didadu_FX_Delay.h"

#include "effects/UnitAllocation.h"

#include <cmath>
#include <cstring>

Didadu_FX_Delay::Didadu_FX_Delay (double sampleRate, double longestDelaySeconds, double glideFactor)
    : sample_rate (sampleRate), longest_delay_seconds (longestDelaySeconds), glide_factor (glideFactor)
{
    for (auto& v : remembered)
        v = -1.0f;
    // The constructor sizes by the rate it is given; the slot's rate change resizes right after.
    allocate_lines (unit_sample_count (sampleRate * longestDelaySeconds) + 10);
}

Didadu_FX_Delay::~Didadu_FX_Delay()
{
    unit_free (line_left);
    unit_free (line_right);
}

bool Didadu_FX_Delay::allocate_lines (int64_t length)
{
    unit_free (line_left);
    unit_free (line_right);
    // Reset before the length check, so that a negative length leaves neither dangling pointers
    // nor a stale length.
    line_left = line_right = nullptr;
    line_length = 0;
    line_length_f = 0.0f;
    if (length < 0)
        return false;
    line_left = unit_zeroed_floats (length + 2);
    line_right = unit_zeroed_floats (length + 2);
    if (line_left == nullptr || line_right == nullptr)
    {
        // One of the two allocations may have succeeded; it is released so that the unit never
        // keeps a single line.
        unit_free (line_left);
        unit_free (line_right);
        line_left = line_right = nullptr;
        return false;
    }
    line_length = length;
    line_length_f = (float) length;
    return true;
}

void Didadu_FX_Delay::Clear_Buffers()
{
    ++clear_count;
    if (line_left != nullptr && line_right != nullptr)
    {
        // The two margin samples are cleared as well, matching the allocated size.
        std::memset (line_left, 0, sizeof (float) * (size_t) (line_length + 2));
        std::memset (line_right, 0, sizeof (float) * (size_t) (line_length + 2));
    }
    if (sample_rate > 1000.0)
    {
        // At 44100 Hz these come to 0.0001, 0.00001 and 0.00001, the same values that rates of
        // 1000 Hz or less get below.
        smoothing[0] = (float) (4.41 / sample_rate);
        smoothing[1] = (float) (0.441 / sample_rate);
        smoothing[2] = (float) (0.441 / sample_rate);
    }
    else
    {
        smoothing[0] = 0.0001f;
        smoothing[1] = 0.00001f;
        smoothing[2] = 0.00001f;
    }
    state_counter = 0;
    for (auto& v : remembered)
        v = -1.0f;
}

void Didadu_FX_Delay::filter (float*, float*, const float*, int, const float*, int, const float*, int, const float*, int,
                              const float*, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

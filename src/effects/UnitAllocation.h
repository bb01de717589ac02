#pragma once

// Allocation helpers of the units: large zeroed stores that never throw, and the on/off level
// that the units' blocks move.

#include <cmath>
#include <cstdint>
#include <cstdlib>

/// A zeroed array of `count` floats from calloc: pages are committed only when first written, and a
/// failure gives null instead of throwing. Free with unit_free.
inline float* unit_zeroed_floats (int64_t count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<float*> (std::calloc ((size_t) count, sizeof (float)));
}

/// Frees an array from unit_zeroed_floats; accepts null.
inline void unit_free (float* p)
{
    std::free (p);
}

/// The truncated sample count of a length in samples; 0 for a negative or non-finite length.
inline int64_t unit_sample_count (double samples)
{
    if (! std::isfinite (samples) || samples <= 0.0 || samples > 9.0e15)
        return 0;
    return (int64_t) samples;
}

/// Moves an on/off level by 0.005 per sample towards the switch, raised from exactly 0 to 0.005
/// when switched on (a block of n < 1 samples changes nothing).
inline void unit_follow_on_switch (float& level, bool on, int64_t n)
{
    if (n < 1)
        return;
    if (on && level == 0.0f)
        level = 0.005f;
    for (int64_t i = 0; i < n; ++i)
        level = on ? std::fmin (1.0f, level + 0.005f) : std::fmax (0.0f, level - 0.005f);
}

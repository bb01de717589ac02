#pragma once

#include <cmath>

/// A tempo of 0, below 0 or not finite counts as 120 BPM wherever the engine divides by it.
inline double KALB_safe_tempo (double bpm)
{
    return (std::isfinite (bpm) && bpm > 0.0) ? bpm : 120.0;
}

/// The sixteenth-offset knob (0..1, 0.5 = none) as a step 0..16; 8 means no shift.
inline int KALB_sixteenth_step (float offset)
{
    if (offset >= 1.0f)
        return 16;
    if (! (offset > 0.0f)) // also NaN
        return 0;
    const int m = (int) std::floor ((offset + 0.03125f) * 16.0f);
    return m < 16 ? m : 16;
}

/// Quarter notes the position moves for step m: later for m < 8; for m > 8 (m - 8) sixteenths
/// earlier plus four times the numerator, so the position never moves back.
inline double KALB_sixteenth_shift_quarters (int m, int numerator)
{
    if (m < 8)
        return (8 - m) * 0.25;
    if (m > 8)
        return numerator * 4.0 - (m - 8) * 0.25;
    return 0.0;
}

#pragma once

// The forms in which a slot reads its parameters from their evaluators.

#include <cmath>

namespace slot_read
{
/// Switch: on when the first value is strictly above 0.5.
inline bool is_on (float x)
{
    return x > 0.5f;
}

/// Choice index of n options: x (n - 1) rounded half up, computed in floats and kept within 0..n-1;
/// 0 for n <= 1 and for a value that is not a number.
inline int choice_index (float x, int n)
{
    if (n <= 1)
        return 0;
    if (x >= 1.0f)
        return n - 1;
    if (! (x > 0.0f))
        return 0;
    const float steps = (float) (n - 1);
    const float f = std::floor ((0.5f / steps + x) * steps);
    if (! (f > 0.0f))
        return 0;
    if (f >= steps)
        return n - 1;
    return (int) f;
}

/// The sign the flanger writes with: -1 from 0.5 on (0.5 itself inverts), else +1.
inline float invert_sign (float x)
{
    return x >= 0.5f ? -1.0f : 1.0f;
}
} // namespace slot_read

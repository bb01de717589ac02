#pragma once

// Helpers of the delay and reverb tests: a slot of one unit type built from an "FX" element as the
// template loader builds it, its evaluators set by the test, and block runners.

#include "../engine/SlotProcessTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace delay_reverb_test
{
/// A slot of `type` prepared at `rate`, with the slot's parameter defaults in its evaluators.
struct UnitSlot
{
    slot_test::PreparedSlot slot;

    UnitSlot (int type, double rate, const std::vector<float>& defaults) : slot (type, rate)
    {
        for (size_t k = 0; k < defaults.size(); ++k)
            slot.set ((int) k, defaults[k]);
    }

    void set (int k, float x) { slot.set (k, x); }
    void ramp (int k, float from, float to) { slot.ramp (k, from, to); }

    /// Runs the buffers through the slot in blocks of `block` samples.
    void run (std::vector<float>& left, std::vector<float>& right, int block = 64)
    {
        for (size_t s = 0; s < left.size(); s += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, left.size() - s);
            slot.process (left.data() + s, right.data() + s, n);
        }
    }

    /// Runs `samples` of silence (past the fade-in, or to let a state settle).
    void run_silence (int samples)
    {
        std::vector<float> l ((size_t) samples, 0.0f), r ((size_t) samples, 0.0f);
        run (l, r);
    }
};

/// An impulse of `height` at `at` in a buffer of `n` samples.
inline std::vector<float> impulse (size_t n, size_t at, float height = 1.0f)
{
    std::vector<float> v (n, 0.0f);
    if (at < n)
        v[at] = height;
    return v;
}

/// Sum and centroid (sample-weighted mean position) of x over [from, to).
struct Echo
{
    double sum = 0.0;
    double centroid = 0.0;
};

inline Echo echo_in (const std::vector<float>& x, size_t from, size_t to)
{
    Echo e;
    double moment = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
    {
        e.sum += x[i];
        moment += (double) i * x[i];
    }
    e.centroid = e.sum != 0.0 ? moment / e.sum : -1.0;
    return e;
}

/// Largest absolute value of x.
inline double peak (const std::vector<float>& x)
{
    double m = 0.0;
    for (float v : x)
        m = std::max (m, (double) std::fabs (v));
    return m;
}

/// True when every value is finite.
inline bool all_finite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace delay_reverb_test

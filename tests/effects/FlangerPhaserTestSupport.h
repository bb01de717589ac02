#pragma once

// Helpers of the flanger and phaser tests: constant parameter buffers, block runners and a sine
// level meter.

#include <algorithm>
#include <cmath>
#include <vector>

namespace fp_test
{
constexpr double kPi = 3.14159265358979323846;

/// A parameter held constant over the block (flag 0).
struct Constant
{
    float values[65];
    explicit Constant (float x) { std::fill (std::begin (values), std::end (values), x); }
    void set (float x) { std::fill (std::begin (values), std::end (values), x); }
};

/// Runs `total` samples of a signal through `block` in 64-sample blocks; block(l, r, n) processes
/// in place. Returns the left and right outputs.
template <class Signal, class Block>
void run (int total, Signal signal, Block block, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    outLeft.assign ((size_t) total, 0.0f);
    outRight.assign ((size_t) total, 0.0f);
    for (int i = 0; i < total; ++i)
    {
        outLeft[(size_t) i] = signal (i, 0);
        outRight[(size_t) i] = signal (i, 1);
    }
    for (int start = 0; start < total; start += 64)
    {
        const int n = std::min (64, total - start);
        block (outLeft.data() + start, outRight.data() + start, n);
    }
}

/// RMS of samples [from, to).
inline double rms (const std::vector<float>& x, int from, int to)
{
    double s = 0.0;
    for (int i = from; i < to; ++i)
        s += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (s / std::max (1, to - from));
}

/// Largest absolute difference of neighbouring samples in [from, to).
inline double largest_step (const std::vector<float>& x, int from, int to)
{
    double m = 0.0;
    for (int i = std::max (1, from); i < to; ++i)
        m = std::max (m, (double) std::fabs (x[(size_t) i] - x[(size_t) i - 1]));
    return m;
}
} // namespace fp_test

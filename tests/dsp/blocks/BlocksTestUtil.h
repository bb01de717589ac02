// Helpers shared by the building-block tests.
#pragma once

#include "dsp/halfband/HalfbandDesigner.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace blocks_test
{
constexpr double PI = 3.14159265358979323846;


// Sets flush-to-zero and denormals-are-zero for the scope, as the shell does.
struct FtzGuard
{
    unsigned int saved = _mm_getcsr();
    FtzGuard() { _mm_setcsr(saved | 0x8040); }
    ~FtzGuard() { _mm_setcsr(saved); }
};

inline bool is_subnormal(float x)
{
    return std::fpclassify(x) == FP_SUBNORMAL;
}

// Deterministic white noise in [-1, 1).
inline std::vector<float> make_noise(int n, uint32_t seed = 1)
{
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t s = seed;
    for (float &x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = float(s >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    return v;
}

// The sample rates a plug-in host may run at.
inline const std::vector<double> &host_rates()
{
    static const std::vector<double> rates = {44100, 48000, 88200, 96000, 176400, 192000};
    return rates;
}

/// Coefficients of a half-band filter of `n` coefficients and transition bandwidth `tbw`.
inline std::vector<double> design (int n, double tbw)
{
    std::vector<double> c (size_t (n), 0.0);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c.data(), n, tbw);
    return c;
}
} // namespace blocks_test

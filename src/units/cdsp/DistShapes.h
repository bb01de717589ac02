// The distortion types that both the third and the double distortion compute directly (not
// from a shaper table), one sample at a time, and the bounce stage's state. The bit-pattern
// types work on the float's 32 bits as unsigned integers with wrap-around; a right shift that
// copies the sign is written out, so no step depends on signed overflow or shifts.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vad::pi::cdsp
{

namespace dist_shape
{

inline uint32_t bits_of(float x) noexcept
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    return b;
}

inline float float_of(uint32_t b) noexcept
{
    float x;
    std::memcpy(&x, &b, sizeof(x));
    return x;
}

/// x limited to -1..1; a NaN gives -1.
inline float limit_unit(float x) noexcept
{
    x = (x > -1.0f) ? x : -1.0f;
    return (x < 1.0f) ? x : 1.0f;
}

/// "Asym 1": u = x + 0.2 limited to +-1; u + u^2 / 2 - 0.2 below 0, else u - u^9 / 9 - 0.2.
inline float asym_1(float x) noexcept
{
    const float u = limit_unit(x + 0.2f);
    if (u < 0)
        return u + u * u * 0.5f - 0.2f;
    const float u2 = u * u;
    const float u4 = u2 * u2;
    return u - u4 * u4 * u * 0.111111112f - 0.2f;
}

/// "Prog 3": x / (1 + |x|).
inline float prog_3(float x) noexcept { return x * (1.0f / (1.0f + std::fabs(x))); }

/// "Sudden": the identity up to |x| = 0.5, then sign(x) (1 - 1 / (4 |x|)).
inline float sudden(float x) noexcept
{
    const float ax = std::fabs(x);
    const float r = 0.5f * (1.0f / ((ax > 0.5f) ? ax : 0.5f));
    return (2.0f - r) * r * x;
}

/// "Hardclip".
inline float hardclip(float x) noexcept { return limit_unit(x); }

/// "Bitcrush": nine levels, round-half-even(4 x) / 4 with x limited to +-1.
inline float bitcrush(float x) noexcept
{
    return float(_mm_cvtss_si32(_mm_set_ss(4.0f * limit_unit(x)))) * 0.25f;
}

/// "Sq Root": the bits shifted right by one with the sign copied, bit 30 cleared, 0x1FC00000
/// added: a signed square root with a linear mantissa. Zero, subnormals and the smallest
/// normal exponent give +0.
inline float sq_root(float x) noexcept
{
    const uint32_t b = bits_of(x);
    if ((b & 0x7F800000u) <= 0x00800000u)
        return 0.0f;
    const uint32_t shifted = (b >> 1) | (b & 0x80000000u);
    return float_of((shifted & ~0x40000000u) + 0x1FC00000u);
}

/// "Belt": sign and mantissa kept, the biased exponent E replaced by floor(E / 2) + 63.
inline float belt(float x) noexcept
{
    const uint32_t b = bits_of(x);
    const uint32_t e = b & 0x7F800000u;
    if (e <= 0x00800000u)
        return 0.0f;
    return float_of((((e >> 1) & 0x3F800000u) | (b & 0x807FFFFFu)) + 0x1F800000u);
}

/// "Bad mood": "Belt" with its sign flipped where the lowest exponent bit of x is set.
inline float bad_mood(float x) noexcept
{
    const uint32_t b = bits_of(x);
    const uint32_t e = b & 0x7F800000u;
    if (e <= 0x00800000u)
        return 0.0f;
    const uint32_t y = (((e >> 1) & 0x3F800000u) | (b & 0x807FFFFFu)) + 0x1F800000u;
    return float_of(y ^ ((b << 8) & 0x80000000u));
}

/// "Light 1": the upper 15 mantissa bits squared into the mantissa.
inline float light_1(float x) noexcept
{
    const uint32_t b = bits_of(x);
    const uint32_t m = (b & 0x007FFFFFu) >> 8;
    return float_of((b & 0xFF800000u) | ((m * m) >> 7));
}

/// "Light 2": the mantissa bent down within the octave of x.
inline float light_2(float x) noexcept
{
    const uint32_t b = bits_of(x);
    const uint32_t m1 = b & 0x007FFFFFu;
    uint32_t a = m1 >> 8;
    a = a - ((a * a) >> 15);
    const uint32_t c = (a * a) >> 12;
    return float_of((b & 0xFF800000u) | (m1 - 215u * c));
}

/// "Light 3": the mantissa cleared, sign x 2^floor(log2 |x|).
inline float light_3(float x) noexcept { return float_of(bits_of(x) & 0xFF800000u); }

} // namespace dist_shape

/// The bouncing ball of the "Bounce" type: the input is its floor, `ceil_dist` above the input
/// its ceiling; it falls with `gravity` per sample and rebounds with the floor's own speed.
class DistBounce
{
public:
    /// Rate-dependent settings: gravity 2.5e6 / F^2, largest speed 2000 / F (F the rate it runs at).
    void set_sample_freq(float fs) noexcept
    {
        gravity = 2500000.0f / (fs * fs);
        speed_max = 2000.0f / fs;
    }

    /// Ball at rest at 0.
    void clear_buffers() noexcept
    {
        pos = 0;
        speed = 0;
        x_prev = 0;
    }

    /// One step; the comparisons are false for a NaN, which then passes as the ball's height.
    float process_sample(float x) noexcept
    {
        pos += speed;
        const float p = pos;
        float vmax = speed_max;
        float v = speed;
        float y = p;
        if (x > p)
        {
            pos = x;
            const float d = x - x_prev;
            v = d + (d - v) * elast;
            vmax = (d > vmax) ? d : vmax;
            y = x;
        }
        else if (p > x + ceil_dist)
        {
            pos = x + ceil_dist;
            const float d = x - x_prev;
            v = d + (d - v) * elast;
            vmax = (d > vmax) ? d : vmax;
            y = pos;
        }
        const float vg = v - gravity;
        speed = (vg < vmax) ? vg : vmax;
        x_prev = x;
        return y;
    }

    float pos = 0;          ///< height of the ball
    float speed = 0;        ///< its speed per sample
    float gravity = 0;      ///< speed lost per sample
    float elast = 0.5f;     ///< elasticity of a rebound
    float x_prev = 0;       ///< previous input
    float speed_max = 0;    ///< largest upward speed per sample
    float ceil_dist = 20;   ///< how far above the input the ball may go
};

/// The half-band coefficients of the distortions' 4x samplers, designed once per process:
/// 3 for the stage between 2x and 4x (transition 0.225513), 8 between 1x and 2x (0.0159287).
struct Halfband4xCoefs
{
    static constexpr int nbr_coef_42 = 3;
    static constexpr int nbr_coef_21 = 8;
    static constexpr double tbw_42 = 0.225513;
    static constexpr double tbw_21 = 0.0159287;

    double coef_42[nbr_coef_42];
    double coef_21[nbr_coef_21];

    /// The shared coefficients; the first call designs them (function-local static).
    static const Halfband4xCoefs& use();

    /// Group delay at 1 kHz of an up- and a down-sampler in base-rate samples: twice that of
    /// path 0 of each stage (the 2x stage at half, the 4x stage at a quarter of its samples).
    double compute_latency(double sample_freq) const noexcept;
};

} // namespace vad::pi::cdsp

// The "Bit/Samplerate" unit: DC stage, waveshapers, quantiser, sample hold, level, dry/wet and
// the on/off fade, in that order.

#include "effects/own/Didadu_FX_Utility.h"
#include "effects/own/FX_DryWetFade.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace bitred_math
{
/// A shaper result limited to -1..1; one that is not finite (type 3 overflows above x = 8.87,
/// type 8 at huge inputs) becomes 0 first.
inline float finish (float y)
{
    if (! std::isfinite (y))
        return 0.0f;
    return std::min (1.0f, std::max (-1.0f, y));
}

/// finish() over a run, four samples at a time: max and min give the limits of finite values as
/// std::max and std::min do, and lanes whose magnitude is not below infinity (infinities, NaN)
/// become 0. The compiler's own vectors of finish() took twice the instructions.
inline void finish_all (float* s, int n)
{
    const __m128 lowest = _mm_set1_ps (-1.0f);
    const __m128 highest = _mm_set1_ps (1.0f);
    const __m128 infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 y = _mm_loadu_ps (s + i);
        const __m128 finite = _mm_cmplt_ps (_mm_and_ps (y, magnitude), infinity);
        _mm_storeu_ps (s + i, _mm_and_ps (_mm_min_ps (_mm_max_ps (y, lowest), highest), finite));
    }
    for (; i < n; ++i)
        s[i] = finish (s[i]);
}

/// Types 13 and 15 push the signal 0.1 away from zero towards the other side (0 maps to -0.1).
inline float shift_towards_zero (float x)
{
    // x - 0.1f is x + -0.1f exactly; one select of constants keeps the loops vectorisable.
    return x + (x >= 0.0f ? -0.1f : 0.1f);
}

/// atan2 (x, 0.02f) for type 7, the libm call that cost the most of the unit, as the arctangent of
/// the quotient: for a positive second argument the two are one function, and this C library gives
/// the same float from both for every input (NaN, infinities, zeros and denormals included), while
/// atanf costs a fraction of atan2f's reduction and special cases.
inline float steep_atan2 (float x)
{
    return std::atan (x / 0.02f);
}

/// Runs one shaping formula over the block; the switch on the type stays outside the loop. Each
/// type's loop is a function of its own: inlined into the switch, one loop's register needs (type
/// 7's vector loop) changed how the compiler kept the other loops' constants.
template <class Formula>
__attribute__ ((noinline)) void shape_all (float* s, int n, Formula f)
{
    for (int i = 0; i < n; ++i)
        s[i] = finish (f (s[i]));
}

/// The same with the limits in a loop of their own (finish_all): for the formulas that call libm,
/// whose loop cannot run four samples at a time, and for type 7, whose vector loop they slowed.
template <class Formula>
__attribute__ ((noinline)) void shape_then_limit (float* s, int n, Formula f)
{
    for (int i = 0; i < n; ++i)
        s[i] = f (s[i]);
    finish_all (s, n);
}

/// Longest run a staged shaper works on at once; its scratch lives on the stack.
constexpr int kStage = 64;

/// v[i] = f (v[i]): a loop of libm calls and nothing else. Called from inside a per-sample formula,
/// every call made the compiler save and reload the formula's other values around it; staged, the
/// arithmetic before and after the calls runs in loops of its own, four samples at a time.
template <class Call>
void call_each (float* v, int n, Call f)
{
    for (int i = 0; i < n; ++i)
        v[i] = f (v[i]);
}

inline float sin_of (float v)
{
    return std::sin (v);
}

/// Runs stages (x, a, b, len) over the block in runs of at most kStage samples, with two scratch
/// runs a and b; the stages write the shaped run back into x.
template <class Stages>
__attribute__ ((noinline)) void shape_staged (float* s, int n, Stages stages)
{
    float a[kStage], b[kStage];
    for (int at = 0; at < n; at += kStage)
        stages (s + at, a, b, std::min (kStage, n - at));
}

using fx_dry_wet::unit_range;

// Defaults of the slot's parameters, taken by values that are not numbers.
constexpr float kDefaultBits = 0.5f;
constexpr float kDefaultSampleRate = 0.5f;
constexpr float kDefaultLevel = 0.1f;
constexpr float kDefaultOffset = 0.5f;
constexpr float kDefaultDryWet = 0.1f;
} // namespace bitred_math

Didadu_FX_BitRed::Didadu_FX_BitRed (double sampleRate)
    : sample_rate (sampleRate < 2000.0 ? 44100.0 : sampleRate), four_periods ((float) (1.0 / sample_rate) * 4.0f)
{
}

void Didadu_FX_BitRed::Process_Math (float* s, int type, int n)
{
    using bitred_math::call_each;
    using bitred_math::finish_all;
    using bitred_math::shape_all;
    using bitred_math::shape_then_limit;
    using bitred_math::shape_staged;
    using bitred_math::shift_towards_zero;
    using bitred_math::sin_of;
    using bitred_math::steep_atan2;
    // The constants are single precision and part of the sound (three spellings of pi).
    switch (type)
    {
        case 1:
            shape_then_limit (s, n, [] (float x) { return 2.0f * x * std::sin (2.0f * 3.141592f * x); });
            break;
        case 2:
            shape_then_limit (s, n, [] (float x) {
                const float v = std::sin (3.1415892f * x);
                return 2.0f * v * v * v;
            });
            break;
        case 3:
            shape_then_limit (s, n, [] (float x) { return 0.8f * std::sin (std::exp (10.0f * x)); });
            break;
        case 4:
            shape_then_limit (s, n, [] (float x) {
                const float u = x + 1.095f;
                const float u2 = u * u;
                return std::cos (u2 * u2 * u);
            });
            break;
        case 5:
            shape_then_limit (s, n, [] (float x) { return std::sin (2.0f * x * std::cos (x * x * x)); });
            break;
        case 6: shape_then_limit (s, n, [] (float x) { return std::cos (std::sin (40.0f * x)); }); break;
        case 7: shape_then_limit (s, n, [] (float x) { return 0.6f * steep_atan2 (x); }); break;
        case 8:
            // log (1 / ((10 x)^2 + 0.01)) / 3
            shape_staged (s, n, [] (float* x, float* a, float*, int len) {
                for (int i = 0; i < len; ++i)
                {
                    const float u = 10.0f * x[i];
                    a[i] = 1.0f / (u * u + 0.01f);
                }
                call_each (a, len, [] (float v) { return std::log (v); });
                for (int i = 0; i < len; ++i)
                    x[i] = a[i] / 3.0f;
                finish_all (x, len);
            });
            break;
        case 9:
            // 2 sin (x sin (100 x) + 2 x^2)
            shape_staged (s, n, [] (float* x, float* a, float*, int len) {
                for (int i = 0; i < len; ++i)
                    a[i] = 100.0f * x[i];
                call_each (a, len, sin_of);
                for (int i = 0; i < len; ++i)
                    a[i] = x[i] * a[i] + 2.0f * x[i] * x[i];
                call_each (a, len, sin_of);
                for (int i = 0; i < len; ++i)
                    x[i] = 2.0f * a[i];
                finish_all (x, len);
            });
            break;
        case 10:
            shape_then_limit (s, n, [] (float x) {
                return std::min (1.0f, std::sqrt (std::fabs (std::sin (2.0f * 3.1415927f * x))));
            });
            break;
        case 11: shape_then_limit (s, n, [] (float x) { return std::cos (std::sin (100.0f * x)); }); break;
        case 12:
            shape_then_limit (s, n, [] (float x) {
                return x > 0.0f ? std::sin (std::sqrt (x)) : -std::sin (std::sqrt (-x));
            });
            break;
        case 13: shape_all (s, n, [] (float x) { return shift_towards_zero (x); }); break;
        case 14:
            shape_then_limit (s, n, [] (float x) {
                // NaN compares false and ends as 0 in finish().
                float c = std::min (1.0f, std::max (-1.0f, x));
                for (int k = 0; k < 5; ++k)
                    c = c > 0.0f ? std::sin (std::sqrt (8.0f * c)) : -std::sin (std::sqrt (-2.0002f * c));
                return 0.25f * c;
            });
            break;
        case 15:
            // v = x shifted towards zero: 2 v^3 + v sin (200 v^2) + 0.1 sin (100 v^4)
            shape_staged (s, n, [] (float* x, float* a, float* b, int len) {
                for (int i = 0; i < len; ++i)
                {
                    const float v = shift_towards_zero (x[i]);
                    const float v2 = v * v;
                    x[i] = v;
                    a[i] = 200.0f * v2;
                    b[i] = 100.0f * v2 * v2;
                }
                call_each (a, len, sin_of);
                call_each (b, len, sin_of);
                for (int i = 0; i < len; ++i)
                {
                    const float v = x[i];
                    const float v2 = v * v;
                    x[i] = 2.0f * v2 * v + v * a[i] + 0.1f * b[i];
                }
                finish_all (x, len);
            });
            break;
        case 16: shape_all (s, n, [] (float x) { return 2.0f * (x * x - 0.5f); }); break;
        default: break;
    }
}

void Didadu_FX_BitRed::filter (float* left, float* right, float bits, float sampleRate, int shaper, const float* level,
                               int levelVaries, float dcOffset, bool bitsOn, bool rateOn, bool mathOn, bool dcOn,
                               bool autoDc, const float* dryWet, int dryWetVaries, bool on, int n)
{
    // The slot sends at most 64 samples; a longer block runs in pieces with the values of its samples.
    for (int start = 0; start < n; start += kPiece)
    {
        const int len = std::min (kPiece, n - start);
        run_piece (left + start, right + start, bits, sampleRate, shaper, levelVaries != 0 ? level + start : level,
                   levelVaries, dcOffset, bitsOn, rateOn, mathOn, dcOn, autoDc,
                   dryWetVaries != 0 ? dryWet + start : dryWet, dryWetVaries, on, len);
    }
}

void Didadu_FX_BitRed::run_dc_stage (float* left, float* right, float target, bool autoDc, int n)
{
    const float slew = four_periods;
    float o = dc_offset;
    if (! autoDc)
    {
        // A silent block glides the offset back to 0 instead of towards the target.
        if (left[0] == 0.0f && left[n - 1] == 0.0f && right[0] == 0.0f && right[n - 1] == 0.0f)
            target = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            left[i] = std::min (1.0f, std::max (-1.0f, left[i] + o));
            right[i] = std::min (1.0f, std::max (-1.0f, right[i] + o));
            o = o < target ? std::min (target, o + slew) : std::max (target, o - slew);
        }
    }
    else
    {
        // The offset clips the signal and is taken off again; it steps by the full slew each sample,
        // so it may step past the target and back.
        for (int i = 0; i < n; ++i)
        {
            left[i] = std::min (1.0f, std::max (-1.0f, std::min (1.0f, std::max (-1.0f, left[i] + o)) - o));
            right[i] = std::min (1.0f, std::max (-1.0f, std::min (1.0f, std::max (-1.0f, right[i] + o)) - o));
            if (o < target)
                o += slew;
            else if (o > target)
                o -= slew;
            o = std::min (1.0f, std::max (-1.0f, o));
        }
    }
    dc_offset = o;
}

void Didadu_FX_BitRed::reduce_channel (float* x, int channel, float bits, float sampleRate, int shaper,
                                       const float* level, int levelVaries, int n)
{
    using bitred_math::unit_range;
    Process_Math (x, shaper, n);

    const float b = unit_range (bits, bitred_math::kDefaultBits);
    if (b < 1.0f)
    {
        const float w = std::exp2 (16.0f * b + 0.1f) / 2.0f;
        const float h = 0.5f / w;
        for (int i = 0; i < n; ++i)
        {
            const float v = x[i];
            if (v > 0.0f)
                x[i] = std::floor (v * w + h) / w - h;
            else if (v < 0.0f)
                x[i] = -(std::floor (h - v * w) / w - h);
        }
    }

    const float s = unit_range (sampleRate, bitred_math::kDefaultSampleRate);
    if (s < 1.0f)
    {
        // A new sample is taken every hold + 2 samples (632 at 44100 Hz with "Sample" at 0).
        const int hold = (int) std::floor (sample_rate / (70.0 + 16314.0 * (double) s * s * s));
        int counter = hold_counter[channel];
        float held = held_sample[channel];
        for (int i = 0; i < n; ++i)
        {
            if (counter > hold)
            {
                held = x[i];
                counter = 0;
            }
            else
                ++counter;
            x[i] = held;
        }
        hold_counter[channel] = counter;
        held_sample[channel] = held;
    }

    if (levelVaries != 0)
    {
        for (int i = 0; i < n; ++i)
            x[i] *= unit_range (level[i], bitred_math::kDefaultLevel);
    }
    else
    {
        const float g = unit_range (level[0], bitred_math::kDefaultLevel);
        if (g != 1.0f)
            for (int i = 0; i < n; ++i)
                x[i] *= g;
    }
}

void Didadu_FX_BitRed::run_piece (float* left, float* right, float bits, float sampleRate, int shaper,
                                  const float* level, int levelVaries, float dcOffset, bool bitsOn, bool rateOn,
                                  bool mathOn, bool dcOn, bool autoDc, const float* dryWet, int dryWetVaries, bool on,
                                  int n)
{
    using bitred_math::unit_range;
    if (dcOn)
    {
        run_dc_stage (left, right, 2.0f * unit_range (dcOffset, bitred_math::kDefaultOffset) - 1.0f, autoDc, n);
        // The level is held at 1 while the DC stage runs: ramping it down inside the block and forcing
        // it back each block would buzz at the block rate, so "On" does nothing here.
        on_off_level = 1.0f;
        if (! bitsOn && ! rateOn && ! mathOn)
            return;
    }
    else if (on_off_level == 0.0f)
    {
        if (! on)
            return;
        on_off_level = fx_dry_wet::kOnOffStep;
    }

    const bool fading = ! dcOn && (on_off_level < 1.0f || ! on);
    const float firstMix = unit_range (dryWet[0], bitred_math::kDefaultDryWet);
    const bool mixing = dryWetVaries != 0 || firstMix != 1.0f;
    if (fading || mixing)
    {
        std::memcpy (dry_copy[0], left, sizeof (float) * (size_t) n);
        std::memcpy (dry_copy[1], right, sizeof (float) * (size_t) n);
    }

    reduce_channel (left, 0, bits, sampleRate, shaper, level, levelVaries, n);
    reduce_channel (right, 1, bits, sampleRate, shaper, level, levelVaries, n);

    if (mixing)
        fx_dry_wet::mix_dry_wet (left, right, dry_copy[0], dry_copy[1], dryWet, dryWetVaries, firstMix, bitred_math::kDefaultDryWet, n);

    if (fading)
        on_off_level = fx_dry_wet::fade_on_off (left, right, dry_copy[0], dry_copy[1], on_off_level, on, n);
}

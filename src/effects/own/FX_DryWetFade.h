// The dry/wet law and the on/off crossfade the own effect units (Bit/Samplerate, Filter) share,
// on the two channels of a block, after the unit has processed them in place.
#pragma once

#include <algorithm>
#include <cmath>

namespace fx_dry_wet
{
/// Change of the on/off level per sample: a fade of 200 samples.
constexpr float kOnOffStep = 0.005f;

/// A parameter value limited to 0..1; one that is not a number takes the fallback.
inline float unit_range (float x, float fallback)
{
    if (std::isnan (x))
        return fallback;
    return std::min (1.0f, std::max (0.0f, x));
}

/// left/right = min(1, 2 m) x processed + min(1, 2 - 2 m) x dry, m the mix of each sample
/// (mix[i] when mixVaries, else firstMix, the limited mix[0]); a mix that is not a number
/// takes fallback.
inline void mix_dry_wet (float* left, float* right, const float* dryLeft, const float* dryRight, const float* mix,
                         int mixVaries, float firstMix, float fallback, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float m = mixVaries != 0 ? unit_range (mix[i], fallback) : firstMix;
        const float wet = std::min (1.0f, 2.0f * m);
        const float dry = std::min (1.0f, 2.0f - 2.0f * m);
        left[i] = wet * left[i] + dry * dryLeft[i];
        right[i] = wet * right[i] + dry * dryRight[i];
    }
}

/// The on/off crossfade dry + level x (processed - dry), exact where nothing was changed; the
/// level moves by kOnOffStep per sample towards 1 (on) or 0 (off). Returns the level reached.
inline float fade_on_off (float* left, float* right, const float* dryLeft, const float* dryRight, float level,
                          bool on, int n)
{
    float l = level;
    for (int i = 0; i < n; ++i)
    {
        left[i] = dryLeft[i] + l * (left[i] - dryLeft[i]);
        right[i] = dryRight[i] + l * (right[i] - dryRight[i]);
        l = on ? std::min (1.0f, l + kOnOffStep) : std::max (0.0f, l - kOnOffStep);
    }
    return l;
}

} // namespace fx_dry_wet

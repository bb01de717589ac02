// The steps the ring/amplitude modulator and Ostrel 2 take alike in a block (and, for the on/off
// start, dry/wet and on/off fade, the Flux unit too): parameter reading, the two-call mode change,
// the slice modes, the oscillator modes' pitching and mixing, Volume, the mode fades, dry/wet and the
// on/off fade. Each unit keeps its own pitch, stereo detune and noise; these only move samples.
#pragma once

#include "effects/own/slice/Didadu_FX_ModOscillators.h"
#include "effects/own/slice/FLUX_SliceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mod_unit_steps
{
/// Change of the on/off level per sample: a fade of 200 samples.
constexpr float kOnOffStep = 0.005f;

/// A parameter value clamped to 0..1; not a number (or no buffer) gives the default.
inline float param (const float* values, int i, float fallback)
{
    if (values == nullptr)
        return fallback;
    const float x = values[i];
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, 0.0f, 1.0f);
}

/// A single value clamped to 0..1; not a number gives the default.
inline float scalar (float x, float fallback)
{
    return std::isnan (x) ? fallback : std::clamp (x, 0.0f, 1.0f);
}

/// The block's value of a parameter: its last when it varies, else its first.
inline float block_value (const float* values, int varies, int n, float fallback)
{
    return param (values, varies != 0 ? n - 1 : 0, fallback);
}

/// Switches the on/off fade on from rest and keeps the block's input as the dry path. False when the
/// unit is off and has faded out: the block then passes untouched.
inline bool begin_block (float& onOffLevel, bool on, const float* left, const float* right, float* dryLeft,
                         float* dryRight, int n)
{
    if (on && onOffLevel == 0.0f)
        onOffLevel = kOnOffStep;
    if (! on && onOffLevel == 0.0f)
        return false;
    std::copy (left, left + n, dryLeft);
    std::copy (right, right + n, dryRight);
    return true;
}

/// What a block does about a change of mode.
struct ModeFade
{
    bool fade_in = false;  ///< the block rises from 0 to 1
    bool fade_out = false; ///< the block falls from (n - 1) / n to 0
};

/// A mode change fades the old mode out over one block and the new one in over the next; a block
/// that finds the change undone after the fade-out fades the kept mode back in. `toggle` is set
/// after a fade-out block (and at construction, so that the first block takes its mode at once).
inline ModeFade step_mode (int requested, int32_t& mode, bool& toggle)
{
    ModeFade fade;
    if (requested != mode)
    {
        if (toggle)
        {
            mode = requested;
            fade.fade_in = true;
            toggle = false;
        }
        else
        {
            fade.fade_out = true;
            toggle = true;
        }
    }
    else if (toggle)
    {
        fade.fade_in = true;
        toggle = false;
    }
    return fade;
}

/// Modes 1, 2, 5 and 6 play the oscillators; 3 and 4 the slice engine; 0 passes the input.
inline bool is_oscillator_mode (int mode)
{
    return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}

/// A steady Volume of 0 with no oscillator fade running or due: nothing to render.
inline bool is_silent (const Unit_Mod_OSC& osc, int volumeVaries, float volume0, bool oscillatorMode, int selection)
{
    return volumeVaries == 0 && volume0 == 0.0f && ! osc.fading() && ! (oscillatorMode && selection != osc.selected);
}

/// The slice modes: feeds the ring, captures at the block's first trigger of `mask` or blends by the
/// Flux amount y (by y^4 / 4), then replaces the block with the loop. No capture below 1 Hz.
inline void play_slices (FLUX_Slice_Engine& flux, float* left, float* right, const int* trigFlags, int mask,
                         float fluxAmount, double frequency, double leftFactor, double rightFactor, int n)
{
    flux.write_block (left, right, n);
    if (frequency >= 1.0)
    {
        const int at = FLUX_first_trigger (trigFlags, mask, n);
        if (at >= 0)
            flux.FLUX_Trig (frequency, at, 1.0f);
        else
        {
            const float y = scalar (fluxAmount, 0.0f);
            flux.FLUX_Trig (frequency, 0, y * y * y * y * 0.25f);
        }
    }
    flux.render_block (left, right, n, frequency, leftFactor, rightFactor);
}

/// The oscillator modes up to the mix: selects the waveform, restarts it at `position` when L/R has
/// returned to the centre, re-pitches both channels when the rate, selection or L/R changed (the
/// rate given is kept in `appliedRate`), and renders osc.mix from the input (hard sync when `sync`).
inline void render_oscillators (Unit_Mod_OSC& osc, const float* left, const float* right, int selection,
                                int position, double rate, double leftFactor, double rightFactor,
                                bool leftRightChanged, bool leftRightCentred, bool sync, double& appliedRate, int n)
{
    const bool selectionChanged = osc.select (selection);
    if (leftRightChanged && leftRightCentred)
        osc.restart_selected (position);
    if (rate != appliedRate || selectionChanged || leftRightChanged)
    {
        osc.set_selected_pitch (mod_osc_pitch_of_rate (rate * leftFactor), mod_osc_pitch_of_rate (rate * rightFactor));
        appliedRate = rate;
    }
    osc.render (left, right, sync, position, n);
}

/// Replaces the block with half the mix (modes 5 and 6) or rings it with the mix (modes 1 and 2).
inline void apply_mix (float* left, float* right, const float* mixLeft, const float* mixRight, bool replace, int n)
{
    if (replace)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = mixLeft[i] * 0.5f;
            right[i] = mixRight[i] * 0.5f;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] *= mixLeft[i];
            right[i] *= mixRight[i];
        }
    }
}

/// Scales the block by Volume (per sample when it varies); a steady 1 leaves it.
inline void apply_volume (float* left, float* right, const float* volume, int volumeVaries, float volume0,
                          float fallback, int n)
{
    if (volumeVaries == 0 && volume0 == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float v = volumeVaries != 0 ? param (volume, i, fallback) : volume0;
        left[i] *= v;
        right[i] *= v;
    }
}

/// The mode change's linear fade across the block: in, (k + 1) / n; out, (n - 1 - k) / n.
inline void apply_mode_fade (float* left, float* right, ModeFade fade, int n)
{
    if (! fade.fade_in && ! fade.fade_out)
        return;
    const float inverseN = 1.0f / (float) n;
    for (int k = 0; k < n; ++k)
    {
        const float g = fade.fade_in ? (float) (k + 1) * inverseN : (float) (n - 1 - k) * inverseN;
        left[k] *= g;
        right[k] *= g;
    }
}

/// left/right = dry x min(1, 2 - 2 x) + processed x min(1, 2 x), x the mix of each sample (dryWet[i]
/// when it varies, else dryWet0).
inline void mix_dry_wet (float* left, float* right, const float* dryLeft, const float* dryRight, const float* dryWet,
                         int dryWetVaries, float dryWet0, float fallback, int n)
{
    if (dryWetVaries != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = param (dryWet, i, fallback);
            const float dryGain = std::min (1.0f, 2.0f - 2.0f * x);
            const float wetGain = std::min (1.0f, 2.0f * x);
            left[i] = dryLeft[i] * dryGain + left[i] * wetGain;
            right[i] = dryRight[i] * dryGain + right[i] * wetGain;
        }
        return;
    }
    const float dryGain = std::min (1.0f, 2.0f - 2.0f * dryWet0);
    const float wetGain = std::min (1.0f, 2.0f * dryWet0);
    for (int i = 0; i < n; ++i)
    {
        left[i] = dryLeft[i] * dryGain + left[i] * wetGain;
        right[i] = dryRight[i] * dryGain + right[i] * wetGain;
    }
}

/// The on/off crossfade (1 - g) x dry + g x processed, g moving by kOnOffStep per sample towards 1
/// (on) or 0 (off); `onOffLevel` keeps the level reached.
inline void fade_on_off (float* left, float* right, const float* dryLeft, const float* dryRight, float& onOffLevel,
                         bool on, int n)
{
    float g = onOffLevel;
    for (int i = 0; i < n; ++i)
    {
        left[i] = (1.0f - g) * dryLeft[i] + g * left[i];
        right[i] = (1.0f - g) * dryRight[i] + g * right[i];
        g = on ? std::min (1.0f, g + kOnOffStep) : std::max (0.0f, g - kOnOffStep);
    }
    onOffLevel = g;
}
} // namespace mod_unit_steps

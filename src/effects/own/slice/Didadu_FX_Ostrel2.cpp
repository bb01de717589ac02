/*
 * Processes a stereo block in place, either by replaying slices of the input or by combining it
 * with an oscillator. Each call settles the on/off state and the mode, derives one frequency for
 * the block, runs the slice or oscillator path, and then applies volume, mode fade, dry/wet and
 * on/off fade in that order. Mode, levels, last rate and noise state carry over between calls, so
 * blocks must arrive in playing order.
 */
#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "effects/own/slice/FX_ModUnitSteps.h"

#include <algorithm>
#include <cmath>

namespace ostrel2_unit
{
// Defaults of the parameters the block reads.
constexpr float kRootDefault = 0.47f, kNoiseDefault = 0.0f, kVolumeDefault = 1.0f, kPitchDefault = 0.5f,
                kLeftRightDefault = 0.5f, kDryWetDefault = 1.0f;

// Rate limits of the oscillators in table samples per output sample.
constexpr double kMinRate = 0.01, kMaxRate = 1023.0;
} // namespace ostrel2_unit

Didadu_FX_Ostrel2::Didadu_FX_Ostrel2 (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    // The bank is the process-wide one, so the unit plays from the shared mip-maps. The 32 is the
    // sync crossfade length at 44100 Hz.
    osc = new Unit_Mod_OSC (mod_osc_frame_bank (curves), 32, sampleRate);
    flux = new FLUX_for_Ostrel2();
    // Runs after both objects exist, because it passes the checked rate on to them.
    set_Samplerate (sampleRate);
}

Didadu_FX_Ostrel2::~Didadu_FX_Ostrel2()
{
    delete_OSC();
    delete flux;
}

void Didadu_FX_Ostrel2::delete_OSC()
{
    ++delete_osc_count;
    delete osc;
    // With the pointer cleared, a second call only raises the counter, a rate change skips the
    // oscillators, and the filter returns with its buffers untouched.
    osc = nullptr;
}

void Didadu_FX_Ostrel2::set_Samplerate (double r)
{
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    sample_rate = r;
    period = (float) (1.0 / r);
    // At 44100 Hz the step is 1/32 and its inverse 32; at 48000 Hz the inverse is 34.83, cut to
    // 34.
    control_step = 44100.0f / (float) (r * 32.0);
    control_step_inverse = (int) (1.0 / control_step);
    period_x50 = 50.0f * period;
    if (osc != nullptr)
        osc->set_Samplerate (r);
    if (flux != nullptr)
        flux->set_Samplerate (r);
    // Reseeding makes the noise sequence start over after every rate change.
    noise_state = kNoiseSeed;
}

void Didadu_FX_Ostrel2::Init_Frame_To_Basic_Shape (float, Frame_for_Ostrel2* frame, int type)
{
    mod_osc_basic_shape (frame, type, curve_table);
}

float Didadu_FX_Ostrel2::next_noise()
{
    // A 32-bit linear congruential generator of the unit's own, its 15-bit draw from bits 16..30.
    noise_state = noise_state * 1664525u + 1013904223u;
    return (float) (int) ((noise_state >> 16) & 32767u) * (1.0f / 16384.0f) - 1.0f;
}

void Didadu_FX_Ostrel2::add_noise (float* left, float* right, const float* noise, int noiseVaries, int n)
{
    using namespace ostrel2_unit;
    const float noise0 = mod_unit_steps::param (noise, 0, kNoiseDefault);
    // A constant amount of zero returns before any draw, so the generator does not advance.
    if (noiseVaries == 0 && noise0 == 0.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float N = noiseVaries != 0 ? mod_unit_steps::param (noise, i, kNoiseDefault) : noise0;
        // The two gains cross over around 0.5: an amount of 0.25 keeps the signal at 1 with noise
        // at 0.085, 0.5 has both at their full 1 and 0.17, and 0.75 halves the signal.
        const float signalGain = std::min (1.0f, 2.0f * (1.0f - N));
        const float noiseGain = std::min (1.0f, 2.0f * N) * 0.17f;
        // Left and right take separate draws, in this order, so the channels carry different
        // noise.
        const float wl = next_noise();
        const float wr = next_noise();
        left[i] = std::clamp (left[i] * signalGain + wl * noiseGain, -1.0f, 1.0f);
        right[i] = std::clamp (right[i] * signalGain + wr * noiseGain, -1.0f, 1.0f);
    }
}

void Didadu_FX_Ostrel2::filter (float* left, float* right, const int* trigFlags, int modulation, float root,
                                int oscType, const float* noise, int noiseVaries, bool oscSync, const float* volume,
                                int volumeVaries, int trigger, int scale, float fluxAmount, float, bool,
                                const float* pitch, int pitchVaries, const float* leftRight, int leftRightVaries,
                                const float*, int, const float*, int, const float* dryWet, int dryWetVaries, bool on,
                                int n)
{
    using namespace ostrel2_unit;
    namespace steps = mod_unit_steps;
    n = std::min (n, 64);
    if (n < 1 || left == nullptr || right == nullptr || osc == nullptr || flux == nullptr)
        return;
    // A constant, fully dry setting leaves the input as it is; mode, fades and oscillators do not
    // advance either.
    if (dryWetVaries == 0 && steps::param (dryWet, 0, kDryWetDefault) == 0.0f)
        return;

    // On unless switched off or resting in mode 0.
    const int m = std::clamp (modulation, 0, 6);
    // A request for mode 0 alone does not switch the unit off: it keeps running until the mode in
    // effect is 0 as well.
    const bool switchedOn = on && ! (m == 0 && mode == 0);
    if (! steps::begin_block (on_off_level, switchedOn, left, right, dry_left, dry_right, n))
        return;
    const bool onOffFade = on_off_level < 1.0f || ! switchedOn;

    // Mode change over two calls, as in the ring modulator.
    const steps::ModeFade modeFade = steps::step_mode (m, mode, mode_toggle);
    // Read after the mode step; the rest of the block follows this value, not the requested one.
    const int playing = mode;
    const bool oscillatorMode = steps::is_oscillator_mode (playing);

    // Pitch, with the slot's frequency factor.
    double f = 220.0;
    if (playing >= 1)
    {
        const int noteIndex = FLUX_Pitch_Front::note_from_value (steps::scalar (root, kRootDefault));
        double p = FLUX_Pitch_Front::pitch_from_value (steps::block_value (pitch, pitchVaries, n, kPitchDefault));
        p = pitch_front.quantise (p, std::clamp (scale, 0, 37));
        f = pitch_front.frequency (noteIndex, p, (double) Didadu_FX_RingMod::octave_offset (playing));
        const double factor = shared_value;
        // A factor of 0 or one that is not finite counts as no factor, and a negative product
        // becomes 0 Hz.
        if (factor != 0.0 && std::isfinite (factor))
            f = std::max (0.0, f * factor);
        if (! std::isfinite (f))
            f = 0.0;
    }
    last_frequency = f;

    const float volume0 = steps::param (volume, 0, kVolumeDefault);
    const int selection = std::clamp (oscType, 0, 38);
    const bool silent = steps::is_silent (*osc, volumeVaries, volume0, oscillatorMode, selection);

    if (playing >= 1 && silent)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    else if (playing >= 1)
    {
        const float lr = steps::block_value (leftRight, leftRightVaries, n, kLeftRightDefault);
        const double leftFactor = Didadu_FX_Flux::rate_factor (1.0 - lr);
        const double rightFactor = Didadu_FX_Flux::rate_factor (lr);
        // Compared before the new value is stored, otherwise a change would never be seen.
        const bool leftRightChanged = lr != last_left_right;
        last_left_right = lr;
        // One cycle is 1,024 table samples, so 220 Hz at 44100 Hz gives a rate of about 5.11. A
        // frequency of 0 is raised to the minimum rate.
        const double rate = std::clamp (1024.0 * f / sample_rate, kMinRate, kMaxRate);

        if (! oscillatorMode)
        {
            // Slice modes: noise on the input, the ring, a capture on the grid or a blend by Flux.
            add_noise (left, right, noise, noiseVaries, n);
            steps::play_slices (*flux, left, right, trigFlags, FLUX_trigger_mask (trigger), fluxAmount, f, leftFactor,
                                rightFactor, n);
        }
        else
        {
            // The oscillators restart at their first sample; the noise goes on the mix.
            steps::render_oscillators (*osc, left, right, selection, 0, rate, leftFactor, rightFactor,
                                       leftRightChanged, lr == 0.5f, oscSync, last_rate, n);
            add_noise (osc->mix[0], osc->mix[1], noise, noiseVaries, n);
            steps::apply_mix (left, right, osc->mix[0], osc->mix[1], playing >= 5, n);
        }
    }

    // O.Vol.
    if (! (playing >= 1 && silent))
        steps::apply_volume (left, right, volume, volumeVaries, volume0, kVolumeDefault, n);

    steps::apply_mode_fade (left, right, modeFade, n);

    const float dryWet0 = steps::param (dryWet, 0, kDryWetDefault);
    // A constant, fully wet setting needs no mixing, so the dry signal is left out.
    if (dryWetVaries != 0 || dryWet0 != 1.0f)
        steps::mix_dry_wet (left, right, dry_left, dry_right, dryWet, dryWetVaries, dryWet0, kDryWetDefault, n);

    // Comes last, so that switching on or off fades the finished result, dry/wet included, against
    // the dry signal.
    if (onOffFade)
        steps::fade_on_off (left, right, dry_left, dry_right, on_off_level, switchedOn, n);
}

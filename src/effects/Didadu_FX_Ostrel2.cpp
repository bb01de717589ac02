/*
 * Processes a slot's audio in place, in blocks of up to 64 samples, by one of three routes:
 * multiplying the input by an oscillator, replacing it with the oscillator, or recording it into a
 * ring and replaying captured slices. A block goes through the mode change, pitch, the chosen
 * route, volume, the mode fade, the dry/wet mix and last the on/off fade, so the dry copies have
 * to be taken before anything is written. The mode, fade level, noise state and last rate carry
 * over between blocks, which makes the result depend on the calls before it.
 */
#include "effects/Didadu_FX_SliceUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel2_unit
{
// Defaults of the parameters the block reads.
constexpr float kRootDefault = 0.47f, kNoiseDefault = 0.0f, kVolumeDefault = 1.0f, kPitchDefault = 0.5f,
                kLeftRightDefault = 0.5f, kDryWetDefault = 1.0f;

// Rate limits of the oscillators in table samples per output sample.
constexpr double kMinRate = 0.01, kMaxRate = 1023.0;

// A parameter value clamped to 0..1; not a number (or no buffer) gives the default.
inline float ostrel_param (const float* values, int i, float fallback)
{
    if (values == nullptr)
        return fallback;
    const float x = values[i];
    // The test has to come before the clamp, because std::clamp hands a NaN back unchanged.
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, 0.0f, 1.0f);
}

inline float ostrel_scalar (float x, float fallback)
{
    return std::isnan (x) ? fallback : std::clamp (x, 0.0f, 1.0f);
}

// Reduces a parameter to one value per block: the last sample's value when it varies, entry 0
// otherwise.
inline float ostrel_block_value (const float* values, int varies, int n, float fallback)
{
    return ostrel_param (values, varies != 0 ? n - 1 : 0, fallback);
}
} // namespace ostrel2_unit

Didadu_FX_Ostrel2::Didadu_FX_Ostrel2 (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    osc = new Unit_Mod_OSC (mod_osc_frame_bank (curves), 32, sampleRate);
    flux = new FLUX_for_Ostrel2();
    // Runs after both objects exist, so that each of them receives the checked rate.
    set_Samplerate (sampleRate);
}

Didadu_FX_Ostrel2::~Didadu_FX_Ostrel2()
{
    delete_OSC();
    delete flux;
}

// Clearing the pointer lets the destructor call this again without a double delete, and makes
// filter return early from then on.
void Didadu_FX_Ostrel2::delete_OSC()
{
    ++delete_osc_count;
    delete osc;
    osc = nullptr;
}

void Didadu_FX_Ostrel2::set_Samplerate (double r)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative rates.
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    sample_rate = r;
    period = (float) (1.0 / r);
    // At 44100 Hz the step is 1/32 and its inverse 32; at 88200 Hz they are 1/64 and 64. The
    // inverse is truncated to a whole number.
    control_step = 44100.0f / (float) (r * 32.0);
    control_step_inverse = (int) (1.0 / control_step);
    period_x50 = 50.0f * period;
    if (osc != nullptr)
        osc->set_Samplerate (r);
    if (flux != nullptr)
        flux->set_Samplerate (r);
    // Reseeding makes the noise sequence start over with each rate change.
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
    // Maps the draw 0..32767 to -1 up to just below 1: 0 gives -1 and 16384 gives 0.
    return (float) (int) ((noise_state >> 16) & 32767u) * (1.0f / 16384.0f) - 1.0f;
}

void Didadu_FX_Ostrel2::add_noise (float* left, float* right, const float* noise, int noiseVaries, int n)
{
    using namespace ostrel2_unit;
    const float noise0 = ostrel_param (noise, 0, kNoiseDefault);
    // A constant zero leaves the generator where it is and skips the clamp, so samples beyond
    // -1..1 pass as they are.
    if (noiseVaries == 0 && noise0 == 0.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float N = noiseVaries != 0 ? ostrel_param (noise, i, kNoiseDefault) : noise0;
        // The noise rises to its full 0.17 by N = 0.5, and only above that does the signal fall: N
        // = 0.25 gives gains 1 and 0.085, N = 0.75 gives 0.5 and 0.17.
        const float signalGain = std::min (1.0f, 2.0f * (1.0f - N));
        const float noiseGain = std::min (1.0f, 2.0f * N) * 0.17f;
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
    // Samples after the 64th are left untouched.
    n = std::min (n, 64);
    if (n < 1 || left == nullptr || right == nullptr || osc == nullptr || flux == nullptr)
        return;
    // A fully dry constant setting returns before any state moves: a mode change or an on/off fade
    // waits until the mix is raised.
    if (dryWetVaries == 0 && ostrel_param (dryWet, 0, kDryWetDefault) == 0.0f)
        return;

    // On unless switched off or resting in mode 0.
    const int m = std::clamp (modulation, 0, 6);
    // Both the requested and the playing mode must be 0 to rest, so a change to mode 0 first
    // completes its two-call fade and only then does the on/off level start to fall.
    const bool switchedOn = on && ! (m == 0 && mode == 0);
    // Lifting the level off zero gives the first sample a little of the effect and lets the ramp
    // at the end of the block carry on from there.
    if (switchedOn && on_off_level == 0.0f)
        on_off_level = 0.005f;
    if (! switchedOn && on_off_level == 0.0f)
        return;
    std::memcpy (dry_left, left, sizeof (float) * (size_t) n);
    std::memcpy (dry_right, right, sizeof (float) * (size_t) n);
    const bool onOffFade = on_off_level < 1.0f || ! switchedOn;

    // Mode change over two calls, as in the ring modulator.
    bool fadeIn = false, fadeOut = false;
    if (m != mode)
    {
        // The first call plays the old mode and fades it out; the second adopts the requested mode
        // and fades in. Going from 1 to 3, one block ends at gain 0 in mode 1 and the next starts
        // in mode 3. If the request returns to the old mode in between, that mode is faded back
        // in.
        if (mode_toggle)
        {
            mode = m;
            fadeIn = true;
            mode_toggle = false;
        }
        else
        {
            fadeOut = true;
            mode_toggle = true;
        }
    }
    else if (mode_toggle)
    {
        fadeIn = true;
        mode_toggle = false;
    }
    const int playing = mode;
    const bool oscillatorMode = playing == 1 || playing == 2 || playing == 5 || playing == 6;

    // Pitch, with the slot's frequency factor.
    double f = 220.0;
    if (playing >= 1)
    {
        const int noteIndex = FLUX_Pitch_Front::note_from_value (ostrel_scalar (root, kRootDefault));
        double p = FLUX_Pitch_Front::pitch_from_value (ostrel_block_value (pitch, pitchVaries, n, kPitchDefault));
        p = pitch_front.quantise (p, std::clamp (scale, 0, 37));
        f = pitch_front.frequency (noteIndex, p, (double) Didadu_FX_RingMod::octave_offset (playing));
        // A factor of 0 or one that is not finite counts as no factor at all; a negative product
        // is held at 0.
        const double factor = shared_value;
        if (factor != 0.0 && std::isfinite (factor))
            f = std::max (0.0, f * factor);
        if (! std::isfinite (f))
            f = 0.0;
    }
    last_frequency = f;

    const float volume0 = ostrel_param (volume, 0, kVolumeDefault);
    const int selection = std::clamp (oscType, 0, 38);
    // Zero volume skips rendering only while no oscillator fade is running and no new selection
    // waits, so that such a change is still carried out by select and render.
    const bool silent = volumeVaries == 0 && volume0 == 0.0f && ! osc->fading()
                        && ! (oscillatorMode && selection != osc->selected);

    if (playing >= 1 && silent)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    else if (playing >= 1)
    {
        const float lr = ostrel_block_value (leftRight, leftRightVaries, n, kLeftRightDefault);
        const double leftFactor = Didadu_FX_Flux::rate_factor (1.0 - lr);
        const double rightFactor = Didadu_FX_Flux::rate_factor (lr);
        const bool leftRightChanged = lr != last_left_right;
        last_left_right = lr;
        // The rate is in samples of a 1024-sample table: 220 Hz at 44100 gives 1024 x 220 / 44100,
        // about 5.11 per output sample.
        const double rate = std::clamp (1024.0 * f / sample_rate, kMinRate, kMaxRate);

        if (! oscillatorMode)
        {
            // Slice modes: noise on the input, the ring, a capture on the grid or a blend by Flux.
            add_noise (left, right, noise, noiseVaries, n);
            // The ring is written before any capture or rendering, so this block's input, noise
            // included, is already in it.
            flux->write_block (left, right, n);
            if (f >= 1.0)
            {
                const int at = FLUX_first_trigger (trigFlags, FLUX_trigger_mask (trigger), n);
                if (at >= 0)
                    flux->FLUX_Trig (f, at, 1.0f);
                else
                {
                    // Without a grid trigger the amount is shaped by its fourth power: 0.5 gives
                    // 0.0625 x 0.25 = 0.015625, against 1 for a trigger.
                    const float y = ostrel_scalar (fluxAmount, 0.0f);
                    flux->FLUX_Trig (f, 0, y * y * y * y * 0.25f);
                }
            }
            flux->render_block (left, right, n, f, leftFactor, rightFactor);
        }
        else
        {
            const bool selectionChanged = osc->select (selection);
            // Only the arrival at 0.5, where both sides get equal factors, restarts the
            // oscillator; staying there does not.
            if (leftRightChanged && lr == 0.5f)
                osc->restart_selected (0);
            // A newly selected oscillator needs its pitch even when the rate is the same as
            // before.
            if (rate != last_rate || selectionChanged || leftRightChanged)
            {
                osc->set_selected_pitch (mod_osc_pitch_of_rate (rate * leftFactor),
                                         mod_osc_pitch_of_rate (rate * rightFactor));
                last_rate = rate;
            }
            osc->render (left, right, oscSync, 0, n);
            float* mixLeft = osc->mix[0];
            float* mixRight = osc->mix[1];
            // Noise joins the oscillator before the product, so in modes 1 and 2 a silent input
            // still gives silence.
            add_noise (mixLeft, mixRight, noise, noiseVaries, n);
            if (playing >= 5)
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
    }

    // O.Vol.
    if (! (playing >= 1 && silent) && (volumeVaries != 0 || volume0 != 1.0f))
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = volumeVaries != 0 ? ostrel_param (volume, i, kVolumeDefault) : volume0;
            left[i] *= v;
            right[i] *= v;
        }
    }

    if (fadeIn || fadeOut)
    {
        const float inverseN = 1.0f / (float) n;
        for (int k = 0; k < n; ++k)
        {
            // With n = 64 the fade-in runs from 1/64 to 1 and the fade-out from 63/64 to 0. It
            // comes before the dry/wet mix, so the dry part does not dip.
            const float g = fadeIn ? (float) (k + 1) * inverseN : (float) (n - 1 - k) * inverseN;
            left[k] *= g;
            right[k] *= g;
        }
    }

    const float dryWet0 = ostrel_param (dryWet, 0, kDryWetDefault);
    if (dryWetVaries != 0 || dryWet0 != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = dryWetVaries != 0 ? ostrel_param (dryWet, i, kDryWetDefault) : dryWet0;
            // Both gains are 1 at x = 0.5; 0.25 gives dry 1 and wet 0.5, 0.75 gives dry 0.5 and
            // wet 1.
            const float dryGain = std::min (1.0f, 2.0f - 2.0f * x);
            const float wetGain = std::min (1.0f, 2.0f * x);
            left[i] = dry_left[i] * dryGain + left[i] * wetGain;
            right[i] = dry_right[i] * dryGain + right[i] * wetGain;
        }
    }

    if (onOffFade)
    {
        float g = on_off_level;
        for (int i = 0; i < n; ++i)
        {
            left[i] = (1.0f - g) * dry_left[i] + g * left[i];
            right[i] = (1.0f - g) * dry_right[i] + g * right[i];
            // A full ramp takes about 200 samples, so it spans several blocks. The limits land on
            // exactly 0 or 1, which the equality test for the resting state needs.
            g = switchedOn ? std::min (1.0f, g + 0.005f) : std::max (0.0f, g - 0.005f);
        }
        on_off_level = g;
    }
}

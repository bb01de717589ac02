/*
 * Processes a stereo block of up to 64 samples in place: it is multiplied with or replaced by an
 * oscillator, re-sliced into a loop, or passed through. The filter call first copies the input,
 * then settles which mode plays, turns note, pitch and offsets into one frequency, and hands that
 * to the slice engine or, as a gliding table rate, to the oscillators. Volume, mode fade, wet
 * gain, dry/wet and on/off fade follow in that order, the last two reading the input copy. Mode,
 * glide rate and fade level carry over between calls, so calls must follow the audio in sequence.
 */
#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "effects/own/slice/FX_ModUnitSteps.h"

#include <algorithm>
#include <cmath>

namespace ring_mod_unit
{
// Defaults of the parameters the call reads.
constexpr float kNoteDefault = 0.1f, kPitchDefault = 0.5f, kLeftRightDefault = 0.5f, kVolumeDefault = 1.0f,
                kFinePostDefault = 0.5f, kPitchPostDefault = 0.5f, kWetGainDefault = 0.5f, kIfmDefault = 0.5f,
                kDryWetDefault = 0.3f;

// Rate limits of the oscillators in table samples per output sample.
constexpr double kMinRate = 0.01, kMaxRate = 511.0;

// A slide value's relative speed per sample, period / (8 x^4); false (instant) at x = 0.
inline bool ring_slide_speed (float x, float period, double& speed)
{
    const double x2 = (double) x * (double) x;
    const double d = 8.0 * x2 * x2;
    // The negated test also catches NaN. The caller's speed then keeps its old value, which the
    // instant flag makes irrelevant.
    if (! (d > 0.0))
        return false;
    speed = (double) period / d;
    return true;
}

// One glide step towards the target rate, never beyond it.
inline double ring_glide (double g, double target, int n, bool upInstant, double upSpeed, bool downInstant,
                          double downSpeed)
{
    // The step is proportional to the current rate, so glides are even in pitch rather than in Hz:
    // g = 10, n = 64 and a speed of 0.0001 give 10.064.
    if (g < target)
        return upInstant ? target : std::min (target, std::clamp (g + n * g * upSpeed, kMinRate, kMaxRate));
    // A long call at high speed could take the product past zero; the clamp lifts it to kMinRate
    // and the max then stops it at the target.
    if (g > target)
        return downInstant ? target : std::max (target, std::clamp (g - n * g * downSpeed, kMinRate, kMaxRate));
    return g;
}
} // namespace ring_mod_unit

Didadu_FX_RingMod::Didadu_FX_RingMod (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    // Both engines must exist before set_Samplerate runs, because it forwards the rate only to
    // those that are not null.
    osc = new Unit_Mod_OSC (mod_osc_frame_bank (curves), 16, sampleRate);
    flux = new FLUX_for_ring();
    set_Samplerate (sampleRate);
}

Didadu_FX_RingMod::~Didadu_FX_RingMod()
{
    delete_OSC();
    delete flux;
}

void Didadu_FX_RingMod::delete_OSC()
{
    ++delete_osc_count;
    delete osc;
    // Null makes a second call, such as the destructor's, harmless, and makes filter return early.
    osc = nullptr;
}

void Didadu_FX_RingMod::set_Samplerate (double r)
{
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    sample_rate = r;
    period = (float) (1.0 / r);
    control_step = 44100.0f / (float) (16.0 * r);
    // At 44100 Hz the step is 0.0625 and the length 16; at 48000 Hz 17.4 truncates to 17.
    control_step_inverse = (int) (1.0 / control_step);
    rate_over_1024 = r * 0.0009765625;
    // This is rate / 147, so 300 at 44100 Hz. The lower bound of 1 keeps the inverse below finite
    // for rates under 147 Hz.
    table_length = std::max (1, std::min ((int) (r * 300.0 / 44100.0), 2416));
    table_length_inverse = 1.0f / (float) table_length;
    smoothing = 0.00031830987f / (period + 0.00031830987f);
    period_x50_a = 50.0f * period;
    period_x50_b = 50.0f * period;
    period_x250 = 250.0f * period;
    if (osc != nullptr)
        osc->set_Samplerate (r);
    if (flux != nullptr)
        flux->set_Samplerate (r);
}

double Didadu_FX_RingMod::stereo_factor (double v)
{
    // v and 1 - v give reciprocal factors, so the channels detune by equal intervals in opposite
    // directions: 0.75 gives 1.0625 and 0.25 gives 1 / 1.0625.
    if (v > 0.5003)
        return 1.0 + (v - 0.5) / 4.0;
    if (v < 0.4997)
        return 1.0 / (1.0 + (0.5 - v) / 4.0);
    return 1.0;
}

int Didadu_FX_RingMod::octave_offset (int m)
{
    return (m == 2 || m == 4 || m == 6) ? 12 : 0;
}

void Didadu_FX_RingMod::filter (float* left, float* right, const int* trigFlags, const float* note, int noteVaries,
                                const float* pitch, int pitchVaries, bool oscSync, const float* leftRight,
                                int leftRightVaries, float fluxAmount, const float* volume, int volumeVaries,
                                const float* finePost, int finePostVaries, const float* pitchPost, int pitchPostVaries,
                                const float* wetGain, int, const float* ifm, int ifmVaries, int modulation,
                                int oscIndex, int scale, int, bool, bool, bool pitchEnvX2, bool, float, const float*,
                                int, float slideUp, float slideDown, float phase, float, bool, const float* dryWet,
                                int dryWetVaries, bool on, int n, bool, bool)
{
    using namespace ring_mod_unit;
    namespace steps = mod_unit_steps;
    // The dry buffers hold 64 samples; anything beyond that in a longer block is left untouched.
    n = std::min (n, 64);
    if (n < 1 || left == nullptr || right == nullptr || osc == nullptr || flux == nullptr)
        return;

    // 1. Fully dry and steady: nothing to do.
    if (dryWetVaries == 0 && steps::param (dryWet, 0, kDryWetDefault) == 0.0f)
        return;

    // 2. On/off; the input copy serves the dry path and the on/off fade.
    if (! steps::begin_block (on_off_level, on, left, right, dry_left, dry_right, n))
        return;
    const bool onOffFade = on_off_level < 1.0f || ! on;

    // 3. A mode change fades the old mode out over one call and the new one in over the next.
    const steps::ModeFade modeFade = steps::step_mode (std::clamp (modulation, 0, 6), mode, mode_toggle);
    // Read after step_mode, since during a fade-out the old mode still has to play.
    const int playing = mode;
    const bool oscillatorMode = steps::is_oscillator_mode (playing);

    // 4. Pitch.
    double f = 220.0;
    // Mode 0 renders nothing: the input itself goes on to volume, wet gain and the mixes.
    if (playing >= 1)
    {
        const int noteIndex =
            FLUX_Pitch_Front::note_from_value (steps::block_value (note, noteVaries, n, kNoteDefault));
        double p = FLUX_Pitch_Front::pitch_from_value (steps::block_value (pitch, pitchVaries, n, kPitchDefault));
        // Only Pitch is snapped to the scale; the fine, post and input-following offsets are added
        // afterwards and stay continuous.
        p = pitch_front.quantise (p, std::clamp (scale, 0, 37));
        const double k = pitchEnvX2 ? 2.0 : 1.0;
        // Pitch is centred on 48, so p = 60 adds 12 semitones, or 24 when doubled. Fine Post spans
        // 2 semitones either way, Pitch Post 12.
        double t = (double) noteIndex + (p - 48.0) * k - (double) octave_offset (playing)
                   + 4.0 * (steps::block_value (finePost, finePostVaries, n, kFinePostDefault) - 0.5)
                   + 24.0 * (steps::block_value (pitchPost, pitchPostVaries, n, kPitchPostDefault) - 0.5);
        if (oscillatorMode && (ifmVaries != 0 || steps::param (ifm, 0, kIfmDefault) != 0.5f))
        {
            const double v = steps::block_value (ifm, ifmVaries, n, kIfmDefault);
            const double depth = std::clamp (128.0 * (v - 0.5), -64.0, 64.0);
            // Only the first sample of the call is measured, so this modulation moves once per
            // call. With v = 0.75 the depth is 32, and a level of 0.5 raises the pitch by 16
            // semitones.
            const double level = std::fabs ((double) left[0]) + std::fabs ((double) right[0]);
            if (std::isfinite (level))
                t += depth * std::min (level, 1.0e6);
        }
        // The 48 cancels the one frequency() subtracts, as t is already a full note number: t = 60
        // gives about 261.6 Hz.
        f = pitch_front.frequency (0, t + 48.0);
    }
    last_frequency = f;

    const float volume0 = steps::param (volume, 0, kVolumeDefault);
    const int selection = std::clamp (oscIndex, 0, 38);
    const bool silent = steps::is_silent (*osc, volumeVaries, volume0, oscillatorMode, selection);

    // This path leaves glide rate and L/R memory as they were, so a later audible call glides on
    // from the old rate. The dry share is still mixed in below.
    if (playing >= 1 && silent)
    {
        // 13. Nothing to render at a steady Volume of 0.
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    else if (playing >= 1)
    {
        // 5. Stereo factors.
        const float lr = steps::block_value (leftRight, leftRightVaries, n, kLeftRightDefault);
        const double leftFactor = stereo_factor (1.0 - lr), rightFactor = stereo_factor (lr);
        // Must be compared before the stored value is overwritten; the initial -2 makes the first
        // rendered call count as a change.
        const bool leftRightChanged = lr != last_left_right;
        last_left_right = lr;

        // 6. Oscillator rate and portamento.
        const double target = std::clamp (1024.0 * f / sample_rate, kMinRate, kMaxRate);
        const float up = steps::scalar (slideUp, 0.0f), down = steps::scalar (slideDown, 0.0f);
        if (up != slide_up_value)
        {
            slide_up_value = up;
            slide_up_instant = ! ring_slide_speed (up, period, slide_up_speed);
        }
        if (down != slide_down_value)
        {
            slide_down_value = down;
            slide_down_instant = ! ring_slide_speed (down, period, slide_down_speed);
        }
        // A negative rate means none has been set, so the first note starts on pitch instead of
        // sliding in.
        if (glide_rate < 0.0)
            glide_rate = target;
        else
            glide_rate = ring_glide (glide_rate, target, n, slide_up_instant, slide_up_speed, slide_down_instant,
                                     slide_down_speed);

        // Slices take f directly, so portamento acts on the oscillators only, though the glide
        // rate keeps following in both cases.
        if (! oscillatorMode)
        {
            // 7. The slice engine replaces the signal; it captures on trigger bit 1.
            steps::play_slices (*flux, left, right, trigFlags, 1, fluxAmount, f, leftFactor, rightFactor, n);
        }
        else
        {
            // 8.-10. Selection, re-phase at PHASE when L/R returns to the centre, resampler pitch at the
            // glide rate; 11.-12. render, mix, then ring or replace.
            const int position = (int) (steps::scalar (phase, 0.0f) * 1024.0f) % MOD_OSC_FRAME;
            steps::render_oscillators (*osc, left, right, selection, position, glide_rate, leftFactor, rightFactor,
                                       leftRightChanged, lr == 0.5f, oscSync, applied_rate, n);
            steps::apply_mix (left, right, osc->mix[0], osc->mix[1], playing >= 5, n);
        }
    }

    // 13. Volume.
    if (! (playing >= 1 && silent))
        steps::apply_volume (left, right, volume, volumeVaries, volume0, kVolumeDefault, n);

    // 14. Mode fades.
    steps::apply_mode_fade (left, right, modeFade, n);

    // 15. Wet gain, then dry/wet.
    const float w = steps::param (wetGain, 0, kWetGainDefault);
    // Only the first Wet Gain value counts for the whole call. The gain runs from 0.05 at 0
    // through about 0.40 at 0.5 to about 3.15 at 1.
    const float wet = 0.5f * (float) std::pow (10.0, 1.8 * (double) w - 1.0);
    for (int i = 0; i < n; ++i)
    {
        left[i] *= wet;
        right[i] *= wet;
    }
    // A steady 1 leaves the wet signal as it is, so the mix can be skipped.
    const float dryWet0 = steps::param (dryWet, 0, kDryWetDefault);
    if (dryWetVaries != 0 || dryWet0 != 1.0f)
        steps::mix_dry_wet (left, right, dry_left, dry_right, dryWet, dryWetVaries, dryWet0, kDryWetDefault, n);

    // 16. On/off fade, 0.005 per sample.
    if (onOffFade)
        steps::fade_on_off (left, right, dry_left, dry_right, on_off_level, on, n);
}

#include "effects/own/slice/Didadu_FX_SliceUnits.h"

#include "effects/own/slice/FX_ModUnitSteps.h"
#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cmath>

namespace flux_unit
{
// Defaults of the parameters the block reads.
constexpr float kNoteDefault = 0.1f, kPitchDefault = 0.5f, kFineDefault = 0.5f, kNoiseDefault = 0.0f,
                kSpreadDefault = 0.5f, kFluxDefault = 0.0f, kVolumeDefault = 1.0f, kDryWetDefault = 0.3f;

// Parameter reading as in the ring modulator and Ostrel 2.
using mod_unit_steps::block_value;
using mod_unit_steps::param;
} // namespace flux_unit

Didadu_FX_Flux::Didadu_FX_Flux (double sampleRate, fast_Bezier* curves)
    : sample_rate (sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0), curve_table (curves)
{
    period = 1.0f / (float) sample_rate;
    flux = new FLUX_for_flux();
    flux->set_Samplerate (sample_rate);
}

Didadu_FX_Flux::~Didadu_FX_Flux()
{
    delete flux;
}

void Didadu_FX_Flux::set_Samplerate (double r)
{
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    sample_rate = r;
    period = 1.0f / (float) r;
    if (flux != nullptr)
        flux->set_Samplerate (r);
    noise_state = kNoiseSeed;
}

double Didadu_FX_Flux::rate_factor (double v)
{
    if (v > 0.5)
        return 1.0 + (v - 0.5) / 4.0;
    if (v < 0.5)
        return 1.0 / (1.0 + (0.5 - v) / 4.0);
    return 1.0;
}

float Didadu_FX_Flux::next_noise()
{
    // A 32-bit linear congruential generator of the unit's own; its upper bits are the better ones,
    // so the 15-bit draw is taken from bits 16..30. The block's noise loop draws the same way.
    noise_state = noise_state * 1664525u + 1013904223u;
    const int draw = (int) ((noise_state >> 16) & 32767u);
    return (float) draw * (1.0f / 16384.0f) - 1.0f;
}

void Didadu_FX_Flux::filter (float* left, float* right, const int* trigFlags, const float* note, int noteVaries,
                             const float* pitch, int pitchVaries, const float* noise, int noiseVaries,
                             const float* leftRight, int leftRightVaries, const float* fluxAmount, const float* volume,
                             int volumeVaries, int trigger, const float* fine, int fineVaries, int scale,
                             const float* dryWet, int dryWetVaries, bool on, int n)
{
    using namespace flux_unit;
    n = std::min (n, 64);
    if (n <= 0 || left == nullptr || right == nullptr || flux == nullptr)
        return;

    // 1. Fully dry and steady: the signal passes and the ring is not fed.
    if (dryWetVaries == 0 && param (dryWet, 0, kDryWetDefault) == 0.0f)
        return;

    // 2.-4. On/off; the dry copy, which is also the on/off fade's source.
    if (! mod_unit_steps::begin_block (on_off_level, on, left, right, dry_left, dry_right, n))
        return;
    const bool fading = on_off_level < 1.0f || ! on;

    // 5. The first processed block is faded in.
    bool firstBlock = false;
    if (start_state != 3)
    {
        firstBlock = true;
        if (start_toggle)
            start_toggle = false;
        start_state = 3;
    }

    // 6. Pitch front end; a varying Pitch is read at the block's first trigger, else at its end.
    const int mask = FLUX_trigger_mask (trigger);
    const int triggerAt = FLUX_first_trigger (trigFlags, mask, n);
    const int summary = trigFlags != nullptr ? trigFlags[FLUX_TRIGGER_SUMMARY] : 0;
    const int scaleEntry = std::clamp (scale, 0, 37);
    if (scaleEntry == 0 || kept_frequency < 0.0 || (summary & 256) != 0)
    {
        const int noteIndex = FLUX_Pitch_Front::note_from_value (block_value (note, noteVaries, n, kNoteDefault));
        const int pitchAt = pitchVaries == 0 ? 0 : (triggerAt >= 0 ? triggerAt : n - 1);
        const double p = FLUX_Pitch_Front::pitch_from_value (param (pitch, pitchAt, kPitchDefault));
        kept_frequency = pitch_front.target_frequency (noteIndex, p, scaleEntry);
    }
    const double f = kept_frequency;

    // 7. Rate factors, at most 1.125 either way.
    const double F = block_value (fine, fineVaries, n, kFineDefault);
    const double S = block_value (leftRight, leftRightVaries, n, kSpreadDefault);
    const double rateLeft = rate_factor (std::clamp (1.0 - S + F - 0.5, 0.0, 1.0));
    const double rateRight = rate_factor (std::clamp (S + F - 0.5, 0.0, 1.0));

    // 8.-9. Feed the ring, then capture on a trigger or blend by Flux.
    flux->write_block (left, right, n);
    if (f >= 1.0)
    {
        if (triggerAt >= 0)
            flux->FLUX_Trig (f, triggerAt, 1.0f);
        else
        {
            const float y = param (fluxAmount, 0, kFluxDefault);
            flux->FLUX_Trig (f, 0, y * y * y * y * 0.25f);
        }
    }

    // 10. The loop replaces the signal; Volume normalises the slice's peak.
    flux->render_block (left, right, n, f, rateLeft, rateRight);
    flux->normalisation_amount = block_value (volume, volumeVaries, n, kVolumeDefault);
    flux->normalise_block (left, right, n);

    // 11. Noise: per sample one draw for the left channel, then one for the right, from the unit's
    // generator. The block's draws are made first, four generator steps in flight at a time (each
    // lane jumps four steps), so the mixing loop below has no chain from sample to sample.
    if (noiseVaries != 0 || param (noise, 0, kNoiseDefault) != 0.0f)
    {
        constexpr uint32_t a1 = 1664525u, c1 = 1013904223u;
        constexpr uint32_t a4 = a1 * a1 * a1 * a1, c4 = c1 * (a1 * a1 * a1 + a1 * a1 + a1 + 1u);
        auto value = [] (uint32_t s) { return (float) (int) ((s >> 16) & 32767u) * (1.0f / 16384.0f) - 1.0f; };
        float wl[64], wr[64];
        uint32_t l0 = noise_state * a1 + c1;
        uint32_t l1 = l0 * a1 + c1;
        uint32_t l2 = l1 * a1 + c1;
        uint32_t l3 = l2 * a1 + c1;
        for (int i = 0; i < n; i += 2)
        {
            wl[i] = value (l0);
            wr[i] = value (l1);
            if (i + 1 < n)
            {
                wl[i + 1] = value (l2);
                wr[i + 1] = value (l3);
                noise_state = l3;
            }
            else
                noise_state = l1;
            l0 = l0 * a4 + c4;
            l1 = l1 * a4 + c4;
            l2 = l2 * a4 + c4;
            l3 = l3 * a4 + c4;
        }
        if (noiseVaries != 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const float N = param (noise, i, kNoiseDefault);
                const float signalGain = std::min (1.0f, 2.0f * (1.0f - N));
                const float noiseGain = std::min (1.0f, 2.0f * N);
                left[i] = std::clamp (left[i] * signalGain + wl[i] * noiseGain, -1.0f, 1.0f);
                right[i] = std::clamp (right[i] * signalGain + wr[i] * noiseGain, -1.0f, 1.0f);
            }
        }
        else
        {
            const float N = param (noise, 0, kNoiseDefault);
            const float signalGain = std::min (1.0f, 2.0f * (1.0f - N));
            const float noiseGain = std::min (1.0f, 2.0f * N);
            for (int i = 0; i < n; ++i)
            {
                left[i] = std::clamp (left[i] * signalGain + wl[i] * noiseGain, -1.0f, 1.0f);
                right[i] = std::clamp (right[i] * signalGain + wr[i] * noiseGain, -1.0f, 1.0f);
            }
        }
    }

    // 12. A linear rise across the first block.
    if (firstBlock)
    {
        const float inverseN = 1.0f / (float) n;
        for (int k = 0; k < n; ++k)
        {
            const float g = (float) (k + 1) * inverseN;
            left[k] *= g;
            right[k] *= g;
        }
    }

    // 13. Dry/wet, always mixed.
    mod_unit_steps::mix_dry_wet (left, right, dry_left, dry_right, dryWet, dryWetVaries,
                                 param (dryWet, 0, kDryWetDefault), kDryWetDefault, n);

    // 14. On/off fade, 0.005 per sample.
    if (fading)
        mod_unit_steps::fade_on_off (left, right, dry_left, dry_right, on_off_level, on, n);
}

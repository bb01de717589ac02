#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach_Analysis.h"

#include <algorithm>
#include <cmath>

namespace
{
// Weights per band and scale of each suggestion. The weights fall from the lowest band to the
// highest because the meters do the opposite: their exponents (0.9 down to 0.35) lift a quiet
// high band's meter far more than a quiet low band's.
constexpr float kBleachWeight[8] = { 2.26f, 1.8f, 1.6f, 1.4f, 1.24f, 1.15f, 1.11f, 0.9f };
constexpr float kCleanWeight[8] = { 2.3f, 1.85f, 1.7f, 1.5f, 1.25f, 1.15f, 1.1f, 1.0f };
constexpr float kGateWeight[8] = { 2.0f, 1.8f, 1.6f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f };
constexpr float kBleachScale = 0.46f; // of the loudest meter value
constexpr float kCleanScale = 0.33f;  // of the loudest meter value
constexpr float kGateScale = 0.4f;    // of the mean meter value
// A band whose mean meter value stays at or below this has heard nothing worth a level.
constexpr float kQuietMean = 0.001f;

// A value as a history entry: 0..10, not a number as 0.
float history_entry (float v)
{
    return v > 0.0f ? std::min (v, Didadu_FX_Noise_Bleach_Analysis::kHistoryTop) : 0.0f;
}

float finite_or_zero (float v)
{
    return std::isfinite (v) ? v : 0.0f;
}

float clamp_unit (float v)
{
    return std::min (1.0f, std::max (0.0f, v));
}
} // namespace

bool Didadu_FX_Noise_Bleach_Analysis::take_buttons (bool gate, bool clean, bool bleach)
{
    const bool now[3] = { gate, clean, bleach };
    Request asked = kNoRequest;
    for (int k = 0; k < 3; ++k)
    {
        if (now[k] && ! last_buttons[k])
            asked = (Request) (k + 1); // "BLEACH" over "CLEAN" over "GATE"
        last_buttons[k] = now[k];
    }
    if (asked == kNoRequest)
        return false;
    pending = asked;
    return true;
}

void Didadu_FX_Noise_Bleach_Analysis::record_block (int band, const float* exchange, const float* bandLeft,
                                                    const float* bandRight, bool showWaveform, int n,
                                                    double sampleRate)
{
    if (band < 0 || band >= kBands || n < 1)
        return;
    n = std::min (n, kBlock);
    empty = false;

    float* wave = waveform[band];
    if (showWaveform)
        for (int i = 0; i < n; ++i)
        {
            const float v = 0.5f * (bandLeft[i] + bandRight[i]);
            wave[i] = std::isfinite (v) ? std::min (1.0f, std::max (-1.0f, v)) : 0.0f;
        }
    else
        std::fill (wave, wave + n, 0.0f);
    waveform_length[band] = n;

    // Exchange entries band, 8 + band and 16 + band: final gain, detector gain and meter.
    for (int k = 0; k < 3; ++k)
        values[band][k] = finite_or_zero (exchange[8 * k + band]);

    const int at = history_next[band];
    history[kMeterHistory][band][at] = history_entry (values[band][2]);
    history[kGainHistory][band][at] = history_entry (values[band][0]);
    history_next[band] = (at + 1) % kHistory;
    history_count[band] = std::min (kHistory, history_count[band] + 1);

    const float fall = sampleRate > 0.0 ? (float) ((double) n / sampleRate) : 0.0f;
    for (int b = 0; b < kBands; ++b)
    {
        const float v = finite_or_zero (exchange[16 + b]);
        // Never below what the gate reports now, so a level that falls slowly is shown as it is.
        meters[b] = std::max (v, std::max (0.0f, meters[b] - fall));
    }
}

bool Didadu_FX_Noise_Bleach_Analysis::histories_full() const
{
    for (int b = 0; b < kBands; ++b)
        if (history_count[b] < kHistory)
            return false;
    return true;
}

bool Didadu_FX_Noise_Bleach_Analysis::suggest (const bool* solos)
{
    if (pending == kNoRequest || ! histories_full())
        return false;

    bool anySolo = false;
    for (int b = 0; b < kBands; ++b)
        anySolo = anySolo || solos[b];

    for (int b = 0; b < kBands; ++b)
    {
        suggested[b] = -1.0f;
        if (anySolo && ! solos[b])
            continue;
        const float* h = history[kMeterHistory][b];
        float lo = h[0], hi = h[0];
        double sum = 0.0;
        for (int i = 0; i < kHistory; ++i)
        {
            lo = std::min (lo, h[i]);
            hi = std::max (hi, h[i]);
            sum += h[i];
        }
        const float mean = (float) (sum / kHistory);
        if (! (lo < hi) || ! (mean > kQuietMean))
            continue;
        switch (pending)
        {
            case kBleachRequest: suggested[b] = clamp_unit (kBleachWeight[b] * hi * kBleachScale); break;
            case kCleanRequest: suggested[b] = clamp_unit (kCleanWeight[b] * hi * kCleanScale); break;
            case kGateRequest: suggested[b] = clamp_unit (kGateWeight[b] * mean * kGateScale); break;
            case kNoRequest: break;
        }
    }
    answered = pending;
    pending = kNoRequest;
    return true;
}

void Didadu_FX_Noise_Bleach_Analysis::clear()
{
    for (int b = 0; b < kBands; ++b)
    {
        std::fill (std::begin (waveform[b]), std::end (waveform[b]), 0.0f);
        waveform_length[b] = 0;
        std::fill (std::begin (values[b]), std::end (values[b]), 0.0f);
        for (auto& h : history)
            std::fill (std::begin (h[b]), std::end (h[b]), 0.0f);
        history_next[b] = 0;
        history_count[b] = 0;
        meters[b] = 0.0f;
    }
    empty = true;
}

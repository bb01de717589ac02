/*
 * Both units turn limits given in milliseconds or hertz into rate-dependent values at
 * construction, while their block calls leave the audio unchanged and advance the on/off fade. The
 * derived values read sample_rate, so they must be computed again if it changes.
 */
#include "effects/Didadu_FX_FlangerPhaser.h"

#include "effects/UnitAllocation.h"

Didadu_FX_Flanger::Didadu_FX_Flanger (double sampleRate, float shortestMs, float longestMs)
    : sample_rate (sampleRate), shortest_ms (shortestMs), longest_ms (longestMs),
      line_left (kLineSize, 0.0f), line_right (kLineSize, 0.0f)
{
    compute_delays();
}

void Didadu_FX_Flanger::compute_delays()
{
    // A delay of 5 ms at 48000 Hz gives 5 x 0.001 x 48000 = 240 samples.
    shortest_samples = shortest_ms * 0.001f * (float) sample_rate;
    longest_samples = longest_ms * 0.001f * (float) sample_rate;
    range_samples = longest_samples - shortest_samples;
}

void Didadu_FX_Flanger::filter (float*, float*, const float*, int, const float*, int, const float*, int, const float*, int,
                                float, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

Didadu_FX_Phaser::Didadu_FX_Phaser (double sampleRate, float lowestHz, float highestHz)
    : sample_rate (sampleRate < 2000.0 ? 44100.0 : sampleRate), period ((float) (1.0 / sample_rate)),
      lowest_hz (lowestHz), highest_hz (highestHz)
{
    compute_sweep();
}

void Didadu_FX_Phaser::compute_sweep()
{
    // Limits become fractions of half the rate: 441 Hz at 44100 gives 441 / 22050 = 0.02.
    const float half = (float) (sample_rate * 0.5);
    low = lowest_hz / half;
    high = highest_hz / half;
}

void Didadu_FX_Phaser::filter (float*, float*, const float*, int, const float*, int, const float*, int, const float*, int,
                               float gain, bool on, int n)
{
    output_gain = gain;
    unit_follow_on_switch (on_off_level, on, n);
}

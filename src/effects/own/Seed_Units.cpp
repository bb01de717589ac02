/*
 * Sets up state objects for two slots that make no sound of their own. The voice derives its
 * timing constants from the sample rate, then builds four freeze units that share its one host and
 * 64-sample block length. Its block call has an empty body, so left and right leave exactly as
 * they came in.
 */
#include "effects/own/Seed_Units.h"

#include <algorithm>

Seed_FX::Seed_FX (double sampleRate) : sample_rate (sampleRate)
{
}

Seed_VOICE::Seed_VOICE (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate),
      inverse_rate (1.0 / sampleRate),
      rate_scale ((float) (1.0 / sampleRate) * 44100.0f),
      curve_table (curves)
{
    // 0.015f is slightly below 0.015 and the cast truncates, so 48000 Hz gives 719 samples, not
    // 720.
    window_length = (int) (sampleRate * (double) 0.015f);
    // A rate too low for one whole sample leaves the inverse at 0 instead of dividing by zero.
    window_inverse = window_length > 0 ? 1.0 / window_length : 0.0;
    random.setSeedRandomly();
    for (auto& v : work)
        v.assign (1024, 0.0f);
    std::fill (last_sent, last_sent + 14, -1.0f);
    for (auto& unit : freezes)
    {
        // The host is declared before the units, so it is built before them and destroyed after
        // them.
        unit.reset (new vad::pi::sfreeze::SpectralFreeze (host));
        int latency = 0;
        unit->reset (sampleRate, block_length, latency);
    }
}

void Seed_VOICE::filter (float*, float*, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, float, float, float, float, float, bool, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int,
                          const float*, int, const float*, int, const float*, int, const float*, int, float,
                          const float*, int, int, int)
{
    // No source buffer is ever filled and no unit reports a frequency: nothing to play.
}

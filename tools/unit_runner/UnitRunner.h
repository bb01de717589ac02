#pragma once

// Runs a library unit the way its wrapper does (2 inputs, 2 distinct outputs, blocks of 64 by
// default, parameter events in the first block, flush-to-zero and denormals-are-zero as in the
// plug-in's audio callback) and measures what comes out: level, DC, gain and phase at a
// frequency, harmonic and other energy, latency of an impulse, subnormal samples. Used by the
// unit probe, the unit tests and the benchmarks; it knows only the unit interfaces.

#include "dsp/piapi/PluginInterface.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel_probe
{

/// Flush-to-zero and denormals-are-zero for the scope's lifetime (the previous mode comes back).
class ScopedFlushToZero
{
public:
    ScopedFlushToZero();
    ~ScopedFlushToZero();
    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned int _previous;
};

/// A stereo signal.
struct Stereo
{
    std::vector<float> ch[2];
    int size() const { return (int) ch[0].size(); }
};

/// Test signals of `n` samples, the same on both channels.
Stereo make_impulse (int n, int position = 0, float amplitude = 1.0f);
Stereo make_sine (int n, double rate, double freq, double amplitude);
Stereo make_noise (int n, double rms, uint32_t seed = 12345);
Stereo make_dc (int n, double value);

/// What to run.
struct RunSettings
{
    double rate = 44100.0;                    ///< sample rate of the reset
    int block = 64;                           ///< samples per process call (at least 1)
    int max_block = 64;                       ///< largest block given to the reset
    std::vector<std::pair<int, float>> param; ///< (index, normalised value) sent in the first block
};

/// The outputs and the latency the unit reported at its reset.
struct RunResult
{
    Stereo out;
    int latency = 0;
};

/// Resets the unit with the settings and runs the whole input through it.
RunResult run_unit (vad::piapi::PluginInterface& unit, const Stereo& in, const RunSettings& settings);

/// Levels of a channel.
struct Level
{
    double rms_db = -999.0;  ///< 20 log10 of the RMS (-999 for silence)
    double peak = 0.0;       ///< largest magnitude
    double dc = 0.0;         ///< mean
    int subnormals = 0;      ///< subnormal samples
    int non_finite = 0;      ///< NaN or infinite samples
};
Level measure_level (const std::vector<float>& x, int from = 0);

/// Amplitude and phase (radians) of the component at `freq` over x[from..], by a Hann-windowed
/// correlation (a whole number of periods is not needed).
struct Tone
{
    double amplitude = 0.0;
    double phase = 0.0;
};
Tone measure_tone (const std::vector<float>& x, double rate, double freq, int from = 0);

/// Energy at the harmonics 2..count of f0 and of everything else that is neither the fundamental
/// nor those harmonics, each in dB relative to the fundamental's energy.
struct Harmonics
{
    double fundamental_db = -999.0; ///< the fundamental's level, dB of amplitude
    double harmonic_db = -999.0;    ///< harmonics 2..count relative to the fundamental
    double other_db = -999.0;       ///< the rest relative to the fundamental
};
Harmonics measure_harmonics (const std::vector<float>& x, double rate, double f0, int count = 10, int from = 0);

/// Index of the largest magnitude (the arrival of an impulse), -1 for silence.
int find_peak (const std::vector<float>& x);

/// Power (mean square) of x[from..] above `cutoff` Hz, from its DFT over a power-of-two length.
double band_energy_above (const std::vector<float>& x, double rate, double cutoff, int from = 0);

/// A readable number ("-inf" for -999 and below).
std::string format_db (double db);

} // namespace ostrel_probe

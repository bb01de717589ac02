/*
 * Generates deterministic test signals, drives an audio unit with them block by block, and reduces
 * the output to numbers. A signal from one of the make functions goes into run_unit, and a channel
 * of its result then goes to the measuring functions, which share no state and can be called in
 * any order. Tone and harmonic readings both rest on one windowed correlation, while the band
 * energy uses its own FFT. Decibel results use -999 as the floor for "no signal", which format_db
 * prints as "-inf".
 */
#include "UnitRunner.h"

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/ProcInfo.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace ostrel_probe
{

namespace runner_detail
{
constexpr double kTwoPi = 6.283185307179586476925;

// Hann weights and their sum for a window of n.
double hann (int i, int n)
{
    // The half-sample offset keeps the weights symmetric and above zero at both ends, so even n =
    // 2 gives 0.5 and 0.5 rather than an empty window.
    return 0.5 - 0.5 * std::cos (kTwoPi * (i + 0.5) / n);
}

// Single-frequency DFT of x[from..]. The magnitude of the result is the amplitude of the
// component, not half of it or its RMS.
std::complex<double> correlate (const std::vector<float>& x, double rate, double freq, int from)
{
    const int n = (int) x.size() - from;
    std::complex<double> acc (0.0, 0.0);
    double wsum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = hann (i, n);
        // Phase counts from sample 0 of x, not from `from`, so skipping a settling time does not
        // shift the measured phase.
        const double ph = kTwoPi * freq * (double) (i + from) / rate;
        acc += w * (double) x[(size_t) (i + from)] * std::complex<double> (std::cos (ph), -std::sin (ph));
        wsum += w;
    }
    // A real sine of amplitude A splits into A/2 at +freq and A/2 at -freq; the factor 2 restores
    // A, and dividing by wsum removes the window's gain. An empty range leaves wsum at 0 and
    // returns zero.
    return wsum > 0.0 ? acc * (2.0 / wsum) : acc;
}

double db_of (double v)
{
    return v > 0.0 ? 20.0 * std::log10 (v) : -999.0;
}
} // namespace runner_detail

ScopedFlushToZero::ScopedFlushToZero() : _previous (_mm_getcsr())
{
    // Bit 15 flushes results to zero, bit 6 reads denormal operands as zero.
    _mm_setcsr (_previous | 0x8040u);
}

ScopedFlushToZero::~ScopedFlushToZero()
{
    // Puts back the whole control register, including rounding and exception bits, so scopes must
    // end in reverse order of creation on the same thread.
    _mm_setcsr (_previous);
}

// A position outside 0..n-1 gives plain silence, and a negative n gives empty channels.
Stereo make_impulse (int n, int position, float amplitude)
{
    Stereo s;
    for (auto& c : s.ch)
    {
        c.assign ((size_t) std::max (0, n), 0.0f);
        if (position >= 0 && position < n)
            c[(size_t) position] = amplitude;
    }
    return s;
}

Stereo make_sine (int n, double rate, double freq, double amplitude)
{
    Stereo s;
    s.ch[0].resize ((size_t) std::max (0, n));
    for (int i = 0; i < n; ++i)
        s.ch[0][(size_t) i] = (float) (amplitude * std::sin (runner_detail::kTwoPi * freq * i / rate));
    s.ch[1] = s.ch[0];
    return s;
}

Stereo make_noise (int n, double rms, uint32_t seed)
{
    Stereo s;
    // The generator state runs on from the first channel into the second, so the two channels get
    // different sequences, repeatable for a given seed. Seeds 0 and 1 give the same noise.
    uint32_t state = seed != 0 ? seed : 1u;
    // Uniform in -1..1 has an RMS of 1 / sqrt(3).
    const double scale = rms * std::sqrt (3.0);
    for (auto& c : s.ch)
    {
        c.resize ((size_t) std::max (0, n));
        for (auto& v : c)
        {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits give 0..16777215, mapped to -1 up to just below 1. With rms = 0.1
            // the peaks stay within about 0.173.
            v = (float) (scale * ((double) (state >> 8) / 8388608.0 - 1.0));
        }
    }
    return s;
}

Stereo make_dc (int n, double value)
{
    Stereo s;
    for (auto& c : s.ch)
        c.assign ((size_t) std::max (0, n), (float) value);
    return s;
}

// The length comes from channel 0, so channel 1 of the input must be at least as long.
RunResult run_unit (vad::piapi::PluginInterface& unit, const Stereo& in, const RunSettings& settings)
{
    const ScopedFlushToZero ftz;
    RunResult result;
    const int block = std::max (1, settings.block);
    unit.reset (settings.rate, std::max (settings.max_block, 1), result.latency);
    const int n = in.size();
    for (auto& c : result.out.ch)
        c.assign ((size_t) n, 0.0f);

    std::vector<vad::piapi::EventTs> events;
    for (const auto& p : settings.param)
        events.push_back (vad::piapi::EventTs::make_param (0, p.first, p.second));
    // Pointers are taken only once `events` is complete, since a push_back that reallocates would
    // leave earlier ones dangling.
    std::vector<const vad::piapi::EventTs*> event_ptrs;
    for (const auto& e : events)
        event_ptrs.push_back (&e);

    // Distinct input and output buffers of one block, as the wrappers hand them.
    std::vector<float> in_buf[2], out_buf[2];
    for (int c = 0; c < 2; ++c)
    {
        in_buf[c].assign ((size_t) block, 0.0f);
        out_buf[c].assign ((size_t) block, 0.0f);
    }
    bool first = true;
    // With n = 150 and block = 64 the calls carry 64, 64 and 22 samples. The `first` condition
    // forces one call of zero samples for an empty input, so the parameter events are still
    // delivered.
    for (int pos = 0; pos < n || first; pos += block)
    {
        const int len = std::max (0, std::min (block, n - pos));
        for (int c = 0; c < 2; ++c)
            std::copy (in.ch[c].begin() + pos, in.ch[c].begin() + pos + len, in_buf[c].begin());
        const float* in_arr[2] = { in_buf[0].data(), in_buf[1].data() };
        float* out_arr[2] = { out_buf[0].data(), out_buf[1].data() };
        vad::piapi::ProcInfo proc;
        proc.in_buf_arr = in_arr;
        proc.out_buf_arr = out_arr;
        proc.nbr_in_chn = 2;
        proc.nbr_out_chn = 2;
        proc.nbr_spl = len;
        proc.evt_arr = first ? event_ptrs.data() : nullptr;
        proc.nbr_evt = first ? (int) event_ptrs.size() : 0;
        unit.process_block (proc);
        for (int c = 0; c < 2; ++c)
            std::copy (out_buf[c].begin(), out_buf[c].begin() + len, result.out.ch[c].begin() + pos);
        first = false;
        if (len == 0)
            break;
    }
    return result;
}

Level measure_level (const std::vector<float>& x, int from)
{
    Level l;
    double sum = 0.0, sq = 0.0;
    int count = 0;
    for (size_t i = (size_t) std::max (0, from); i < x.size(); ++i)
    {
        const float v = x[i];
        // One NaN or infinity would spoil every sum, so such samples are counted and left out of
        // the averages: {1, NaN, 0, -1} gives dc 0 and an RMS over 3 samples, about -1.76 dB.
        if (! std::isfinite (v))
        {
            ++l.non_finite;
            continue;
        }
        if (std::fpclassify (v) == FP_SUBNORMAL)
            ++l.subnormals;
        sum += v;
        sq += (double) v * v;
        l.peak = std::max (l.peak, (double) std::fabs (v));
        ++count;
    }
    if (count > 0)
    {
        l.dc = sum / count;
        l.rms_db = runner_detail::db_of (std::sqrt (sq / count));
    }
    return l;
}

Tone measure_tone (const std::vector<float>& x, double rate, double freq, int from)
{
    Tone t;
    // Fewer than two samples leave amplitude and phase at 0.
    if ((int) x.size() - from < 2)
        return t;
    const auto c = runner_detail::correlate (x, rate, freq, from);
    // The phase below is not wrapped: it lies between -pi/2 and 3pi/2, so compare two phases
    // modulo 2 pi.
    t.amplitude = std::abs (c);
    // The correlation is against exp(-j w t): a sine of phase p gives the angle p - pi/2.
    t.phase = std::arg (c) + runner_detail::kTwoPi / 4.0;
    return t;
}

Harmonics measure_harmonics (const std::vector<float>& x, double rate, double f0, int count, int from)
{
    Harmonics h;
    const int n = (int) x.size() - from;
    if (n < 2)
        return h;
    const double a1 = std::abs (runner_detail::correlate (x, rate, f0, from));
    double harm = 0.0;
    // Harmonics at or above half the sample rate are skipped, as they would alias: f0 = 5000 at
    // 44100 stops at k = 4 (20000 Hz).
    for (int k = 2; k <= count && k * f0 < 0.5 * rate; ++k)
    {
        const double a = std::abs (runner_detail::correlate (x, rate, k * f0, from));
        // A sine of amplitude a has mean power a * a / 2, which makes it comparable with the mean
        // square in `total`.
        harm += 0.5 * a * a;
    }
    double total = 0.0;
    for (int i = from; i < (int) x.size(); ++i)
        total += (double) x[(size_t) i] * x[(size_t) i];
    total /= n;
    const double fund = 0.5 * a1 * a1;
    h.fundamental_db = runner_detail::db_of (a1);
    // Ratios of powers take 10 log10: a fundamental of 1 with a second harmonic of 0.1 gives 0.005
    // / 0.5, or -20 dB. Without a fundamental both ratios stay at -999.
    if (fund > 0.0)
    {
        h.harmonic_db = harm > 0.0 ? 10.0 * std::log10 (harm / fund) : -999.0;
        // `total` is unwindowed and includes DC, so an offset counts as other energy. The
        // amplitudes are windowed estimates whose sum can slightly exceed `total`, hence the clamp
        // before the logarithm.
        const double other = std::max (0.0, total - fund - harm);
        h.other_db = other > 0.0 ? 10.0 * std::log10 (other / fund) : -999.0;
    }
    return h;
}

// The strict comparison returns the first of equal peaks, and NaN samples never win.
int find_peak (const std::vector<float>& x)
{
    int best = -1;
    float best_v = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs (x[i]) > best_v)
        {
            best_v = std::fabs (x[i]);
            best = (int) i;
        }
    return best;
}

double band_energy_above (const std::vector<float>& x, double rate, double cutoff, int from)
{
    // Takes the largest power of two that fits, so 1000 available samples use 512 and the rest are
    // ignored.
    int n = 1;
    while (n * 2 <= (int) x.size() - from)
        n *= 2;
    if (n < 2)
        return 0.0;
    // Plain radix-2 FFT of the first n samples from `from`.
    std::vector<std::complex<double>> a ((size_t) n);
    for (int i = 0; i < n; ++i)
        a[(size_t) i] = x[(size_t) (from + i)];
    // Bit-reversal reordering needed by the in-place butterflies: j counts with its bits mirrored,
    // so for n = 8 it runs 4, 2, 6 and so on. Testing i < j swaps each pair once; swapping twice
    // would undo it.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[(size_t) i], a[(size_t) j]);
    }
    // Each pass joins pairs of transforms of len / 2 into one of len, with w stepping through the
    // roots of unity.
    for (int len = 2; len <= n; len <<= 1)
    {
        const double ang = -runner_detail::kTwoPi / len;
        const std::complex<double> wl (std::cos (ang), std::sin (ang));
        for (int i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (int k = 0; k < len / 2; ++k)
            {
                const auto u = a[(size_t) (i + k)];
                const auto v = a[(size_t) (i + k + len / 2)] * w;
                a[(size_t) (i + k)] = u + v;
                a[(size_t) (i + k + len / 2)] = u - v;
                w *= wl;
            }
        }
    }
    double e = 0.0;
    // DC and the half-rate bin are left out; the other bins count twice for their
    // negative-frequency mirrors. No window is applied, so a strong tone between bins leaks some
    // energy past the cutoff.
    for (int k = 1; k < n / 2; ++k)
        if ((double) k * rate / n >= cutoff)
            e += 2.0 * std::norm (a[(size_t) k]);
    // Dividing by n squared turns bin energy into mean square: a sine of amplitude 1 on a bin has
    // magnitude n / 2, giving 2 * (n * n / 4) / (n * n) = 0.5.
    return e / ((double) n * n);
}

std::string format_db (double db)
{
    if (db <= -999.0)
        return "-inf";
    char buf[32];
    std::snprintf (buf, sizeof (buf), "%.2f", db);
    return buf;
}

} // namespace ostrel_probe

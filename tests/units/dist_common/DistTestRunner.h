#pragma once

// The distortion units' tests: the library units' runner (LibraryUnitRunner.h) and the
// measurements these tests share: a filter's complex response from its coefficients, group
// delay from an impulse response, descriptor rows.

#include "dsp/iir/Biquad.h"
#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginDescInterface.h"
#include "../LibraryUnitRunner.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace dist_test_runner
{
constexpr double pi = unit_runner::kPi;

// The block runner and the signals of every library unit's tests.
using unit_runner::run;
using unit_runner::run_block;
using unit_runner::sine;
using unit_runner::Stereo;

/// A parameter event with a natural value, converted by the unit's own descriptor.
inline vad::piapi::EventTs param_nat(const vad::piapi::PluginDescInterface& desc, int index, double nat)
{
    const double nrm = desc.get_param_info(vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm(nat);
    return vad::piapi::EventTs::make_param(0, index, float(nrm));
}

/// Uniform noise in -amp..amp, different per channel.
inline Stereo noise(size_t n, double amp, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1, 1);
    Stereo s(n);
    for (size_t i = 0; i < n; ++i)
    {
        s.l[i] = float(amp) * ud(rng);
        s.r[i] = float(amp) * ud(rng);
    }
    return s;
}

/// Response of a biquad from its coefficients at w radians per sample.
inline std::complex<double> biquad_response(const vad::dsp::iir::Biquad& b, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (double(b.b0) + double(b.b1) * z1 + double(b.b2) * z2) / (1.0 + double(b.a1) * z1 + double(b.a2) * z2);
}

/// Group delay (samples) of a response function at w: minus the derivative of its phase.
inline double group_delay_of(const std::function<std::complex<double>(double)>& h, double w)
{
    const double dw = 1e-5;
    const double p1 = std::arg(h(w + dw) / h(w - dw));
    return -p1 / (2 * dw);
}

/// Group delay at w of an impulse response: Re(sum n h[n] e^-jwn / sum h[n] e^-jwn).
inline double group_delay_impulse(const std::vector<float>& h, double w)
{
    std::complex<double> a, b;
    for (size_t n = 0; n < h.size(); ++n)
    {
        const std::complex<double> e = std::polar(1.0, -w * double(n));
        a += double(h[n]) * e;
        b += double(n) * double(h[n]) * e;
    }
    return std::real(b / a);
}

/// Complex response at `hz` of out against in over [from, to): ratio of single-bin DFTs.
inline std::complex<double> response_at(const std::vector<float>& in, const std::vector<float>& out, double hz,
                                        double rate, size_t from, size_t to)
{
    return unit_runner::response(in, out, hz, rate, from, to);
}

/// Group delay (samples) at `hz` of a unit measured with two sines `dhz` either side:
/// minus the phase difference over the angle difference. `make_out` runs a fresh unit on a
/// stereo input and returns its left output.
inline double measure_group_delay(const std::function<std::vector<float>(const Stereo&)>& make_out, double hz,
                                  double rate, double amp, double dhz = 5)
{
    const size_t n = size_t(rate * 2);
    std::complex<double> r[2];
    for (int k = 0; k < 2; ++k)
    {
        const double f = hz + (k == 0 ? -dhz : dhz);
        Stereo in(n);
        for (size_t i = 0; i < n; ++i)
            in.l[i] = in.r[i] = float(amp * std::sin(2.0 * pi * f * double(i) / rate));
        const std::vector<float> out = make_out(in);
        // The second second: a whole number of periods of both sines (5 Hz apart).
        r[k] = response_at(in.l, out, f, rate, n / 2, n);
    }
    const double dphi = std::arg(r[1] / r[0]);
    return -dphi / (2 * pi * 2 * dhz / rate);
}

/// Largest |x| of a signal, or infinity when a sample is not finite.
inline double peak_or_inf(const std::vector<float>& v)
{
    double p = 0;
    for (float x : v)
    {
        if (!std::isfinite(x))
            return INFINITY;
        p = std::max(p, double(std::fabs(x)));
    }
    return p;
}

/// A descriptor row of a parameter table: names, unit, range, category, default, ramp.
struct ParamRow
{
    int index;
    const char* names;
    const char* unit;
    double nat_min;
    double nat_max;
    int categ;
    double dflt;
    double ramp;
};

} // namespace dist_test_runner

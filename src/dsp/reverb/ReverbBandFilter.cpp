/*
 * Turns the two edge frequencies of a FilterSpec into its six coefficients by way of their
 * tangents and geometric mean. Both edges must lie strictly between 0 and fs / 2; their order
 * picks the response.
 */
#include "dsp/reverb/ReverbBandFilter.h"

#include <cmath>

namespace vad::dsp::spat::dattorro
{

void compute_filter_coef(FilterSpec &spec, double fs)
{
    const double pi = 3.14159265358979323846;
    const double t_lo = std::tan(pi * spec.f_lo / fs);
    const double t_hi = std::tan(pi * spec.f_hi / fs);
    const double w = std::sqrt(t_lo * t_hi);
    // a and b are reciprocal: t_hi = 4 t_lo gives a = 2 and b = 0.5, hence h = 1 and k = 2.5.
    const double a = w / t_lo;
    const double b = w / t_hi;
    const bool band_pass = (spec.f_hi >= spec.f_lo);
    const double c0 = band_pass ? 0 : a * b;
    const double p = band_pass ? a : 2 * a;
    const double q = band_pass ? 0 : 1;
    const double h = 1 / std::sqrt(a * b);
    const double k = (a + b) * h;
    const double theta = std::atan(w) * h;

    const float s1 = std::sin(float(theta));
    const float s2 = std::sin(float(2 * theta));
    const float r = float(k) * s2;
    const float t = 1 / (2 + r);
    const float u = 2 * s1 * s1;
    spec.g0 = s2 * t;
    spec.g1 = -(u + r) * t;
    spec.g2 = u * t;
    spec.m0 = float(c0);
    // The band-pass leaves only m1, equal to a; otherwise m0 is 1, m1 is a - b and m2 is 0, up to
    // rounding.
    spec.m1 = float(h * p - k * c0);
    spec.m2 = float(q - c0);
}

} // namespace vad::dsp::spat::dattorro

// Measurements shared by the ladder filter tests: spectra of impulse responses in double
// precision and the linear model of the ladder.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace ladder_measure
{

constexpr double PI = 3.14159265358979323846;

using Cplx = std::complex<double>;

// Spectrum of h at normalised frequency f_norm (cycles per sample).
inline Cplx spectrum_at(const std::vector<float> &h, double f_norm)
{
    const double w = 2 * PI * f_norm;
    Cplx acc = 0;
    // Rotating phasor refreshed every 1024 samples to keep its magnitude exact.
    Cplx rot(std::cos(w), -std::sin(w));
    Cplx ph = 1;
    for (size_t n = 0; n < h.size(); ++n)
    {
        if ((n & 1023) == 0)
        {
            ph = std::polar(1.0, -w * double(n));
        }
        acc += double(h[n]) * ph;
        ph *= rot;
    }
    return acc;
}

// Group delay of h in samples at normalised frequency f_norm: Re(DFT(n h) / DFT(h)).
inline double group_delay_at(const std::vector<float> &h, double f_norm)
{
    const double w = 2 * PI * f_norm;
    Cplx a = 0, b = 0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        const Cplx ph = std::polar(1.0, -w * double(n));
        a += double(n) * double(h[n]) * ph;
        b += double(h[n]) * ph;
    }
    return (a / b).real();
}

inline double db(double x) { return 20 * std::log10(x); }

// Linear model of the ladder in double precision: tap_i = -M H1^i / (1 + k H1^4) x.
struct LadderModel
{
    double k = 0;   // feedback gain
    double m = 1;   // gain compensation multiplier
    double g = 0;   // warped stage coefficient

    LadderModel(double fs, double fc, double reso, double gcomp)
    {
        const double fdbk_max = double(4.0000005f);
        k = reso * fdbk_max;
        const double r = std::pow(k, 0.25);
        const double freq_corr = std::sqrt((r - std::sqrt(2.0)) * r + 1);
        g = std::tan(PI * fc / fs) / freq_corr;
        m = 1 + std::fmin(fdbk_max, k) * gcomp;
    }
    // One stage H1 = G (1 + z^-1) / (1 + b1 z^-1) at normalised frequency f_norm.
    Cplx stage(double f_norm) const
    {
        const Cplx zi = std::polar(1.0, -2 * PI * f_norm);
        const double gg = g / (1 + g);
        const double b1 = (g - 1) / (g + 1);
        return gg * (1.0 + zi) / (1.0 + b1 * zi);
    }
    // Response of the mix sum w_i tap_i.
    Cplx mix(const float w[5], double f_norm) const
    {
        const Cplx h1 = stage(f_norm);
        Cplx num = 0, p = 1;
        for (int i = 0; i < 5; ++i)
        {
            num += double(w[i]) * p;
            p *= h1;
        }
        const Cplx h4 = std::pow(h1, 4);
        return -m * num / (1.0 + k * h4);
    }
    // Low-pass output tap4.
    Cplx lp4(double f_norm) const
    {
        const Cplx h4 = std::pow(stage(f_norm), 4);
        return -m * h4 / (1.0 + k * h4);
    }
};

} // namespace ladder_measure

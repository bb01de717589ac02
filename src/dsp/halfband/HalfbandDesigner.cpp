/*
 * Computes half-band all-pass coefficients in closed form, without iterative optimisation. The
 * transition bandwidth fixes an elliptic modulus and its nome q once; each coefficient then comes
 * from a ratio of two theta series in q, evaluated at its own angle.
 */
#include "dsp/halfband/HalfbandDesigner.h"

#include <cmath>

namespace halfband
{

namespace
{

constexpr double PI = 3.14159265358979323846;

// q^n by repeated squaring.
double ipow(double q, long n)
{
    double r = 1;
    double b = q;
    // Takes one bit of n per turn: n = 5 multiplies in q, then q^4. n = 0 returns 1, which the
    // first numerator term needs.
    while (n > 0)
    {
        if (n & 1)
        {
            r *= b;
        }
        b *= b;
        n >>= 1;
    }
    return r;
}

double compute_coef(int index, double k, double q, int order)
{
    const int c = index + 1;
    // Numerator series of the theta functions.
    double num = 0;
    for (long m = 0;; ++m)
    {
        const double sign = (m & 1) ? -1.0 : 1.0;
        const double term = sign * ipow(q, m * (m + 1)) * std::sin(double((2 * m + 1) * c) * PI / order);
        num += term;
        if (std::fabs(term) <= 1e-100)
        {
            break;
        }
    }
    // Half the theta function's leading 1, since the factor 2 of both series is cancelled.
    double den = 0.5;
    for (long m = 1;; ++m)
    {
        const double sign = (m & 1) ? -1.0 : 1.0;
        const double term = sign * ipow(q, m * m) * std::cos(double(2 * m * c) * PI / order);
        den += term;
        if (std::fabs(term) <= 1e-100)
        {
            break;
        }
    }
    const double w = std::pow(q, 0.25) * num / den;
    const double v = w * w;
    const double x = std::sqrt((1 - v / k) * (1 - v * k)) / (1 + v);
    // Maps x from (0, 1) to (0, 1); v near 0 gives a coefficient near 0.
    return (1 - x) / (1 + x);
}

} // namespace

void HalfbandDesigner::compute_coefs_spec_order_tbw(double coef_arr[], int nbr_coefs, double transition)
{
    // Elliptic modulus from the transition band, its complement, and Jacobi's nome.
    const double t = std::tan((1 - 2 * transition) * PI / 4);
    // Requires 0 < k < 1: a transition of 0.25 gives t = 0.414, k = 0.172.
    const double k = t * t;
    const double kp = std::pow(1 - k * k, 0.25);
    const double e = (1 - kp) / (2 * (1 + kp));
    const double e4 = e * e * e * e;
    const double q = e * (1 + e4 * (2 + e4 * (15 + 150 * e4)));
    // Three coefficients give order 7 and angles pi/7 to 3 pi/7, all below pi/2.
    const int order = 2 * nbr_coefs + 1;
    for (int i = 0; i < nbr_coefs; ++i)
    {
        coef_arr[i] = compute_coef(i, k, q, order);
    }
}

} // namespace halfband

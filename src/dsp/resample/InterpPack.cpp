#include "dsp/resample/InterpPack.h"

#include <cmath>

namespace rskit
{

namespace
{

// Blackman-windowed sinc of cutoff fc (cycles per sample) over nbr_taps samples, sampled
// 64 times per sample with the centre at index nbr_taps * 32; each phase (every 64th value)
// is then scaled to sum to 1 so that a constant passes unchanged at any fractional position.
template <int NBR_TAPS>
std::array<double, NBR_TAPS * 64> make_impulse(double fc)
{
    constexpr int len = NBR_TAPS * 64;
    constexpr double pi = 3.14159265358979323846;
    std::array<double, len> h{};
    for (int k = 0; k < len; ++k)
    {
        const double x = 2 * fc * double(k - len / 2) / 64;
        const double sinc = (x == 0) ? 1.0 : std::sin(pi * x) / (pi * x);
        const double w = 0.42 - 0.5 * std::cos(2 * pi * k / len) + 0.08 * std::cos(4 * pi * k / len);
        h[size_t(k)] = 2 * fc * sinc * w;
    }
    for (int q = 0; q < 64; ++q)
    {
        double sum = 0;
        for (int t = 0; t < NBR_TAPS; ++t)
        {
            sum += h[size_t(t * 64 + q)];
        }
        for (int t = 0; t < NBR_TAPS; ++t)
        {
            h[size_t(t * 64 + q)] /= sum;
        }
    }
    return h;
}

} // namespace

const std::array<double, InterpFlt<1>::IMP_LEN> &InterpPack::use_fir_1x_coef_arr()
{
    static const auto table = make_impulse<InterpFlt<1>::NBR_TAPS>(CUTOFF_1X);
    return table;
}

const std::array<double, InterpFlt<2>::IMP_LEN> &InterpPack::use_fir_2x_coef_arr()
{
    static const auto table = make_impulse<InterpFlt<2>::NBR_TAPS>(CUTOFF_2X);
    return table;
}

InterpPack::InterpPack()
{
    _interp_1x.set_impulse(use_fir_1x_coef_arr().data());
    _interp_2x.set_impulse(use_fir_2x_coef_arr().data());
}

} // namespace rskit

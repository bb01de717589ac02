/*
 * Derives a repeatable tap pattern from the seed: hashed gaps are summed and scaled into
 * positions, and each position sets the envelope of a hashed gain. The sample rate must be set
 * before generate_taps; later changes leave existing taps as they are.
 */
#include "dsp/reverb/EarlyRef.h"

#include <algorithm>
#include <cmath>

namespace vad::dsp::spat
{

namespace
{

// 32-bit integer hash (xor-shift and multiply).
uint32_t hash32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

constexpr double INV_2_32 = 1.0 / 4294967296.0;

} // namespace

template <typename T>
void EarlyRef<T>::generate_taps(unsigned seed, int nbr_taps, float duration_s, float end_level, float)
{
    // The tap arrays hold 64 entries; larger requests are cut there.
    const int n = std::min(nbr_taps, MAX_NBR_TAPS);
    _nbr_taps = std::max(n, 0);
    if (n < 1)
    {
        return;
    }
    std::array<double, MAX_NBR_TAPS> spc{};
    double sum = 0;
    for (int i = 0; i < n; ++i)
    {
        // Gaps run from 0.1 to about 1.1 before scaling, so each is positive and sum can be
        // divided by.
        spc[size_t(i)] = double(hash32(seed + 4321u * unsigned(i))) * INV_2_32 + 0.1;
        sum += spc[size_t(i)];
    }
    const double scale = double(duration_s) * _sample_freq / sum;
    double cum = 0;
    for (int i = 0; i < n; ++i)
    {
        cum += spc[size_t(i)];
        _pos[size_t(i)] = int(std::lround(float(scale * cum)));
    }
    // The envelope reaches end_level, which must be above 0, at the last tap. The 1e-9 keeps the
    // division finite when that tap rounds to position 0.
    const double lambda = std::log(double(end_level)) / (double(_pos[size_t(n - 1)]) + 1e-9);
    // 64 taps give 1 / 2, 16 taps 1 / 1.5.
    const double norm = 1 / (std::sqrt(double(n) / 64) + 1);
    for (int i = 0; i < n; ++i)
    {
        const double r = double(hash32(seed + 276544u + 4321u * unsigned(i))) * INV_2_32;
        _gain[size_t(i)] = T((2 * r - 1) * norm * std::exp(lambda * _pos[size_t(i)]));
    }
}

template class EarlyRef<float>;

} // namespace vad::dsp::spat

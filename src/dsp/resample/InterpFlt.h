// Polyphase FIR interpolator: 64 phases of a symmetric low-pass, each tap stored with its
// difference to the next phase so that any fractional position blends the two nearest phases.
#pragma once

#include <xmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace rskit
{

// OVRSPL 1: 24 taps for output at the level's rate; OVRSPL 2: 12 taps for twice the rate.
template <int OVRSPL>
class InterpFlt
{
public:
    // Number of taps.
    static constexpr int NBR_TAPS = 24 / OVRSPL;
    // Number of phases per sample.
    static constexpr int NBR_PHASES = 64;
    // Length of the source impulse (taps x phases).
    static constexpr int IMP_LEN = NBR_TAPS * NBR_PHASES;
    // Taps read x[i - NBR_TAPS / 2 + 1] .. x[i + NBR_TAPS / 2] around position i.
    static constexpr int HALF = NBR_TAPS / 2;

    virtual ~InterpFlt() = default;

    // Converts the oversampled impulse (IMP_LEN values, centre at IMP_LEN / 2) to the phase
    // table in single precision.
    void set_impulse(const double *imp_ptr)
    {
        for (int q = 0; q < NBR_PHASES; ++q)
        {
            for (int t = 0; t < NBR_TAPS; ++t)
            {
                const int k = t * NBR_PHASES + q;
                const double cur = imp_ptr[k];
                const double nxt = (k + 1 < IMP_LEN) ? imp_ptr[k + 1] : 0.0; // the edge is 0
                // Stored in the order of the samples they weigh (tap t weighs x[HALF - t]).
                _coef[std::size_t(q)][std::size_t(NBR_TAPS - 1 - t)] = float(cur);
                _dif[std::size_t(q)][std::size_t(NBR_TAPS - 1 - t)] = float(nxt - cur);
            }
        }
    }
    // Value at data_ptr[0] + frac / 2^32 samples; reads HALF - 1 samples before and HALF after.
    float interpolate(const float *data_ptr, uint32_t frac) const
    {
        const int q = int(frac >> 26);
        const __m128 b = _mm_set1_ps(float(frac & 0x3FFFFFFu) * (1.0f / 67108864.0f));
        const float *c = _coef[std::size_t(q)].data();
        const float *d = _dif[std::size_t(q)].data();
        const float *x = data_ptr - (HALF - 1);
        __m128 acc = _mm_setzero_ps();
        for (int k = 0; k < NBR_TAPS; k += 4)
        {
            const __m128 w = _mm_add_ps(_mm_load_ps(c + k), _mm_mul_ps(b, _mm_load_ps(d + k)));
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(x + k), w));
        }
        acc = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
        acc = _mm_add_ss(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(acc);
    }
    // Coefficient of tap t in phase q, and its difference to phase q + 1.
    float get_coef(int q, int t) const { return _coef[std::size_t(q)][std::size_t(NBR_TAPS - 1 - t)]; }
    float get_dif(int q, int t) const { return _dif[std::size_t(q)][std::size_t(NBR_TAPS - 1 - t)]; }

private:
    static_assert(NBR_TAPS % 4 == 0, "taps run four at a time");

    alignas(16) std::array<std::array<float, NBR_TAPS>, NBR_PHASES> _coef{};
    alignas(16) std::array<std::array<float, NBR_TAPS>, NBR_PHASES> _dif{};
};

} // namespace rskit

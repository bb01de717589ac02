// Polyphase FIR interpolator: 64 phases of a symmetric low-pass, each tap stored with its
// difference to the next phase so that any fractional position blends the two nearest phases.
#pragma once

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
                _table[std::size_t(q)][std::size_t(t)] = {float(cur), float(nxt - cur)};
            }
        }
    }
    // Value at data_ptr[0] + frac / 2^32 samples; reads HALF - 1 samples before and HALF after.
    float interpolate(const float *data_ptr, uint32_t frac) const
    {
        const int q = int(frac >> 26);
        const float b = float(frac & 0x3FFFFFFu) * (1.0f / 67108864.0f);
        const auto &ph = _table[std::size_t(q)];
        const float *x = data_ptr + HALF;
        float acc = 0;
        for (int t = 0; t < NBR_TAPS; ++t)
        {
            acc += x[-t] * (ph[std::size_t(t)].coef + b * ph[std::size_t(t)].dif);
        }
        return acc;
    }
    // Coefficient of tap t in phase q, and its difference to phase q + 1.
    float get_coef(int q, int t) const { return _table[std::size_t(q)][std::size_t(t)].coef; }
    float get_dif(int q, int t) const { return _table[std::size_t(q)][std::size_t(t)].dif; }

private:
    struct Tap
    {
        float coef;
        float dif;
    };
    std::array<std::array<Tap, NBR_TAPS>, NBR_PHASES> _table{};
};

} // namespace rskit

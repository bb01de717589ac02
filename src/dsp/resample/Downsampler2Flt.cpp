#include "dsp/resample/Downsampler2Flt.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace rskit
{

const double Downsampler2Flt::COEF_ARR[NBR_COEFS] = {
    0.0457280986, 0.168088004, 0.332500994, 0.504486024, 0.663201988, 0.803780973, 0.933856010,
};

namespace
{

// Stage k: y = c (x - y_prev) + x_prev, with mem[k] = x_prev and mem[k + 1] = y_prev.
template <int N>
inline float run_chain(const float (&coef)[N], float (&mem)[N + 1], float x)
{
    for (int k = 0; k < N; ++k)
    {
        const float y = coef[k] * (x - mem[k + 1]) + mem[k];
        mem[k] = x;
        x = y;
    }
    mem[N] = x;
    return x;
}

} // namespace

void Downsampler2Flt::set_coefs(const double coef_ptr[NBR_COEFS])
{
    for (int k = 0; k < NBR_ODD; ++k)
    {
        _coef_odd[k] = float(coef_ptr[2 * k]);
    }
    for (int k = 0; k < NBR_EVEN; ++k)
    {
        _coef_even[k] = float(coef_ptr[2 * k + 1]);
    }
}

void Downsampler2Flt::clear_buffers()
{
    for (float &m : _mem_odd)
    {
        m = 0;
    }
    for (float &m : _mem_even)
    {
        m = 0;
    }
}

void Downsampler2Flt::downsample_block(float *dst_ptr, const float *src_ptr, long nbr_spl)
{
    // The block runs on local copies of the coefficients and memories: the output pointer could
    // alias the members, which would otherwise be stored and reloaded for every sample, on the
    // path of each stage's recursion.
    float coef_odd[NBR_ODD];
    float coef_even[NBR_EVEN];
    float mem_odd[NBR_ODD + 1];
    float mem_even[NBR_EVEN + 1];
    std::copy(std::begin(_coef_odd), std::end(_coef_odd), coef_odd);
    std::copy(std::begin(_coef_even), std::end(_coef_even), coef_even);
    std::copy(std::begin(_mem_odd), std::end(_mem_odd), mem_odd);
    std::copy(std::begin(_mem_even), std::end(_mem_even), mem_even);
    for (long i = 0; i < nbr_spl; ++i)
    {
        const float x0 = src_ptr[2 * i];
        const float x1 = src_ptr[2 * i + 1];
        dst_ptr[i] = run_chain(coef_odd, mem_odd, x1) + run_chain(coef_even, mem_even, x0);
    }
    std::copy(std::begin(mem_odd), std::end(mem_odd), _mem_odd);
    std::copy(std::begin(mem_even), std::end(mem_even), _mem_even);
}

void Downsampler2Flt::guard_denormals()
{
    // Adding and removing 1e-20 rounds anything far below it to exactly 0.
    constexpr float g = 1e-20f;
    for (int k = 1; k <= NBR_ODD; ++k)
    {
        _mem_odd[k] = (_mem_odd[k] + g) - g;
    }
}

bool Downsampler2Flt::same_state(const Downsampler2Flt &other) const
{
    return std::memcmp(_coef_odd, other._coef_odd, sizeof _coef_odd) == 0
           && std::memcmp(_coef_even, other._coef_even, sizeof _coef_even) == 0
           && std::memcmp(_mem_odd, other._mem_odd, sizeof _mem_odd) == 0
           && std::memcmp(_mem_even, other._mem_even, sizeof _mem_even) == 0;
}

} // namespace rskit

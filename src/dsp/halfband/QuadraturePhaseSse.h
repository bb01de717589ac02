// 90-degree phase splitter: two all-pass chains in quadrature, four lanes per SSE step.
#pragma once

#include <xmmintrin.h>

namespace halfband
{

// NC coefficients (a multiple of 4) in NC/4 stages of four lanes. Path 0 (out_0) runs the
// even-indexed coefficients, path 1 (out_1) the input delayed by one sample through the
// odd-indexed ones; both outputs come 2 samples later than the plain chains (pipeline).
template <int NC>
class alignas(16) QuadraturePhaseSse
{
    static_assert(NC > 0 && NC % 4 == 0, "coefficient count must be a multiple of 4");

public:
    // Number of four-lane stages.
    static constexpr int NBR_STAGES = NC / 4;

    // Takes NC coefficients (converted to float).
    void set_coefs(const double coef_arr[]);
    // Zeroes the memories of both phase copies; the previous input and the phase stay.
    void clear_buffers();
    // One sample.
    void process_sample(float &out_0, float &out_1, float in);
    // nbr_spl samples (0 allowed); same results as process_sample per sample.
    void process_block(float out_0[], float out_1[], const float in[], long nbr_spl);

private:
    struct alignas(16) PhaseRecord
    {
        // mem[0]: stage inputs two samples ago; mem[k]: outputs of stage k two samples ago.
        float mem[NBR_STAGES + 1][4];
    };

    __m128 step(PhaseRecord &rec, float in);

    float _coefs[NBR_STAGES][4] = {};
    PhaseRecord _phase_arr[2] = {};
    float _prev = 0;
    int _phase = 0;
};

template <int NC>
void QuadraturePhaseSse<NC>::set_coefs(const double coef_arr[])
{
    // Lane j of stage k holds coefficient 4k + 3 - j: the new input runs in lane 3.
    for (int k = 0; k < NBR_STAGES; ++k)
    {
        for (int j = 0; j < 4; ++j)
        {
            _coefs[k][j] = float(coef_arr[4 * k + 3 - j]);
        }
    }
}

template <int NC>
void QuadraturePhaseSse<NC>::clear_buffers()
{
    for (PhaseRecord &r : _phase_arr)
    {
        for (auto &m : r.mem)
        {
            m[0] = m[1] = m[2] = m[3] = 0;
        }
    }
}

template <int NC>
inline __m128 QuadraturePhaseSse<NC>::step(PhaseRecord &rec, float in)
{
    // X = (last stage lane 2, last stage lane 3, previous input, input), from two samples ago.
    const __m128 last = _mm_load_ps(rec.mem[NBR_STAGES]);
    const __m128 inputs = _mm_setr_ps(0, 0, _prev, in);
    __m128 y = _mm_shuffle_ps(last, inputs, _MM_SHUFFLE(3, 2, 3, 2));
    __m128 mem_prev = _mm_load_ps(rec.mem[0]);
    _mm_store_ps(rec.mem[0], y);
    for (int k = 1; k <= NBR_STAGES; ++k)
    {
        const __m128 mem_k = _mm_load_ps(rec.mem[k]);
        y = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(y, mem_k), _mm_load_ps(_coefs[k - 1])), mem_prev);
        _mm_store_ps(rec.mem[k], y);
        mem_prev = mem_k;
    }
    _prev = in;
    return y;
}

template <int NC>
void QuadraturePhaseSse<NC>::process_sample(float &out_0, float &out_1, float in)
{
    alignas(16) float y[4];
    _mm_store_ps(y, step(_phase_arr[_phase], in));
    _phase = 1 - _phase;
    out_0 = y[1];
    out_1 = y[0];
}

template <int NC>
void QuadraturePhaseSse<NC>::process_block(float out_0[], float out_1[], const float in[], long nbr_spl)
{
    long i = 0;
    if (_phase == 1 && nbr_spl > 0)
    {
        process_sample(out_0[0], out_1[0], in[0]);
        i = 1;
    }
    alignas(16) float y[4];
    for (; i + 1 < nbr_spl; i += 2)
    {
        _mm_store_ps(y, step(_phase_arr[0], in[i]));
        out_0[i] = y[1];
        out_1[i] = y[0];
        _mm_store_ps(y, step(_phase_arr[1], in[i + 1]));
        out_0[i + 1] = y[1];
        out_1[i + 1] = y[0];
    }
    if (i < nbr_spl)
    {
        process_sample(out_0[i], out_1[i], in[i]);
    }
}

} // namespace halfband

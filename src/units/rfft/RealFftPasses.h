// Radix-2 passes of the real-input FFT in half-complex layout, shared by the fixed-length
// transforms and the run-time-length forward transform.
#pragma once

#include <cstdint>

namespace rfft
{

// Rotation oscillator: yields successive (cos, sin) pairs of multiples of its step angle.
template <typename T>
class OscSinCos
{
public:
    // Current pair.
    T cos_cur = 1, sin_cur = 0;
    // Rotation per iteration.
    T cos_step = 1, sin_step = 0;

    // Sets the rotation angle per iteration (radians).
    void set_step(double angle);
    // Restarts at angle 0.
    void clear_buffers() { cos_cur = 1; sin_cur = 0; }
    // Rotates the current pair by the step.
    void step()
    {
        const T c = cos_cur * cos_step - sin_cur * sin_step;
        const T s = sin_cur * cos_step + cos_cur * sin_step;
        cos_cur = c;
        sin_cur = s;
    }
};

namespace passes
{

// Twiddles of one pass with quarter distance d, for i = 1 .. d - 1: c_i = cos_arr[i] and
// s_i = sin_arr[d - i] (sin_rev) or sin_arr[i].
struct Twiddle
{
    const float *cos_arr = nullptr;
    const float *sin_arr = nullptr;
    bool sin_rev = true;
};

// Fills c[i], s[i] for i = 1 .. d - 1 with the oscillator's successive pairs from angle 0.
void fill_osc_twiddles(OscSinCos<float> &osc, long d, float *c, float *s);

// Copies x into t in bit-reversed order over nbr_bits bits (>= 8), in 16 x 16 tiles so that
// reads and writes stay within a few cache lines.
void bit_reverse_copy(float *t, const float *x, int nbr_bits);
// The first two radix-2 stages in place on bit-reversed data (same results as forward_first).
void forward_first_inplace(float *t, long len);
// The last two inverse stages in place, before the bit reversal (same results as inverse_last).
void inverse_last_inplace(float *s, long len);
// Bit reversal and the first two radix-2 stages; r0 of group g is br[(g / 4) * br_stride].
void forward_first(float *t, const float *x, long len, const int64_t *br, long br_stride);
// Forward pass with quarter distance d >= 2 from s into t.
void forward_pass(float *t, const float *s, long len, long d, Twiddle tw);
// Inverse pass with quarter distance d >= 2 from s into t.
void inverse_pass(float *t, const float *s, long len, long d, Twiddle tw);
// Inverse first two stages and bit reversal from s into x.
void inverse_last(float *x, const float *s, long len, const int64_t *br, long br_stride);

} // namespace passes
} // namespace rfft

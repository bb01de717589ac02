// Forward real FFT of a run-time power-of-two length, unscaled, in half-complex layout:
// f[0..N/2] real parts of bins 0..N/2, f[N/2 + k] the imaginary part of bin k, negated
// (1 <= k < N/2).
#pragma once

#include <cstdint>
#include <vector>

class RealFft
{
public:
    // Builds the tables for a power-of-two length.
    explicit RealFft(long length);
    // Transforms the N samples of x into f (distinct arrays); x is not changed.
    void do_fft(float *f, const float *x) const;
    // Number of points.
    long get_length() const { return _len; }

private:
    std::vector<int64_t> _br;
    std::vector<float> _cos;
    float _sqrt2_2 = 0.70710677f;
    long _len = 0;
    int _nbr_bits = 0;
    mutable std::vector<float> _buffer;
};

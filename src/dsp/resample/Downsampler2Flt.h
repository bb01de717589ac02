// Polyphase IIR half-band decimator: two chains of first-order all-passes at the low rate.
#pragma once

namespace rskit
{

class Downsampler2Flt
{
public:
    // Number of all-pass coefficients.
    static constexpr int NBR_COEFS = 7;
    // Coefficients the resampler uses.
    static const double COEF_ARR[NBR_COEFS];

    virtual ~Downsampler2Flt() = default;

    // Takes the seven coefficients: 1, 3, 5, 7 (counting from 1) form the chain fed with the
    // second sample of each pair, 2, 4, 6 the chain fed with the first.
    void set_coefs(const double coef_ptr[NBR_COEFS]);
    // Zeroes the states.
    void clear_buffers();
    // Turns 2 nbr_spl input samples into nbr_spl output samples (the sum of both chains).
    void downsample_block(float *dst_ptr, const float *src_ptr, long nbr_spl);
    // Flushes tiny values out of the states of the chain fed with the second samples.
    void guard_denormals();
    // True when both have the same coefficients and bit for bit the same memories.
    bool same_state(const Downsampler2Flt &other) const;

private:
    static constexpr int NBR_ODD = 4;  // coefficients 1, 3, 5, 7
    static constexpr int NBR_EVEN = 3; // coefficients 2, 4, 6

    float _coef_odd[NBR_ODD] = {};
    float _coef_even[NBR_EVEN] = {};
    // Chain memories: [0] the previous chain input, [k + 1] the previous output of stage k.
    float _mem_odd[NBR_ODD + 1] = {};
    float _mem_even[NBR_EVEN + 1] = {};
};

} // namespace rskit

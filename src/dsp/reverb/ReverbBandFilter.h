// Band-pass / band-stop state-variable filter of the plate reverberator's outputs and tank.
#pragma once

namespace vad::dsp::spat::dattorro
{

// Band edges and the computed filter coefficients and output mixes.
struct FilterSpec
{
    // Low edge in Hz.
    float f_lo = 20;
    // High edge in Hz; below f_lo the filter stops the band instead of passing it.
    float f_hi = 20000;
    // Coefficients.
    float g0 = 0, g1 = 0, g2 = 0;
    // Output mixes of input, band and low states.
    float m0 = 1, m1 = 0, m2 = 0;
};

// Computes the coefficients of spec for the sample rate fs.
void compute_filter_coef(FilterSpec &spec, double fs);

// State-variable filter running the coefficients of a FilterSpec (identity by default).
class BandFilter
{
public:
    // Takes the coefficients of spec.
    void set_coefs(const FilterSpec &spec) { _spec = spec; }
    // Processes in place or from src to dst.
    void process_block(float *dst, const float *src, int nbr_spl)
    {
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float x = src[i];
            const float d = x - _s1;
            const float bp = _spec.g1 * _s2 + _spec.g0 * d;
            const float lp = _spec.g0 * _s2 + _spec.g2 * d;
            dst[i] = _spec.m0 * x + _spec.m1 * (_s2 + bp) + _spec.m2 * (_s1 + lp);
            _s2 += 2 * bp;
            _s1 += 2 * lp;
        }
    }
    // Zeroes the two states.
    void clear_buffers() { _s1 = 0; _s2 = 0; }

private:
    FilterSpec _spec;
    float _s1 = 0;
    float _s2 = 0;
};

} // namespace vad::dsp::spat::dattorro

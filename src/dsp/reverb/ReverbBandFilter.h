// Two-pole state-variable filter of the plate reverberator (tank damping and output band).
#pragma once

namespace vad::dsp::spat
{

// Runs d = x - s1; bp = g1 s2 + g0 d; lp = g0 s2 + g2 d; y = m0 x + m1 (s2 + bp) + m2 (s1 + lp).
// The default coefficients pass the input unchanged.
class BandFilter
{
public:
    // Takes the three coefficients and the three output mixes.
    void set_coefs(float g0, float g1, float g2, float m0, float m1, float m2)
    {
        _g0 = g0; _g1 = g1; _g2 = g2;
        _m0 = m0; _m1 = m1; _m2 = m2;
    }
    // Processes in place or from src to dst.
    void process_block(float *dst, const float *src, int nbr_spl)
    {
        float s1 = _s1;
        float s2 = _s2;
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float x = src[i];
            const float d = x - s1;
            const float bp = _g1 * s2 + _g0 * d;
            const float lp = _g0 * s2 + _g2 * d;
            dst[i] = _m0 * x + _m1 * (s2 + bp) + _m2 * (s1 + lp);
            s2 += 2 * bp;
            s1 += 2 * lp;
        }
        _s1 = s1;
        _s2 = s2;
    }
    // Zeroes the two states.
    void clear_buffers() { _s1 = 0; _s2 = 0; }

private:
    float _g0 = 0, _g1 = 0, _g2 = 0;
    float _m0 = 1, _m1 = 0, _m2 = 0;
    float _s1 = 0;
    float _s2 = 0;
};

} // namespace vad::dsp::spat

// 4x up- and down-samplers made of two polyphase IIR half-band stages.
#pragma once

#include <algorithm>
#include <iterator>

namespace vad::dsp::iir
{

namespace halfband_detail
{

// One 2x stage: path 0 runs the even-indexed coefficients, path 1 the odd-indexed ones.
// An odd count leaves path 1 one section short; that missing section has coefficient 1,
// which is a pass-through.
template <int NC>
class HalfbandStage2x
{
public:
    static constexpr int NC0 = (NC + 1) / 2;
    static constexpr int NC1 = NC / 2;

    void set_coefs(const double coef_arr[])
    {
        for (int i = 0; i < NC; ++i)
        {
            if ((i & 1) == 0)
            {
                _c0[i / 2] = float(coef_arr[i]);
            }
            else
            {
                _c1[i / 2] = float(coef_arr[i]);
            }
        }
    }
    void clear_buffers()
    {
        std::fill(std::begin(_x0), std::end(_x0), 0.0f);
        std::fill(std::begin(_y0), std::end(_y0), 0.0f);
        std::fill(std::begin(_x1), std::end(_x1), 0.0f);
        std::fill(std::begin(_y1), std::end(_y1), 0.0f);
    }
    // Sections y = (x - y1) a + x1 along a path.
    static float run(float x, const float *c, float *xm, float *ym, int n)
    {
        for (int k = 0; k < n; ++k)
        {
            const float y = (x - ym[k]) * c[k] + xm[k];
            xm[k] = x;
            ym[k] = y;
            x = y;
        }
        return x;
    }
    // Up: one input gives the two output samples in time order.
    void process_up(float x, float &out_a, float &out_b)
    {
        out_a = run(x, _c0, _x0, _y0, NC0);
        out_b = run(x, _c1, _x1, _y1, NC1);
    }
    // Down: the input pair (x0, x1) gives one output sample.
    float process_down(float x0, float x1)
    {
        const float p0 = run(x1, _c0, _x0, _y0, NC0);
        const float p1 = run(x0, _c1, _x1, _y1, NC1);
        return 0.5f * (p0 + p1);
    }

private:
    float _c0[NC0] = {};
    float _c1[NC1 > 0 ? NC1 : 1] = {};
    float _x0[NC0] = {};
    float _y0[NC0] = {};
    float _x1[NC1 > 0 ? NC1 : 1] = {};
    float _y1[NC1 > 0 ? NC1 : 1] = {};
};

} // namespace halfband_detail

// 4x up-sampler: NC42 coefficients for the 2x -> 4x stage, NC21 for 1x -> 2x.
template <int NC42, int NC21>
class alignas(16) Upsampler4xSimd
{
public:
    // Stores both coefficient sets (as float).
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
    }
    // Zeroes the states; the coefficients stay.
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
    }
    // Writes 4 nbr_spl samples to dst from nbr_spl samples of src.
    void process_block(float dst[], const float src[], int nbr_spl)
    {
        for (int i = 0; i < nbr_spl; ++i)
        {
            float a, b;
            _s21.process_up(src[i], a, b);
            _s42.process_up(a, dst[4 * i], dst[4 * i + 1]);
            _s42.process_up(b, dst[4 * i + 2], dst[4 * i + 3]);
        }
    }

private:
    halfband_detail::HalfbandStage2x<NC42> _s42;
    halfband_detail::HalfbandStage2x<NC21> _s21;
};

// 4x down-sampler: NC42 coefficients for the 4x -> 2x stage, NC21 for 2x -> 1x.
template <int NC42, int NC21>
class alignas(16) Downsampler4xSimd
{
public:
    // Stores both coefficient sets (as float).
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
    }
    // Zeroes the states; the coefficients stay.
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
    }
    // Reads 4 nbr_spl samples of src and writes nbr_spl samples to dst (distinct buffers).
    void process_block(float dst[], const float src[], int nbr_spl)
    {
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float *s = src + 4 * i;
            const float a = _s42.process_down(s[0], s[1]);
            const float b = _s42.process_down(s[2], s[3]);
            dst[i] = _s21.process_down(a, b);
        }
    }

private:
    halfband_detail::HalfbandStage2x<NC42> _s42;
    halfband_detail::HalfbandStage2x<NC21> _s21;
};

} // namespace vad::dsp::iir

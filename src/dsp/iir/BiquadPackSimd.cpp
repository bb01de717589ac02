#include "dsp/iir/BiquadPackSimd.h"

#include <algorithm>

namespace vad::dsp::iir
{

void BiquadPackSimd::reserve(int nbr_stages, int nbr_chn)
{
    _nbr_stages = std::max(nbr_stages, 0);
    _nbr_chn = std::max(nbr_chn, 0);
    _coefs.resize(size_t(_nbr_stages) * size_t(_nbr_chn));
    // Enough packs for stages across lanes and for channels across lanes.
    const int packs = std::max(_nbr_chn * ((_nbr_stages + 3) / 4), _nbr_stages * ((_nbr_chn + 3) / 4));
    if (int(_packs.size()) < packs)
    {
        Pack fresh;
        fresh.ramp_len = ramp_len;
        _packs.resize(size_t(packs), fresh);
    }
}

void BiquadPackSimd::set_biquad(int stage, int chn, const float b[3], const float a[3])
{
    Coefs &c = _coefs[size_t(chn) * size_t(_nbr_stages) + size_t(stage)];
    std::copy(b, b + 3, c.b);
    std::copy(a, a + 3, c.a);
    // Stages across lanes: channel chn owns packs chn * ceil(stages / 4) onwards.
    const int per_chn = (_nbr_stages + 3) / 4;
    Pack &p = _packs[size_t(chn * per_chn + stage / 4)];
    p.filter.set_z_eq_one(stage & 3, b, a);
}

void BiquadPackSimd::clear_buffers()
{
    for (Pack &p : _packs)
    {
        p.filter.clear_buffers();
        p.ramp_pos = -1;
    }
}

void BiquadPackSimd::process_block(float *const *dst_arr, const float *const *src_arr, int nbr_spl)
{
    const int per_chn = (_nbr_stages + 3) / 4;
    for (int c = 0; c < _nbr_chn; ++c)
    {
        const float *src = src_arr[c];
        for (int j = 0; j < per_chn; ++j)
        {
            _packs[size_t(c * per_chn + j)].filter.process_block_serial_immediate(dst_arr[c], src, nbr_spl);
            src = dst_arr[c];
        }
        if (per_chn == 0 && dst_arr[c] != src_arr[c])
        {
            std::copy(src_arr[c], src_arr[c] + nbr_spl, dst_arr[c]);
        }
    }
}

} // namespace vad::dsp::iir

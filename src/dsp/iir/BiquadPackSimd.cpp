#include "dsp/iir/BiquadPackSimd.h"

#include <algorithm>

namespace vad::dsp::iir
{

void BiquadPackSimd::reserve(int nbr_stages, int nbr_chn)
{
    _nbr_stages = std::max(nbr_stages, 0);
    _nbr_chn = std::max(nbr_chn, 0);
    _coefs.resize(std::size_t(_nbr_stages) * std::size_t(_nbr_chn));
    // Enough packs for stages across lanes and for channels across lanes.
    const int packs = std::max(_nbr_chn * ((_nbr_stages + 3) / 4), _nbr_stages * ((_nbr_chn + 3) / 4));
    if (int(_packs.size()) < packs)
    {
        Pack fresh;
        fresh.ramp_len = _ramp_len;
        _packs.resize(std::size_t(packs), fresh);
    }
}

void BiquadPackSimd::set_ramp_len(int len)
{
    _ramp_len = std::max(len, 0);
    for (Pack &p : _packs)
    {
        if (p.ramp_pos < 0)
        {
            p.ramp_len = _ramp_len;
        }
    }
}

float *BiquadPackSimd::row(Biquad4SimdData &d, int r)
{
    float *rows[NBR_ROWS] = {d.b0, d.b1, d.b2, d.a1, d.a2};
    return rows[r];
}

void BiquadPackSimd::set_biquad(int stage, int chn, const float b[3], const float a[3])
{
    Coefs &c = _coefs[coef_index(stage, chn)];
    std::copy(b, b + 3, c.b);
    std::copy(a, a + 3, c.a);
    Pack &p = _packs[pack_index(stage, chn)];
    const int lane = stage & 3;
    const float vals[NBR_ROWS] = {b[0], b[1], b[2], a[1], a[2]};
    for (int r = 0; r < NBR_ROWS; ++r)
    {
        p.target[r][lane] = vals[r];
    }
    if (_ramp_len <= 0)
    {
        p.filter.set_z_eq_one(lane, b, a);
        if (p.ramp_pos < 0)
        {
            return;
        }
    }
    // (Re)start the pack's ramp from where its coefficients are now.
    p.ramp_len = std::max(_ramp_len, 1);
    p.ramp_pos = 0;
    const float inv_len = 1.0f / float(p.ramp_len);
    for (int r = 0; r < NBR_ROWS; ++r)
    {
        const float *cur = row(p.filter.data, r);
        for (int k = 0; k < 4; ++k)
        {
            p.step[r][k] = (p.target[r][k] - cur[k]) * inv_len;
        }
    }
}

void BiquadPackSimd::finish_ramp(Pack &p)
{
    for (int r = 0; r < NBR_ROWS; ++r)
    {
        std::copy(p.target[r], p.target[r] + 4, row(p.filter.data, r));
    }
    p.ramp_pos = -1;
}

int BiquadPackSimd::run_ramp(Pack &p, float *dst, const float *src, int nbr_spl)
{
    // Sample by sample: every sample of the ramp runs with coefficients one step further,
    // and the last one with the targets exactly.
    const int n = std::min(nbr_spl, p.ramp_len - p.ramp_pos);
    for (int i = 0; i < n; ++i)
    {
        if (p.ramp_pos + 1 >= p.ramp_len)
        {
            finish_ramp(p);
        }
        else
        {
            for (int r = 0; r < NBR_ROWS; ++r)
            {
                float *cur = row(p.filter.data, r);
                for (int k = 0; k < 4; ++k)
                {
                    cur[k] += p.step[r][k];
                }
            }
            ++p.ramp_pos;
        }
        dst[i] = Biquad4SimdProcStd::process_sample_serial_immediate(p.filter.data, src[i]);
    }
    return n;
}

void BiquadPackSimd::clear_buffers()
{
    for (Pack &p : _packs)
    {
        p.filter.clear_buffers();
        if (p.ramp_pos >= 0)
        {
            finish_ramp(p);
        }
    }
}

void BiquadPackSimd::process_block(float *const *dst_arr, const float *const *src_arr, int nbr_spl)
{
    const int per_chn = (_nbr_stages + 3) / 4;
    for (int c = 0; c < _nbr_chn; ++c)
    {
        const float *src = src_arr[c];
        float *dst = dst_arr[c];
        for (int j = 0; j < per_chn; ++j)
        {
            Pack &p = _packs[std::size_t(c * per_chn + j)];
            int done = 0;
            if (p.ramp_pos >= 0)
            {
                done = run_ramp(p, dst, src, nbr_spl);
            }
            if (done < nbr_spl)
            {
                p.filter.process_block_serial_immediate(dst + done, src + done, nbr_spl - done);
            }
            src = dst;
        }
        if (per_chn == 0 && dst != src_arr[c])
        {
            std::copy(src_arr[c], src_arr[c] + nbr_spl, dst);
        }
    }
}

} // namespace vad::dsp::iir

#include "dsp/iir/BiquadPackSimd.h"

#include <algorithm>

namespace vad::dsp::iir
{

void BiquadPackSimd::reserve(int nbr_stages, int nbr_chn)
{
    const int old_stages = _nbr_stages;
    const int old_chn = _nbr_chn;
    const int old_per_chn = (old_stages + 3) / 4;
    _nbr_stages = std::max(nbr_stages, 0);
    _nbr_chn = std::max(nbr_chn, 0);
    const int new_per_chn = (_nbr_stages + 3) / 4;
    const std::size_t nbr_coefs = std::size_t(_nbr_stages) * std::size_t(_nbr_chn);
    // Grown before the records move up, shrunk after they moved down.
    if (_coefs.size() < nbr_coefs)
    {
        _coefs.resize(nbr_coefs);
    }
    // Enough packs for stages across lanes and for channels across lanes.
    const int packs = std::max(_nbr_chn * new_per_chn, _nbr_stages * ((_nbr_chn + 3) / 4));
    if (int(_packs.size()) < packs)
    {
        Pack fresh;
        fresh.ramp_len = _ramp_len;
        _packs.resize(std::size_t(packs), fresh);
    }

    // Sections that exist in both layouts keep their coefficients and states: a channel's
    // records move to its new place (from the last channel down when the records grow, from
    // the first up when they shrink, so nothing is overwritten before it has moved); every
    // other section starts at unity with zero state. Nothing allocates once the container has
    // been sized for the largest layout.
    const int keep_chn = std::min(old_chn, _nbr_chn);
    const int keep_stages = std::min(old_stages, _nbr_stages);
    const int keep_packs = std::min(old_per_chn, new_per_chn);
    auto move_chn = [&](int c) {
        for (int s = 0; s < keep_stages; ++s)
        {
            _coefs[std::size_t(c) * std::size_t(_nbr_stages) + std::size_t(s)]
                = _coefs[std::size_t(c) * std::size_t(old_stages) + std::size_t(s)];
        }
        for (int j = 0; j < keep_packs; ++j)
        {
            const std::size_t from = std::size_t(c * old_per_chn + j);
            const std::size_t to = std::size_t(c * new_per_chn + j);
            if (from != to)
            {
                _packs[to] = _packs[from];
            }
        }
    };
    if (_nbr_stages > old_stages)
    {
        for (int c = keep_chn - 1; c >= 0; --c)
            move_chn(c);
    }
    else
    {
        for (int c = 0; c < keep_chn; ++c)
            move_chn(c);
    }
    for (int c = 0; c < _nbr_chn; ++c)
    {
        const int from_stage = (c < keep_chn) ? keep_stages : 0;
        for (int s = from_stage; s < _nbr_stages; ++s)
        {
            Coefs &cf = _coefs[std::size_t(c) * std::size_t(_nbr_stages) + std::size_t(s)];
            cf = Coefs();
            cf.b[0] = 1;
            cf.a[0] = 1;
        }
        for (int s = from_stage; s < new_per_chn * 4; ++s)
        {
            reset_lane(_packs[std::size_t(c * new_per_chn + s / 4)], s & 3);
        }
    }
    _coefs.resize(nbr_coefs);
}

void BiquadPackSimd::reset_lane(Pack &p, int lane)
{
    if (p.ramp_pos >= 0)
    {
        finish_ramp(p);
    }
    Biquad4SimdData &d = p.filter.data;
    d.b0[lane] = 1;
    d.b1[lane] = d.b2[lane] = 0;
    d.a0[lane] = 1;
    d.a1[lane] = d.a2[lane] = 0;
    d.mem_x[0][lane] = d.mem_x[1][lane] = 0;
    d.mem_y[0][lane] = d.mem_y[1][lane] = 0;
    for (int r = 0; r < NBR_ROWS; ++r)
    {
        p.target[r][lane] = (r == 0) ? 1.0f : 0.0f;
        p.step[r][lane] = 0;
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
    if (per_chn == 0)
    {
        for (int c = 0; c < _nbr_chn; ++c)
        {
            if (dst_arr[c] != src_arr[c])
            {
                std::copy(src_arr[c], src_arr[c] + nbr_spl, dst_arr[c]);
            }
        }
        return;
    }
    // Pack j of every channel, then pack j + 1 on its output; two channels' packs side by side
    // when neither ramps.
    const auto run_one = [this, per_chn, nbr_spl](float *dst, const float *src, int c, int j) {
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
    };
    for (int j = 0; j < per_chn; ++j)
    {
        int c = 0;
        for (; c + 1 < _nbr_chn; c += 2)
        {
            Pack &p0 = _packs[std::size_t(c * per_chn + j)];
            Pack &p1 = _packs[std::size_t((c + 1) * per_chn + j)];
            const float *src0 = (j == 0) ? src_arr[c] : dst_arr[c];
            const float *src1 = (j == 0) ? src_arr[c + 1] : dst_arr[c + 1];
            if (p0.ramp_pos < 0 && p1.ramp_pos < 0)
            {
                Biquad4Simd::process_block_serial_immediate_dual(p0.filter, dst_arr[c], src0, p1.filter,
                                                                 dst_arr[c + 1], src1, nbr_spl);
            }
            else
            {
                run_one(dst_arr[c], src0, c, j);
                run_one(dst_arr[c + 1], src1, c + 1, j);
            }
        }
        for (; c < _nbr_chn; ++c)
        {
            run_one(dst_arr[c], (j == 0) ? src_arr[c] : dst_arr[c], c, j);
        }
    }
}

} // namespace vad::dsp::iir

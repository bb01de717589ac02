#include "dsp/resample/MipMapFlt.h"

#include <algorithm>

namespace rskit
{

const double MipMapFlt::HALFBAND_COEF_ARR[41] = {
    0.490027398, 0.317638278, 0.0099089304, -0.104101896, -0.00971955061, 0.0603716038,
    0.00941137411, -0.040958669, -0.00899368711, 0.0297180638, 0.00847959146, -0.0222596601,
    -0.00788475666, 0.0169035196, 0.00722661009, -0.0128699616, -0.00652481196, 0.0097469613,
    0.00579846138, -0.007294029, -0.00506745791, 0.00535836117, 0.00434704544, -0.00383823435,
    -0.00365774706, 0.00265527656, 0.00300989207, -0.00175019354, -0.00241732271, 0.00107646675,
    0.00188637408, -0.00059035985, -0.00142733171, 0.000261862966, 0.00104300713, -5.63844842e-5,
    -0.000764161872, -5.207707e-5, 0.000732183864, 0.000652681338, 0.000199161252,
};

namespace
{

// Index i wrapped into [0, len).
inline long wrap(long i, long len)
{
    const long r = i % len;
    return (r < 0) ? r + len : r;
}

} // namespace

void MipMapFlt::init_sample(long len, long add_len_pre, long add_len_post, int nbr_tables,
                            const double *imp_ptr, int nbr_taps)
{
    _len = std::max(len, 0L);
    _pre = std::max(add_len_pre, 0L);
    _post = std::max(add_len_post, 0L);
    _nbr_tables = std::max(nbr_tables, 1);
    _filter.assign(imp_ptr, imp_ptr + std::max(nbr_taps, 0));
    _lev.resize(size_t(_nbr_tables));
    _lev_len.resize(size_t(_nbr_tables));
    long lev_len = _len;
    for (int i = 0; i < _nbr_tables; ++i)
    {
        _lev_len[size_t(i)] = lev_len;
        _lev[size_t(i)].assign(size_t(_pre + lev_len + _post), 0.0f);
        lev_len = (lev_len + 1) / 2; // ceil(len / 2^i)
    }
    _filled = 0;
}

long MipMapFlt::fill_sample(const float *spl_ptr, long nbr_spl)
{
    const long n = std::clamp(nbr_spl, 0L, _len - _filled);
    if (n > 0)
    {
        std::copy(spl_ptr, spl_ptr + n, _lev[0].data() + _pre + _filled);
        _filled += n;
        if (_filled == _len)
        {
            check_sample_and_build_mip_map();
        }
    }
    return _filled;
}

long MipMapFlt::check_sample_and_build_mip_map()
{
    if (_filled != _len || _len == 0)
    {
        return _filled;
    }
    // Level 0 margins repeat the other end of the loop.
    float *lev0 = _lev[0].data() + _pre;
    for (long j = -_pre; j < 0; ++j)
    {
        lev0[j] = lev0[wrap(j, _len)];
    }
    for (long j = _len; j < _len + _post; ++j)
    {
        lev0[j] = lev0[wrap(j, _len)];
    }
    for (int i = 1; i < _nbr_tables; ++i)
    {
        build_level(i);
    }
    return _filled;
}

void MipMapFlt::build_level(int i)
{
    const float *src = _lev[size_t(i - 1)].data() + _pre;
    const long src_len = _lev_len[size_t(i - 1)];
    float *dst = _lev[size_t(i)].data() + _pre;
    const long len = _lev_len[size_t(i)];
    const int nbr_taps = int(_filter.size());
    // Margins included: sample j is the filter centred on sample 2j of the level above,
    // with indexes wrapping around that level's length.
    const long reach = std::max(nbr_taps - 1, 0);
    // The margins of the level above repeat its loop exactly when it is level 0 (copies) or
    // exactly half of its own source (then its filtered margins equal the wrapped samples).
    const bool margins_wrap = (i == 1) || (_lev_len[size_t(i - 2)] == 2 * src_len);
    for (long j = -_pre; j < len + _post; ++j)
    {
        const long c = 2 * j;
        double acc = 0;
        if (margins_wrap && c - reach >= -_pre && c + reach < src_len + _post)
        {
            // Inside the level above with its margins, which already hold the wrapped samples.
            acc = (nbr_taps > 0) ? _filter[0] * src[c] : 0.0;
            for (int l = 1; l < nbr_taps; ++l)
            {
                acc += _filter[size_t(l)] * (double(src[c - l]) + src[c + l]);
            }
        }
        else
        {
            acc = (nbr_taps > 0) ? _filter[0] * src[wrap(c, src_len)] : 0.0;
            for (int l = 1; l < nbr_taps; ++l)
            {
                acc += _filter[size_t(l)] * (double(src[wrap(c - l, src_len)]) + src[wrap(c + l, src_len)]);
            }
        }
        dst[j] = float(acc);
    }
}

} // namespace rskit

/*
 * Builds a polyline between normalised and natural values and evaluates it both ways.
 * set_first_value plants a zero-length seed holding the start point; add_segment then chains each
 * segment to the previous end and precomputes the coefficients that both conversions apply.
 * Segments must be added with rising nrm_end, because the forward lookup takes the first one that
 * reaches x.
 */
#include "dsp/pi/param/Maps.h"

namespace vad
{
namespace pi
{
namespace param
{

void MapPiecewiseLinLog::set_first_value (double v)
{
    _seg_list.clear ();
    Seg seed;
    seed.nat_beg = v;
    seed.nat_end = v;
    _seg_list.push_back (seed);
    _seed_flag = true;
}

void MapPiecewiseLinLog::add_segment (double nrm_end, double nat_end, bool log_flag)
{
    double p0 = 0;
    double v0 = _val_min;
    if (! _seg_list.empty ())
    {
        p0 = _seg_list.back ().nrm_end;
        v0 = _seg_list.back ().nat_end;
    }
    // The seed only lends its end point and gives way to the first real segment; if it stayed, x =
    // 0 would match it and yield 0, as its mul and add are 0.
    if (_seed_flag)
    {
        _seg_list.clear ();
        _seed_flag = false;
    }
    Seg seg;
    seg.nrm_beg = p0;
    seg.nat_beg = v0;
    seg.nrm_end = nrm_end;
    seg.nat_end = nat_end;
    // A log segment is a line in ln |v|, so neither end may be 0 and both need the same sign,
    // which neg_flag restores after the exponential.
    const double f = log_flag ? std::log (std::fabs (v0)) : v0;
    const double e = log_flag ? std::log (std::fabs (nat_end)) : nat_end;
    seg.mul = (e - f) / (nrm_end - p0);
    seg.add = f - p0 * seg.mul;
    seg.mul_inv = (nrm_end - p0) / (e - f);
    seg.log_flag = log_flag;
    seg.neg_flag = (nat_end < 0);
    _seg_list.push_back (seg);
}

void MapPiecewiseLinLog::gen_log (int nbr_seg, double base)
{
    const int n = (nbr_seg < 1) ? 1 : nbr_seg;
    if (_val_min != 0)
    {
        set_first_value (_val_min);
        const double l0 = std::log (_val_min);
        const double l1 = std::log (_val_max);
        for (int i = 1; i < n; ++i)
        {
            add_segment (double (i) / n, std::exp (l0 + (l1 - l0) * i / n), false);
        }
    }
    else
    {
        set_first_value (0);
        for (int i = 1; i < n; ++i)
        {
            // With n = 4, base 2 and a maximum of 1, the points are 1/8, 1/4 and 1/2, then 1 from
            // the closing call.
            add_segment (double (i) / n, _val_max * std::pow (base, double (i - n)), false);
        }
    }
    add_segment (1, _val_max, false);
}

double MapPiecewiseLinLog::conv_norm_to_nat (double x) const noexcept
{
    if (_seg_list.empty ())
    {
        return _val_min;
    }
    // An x beyond the last end keeps this default and is extrapolated.
    const Seg* seg = &_seg_list.back ();
    for (const auto& s : _seg_list)
    {
        if (s.nrm_end >= x)
        {
            seg = &s;
            break;
        }
    }
    double y = seg->mul * x + seg->add;
    if (seg->log_flag)
    {
        y = std::exp (y);
        if (seg->neg_flag)
        {
            y = -y;
        }
    }
    return y;
}

double MapPiecewiseLinLog::conv_nat_to_norm (double v) const noexcept
{
    if (_seg_list.empty ())
    {
        return 0;
    }
    const bool falling = (_seg_list.front ().nat_beg > v);
    const Seg* seg = &_seg_list.back ();
    for (const auto& s : _seg_list)
    {
        if (falling ? (s.nat_end <= v) : (s.nat_end >= v))
        {
            seg = &s;
            break;
        }
    }
    const double y = seg->log_flag ? std::log (std::fabs (v)) : v;
    return (y - seg->add) * seg->mul_inv;
}

} // namespace param
} // namespace pi
} // namespace vad

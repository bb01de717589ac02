// Value maps of TplMapped: normalised x (0..1) to natural v and back. Each map is configured
// from the descriptor's natural range by config (min, max).
#pragma once

#include <cmath>
#include <ratio>
#include <stdexcept>
#include <vector>

namespace vad
{
namespace pi
{
namespace param
{

// v = min * (max / min)^x.
class MapLog
{
public:
    // Natural range (both above 0).
    void config (double val_min, double val_max) noexcept
    {
        _b = std::log (val_min);
        _a = std::log (val_max) - _b;
    }
    double conv_norm_to_nat (double x) const noexcept { return std::exp (_a * x + _b); } // x to v
    double conv_nat_to_norm (double v) const noexcept { return (std::log (v) - _b) / _a; } // v to x

private:
    double _a = 1;
    double _b = 0;
};

// Ratio map: x = 0 gives max, 0.5 gives 1, 1 gives min (min below 1, max above 1).
class MapRatio
{
public:
    // Natural range.
    void config (double val_min, double val_max) noexcept
    {
        _e0 = std::log2 (val_min);
        _e1 = std::log2 (val_max);
    }
    // x to v.
    double conv_norm_to_nat (double x) const noexcept
    {
        const double t = 0.375 / (0.75 - std::fabs (x - 0.5)) - 0.5;
        return std::exp2 (t * ((x < 0.5) ? _e1 : _e0));
    }
    // v to x.
    double conv_nat_to_norm (double v) const noexcept
    {
        const bool up = (v >= 1);
        const double u = std::log2 (v) / (up ? _e1 : _e0);
        const double w = 0.75 - 0.375 / (u + 0.5);
        return up ? 0.5 - w : 0.5 + w;
    }

private:
    double _e0 = -1;
    double _e1 = 1;
};

// S curve: 2x^2 below x = 0.5, then 1 - 2(1 - x)^2, scaled to the range.
template <bool INVFLAG>
class MapS
{
    static_assert (! INVFLAG, "only the S curve is provided");

public:
    // Natural range.
    void config (double val_min, double val_max) noexcept
    {
        _a = val_max - val_min;
        _b = val_min;
    }
    // x to v.
    double conv_norm_to_nat (double x) const noexcept
    {
        const double s = (x < 0.5) ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x);
        return _a * s + _b;
    }
    // v to x.
    double conv_nat_to_norm (double v) const noexcept
    {
        const double u = (v - _b) / _a;
        return (u < 0.5) ? std::sqrt (u / 2) : 1 - std::sqrt ((1 - u) / 2);
    }

private:
    double _a = 1;
    double _b = 0;
};

// v = max (exp (8x) - 1) / (exp (8) - 1): nearly logarithmic, but reaching 0.
class MapPseudoLog
{
public:
    // Natural range (only max is used).
    void config (double /*val_min*/, double val_max) noexcept { _m = val_max; }
    // x to v.
    double conv_norm_to_nat (double x) const noexcept { return _m * std::expm1 (_k * x) / std::expm1 (_k); }
    // v to x.
    double conv_nat_to_norm (double v) const noexcept { return std::log1p ((v / _m) * std::expm1 (_k)) / _k; }

private:
    static constexpr double _k = 8;
    double _m = 1;
};

// v = (max - min) x^2 + min.
template <bool INVFLAG>
class MapSq
{
    static_assert (! INVFLAG, "only the square curve is provided");

public:
    // Natural range.
    void config (double val_min, double val_max) noexcept
    {
        _a = val_max - val_min;
        _b = val_min;
    }
    double conv_norm_to_nat (double x) const noexcept { return _a * x * x + _b; }           // x to v
    double conv_nat_to_norm (double v) const noexcept { return std::sqrt ((v - _b) / _a); } // v to x

private:
    double _a = 1;
    double _b = 0;
};

// Saturating map v = A (1 + B) x / (x + B), over exactly 0..A.
template <class A, class B>
class MapSat
{
public:
    // Throws std::range_error unless the range is exactly 0..A.
    void config (double val_min, double val_max)
    {
        if (val_min != 0 || val_max != _a)
        {
            throw std::range_error ("MapSat: invalid range");
        }
    }
    double conv_norm_to_nat (double x) const noexcept { return _a * (1 + _b) * x / (x + _b); }      // x to v
    double conv_nat_to_norm (double v) const noexcept { return _a * (1 + _b) * _b / (_a * (1 + _b) - v) - _b; } // v to x

private:
    static constexpr double _a = double (A::num) / double (A::den);
    static constexpr double _b = double (B::num) / double (B::den);
};

// The saturating map mirrored around x = 0.5, over exactly -A..A.
template <class A, class B>
class MapSatBipolar
{
public:
    // Throws std::range_error unless the range is exactly -A..A.
    void config (double val_min, double val_max)
    {
        if (val_min != -_a || val_max != _a)
        {
            throw std::range_error ("ParamMapFdbk: invalid range");
        }
    }
    // x to v.
    double conv_norm_to_nat (double x) const noexcept
    {
        const double y = 2 * std::fabs (x - 0.5);
        const double v = _a * (1 + _b) * y / (y + _b);
        return (x < 0.5) ? -v : v;
    }
    // v to x.
    double conv_nat_to_norm (double v) const noexcept
    {
        const double y = _a * (1 + _b) * _b / (_a * (1 + _b) - std::fabs (v)) - _b;
        return 0.5 + ((v < 0) ? -y : y) / 2;
    }

private:
    static constexpr double _a = double (A::num) / double (A::den);
    static constexpr double _b = double (B::num) / double (B::den);
};

// Polyline map made of segments, each linear in the natural value or in its logarithm.
class MapPiecewiseLinLog
{
public:
    // One segment.
    struct Seg
    {
        double nrm_beg = 0;     // normalised start
        double nat_beg = 0;     // natural start
        double nrm_end = 0;     // normalised end
        double nat_end = 0;     // natural end
        double mul = 0;         // multiplier
        double add = 0;         // addend
        double mul_inv = 0;     // inverse multiplier
        bool log_flag = false;  // linear in ln |v|
        bool neg_flag = false;  // the natural end is below 0
    };

    // Natural range (kept for gen_log).
    void config (double val_min, double val_max) noexcept
    {
        _val_min = val_min;
        _val_max = val_max;
    }
    // Forgets the segments; the map starts at v for normalised 0.
    void set_first_value (double v);
    // Appends a segment from the last end to (nrm_end, nat_end).
    void add_segment (double nrm_end, double nat_end, bool log_flag);
    // nbr_seg linear segments through points of an exponential curve from min to max.
    void gen_log (int nbr_seg, double base = 2);
    // The segments.
    const std::vector<Seg>& use_seg_list () const noexcept { return _seg_list; }

    double conv_norm_to_nat (double x) const noexcept;  // x to v
    double conv_nat_to_norm (double v) const noexcept;  // v to x

private:
    std::vector<Seg> _seg_list;
    bool _seed_flag = false;    // the only segment is the seed of set_first_value
    double _val_min = 0;
    double _val_max = 1;
};

} // namespace param
} // namespace pi
} // namespace vad

/*
 * Turns sixteen shaping formulas into tables of cubic pieces and evaluates those in place of the
 * costly formulas. The constructor of the bag walks the row list and has each table built from its
 * range, resolution and formula. After that, eval and process_block only read: they limit the
 * input, find the piece and compute its cubic, one sample or four at a time. Beyond the range the
 * curve holds its end value.
 */
#include "units/cdsp/ShaperBag.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vad::pi::cdsp
{

namespace shaper_bag_formula
{

constexpr double pi = 3.14159265358979323846;

// Only a count that guards no other data, hence the relaxed ordering at both of its uses.
std::atomic<int> nbr_tables_built { 0 };

double sign_of(double x) { return (x < 0) ? -1.0 : 1.0; }
double limit(double x, double lim) { return std::min(std::max(x, -lim), lim); }
// Scaled to slope 1 at 0 and to limits of +-1.
double atan_unit(double x) { return (2 / pi) * std::atan((pi / 2) * x); }

double tanh_(double x) { return std::tanh(x); }
double atan_(double x) { return atan_unit(x); }
double asinh_(double x) { return std::asinh(x); }
double asinh_4(double x) { return std::asinh(4 * x) / 4; }

// The progressive clipper's bump (2x)^3 / (1 + |2x|)^5, subtracted W times.
double prog_bump(double x)
{
    // At x = 0.5, t is 1 and the bump is 1 / 32. Being cubic near 0, it leaves the slope there
    // alone.
    const double t = 2 * x;
    return t * t * t / std::pow(1 + std::fabs(t), 5);
}
// The slope at 0 is 0.5 * 1.75 + 0.5 / 4 = 1, so quiet signals keep their level.
double prog_1(double x) { return 0.5 * atan_unit(1.75 * x) + 0.5 * std::tanh(x / 4) - 2 * prog_bump(x); }
double prog_2(double x) { return 0.25 * atan_unit(3.9 * x) + 0.75 * std::tanh(x / 10); }

// The phase L + k L^2 reaches (2n + 3) pi / 2 at |x| = 20.
double puncher_b(double x, double k)
{
    // The limit falls on a peak of the sine: log1p(20) is about 3.0445, so k = 0.1799 gives a
    // phase of 3 pi / 2 and the value -1, and k = 0.5189 gives 5 pi / 2 and 1. The slope is 0
    // there, so the curve goes flat without a corner.
    x = limit(x, 20);
    const double l = std::log1p(std::fabs(x));
    return sign_of(x) * std::sin(l + k * l * l);
}
double puncher_b0(double x) { return puncher_b(x, 0.17993802056541064); }
double puncher_b1(double x) { return puncher_b(x, 0.5188691934443852); }
// The limit is 5 pi / 2, again a peak of the sine, where the curve has reached 1.
double puncher_a(double x) { return std::sin(limit(x, 7.853981633974483)); }

double overshoot(double x)
{
    const double a = std::exp(x - 1);
    const double b = std::exp(-x);
    // The constant 1 - exp(-1) makes the numerator 0 at x = 0, so silence stays silence.
    return (a - b + 1 - std::exp(-1.0)) / (a + b);
}
double lopsided(double x) { return sign_of(x) * std::fabs(1 - std::exp(-std::fabs(x)) * std::cos(x)); }

// B x (|x| + A) / (B x^2 + (A - 1) |x| + 1) with A = -0.86.
double smart_e(double x, double b)
{
    const double a = -0.86;
    const double ax = std::fabs(x);
    // The denominator has no real root as long as 1.86^2 = 3.4596 is below 4 b. That holds for b =
    // 1 and 2; a b below about 0.865 would put poles into the curve.
    return b * x * (ax + a) / (b * x * x + (a - 1) * ax + 1);
}
double smart_e_1(double x) { return smart_e(x, 1); }
double smart_e_2(double x) { return smart_e(x, 2); }

// Identity within +-t, beyond it c + (1 - t) S((x - c) / (1 - t)).
double tanh_lin(double x)
{
    const double c = limit(x, 0.5);
    // Up to 0.5 the second term is 0; above, it starts with slope 1, so the join is smooth. x = 1
    // gives 0.5 + 0.5 tanh(1), about 0.881.
    return c + 0.5 * std::tanh(2 * (x - c));
}
double break_base(double g) { return (g / (1 + std::fabs(g)) + std::tanh(g)) / 2; }
double break_(double x)
{
    const double c = limit(x, 0.75);
    // The factors 4 and 0.25 cancel in the slope, and break_base has slope 1 at 0, so this join is
    // smooth too.
    return c + 0.25 * break_base(4 * (x - c));
}

double asym_2(double x)
{
    const double u = 2 * x / 3;
    const double eu = std::exp(u);
    const double q = 1 + std::exp(-0.75 * std::sqrt(std::fabs(u)));
    // At x = -256 the inner exponential is near 1e74, which a double holds but a float would not.
    return eu * (eu - std::exp(-u * q)) / (std::exp(2 * u) + 1);
}

// The range is in whole units and res counts the pieces per unit: -8, 8, 4 makes 64 pieces, each
// 0.25 wide.
struct Row
{
    int val_min;
    int val_max;
    int res;
    ShaperTable::Formula fnc;
};

// In the order of ShaperBag::Shape.
constexpr Row row_arr[ShaperBag::Shape_NBR_ELT] = {
    { -8, 8, 4, &tanh_ },
    { -20, 20, 2, &atan_ },
    { -256, 256, 1, &asinh_ },
    { -20, 20, 2, &asinh_4 },
    { -20, 20, 2, &prog_1 },
    { -20, 20, 2, &prog_2 },
    { -20, 20, 2, &puncher_b0 },
    { -20, 20, 2, &puncher_b1 },
    { -8, 8, 4, &puncher_a },
    { -8, 8, 4, &overshoot },
    { -8, 8, 4, &lopsided },
    { -16, 16, 4, &smart_e_1 },
    { -8, 8, 4, &smart_e_2 },
    { -8, 8, 4, &tanh_lin },
    { -8, 8, 4, &break_ },
    { -256, 8, 2, &asym_2 },
};

} // namespace shaper_bag_formula

void ShaperTable::build(int val_min, int val_max, int res, Formula fnc)
{
    _fnc = fnc;
    _min = val_min;
    _max = val_max;
    _res = res;
    _nbr_pieces = (val_max - val_min) * res;
    _min_f = float(val_min);
    _res2 = float(2 * res);
    _lim_lo = float(val_min - 1);
    _lim_hi = float(val_max + 1);

    const int n = _nbr_pieces;
    const double s = 1.0 / res;
    // Central differences with h = 1 / (2048 RES).
    const double h = 1.0 / (2048.0 * res);
    std::vector<double> v(size_t(n) + 2);
    std::vector<double> d(size_t(n) + 2);
    for (int i = 0; i <= n; ++i)
    {
        const double x = val_min + double(i) / res;
        v[size_t(i)] = fnc(x);
        // The formula is also sampled h outside both ends, so it has to be defined slightly beyond
        // its range.
        d[size_t(i)] = (fnc(x + h) - fnc(x - h)) / (2 * h);
    }
    // A flat continuation past MAX (built, never read by eval).
    v[size_t(n) + 1] = v[size_t(n)];
    d[size_t(n) + 1] = 0;

    _piece_arr.assign(size_t(n) + 1, ShaperPiece {});
    for (int k = 0; k <= n; ++k)
    {
        const double xk = val_min + double(k) / res;
        const double vk = v[size_t(k)];
        const double dk = d[size_t(k)];
        const double d1 = d[size_t(k) + 1];
        const double delta = v[size_t(k) + 1] - vk;
        // a and b are the square and cubic terms in x - xk that meet the value and slope at both
        // nodes. Neighbouring pieces share these, so the curve and its slope run on across a node.
        const double a = 3 * delta / (s * s) - (2 * dk + d1) / s;
        const double b = -2 * delta / (s * s * s) + (dk + d1) / (s * s);
        ShaperPiece& p = _piece_arr[size_t(k)];
        p.c[3] = float(b);
        // The cubic is expanded in x itself, so eval needs no node position. The large terms that
        // cancel here are summed in double and narrowed to float only at the end.
        p.c[2] = float(a - 3 * b * xk);
        p.c[1] = float(dk - 2 * a * xk + 3 * b * xk * xk);
        p.c[0] = float(vk - dk * xk + a * xk * xk - b * xk * xk * xk);
    }
    _val_min = float(v[0]);
    _val_max = float(v[size_t(n)]);
    shaper_bag_formula::nbr_tables_built.fetch_add(1, std::memory_order_relaxed);
}

float ShaperTable::eval(float x) const noexcept
{
    // Written so that a NaN takes the lower limit.
    x = (x > _lim_lo) ? x : _lim_lo;
    // The limits lie one unit outside the range, so infinite or huge inputs still convert to a
    // valid integer and then count as outside.
    x = (x < _lim_hi) ? x : _lim_hi;
    // Counts half pieces, so that rounding to nearest even puts a node into the piece it starts.
    // For -8..8 with 4 pieces per unit, x = 0.25 gives 65.5, which rounds to 66, and j >> 1 is
    // piece 33, starting at 0.25. x = 8 gives 127.5, hence 128 and the end value.
    const int j = _mm_cvtss_si32(_mm_set_ss((x - _min_f) * _res2 - 0.5f));
    if (j < 0)
        return _val_min;
    if (j >= 2 * _nbr_pieces)
        return _val_max;
    const float* c = _piece_arr[size_t(j >> 1)].c;
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
}

void ShaperTable::process_block(float* dst, const float* src, int n) const noexcept
{
    // eval four samples at a time, with the same operations per lane: the pieces of the four
    // samples are loaded one by one and transposed into coefficient vectors.
    const __m128 lim_lo = _mm_set1_ps(_lim_lo);
    const __m128 lim_hi = _mm_set1_ps(_lim_hi);
    const __m128 min_f = _mm_set1_ps(_min_f);
    const __m128 res2 = _mm_set1_ps(_res2);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 val_min = _mm_set1_ps(_val_min);
    const __m128 val_max = _mm_set1_ps(_val_max);
    const __m128i last = _mm_set1_epi32(2 * _nbr_pieces - 1);
    const ShaperPiece* piece_arr = _piece_arr.data();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // maxps and minps give their second operand for a NaN: the lower limit, as in eval.
        const __m128 x = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(src + i), lim_lo), lim_hi);
        const __m128i j = _mm_cvtps_epi32(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(x, min_f), res2), half));
        const __m128i below = _mm_cmplt_epi32(j, _mm_setzero_si128());
        const __m128i above = _mm_cmpgt_epi32(j, last);
        // Lanes outside the range get index 0, so the loads below stay inside the array; their
        // results are replaced by the end values afterwards.
        const __m128i k = _mm_srai_epi32(_mm_andnot_si128(_mm_or_si128(below, above), j), 1);
        alignas(16) int32_t k_arr[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k_arr), k);
        __m128 c0 = _mm_load_ps(piece_arr[k_arr[0]].c);
        __m128 c1 = _mm_load_ps(piece_arr[k_arr[1]].c);
        __m128 c2 = _mm_load_ps(piece_arr[k_arr[2]].c);
        __m128 c3 = _mm_load_ps(piece_arr[k_arr[3]].c);
        // Before this, each vector holds one sample's four coefficients; after it, c0 holds the
        // constant terms of all four samples and c3 the cubic ones.
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        __m128 y = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, x), c2), x), c1), x), c0);
        const __m128 m_below = _mm_castsi128_ps(below);
        const __m128 m_above = _mm_castsi128_ps(above);
        y = _mm_or_ps(_mm_and_ps(m_below, val_min), _mm_andnot_ps(m_below, y));
        y = _mm_or_ps(_mm_and_ps(m_above, val_max), _mm_andnot_ps(m_above, y));
        // All four inputs have been read by now, so dst may equal src.
        _mm_storeu_ps(dst + i, y);
    }
    for (; i < n; ++i)
        dst[i] = eval(src[i]);
}

ShaperBag::ShaperBag()
{
    for (int s = 0; s < Shape_NBR_ELT; ++s)
    {
        // The Shape value is the index into both arrays, so a new shape needs its row at the same
        // position.
        const auto& row = shaper_bag_formula::row_arr[s];
        _table_arr[s].build(row.val_min, row.val_max, row.res, row.fnc);
    }
}

ShaperBag& ShaperBag::use()
{
    // Built once, on the first call, under the guard of the function-local static.
    static ShaperBag _instance;
    return _instance;
}

// The exact curve without table, limits or end values, so it can differ from eval, above all
// outside the table's range. s must be a valid shape, as it is not checked.
double ShaperBag::eval_formula(Shape s, double x)
{
    return shaper_bag_formula::row_arr[s].fnc(x);
}

int ShaperBag::get_nbr_tables_built() noexcept
{
    return shaper_bag_formula::nbr_tables_built.load(std::memory_order_relaxed);
}

} // namespace vad::pi::cdsp

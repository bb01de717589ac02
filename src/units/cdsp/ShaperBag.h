// The process-wide set of sixteen table-driven waveshapers of the distortion units. Each shaper
// is a smooth curve S over an integer input range MIN..MAX, held as cubic Hermite pieces (RES
// pieces per unit of input) expanded in the absolute input and stored as four floats per piece,
// so that one evaluation is a rounding, one aligned load and a cubic.
//
// ShaperBag::use() builds all sixteen tables on its first call (a function-local static, so two
// threads calling it at once build them once and the second waits) and returns the same object
// ever after. Units call it from their constructors; the plug-in's processor can call it at its
// own construction so that no audio thread ever builds a table.
#pragma once

#include "dsp/vbase/AllocAlign.h"

#include <cstdint>
#include <vector>

namespace vad::pi::cdsp
{

/// Cubic c0 + c1 x + c2 x^2 + c3 x^3 of one table piece, in the absolute input x.
struct alignas(16) ShaperPiece
{
    float c[4];
};

/// One table-driven shaper: the pieces, the outputs beyond both ends and the input range.
class ShaperTable
{
public:
    /// The shape formula, evaluated in double while the table is built.
    using Formula = double (*)(double);

    /// Builds the table of `fnc` over val_min..val_max with `res` pieces per unit of input.
    void build(int val_min, int val_max, int res, Formula fnc);

    /// S(x) from the table: below MIN the value at MIN, at or above MAX the value at MAX.
    /// The input is limited to MIN - 1 .. MAX + 1 before its piece is chosen (a NaN counts as
    /// MIN - 1), so a huge input cannot overflow the index conversion.
    float eval(float x) const noexcept;

    /// eval on n samples; dst may equal src.
    void process_block(float* dst, const float* src, int n) const noexcept;

    int get_min() const noexcept { return _min; }
    int get_max() const noexcept { return _max; }
    int get_res() const noexcept { return _res; }
    /// Number of pieces N = (MAX - MIN) x RES (the stored array has N + 1 entries).
    int get_nbr_pieces() const noexcept { return _nbr_pieces; }
    float get_val_min() const noexcept { return _val_min; }
    float get_val_max() const noexcept { return _val_max; }
    /// Piece k, 0 <= k <= N.
    const ShaperPiece& use_piece(int k) const noexcept { return _piece_arr[size_t(k)]; }
    /// The formula the table was built from.
    Formula get_formula() const noexcept { return _fnc; }

private:
    std::vector<ShaperPiece, vbase::AllocAlign<ShaperPiece, 16>> _piece_arr;
    Formula _fnc = nullptr;
    int _min = 0;
    int _max = 0;
    int _res = 1;
    int _nbr_pieces = 0;
    float _min_f = 0;     // MIN
    float _res2 = 2;      // 2 x RES
    float _lim_lo = -1;   // MIN - 1
    float _lim_hi = 1;    // MAX + 1
    float _val_min = 0;   // S(MIN)
    float _val_max = 0;   // S(MAX)
};

/// The sixteen shapers, in the order their tables are built.
class ShaperBag
{
public:
    enum Shape
    {
        Shape_TANH = 0,      ///< tanh x, -8..8, RES 4
        Shape_ATAN,          ///< (2/pi) atan((pi/2) x), -20..20, RES 2
        Shape_ASINH,         ///< asinh x, -256..256, RES 1
        Shape_ASINH_4,       ///< asinh(4x) / 4, -20..20, RES 2
        Shape_PROG_1,        ///< progressive clipper M 2/4, D 4, W 2
        Shape_PROG_2,        ///< progressive clipper M 3/4, D 10, W 0
        Shape_PUNCHER_B0,    ///< sign(x) sin(L + k0 L^2), L = ln(1 + |x|)
        Shape_PUNCHER_B1,    ///< sign(x) sin(L + k1 L^2)
        Shape_PUNCHER_A,     ///< sin x, x limited to +-5 pi / 2
        Shape_OVERSHOOT,     ///< asymmetric overshoot
        Shape_LOPSIDED,      ///< sign(x) |1 - e^-|x| cos x|
        Shape_SMARTE_1,      ///< x (|x| - 0.86) / (x^2 - 1.86 |x| + 1), -16..16
        Shape_SMARTE_2,      ///< 2x (|x| - 0.86) / (2x^2 - 1.86 |x| + 1)
        Shape_TANH_LIN,      ///< identity within +-1/2, then tanh
        Shape_BREAK,         ///< identity within +-3/4, then the break curve
        Shape_ASYM_2,        ///< asymmetric curve, -256..8, RES 2
        Shape_NBR_ELT
    };

    /// The single instance; its first call builds every table.
    static ShaperBag& use();

    /// The table of a shape.
    const ShaperTable& use_table(Shape s) const noexcept { return _table_arr[s]; }

    /// The exact formula of a shape, in double (what its table approximates).
    static double eval_formula(Shape s, double x);

    /// Number of tables built in this process so far (16 once the bag exists).
    static int get_nbr_tables_built() noexcept;

    virtual ~ShaperBag() = default;
    ShaperBag(const ShaperBag&) = delete;
    ShaperBag& operator=(const ShaperBag&) = delete;

private:
    ShaperBag();

    ShaperTable _table_arr[Shape_NBR_ELT];
};

} // namespace vad::pi::cdsp

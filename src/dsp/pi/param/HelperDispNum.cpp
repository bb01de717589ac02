/*
 * Converts natural values to display text and typed text back to natural values. On the way out,
 * conv_to_str applies the optional logarithm, the scale and the offset, then hands the result to
 * the printer of the display kind. On the way in, conv_from_str lets read_number interpret the
 * text by the same kind, then undoes offset, scale and logarithm in reverse order and clamps to
 * the range. Kind, scale, offset, logarithm, format and range are shared by both directions, so
 * they should be set before converting.
 */
#include "dsp/pi/param/HelperDispNum.h"

#include "dsp/vbase/snprintf4all.h"
#include "dsp/vbase/txt/LocaleC.h"
#include "dsp/vbase/txt/utf8/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vad
{
namespace pi
{
namespace param
{

namespace
{

const char* const inf_txt = "\xE2\x88\x9E";  // "∞"

// The sharp note names, note 0 = C.
const char* const note_name_arr [12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// "oo" is accepted as a plain ASCII spelling of the infinity sign.
bool contains_inf (const char* txt)
{
    return std::strstr (txt, inf_txt) != nullptr || std::strstr (txt, "oo") != nullptr;
}

// Decimal floating-point conversion that must consume something and give a finite number.
bool read_double (const char* txt, double& val, const char** end_ptr = nullptr)
{
    // strtod takes its decimal separator from the locale; in the C locale it is a point whatever
    // the host has set.
    vbase::txt::ScopedLocaleC locale_c;
    char* end = nullptr;
    const double v = std::strtod (txt, &end);
    // On failure neither val nor end_ptr is written. The ratio and fraction parsers rely on this
    // to keep their defaults and their position.
    if (end == txt || ! std::isfinite (v))
    {
        return false;
    }
    val = v;
    if (end_ptr != nullptr)
    {
        *end_ptr = end;
    }
    return true;
}

int count_digits (int i)
{
    int n = 1;
    while (i >= 10)
    {
        i /= 10;
        ++n;
    }
    return n;
}

// floor (n / 12) for any sign.
int floor_div_12 (int n)
{
    // Plain division truncates toward zero, which would put note -1 in octave 0 with a negative
    // name index. Here -1 and -12 give -1, and -13 gives -2, so n - 12 * octave stays within
    // 0..11.
    return (n >= 0) ? n / 12 : -((-n + 11) / 12);
}

} // namespace

void HelperDispNum::set_preset (Preset preset) noexcept
{
    struct Row
    {
        int kind;
        bool log_flag;
        double scale;
        double offset;
    };
    // Indexed by Preset, so the rows must keep the order of that enum. Example for the first
    // logarithmic row: a gain of 2 has logarithm 0.693, which times 8.686 shows as about 6.02.
    static const Row row_arr [Preset_NBR_ELT] = {
        { DispKind_FLOAT, false, 1, 0 },
        { DispKind_FLOAT, false, 100, 0 },
        { DispKind_FLOAT, false, 1000, 0 },
        { DispKind_FLOAT, false, 1000000, 0 },
        { DispKind_FLOAT, true, 8.685889638065035, 0 },   // 20 / ln 10
        { DispKind_FLOAT, false, 6.020599913279624, 0 },  // 20 log10 2
        { DispKind_INT, false, 1, 0 },
        { DispKind_INT, false, 1, 1 },
        { DispKind_NOTE, false, 1, 0 },
        { DispKind_FLOAT, true, 17.312340490667562, 0 },  // 12 / ln 2
        { DispKind_FLOAT, true, 1731.2340490667561, 0 },  // 1200 / ln 2
        // 12 / ln 2 and 69 - 12 log2 440: note 69 is A at 440 Hz.
        { DispKind_NOTE, true, 17.312340490667562, -36.37631656229591 },
        { DispKind_FRAC, false, 1, 0 },
        { DispKind_RATIO, false, 1, 0 },
        { DispKind_RATIO_INV, false, 1, 0 } };
    // An unknown preset leaves the current settings as they are.
    if (preset < 0 || preset >= Preset_NBR_ELT)
    {
        return;
    }
    const Row& row = row_arr [preset];
    _disp_kind = row.kind;
    _log_flag = row.log_flag;
    _scale = row.scale;
    _offset = row.offset;
}

void HelperDispNum::set_print_format (const char* format)
{
    _print_format = format;
}

void HelperDispNum::set_range (double val_min, double val_max) noexcept
{
    _val_min = val_min;
    _val_max = val_max;
}

// txt needs room for max_len + 1 bytes. The text is built in a local buffer first and cut only at
// the end.
void HelperDispNum::conv_to_str (double nat, char* txt, long max_len) const
{
    if (max_len < 0)
    {
        max_len = 0;
    }
    char buf [_txt_len] = "";
    double val = nat;
    bool done = false;
    if (_log_flag)
    {
        if (nat == 0)
        {
            // The logarithm of 0 is minus infinity, and a negative scale turns its sign around.
            buf [0] = (_scale < 0) ? '+' : '-';
            std::strcpy (buf + 1, inf_txt);
            done = true;
        }
        else
        {
            val = std::log (nat);
        }
    }
    const bool ratio_flag = (_disp_kind == DispKind_RATIO || _disp_kind == DispKind_RATIO_INV);
    const bool inv_flag = (_disp_kind == DispKind_RATIO_INV);
    // Zero is handled here because print_number would divide by it.
    if (! done && ratio_flag && val == 0)
    {
        std::strcpy (buf, inv_flag ? inf_txt : "0");
        done = true;
    }
    if (! done)
    {
        const double d = val * _scale + _offset;
        const bool small = (d < 1);
        // Exactly one side of a ratio receives the 1. With a format of "%g", 0.25 gives "1:4" and
        // 4 gives "4:1" for DispKind_RATIO; DispKind_RATIO_INV gives "4:1" and "1:4".
        if (ratio_flag && inv_flag != small)
        {
            std::strcpy (buf, "1:");
        }
        const size_t used = std::strlen (buf);
        if (_disp_kind == DispKind_FRAC)
        {
            print_frac (buf + used, sizeof (buf) - used, d, max_len);
        }
        else
        {
            print_number (buf + used, sizeof (buf) - used, d, val);
        }
        if (ratio_flag && small == inv_flag)
        {
            vbase::txt::utf8::strncat_0 (buf, ":1", sizeof (buf));
        }
    }
    vbase::txt::utf8::strncpy_0 (txt, buf, size_t (max_len) + 1);
}

void HelperDispNum::print_number (char* buf, size_t size, double d, double /*val*/) const
{
    const char* fmt = _print_format.c_str ();
    switch (_disp_kind)
    {
    case DispKind_FLOAT:
        vbase::snprintf4all (buf, size, fmt, d);
        break;
    case DispKind_INT:
        // The rounded value stays a double because the format holds a floating-point conversion.
        // Halves go up: 2.5 gives 3 and -2.5 gives -2.
        vbase::snprintf4all (buf, size, fmt, std::floor (d + 0.5));
        break;
    case DispKind_NOTE:
        // Beyond any note range (or NaN) there is no note to name.
        if (std::fabs (d) < 1e6)
        {
            // The nearest note is taken, so cents lie between -50 and +50. For example 69.25 gives
            // note 69 and 25 cents, printed as " A5+25"; one-letter names are padded to two
            // characters.
            const int n = int (std::lrintf (float (d)));
            const int c = int (std::lrintf (float ((d - n) * 100)));
            const int octave = floor_div_12 (n);
            char cents [32] = "";
            if (c != 0)
            {
                vbase::snprintf4all (cents, sizeof (cents), "%+03d", c);
            }
            vbase::snprintf4all (buf, size, "%2s%d%s", note_name_arr [n - 12 * octave], octave, cents);
        }
        break;
    case DispKind_RATIO:
    case DispKind_RATIO_INV:
        // The test d < 1 must match the one in conv_to_str that chose the side of the 1.
        vbase::snprintf4all (buf, size, fmt, (d < 1) ? 1 / std::fabs (d) : std::fabs (d));
        break;
    default:
        break;
    }
}

void HelperDispNum::print_frac (char* buf, size_t size, double d, long max_len) const
{
    // Also catches NaN. The bound keeps 2 * d within an int; beyond it the text stays empty.
    if (! (std::fabs (d) < 1e9))
    {
        return;
    }
    // floor (d) as the nearest integer to 2d - 0.5, halved toward minus infinity.
    int i = int (std::lrint (2 * d - 0.5)) >> 1;
    // For 2.75, 2 * d - 0.5 is 5, halved to i = 2, which leaves 0.75 and prints "2 3/4" if there
    // is room.
    const double f = std::fabs (d) - i;
    bool whole = (i >= 1);
    // Characters left for the fraction after one for the space and the digits of the whole part.
    // whole and i are captured by reference, so a later call sees their new values.
    auto budget = [&] () { return max_len - 1 - (whole ? count_digits (i) : 0); };
    int num = 0;
    int den = 1;
    find_frac (num, den, f, budget ());
    // With max_len 4, 9.99 leaves 0.99 and two characters; the search gives 2/2, so i becomes 10
    // and "10" is printed. Searching again for 0 gives a zero numerator, which ends the loop.
    while (num >= den)
    {
        // The fraction rounded up to a whole.
        ++i;
        whole = (i >= 1);
        find_frac (num, den, 0, budget ());
    }
    // A zero fraction still prints the whole part, so 0 shows as "0", while 0.75 shows as "3/4"
    // without a leading zero.
    if (num == 0 || whole)
    {
        const int n = vbase::snprintf4all (buf, size, "%d", (d < 0) ? -i : i);
        if (num > 0 && n >= 0 && size_t (n) < size)
        {
            vbase::snprintf4all (buf + n, size - size_t (n), " %d%s%d", num, "/", den);
        }
    }
    else
    {
        vbase::snprintf4all (buf, size, "%d%s%d", num, "/", den);
    }
}

void HelperDispNum::find_frac (int& num, int& den, double x, long len)
{
    static const int den_arr [] = { 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 24, 32, 48, 64, 96, 128, 192, 256 };
    num = 0;
    den = 1;
    if (! std::isfinite (x))
    {
        return;
    }
    auto clamp_1_4 = [] (long v) { return (v < 1) ? 1 : (v > 4) ? 4 : int (v); };
    // The length is shared between numerator and denominator, each getting 1 to 4 digits; p and q
    // are the exclusive limits that follow.
    const long h = len / 2;
    const int a = clamp_1_4 (h);
    const int b = clamp_1_4 (len - h);
    int p = 1;
    int q = 1;
    for (int k = 0; k < a; ++k)
    {
        p *= 10;
    }
    for (int k = 0; k < b; ++k)
    {
        q *= 10;
    }
    double best_err = 1;
    const int nbr_den = int (sizeof (den_arr) / sizeof (den_arr [0]));
    for (int k = 0; k < nbr_den; ++k)
    {
        const int d = den_arr [k];
        const long n = std::lrintf (float (d * x));
        // The second form lends a digit to the denominator when the numerator needs one less. With
        // len 4 both limits are 100, yet 1/128 still fits.
        const bool fits = (d < q && n < p) || (10 * n < p && d < 10 * q);
        if (! fits)
        {
            // Candidates ascend and n grows with them, so for x >= 0 no later one can fit either.
            break;
        }
        const double err = std::fabs (x - double (n) / d);
        // The strict comparison keeps the coarsest of equal fractions: 0.5 gives 1/2, not 2/4.
        if (err < best_err)
        {
            // With room for long fractions, a large numerator over a fine denominator reads
            // worse than the coarser fraction already found.
            if (p > 10 && k >= 11 && n > 8)
            {
                break;
            }
            num = int (n);
            den = d;
            best_err = err;
        }
    }
}

// d is written only on success.
bool HelperDispNum::read_number (const char* txt, double& d) const
{
    switch (_disp_kind)
    {
    case DispKind_FLOAT:
        return read_double (txt, d);

    case DispKind_INT:
    {
        vbase::txt::ScopedLocaleC locale_c;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not reset it, so an old ERANGE would otherwise
        // reject a typed LLONG_MAX.
        errno = 0;
        const long long v = std::strtoll (txt, &end, 10);
        if (end == txt || ((v == LLONG_MAX || v == LLONG_MIN) && errno == ERANGE))
        {
            return false;
        }
        d = double (v);
        return true;
    }

    case DispKind_NOTE:
        // From "B" down to "C", so "A#" is found before "A".
        for (int note = 11; note >= 0; --note)
        {
            const char* found = std::strstr (txt, note_name_arr [note]);
            if (found == nullptr)
            {
                continue;
            }
            const char* oct_ptr = found + std::strlen (note_name_arr [note]);
            vbase::txt::ScopedLocaleC locale_c;
            char* end = nullptr;
            errno = 0;
            // Parsing stops at the sign of the cents, which the next strtol reads with it.
            // "A#5+25" gives 12 * 5 + 10 + 0.25 = 70.25.
            const long octave = std::strtol (oct_ptr, &end, 0);
            if (end == oct_ptr || errno == ERANGE)
            {
                return false;
            }
            const char* cents_ptr = end;
            errno = 0;
            long cents = std::strtol (cents_ptr, &end, 10);
            if (end == cents_ptr)
            {
                cents = 0;
            }
            d = 12.0 * double (octave) + note + double (cents) / 100;
            return true;
        }
        return false;

    case DispKind_FRAC:
    {
        double v [3] = { 0, 0, 0 };
        int nbr = 0;
        const char* p = txt;
        // p is both the start and the returned end, so each number continues where the last one
        // stopped.
        while (nbr < 3 && read_double (p, v [nbr], &p))
        {
            ++nbr;
            while (*p == ' ' || *p == '\t' || *p == '/')
            {
                ++p;
            }
        }
        if (nbr == 0)
        {
            return false;
        }
        if (nbr == 1)
        {
            d = v [0];
            return true;
        }
        // The last number is the divisor: "3/4" gives 0.75 and "2 3/4" gives 2 + 3/4 = 2.75. A
        // space separates like a slash, so "3 4" is also 0.75.
        const double div = v [nbr - 1];
        if (std::fabs (div) <= 1e-9)
        {
            return false;
        }
        d = (nbr == 2) ? v [0] / div : v [0] + v [1] / div;
        return true;
    }

    case DispKind_RATIO:
    case DispKind_RATIO_INV:
    {
        char part_arr [2] [64] = { "", "" };
        int nbr_parts = 1;
        vbase::txt::utf8::strncpy_0 (part_arr [0], txt, sizeof (part_arr [0]));
        const char* colon = std::strchr (txt, ':');
        if (colon != nullptr)
        {
            vbase::txt::utf8::strncpy_0 (part_arr [1], colon + 1, sizeof (part_arr [1]));
            nbr_parts = 2;
        }
        // A side that is not given counts as 1, so "4" reads like "4:1".
        double slot_arr [2] = { 1, 1 };
        for (int k = 0; k < nbr_parts; ++k)
        {
            if (! read_double (part_arr [k], slot_arr [k]))
            {
                if (! contains_inf (part_arr [k]))
                {
                    return false;
                }
                // An infinite side is expressed as 1 against 0 on the other side. A lone infinity
                // sign thus reads as 0 for DispKind_RATIO_INV, which is how conv_to_str shows 0.
                slot_arr [1 - k] = 0;
            }
        }
        // Two zero sides, as from infinity on both, count as the ratio 1.
        if (slot_arr [0] == 0 && slot_arr [1] == 0)
        {
            slot_arr [0] = 1;
            slot_arr [1] = 1;
        }
        // "4:1" gives 4 for DispKind_RATIO and 0.25 for DispKind_RATIO_INV, mirroring conv_to_str.
        const double num = (_disp_kind == DispKind_RATIO) ? slot_arr [0] : slot_arr [1];
        const double div = (_disp_kind == DispKind_RATIO) ? slot_arr [1] : slot_arr [0];
        if (div == 0)
        {
            return false;
        }
        d = num / div;
        return true;
    }

    default:
        return false;
    }
}

int HelperDispNum::conv_from_str (const char* txt, double& nat) const
{
    double val = 0;
    // Reads back the infinity text that conv_to_str writes for 0, which read_number could not take
    // as a finite number.
    if (_log_flag && contains_inf (txt))
    {
        val = 0;
    }
    else
    {
        double d = 0;
        if (! read_number (txt, d))
        {
            return _err_conv;
        }
        // Needs a scale other than 0. With scale 100, "50" gives 0.5; with the decibel preset,
        // "6.02" gives exp (0.693), about 2.
        val = (d - _offset) / _scale;
        if (_log_flag)
        {
            val = std::exp (val);
        }
    }
    // Both limits start at 0, so until set_range is called every number read ends up as 0.
    nat = std::min (std::max (val, _val_min), _val_max);
    return 0;
}

} // namespace param
} // namespace pi
} // namespace vad

/*
 * Describes a stereo position from -1 (left) to 1 (right), shown as a side letter with a
 * percentage, or as "Mid". The normalised conversions form a pair of five-piece polylines,
 * symmetric about the centre and inverse to each other, so a change to one knot or slope must be
 * mirrored in both. Parsing ignores case and outer spaces, and leaves nat untouched when it fails.
 */
#include "dsp/pi/param/TplPan.h"

#include "dsp/vbase/snprintf4all.h"
#include "dsp/vbase/txt/LocaleC.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vad
{
namespace pi
{
namespace param
{

TplPan::TplPan (const char* name, int index)
: TplNamed (name, "%", index, Range_CONTINUOUS)
{
}

double TplPan::do_get_nat_min () const
{
    return -1;
}

double TplPan::do_get_nat_max () const
{
    return 1;
}

std::string TplPan::do_conv_nat_to_str (double nat, int len) const
{
    char txt [1024];
    const size_t size = (len >= 1 && len <= 1022) ? size_t (len) + 1 : sizeof (txt);
    // For example, -0.25 gives 25 and prints "L 25", while -0.004 rounds to 0 and prints "Mid".
    // Capping at 1000000 keeps huge or infinite values within what lrintf and int can hold.
    const float a = std::fabs (float (nat)) * 100.f;
    // NaN shows as the centre.
    const long p = (a < 1e6f) ? std::lrintf (a) : (a >= 1e6f) ? 1000000 : 0;
    if (p == 0)
    {
        vbase::snprintf4all (txt, size, "%s", "Mid");
    }
    else
    {
        vbase::snprintf4all (txt, size, "%s%3d", (nat < 0) ? "L" : "R", int (p));
    }
    return std::string (txt);
}

bool TplPan::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    size_t beg = 0;
    size_t end = txt.size ();
    while (beg < end && std::isspace (static_cast<unsigned char> (txt [beg])))
    {
        ++beg;
    }
    while (end > beg && std::isspace (static_cast<unsigned char> (txt [end - 1])))
    {
        --end;
    }
    std::string s = txt.substr (beg, end - beg);
    for (auto& c : s)
    {
        c = char (std::tolower (static_cast<unsigned char> (c)));
    }
    if (s.empty ())
    {
        return false;
    }
    if (s == "mid")
    {
        nat = 0;
        return true;
    }
    double sign = 1;
    size_t num_pos = 0;
    if (s [0] == 'l')
    {
        sign = -1;
        num_pos = 1;
    }
    else if (s [0] == 'r')
    {
        num_pos = 1;
    }
    else if (! (std::isdigit (static_cast<unsigned char> (s [0])) || s [0] == '-'))
    {
        return false;
    }
    const char* num_ptr = s.c_str () + num_pos;
    char* stop = nullptr;
    double v = 0;
    {
        // The C locale makes strtod expect a point as the decimal separator whatever the host's
        // locale; the inner block restricts it to this one call.
        vbase::txt::ScopedLocaleC locale_c;
        v = std::strtod (num_ptr, &stop);
    }
    // Only a missing or non-finite number is refused; text after the number is ignored.
    if (stop == num_ptr || ! std::isfinite (v))
    {
        return false;
    }
    v *= sign;
    nat = (v < -1) ? -1 : (v > 1) ? 1 : v;
    return true;
}

// The slope is 2 around the centre, 4 in the bands next to it and 0.5 near the ends. Neighbouring
// pieces meet exactly: at x = 0.125 both 0.5x - 1 and 4x - 1.4375 give -0.9375.
double TplPan::do_conv_nrm_to_nat (double x) const
{
    if (x < 0.125)
    {
        return 0.5 * x - 1;
    }
    if (x < 0.21875)
    {
        return 4 * x - 1.4375;
    }
    if (x <= 0.78125)
    {
        return 2 * x - 1;
    }
    if (x < 0.875)
    {
        return 4 * x - 2.5625;
    }
    return 0.5 * x + 0.5;
}

// The thresholds are the natural values at the forward knots, and each slope is the reciprocal: v
// = -0.5625 returns 0.21875.
double TplPan::do_conv_nat_to_nrm (double v) const
{
    if (v < -0.9375)
    {
        return 2 * v + 2;
    }
    if (v < -0.5625)
    {
        return 0.25 * v + 0.359375;
    }
    if (v <= 0.5625)
    {
        return 0.5 * v + 0.5;
    }
    if (v < 0.9375)
    {
        return 0.25 * v + 0.640625;
    }
    return 2 * v - 1;
}

} // namespace param
} // namespace pi
} // namespace vad

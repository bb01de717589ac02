/*
 * Turns enumerated values into label text and back, with the position in the label list as the
 * natural value. Printing rounds and limits the value to an index before formatting; parsing looks
 * for a label first and only then for a number.
 */
#include "dsp/pi/param/EnumLabels.h"

#include "dsp/pi/param/Tools.h"
#include "dsp/vbase/snprintf4all.h"
#include "dsp/vbase/txt/utf8/ConvNum.h"
#include "dsp/vbase/txt/utf8/Utf8.h"

#include <algorithm>
#include <cmath>

namespace vad
{
namespace pi
{
namespace param
{

EnumLabels::EnumLabels (const char* labels, const char* format)
: _label_list (Tools::split_lines (labels))
, _format (format)
{
}

int EnumLabels::conv_nat_to_index (double nat) const noexcept
{
    const double last = double (_label_list.size ()) - 1;
    // With three labels, 1.5 and 2.5 both give 2, and 7 is limited to 2.
    const double r = std::nearbyint (nat);
    // NaN falls to the first label.
    if (! (r > 0))
    {
        return 0;
    }
    return int (std::min (r, last));
}

std::string EnumLabels::print (double nat, int len) const
{
    char full [1025];
    vbase::snprintf4all (full, sizeof (full), _format.c_str (), _label_list [size_t (conv_nat_to_index (nat))].c_str ());
    // Cut at whole characters: a label cut inside a multi-byte character would not be
    // valid UTF-8 any more.
    char txt [1025];
    // The added 1 is room for the terminating zero.
    vbase::txt::utf8::strncpy_0 (txt, full, size_t (Tools::get_txt_max_len (len)) + 1);
    return std::string (txt);
}

bool EnumLabels::parse (double& nat, const std::string& txt) const
{
    for (size_t k = 0; k < _label_list.size (); ++k)
    {
        long pos = 0;
        // List order decides, not the position in the text: with labels "Sine" and "Saw", "saw,
        // sine" gives 0. An empty label is skipped because it would occur in any text.
        if (! _label_list [k].empty ()
            && vbase::txt::utf8::strstr_ci (txt.c_str (), _label_list [k].c_str (), pos) == 0)
        {
            nat = double (k);
            return true;
        }
    }
    long long val = 0;
    if (! vbase::txt::utf8::ConvNum::conv_str_to_int64 (val, txt.c_str ()))
    {
        return false;
    }
    nat = double (val);
    return (val >= 0 && val < (long long) (_label_list.size ()));
}

} // namespace param
} // namespace pi
} // namespace vad

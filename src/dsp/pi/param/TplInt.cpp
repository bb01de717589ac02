/*
 * Keeps a numeric descriptor on whole numbers by rounding in each conversion, whether to text,
 * from text, or to and from the normalised value. Ties round upwards, as floor (v + 0.5) does.
 */
#include "dsp/pi/param/TplInt.h"

#include <cmath>

namespace vad
{
namespace pi
{
namespace param
{

TplInt::TplInt (int val_min, int val_max, const char* name, const char* unit, int index, const char* format)
: TplDispNum (val_min, val_max, name, unit, index, format, Range_DISCRETE)
{
    use_disp_num ().set_kind (HelperDispNum::DispKind_INT);
}

std::string TplInt::do_conv_nat_to_str (double nat, int len) const
{
    return TplDispNum::do_conv_nat_to_str (std::floor (nat + 0.5), len);
}

bool TplInt::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    if (! TplDispNum::do_conv_str_to_nat (nat, txt))
    {
        // A failed parse still overwrites nat, with the range minimum.
        nat = get_disp_num ().get_val_min ();
        return false;
    }
    nat = std::floor (nat + 0.5);
    return true;
}

double TplInt::do_conv_nrm_to_nat (double nrm) const
{
    const double lo = get_disp_num ().get_val_min ();
    // For a range of 2..6, nrm 0.4 gives floor (1.6 + 0.5) + 2 = 4.
    return std::floor ((get_disp_num ().get_val_max () - lo) * nrm + 0.5) + lo;
}

double TplInt::do_conv_nat_to_nrm (double nat) const
{
    const double lo = get_disp_num ().get_val_min ();
    return std::floor (nat - lo + 0.5) / (get_disp_num ().get_val_max () - lo);
}

} // namespace param
} // namespace pi
} // namespace vad

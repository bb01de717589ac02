#include "dsp/pi/param/TplInt.h"

#include "dsp/pi/param/Tools.h"

#include <cmath>

namespace vad
{
namespace pi
{
namespace param
{

TplInt::TplInt (int val_min, int val_max, const char* name, const char* unit, int index, const char* format)
: _name (Tools::format_name (name, index))
, _unit (unit)
{
    _disp_num.set_range (val_min, val_max);
    _disp_num.set_print_format (format);
    _disp_num.set_kind (HelperDispNum::DispKind_INT);
}

std::string TplInt::do_get_name (int len) const
{
    return Tools::get_name_variant (_name, len);
}

std::string TplInt::do_get_unit (int len) const
{
    return Tools::get_name_variant (_unit, len);
}

int TplInt::do_get_range () const
{
    return Range_DISCRETE;
}

int TplInt::do_get_categ () const
{
    return 0;
}

int TplInt::do_get_flags () const
{
    return _flags;
}

double TplInt::do_get_nat_min () const
{
    return _disp_num.get_val_min ();
}

double TplInt::do_get_nat_max () const
{
    return _disp_num.get_val_max ();
}

std::string TplInt::do_conv_nat_to_str (double nat, int len) const
{
    char txt [HelperDispNum::_txt_len + 1];
    _disp_num.conv_to_str (std::floor (nat + 0.5), txt, Tools::get_txt_max_len (len));
    return std::string (txt);
}

bool TplInt::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    if (_disp_num.conv_from_str (txt.c_str (), nat) != 0)
    {
        nat = _disp_num.get_val_min ();
        return false;
    }
    nat = std::floor (nat + 0.5);
    return true;
}

double TplInt::do_conv_nrm_to_nat (double nrm) const
{
    const double lo = _disp_num.get_val_min ();
    return std::floor ((_disp_num.get_val_max () - lo) * nrm + 0.5) + lo;
}

double TplInt::do_conv_nat_to_nrm (double nat) const
{
    const double lo = _disp_num.get_val_min ();
    return std::floor (nat - lo + 0.5) / (_disp_num.get_val_max () - lo);
}

} // namespace param
} // namespace pi
} // namespace vad

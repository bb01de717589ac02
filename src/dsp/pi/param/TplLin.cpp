#include "dsp/pi/param/TplLin.h"

#include "dsp/pi/param/Tools.h"

namespace vad
{
namespace pi
{
namespace param
{

TplLin::TplLin (double val_min, double val_max, const char* name, const char* unit, int index, const char* format)
: _name (Tools::format_name (name, index))
, _unit (unit)
{
    _disp_num.set_range (val_min, val_max);
    _disp_num.set_print_format (format);
}

std::string TplLin::do_get_name (int len) const
{
    return Tools::get_name_variant (_name, len);
}

std::string TplLin::do_get_unit (int len) const
{
    return Tools::get_name_variant (_unit, len);
}

int TplLin::do_get_range () const
{
    return Range_CONTINUOUS;
}

int TplLin::do_get_categ () const
{
    return _categ;
}

int TplLin::do_get_flags () const
{
    return _flags;
}

double TplLin::do_get_nat_min () const
{
    return _disp_num.get_val_min ();
}

double TplLin::do_get_nat_max () const
{
    return _disp_num.get_val_max ();
}

std::string TplLin::do_conv_nat_to_str (double nat, int len) const
{
    char txt [HelperDispNum::_txt_len + 1];
    _disp_num.conv_to_str (nat, txt, Tools::get_txt_max_len (len));
    return std::string (txt);
}

bool TplLin::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    return _disp_num.conv_from_str (txt.c_str (), nat) == 0;
}

double TplLin::do_conv_nrm_to_nat (double nrm) const
{
    const double lo = _disp_num.get_val_min ();
    return lo + (_disp_num.get_val_max () - lo) * nrm;
}

double TplLin::do_conv_nat_to_nrm (double nat) const
{
    const double lo = _disp_num.get_val_min ();
    return (nat - lo) / (_disp_num.get_val_max () - lo);
}

Simple::Simple (const char* name, int index)
: TplLin (0, 1, name, "%", index, "%5.1f")
{
    use_disp_num ().set_preset (HelperDispNum::Preset_PERCENT);
    set_flags (1);
}

} // namespace param
} // namespace pi
} // namespace vad

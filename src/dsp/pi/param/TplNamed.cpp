/*
 * Stores the texts and settings common to the descriptors and answers the interface's queries from
 * them. Numeric descriptors also delegate their range, printing and parsing to a display helper
 * that is configured once at construction and can be adjusted later.
 */
#include "dsp/pi/param/TplNamed.h"

#include "dsp/pi/param/Tools.h"

namespace vad
{
namespace pi
{
namespace param
{

// Only the name goes through printf formatting, once, here; the unit is stored as given, so a
// plain "%" is a valid unit.
TplNamed::TplNamed (const char* name, const char* unit, int index, int range)
: _name (Tools::format_name (name, index))
, _unit (unit)
, _range (range)
{
}

std::string TplNamed::do_get_name (int len) const
{
    return Tools::get_name_variant (_name, len);
}

std::string TplNamed::do_get_unit (int len) const
{
    return Tools::get_name_variant (_unit, len);
}

int TplNamed::do_get_range () const
{
    return _range;
}

int TplNamed::do_get_categ () const
{
    return _categ;
}

int TplNamed::do_get_flags () const
{
    return _flags;
}

TplDispNum::TplDispNum (double val_min, double val_max, const char* name, const char* unit, int index, const char* format, int range)
: TplNamed (name, unit, index, range)
{
    _disp_num.set_range (val_min, val_max);
    _disp_num.set_print_format (format);
}

double TplDispNum::do_get_nat_min () const
{
    return _disp_num.get_val_min ();
}

double TplDispNum::do_get_nat_max () const
{
    return _disp_num.get_val_max ();
}

std::string TplDispNum::do_conv_nat_to_str (double nat, int len) const
{
    char txt [HelperDispNum::_txt_len + 1];
    // A len of 0, below 0 or above 1023 is passed on as the limit 1024.
    _disp_num.conv_to_str (nat, txt, Tools::get_txt_max_len (len));
    return std::string (txt);
}

bool TplDispNum::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    // The helper reports success as 0, which becomes true here.
    return _disp_num.conv_from_str (txt.c_str (), nat) == 0;
}

} // namespace param
} // namespace pi
} // namespace vad

// Parameter descriptor whose normalised-to-natural conversion is a map's formula, limited to
// the natural range (the way back is not limited).
#pragma once

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/Tools.h"
#include "dsp/piapi/ParamDescInterface.h"

#include <algorithm>
#include <string>

namespace vad
{
namespace pi
{
namespace param
{

template <class T>
class TplMapped : public piapi::ParamDescInterface
{
public:
    // Natural range val_min..val_max; preset 0..14 sets the display, other values keep the
    // default; "%d" conversions of name receive index. A saturating map throws
    // std::range_error here when the range is not its own.
    TplMapped (double val_min, double val_max, const char* name, const char* unit, int preset,
               int index = 0, const char* format = "%f")
    : _name (Tools::format_name (name, index))
    , _unit (unit)
    {
        _disp_num.set_range (val_min, val_max);
        _disp_num.set_print_format (format);
        if (preset >= 0 && preset < HelperDispNum::Preset_NBR_ELT)
        {
            _disp_num.set_preset (HelperDispNum::Preset (preset));
        }
        _mapper.config (val_min, val_max);
    }

    // The map, for maps that take more settings (MapPiecewiseLinLog).
    T& use_mapper () noexcept { return _mapper; }
    // Display settings of the value.
    HelperDispNum& use_disp_num () noexcept { return _disp_num; }
    // Category number.
    void set_categ (int categ) noexcept { _categ = categ; }
    // Flags.
    void set_flags (int flags) noexcept { _flags = flags; }

protected:
    std::string do_get_name (int len) const override { return Tools::get_name_variant (_name, len); }
    std::string do_get_unit (int len) const override { return Tools::get_name_variant (_unit, len); }
    int do_get_range () const override { return Range_CONTINUOUS; }
    int do_get_categ () const override { return _categ; }
    int do_get_flags () const override { return _flags; }
    double do_get_nat_min () const override { return _disp_num.get_val_min (); }
    double do_get_nat_max () const override { return _disp_num.get_val_max (); }
    std::string do_conv_nat_to_str (double nat, int len) const override
    {
        char txt [HelperDispNum::_txt_len + 1];
        _disp_num.conv_to_str (nat, txt, Tools::get_txt_max_len (len));
        return std::string (txt);
    }
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override
    {
        return _disp_num.conv_from_str (txt.c_str (), nat) == 0;
    }
    double do_conv_nrm_to_nat (double nrm) const override
    {
        const double v = _mapper.conv_norm_to_nat (nrm);
        return std::min (std::max (v, _disp_num.get_val_min ()), _disp_num.get_val_max ());
    }
    double do_conv_nat_to_nrm (double nat) const override
    {
        return _mapper.conv_nat_to_norm (nat);
    }

private:
    HelperDispNum _disp_num;
    T _mapper;
    std::string _name;
    std::string _unit;
    int _categ = 0;
    int _flags = 0;
};

} // namespace param
} // namespace pi
} // namespace vad

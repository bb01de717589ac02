// Parameter descriptor whose normalised-to-natural conversion is a map's formula, limited to
// the natural range (the way back is not limited).
#pragma once

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplNamed.h"

#include <algorithm>
#include <string>

namespace vad
{
namespace pi
{
namespace param
{

template <class T>
class TplMapped : public TplDispNum
{
public:
    // Natural range val_min..val_max; preset 0..14 sets the display, other values keep the
    // default; "%d" conversions of name receive index. A saturating map throws
    // std::range_error here when the range is not its own.
    TplMapped (double val_min, double val_max, const char* name, const char* unit, int preset,
               int index = 0, const char* format = "%f")
    : TplDispNum (val_min, val_max, name, unit, index, format, Range_CONTINUOUS)
    {
        if (preset >= 0 && preset < HelperDispNum::Preset_NBR_ELT)
        {
            use_disp_num ().set_preset (HelperDispNum::Preset (preset));
        }
        _mapper.config (val_min, val_max);
    }

    // The map, for maps that take more settings (MapPiecewiseLinLog).
    T& use_mapper () noexcept { return _mapper; }
    // Category number.
    using TplNamed::set_categ;

protected:
    double do_conv_nrm_to_nat (double nrm) const override
    {
        const double v = _mapper.conv_norm_to_nat (nrm);
        return std::min (std::max (v, get_disp_num ().get_val_min ()), get_disp_num ().get_val_max ());
    }
    double do_conv_nat_to_nrm (double nat) const override
    {
        return _mapper.conv_nat_to_norm (nat);
    }

private:
    T _mapper;
};

} // namespace param
} // namespace pi
} // namespace vad

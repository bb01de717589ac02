/*
 * Converts linearly between the normalised value and the natural range held by the display helper,
 * without limiting either direction. The range must have a non-zero width, since the way back
 * divides by it.
 */
#include "dsp/pi/param/TplLin.h"

namespace vad
{
namespace pi
{
namespace param
{

TplLin::TplLin (double val_min, double val_max, const char* name, const char* unit, int index, const char* format)
: TplDispNum (val_min, val_max, name, unit, index, format, Range_CONTINUOUS)
{
}

double TplLin::do_conv_nrm_to_nat (double nrm) const
{
    const double lo = get_disp_num ().get_val_min ();
    // For -10..30, nrm 0.25 gives -10 + 40 * 0.25 = 0.
    return lo + (get_disp_num ().get_val_max () - lo) * nrm;
}

double TplLin::do_conv_nat_to_nrm (double nat) const
{
    const double lo = get_disp_num ().get_val_min ();
    return (nat - lo) / (get_disp_num ().get_val_max () - lo);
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

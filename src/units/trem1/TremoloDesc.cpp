/*
 * Registers the tremolo's identity, parameter ranges, display forms and the piecewise curves that
 * map normalised positions to speed and amount.
 */
#include "units/trem1/TremoloDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::trem1
{

namespace
{
/// A linear parameter shown as its value x 100.
void trem1_show_percent(param::TplLin& p)
{
    // The stored value stays unscaled: a bias of -1 to +1 is displayed as -100 to +100.
    param::HelperDispNum& d = p.use_disp_num();
    d.set_scale(100);
    d.set_offset(0);
    d.set_log(false);
}
} // namespace

TremoloDesc::TremoloDesc()
    : UnitDescScheme(Param_NBR_ELT, "tremolo1", "Tremolo", { "modulation" })
{
    using namespace param;

    // 0.5 Hz, log to 4 Hz at 1/4, straight to 10 Hz at 3/4, log to 50 Hz.
    auto& speed = add<TplMapped<MapPiecewiseLinLog>>(Param_SPEED, 0.5, 50.0, "Speed\nSpd", "Hz",
                                                     int(HelperDispNum::Preset_FL), 0, "%6.3f");
    // Each segment gives its end position, its end value and whether it is logarithmic, starting
    // where the previous one ended. Position 0.45 lies 0.4 of the way along the second, so it
    // gives 4 + 0.4 * 6 = 6.4 Hz.
    speed.use_mapper().set_first_value(0.5);
    speed.use_mapper().add_segment(0.25, 4.0, true);
    speed.use_mapper().add_segment(0.75, 10.0, false);
    speed.use_mapper().add_segment(1.0, 50.0, true);
    speed.set_categ(2);

    // 0, straight to 0.25 at 1/4, log to 1.5 at 3/4, log to 10.
    auto& amount = add<TplMapped<MapPiecewiseLinLog>>(Param_AMOUNT, 0.0, 10.0, "Amount\nAmt", "%",
                                                      int(HelperDispNum::Preset_PERCENT), 0, "%6.1f");
    amount.use_mapper().set_first_value(0.0);
    // Linear because a logarithmic segment cannot start at 0.
    amount.use_mapper().add_segment(0.25, 0.25, false);
    amount.use_mapper().add_segment(0.75, 1.5, true);
    amount.use_mapper().add_segment(1.0, 10.0, true);

    // The order has to follow the Waveform enum, whose values Tremolo compares with the chosen
    // index.
    add<TplEnum>(Param_WAVEFORM, "Sine\nSquare\nTriangle\nSaw Up\nSaw Down", "Waveform\nWF", "", 0, "%s");

    trem1_show_percent(add<TplLin>(Param_GAIN_SAT, 0.0, 1.0, "Gain Staturation\nGain Sat\nGSat", "%", 0, "%5.1f"));
    trem1_show_percent(add<TplLin>(Param_BIAS, -1.0, 1.0, "Bias", "%", 0, "%+6.1f"));
}

} // namespace vad::pi::trem1

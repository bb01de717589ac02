/*
 * Declares the two parameters of the wah, each spanning a factor of 32.
 */
#include "units/wah1/WahDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::wah1
{

WahDesc::WahDesc()
    : UnitDescScheme(Param_NBR_ELT, "wah1", "Wah-wah", { "eq:filter" })
{
    using param::HelperDispNum;
    // The lower end stays above 70 Hz, where the damping in WahCoefs::design would vanish.
    // Selectivity, from 1 up, keeps its division by q finite.
    auto& freq = add<param::TplMapped<param::MapLog>>(Param_FREQ, 120.0, 3840.0, "Frequency\nFreq", "Hz",
                                                      HelperDispNum::Preset_FL, 0, "%6.1f");
    freq.set_categ(3);
    freq.set_flags(1);
    add<param::TplMapped<param::MapLog>>(Param_SELECTIVITY, 1.0, 32.0, "Selectivity\nQ", "", HelperDispNum::Preset_FL,
                                         0, "%4.1f");
}

} // namespace vad::pi::wah1

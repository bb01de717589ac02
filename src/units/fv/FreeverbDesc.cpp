/*
 * Builds the parameter table of the reverb: ranges in natural units, mappings from the normalised
 * value, names of several lengths and display formats. The ranges are the ones Freeverb's update
 * methods work from.
 */
#include "units/fv/FreeverbDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <ratio>

namespace vad::pi::fv
{

FreeverbDesc::FreeverbDesc()
    : UnitDescScheme(Param_NBR_ELT, "freeverb", "Freeverb", { "reverb", "spatial" }, 2)
{
    using namespace param;
    using MapSat995 = MapSat<std::ratio<995, 1000>, std::ratio<1, 2>>;

    // The 0.995 top matches the ratio in the mapping and keeps the comb feedback below 1 in normal
    // mode.
    add<TplMapped<MapSat995>>(Param_REFLECTIVITY, 0.0, 0.995, "Reflectivity\nReflect\nRf", "%",
                              HelperDispNum::Preset_PERCENT, 0, "%5.1f");
    add<TplMapped<MapSat995>>(Param_DAMPING, 0.0, 0.995, "Damping\nDamp\nD", "%", HelperDispNum::Preset_PERCENT, 0,
                              "%5.1f");
    // Linear gain shown in dB: the top of 4 is about +12 dB, while the dry level below stops at 1,
    // which is 0 dB.
    add<TplMapped<MapPseudoLog>>(Param_LVL_WET, 0.0, 4.0, "Level Wet\nLvl Wet\nWet\nWL", "dB",
                                 HelperDispNum::Preset_DB, 0, "%+5.1f");
    add<TplMapped<MapPseudoLog>>(Param_LVL_DRY, 0.0, 1.0, "Level Dry\nLvl Dry\nDry\nDL", "dB",
                                 HelperDispNum::Preset_DB, 0, "%+5.1f");
    auto& width = add<TplLin>(Param_WIDTH, 0.0, 1.0, "Width\nW", "%", 0, "%5.1f");
    width.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    width.use_disp_num().set_scale(100);
    // The labels must keep the order of the Mode enum, whose values update_core compares against.
    add<TplEnum>(Param_MODE, "Normal\nFreeze", "Mode\nM", "", 0, "%s");
    // Logarithmic travel: the middle is sqrt(20 x 4000), about 283 Hz.
    auto& lc = add<TplMapped<MapLog>>(Param_LOW_CUT, 20.0, 4000.0, "Low Cut\nLow C\nLC", "Hz", HelperDispNum::Preset_FL,
                                      0, "%5.0f");
    lc.set_categ(3);
    auto& hc = add<TplMapped<MapLog>>(Param_HIGH_CUT, 500.0, 20000.0, "High Cut\nHigh C\nHC", "Hz",
                                      HelperDispNum::Preset_FL, 0, "%5.0f");
    hc.set_categ(3);
}

} // namespace vad::pi::fv

/*
 * Declares the unit's parameters with their ranges, display formats and value curves. The
 * constructor adds the six shared parameters, then has init_osc add three for each of the four
 * oscillators, which fills the indices 0 to 17 of Param. Each add returns a reference to the new
 * parameter, through which some get a curve or a display preset afterwards.
 */
#include "units/distpwm2/DistoPwm2Desc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <string>

namespace vad::pi::distpwm2
{

DistoPwm2Desc::DistoPwm2Desc()
    : UnitDescScheme(Param_NBR_ELT, "distpwm2",
                     "Pulse Width Modulation distortion 2\nPWM distortion 2\nPWM disto 2\nPWM dis2",
                     { "distortion", "synth", "subharmonic" })
{
    using param::HelperDispNum;
    using MappedPll = param::TplMapped<param::MapPiecewiseLinLog>;
    add<param::TplEnum>(Param_PREFILTER, "Weak\nMild\nStrong", "Pre-filter\nFilter\nFlt", "", 0, "%s");
    add<param::TplEnum>(Param_DETECT, "0-X\nPeak", "Detection method\nDetection\nDetect\nDet", "", 0, "%s");
    auto& thr = add<MappedPll>(Param_THRESHOLD, 1e-6, 1e-4, "Detection threshold\nThreshold\nThresh\nThr", "dB",
                               HelperDispNum::Preset_DB, 0, "%+4.0f");
    thr.use_mapper().gen_log(4, 2.0);
    auto& dens = add<param::TplLin>(Param_DENSITY, 0.0, 1.0, "Density\nDens", "%", 0, "%5.1f");
    dens.use_disp_num().set_preset(HelperDispNum::Preset_PERCENT);
    auto& sus = add<MappedPll>(Param_SUSTAIN, 0.0, 1.0, "Sustain level\nSustain lvl\nSustain\nSust\nSus", "dB",
                               HelperDispNum::Preset_DB, 0, "%+5.1f");
    sus.use_mapper().gen_log(7, 2.0);
    auto& gate = add<MappedPll>(Param_GATE, 1e-4, 0.1, "Gate level\nGate lvl\nGate\nGat", "dB",
                                HelperDispNum::Preset_DB, 0, "%+6.1f");
    gate.use_mapper().gen_log(8, 2.0);
    // The index must agree with DistoPwm2::per_arr, where 0 restarts every 2 crossings, 1 every
    // crossing, 2 every 4 and 3 every 8. Swapping two here would put a name on another
    // oscillator's controls.
    init_osc(0, "Standard", "Std", "St");
    init_osc(1, "Double", "Dbl", "Db");
    init_osc(2, "Sub 1", "Sub1", "S1");
    init_osc(3, "Sub 2", "Sub2", "S2");
}

// Index 2, for example, fills slots 12, 13 and 14 (6 + 3 * 2 + 0..2), and its level names run from
// long to short: "Sub 1 level", "Sub1 level", "Sub1 lvl", "S1L".
void DistoPwm2Desc::init_osc(int index, const char* name, const char* mid, const char* short_name)
{
    using param::HelperDispNum;
    const std::string n(name);
    const std::string m(mid);
    const std::string s(short_name);
    const std::string type_names = n + " pulse type\n" + m + " pulse T\n" + m + " pulse\n" + s + "PT";
    const std::string level_names = n + " level\n" + m + " level\n" + m + " lvl\n" + s + "L";
    const std::string freq_names =
        n + " pulse frequency\n" + m + " pulse freq\n" + m + " P freq\n" + m + " PF\n" + s + "PF";
    add<param::TplEnum>(osc_param(index, OscParam_TYPE), "Rect\nRamp\nCycle\nSine\nSaw", type_names.c_str(), "", 0,
                        "%s");
    add<param::TplMapped<param::MapSq<false>>>(osc_param(index, OscParam_LEVEL), 0.0, 1.0, level_names.c_str(), "dB",
                                               HelperDispNum::Preset_DB, 0, "%+5.1f");
    auto& freq = add<param::TplMapped<param::MapPiecewiseLinLog>>(
        osc_param(index, OscParam_FREQ), 20.0, 20480.0, freq_names.c_str(), "Hz", HelperDispNum::Preset_FL, 0, "%7.1f");
    // 20 * 2^10 = 20480, so the range is exactly ten doublings, the same figures the mapper is
    // given.
    freq.use_mapper().gen_log(10, 2.0);
}

} // namespace vad::pi::distpwm2

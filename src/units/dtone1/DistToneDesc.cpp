/*
 * Declares the three controls of the tone filter with their ranges, names and display formats,
 * keeping the mid frequency in Hz and the other two as fractions shown in percent.
 */
#include "units/dtone1/DistToneDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::dtone1
{

DistToneDesc::DistToneDesc()
    : UnitDescScheme(Param_NBR_ELT, "dtone1", "Distortion Tone Stage\nDistortion Tone\nDist Tone", { "eq:tilt" })
{
    using param::HelperDispNum;
    auto& tone = add<param::TplLin>(Param_TONE, 0.0, 1.0, "Tone", "%", 0, "%5.1f");
    tone.use_disp_num().set_preset(HelperDispNum::Preset_PERCENT);
    auto& mid = add<param::TplLin>(Param_MID_BOOST, -1.0, 1.0, "Mid Boost\nMid", "%", 0, "%+6.1f");
    mid.use_disp_num().set_preset(HelperDispNum::Preset_PERCENT);
    // The range covers two octaves, so the logarithmic mapping puts 600 Hz at the centre.
    auto& freq = add<param::TplMapped<param::MapLog>>(Param_MID_FREQ, 300.0, 1200.0, "Mid Frequency\nMid Freq\nMidF",
                                                      "Hz", HelperDispNum::Preset_FL, 0, "%4.0f");
    freq.set_categ(3);
}

} // namespace vad::pi::dtone1

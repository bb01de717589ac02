#include "units/cpx/CompexDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad
{
namespace pi
{
namespace cpx
{

CompexDesc::CompexDesc()
    : UnitDescScheme (Param_NBR_ELT, "compex", "CompEx", { "dyn:compressor", "dyn:gate/expander" })
{
    using namespace param;

    // Built in the order 1, 0, 2...: the ratio below the threshold comes first. The names run
    // from the shortest variant to the longest.
    add<TplMapped<MapRatio>> (Param_RATIO_LO, 1.0 / 16, 4.0,
        "RL\nRLo\nR.Low\nRatio Low\nRatio below threshold", "", int (HelperDispNum::Preset_RATIO_INV), 0,
        "%.1f");
    add<TplMapped<MapRatio>> (Param_RATIO_HI, 1.0 / 16, 4.0,
        "RH\nRHi\nR.High\nRatio High\nRatio above threshold", "", int (HelperDispNum::Preset_RATIO_INV), 0,
        "%.1f");

    // Levels in log2 units are shown in dB (x 6.0206).
    add<TplLin> (Param_THRESHOLD, -14.0, 2.0, "Th\nThr\nThres\nThreshold", "dB", 0, "%+5.1f")
        .use_disp_num()
        .set_preset (HelperDispNum::Preset_DGLOG2);

    add<TplMapped<MapLog>> (Param_ATTACK, 0.0001, 0.1, "A\nAtk\nAttack\nAttack Time", "ms",
        int (HelperDispNum::Preset_MILLIS), 0, "%5.1f");
    add<TplMapped<MapLog>> (Param_RELEASE, 0.001, 1.0, "R\nRls\nRelease\nRelease Time", "ms",
        int (HelperDispNum::Preset_MILLIS), 0, "%4.1f");

    add<TplLin> (Param_MAKEUP, -8.0, 8.0, "G\nGain\nMakeup gain", "dB", 0, "%+5.1f")
        .use_disp_num()
        .set_preset (HelperDispNum::Preset_DGLOG2);
    add<TplLin> (Param_KNEE, 0.0, 4.0, "KS\nKnSh\nKnee S\nKnee shape", "dB", 0, "%4.1f")
        .use_disp_num()
        .set_preset (HelperDispNum::Preset_DGLOG2);
}

} // namespace cpx
} // namespace pi
} // namespace vad

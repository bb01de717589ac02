/*
 * Builds the parameter table of the flanger/chorus: each add call ties an index to a range, a
 * mapping, names of several lengths and a display format. Values stay in natural units such as
 * seconds or fractions, and the display settings turn them into milliseconds, percent or degrees.
 */
#include "units/flancho/FlanchoDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <ratio>

namespace vad::pi::flancho
{

FlanchoDesc::FlanchoDesc()
    : UnitDescScheme(Param_NBR_ELT, "flancho", "FlanCho", { "modulation" }, 2)
{
    using namespace param;
    auto& speed = add<TplMapped<MapPiecewiseLinLog>>(Param_SPEED, 0.01, 1000.0, "Speed", "Hz", HelperDispNum::Preset_FL,
                                                     0, "%7.3f");
    speed.use_mapper().set_first_value(0.01);
    // Three decades, 0.01 to 10 Hz, fill the first 75 % of the travel and two more the rest. At
    // 0.5 the rate is 0.01 x 10^2 = 1 Hz.
    speed.use_mapper().add_segment(0.75, 10.0, true);
    speed.use_mapper().add_segment(1.0, 1000.0, true);
    speed.set_categ(3);
    auto& depth = add<TplLin>(Param_DEPTH, 0.0, 1.0, "D\nDpt\nDepth", "%", 0, "%5.2f");
    depth.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    depth.use_disp_num().set_scale(100);
    // Held in seconds. The 0.04 top is half of FlanchoChn::max_delay, which leaves the sweep room
    // above the centre delay.
    auto& delay = add<TplMapped<MapLog>>(Param_DELAY, 0.0002, 0.04, "D\nDly\nDelay", "ms", HelperDispNum::Preset_MILLIS,
                                         0, "%5.2f");
    delay.set_categ(1);
    add<TplMapped<MapSatBipolar<std::ratio<995, 1000>, std::ratio<1, 2>>>>(
        Param_FDBK, -0.995, 0.995, "F\nFdbk\nFeedback", "%", HelperDispNum::Preset_PERCENT, 0, "%+6.1f");
    // The labels must keep the order of WfType in FlanchoChn.h.
    add<TplEnum>(Param_WF_TYPE, "Sine\nTriangle\nParabola\nInv.para\nRamp up\nRamp down\nRandom",
                 "T\nWf.T\nWaveform\nWaveform type", "", 0, "%s");
    auto& shape = add<TplLin>(Param_WF_SHAPE, -1.0, 1.0, "S\nWf.S\nShape\nWaveform shape", "%", 0, "%+6.1f");
    shape.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    shape.use_disp_num().set_scale(100);
    auto& voices = add<TplInt>(Param_NBR_VOICES, 1, 4, "#\nVc#\nNumber of voices", "", 0, "%1.0f");
    voices.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    voices.use_disp_num().set_scale(1);
    auto& ph = add<TplLin>(Param_PHASE_SET, 0.0, 1.0, "P\nPh.Set\nPhase set", "\xC2\xB0", 0, "%3.0f");
    ph.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    // A fraction of a turn shown in degrees: 0.25 reads 90.
    ph.use_disp_num().set_scale(360);
    add<TplMapped<MapS<false>>>(Param_MIX, 0.0, 1.0, "M\nMix", "%", HelperDispNum::Preset_PERCENT, 0, "%5.1f");
    add<TplEnum>(Param_MIX_MODE, "Add\nSub", "M\nMix\nMix Mode", "", 0, "%s");
    // The literals are split because a hex escape swallows the hex digits that follow it: unsplit,
    // the 1 or 4 would join \x97.
    add<TplEnum>(Param_OVRSPL, "\xC3\x97" "1\n\xC3\x97" "4", "O\nOvr\nOvrspl\nOversamp\nOversampling\nOversampling rate",
                 "", 0, "%s");
}

} // namespace vad::pi::flancho

/*
 * Declares the controls of the all-pass phaser: range, mapping, labels, unit and display format.
 * The work happens once, in the constructor, where each add call ties one Param index to a
 * descriptor and returns it, so that display or mapping details can be refined straight after.
 * Natural values stay in Hz, fractions and stage pairs; percent, degrees and the doubled stage
 * count exist in the display only.
 */
#include "units/phase2/Phaser2Desc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <ratio>

namespace vad::pi::phase2
{

namespace
{
void phaser2_percent(param::TplLin& p)
{
    // The stored value stays a fraction: 0.25 reads 25.0 %.
    p.use_disp_num().set_preset(param::HelperDispNum::Preset_PERCENT);
}
} // namespace

Phaser2Desc::Phaser2Desc()
    : UnitDescScheme(Param_NBR_ELT, "phaser2", "Phaser AP", { "modulation" }, 2)
{
    using namespace param;
    auto& speed = add<TplMapped<MapLog>>(Param_SPEED, 0.01, 100.0, "Sp\nSpd\nSpeed", "Hz", HelperDispNum::Preset_FL, 0,
                                         "%7.3f");
    speed.set_categ(3);
    add<TplMapped<MapS<false>>>(Param_PHASE_MIX, 0.0, 1.0, "Phase Mix\nPh Mix\nMix\nM", "%",
                                HelperDispNum::Preset_PERCENT, 0, "%5.1f");
    // The bounds stop short of 1 in magnitude, so the feedback shown stays within -99.5 and +99.5
    // %.
    add<TplMapped<MapSatBipolar<std::ratio<995, 1000>, std::ratio<1, 2>>>>(
        Param_FDBK_LEVEL, -0.995, 0.995, "Feedback level\nFdbk level\nFeedback\nFdbk\nF", "%",
        HelperDispNum::Preset_PERCENT, 0, "%+6.1f");
    auto& stages = add<TplInt>(Param_NBR_STAGES_HALF, 1, 20, "Number of stages\nStages\nStg", "", 0, "%.0f");
    stages.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    // The parameter counts pairs of stages, so the stage count is even by construction: a value of
    // 2 is displayed as 4.
    stages.use_disp_num().set_scale(2);
    auto& fmin = add<TplMapped<MapPiecewiseLinLog>>(Param_FREQ_MIN, 20.0, 20480.0,
                                                    "Minimum frequency\nMin freq\nMinF\nMF", "Hz",
                                                    HelperDispNum::Preset_FL, 0, "%4.0f");
    // 20 Hz doubled ten times is 20480 Hz, the top of the range.
    fmin.use_mapper().gen_log(10, 2);
    fmin.set_categ(3);
    auto& fmax = add<TplMapped<MapPiecewiseLinLog>>(Param_FREQ_MAX, 20.0, 20480.0,
                                                    "Maximum frequency\nMax freq\nMaxF\nMF", "Hz",
                                                    HelperDispNum::Preset_FL, 0, "%4.0f");
    fmax.use_mapper().gen_log(10, 2);
    fmax.set_categ(3);
    // This range is fixed: a source of 40 can be set while the chain has 4 stages, so the two must
    // be reconciled where they are used.
    add<TplInt>(Param_FDBK_SOURCE, 1, 40, "Feedback source\nFdbk source\nFdbk src\nFSrc\nFS", "", 0, "%.0f");
    // The labels follow the order of the Waveform enum, since the value is the index: 5 is
    // Biphase. Change both together.
    add<TplEnum>(Param_WAVEFORM, "Sine\nTriangle\nSquare\nSaw\nParabola\nBiphase\nN-Phase\nVarislope\nNoise",
                 "W\nWavef\nWaveform", "", 0, "%s");
    phaser2_percent(add<TplLin>(Param_SNH, 0.0, 1.0, "SnH\nSplHold\nSample & hold\nSample and hold", "%", 0, "%5.1f"));
    phaser2_percent(add<TplLin>(Param_SMOOTH, 0.0, 1.0, "Sm\nSmooth\nSmoothing", "%", 0, "%5.1f"));
    phaser2_percent(add<TplLin>(Param_CHAOS, 0.0, 1.0, "C\nChaos\nChaos amt\nChaos amount", "%", 0, "%5.1f"));
    phaser2_percent(add<TplLin>(
        Param_PHASE_DIST_AMT, 0.0, 1.0,
        "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", 0, "%5.1f"));
    phaser2_percent(add<TplLin>(
        Param_PHASE_DIST_OFS, 0.0, 1.0,
        "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", 0, "%5.1f"));
    add<TplEnum>(Param_SIGN, "Normal\nInvert", "Si\nSign", "", 0, "%s");
    add<TplEnum>(Param_POLARITY, "Bipolar\nUnipolar", "Po\nPolar\nPolarity", "", 0, "%s");
    phaser2_percent(add<TplLin>(Param_VARIATION_1, 0.0, 1.0, "V1\nVar 1\nVariation 1", "%", 0, "%5.1f"));
    phaser2_percent(add<TplLin>(Param_VARIATION_2, 0.0, 1.0, "V2\nVar 2\nVariation 2", "%", 0, "%5.1f"));
    auto& ph = add<TplLin>(Param_PHASE_SET, 0.0, 1.0, "PS\nPh set\nPhase set", "\xC2\xB0", 0, "%3.0f");
    ph.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    // A quarter turn, 0.25, is displayed as 90.
    ph.use_disp_num().set_scale(360);
}

} // namespace vad::pi::phase2

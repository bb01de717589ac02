/*
 * Declares the unit's parameters to the scheme: the base constructor takes their count and the
 * unit's names, then one add call per Param index supplies a range or label list, alternative
 * names and a display format. Calls chained on add set the mapper curve, the display preset or the
 * category. Some range ends matter to Dist3Proc as well, which divides by the gain and by the
 * supply load.
 */
#include "units/dist3/Dist3Desc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::dist3
{

// The position of a label is the type number that Shaper::kind_of looks up, so both lists must
// keep the same order and length. "Sq Root", for example, is number 18 in both.
const char* const Dist3Desc::type_labels =
    "Arcsinh\nAsym 1\nProg 1\nProg 2\nProg 3\nSudden\nHardclip\nPuncher 1\nPuncher 2\nPuncher 3\n"
    "Overshoot\nBitcrush\nLopsided\nPorridge\nSmartE 1\nSmartE 2\nAttract\nRandWalk\nSq Root\nBelt\n"
    "Bad mood\nBounce\nLight 1\nLight 2\nLight 3\nTanh\nTanh+lin\nBreak\nAsym 2";

Dist3Desc::Dist3Desc()
    : UnitDescScheme(Param_NBR_ELT, "dist3", "Distortion 3\nDistort 3\nDisto 3\nDist 3\nD3",
                     { "distortion", "amp-simulator" })
{
    using namespace param;
    // Shared by the three filter corners and the supply ripple frequency. The two slew limits are
    // shown in Hz too but do not get this category.
    constexpr int cat_freq = 3; // a filter or oscillator frequency in Hz

    add<TplMapped<MapLog>>(Param_HPF_FREQ, 3.0, 3000.0,
                           "Input high-pass filter cutoff frequency\nInput HPF frequency\nHPF cutoff frequency\n"
                           "HPF frequency\nHPF freq\nHPF",
                           "Hz", int(HelperDispNum::Preset_FL), 0, "%4.0f")
        .set_categ(cat_freq);

    // Normalised 0.2 is unity gain (0 dB), 0 is -36.1 dB and 1 is +60.2 dB.
    auto& gain = add<TplMapped<MapPiecewiseLinLog>>(Param_GAIN, 1.0 / 64, 1024.0, "Distortion gain\nDist gain\nGain",
                                                    "dB", int(HelperDispNum::Preset_DB), 0, "%+5.1f");
    // The first value and the last segment's end repeat the range given to add, so change them
    // together. The knot at gain 1 is also where Dist3Proc::set_gain switches its compensation
    // from 0.125 / g to a constant.
    gain.use_mapper().set_first_value(1.0 / 64);
    gain.use_mapper().add_segment(0.2, 1, true);
    gain.use_mapper().add_segment(1, 1024, true);

    // 250 doubled eight times is 64000; the output limit below spans six doublings, up to 16000.
    add<TplMapped<MapPiecewiseLinLog>>(Param_SLEW_IN, 250.0, 64000.0,
                                       "Slew rate limiting, input\nSlew rate limit in\nSlew rate lim in\nSlew rate in\nSRLI",
                                       "Hz", int(HelperDispNum::Preset_FL), 0, "%5.0f")
        .use_mapper()
        .gen_log(8, 2);

    add<TplEnum>(Param_CLASS_AB, "A\nB", "Class\nCla", "", 0, "%s");

    add<TplLin>(Param_BIAS_STATIC, 0.0, 1.0, "Bias, static\nBias stat\nBSta", "%", 0, "%5.1f")
        .use_disp_num()
        .set_preset(HelperDispNum::Preset_PERCENT);
    add<TplLin>(Param_BIAS_DYN, 0.0, 1.0, "Bias, dynamic\nBias dyn\nBDyn", "%", 0, "%5.1f")
        .use_disp_num()
        .set_preset(HelperDispNum::Preset_PERCENT);

    add<TplMapped<MapLog>>(Param_BIAS_LPF_FREQ, 1.0, 1024.0,
                           "Bias low-pass filter cutoff frequency\nBias LPF cutoff frequency\nBias LPF frequency\n"
                           "Bias LPF freq\nBias LPF\nBLpf",
                           "Hz", int(HelperDispNum::Preset_FL), 0, "%6.1f")
        .set_categ(cat_freq);

    // With "Feedback", Dist3Proc handles at most 16 samples per call.
    add<TplEnum>(Param_BIAS_SRC, "Direct\nFeedback", "Bias source\nBias src\nBSrc", "", 0, "%s");

    add<TplEnumEvol>(Param_DIST_TYPE, 0, type_labels, "Distortion type\nDist type\nType", "", 0, "%s");

    add<TplMapped<MapPiecewiseLinLog>>(
        Param_SLEW_OUT, 250.0, 16000.0,
        "Slew rate limiting, output\nSlew rate limit, out\nSlew rate lim, out\nSlew rate out\nSRLO", "Hz",
        int(HelperDispNum::Preset_FL), 0, "%5.0f")
        .use_mapper()
        .gen_log(6, 2);

    add<TplEnum>(Param_PSU_OVRL, "Off\nOn", "PSU overload\nPSU ovrld\nPSU ovr\nPsuO", "", 0, "%s");

    // The lower end must stay above zero, because Dist3Proc::set_psu takes the reciprocal: 0.1
    // gives a ripple peak of 10, and 10 gives 0.1.
    add<TplMapped<MapPiecewiseLinLog>>(Param_PSU_LOAD, 0.1, 10.0, "PSU load amount\nPSU load\nPsuL", "%",
                                       int(HelperDispNum::Preset_PERCENT), 0, "%4.0f")
        .use_mapper()
        .gen_log(4, 2);

    add<TplMapped<MapLog>>(Param_PSU_FREQ, 27.5, 110.0, "PSU frequency\nPSU freq\nPsuF", "Hz",
                           int(HelperDispNum::Preset_FL), 0, "%5.1f")
        .set_categ(cat_freq);

    // At base rates below about 41.8 kHz the top of this range exceeds 0.49 of the rate, and
    // Dist3Proc::cot_of then holds the corner there.
    add<TplMapped<MapLog>>(Param_LPF_FREQ, 20.0, 20480.0,
                           "Low-pass filter cutoff frequency\nLPF cutoff frequency\nLPF frequency\nLPF freq\nLPF",
                           "Hz", int(HelperDispNum::Preset_FL), 0, "%5.0f")
        .set_categ(cat_freq);
}

} // namespace vad::pi::dist3

/*
 * Registers the 18 parameters of the unit, each with its value range, its labels and the way a
 * value is shown. The constructor adds the shared ones by enum index and calls register_stage once
 * per stage; that method writes five descriptors counted from a base index, so both stages get
 * identical ranges and differ only in the number put into their labels. Values are kept in natural
 * units: a gain is a linear factor that merely reads in dB.
 */
#include "units/dist2/Disto2xDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::dist2
{

namespace disto2x_desc_detail
{
constexpr int cat_freq = 3; // a filter frequency in Hz
} // namespace disto2x_desc_detail

// A label's position is the type number, so the order has to follow kind_arr in
// DistoStage::kind_of: "Hardclip" is number 6 here and entry 6 there. The first two literals end
// in a newline because adjacent literals are joined without a separator.
const char* const Disto2xDesc::type_labels =
    "Arcsinh\nAsym 1\nProg 1\nProg 2\nProg 3\nSudden\nHardclip\nPuncher 1\nPuncher 2\nPuncher 3\n"
    "Overshoot\nBitcrush\nSlew rate\nLopsided\nPorridge\nSmartE 1\nSmartE 2\nAttract\nRandWalk\nSq Root\n"
    "Belt\nBad mood\nBounce\nLight 1\nLight 2\nLight 3\nTanh\nTanh+lin\nBreak\nAsym 2";

Disto2xDesc::Disto2xDesc()
    : UnitDescScheme(Param_NBR_ELT, "dist2", "Double distortion\nDouble dist\nDist2x", { "distortion" })
{
    using namespace param;
    using disto2x_desc_detail::cat_freq;

    add<TplMapped<MapLog>>(Param_XOVER_FREQ, 5.0, 20480.0, "Crossover frequency\nCrossover freq\nCrossover\nXover",
                           "Hz", int(HelperDispNum::Preset_FL), 0, "%5.0f")
        .set_categ(cat_freq);
    add<TplMapped<MapLog>>(Param_LPF_IN_FREQ, 20.0, 20480.0,
                           "Input low-pass filter cutoff frequency\nInput LPF frequency\nLPF freq\nLPF", "Hz",
                           int(HelperDispNum::Preset_FL), 0, "%5.0f")
        .set_categ(cat_freq);
    // 16 is about +24.1 dB and 1/16 about -24.1 dB, so unity lies exactly in the middle of a
    // logarithmic scale.
    add<TplMapped<MapLog>>(Param_ATK_GAIN, 1.0 / 16, 16.0,
                           "Attack gain modifier\nAttack gain mod\nAttack gain\nAtk gain\nAtk G", "dB",
                           int(HelperDispNum::Preset_DB), 0, "%+5.1f");
    add<TplMapped<MapLog>>(Param_SUS_GAIN, 1.0 / 16, 16.0,
                           "Sustain gain modifier\nSustain gain mod\nSustain gain\nSus gain\nSus G", "dB",
                           int(HelperDispNum::Preset_DB), 0, "%+5.1f");

    // The base is the stage's first enumerator, and the four after it must stay in StageParam
    // order: 4 + StageParam_GAIN (3) = 7 = Param_S1_GAIN. Reordering one enum alone would attach
    // ranges and labels to the wrong parameters.
    register_stage(1, Param_S1_HPF_FREQ);
    register_stage(2, Param_S2_HPF_FREQ);

    add<TplMapped<MapS<false>>>(Param_STAGE_MIX, 0.0, 1.0, "Stage 1-2 mix\nS12 mix", "%",
                                int(HelperDispNum::Preset_PERCENT), 0, "%5.1f");
    add<TplMapped<MapS<false>>>(Param_LOW_MIX, 0.0, 1.0, "Low band mix\nLow mix\nL mix", "%",
                                int(HelperDispNum::Preset_PERCENT), 0, "%5.1f");
    add<TplLin>(Param_DENSITY, 0.0, 1.0, "Density\nDens", "%", 0, "%5.1f")
        .use_disp_num()
        .set_preset(HelperDispNum::Preset_PERCENT);
    // The range goes down to 0, which has no finite dB value and no place on a purely logarithmic
    // map.
    add<TplMapped<MapPseudoLog>>(Param_THRESHOLD, 0.0, 1.0, "Threshold\nThresh\nThr", "dB",
                                 int(HelperDispNum::Preset_DB), 0, "%+5.1f");
}

void Disto2xDesc::register_stage(int stage_nbr, int index_base)
{
    using namespace param;
    using disto2x_desc_detail::cat_freq;

    add<TplMapped<MapLog>>(index_base + StageParam_HPF_FREQ, 3.0, 3000.0,
                           "Stage %d input high-pass filter cutoff frequency\nStage %d input HPF frequency\n"
                           "Stage %d HPF cutoff frequency\nStage %d HPF frequency\nStage %d HPF freq\nStage %d HPF\n"
                           "S%d HPF",
                           "Hz", int(HelperDispNum::Preset_FL), stage_nbr, "%4.0f")
        .set_categ(cat_freq);

    // Shown in percent: multiplier 100, offset 0, no logarithm.
    HelperDispNum& bias_disp =
        add<TplLin>(index_base + StageParam_BIAS, -1.0, 1.0, "Stage %d bias\nS%d bias", "%", stage_nbr, "%+6.1f")
            .use_disp_num();
    // A natural bias of -0.25 reads as -25.0.
    bias_disp.set_scale(100);
    bias_disp.set_offset(0);
    bias_disp.set_log(false);

    add<TplEnumEvol>(index_base + StageParam_DIST_TYPE, 0, type_labels,
                     "Stage %d distortion type\nStage %d disto type\nStage %d type\nS%d type", "", stage_nbr, "%s");

    // From -20 to +60 dB. The lower end has to stay above 0, since DistoStage::set_gain divides by
    // gains below 1; at 0.1 its output factor is 1.25.
    add<TplMapped<MapLog>>(index_base + StageParam_GAIN, 0.1, 1000.0,
                           "Stage %d distortion gain\nStage %d gain\nS%d gain", "dB", int(HelperDispNum::Preset_DB),
                           stage_nbr, "%+5.1f");

    add<TplMapped<MapLog>>(index_base + StageParam_LPF_FREQ, 20.0, 20480.0,
                           "Stage %d output low-pass filter cutoff frequency\nStage %d output LPF frequency\n"
                           "Stage %d LPF cutoff frequency\nStage %d LPF frequency\nStage %d LPF freq\nStage %d LPF\n"
                           "S%d LPF",
                           "Hz", int(HelperDispNum::Preset_FL), stage_nbr, "%5.0f")
        .set_categ(cat_freq);
}

} // namespace vad::pi::dist2

/*
 * Declares the phaser's parameters: for each index a range, a value mapping, alternative labels of
 * different lengths, a unit and a number format. The ranges are in the natural units that the
 * processing code reads, and display scaling is kept apart from them.
 */
#include "units/phase1/PhaserDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <ratio>

namespace vad::pi::phase1
{

namespace
{
// A plain number shown multiplied (a fraction of a turn in degrees, seconds in microseconds).
void phaser1_scaled(param::TplLin& p, double scale)
{
    // Only the displayed number is scaled: a quarter turn is stored as 0.25 and shown as 90, and
    // 0.0005 s is shown as 500.
    p.use_disp_num().set_kind(param::HelperDispNum::DispKind_FLOAT);
    p.use_disp_num().set_scale(scale);
}
} // namespace

PhaserDesc::PhaserDesc()
    : UnitDescScheme(Param_NBR_ELT, "phaser1", "Phaser HT", { "modulation" }, 2)
{
    using namespace param;
    add<TplMapped<MapLog>>(Param_SPEED, 0.01, 100.0, "S\nSpd\nSpeed", "Hz", int(HelperDispNum::Preset_FL), 0, "%7.3f")
        .set_categ(3);
    // The order of the labels carries meaning: position i selects the pair with 4 << i
    // coefficients, so position 2 is "16".
    add<TplEnum>(Param_DEPTH, "4\n8\n16\n32", "D\nDpt\nDepth", "", 0, "%s");
    // The range ends below 1 so that the feedback gain cannot reach unity.
    add<TplMapped<MapSat<std::ratio<995, 1000>, std::ratio<1, 2>>>>(
        Param_FDBK_LEVEL, 0.0, 0.995, "F\nFdbk\nFdbk Lvl\nFdbk Level\nFeedback Level", "%",
        int(HelperDispNum::Preset_PERCENT), 0, "%5.1f");
    phaser1_scaled(add<TplLin>(Param_FDBK_COLOR, 0.0, 1.0, "C\nCol\nFdbk Col\nFdbk Color\nFeedback Color", "%", 0,
                               "%3.0f"),
                   360.0);
    add<TplMapped<MapS<false>>>(Param_PHASE_MIX, 0.0, 1.0, "M\nMix\nPh Mix\nPhase Mix", "%",
                                int(HelperDispNum::Preset_PERCENT), 0, "%5.1f");
    phaser1_scaled(add<TplLin>(Param_PHASE_OFFSET, -1.0, 1.0, "PO\nPh.Ofs\nOffset\nPhase Offset", "%", 0, "%+5.0f"),
                   360.0);
    phaser1_scaled(add<TplLin>(Param_PHASE_SET, 0.0, 1.0, "P\nPh.Set\nPhase Set", "\xC2\xB0", 0, "%3.0f"), 360.0);
    add<TplEnum>(Param_HOLD, "Off\nOn", "H\nHold", "", 0, "%s");
    // Eight octaves, with the default of 640 Hz four octaves from either end.
    add<TplMapped<MapLog>>(Param_BPF_FREQ, 40.0, 10240.0, "F\nFreq\nBPF F\nBPF Freq\nBand-Pass Filter Cutoff Frequency",
                           "Hz", int(HelperDispNum::Preset_FL), 0, "%6.0f")
        .set_categ(3);
    // The lowest value doubles as the off position, because the phaser enables the band-pass only
    // from 0.101 up.
    add<TplMapped<MapLog>>(Param_BPF_Q, 0.1, 10.0, "Q\nBPF Q\nBPF Selectivity\nBand-Pass Filter Selectivity", "",
                           int(HelperDispNum::Preset_FL), 0, "%4.1f");
    add<TplEnum>(Param_DIRECTION, "Down\nUp", "Direction\nDir\nD", "", 0, "%s");
    add<TplEnum>(Param_MONO_MIX, "Left\nMixed", "Mono phase mix\nMono mix\nMono\nM", "", 0, "%s");
    // The labels have to stay in the order of StereoMode, since the chosen position is used
    // directly as the mode.
    add<TplEnum>(Param_STEREO_MIX, "Spat mix\nSpat sep\nBi-mono", "Stereo phase mix\nStereo mix\nStereo\nS", "", 0,
                 "%s");
    // The upper end is the single-precision 0.001 taken as a double.
    phaser1_scaled(add<TplLin>(Param_AP_DELAY, 0.0, double(0.001f), "All-pass delay\nAllP delay\nAP delay\nAP dly\nD",
                               "us", 0, "%4.0f"),
                   1000000.0);
    add<TplLin>(Param_AP_COEF, -0.5, 0.5, "All-pass coefficient\nAll-pass coef\nAllP coef\nAP coef\nC", "", 0,
                "%+5.2f");
}

} // namespace vad::pi::phase1

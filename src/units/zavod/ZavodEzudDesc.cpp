/*
 * Builds the parameter list that the phaser presents to its host, giving each index its range,
 * value mapping, labels and display format. The ranges are in natural units, the same ones
 * ZavodEzud uses for its defaults and reads back in update_param, so a changed range or label
 * order has to be checked against that code.
 */
#include "units/zavod/ZavodEzudDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"
#include "dsp/pi/param/TplPan.h"

#include <ratio>

namespace vad::pi::zavod
{

ZavodEzudDesc::ZavodEzudDesc()
    : UnitDescScheme(Param_NBR_ELT, "zavod", "Zavod-Ezud\nRudOzev\nVIdar", { "modulation", "spatial" }, 2)
{
    using namespace param;

    // Adds a linear parameter whose displayed number is the natural value times scale. The default
    // of 100 shows 0..1 as percent, so a width of 1.4 reads 140.
    auto lin = [this](int index, double lo, double hi, const char* name, const char* unit, const char* fmt,
                      double scale = 100.0) {
        HelperDispNum& d = add<TplLin>(index, lo, hi, name, unit, 0, fmt).use_disp_num();
        d.set_scale(scale);
        d.set_offset(0);
        d.set_log(false);
    };

    add<TplMapped<MapLog>>(Param_SPEED, 0.01, 100.0, "Sp\nSpd\nSpeed", "Hz", int(HelperDispNum::Preset_FL), 0,
                           "%7.3f")
        .set_categ(3);
    lin(Param_WIDTH, 0.0, 1.4, "Width\nWd", "%", "%5.1f");
    lin(Param_DEPTH, 0.0, 1.0, "Depth\nDp", "%", "%5.1f");
    add<TplMapped<MapS<false>>>(Param_MIX, 0.0, 1.0, "Phase Mix\nPh Mix\nMix\nM", "%",
                                int(HelperDispNum::Preset_PERCENT), 0, "%5.1f");
    // The limit appears twice, as 995/1000 in the mapping and as the range ends, and the two must
    // change together. It keeps the feedback gain below 1 in magnitude.
    add<TplMapped<MapSatBipolar<std::ratio<995, 1000>, std::ratio<1, 2>>>>(
        Param_FDBK, -0.995, 0.995, "Feedback level\nFdbk level\nFeedback\nFdbk\nF", "%",
        int(HelperDispNum::Preset_PERCENT), 0, "%+6.1f");
    // The natural unit is cycles, so a scale of 360 shows degrees: 0.25 reads +90. The range of
    // half a cycle either way is what lets resync_channel_1 wrap only once.
    lin(Param_STEREO_DIFF, -0.5, 0.5, "Stereo difference\nWd", "\xc2\xb0", "%+4.0f", 360.0);
    lin(Param_XMIX, -1.0, 1.0, "Channel crossmix\nChn crossmix\nChn Xmix\nChn X\nCx", "%", "%+6.1f");
    add<TplPan>(Param_PAN, "Stereo panning\nPanning\nPan");
    // The entries must match kZavodLfoTypes in order and kZavodNbrWaveforms in number.
    add<TplEnum>(Param_WAVEFORM, "Sine\nTriangle\nSquare\nSaw\nParabola\nBiphase\nN-Phase\nVarislope\nNoise",
                 "W\nWavef\nWaveform", "", 0, "%s");
    lin(Param_SNH, 0.0, 1.0, "SnH\nSplHold\nSample & hold\nSample and hold", "%", "%5.1f");
    lin(Param_SMOOTH, 0.0, 1.0, "Sm\nSmooth\nSmoothing", "%", "%5.1f");
    lin(Param_CHAOS, 0.0, 1.0, "C\nChaos\nChaos amt\nChaos amount", "%", "%5.1f");
    lin(Param_PH_DIST_AMT, 0.0, 1.0,
        "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", "%5.1f");
    lin(Param_PH_DIST_OFS, 0.0, 1.0,
        "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", "%5.1f");
    // The entry index is the value: update_param reads 0.5 and above as the second entry, here and
    // for the polarity.
    add<TplEnum>(Param_SIGN, "Normal\nInvert", "Si\nSign", "", 0, "%s");
    add<TplEnum>(Param_POLARITY, "Bipolar\nUnipolar", "Po\nPolar\nPolarity", "", 0, "%s");
    lin(Param_VAR1, 0.0, 1.0, "V1\nVar 1\nVariation 1", "%", "%5.1f");
    lin(Param_VAR2, 0.0, 1.0, "V2\nVar 2\nVariation 2", "%", "%5.1f");
    lin(Param_PHASE_SET, 0.0, 1.0, "PS\nPh set\nPhase set", "\xc2\xb0", "%3.0f", 360.0);
}

} // namespace vad::pi::zavod

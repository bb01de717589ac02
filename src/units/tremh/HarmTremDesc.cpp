/*
 * Sets up the parameter table of the harmonic tremolo once, in the constructor: each index of
 * Param gets one descriptor with a range, alternative labels split by line breaks, a unit and a
 * print format. The depth and speed use piecewise curves, the crossover a log map, the choices are
 * lists, and the rest are linear values routed through one helper that fixes their display scale.
 * No audio state is held here. The natural ranges given here are the ones listed in the header's
 * enum, so a change has to be made in both places.
 */
#include "units/tremh/HarmTremDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::tremh
{

namespace
{
/// A linear parameter shown as its value x `scale`.
void tremh_show_scaled(param::TplLin& p, double scale)
{
    // Offset and log are set as well as the scale, so the text is a plain product: a bass of -0.5
    // with scale 100 reads -50.0.
    param::HelperDispNum& d = p.use_disp_num();
    d.set_scale(scale);
    d.set_offset(0);
    d.set_log(false);
}
} // namespace

HarmTremDesc::HarmTremDesc()
    : UnitDescScheme(Param_NBR_ELT, "harmotremo", "Harmonic Tremolo\nHarmo Tremolo\nHarm Trem\nHTrem",
                     { "modulation" }, 2)
{
    using namespace param;

    // The tremolo's maps: 0.5 Hz, log to 4 Hz at 1/4, straight to 10 Hz at 3/4, log to 50 Hz.
    auto& speed = add<TplMapped<MapPiecewiseLinLog>>(Param_SPEED, 0.5, 50.0, "Speed\nSpd", "Hz",
                                                     int(HelperDispNum::Preset_FL), 0, "%6.3f");
    // The first value is the left end of the curve, and each segment carries on from the end of
    // the one before, so they are added in rising order. Position 0.5 lies halfway along the
    // straight part and gives 7 Hz.
    speed.use_mapper().set_first_value(0.5);
    speed.use_mapper().add_segment(0.25, 4.0, true);
    speed.use_mapper().add_segment(0.75, 10.0, false);
    speed.use_mapper().add_segment(1.0, 50.0, true);
    speed.set_categ(2);

    auto& amount = add<TplMapped<MapPiecewiseLinLog>>(Param_AMOUNT, 0.0, 10.0, "Amount\nAmt", "%",
                                                      int(HelperDispNum::Preset_PERCENT), 0, "%6.1f");
    // The curve starts at 0, which no log segment can leave, so the first quarter is linear.
    // Position 0.5 is then the geometric middle of 0.25 and 1.5, about 0.61.
    amount.use_mapper().set_first_value(0.0);
    amount.use_mapper().add_segment(0.25, 0.25, false);
    amount.use_mapper().add_segment(0.75, 1.5, true);
    amount.use_mapper().add_segment(1.0, 10.0, true);

    auto lin = [this](int index, double lo, double hi, const char* name, const char* unit, const char* fmt,
                      double scale = 100.0) { tremh_show_scaled(add<TplLin>(index, lo, hi, name, unit, 0, fmt), scale); };

    lin(Param_BASS, -1.0, 1.0, "Bass", "%", "%+6.1f");
    lin(Param_TREBLE, -1.0, 1.0, "Treb\nTreble", "%", "%+6.1f");
    // The range spans a ratio of 4, so the middle of the log travel is 1500 Hz.
    add<TplMapped<MapLog>>(Param_CUT, 750.0, 3000.0, "Cut\nCutoff\nCutoff freq\nCutoff frequency", "Hz",
                           int(HelperDispNum::Preset_FL), 0, "%4.0f");
    lin(Param_GAIN_SAT, 0.0, 1.0, "Gain Staturation\nGain Sat\nGSat", "%", "%5.1f");
    lin(Param_BIAS, -1.0, 1.0, "Bias", "%", "%+6.1f");
    lin(Param_TONE, -1.0, 1.0, "To\nTone", "%", "%+6.1f");
    lin(Param_STEREO, 0.0, 1.0, "St\nStereo", "%", "%5.1f");
    // The position of a name in the list is its value, nine in all as in kHarmTremNbrWaveforms;
    // reordering them changes what a stored index selects.
    add<TplEnum>(Param_WAVEFORM, "Sine\nTriangle\nSquare\nSaw\nParabola\nBiphase\nN-Phase\nVarislope\nNoise",
                 "W\nWavef\nWaveform", "", 0, "%s");
    lin(Param_SNH, 0.0, 1.0, "SnH\nSplHold\nSample & Hold\nSample And Hold", "%", "%5.1f");
    lin(Param_SMOOTH, 0.0, 1.0, "Sm\nSmooth\nSmoothing", "%", "%5.1f");
    lin(Param_CHAOS, 0.0, 1.0, "C\nChaos\nChaos amt\nChaos amount", "%", "%5.1f");
    lin(Param_PH_DIST_AMT, 0.0, 1.0,
        "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", "%5.1f");
    lin(Param_PH_DIST_OFS, 0.0, 1.0,
        "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", "%5.1f");
    add<TplEnum>(Param_SIGN, "Normal\nInvert", "Si\nSign", "", 0, "%s");
    add<TplEnum>(Param_POLARITY, "Bipolar\nUnipolar", "Po\nPolar\nPolarity", "", 0, "%s");
    lin(Param_VAR1, 0.0, 1.0, "V1\nVar 1\nVariation 1", "%", "%5.1f");
    lin(Param_VAR2, 0.0, 1.0, "V2\nVar 2\nVariation 2", "%", "%5.1f");
    // The unit is the degree sign in UTF-8, and the scale of 360 turns a phase of 0.25 into 90.
    lin(Param_PHASE_SET, 0.0, 1.0, "PS\nPh set\nPhase set", "\xc2\xb0", "%3.0f", 360.0);
}

} // namespace vad::pi::tremh

/*
 * Declares the range, names, unit and number format of the global parameters, then of one
 * identical group per voice. The constructor adds the globals and calls add_voice for each voice,
 * where voice_param turns a voice and an offset into an index. The values are in natural units:
 * gains are linear and the finetune is in semitones, whatever the display shows.
 */
#include "units/hcomb/HyperCombDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::hcomb
{

// The base is told 6 + 5 x 8 = 46 parameters, and the calls below fill indices 0 to 45 once each;
// the last one is voice 7's gain, 6 + 35 + 4 = 45.
HyperCombDesc::HyperCombDesc()
    : UnitDescScheme(_nbr_param, "hypercomb", "Hypercomb\nHComb", { "eq:filter" }, 0)
{
    using namespace param;
    add<TplLin>(Param_TUNE, -12.0, 12.0, "Tune", "semitones", 0, "%+6.2f");
    auto& dur = add<TplMapped<MapPiecewiseLinLog>>(Param_DURATION, 0.01, 100.0, "Duration\nDur", "s",
                                                   int(HelperDispNum::Preset_FL), 0, "%7.2f");
    dur.use_mapper().gen_log(8, 2);
    dur.set_categ(1);
    // The range 0.01 .. 1 is -40 .. 0 dB, so the volume can only attenuate.
    auto& vol = add<TplMapped<MapPiecewiseLinLog>>(Param_VOLUME, 0.01, 1.0, "Volume\nVol", "dB",
                                                   int(HelperDispNum::Preset_DB), 0, "%+5.1f");
    vol.use_mapper().gen_log(4, 2);
    auto& ff = add<TplMapped<MapPiecewiseLinLog>>(Param_FLT_FREQ, 20.0, 20480.0,
                                                  "Filter frequency\nFilter freq\nFlt freq\nFFreq\nFreq\nFF", "Hz",
                                                  int(HelperDispNum::Preset_FL), 0, "%5.0f");
    ff.use_mapper().gen_log(10, 2);
    ff.set_categ(3);
    add<Simple>(Param_FLT_RESO, "Filter resonance\nFilter reso\nflt reso\nFReso\nReso\nFR").set_flags(0);
    add<Simple>(Param_FLT_DAMP, "Filter damping\nDamping\nFDamp\nDamp\nFD").set_flags(0);
    for (int k = 0; k < _nbr_voices; ++k)
        add_voice(k);
}

void HyperCombDesc::add_voice(int k)
{
    using namespace param;
    // The labels must keep the order of the Polarity enum, because the label's position is the
    // value: Off 0, Pos 1, Neg 2.
    add<TplEnum>(voice_param(k, Voice_POL), "Off\nPos\nNeg", "Voice %d polarity\nV%d polarity\nV%d pol\nV%dP", "", k,
                 "%s");
    add<TplInt>(voice_param(k, Voice_NOTE), 12, 92, "Voice %d note\nV%d note\nV%dN", "", k, "%.0f")
        .use_disp_num()
        .set_preset(HelperDispNum::Preset_MIDINOTE);
    // The value is in semitones and shown as a percentage, which reads as cents: 0.5 is 50.
    add<TplLin>(voice_param(k, Voice_FINETUNE), -1.0, 1.0, "Voice %d finetune\nV%d finetune\nV%d ftune\nV%dFT",
                "cents", k, "%.0f")
        .use_disp_num()
        .set_preset(HelperDispNum::Preset_PERCENT);
    add<TplMapped<MapPiecewiseLinLog>>(voice_param(k, Voice_DUR_MULT), 0.1, 10.0,
                                       "Voice %d duration multiplier\nVoice %d dur mult\nVoice %d dur\nV%d dur\nV%dD",
                                       "", int(HelperDispNum::Preset_FL), k, "%6.3f")
        .use_mapper()
        .gen_log(4, 2);
    // The range 0.1 .. 10 is -20 .. +20 dB, with unity in the middle.
    add<TplMapped<MapPiecewiseLinLog>>(voice_param(k, Voice_GAIN), 0.1, 10.0, "Voice %d gain\nV%d gain\nV%dG", "dB",
                                       int(HelperDispNum::Preset_DB), k, "%+5.1f")
        .use_mapper()
        .gen_log(4, 2);
}

} // namespace vad::pi::hcomb

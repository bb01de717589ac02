/*
 * Registers the unit's identity and parameters, tying each index to a range, a mapping and a
 * display form; SpeakerEmu reads the values back through the same indices.
 */
#include "units/spkem/SpeakerEmuDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::spkem
{

SpeakerEmuDesc::SpeakerEmuDesc()
    : UnitDescScheme (Param_NBR_ELT, "spkemu1", "Speaker emulator\nSpeaker emu\nSpk emu", { "amp-simulator", "guitar" })
{
    using namespace param;
    // The order has to match the rows of filter_specs, which the index selects.
    add<TplEnum> (Param_TYPE, "0\n1A\n1B", "Type", "", 0, "%s");
    // Held as a linear gain and shown in dB: 1 to 4 reads as 0 to about +12 dB.
    add<TplMapped<MapLog>> (Param_MID_LVL, 1.0, 4.0, "Mid level\nMid lvl\nM Lvl", "dB", int (HelperDispNum::Preset_DB), 0,
                            "%+5.1f");
    add<TplMapped<MapLog>> (Param_MID_FREQ, 1500.0, 3000.0, "Mid frequency\nMid freq\nM freq", "Hz",
                            int (HelperDispNum::Preset_FL), 0, "%4.0f")
        .set_categ (3);
    // Reads as -60 to -20 dB; a log mapping needs a lower bound above zero.
    add<TplMapped<MapLog>> (Param_TREBLE_LVL, 0.001, 0.1, "Treble level\nTreble lvl\nT Lvl", "dB",
                            int (HelperDispNum::Preset_DB), 0, "%+5.1f");
    add<TplMapped<MapLog>> (Param_TREBLE_FREQ, 4000.0, 8000.0, "Treble frequency\nTreble freq\nT freq", "Hz",
                            int (HelperDispNum::Preset_FL), 0, "%4.0f")
        .set_categ (3);
    add<TplLin> (Param_COMB_LVL, 0.0, 0.5, "Comb level\nComb lvl\nC Lvl", "%", 0, "%4.1f")
        .use_disp_num()
        .set_preset (HelperDispNum::Preset_PERCENT);
    // SpeakerEmu uses indices 1 and 2 as channel bit masks, so the order matters.
    add<TplEnum> (Param_CHANNELS, "All\nLeft\nRight", "Channels\nChn", "", 0, "%s");
}

} // namespace vad::pi::spkem

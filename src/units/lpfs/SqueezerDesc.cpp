/*
 * Fills in the unit's descriptor entirely within the constructor: the base receives the parameter
 * count and identity, then each add call describes one parameter under its Param index.
 */
#include "units/lpfs/SqueezerDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::lpfs
{

SqueezerDesc::SqueezerDesc()
    : UnitDescScheme (Param_NBR_ELT, "lpfs", "Filter Squeezer\nSqueezer", { "eq:filter" })
{
    using namespace param;

    // Names are stored shortest first.
    auto& cutoff = add<TplMapped<MapLog>> (Param_CUTOFF, 20.0, 20480.0, "F\nFreq\nFrequency\nCutoff Frequency", "Hz",
                                           int (HelperDispNum::Preset_FL), 0, "%5.0f");
    cutoff.set_categ (3);
    cutoff.set_flags (1);

    auto& reso = add<TplLin> (Param_RESO, 0.0, 1.0, "R\nReso\nResonance", "%", 0, "%5.1f");
    reso.use_disp_num().set_preset (HelperDispNum::Preset_PERCENT);

    auto& colour = add<TplLin> (Param_COLOUR, 0.0, 1.0, "C\nColor", "%", 0, "%5.1f");
    colour.use_disp_num().set_preset (HelperDispNum::Preset_PERCENT);

    // The range is a linear gain: 0.125 is about -18.1 dB and 32 about +30.1 dB, hence the signed
    // format.
    add<TplMapped<MapLog>> (Param_DRIVE, 0.125, 32.0, "D\nDrive", "dB", int (HelperDispNum::Preset_DB), 0, "%+5.1f");

    // Label order must match the Fold enum, so position 0 is Hard.
    add<TplEnum> (Param_FOLDBACK, "Hard\nSoft\nNone", "F\nFold\nFoldback", "", 0, "%s");
}

} // namespace vad::pi::lpfs

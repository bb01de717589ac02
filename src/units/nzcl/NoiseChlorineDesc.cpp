/*
 * Declares the reducer's 25 parameters with their ranges, labels and control curves. The
 * constructor adds the global level itself and calls add_notch for the rest, with notch_param
 * giving each one its index. The maps decide how the 0 to 1 control position is spread over the
 * natural range.
 */
#include "units/nzcl/NoiseChlorineDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::nzcl
{

NoiseChlorineDesc::NoiseChlorineDesc()
    : UnitDescScheme (Param_NBR_ELT, "noisechlorine", "Noise chlorine\nNoise cl\nNoisCl",
                      { "noise-reduction", "dyn:gate/expander", "multiband" })
{
    using namespace param;
    // 1e-7 at the bottom, logarithmic to 1e-4 at 0.75 and on to 1 at the top.
    auto& glob = add<TplMapped<MapPiecewiseLinLog>> (Param_GLOBAL_LEVEL, 1e-7, 1.0,
                                                     "Global level\nGlob level\nGlob lvl\nGLvl", "dB",
                                                     int (HelperDispNum::Preset_DB), 0, "%+6.1f");
    glob.use_mapper().set_first_value (1e-7);
    // Position 0.375, half of this segment, gives about 3.2e-6, or -110 dB; the last quarter of
    // the travel covers the remaining 80 dB.
    glob.use_mapper().add_segment (0.75, 1e-4, true);
    glob.use_mapper().add_segment (1.0, 1.0, true);
    for (int i = 0; i < _nbr_notches; ++i)
        add_notch (i);
}

void NoiseChlorineDesc::add_notch (int index)
{
    using namespace param;
    // Displayed notch numbers start at 1, indices at 0.
    const int nbr = index + 1;
    auto& freq = add<TplMapped<MapLog>> (notch_param (index, Notch_FREQ), 20.0, 20480.0,
                                         "Notch %d frequency\nNotch %d freq\nN %d freq\nN%dF", "Hz",
                                         int (HelperDispNum::Preset_FL), nbr, "%7.1f");
    freq.set_categ (3);
    add<TplMapped<MapLog>> (notch_param (index, Notch_Q), 0.125, 64.0, "Notch %d selectivity\nNotch %d Q\nN %d Q\nN%dQ",
                            "", int (HelperDispNum::Preset_FL), nbr, "%5.2f");
    // 0 at the bottom, linear to 2^-8 at 0.25, logarithmic to 16 at the top.
    auto& lvl = add<TplMapped<MapPiecewiseLinLog>> (notch_param (index, Notch_LEVEL), 0.0, 16.0,
                                                    "Notch %d level\nNotch %d lvl\nN %d lvl\nN%dL", "dB",
                                                    int (HelperDispNum::Preset_DB), nbr, "%+6.1f");
    // A logarithmic segment cannot start at 0, hence the linear one first. The upper one spans 12
    // octaves, so level 1 (0 dB) falls at position 0.75.
    lvl.use_mapper().set_first_value (0);
    lvl.use_mapper().add_segment (0.25, 0.00390625, false);
    lvl.use_mapper().add_segment (1.0, 16.0, true);
}

} // namespace vad::pi::nzcl

/*
 * Builds the unit's parameter list: a global level, then one level for each of the eight bands,
 * shown in dB and mapped piecewise from the normalised control to a linear value. The constructor
 * sets up the global level itself and calls add_band for the others.
 */
#include "units/nzbl/NoiseBleachDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"

#include <string>

namespace vad::pi::nzbl
{

NoiseBleachDesc::NoiseBleachDesc()
    : UnitDescScheme (Param_NBR_ELT, "noisebleach", "Noise bleach\nNoise bl\nNoisBl",
                      { "noise-reduction", "dyn:gate/expander", "multiband" })
{
    using namespace param;
    // 1e-7 at the bottom, logarithmic to 1e-4 at 0.75 and on to 1 at the top.
    auto& glob = add<TplMapped<MapPiecewiseLinLog>> (Param_GLOBAL_LEVEL, 1e-7, 1.0,
                                                     "Global level\nGlob level\nGlob lvl\nGLvl", "dB",
                                                     int (HelperDispNum::Preset_DB), 0, "%+6.1f");
    glob.use_mapper().set_first_value (1e-7);
    // Halfway up this segment, at 0.375, the level is the geometric mean of its ends, about
    // 3.2e-6. A level of 1e-5 sits at 0.5.
    glob.use_mapper().add_segment (0.75, 1e-4, true);
    glob.use_mapper().add_segment (1.0, 1.0, true);
    for (int b = 0; b < _nbr_bands; ++b)
        add_band (b);
}

void NoiseBleachDesc::add_band (int band)
{
    using namespace param;
    // Indexed by band, so the order must follow the filter bank's bands from low to high.
    static const char* const range_arr[_nbr_bands] = { "20-125", "125-250", "250-500", "500-1k",
                                                       "1k-2k",  "2k-4k",   "4k-8k",   "8k-20k" };
    const std::string r = range_arr[band];
    const std::string names = "Band " + r + " level\nLevel " + r + "\nLvl " + r + "\n" + r + "\nB%dL";
    // 0 at the bottom, linear to 1/256 at 0.25, logarithmic to 16 at the top.
    auto& lvl = add<TplMapped<MapPiecewiseLinLog>> (Param_BAND_BASE + band, 0.0, 16.0, names.c_str(), "dB",
                                                    int (HelperDispNum::Preset_DB), band + 1, "%+6.1f");
    lvl.use_mapper().set_first_value (0);
    // A logarithmic segment cannot start at 0, so a linear one leads up to 1/256. Above it, unity
    // falls at 0.75 on the control.
    lvl.use_mapper().add_segment (0.25, 0.00390625, false);
    lvl.use_mapper().add_segment (1.0, 16.0, true);
}

} // namespace vad::pi::nzbl

/*
 * Declares the single shift parameter, in hertz, with its names, display format and linear
 * mapping.
 */
#include "units/freqsh/FreqShiftDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::freqsh
{

FreqShiftDesc::FreqShiftDesc()
    : UnitDescScheme(Param_NBR_ELT, "freqshift1", "Frequency Shifter\nFreq Shift\nFShift", { "pitch-shift" })
{
    using namespace param;
    auto& freq = add<TplMapped<MapPiecewiseLinLog>>(Param_FREQ, -2500.0, 2500.0, "Frequency\nFreq", "Hz",
                                                    HelperDispNum::Preset_FL, 0, "%+7.1f");
    // One linear segment: -2500 + 5000 x the normalised value.
    freq.use_mapper().set_first_value(-2500.0);
    // The symmetric range puts 0 Hz exactly at 0.5, the normalised default that FrequencyShifter
    // sets.
    freq.use_mapper().add_segment(1.0, 2500.0, false);
    freq.set_categ(3);
}

} // namespace vad::pi::freqsh

/*
 * Registers three parameters with their ranges, names and number formats. Gain and the high-pass
 * frequency use a logarithmic map, as they span four and three decades; Bias crosses zero, where a
 * logarithm has no value, and is linear.
 */
#include "units/dist1/DistoSimpleDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad
{
namespace pi
{
namespace dist1
{

DistoSimpleDesc::DistoSimpleDesc()
    : UnitDescScheme (Param_NBR_ELT, "dist1", "Simple distortion\nSimple dist\nDist S", { "distortion" })
{
    using namespace param;

    add<TplMapped<MapLog>> (
        Param_GAIN, 0.1, 1000.0, "Distortion Gain\nGain", "dB", int (HelperDispNum::Preset_DB), 0, "%+5.1f");

    add<TplMapped<MapLog>> (Param_HPF_FREQ, 3.0, 3000.0,
        "Input high-pass filter cutoff frequency\nInput HPF Frequency\nHPF Cutoff Frequency\nHPF "
        "Frequency\nHPF Freq",
        "Hz", int (HelperDispNum::Preset_FL), 0, "%4.0f")
        .set_categ (3); // a filter frequency in Hz

    // Shown in percent.
    HelperDispNum& bias_disp = add<TplLin> (Param_BIAS, -1.0, 1.0, "Bias", "%", 0, "%+6.1f").use_disp_num();
    // Only the display is scaled: the parameter itself stays in -1 .. 1, and 0.3 reads +30.0.
    bias_disp.set_scale (100);
    bias_disp.set_offset (0);
    bias_disp.set_log (false);
}

} // namespace dist1
} // namespace pi
} // namespace vad

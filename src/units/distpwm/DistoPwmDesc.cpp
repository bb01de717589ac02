/*
 * Declares the single control, a pulse length held in seconds and shown in milliseconds, on a
 * curve made of two segments that meet at mid-range.
 */
#include "units/distpwm/DistoPwmDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::distpwm
{

DistoPwmDesc::DistoPwmDesc()
    : UnitDescScheme(Param_NBR_ELT, "distpwm", "Pulse Width Modulation distortion\nPWM distortion\nPWM disto",
                     { "distortion", "synth" })
{
    using param::HelperDispNum;
    auto& pw = add<param::TplMapped<param::MapPiecewiseLinLog>>(Param_PULSE_WIDTH, 2.5e-5, 0.0025,
                                                                "Pulse Width\nPulse W\nPW", "ms",
                                                                HelperDispNum::Preset_MILLIS, 0, "%6.2f");
    // Linear from 0.025 ms to 0.25 ms over the lower half, logarithmic up to 2.5 ms.
    pw.use_mapper().set_first_value(2.5e-5);
    // Each segment starts where the one before ends, so their order counts: position 0.25 gives
    // 0.1375 ms, position 0.75 about 0.79 ms.
    pw.use_mapper().add_segment(0.5, 2.5e-4, false);
    pw.use_mapper().add_segment(1.0, 0.0025, true);
    pw.set_flags(1);
}

} // namespace vad::pi::distpwm

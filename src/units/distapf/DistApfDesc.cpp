#include "units/distapf/DistApfDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad
{
namespace pi
{
namespace distapf
{

DistApfDesc::DistApfDesc ()
: UnitDescScheme (Param_NBR_ELT, "distapf", "All-pass filter distortion\nAll-pass distortion\nAll-pass dist\nAPF dist",
                  { "distortion" })
{
    using TplPll = param::TplMapped<param::MapPiecewiseLinLog>;

    // Each tenth of the range doubles the gain: 1, 2, 4 .. 1024 (0 .. 60.2 dB).
    add<TplPll> (Param_GAIN, 1, 1024, "Gain\nG", "db", param::HelperDispNum::Preset_DB, 0, "%5.1f")
        .use_mapper ()
        .gen_log (10, 2);
    // Octaves 250, 500 .. 16000 Hz on equal sixths: the default 2000 Hz sits at 0.5.
    add<TplPll> (Param_SLEW_RATE, 250, 16000, "Slew rate limiting\nSlew rate limit\nSlew rate lim\nSlew rate\nSRL",
                 "Hz", param::HelperDispNum::Preset_FL, 0, "%5.0f")
        .use_mapper ()
        .gen_log (6, 2);
    // Labels "×1" and "×4" (U+00D7 in UTF-8).
    add<param::TplEnum> (Param_OVRSPL, "\xC3\x97" "1\n\xC3\x97" "4",
                         "Oversampling rate\nOversampling\nOversamp\nOvrspl\nOvrs\nOS", "", 0, "%s");
}

} // namespace distapf
} // namespace pi
} // namespace vad

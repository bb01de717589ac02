/*
 * Declares the pitch and window controls; natural values stay in octaves and seconds, and only the
 * display converts them.
 */
#include "units/psh1/PitchShift1Desc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::psh1
{

PitchShift1Desc::PitchShift1Desc()
    : UnitDescScheme(Param_NBR_ELT, "psh1", "Pitch shifter\nPitch sh", { "pitch-shift" })
{
    using namespace param;
    // Octaves shown as semitones.
    HelperDispNum& pitch = add<TplLin>(Param_PITCH, -1.0, 1.0, "Pitch\nPtch\nP", "semitones", 0, "%+6.2f").use_disp_num();
    // Half an octave, 0.5, reads +6.00.
    pitch.set_scale(12);
    pitch.set_offset(0);
    pitch.set_log(false);
    // Stored in seconds: 0.1 reads 100.0 ms.
    add<TplMapped<MapLog>>(Param_WINDOW, 0.01, 0.32, "Window duration\nWin duration\nWin dur\nW dur\nWD", "ms",
                           int(HelperDispNum::Preset_MILLIS), 0, "%5.1f");
}

} // namespace vad::pi::psh1

/*
 * Declares the clipper's four parameters with their ranges, mappings, display formats and names,
 * the latter from longest to shortest so that a display can pick one that fits.
 */
#include "units/dclip/DiodeClipperDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::dclip
{

DiodeClipperDesc::DiodeClipperDesc()
    : UnitDescScheme(Param_NBR_ELT, "dclip", "Diode clipper\nDiode clip\nD. clip\nDClip",
                     { "distortion", "amp-simulator" })
{
    using param::HelperDispNum;
    // The minimum of 0.1 matters to the audio code, which divides by the gain when it is below 1.
    add<param::TplMapped<param::MapLog>>(Param_GAIN, 0.1, 1000.0, "Distortion gain\nDist gain\nGain\nG", "dB",
                                         HelperDispNum::Preset_DB, 0, "%+5.1f");
    auto& lpf = add<param::TplMapped<param::MapLog>>(
        Param_LPF, 20.0, 20480.0,
        "Low-pass filter cutoff frequency\nLPF cutoff frequency\nLPF frequency\nLPF freq\nLPF", "Hz",
        HelperDispNum::Preset_FL, 0, "%5.0f");
    lpf.set_categ(3);
    // The label order must follow the rows of _diode_param_arr, because the chosen index selects
    // the row directly.
    add<param::TplEnum>(Param_SHAPE, shape_labels, "Shape\nShp", "", 0, "%s");
    auto& pcl = add<param::TplMapped<param::MapPiecewiseLinLog>>(
        Param_PRECLIP, 1.0, 100.0, "Preclip level\nPreclip lvl\nPreclip\nPCl", "dB", HelperDispNum::Preset_DB, 0,
        "%+5.1f");
    pcl.use_mapper().gen_log(8, 2.0);
}

} // namespace vad::pi::dclip

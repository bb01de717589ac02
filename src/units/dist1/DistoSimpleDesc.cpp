#include "units/dist1/DistoSimpleDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <memory>

namespace vad
{
namespace pi
{
namespace dist1
{

DistoSimpleDesc::DistoSimpleDesc ()
: desc_set (Param_NBR_ELT, 0)
, unique_id ("dist1")
, name ("Simple distortion\nSimple dist\nDist S")
, tag_list { "distortion" }
{
    using namespace param;

    auto gain = std::make_shared<TplMapped<MapLog>> (0.1, 1000, "Distortion Gain\nGain", "dB",
                                                     HelperDispNum::Preset_DB, 0, "%+5.1f");
    desc_set.add_glob (Param_GAIN, gain);

    auto hpf = std::make_shared<TplMapped<MapLog>> (
        3, 3000, "Input high-pass filter cutoff frequency\nInput HPF Frequency\nHPF Cutoff Frequency\nHPF Frequency\nHPF Freq",
        "Hz", HelperDispNum::Preset_FL, 0, "%4.0f");
    hpf->set_categ (3); // a filter frequency in Hz
    desc_set.add_glob (Param_HPF_FREQ, hpf);

    // Shown in percent.
    auto bias = std::make_shared<TplLin> (-1, 1, "Bias", "%", 0, "%+6.1f");
    bias->use_disp_num ().set_scale (100);
    bias->use_disp_num ().set_offset (0);
    bias->use_disp_num ().set_log (false);
    desc_set.add_glob (Param_BIAS, bias);
}

piapi::PluginIdentity DistoSimpleDesc::do_get_info () const
{
    piapi::PluginIdentity info;
    info.unique_id = unique_id;
    info.name = name;
    info.tag_list = tag_list;
    info.chn_mode = channel_mode;
    return info;
}

void DistoSimpleDesc::do_get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const
{
    nbr_i = 1;
    nbr_o = 1;
    nbr_s = 0;
}

int DistoSimpleDesc::do_get_nbr_param (piapi::ParamCateg categ) const
{
    return desc_set.get_nbr_param (categ);
}

const piapi::ParamDescInterface& DistoSimpleDesc::do_get_param_info (piapi::ParamCateg categ, int index) const
{
    return desc_set.use_param (categ, index);
}

} // namespace dist1
} // namespace pi
} // namespace vad

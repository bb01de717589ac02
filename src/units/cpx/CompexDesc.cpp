#include "units/cpx/CompexDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <memory>

namespace vad
{
namespace pi
{
namespace cpx
{

CompexDesc::CompexDesc ()
: desc_set (Param_NBR_ELT, 0)
, unique_id ("compex")
, name ("CompEx")
, tag_list { "dyn:compressor", "dyn:gate/expander" }
{
    using namespace param;

    // Built in the order 1, 0, 2...: the ratio below the threshold comes first. The names run
    // from the shortest variant to the longest.
    auto ratio_lo = std::make_shared<TplMapped<MapRatio>> (1.0 / 16, 4, "RL\nRLo\nR.Low\nRatio Low\nRatio below threshold",
                                                           "", HelperDispNum::Preset_RATIO_INV, 0, "%.1f");
    desc_set.add_glob (Param_RATIO_LO, ratio_lo);

    auto ratio_hi = std::make_shared<TplMapped<MapRatio>> (1.0 / 16, 4, "RH\nRHi\nR.High\nRatio High\nRatio above threshold",
                                                           "", HelperDispNum::Preset_RATIO_INV, 0, "%.1f");
    desc_set.add_glob (Param_RATIO_HI, ratio_hi);

    // Levels in log2 units are shown in dB (x 6.0206).
    auto thr = std::make_shared<TplLin> (-14, 2, "Th\nThr\nThres\nThreshold", "dB", 0, "%+5.1f");
    thr->use_disp_num ().set_preset (HelperDispNum::Preset_DGLOG2);
    desc_set.add_glob (Param_THRESHOLD, thr);

    auto atk = std::make_shared<TplMapped<MapLog>> (0.0001, 0.1, "A\nAtk\nAttack\nAttack Time", "ms",
                                                    HelperDispNum::Preset_MILLIS, 0, "%5.1f");
    desc_set.add_glob (Param_ATTACK, atk);

    auto rls = std::make_shared<TplMapped<MapLog>> (0.001, 1, "R\nRls\nRelease\nRelease Time", "ms",
                                                    HelperDispNum::Preset_MILLIS, 0, "%4.1f");
    desc_set.add_glob (Param_RELEASE, rls);

    auto makeup = std::make_shared<TplLin> (-8, 8, "G\nGain\nMakeup gain", "dB", 0, "%+5.1f");
    makeup->use_disp_num ().set_preset (HelperDispNum::Preset_DGLOG2);
    desc_set.add_glob (Param_MAKEUP, makeup);

    auto knee = std::make_shared<TplLin> (0, 4, "KS\nKnSh\nKnee S\nKnee shape", "dB", 0, "%4.1f");
    knee->use_disp_num ().set_preset (HelperDispNum::Preset_DGLOG2);
    desc_set.add_glob (Param_KNEE, knee);
}

piapi::PluginIdentity CompexDesc::do_get_info () const
{
    piapi::PluginIdentity info;
    info.unique_id = unique_id;
    info.name = name;
    info.tag_list = tag_list;
    info.chn_mode = channel_mode;
    return info;
}

void CompexDesc::do_get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const
{
    nbr_i = 1;
    nbr_o = 1;
    nbr_s = 0;
}

int CompexDesc::do_get_nbr_param (piapi::ParamCateg categ) const
{
    return desc_set.get_nbr_param (categ);
}

const piapi::ParamDescInterface& CompexDesc::do_get_param_info (piapi::ParamCateg categ, int index) const
{
    return desc_set.use_param (categ, index);
}

} // namespace cpx
} // namespace pi
} // namespace vad

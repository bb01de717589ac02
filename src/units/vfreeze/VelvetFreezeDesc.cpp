#include "units/vfreeze/VelvetFreezeDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <cmath>

namespace vad::pi::vfreeze
{

VelvetFreezeDesc::VelvetFreezeDesc()
    : UnitDescScheme(Param_NBR_ELT, "velvetfreeze", "Velvet freeze\nVelv freeze\nVelFrz", { "spectral" }, 0)
{
    using namespace param;
    using PwMap = TplMapped<MapPiecewiseLinLog>;
    // Gains 0..2 through 2 x sqrt(2)^(k - 10) at k/10: natural 1 (0 dB) at 0.8.
    auto add_gain = [this](int index, const char* name, int slot) {
        auto& g = add<PwMap>(index, 0.0, 2.0, name, "dB", HelperDispNum::Preset_DB, slot, "%+5.1f");
        g.use_mapper().gen_log(10, std::sqrt(2.0));
    };
    for (int s = 0; s < nbr_slots; ++s)
    {
        add<TplEnum>(2 * s, "Off\nOn", "Slot %d freeze\nS%d freeze\nS%d frz\nS%dF", "", s, "%s");
        add_gain(2 * s + 1, "Slot %d gain\nS%d gain\nS%dG", s);
    }
    auto& xf = add<TplLin>(Param_XFADE, 0.0, 4.0, "Crossfade\nXFade\nXFd", "", 0, "%5.1f");
    xf.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
    xf.use_disp_num().set_scale(100);
    add_gain(Param_XFADE_GAIN, "Crossfade gain\nXFade gain\nXfd gain\nXfG", 0);
    add<TplEnum>(Param_DRY_MODE, "Mix\nCut\nMute", "Dry mode\nDMode\nDrM", "", 0, "%s");
    // Doubling curves: straight lines through the powers of two at quarters.
    auto& gs = add<PwMap>(Param_GRAIN_SIZE, 0.03125, 0.5, "Grain size\nGr size\nGSz", "ms",
                          HelperDispNum::Preset_MILLIS, 0, "%3.0f");
    gs.use_mapper().set_first_value(0.03125);
    for (int k = 1; k <= 4; ++k)
        gs.use_mapper().add_segment(k / 4.0, 0.03125 * std::pow(2.0, k), false);
    auto& dn = add<PwMap>(Param_DENSITY, 4.0, 64.0, "Density\nDens\nDns", "", HelperDispNum::Preset_FL, 0, "%4.1f");
    dn.use_mapper().set_first_value(4.0);
    for (int k = 1; k <= 4; ++k)
        dn.use_mapper().add_segment(k / 4.0, 4.0 * std::pow(2.0, k), false);
}

} // namespace vad::pi::vfreeze

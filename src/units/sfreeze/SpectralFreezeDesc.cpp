#include "units/sfreeze/SpectralFreezeDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

#include <cmath>

namespace vad::pi::sfreeze
{

SpectralFreezeDesc::SpectralFreezeDesc()
    : UnitDescScheme(Param_NBR_ELT, "specfreeze", "Spectral freeze\nSpec freeze\nSpeFrz", { "spectral" }, 0)
{
    using namespace param;
    using PwMap = TplMapped<MapPiecewiseLinLog>;
    // Gains 0..2 through 2^(i/2 - 4) at i/10: natural 1 (0 dB) at 0.8.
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
    auto& spd = add<PwMap>(Param_PHASING_SPEED, 0.0, 20.0, "Phasing speed\nPhasing spd\nPhasing\nPhase\nPha", "Hz",
                           HelperDispNum::Preset_FL, 0, "%6.3f");
    spd.use_mapper().set_first_value(0);
    spd.use_mapper().add_segment(0.1, 0.01, false);
    spd.use_mapper().add_segment(0.5, 1.0, true);
    spd.use_mapper().add_segment(0.9, 10.0, true);
    spd.use_mapper().add_segment(1.0, 20.0, false);
    add<Simple>(Param_CRYST_AMOUNT, "Crystalise amount\nCrystalise amt\nCrystalise\nCrystal\nCryst\nCr");
    add<TplInt>(Param_CRYST_RADIUS, 1, 16, "Crystalise radius", "bins", 0, "%.0f");
}

} // namespace vad::pi::sfreeze

// The parameters the spectral and velvet freezes share: per slot a freeze switch and a gain, then
// the crossfade, its gain and the dry mode.
#pragma once

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"
#include "units/scheme/UnitScheme.h"

#include <cmath>

namespace vad::pi::sfreeze
{

class FreezeSlotsDesc : public UnitDescScheme
{
protected:
    using UnitDescScheme::UnitDescScheme;

    /// Gains 0..2 through 2 x sqrt(2)^(k - 10) at k/10: natural 1 (0 dB) at 0.8.
    void add_gain(int index, const char* name, int slot)
    {
        auto& g = add<param::TplMapped<param::MapPiecewiseLinLog>>(index, 0.0, 2.0, name, "dB",
                                                                   param::HelperDispNum::Preset_DB, slot, "%+5.1f");
        g.use_mapper().gen_log(10, std::sqrt(2.0));
    }

    /// Slot s takes parameters 2s (freeze) and 2s + 1 (gain).
    void add_slots_and_crossfade(int nbr_slots, int xfade, int xfade_gain, int dry_mode)
    {
        using namespace param;
        for (int s = 0; s < nbr_slots; ++s)
        {
            add<TplEnum>(2 * s, "Off\nOn", "Slot %d freeze\nS%d freeze\nS%d frz\nS%dF", "", s, "%s");
            add_gain(2 * s + 1, "Slot %d gain\nS%d gain\nS%dG", s);
        }
        auto& xf = add<TplLin>(xfade, 0.0, 4.0, "Crossfade\nXFade\nXFd", "", 0, "%5.1f");
        xf.use_disp_num().set_kind(HelperDispNum::DispKind_FLOAT);
        xf.use_disp_num().set_scale(100);
        add_gain(xfade_gain, "Crossfade gain\nXFade gain\nXfd gain\nXfG", 0);
        add<TplEnum>(dry_mode, "Mix\nCut\nMute", "Dry mode\nDMode\nDrM", "", 0, "%s");
    }
};

} // namespace vad::pi::sfreeze

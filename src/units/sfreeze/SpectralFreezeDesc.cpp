/*
 * Builds the unit's parameter list in its constructor: the base class helper adds the slot,
 * crossfade and dry mode entries, and the phasing and crystallisation entries follow at their own
 * enum indices.
 */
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
    : FreezeSlotsDesc(Param_NBR_ELT, "specfreeze", "Spectral freeze\nSpec freeze\nSpeFrz", { "spectral" }, 0)
{
    using namespace param;
    using PwMap = TplMapped<MapPiecewiseLinLog>;
    add_slots_and_crossfade(nbr_slots, Param_XFADE, Param_XFADE_GAIN, Param_DRY_MODE);
    auto& spd = add<PwMap>(Param_PHASING_SPEED, 0.0, 20.0, "Phasing speed\nPhasing spd\nPhasing\nPhase\nPha", "Hz",
                           HelperDispNum::Preset_FL, 0, "%6.3f");
    // The points join up from 0 through 0.01 at 0.1, 1 at 0.5 and 10 at 0.9 to 20 at 1. The unit
    // reads the normalised position, so 1 Hz counts as 0.5.
    spd.use_mapper().set_first_value(0);
    spd.use_mapper().add_segment(0.1, 0.01, false);
    spd.use_mapper().add_segment(0.5, 1.0, true);
    spd.use_mapper().add_segment(0.9, 10.0, true);
    spd.use_mapper().add_segment(1.0, 20.0, false);
    add<Simple>(Param_CRYST_AMOUNT, "Crystalise amount\nCrystalise amt\nCrystalise\nCrystal\nCryst\nCr");
    add<TplInt>(Param_CRYST_RADIUS, 1, 16, "Crystalise radius", "bins", 0, "%.0f");
}

} // namespace vad::pi::sfreeze

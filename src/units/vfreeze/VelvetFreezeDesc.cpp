/*
 * Builds the parameter list of the velvet freeze: an inherited helper receives the slot, crossfade
 * and dry-mode indices, then grain size and density are added, each on a curve that doubles with
 * every quarter of travel.
 */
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
    : FreezeSlotsDesc(Param_NBR_ELT, "velvetfreeze", "Velvet freeze\nVelv freeze\nVelFrz", { "spectral" }, 0)
{
    using namespace param;
    using PwMap = TplMapped<MapPiecewiseLinLog>;
    add_slots_and_crossfade(nbr_slots, Param_XFADE, Param_XFADE_GAIN, Param_DRY_MODE);
    // Doubling curves: straight lines through the powers of two at quarters.
    auto& gs = add<PwMap>(Param_GRAIN_SIZE, 0.03125, 0.5, "Grain size\nGr size\nGSz", "ms",
                          HelperDispNum::Preset_MILLIS, 0, "%3.0f");
    // The points start and end on the range declared above: 0.03125, 0.0625, 0.125, 0.25 and 0.5.
    gs.use_mapper().set_first_value(0.03125);
    for (int k = 1; k <= 4; ++k)
        gs.use_mapper().add_segment(k / 4.0, 0.03125 * std::pow(2.0, k), false);
    auto& dn = add<PwMap>(Param_DENSITY, 4.0, 64.0, "Density\nDens\nDns", "", HelperDispNum::Preset_FL, 0, "%4.1f");
    // Gives 4, 8, 16, 32 and 64 at the quarters; position 0.125 lies midway between two points and
    // gives 6.
    dn.use_mapper().set_first_value(4.0);
    for (int k = 1; k <= 4; ++k)
        dn.use_mapper().add_segment(k / 4.0, 4.0 * std::pow(2.0, k), false);
}

} // namespace vad::pi::vfreeze

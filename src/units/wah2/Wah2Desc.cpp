/*
 * Declares the pedal position and the pedal type, whose labels have to follow the order of Wah2's
 * component table.
 */
#include "units/wah2/Wah2Desc.h"

#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"

namespace vad::pi::wah2
{

Wah2Desc::Wah2Desc()
    : UnitDescScheme(Param_NBR_ELT, "wah2", "Wah-wah (CryBaby)", { "eq:filter" })
{
    add<param::Simple>(Param_POSITION, "Position\nPos");
    add<param::TplEnum>(Param_TYPE, type_labels, "Type", "", 0, "%s");
}

} // namespace vad::pi::wah2

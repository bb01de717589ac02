#include "labels/KALB_LibraryUnitLabels.h"

namespace
{
constexpr int firstLibraryUnitType = 60;
constexpr int lastLibraryUnitType = 90;
} // namespace

int UNIT_get_MR_String_from_Norm (int unitType, int paramIndex, float normValue, char* nameOut, char* textOut)
{
    (void)paramIndex;
    (void)normValue;
    (void)nameOut;
    (void)textOut;

    // 91 (the freeze machine) and everything outside the library range has no descriptor.
    if (unitType < firstLibraryUnitType || unitType > lastLibraryUnitType)
        return -1;

    // No library unit's parameter descriptors are part of the build yet, so no unit type can be
    // described: every query is refused and neither buffer is written. The descriptors replace
    // this refusal unit by unit as the units arrive.
    return -1;
}

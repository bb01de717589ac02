#include "effects/Didadu_FX_Utility.h"

#include "effects/UnitAllocation.h"

#include <algorithm>

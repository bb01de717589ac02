// Creation and deletion of the slot's unit by unit type, through the slot's unit table.

#include "engine/slot/Engine_FX.h"

#include "engine/slot/Slot_Unit_Table.h"

bool Engine_FX::type_has_unit (int type)
{
    return slot_unit_row (type).create != nullptr;
}

bool Engine_FX::has_unit() const
{
    const Slot_Unit_Row& row = slot_unit_row (unit_type);
    return row.unit != nullptr && row.unit (*this) != nullptr;
}

void Engine_FX::create_unit (double sampleRate, fast_Bezier* curves)
{
    // 14, 19, 20 and 21..59 create nothing; the rate passes unfloored.
    if (const auto create = slot_unit_row (unit_type).create)
        create (*this, sampleRate, curves);
}

void Engine_FX::delete_unit()
{
    if (const auto destroy = slot_unit_row (unit_type).destroy)
        destroy (*this);
}

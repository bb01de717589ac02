#pragma once

// What a slot does with the unit of each type: one row per unit type 0..91, read through the type's
// unit pointer of Engine_FX. The own types' classes and construction values come from
// effects/own/OwnUnitRegistry.h, the library types' wrappers from effects/AllUnits.h.

class Engine_FX;
class fast_Bezier;

/// The unit operations of one type; every entry of a type without a unit (14, 19..59, and any type
/// outside 0..91) is null.
struct Slot_Unit_Row
{
    /// Builds the type's unit at the rate (not floored) into its pointer.
    void (*create) (Engine_FX& slot, double sampleRate, fast_Bezier* curves);
    /// Deletes the unit, when there is one, and clears its pointer.
    void (*destroy) (Engine_FX& slot);
    /// The type's unit, or null while it has none.
    const void* (*unit) (const Engine_FX& slot);
    /// The unit's on/off level (the unit must exist); null also for a unit without one (Live Control).
    float (*on_off_level) (const Engine_FX& slot);
    /// The library wrapper's rate change (types 60..90; the own types' rate changes are the
    /// switch of Engine_FX_Rate.cpp, as each writes fields of its own).
    void (*set_wrapper_rate) (Engine_FX& slot, double rate);
};

/// The row of a type; the all-null row outside 0..91.
const Slot_Unit_Row& slot_unit_row (int type);

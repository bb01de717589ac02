#pragma once

// The own unit types 0..20 and 91: one data row each (type, display name, unit class and the header
// that declares it), and for each type with a unit the class and how a slot builds it. Types 14
// ("Permutator"), 19 ("MIDI FX") and 20 ("VISUALS") have parameters but no unit class; 21..59 hold
// nothing and have no row. The library types 60..90 have theirs in LibraryUnitRegistry.h.
//
// A type's unit class is `OwnUnitOf<type>::type`, one line per type below, with `make (rate, curves)`:
// the unit built with the type's fixed construction values; each line checks that the type's row
// names its class. `own_unit_before_delete (unit)` is what a unit needs done before it is deleted
// (nothing for most).

#include "effects/own/Didadu_FX_Delay.h"
#include "effects/own/Didadu_FX_Distortion.h"
#include "effects/own/Didadu_FX_Filter.h"
#include "effects/own/Didadu_FX_FlangerPhaser.h"
#include "effects/own/Didadu_FX_Reverbs.h"
#include "effects/own/Didadu_FX_Utility.h"
#include "effects/own/Didadu_FX_Volume_Pedal.h"
#include "effects/own/MR_FreezeMachine.h"
#include "effects/own/Seed_Units.h"
#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"
#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "effects/own/zor2/Didadu_FX_ZOR2.h"

class fast_Bezier;

/// One own unit type.
struct OwnUnitRow
{
    int type; ///< unit type 0..20 or 91
    const char* display_name; ///< the name the slot shows for the type
    const char* unit_class; ///< the unit's class name, or null for a type without a unit
    const char* header; ///< the header that declares the class (under src/), or null
};

constexpr int kOwnUnitLastListedType = 20;
constexpr int kOwnFreezeMachineType = 91;
constexpr int kOwnUnitRowCount = kOwnUnitLastListedType + 2;

/// Rows 0..20 by type, then the freeze machine of type 91.
inline constexpr OwnUnitRow kOwnUnitRows[kOwnUnitRowCount] = {
    { 0, "Delay", "Didadu_FX_Delay", "effects/own/Didadu_FX_Delay.h" },
    { 1, "Filter", "Didadu_FX_Filter", "effects/own/Didadu_FX_Filter.h" },
    { 2, "Distortion", "Didadu_FX_Distortion", "effects/own/Didadu_FX_Distortion.h" },
    { 3, "Flanger/Chorus", "Didadu_FX_Flanger", "effects/own/Didadu_FX_FlangerPhaser.h" },
    { 4, "Phaser", "Didadu_FX_Phaser", "effects/own/Didadu_FX_FlangerPhaser.h" },
    { 5, "Reverb", "Didadu_FX_Freeverb", "effects/own/Didadu_FX_Reverbs.h" },
    { 6, "Volume", "Didadu_FX_Volume_Pedal", "effects/own/Didadu_FX_Volume_Pedal.h" },
    { 7, "Ring/Amp Mod", "Didadu_FX_RingMod", "effects/own/slice/Didadu_FX_SliceUnits.h" },
    { 8, "Bit/Samplerate", "Didadu_FX_BitRed", "effects/own/Didadu_FX_Utility.h" },
    { 9, "Live Control", "Didadu_FX_oldFilter", "effects/own/live_control/Didadu_FX_LiveControl.h" },
    { 10, "DodaRizi", "Didadu_FX_Reverb", "effects/own/Didadu_FX_Reverbs.h" },
    { 11, "Flux", "Didadu_FX_Flux", "effects/own/slice/Didadu_FX_SliceUnits.h" },
    { 12, "Noise Bleach", "Didadu_FX_Noise_Bleach", "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h" },
    { 13, "ZOR2", "Didadu_FX_ZOR2", "effects/own/zor2/Didadu_FX_ZOR2.h" },
    { 14, "Permutator", nullptr, nullptr },
    { 15, "Ostrel 2", "Didadu_FX_Ostrel2", "effects/own/slice/Didadu_FX_SliceUnits.h" },
    { 16, "Vevodave", "MR_FreezeMachine", "effects/own/MR_FreezeMachine.h" },
    { 17, "ZIRO ZA", "Seed_FX", "effects/own/Seed_Units.h" },
    { 18, "ZERI RI", "Seed_VOICE", "effects/own/Seed_Units.h" },
    { 19, "MIDI FX", nullptr, nullptr },
    { 20, "VISUALS", nullptr, nullptr },
    { 91, "QMR Freeze Machine", "MR_FreezeMachine", "effects/own/MR_FreezeMachine.h" },
};

/// The index of an own type's row (0..20 or 91), or -1 for any other type.
constexpr int own_unit_row_index (int type)
{
    if (type >= 0 && type <= kOwnUnitLastListedType)
        return type;
    return type == kOwnFreezeMachineType ? kOwnUnitRowCount - 1 : -1;
}

/// The row of an own type (0..20 or 91), or null for any other type.
constexpr const OwnUnitRow* own_unit_row (int type)
{
    const int index = own_unit_row_index (type);
    return index >= 0 ? &kOwnUnitRows[index] : nullptr;
}

/// Whether two names are the same text (for the checks below, at compile time).
constexpr bool own_unit_same_name (const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// ---------------------------------------------------------------- the unit class of each type
/// The unit class of an own type with a unit, and how a slot builds it: `make (rate, curves)` with
/// the rate as the slot has it (not floored), the shared bend-curve table (may be null) and the
/// type's fixed construction values.
template <int Type>
struct OwnUnitOf;

#define OSTREL_OWN_UNIT(TYPE, CLASS, ...)                                                                    \
    template <>                                                                                              \
    struct OwnUnitOf<TYPE>                                                                                   \
    {                                                                                                        \
        using type = CLASS;                                                                                  \
        static type* make ([[maybe_unused]] double rate, [[maybe_unused]] fast_Bezier* curves)               \
        {                                                                                                    \
            return new type (__VA_ARGS__);                                                                   \
        }                                                                                                    \
    };                                                                                                       \
    static_assert (own_unit_same_name (kOwnUnitRows[own_unit_row_index (TYPE)].unit_class, #CLASS),          \
                   "the row of type " #TYPE " names its class")

OSTREL_OWN_UNIT (0, Didadu_FX_Delay, rate, 8.0, 0.3); // lines of 8 s, glide factor 0.3
OSTREL_OWN_UNIT (1, Didadu_FX_Filter, rate);
OSTREL_OWN_UNIT (2, Didadu_FX_Distortion, rate, curves);
OSTREL_OWN_UNIT (3, Didadu_FX_Flanger, rate, 0.5f, 2.5f); // delays of 0.5 to 2.5 ms
OSTREL_OWN_UNIT (4, Didadu_FX_Phaser, rate, 50.0f, 5000.0f); // a sweep of 50 to 5000 Hz
OSTREL_OWN_UNIT (5, Didadu_FX_Freeverb, rate, 50.0f, 5000.0f); // colour 50 (not applied), last size 5000
OSTREL_OWN_UNIT (6, Didadu_FX_Volume_Pedal, rate);
OSTREL_OWN_UNIT (7, Didadu_FX_RingMod, rate, 64, curves);
OSTREL_OWN_UNIT (8, Didadu_FX_BitRed, rate);
OSTREL_OWN_UNIT (9, Didadu_FX_oldFilter, rate);
// DodaRizi's six creation settings are not read.
OSTREL_OWN_UNIT (10, Didadu_FX_Reverb, rate, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
OSTREL_OWN_UNIT (11, Didadu_FX_Flux, rate, curves);
OSTREL_OWN_UNIT (12, Didadu_FX_Noise_Bleach, rate);
OSTREL_OWN_UNIT (13, Didadu_FX_ZOR2, rate);
OSTREL_OWN_UNIT (15, Didadu_FX_Ostrel2, rate, 64, curves);
OSTREL_OWN_UNIT (16, MR_FreezeMachine, rate, 64);
OSTREL_OWN_UNIT (17, Seed_FX, rate);
OSTREL_OWN_UNIT (18, Seed_VOICE, rate, 64, curves);
OSTREL_OWN_UNIT (91, MR_FreezeMachine, rate, 64);

#undef OSTREL_OWN_UNIT

/// What a unit needs done before it is deleted: nothing, but the units with oscillators free them
/// first.
template <class Unit>
void own_unit_before_delete (Unit&)
{
}
inline void own_unit_before_delete (Didadu_FX_RingMod& unit)
{
    unit.delete_OSC();
}
inline void own_unit_before_delete (Didadu_FX_Ostrel2& unit)
{
    unit.delete_OSC();
}

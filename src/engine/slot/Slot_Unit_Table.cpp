// The unit table of the slot: the unit pointer of each type, and the row of operations made from it.

#include "engine/slot/Slot_Unit_Table.h"

#include "effects/AllUnits.h"
#include "engine/slot/Engine_FX.h"
#include "engine/slot/FX_ParamTables.h"

#include <array>
#include <type_traits>
#include <utility>

namespace
{
/// The pointer of Engine_FX that holds the unit of a type; types without a unit have none.
template <int Type>
struct Slot_Unit_Member
{
    static constexpr std::nullptr_t member = nullptr;
};

// Specialises the template for one type number, so `member` becomes a pointer to that Engine_FX
// field. `auto` keeps the exact pointer type, from which make_row works out the unit class. A
// number with no line below, such as 14, keeps the null primary and so gets an all-null row.
#define OSTREL_SLOT_UNIT_MEMBER(TYPE, MEMBER)                                                                \
    template <>                                                                                              \
    struct Slot_Unit_Member<TYPE>                                                                            \
    {                                                                                                        \
        static constexpr auto member = &Engine_FX::MEMBER;                                                   \
    }

OSTREL_SLOT_UNIT_MEMBER (0, unit_Delay);
OSTREL_SLOT_UNIT_MEMBER (1, unit_Filter);
OSTREL_SLOT_UNIT_MEMBER (2, unit_Distortion);
OSTREL_SLOT_UNIT_MEMBER (3, unit_Flanger);
OSTREL_SLOT_UNIT_MEMBER (4, unit_Phaser);
OSTREL_SLOT_UNIT_MEMBER (5, unit_Freeverb);
OSTREL_SLOT_UNIT_MEMBER (6, unit_Volume);
OSTREL_SLOT_UNIT_MEMBER (7, unit_RingMod);
OSTREL_SLOT_UNIT_MEMBER (8, unit_BitRed);
OSTREL_SLOT_UNIT_MEMBER (9, unit_LiveControl);
OSTREL_SLOT_UNIT_MEMBER (10, unit_Reverb);
OSTREL_SLOT_UNIT_MEMBER (11, unit_Flux);
OSTREL_SLOT_UNIT_MEMBER (12, unit_NoiseBleach);
OSTREL_SLOT_UNIT_MEMBER (13, unit_ZOR2);
OSTREL_SLOT_UNIT_MEMBER (15, unit_Ostrel2);
OSTREL_SLOT_UNIT_MEMBER (16, unit_Vevodave);
OSTREL_SLOT_UNIT_MEMBER (17, unit_SeedFX);
OSTREL_SLOT_UNIT_MEMBER (18, unit_SeedVoice);
OSTREL_SLOT_UNIT_MEMBER (60, wrap_ColorMe);
OSTREL_SLOT_UNIT_MEMBER (61, wrap_Cpx);
OSTREL_SLOT_UNIT_MEMBER (62, wrap_Delay);
OSTREL_SLOT_UNIT_MEMBER (63, wrap_DiodeClipper);
OSTREL_SLOT_UNIT_MEMBER (64, wrap_Dist3);
OSTREL_SLOT_UNIT_MEMBER (65, wrap_DistApf);
OSTREL_SLOT_UNIT_MEMBER (66, wrap_Disto2x);
OSTREL_SLOT_UNIT_MEMBER (67, wrap_DistoPwm);
OSTREL_SLOT_UNIT_MEMBER (68, wrap_DistoPwm2);
OSTREL_SLOT_UNIT_MEMBER (69, wrap_DistoSimple);
OSTREL_SLOT_UNIT_MEMBER (70, wrap_DistTone);
OSTREL_SLOT_UNIT_MEMBER (71, wrap_Flancho);
OSTREL_SLOT_UNIT_MEMBER (72, wrap_Freeverb);
OSTREL_SLOT_UNIT_MEMBER (73, wrap_FrequencyShifter);
OSTREL_SLOT_UNIT_MEMBER (74, wrap_HarmTrem);
OSTREL_SLOT_UNIT_MEMBER (75, wrap_HyperComb);
OSTREL_SLOT_UNIT_MEMBER (76, wrap_MoogLpf);
OSTREL_SLOT_UNIT_MEMBER (77, wrap_NoiseBleach);
OSTREL_SLOT_UNIT_MEMBER (78, wrap_NoiseChlorine);
OSTREL_SLOT_UNIT_MEMBER (79, wrap_Phaser);
OSTREL_SLOT_UNIT_MEMBER (80, wrap_Phaser2);
OSTREL_SLOT_UNIT_MEMBER (81, wrap_PitchShift1);
OSTREL_SLOT_UNIT_MEMBER (82, wrap_ZavodEzud);
OSTREL_SLOT_UNIT_MEMBER (83, wrap_SpeakerEmu);
OSTREL_SLOT_UNIT_MEMBER (84, wrap_Squeezer);
OSTREL_SLOT_UNIT_MEMBER (85, wrap_Tremolo);
OSTREL_SLOT_UNIT_MEMBER (86, wrap_Wah);
OSTREL_SLOT_UNIT_MEMBER (87, wrap_Wah2);
OSTREL_SLOT_UNIT_MEMBER (88, wrap_Rorevizov);
OSTREL_SLOT_UNIT_MEMBER (89, wrap_SpectralFreeze);
OSTREL_SLOT_UNIT_MEMBER (90, wrap_VelvetFreeze);
OSTREL_SLOT_UNIT_MEMBER (91, wrap_FreezeMachine);

#undef OSTREL_SLOT_UNIT_MEMBER

/// Whether a unit class has an on/off level (Live Control's has none).
template <class Unit, class = void>
constexpr bool kHasOnOffLevel = false;
// Chosen only when `on_off_level` can be read from a const Unit; otherwise substitution fails
// quietly and the false above stands.
template <class Unit>
constexpr bool kHasOnOffLevel<Unit, std::void_t<decltype (std::declval<const Unit&>().on_off_level)>> = true;

template <int Type>
constexpr bool kIsLibraryType = Type >= kLibraryUnitFirstType && Type <= kLibraryUnitLastType;

/// The row of one type: its operations on the pointer Slot_Unit_Member names.
template <int Type>
constexpr Slot_Unit_Row make_row()
{
    constexpr auto member = Slot_Unit_Member<Type>::member;
    // Decided at compile time: for a null member the else branch is discarded, which matters
    // because `.*` on a nullptr would not compile.
    if constexpr (std::is_null_pointer_v<std::remove_const_t<decltype (member)>>)
        return {};
    else
    {
        using Pointer = std::remove_reference_t<decltype (std::declval<Engine_FX&>().*member)>;
        using Unit = std::remove_pointer_t<Pointer>;
        // Starts all null, so an operation the type lacks stays null for callers to test. The
        // lambdas below must capture nothing to convert to plain function pointers, which is why
        // they name Slot_Unit_Member again.
        Slot_Unit_Row row {};
        // The pointer is set only once the constructor has returned.
        row.create = [] (Engine_FX& slot, double sampleRate, fast_Bezier* curves) {
            // Only the matching branch is instantiated, so OwnUnitOf needs no entry for a library
            // type. Neither branch deletes a unit already there: destroy has to run first, or the
            // old one is lost.
            if constexpr (kIsLibraryType<Type>)
                slot.*Slot_Unit_Member<Type>::member = new Unit (sampleRate, 64);
            else
                slot.*Slot_Unit_Member<Type>::member = OwnUnitOf<Type>::make (sampleRate, curves);
        };
        row.destroy = [] (Engine_FX& slot) {
            // A reference to the slot's own pointer, so that clearing it below changes the slot
            // and not a copy.
            Unit*& unit = slot.*Slot_Unit_Member<Type>::member;
            // Own units get this call while they are still whole; it takes a reference, hence the
            // null test.
            if constexpr (! kIsLibraryType<Type>)
                if (unit != nullptr)
                    own_unit_before_delete (*unit);
            // Deleting null does nothing, so destroy may run on an empty slot or twice in a row.
            delete unit;
            unit = nullptr;
        };
        // Returned untyped so that one signature serves every unit class.
        row.unit = [] (const Engine_FX& slot) -> const void* { return slot.*Slot_Unit_Member<Type>::member; };
        if constexpr (kHasOnOffLevel<Unit>)
            row.on_off_level = [] (const Engine_FX& slot) -> float {
                // Reads through the pointer without a test, so the caller makes sure the unit
                // exists, for example by asking `unit` first.
                return (slot.*Slot_Unit_Member<Type>::member)->on_off_level;
            };
        // Own types leave this entry null, so it needs a null test before the call.
        if constexpr (kIsLibraryType<Type>)
            row.set_wrapper_rate = [] (Engine_FX& slot, double rate) {
                (slot.*Slot_Unit_Member<Type>::member)->set_rate (rate);
            };
        return row;
    }
}

// The pack expands to 0, 1, 2 and so on, which puts make_row<i> at index i; slot_unit_row relies
// on that match.
template <int... Types>
constexpr auto make_rows (std::integer_sequence<int, Types...>)
{
    return std::array<Slot_Unit_Row, sizeof...(Types)> { make_row<Types>()... };
}

// Built by the compiler, so the rows are ready before any run-time initialisation and never
// change.
constexpr auto kSlotUnitRows = make_rows (std::make_integer_sequence<int, FX_UNIT_TYPE_COUNT>());
constexpr Slot_Unit_Row kNoUnitRow {};
} // namespace

const Slot_Unit_Row& slot_unit_row (int type)
{
    // Both bounds are tested before the cast: -1 as size_t would be a huge index. The count itself
    // is already outside.
    if (type < 0 || type >= FX_UNIT_TYPE_COUNT)
        return kNoUnitRow;
    // Both tables are static, so the returned reference stays valid for the whole run.
    return kSlotUnitRows[(size_t) type];
}

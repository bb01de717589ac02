/*
 * Turns a type number known only at run time into calls of templates that need it at compile time.
 * A table holds one row of function pointers per type, at index type minus the first type, and is
 * built on first use. The public functions look up that row and call through it, giving null for a
 * type out of range. Descriptors come in two forms: a new one the caller owns, or one shared per
 * type for the life of the process.
 */
#include "effects/library/LibraryUnitRegistry.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace library_unit_registry
{
// Run-time entry points of one type, generated from its LibraryUnitOf.
struct Entry
{
    std::unique_ptr<vad::piapi::PluginInterface> (*make) (vad::piapi::HostInterface&);
    std::unique_ptr<vad::piapi::PluginDescInterface> (*make_desc)();
    const vad::piapi::PluginDescInterface* (*shared_desc)();
    const vad::pi::ParamStateSet* (*state_set)(const vad::piapi::PluginInterface&);
    void (*prepare_tables)();
};

// A unit class with process-wide tables has a static prepare_tables(); the others have nothing to build.
template <class Unit, class = void>
struct HasPrepareTables : std::false_type
{
};
// Chosen only when Unit::prepare_tables() is a valid call without arguments. The call sits inside
// decltype, so testing for it builds no tables.
template <class Unit>
struct HasPrepareTables<Unit, std::void_t<decltype (Unit::prepare_tables())>> : std::true_type
{
};

template <int Type>
void prepare_tables_of()
{
    using Unit = typename LibraryUnitOf<Type>::type;
    // The branch is dropped at compile time for a unit without the function; a plain if would not
    // compile there.
    if constexpr (HasPrepareTables<Unit>::value)
        Unit::prepare_tables();
}

// Every unit class is a scheme unit: its states are reached through its own type.
template <int Type>
const vad::pi::ParamStateSet* state_set_of (const vad::piapi::PluginInterface& unit)
{
    // The cast is unchecked, so the unit must really be of the class that belongs to Type.
    return &static_cast<const typename LibraryUnitOf<Type>::type&> (unit).use_state_set();
}

template <int Type>
std::unique_ptr<vad::piapi::PluginInterface> make_as_interface (vad::piapi::HostInterface& host)
{
    // Gives every type the same signature, so that one pointer type in Entry fits them all.
    return make_library_unit<Type> (host);
}

// One descriptor per type and process: a function-local static is built once, thread-safely.
template <int Type>
const vad::piapi::PluginDescInterface* shared_desc_of()
{
    // Each Type has its own static, which keeps ownership; callers must not delete the pointer
    // they get.
    static const std::unique_ptr<vad::piapi::PluginDescInterface> desc = make_library_unit_desc<Type>();
    return desc.get();
}

template <size_t... I>
constexpr std::array<Entry, sizeof...(I)> build_entries (std::index_sequence<I...>)
{
    // The initialisers follow the field order of Entry. I = 0 yields the first type, so the
    // position in the array is the type minus kLibraryUnitFirstType.
    return { { Entry { &make_as_interface<kLibraryUnitFirstType + (int) I>,
                       &make_library_unit_desc<kLibraryUnitFirstType + (int) I>,
                       &shared_desc_of<kLibraryUnitFirstType + (int) I>,
                       &state_set_of<kLibraryUnitFirstType + (int) I>,
                       &prepare_tables_of<kLibraryUnitFirstType + (int) I> }... } };
}

const std::array<Entry, kLibraryUnitCount>& entries()
{
    static const std::array<Entry, kLibraryUnitCount> table = build_entries (std::make_index_sequence<kLibraryUnitCount>());
    return table;
}

const Entry* entry (int type)
{
    // Must come before the subtraction below: a type under the first would turn into a huge index
    // when cast to size_t.
    if (type < kLibraryUnitFirstType || type > kLibraryUnitLastType)
        return nullptr;
    return &entries()[(size_t) (type - kLibraryUnitFirstType)];
}
} // namespace library_unit_registry

const LibraryUnitRow* library_unit_row (int type)
{
    if (type < kLibraryUnitFirstType || type > kLibraryUnitLastType)
        return nullptr;
    // Relies on kLibraryUnitRows being in type order without gaps, as the row is found by position
    // alone.
    return &kLibraryUnitRows[type - kLibraryUnitFirstType];
}

const LibraryUnitRow* library_unit_row_by_id (const char* id)
{
    if (id == nullptr)
        return nullptr;
    // An exact, case-sensitive match; if two rows shared an id, the first would win.
    for (const auto& row : kLibraryUnitRows)
        if (std::strcmp (row.id, id) == 0)
            return &row;
    return nullptr;
}

bool library_unit_is_built (int type)
{
    return library_unit_registry::entry (type) != nullptr;
}

std::unique_ptr<vad::piapi::PluginInterface> library_unit_make (int type, vad::piapi::HostInterface& host)
{
    const auto* e = library_unit_registry::entry (type);
    return e != nullptr ? e->make (host) : nullptr;
}

std::unique_ptr<vad::piapi::PluginDescInterface> library_unit_make_desc (int type)
{
    const auto* e = library_unit_registry::entry (type);
    return e != nullptr ? e->make_desc() : nullptr;
}

const vad::piapi::PluginDescInterface* library_unit_desc (int type)
{
    const auto* e = library_unit_registry::entry (type);
    return e != nullptr ? e->shared_desc() : nullptr;
}

void library_unit_prepare_descs()
{
    // The results are dropped because the call itself builds each shared descriptor, so later
    // library_unit_desc calls find it ready. Repeating the loop builds nothing new.
    for (int type = kLibraryUnitFirstType; type <= kLibraryUnitLastType; ++type)
        library_unit_desc (type);
}

void library_unit_prepare_tables()
{
    for (const auto& e : library_unit_registry::entries())
        e.prepare_tables();
}

const vad::pi::ParamStateSet* library_unit_state_set (int type, const vad::piapi::PluginInterface& unit)
{
    // The type must be the one the unit was made with, since state_set casts on the strength of
    // it.
    const auto* e = library_unit_registry::entry (type);
    return e != nullptr ? e->state_set (unit) : nullptr;
}

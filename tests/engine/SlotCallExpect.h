#pragma once

// Expected arguments of a recorded unit call, addressed by parameter name (the names of the type's
// parameter table), so that a wrong index in the slot shows as the wrong name.

#include "SlotProcessTestSupport.h"

#include "engine/slot/FX_ParamTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slot_test
{
/// A slot parameter set by its name to a value.
struct NamedSetting
{
    const char* name;
    float x;
};

using Kind = Slot_Unit_Argument::Kind;

/// Index of the parameter called `name` in unit type `type`, -1 when there is none.
inline int param_index (int type, const std::string& name)
{
    const FX_TYPE_PARAMS* t = FX_get_type_params (type);
    if (t == nullptr)
        return -1;
    for (int k = 0; k < t->count; ++k)
        if (name == t->rows[k].name)
            return k;
    return -1;
}

/// One expected argument.
struct Arg
{
    enum What
    {
        Left,     ///< the left buffer from the piece's first sample
        Right,    ///< the right buffer from the piece's first sample
        Values,   ///< the named parameter's values from the piece's entry (entry 0 when constant)
        Flag,     ///< the named parameter's varies flag, of the given kind
        First,    ///< the named parameter's first value as a float
        Number,   ///< a number of the given kind
        Count,    ///< the sample count of the piece, of the given kind
        Pointer   ///< a given pointer (kind Pointer or Values)
    };
    What what;
    std::string name;       ///< parameter name for Values, Flag, First
    Kind kind = Kind::Int;  ///< kind for Flag, Number, Count, Pointer
    double x = 0.0;         ///< value for Number
    const void* p = nullptr; ///< pointer for Pointer
};

inline Arg L() { return { Arg::Left, "" }; }
inline Arg R() { return { Arg::Right, "" }; }
inline Arg V (const char* name) { return { Arg::Values, name }; }
inline Arg F (const char* name) { return { Arg::Flag, name, Kind::Int }; }
inline Arg F64 (const char* name) { return { Arg::Flag, name, Kind::Int64 }; }
inline Arg First (const char* name) { return { Arg::First, name, Kind::Float }; }
inline Arg Int (double x) { return { Arg::Number, "", Kind::Int, x }; }
inline Arg Int64 (double x) { return { Arg::Number, "", Kind::Int64, x }; }
inline Arg Flt (float x) { return { Arg::Number, "", Kind::Float, (double) x }; }
inline Arg Dbl (double x) { return { Arg::Number, "", Kind::Double, x }; }
inline Arg Bool (bool b) { return { Arg::Number, "", Kind::Bool, b ? 1.0 : 0.0 }; }
inline Arg N() { return { Arg::Count, "", Kind::Int }; }
inline Arg N64() { return { Arg::Count, "", Kind::Int64 }; }
inline Arg Ptr (const void* p, Kind kind = Kind::Pointer) { return { Arg::Pointer, "", kind, 0.0, p }; }

/// Checks one recorded call: operation, argument count and every argument, for the piece of
/// `count` samples that starts at sample `start` of the buffers `l` and `r`.
inline void check_args (const PreparedSlot& slot, const Slot_Unit_Call& call, const char* operation,
                        const std::vector<Arg>& expected, float* l, float* r, int start, int count)
{
    const int type = slot.fx->unit_type;
    EXPECT_EQ (call.unit_type, type);
    EXPECT_EQ (std::string (call.operation), std::string (operation));
    ASSERT_EQ (call.count, (int) expected.size());
    for (int i = 0; i < call.count; ++i)
    {
        const Slot_Unit_Argument& a = call.args[i];
        const Arg& e = expected[(size_t) i];
        SCOPED_TRACE (testing::Message() << "argument " << i + 1 << " " << e.name);
        const int k = e.name.empty() ? -1 : param_index (type, e.name);
        if (! e.name.empty())
        {
            ASSERT_GE (k, 0) << "no parameter " << e.name;
        }
        const SG_Processor* p = k >= 0 ? slot.evaluators.list[(size_t) k] : nullptr;
        switch (e.what)
        {
            case Arg::Left:
                EXPECT_EQ (a.kind, Kind::Buffer);
                EXPECT_EQ (a.pointer, l + start);
                break;
            case Arg::Right:
                EXPECT_EQ (a.kind, Kind::Buffer);
                EXPECT_EQ (a.pointer, r + start);
                break;
            case Arg::Values:
                EXPECT_EQ (a.kind, Kind::Values);
                EXPECT_EQ (a.pointer, p->values + (p->varies != 0 ? start : 0));
                break;
            case Arg::Flag:
                EXPECT_EQ (a.kind, e.kind);
                EXPECT_EQ (a.number, (double) p->varies);
                break;
            case Arg::First:
                EXPECT_EQ (a.kind, Kind::Float);
                EXPECT_EQ (a.number, (double) p->values[0]);
                break;
            case Arg::Number:
                EXPECT_EQ (a.kind, e.kind);
                EXPECT_EQ (a.number, e.x);
                break;
            case Arg::Count:
                EXPECT_EQ (a.kind, e.kind);
                EXPECT_EQ (a.number, (double) count);
                break;
            case Arg::Pointer:
                EXPECT_EQ (a.kind, e.kind);
                EXPECT_EQ (a.pointer, e.p);
                break;
        }
    }
}

/// Every parameter a distinct constant 0.2 + 0.01 k, odd ones as a ramp of +0.1 (varies 1), so
/// values, flags and first values of different parameters can be told apart.
inline void set_distinct_values (PreparedSlot& slot)
{
    for (int k = 0; k < (int) slot.evaluators.list.size(); ++k)
    {
        const float x = 0.2f + 0.01f * (float) k;
        if (k % 2 == 1)
            slot.ramp (k, x, x + 0.1f);
        else
            slot.set (k, x);
    }
}

/// Sets the named parameter of the slot's type to a constant.
inline void set_named (PreparedSlot& slot, const char* name, float x)
{
    const int k = param_index (slot.fx->unit_type, name);
    ASSERT_GE (k, 0) << "no parameter " << name;
    slot.set (k, x);
}

/// One sub-block with a wave-structure list and a sub-block offset.
inline double process_with_list (PreparedSlot& slot, float* l, float* r, int n,
                                 std::vector<WTS_Structure*>* list, int midiOffset = 0)
{
    return slot.fx->process_Stereo (l, r, nullptr, nullptr, nullptr, nullptr, slot.triggers, &slot.position,
                                    &slot.follow_transport, &slot.transport_offset, true, list, slot.midi, midiOffset,
                                    0, nullptr, n, false, false);
}
} // namespace slot_test

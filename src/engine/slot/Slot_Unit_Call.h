#pragma once

// The record of one call from a slot to its unit: the operation's name and every argument in order,
// as the slot passes it. A slot with a hook set hands each record to the hook right before it runs
// the unit, so tests (and diagnostics) can see exactly what a unit receives.

#include <cstdint>

namespace juce
{
class MidiBuffer;
}

/// One argument of a unit call.
struct Slot_Unit_Argument
{
    /// What the argument is, by its C++ type at the call.
    enum class Kind
    {
        Buffer,  ///< a float* processed in place (audio buffers)
        Values,  ///< a const float* into an evaluator's values
        Int,     ///< an int (flags, choice indices, sample counts)
        Int64,   ///< a 64-bit integer
        Float,   ///< a float
        Double,  ///< a double
        Bool,    ///< a bool
        Pointer  ///< any other pointer (shapes, buffers of other kinds, MIDI)
    };

    Kind kind = Kind::Int;          ///< the kind
    const void* pointer = nullptr;  ///< the pointer, for Buffer, Values and Pointer
    double number = 0.0;            ///< the value, for the numeric kinds and Bool (0 or 1)
};

/// An evaluator's values handed to a wrapper operation, which declares them as float* but only
/// reads them. It converts to the pointer the operation takes and is recorded as Values.
struct Slot_Wrapper_Values
{
    const float* values = nullptr; ///< the evaluator's value buffer (from the piece's first entry)

    operator float*() const { return const_cast<float*> (values); }
};

/// One call from the slot to its unit.
struct Slot_Unit_Call
{
    static constexpr int kMaxArguments = 96; ///< the longest operation (the ZERI RI voice) takes 87

    int unit_type = -1;              ///< unit type of the slot
    const char* operation = "";      ///< "Class::operation"
    int count = 0;                   ///< arguments recorded
    Slot_Unit_Argument args[kMaxArguments]; ///< the arguments in order

    /// Appends an argument; beyond kMaxArguments the rest is dropped.
    void add (Slot_Unit_Argument::Kind kind, const void* pointer, double number)
    {
        if (count < kMaxArguments)
            args[count++] = { kind, pointer, number };
    }
    void add (float* p) { add (Slot_Unit_Argument::Kind::Buffer, p, 0.0); }             ///< buffer
    void add (const float* p) { add (Slot_Unit_Argument::Kind::Values, p, 0.0); }       ///< values
    void add (int v) { add (Slot_Unit_Argument::Kind::Int, nullptr, v); }               ///< int
    void add (long v) { add (Slot_Unit_Argument::Kind::Int64, nullptr, (double) v); }   ///< 64-bit
    void add (long long v) { add (Slot_Unit_Argument::Kind::Int64, nullptr, (double) v); } ///< 64-bit
    void add (float v) { add (Slot_Unit_Argument::Kind::Float, nullptr, v); }           ///< float
    void add (double v) { add (Slot_Unit_Argument::Kind::Double, nullptr, v); }         ///< double
    void add (bool v) { add (Slot_Unit_Argument::Kind::Bool, nullptr, v ? 1.0 : 0.0); } ///< bool
    void add (const void* p) { add (Slot_Unit_Argument::Kind::Pointer, p, 0.0); }       ///< other pointer
    void add (Slot_Wrapper_Values v) { add (Slot_Unit_Argument::Kind::Values, v.values, 0.0); } ///< wrapper values
    void add (const juce::MidiBuffer& m) { add (Slot_Unit_Argument::Kind::Pointer, &m, 0.0); } ///< MIDI by reference
};

/// Receives each call record; `context` is the value set with the hook.
using Slot_Unit_Call_Hook = void (*) (void* context, const Slot_Unit_Call& call);

#pragma once

// Helpers of the processing tests: a prepared slot bound to evaluators the test fills, a recorder
// of the slot's unit calls and a call of the slot's processing with the shell's usual arguments.

#include "SlotTestSupport.h"

#include "engine/slot/Slot_Unit_Call.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace slot_test
{
/// Keeps every unit call of a slot.
struct CallRecorder
{
    std::vector<Slot_Unit_Call> calls; ///< calls in order

    static void hook (void* context, const Slot_Unit_Call& call)
    {
        static_cast<CallRecorder*> (context)->calls.push_back (call);
    }
};

/// A slot of one type, prepared at `rate` for 64-sample blocks, with its evaluators.
struct PreparedSlot
{
    EvaluatorList evaluators;             ///< the slot's evaluators (owned here)
    std::unique_ptr<Engine_FX> fx;        ///< the slot
    CallRecorder recorder;                ///< the slot's unit calls
    juce::MidiBuffer midi;                ///< the host block's MIDI
    juce::AudioPlayHead::CurrentPositionInfo position; ///< the transport of the sub-block
    bool follow_transport = false;        ///< shell output
    float transport_offset = 0.0f;        ///< shell output
    int triggers[67] = {};                ///< trigger flags

    explicit PreparedSlot (int type, double rate = 44100.0, bool prepare = true)
    {
        auto element = fx_element (type);
        fx = std::make_unique<Engine_FX> (element.get(), 44100.0, 0, false, nullptr);
        fx->SG_Process_Construct_LEVEL_FX (&evaluators.list, nullptr);
        if (prepare)
            fx->prepareToPlay (rate, 64, 0, nullptr);
        fx->set_unit_call_hook (&CallRecorder::hook, &recorder);
        position.resetToDefault();
    }

    /// Sets parameter k to a constant value for the block (varies 0).
    void set (int k, float value)
    {
        auto* p = evaluators.list[(size_t) k];
        for (float& v : p->values)
            v = value;
        p->varies = 0;
    }

    /// Sets parameter k to a ramp from `from` to `to` over 64 samples (varies 1).
    void ramp (int k, float from, float to)
    {
        auto* p = evaluators.list[(size_t) k];
        for (int i = 0; i < SG_Processor::kValues; ++i)
            p->values[i] = from + (to - from) * (float) i / 63.0f;
        p->varies = 1;
    }

    /// One sub-block through the slot with the shell's arguments.
    double process (float* left, float* right, int n, float* dryLeft = nullptr, float* dryRight = nullptr)
    {
        return fx->process_Stereo (left, right, nullptr, nullptr, dryLeft, dryRight, triggers, &position,
                                   &follow_transport, &transport_offset, true, nullptr, midi, 0, 0, nullptr, n,
                                   false, fx->unit_type == 2);
    }
};
} // namespace slot_test

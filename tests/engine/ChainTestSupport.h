#pragma once

// Helpers of the chain tests: a root chain with an evaluator pool of its own (as the processor
// holds one), structure nodes with their links, and child chains that carry a slot.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "engine/slot/Slot_Unit_Call.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"
#include "messages/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chain_test
{
/// One curve table for all chain tests (building one takes a while).
inline fast_Bezier* curves()
{
    static fast_Bezier table;
    return &table;
}

/// A structure node of the root list: rack 0, effect index 0, mode 0 ("FLW"), no links.
inline SG* node (int level, int generator, const char* name = "")
{
    auto* n = new SG();
    SG_DATA& d = *n->data;
    d.ID_RK = 0;
    d.ID_LV = level;
    d.ID_FX = 0;
    d.ID_SG = generator;
    d.SG_MODE = 0;
    std::strncpy (d.SG_NAME, name, SG_TEXT_SIZE - 1);
    return n;
}

/// Makes `child` follow the node at (level, generator).
inline void follow (SG* child, int level, int generator)
{
    child->data->CONNECTED_TO_PARENT_LV = level;
    child->data->CONNECTED_TO_PARENT_SG = generator;
}

inline std::string name_of (const SG* n)
{
    return n->data->SG_NAME;
}

/// Keeps the unit calls of one slot.
struct CallCounter
{
    int calls = 0;
    static void hook (void* context, const Slot_Unit_Call&) { ++static_cast<CallCounter*> (context)->calls; }
};

/// A root chain as the processor builds it: rack 0, level 0, effect index -1, with 18 pooled
/// evaluators that the fixture deletes after the chain, as the processor does.
struct Root
{
    std::vector<SG_Processor*> pool;
    std::vector<SG_Processor*> own_pool;
    std::unique_ptr<Engine_FX_Chain> chain;
    juce::uint32 clock = 1000;               ///< the chain's millisecond clock
    juce::AudioPlayHead::CurrentPositionInfo position;
    juce::MidiBuffer midi;
    float left[64] = {};
    float right[64] = {};
    int triggers[SG_Processor::kTriggerWords] = {};
    bool follow_transport = false;
    float sixteenth_offset = 0.5f;

    Root()
    {
        for (int i = 0; i < 18; ++i)
            own_pool.push_back (new SG_Processor (nullptr, curves()));
        pool = own_pool;
        chain = std::make_unique<Engine_FX_Chain> (0, 0, -1, curves(), &pool, nullptr);
        chain->millisecond_clock = [this] { return clock; };
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
        position.timeSigDenominator = 4;
        position.isPlaying = true;
    }

    ~Root()
    {
        chain.reset();
        for (auto* e : pool)
            delete e;
    }

    /// Appends a child chain with a slot of `type`; its generators carry level -1 and the child's
    /// position as effect index.
    Engine_FX_Chain* add_slot (int type, Engine_FX_Chain* parent = nullptr)
    {
        auto* owner = parent != nullptr ? parent : chain.get();
        const int index = (int) owner->CHILD_LIST->size();
        auto* child = new Engine_FX_Chain (0, -1, index, curves(), &pool, nullptr);
        juce::XmlElement element ("FX");
        element.setAttribute ("ID_RK", 0);
        element.setAttribute ("ID_LV", -1);
        element.setAttribute ("ID_FX", index);
        element.setAttribute ("ID_SG", type);
        child->FX = new Engine_FX (&element, 44100.0, 0, false, curves());
        owner->CHILD_LIST->push_back (child);
        return child;
    }

    /// Slot generator k of a child chain.
    static SG_DATA& slot_param (Engine_FX_Chain* child, int k) { return *(*child->FX->sg_list)[(size_t) k]->data; }

    /// Runs the root's evaluation of one sub-block of n samples.
    void evaluate (int n = 64, bool midiPresent = false)
    {
        chain->SG_Process_execute_node (&position, left, right, triggers, n, false, false, 0.0f, midiPresent);
    }

    /// Runs one sub-block of n samples through the whole tree.
    void process (bool modulatorsOnly, int n = 64)
    {
        chain->process_Stereo (modulatorsOnly, &position, left, right, nullptr, nullptr, nullptr, nullptr, triggers,
                               &follow_transport, &sixteenth_offset, midi, 0, n, nullptr, 0, false, 0.0f);
    }

    /// True when the evaluation of the next sub-block runs the evaluators' preparation: it refills
    /// the visited list, which otherwise keeps what the last preparation left.
    bool evaluate_and_report_preparation (int n = 64)
    {
        chain->visited_list.clear();
        evaluate (n);
        return ! chain->visited_list.empty();
    }
};

/// Takes the records a poster queued; frees them at the end.
struct Posts
{
    std::vector<COMMAND_POST*> records;
    explicit Posts (POST_COMMAND& poster) { poster.fill_all_posts (&records); }
    ~Posts()
    {
        for (auto* r : records)
            COMMAND_POST_free (&r);
    }
};
} // namespace chain_test

#pragma once

// Helpers of the feed tests: a root chain built by hand (source nodes in SG_LIST, master copies in
// MASTER_SG_LIST, child chains with slots), and the posts it makes, drained and freed by the test.

#include "engine/chain/ChainPayloads.h"
#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "messages/COMMAND_POST.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace feeds_test
{
/// A new node with these ids and the start values of a fresh node otherwise.
inline SG* make_node (int rack, int level, int effect, int generator)
{
    auto* node = new SG();
    node->data->ID_RK = rack;
    node->data->ID_LV = level;
    node->data->ID_FX = effect;
    node->data->ID_SG = generator;
    return node;
}

/// A master copy of `source` as the master list holds it.
inline SG* make_master_copy (const SG* source)
{
    auto* copy = new SG (source);
    copy->data->SG_IS_MASTER = true;
    copy->data->SG_IS_CONNECTED_TO_MASTER = false;
    return copy;
}

/// The label text of a code at a value, as the labels subsystem writes it.
inline juce::String label_text (int code, float value)
{
    juce::String text;
    UNIT_get_LABEL (false, text, code, value);
    return text;
}

/// The records a chain posted, taken from its queue; freed with the record deleter at the end.
struct Posts
{
    std::vector<COMMAND_POST*> records;

    Posts() = default;
    Posts (const Posts&) = delete;
    Posts& operator= (const Posts&) = delete;
    ~Posts() { clear(); }

    /// Moves everything the chain has queued into this list.
    void take (POST_COMMAND& poster) { poster.fill_all_posts (&records); }

    /// Frees every record taken so far.
    void clear()
    {
        for (auto*& record : records)
            COMMAND_POST_free (&record);
        records.clear();
    }

    /// The records with this code, in posting order.
    std::vector<COMMAND_POST*> with_code (int code) const
    {
        std::vector<COMMAND_POST*> found;
        for (auto* record : records)
            if (record != nullptr && record->code == code)
                found.push_back (record);
        return found;
    }

    /// Number of records with this code.
    int count (int code) const { return (int) with_code (code).size(); }
};

/// A root chain with a pool of 18 evaluators the fixture owns (the chain may replace the pool's
/// entries by port constants, which belong to the chain).
struct RootChain
{
    std::vector<SG_Processor*> own_pool;
    std::vector<SG_Processor*> pool;
    std::vector<KALB_HOST_PARAM*> host_parameters;
    std::unique_ptr<Engine_FX_Chain> root;

    RootChain()
    {
        for (int p = 0; p < SG_Processor::kPorts; ++p)
            own_pool.push_back (new SG_Processor (nullptr, nullptr));
        pool = own_pool;
        root = std::make_unique<Engine_FX_Chain> (0, 0, -1, nullptr, &pool, &host_parameters);
    }

    ~RootChain()
    {
        root.reset();
        for (auto* e : own_pool)
            delete e;
    }

    /// Appends a source node to the root's list and returns it.
    SG* add_source (int level, int generator, int effect = 0)
    {
        SG* node = make_node (0, level, effect, generator);
        root->SG_LIST->push_back (node);
        return node;
    }

    /// Connects a source node to a new master copy appended to the master list; returns the copy.
    SG* add_master (SG* source)
    {
        source->data->SG_IS_CONNECTED_TO_MASTER = true;
        SG* copy = make_master_copy (source);
        root->MASTER_SG_LIST->push_back (copy);
        return copy;
    }

    /// Appends a fixed display element (excluded from every master search) to the master list.
    SG* add_fixed_element()
    {
        SG* fixed = make_node (0, 0, 0, 0);
        fixed->data->excluded = true;
        root->MASTER_SG_LIST->push_back (fixed);
        return fixed;
    }

    /// Appends a child chain at level -1 with a slot of unit type 8 (12 shape generators).
    Engine_FX_Chain* add_slot_chain()
    {
        auto element = std::make_unique<juce::XmlElement> ("FX");
        element->setAttribute ("ID_RK", 0);
        element->setAttribute ("ID_LV", -1);
        element->setAttribute ("ID_FX", (int) root->CHILD_LIST->size());
        element->setAttribute ("ID_SG", 8);
        auto* child = new Engine_FX_Chain (0, -1, (int) root->CHILD_LIST->size(), nullptr, &pool, &host_parameters);
        child->FX = new Engine_FX (element.get(), 44100.0, 0, false, nullptr);
        root->CHILD_LIST->push_back (child);
        return child;
    }
};
} // namespace feeds_test

#pragma once

// Helpers of the structure template tests: a root chain prepared as the processor prepares it,
// documents built by hand, and the binary and Base64 forms the template travels in.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"
#include "resources/template/StructureTemplate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace template_test
{
/// One curve table for all tests (building it takes a while).
inline fast_Bezier* curves()
{
    static fast_Bezier table;
    return &table;
}

/// A root chain with its evaluator pool, prepared at 44100 Hz like the processor's.
struct RootChain
{
    std::vector<SG_Processor*> pool;
    std::unique_ptr<Engine_FX_Chain> root;

    RootChain()
    {
        for (int i = 0; i < 18; ++i)
            pool.push_back (new SG_Processor (nullptr, curves()));
        root = std::make_unique<Engine_FX_Chain> (0, 0, -1, curves(), &pool, nullptr);
        root->prepareToPlay (44100.0, 0);
    }
    ~RootChain()
    {
        root.reset();
        for (auto* p : pool)
            delete p;
    }
    RootChain (const RootChain&) = delete;
    RootChain& operator= (const RootChain&) = delete;

    /// Decodes and loads the built-in template.
    bool load_builtin() { return root->load_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT, &pool); }

    /// Loads a template element (the first child of "KLFX") directly.
    void load (juce::XmlElement& element) { root->load_XML_KALB_FX (&element, &pool); }

    /// The slot of child chain i.
    Engine_FX& slot (size_t i) { return *(*root->CHILD_LIST)[i]->FX; }

    /// Parameter k of the slot of child chain i.
    SG_DATA& slot_param (size_t i, int k) { return *(*slot (i).sg_list)[(size_t) k]->data; }

    /// The master structure node on (level, generator), or null.
    SG* master (int level, int generator)
    {
        for (SG* s : *root->SG_LIST)
            if (s->data->ID_LV == level && s->data->ID_SG == generator)
                return s;
        return nullptr;
    }
};

/// The built-in template's pieces joined into one text.
inline std::string joined_pieces()
{
    std::string text;
    for (int i = 0; i < HEXFILETOLOAD_HASH_COUNT; ++i)
        text += HEXFILETOLOAD_HASH[i];
    return text;
}

/// Raw bytes of a Base64 text (JUCE's decoder); empty when it does not decode.
inline juce::MemoryBlock decoded_bytes (const std::string& base64)
{
    juce::MemoryOutputStream out (256);
    if (! juce::Base64::convertFromBase64 (out, base64))
        return {};
    return out.getMemoryBlock();
}

/// The Base64 text of an element in binary XML form, cut into pieces of 512 characters.
struct Pieces
{
    std::vector<std::string> texts;
    std::vector<const char*> pointers;

    explicit Pieces (const std::string& base64)
    {
        for (size_t p = 0; p < base64.size(); p += 512)
            texts.push_back (base64.substr (p, 512));
        for (const auto& t : texts)
            pointers.push_back (t.c_str());
    }
    const char* const* data() const { return pointers.data(); }
    int count() const { return (int) pointers.size(); }
};

/// Base64 of arbitrary bytes.
inline std::string base64_of (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size).toStdString();
}

/// Base64 of an element in the binary XML form the template uses.
inline std::string base64_of (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return base64_of (block.getData(), block.getSize());
}

/// A template element with a "PGUI" child holding the given attributes.
inline std::unique_ptr<juce::XmlElement> template_element (std::initializer_list<std::pair<const char*, const char*>> pgui)
{
    auto all = std::make_unique<juce::XmlElement> ("ALL_FX");
    auto* p = all->createNewChildElement ("PGUI");
    for (const auto& a : pgui)
        p->setAttribute (a.first, a.second);
    return all;
}

/// Adds "FXC" > "FXCHAIN" with one "FX<i>" per unit type (short keys).
inline void add_slots (juce::XmlElement& all, const std::vector<int>& types, const char* countKey = "A")
{
    auto* chain = all.createNewChildElement ("FXC")->createNewChildElement ("FXCHAIN");
    chain->setAttribute (countKey, (int) types.size());
    for (size_t i = 0; i < types.size(); ++i)
    {
        auto* fx = chain->createNewChildElement ("FX" + juce::String ((int) i));
        fx->setAttribute ("A", 0);
        fx->setAttribute ("B", -1);
        fx->setAttribute ("C", (int) i);
        fx->setAttribute ("D", types[i]);
    }
}

/// Adds "SGC" > "SGCHAIN" > "Structure" with the count and one "SG<j>" per (j, level) entry.
inline juce::XmlElement* add_structure (juce::XmlElement& all, int count, const std::vector<std::pair<int, int>>& nodes,
                                        bool shortKeys = true)
{
    auto* structure = all.createNewChildElement ("SGC")->createNewChildElement ("SGCHAIN")->createNewChildElement ("Structure");
    structure->setAttribute (shortKeys ? "As" : "structure_size", count);
    for (const auto& n : nodes)
    {
        auto* sg = structure->createNewChildElement ("SG" + juce::String (n.first));
        sg->setAttribute (shortKeys ? "B" : "ID_LV", n.second);
        sg->setAttribute (shortKeys ? "E" : "SG_NAME", "node " + juce::String (n.first));
    }
    return structure;
}
} // namespace template_test

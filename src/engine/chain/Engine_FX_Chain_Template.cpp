// The built-in structure template: decoding of its Base64 pieces and the build of the root chain
// from its "KLFX" document (slots, master structure, the nine fixed visual generators, level tables).

#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// Every name the loader looks for passes through the translation lookup.
juce::String tr (const char* name)
{
    return juce::translate (name);
}

// The first child whose tag equals `name` ignoring case, or null (the template names its
// elements in one case, but a document in another case still reads).
juce::XmlElement* find_child (const juce::XmlElement* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// Copies UTF-8 text into a 128-byte field, cut to at most 127 bytes of whole characters.
void copy_text (char* field, const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    size_t n = std::strlen (utf8);
    if (n > (size_t) Engine_FX_Chain::kTextSize - 1)
    {
        n = (size_t) Engine_FX_Chain::kTextSize - 1;
        while (n > 0 && ((unsigned char) utf8[n] & 0xC0) == 0x80)
            --n; // utf8[n] continues a character: cut before that character
    }
    std::memcpy (field, utf8, n);
    field[n] = '\0';
}

// Attribute reading in the two key forms of the template.
struct TemplateReader
{
    const juce::XmlElement* element;
    bool shortKeys;

    const char* key (const char* longKey, const char* shortKey) const { return shortKeys ? shortKey : longKey; }

    bool has (const juce::String& name) const { return element->hasAttribute (name); }

    int integer (const juce::String& name, int fallback) const
    {
        return has (name) ? std::atoi (element->getStringAttribute (name).toRawUTF8()) : fallback;
    }

    // Short keys: an integer times 100000, -1 counting as absent; long keys: decimal text.
    float value (const juce::String& name, float fallback) const
    {
        if (! has (name))
            return fallback;
        const juce::String text = element->getStringAttribute (name);
        if (shortKeys)
        {
            const int n = std::atoi (text.toRawUTF8());
            return n == -1 ? fallback : (float) ((double) n / 100000.0);
        }
        return (float) text.getDoubleValue();
    }

    bool flag (const juce::String& name, bool fallback) const { return element->getBoolAttribute (name, fallback); }

    juce::String text (const juce::String& name) const { return element->getStringAttribute (name); }
};

// The children "SG" + j for j = 0..count-1 (first match of each name, ignoring case), in the order
// of j. Walks the children once, so a large count in a damaged document costs nothing extra.
std::vector<juce::XmlElement*> indexed_children (const juce::XmlElement* parent, const juce::String& prefix, int count)
{
    std::map<int, juce::XmlElement*> byIndex;
    for (auto* child : parent->getChildIterator())
    {
        const juce::String tag = child->getTagName();
        if (! tag.startsWithIgnoreCase (prefix))
            continue;
        const juce::String digits = tag.substring (prefix.length());
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || (digits.length() > 1 && digits[0] == '0')
            || digits.length() > 9)
            continue; // not "SG" followed by j in decimal
        const int j = digits.getIntValue();
        if (j < count)
            byIndex.emplace (j, child);
    }
    std::vector<juce::XmlElement*> out;
    out.reserve (byIndex.size());
    for (const auto& entry : byIndex)
        out.push_back (entry.second);
    return out;
}

// The names of the fixed visual elements, in the order of fixed_SG.
const char* const kFixedElementNames[Engine_FX_Chain::kFixedGenerators] = {
    "SG_BACK", "SG_FRONT", "SG_PLAQUE", "SG_PLAQUE2", "SG_SUPERFORM1",
    "SG_SUPERFORM2", "SG_SUPERFORM3", "SG_SUPERFORM4", "SG_SUPERFORM5"
};
} // namespace

std::unique_ptr<juce::XmlElement> Engine_FX_Chain::decode_structure_template (const char* const* pieces, int count)
{
    if (pieces == nullptr || count <= 0)
        return nullptr;
    juce::String text;
    for (int i = 0; i < count; ++i)
        if (pieces[i] != nullptr)
            text += pieces[i];

    juce::MemoryOutputStream bytes (256);
    if (! juce::Base64::convertFromBase64 (bytes, text))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getDataSize());
}

bool Engine_FX_Chain::load_structure_template (const char* const* pieces, int count, std::vector<SG_Processor*>* pool)
{
    std::unique_ptr<juce::XmlElement> document = decode_structure_template (pieces, count);
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (tr ("KLFX")))
        return false;

    for (auto*& child : *CHILD_LIST)
    {
        delete child;
        child = nullptr;
    }
    CHILD_LIST->clear();
    for (auto*& node : *SG_LIST)
    {
        delete node;
        node = nullptr;
    }
    SG_LIST->clear();

    load_XML_KALB_FX (document->getFirstChildElement(), pool);
    return true;
}

void Engine_FX_Chain::load_XML_KALB_FX (juce::XmlElement* element, std::vector<SG_Processor*>* pool)
{
    // 1. Without the panel settings nothing is loaded, not even the slots.
    juce::XmlElement* pgui = find_child (element, tr ("PGUI"));
    if (pgui == nullptr)
        return;

    // 2. Key form and global panel settings; a missing attribute takes its default.
    const bool sho = pgui->getBoolAttribute ("SHO", false);
    const TemplateReader panel { pgui, sho };
    panel_proportion = panel.value (tr (panel.key ("VEXO_Lock_WH_Proportion", "A")), 6.5f);
    proportion_lock = panel.flag (tr (panel.key ("VEXO_Lock_WH", "B")), false);
    opengl_flag = panel.flag (tr (panel.key ("VEXO_wasopengl", "C")), false);
    edited_element = panel.integer (tr (panel.key ("VEXO_openGL_currently_edited", "D")), 0);
    screen_division = panel.value (tr (panel.key ("Global_SCREEN_DIV", "G")), 0.75f);
    screen_division_follow = panel.value (tr (panel.key ("Global_SCREEN_DIV_FLW", "Gf")), 0.75f);
    const juce::String deviceName = panel.text (tr (panel.key ("TEMP_DEV_NAME_FOR_PRESET", "H")));
    if (deviceName.isNotEmpty())
        copy_text (device_name, deviceName);
    // The stored master show mode is not used: the panel always starts in mode 2.
    master_show_mode = 2;

    // 3. Slots, each in a child chain of its own, the whole tree prepared after every one.
    if (juce::XmlElement* fxchain = find_child (find_child (element, tr ("FXC")), tr ("FXCHAIN")))
    {
        const int n = TemplateReader { fxchain, sho }.integer (tr (sho ? "A" : "FXCHAIN_size"), 0);
        for (auto* child : *CHILD_LIST)
            delete child;
        delete CHILD_LIST;
        CHILD_LIST = new std::vector<Engine_FX_Chain*>();

        for (int i = 0; i < n; ++i)
        {
            juce::XmlElement* fxElement = find_child (fxchain, tr ("FX") + juce::String (i));
            auto* slot = new Engine_FX (fxElement, sample_rate, host_block_length, sho, curve_table);
            auto* chain = new Engine_FX_Chain (rack, -1, (int) CHILD_LIST->size(), curve_table, pool, host_parameters);
            chain->FX = slot;
            CHILD_LIST->push_back (chain);
            prepareToPlay (sample_rate, host_block_length);
        }
    }

    // 4. Master structure; a missing "SG" + j drops that node and the list closes up.
    juce::XmlElement* structure =
        find_child (find_child (find_child (element, tr ("SGC")), tr ("SGCHAIN")), tr ("Structure"));
    if (structure != nullptr)
    {
        const int m = TemplateReader { structure, sho }.integer (tr (sho ? "As" : "structure_size"), 0);
        if (m >= 1)
        {
            auto* list = new std::vector<SG*>();
            for (juce::XmlElement* sgElement : indexed_children (structure, tr ("SG"), m))
            {
                SG* node = new SG();
                node->load_XML_this (sgElement, sho);
                list->push_back (node);
            }
            for (auto* node : *SG_LIST)
                delete node;
            delete SG_LIST;
            SG_LIST = list;
        }
    }

    // 5. The fixed visual generators that exist read their elements; the others keep their state.
    for (int k = 0; k < kFixedGenerators; ++k)
        if (fixed_SG[k] != nullptr)
            if (juce::XmlElement* fixedElement = find_child (element, tr (kFixedElementNames[k])))
                fixed_SG[k]->load_XML_this (fixedElement, sho);

    // 6. Level tables: defaults everywhere, the template's settings up to the highest used level.
    int highest = -1;
    for (const SG* node : *SG_LIST)
        if (node != nullptr)
            highest = std::max (highest, (int) node->data->ID_LV);
    for (int j = 0; j < kLevels; ++j)
    {
        level_size[j] = 13.0f;
        level_colour[j] = 21;
        level_shown[j] = true;
        level_name[j][0] = '\0';
        if (j > highest)
            continue;
        const juce::String index (j);
        level_size[j] = panel.value (tr (panel.key ("WH_P", "EP")) + index, 13.0f);
        level_colour[j] = panel.integer (tr (panel.key ("WH_C", "EC")) + index, 21);
        level_shown[j] = panel.flag (tr (panel.key ("WH_S", "ES")) + index, true);
        copy_text (level_name[j], panel.text (tr (panel.key ("WH_N", "EN")) + index));
    }
}

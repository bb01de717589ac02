#include "labels/KALB_LibraryUnitLabels.h"

#include "dsp/piapi/PluginDescInterface.h"
#include "effects/library/LibraryUnitRegistry.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace library_unit_labels
{
// Longest name variant asked of a descriptor.
constexpr int kNameLength = 50;
// Length argument of the value and unit texts.
constexpr int kTextLength = 512;
// Types 60..90 have descriptors; their global parameters are addressed by the codes' last two digits.
constexpr int kTypes = kLibraryUnitLastType - kLibraryUnitFirstType + 1;
constexpr int kParamsPerType = 100;

// The unit text of every parameter of every built type, taken once from the descriptors: a unit
// text does not depend on the value, and working it out splits the descriptor's name variants on
// the heap, which the label feed on the audio thread must not do for every value.
struct UnitTexts
{
    std::vector<std::string> units[kTypes];

    UnitTexts()
    {
        for (int type = kLibraryUnitFirstType; type <= kLibraryUnitLastType; ++type)
        {
            const vad::piapi::PluginDescInterface* desc = library_unit_desc (type);
            if (desc == nullptr)
                continue;
            const int count = std::min (desc->get_nbr_param (vad::piapi::ParamCateg_GLOBAL), kParamsPerType);
            auto& list = units[type - kLibraryUnitFirstType];
            for (int i = 0; i < count; ++i)
                list.push_back (desc->get_param_info (vad::piapi::ParamCateg_GLOBAL, i).get_unit (kTextLength));
        }
    }

    /// The cached unit of a parameter, or null when the type or index has none cached.
    const std::string* find (int unitType, int paramIndex) const
    {
        if (unitType < kLibraryUnitFirstType || unitType > kLibraryUnitLastType)
            return nullptr;
        const auto& list = units[unitType - kLibraryUnitFirstType];
        if (paramIndex < 0 || paramIndex >= (int) list.size())
            return nullptr;
        return &list[(std::size_t) paramIndex];
    }
};

const UnitTexts& unit_texts()
{
    static const UnitTexts texts;
    return texts;
}

// Writes the value text with '+' dropped and ',' as '.', a blank and the unit into textOut.
void write_value_text (const char* value, const char* unit, char* textOut);

// Appends bytes to a zero-terminated text of KALB_LIBRARY_LABEL_BUFFER_SIZE bytes, as far as they fit.
void append_bytes (char* out, int& length, const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count && length < KALB_LIBRARY_LABEL_BUFFER_SIZE - 1; ++i)
        out[length++] = bytes[i];
    out[length] = 0;
}

// Ends a text cut at the buffer's end on a whole UTF-8 character, as copyToUTF8 does.
void end_on_whole_character (char* out, int& length, bool cut)
{
    if (cut)
    {
        int start = length;
        while (start > 0 && (static_cast<unsigned char> (out[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0)
        {
            const auto lead = static_cast<unsigned char> (out[start - 1]);
            const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (needed > 1 && length - (start - 1) < needed)
                length = start - 1;
        }
    }
    out[length] = 0;
}


// Copies a text into a 512-byte buffer as UTF-8, cut at the last whole character that fits.
void copy_out (const juce::String& text, char* out)
{
    text.copyToUTF8 (out, (size_t) KALB_LIBRARY_LABEL_BUFFER_SIZE);
}
} // namespace library_unit_labels

int UNIT_get_MR_String_from_Desc (const vad::piapi::PluginDescInterface& desc, int paramIndex, float normValue,
                                  char* nameOut, char* textOut)
{
    const int count = desc.get_nbr_param (vad::piapi::ParamCateg_GLOBAL);
    if (paramIndex < 0 || paramIndex >= count)
        return -1;
    const vad::piapi::ParamDescInterface& param = desc.get_param_info (vad::piapi::ParamCateg_GLOBAL, paramIndex);
    if (nameOut != nullptr)
    {
        const std::string name = param.get_name (library_unit_labels::kNameLength);
        library_unit_labels::copy_out (juce::String::fromUTF8 (name.c_str()), nameOut);
        return count;
    }
    if (textOut == nullptr)
        return count;
    const double nat = param.conv_nrm_to_nat ((double) normValue);
    std::string value = param.conv_nat_to_str (nat, library_unit_labels::kTextLength);
    const std::string unit = param.get_unit (library_unit_labels::kTextLength);
    library_unit_labels::write_value_text (value.c_str(), unit.c_str(), textOut);
    return count;
}

void library_unit_labels::write_value_text (const char* value, const char* unit, char* textOut)
{
    // With no translation installed the blank between value and unit is a blank, and the text is
    // written straight into the buffer: the label feed calls this on the audio thread.
    if (juce::LocalisedStrings::getCurrentMappings() == nullptr)
    {
        int length = 0;
        textOut[0] = 0;
        for (const char* c = value; *c != 0; ++c)
        {
            if (*c == '+')
                continue;
            const char cleanedChar = *c == ',' ? '.' : *c;
            library_unit_labels::append_bytes (textOut, length, &cleanedChar, 1);
        }
        library_unit_labels::append_bytes (textOut, length, " ", 1);
        library_unit_labels::append_bytes (textOut, length, unit, std::strlen (unit));
        library_unit_labels::end_on_whole_character (textOut, length, length >= KALB_LIBRARY_LABEL_BUFFER_SIZE - 1);
        return;
    }

    std::string valueText (value);
    std::string cleaned;
    cleaned.reserve (valueText.size());
    for (char c : valueText)
    {
        if (c == '+')
            continue;
        cleaned.push_back (c == ',' ? '.' : c);
    }
    const juce::String text = juce::String::fromUTF8 (cleaned.c_str()) + juce::translate (" ")
                              + juce::String::fromUTF8 (unit);
    library_unit_labels::copy_out (text, textOut);
}

int UNIT_get_MR_String_from_Norm (int unitType, int paramIndex, float normValue, char* nameOut, char* textOut)
{
    // 91 (the freeze machine) and everything outside the library range have no descriptor to show.
    if (unitType < kLibraryUnitFirstType || unitType > kLibraryUnitLastType)
        return -1;
    // Departure from building a descriptor per call: each built type's descriptor is made once per
    // process (when its wrapper is first built) and is immutable, as the label feed runs on the
    // audio thread with the editor open.
    const vad::piapi::PluginDescInterface* desc = library_unit_desc (unitType);
    if (desc == nullptr)
        return -1;
    if (nameOut == nullptr && textOut != nullptr)
        if (const std::string* unit = library_unit_labels::unit_texts().find (unitType, paramIndex))
        {
            const vad::piapi::ParamDescInterface& param = desc->get_param_info (vad::piapi::ParamCateg_GLOBAL, paramIndex);
            const std::string value = param.conv_nat_to_str (param.conv_nrm_to_nat ((double) normValue),
                                                             library_unit_labels::kTextLength);
            library_unit_labels::write_value_text (value.c_str(), unit->c_str(), textOut);
            return desc->get_nbr_param (vad::piapi::ParamCateg_GLOBAL);
        }
    return UNIT_get_MR_String_from_Desc (*desc, paramIndex, normValue, nameOut, textOut);
}

void UNIT_prepare_library_labels()
{
    library_unit_labels::unit_texts();
}

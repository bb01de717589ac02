#include "labels/KALB_LibraryUnitLabels.h"

#include "dsp/piapi/PluginDescInterface.h"
#include "effects/LibraryUnitRegistry.h"

#include <juce_core/juce_core.h>

#include <string>

namespace library_unit_labels
{
// Longest name variant asked of a descriptor.
constexpr int kNameLength = 50;
// Length argument of the value and unit texts.
constexpr int kTextLength = 512;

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
    std::string cleaned;
    cleaned.reserve (value.size());
    for (char c : value)
    {
        if (c == '+')
            continue;
        cleaned.push_back (c == ',' ? '.' : c);
    }
    const juce::String text = juce::String::fromUTF8 (cleaned.c_str()) + juce::translate (" ")
                              + juce::String::fromUTF8 (unit.c_str());
    library_unit_labels::copy_out (text, textOut);
    return count;
}

int UNIT_get_MR_String_from_Norm (int unitType, int paramIndex, float normValue, char* nameOut, char* textOut)
{
    // 91 (the freeze machine), everything outside the library range and the types whose unit is
    // still a stand-in have no descriptor to show.
    if (unitType < kLibraryUnitFirstType || unitType > kLibraryUnitLastType || ! library_unit_is_built (unitType))
        return -1;
    // Departure from building a descriptor per call: each built type's descriptor is made once per
    // process (when its wrapper is first built) and is immutable, as the label feed runs on the
    // audio thread with the editor open.
    const vad::piapi::PluginDescInterface* desc = library_unit_desc (unitType);
    if (desc == nullptr)
        return -1;
    return UNIT_get_MR_String_from_Desc (*desc, paramIndex, normValue, nameOut, textOut);
}

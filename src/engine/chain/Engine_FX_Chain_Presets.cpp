#include "engine/chain/Engine_FX_Chain.h"

// Preset state only, until preset files and the preset XML are built.
std::unique_ptr<juce::XmlElement> Engine_FX_Chain::Load_VEXO_Preset (const char*, std::unique_ptr<juce::XmlElement> xml)
{
    if (xml != nullptr)
        if (auto* data = xml->getFirstChildElement())
            Load_XML_KALB_PRESET (data, true);
    return nullptr;
}

void Engine_FX_Chain::fill_XML_KALB_PRESET (juce::XmlElement* preset, int editorHeight, bool withPresetState)
{
    auto* data = preset->createNewChildElement ("Preset_Data");
    data->setAttribute ("SHO", "1");
    if (editorHeight > 0)
        data->setAttribute ("GUIH", editorHeight);
    if (withPresetState)
    {
        data->setAttribute ("LP", (preset_modified ? "*" : "") + preset_name);
        data->setAttribute ("FV", preset_favourite ? "1" : "0");
    }
}

void Engine_FX_Chain::Load_XML_KALB_PRESET (juce::XmlElement* presetData, bool)
{
    if (presetData == nullptr)
        return;

    const int height = presetData->getIntAttribute ("GUIH", 0);
    const auto lastPreset = presetData->getStringAttribute ("LP");
    preset_favourite = presetData->getBoolAttribute ("FV", false);

    if (height > 0 && lastPreset.length() > 2)
    {
        preset_modified = lastPreset.startsWith ("*");
        preset_name = preset_modified ? lastPreset.fromFirstOccurrenceOf ("*", false, false) : lastPreset;
        host_state_name_set = true;
        host_state_height = height;
        host_state_name = preset_name;
    }
}

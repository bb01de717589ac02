#include "engine/chain/Engine_FX_Chain.h"

Engine_FX_Chain::Engine_FX_Chain (int rackId, int levelId, int effectIndex, fast_Bezier* curves,
                                  std::vector<SG_Processor*>* evaluatorPool,
                                  std::vector<KALB_HOST_PARAM*>* hostParameters)
    : rack (rackId), level (levelId), effect_index (effectIndex), curve_table (curves),
      evaluator_pool (evaluatorPool), host_parameters (hostParameters)
{
    const auto name = "DEV" + juce::String (juce::Random::getSystemRandom().nextInt (999999));
    name.copyToUTF8 (device_name, sizeof (device_name));
}

Engine_FX_Chain::~Engine_FX_Chain()
{
    for (auto* child : children)
        delete child;
}

void Engine_FX_Chain::prepareToPlay (double sampleRate, int blockLength)
{
    sample_rate = sampleRate;
    host_block_length = blockLength;
    for (auto* child : children)
        if (child != nullptr)
            child->prepareToPlay (sampleRate, blockLength);
}

void Engine_FX_Chain::HOST_PARAM_update_from_host (bool, bool, bool) {}

void Engine_FX_Chain::update_Sync (juce::AudioPlayHead::CurrentPositionInfo*, bool, bool, double) {}

void Engine_FX_Chain::Update_Knobs_in_SG_CHAIN (juce::AudioPlayHead::CurrentPositionInfo*) {}

void Engine_FX_Chain::SG_EDITOR_SGC_Global_Update_to_GUI (int, int, int, bool) {}

void Engine_FX_Chain::process_Stereo (bool, juce::AudioPlayHead::CurrentPositionInfo*, float*, float*, float*, float*,
                                      float*, float*, int*, bool*, float*, juce::MidiBuffer&, int, int,
                                      std::vector<WTS_Structure*>*, int, bool, float)
{
}

void Engine_FX_Chain::resend_MASTER_VEXO_LOCK_WH_INFO (bool send, bool)
{
    if (! send)
        return;
    const int shownMode = (master_show_mode == 1 || master_show_mode == 2) ? master_show_mode : 0;
    ___POST (false, 505, false, 0, 0, 0, 0, panel_proportion, 0.0f, 0.0f, shownMode, proportion_lock ? 1 : 0, 0,
             nullptr, nullptr);
}

void Engine_FX_Chain::COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out)
{
    fill_all_posts (out);
    for (auto* child : children)
        if (child != nullptr)
            child->COMMAND_get_ENGINE_POST_To_GUI (out);
}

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

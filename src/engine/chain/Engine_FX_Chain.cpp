#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <cstring>

Engine_FX_Chain::Engine_FX_Chain (int rackId, int levelId, int effectIndex, fast_Bezier* curves,
                                  std::vector<SG_Processor*>* evaluatorPool,
                                  std::vector<KALB_HOST_PARAM*>* hostParameters)
    : host_parameters (hostParameters), evaluator_pool (evaluatorPool), curve_table (curves),
      rack (rackId), level (levelId), effect_index (effectIndex)
{
    SG_LIST = new std::vector<SG*>();
    MASTER_SG_LIST = new std::vector<SG*>();
    CHILD_LIST = new std::vector<Engine_FX_Chain*>();
    SG_PROC_CHAIN_LIST = new std::vector<SG_Processor*>();
    editor_update = new SG_EDITOR_SGC_FOR_GUI_UPDATE();

    for (auto& record : option_cache)
    {
        std::memset (record, 0, sizeof (record));
        record[0] = -1;
    }
    reset_lookup_cache();
    for (int k = 0; k < kLevels; ++k)
    {
        level_size[k] = 13.0f;
        level_shown[k] = true;
        level_colour[k] = 21;
        level_name[k][0] = 0;
    }

    const auto name = "DEV" + juce::String (juce::Random::getSystemRandom().nextInt (999999));
    name.copyToUTF8 (device_name, sizeof (device_name));
}

Engine_FX_Chain::~Engine_FX_Chain()
{
    delete FX;
    FX = nullptr;
    for (auto* child : *CHILD_LIST)
        delete child;
    delete CHILD_LIST;
    for (auto* node : *SG_LIST)
        delete node;
    delete SG_LIST;
    for (auto* node : *MASTER_SG_LIST)
        delete node;
    delete MASTER_SG_LIST;
    SG_Process_Delete();
    delete SG_PROC_CHAIN_LIST;
    delete editor_update;
    for (auto* node : fixed_SG)
        delete node;
}

void Engine_FX_Chain::reset_lookup_cache()
{
    for (auto& half : sg_lookup)
        for (auto& row : half)
            for (auto& entry : row)
                entry = -2;
}

void Engine_FX_Chain::prepareToPlay (double sampleRate, int blockLength)
{
    sample_rate = sampleRate;
    seconds_per_sample = 1.0 / sampleRate;
    host_block_length = blockLength;
    prepare_request = true;
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->prepareToPlay (sampleRate, blockLength);
}

void Engine_FX_Chain::set_PREFERENCES_Compute_Waveforms (bool on)
{
    compute_waveforms = on;
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->set_PREFERENCES_Compute_Waveforms (on);
}

void Engine_FX_Chain::update_Sync (juce::AudioPlayHead::CurrentPositionInfo*, bool, bool, double) {}

void Engine_FX_Chain::process_Stereo (bool, juce::AudioPlayHead::CurrentPositionInfo*, float*, float*, float*, float*,
                                      float*, float*, int*, bool*, float*, juce::MidiBuffer&, int, int,
                                      std::vector<WTS_Structure*>*, int, bool, float)
{
}

void Engine_FX_Chain::SG_Process_execute_node (juce::AudioPlayHead::CurrentPositionInfo*, float*, float*, int*, int,
                                               bool, bool, float, bool)
{
}

void Engine_FX_Chain::SG_Process_Collect_FX_SG_Proc (std::vector<SG_Processor*>*) {}

void Engine_FX_Chain::SG_clean_delete_SG_Proc_CHAIN_list()
{
    for (auto* evaluator : *SG_PROC_CHAIN_LIST)
        delete evaluator;
    SG_PROC_CHAIN_LIST->clear();
}

void Engine_FX_Chain::SG_Process_Delete()
{
    SG_clean_delete_SG_Proc_CHAIN_list();
    if (SG_PROC_LIST != nullptr)
        for (auto* evaluator : *SG_PROC_LIST)
            delete evaluator;
    delete SG_PROC_LIST;
    SG_PROC_LIST = nullptr;
}

void Engine_FX_Chain::Clear_Buffer_After_Load_Preset() {}

void Engine_FX_Chain::Wake_Up_GUI() {}

bool Engine_FX_Chain::get_READAHEAD() { return false; }

void Engine_FX_Chain::get_realtime_active_effect_list (std::vector<bool>&) {}

void Engine_FX_Chain::COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out)
{
    fill_all_posts (out);
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->COMMAND_get_ENGINE_POST_To_GUI (out);
}

#pragma once

#include "shell/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class fast_Bezier;
class SG_Processor;
struct KALB_HOST_PARAM;
struct WTS_Structure;

/// One node of the recursive effect chain. This is the root as the shell needs it: it keeps the
/// preset state and the editor marks; slots, shape generators and their evaluation come with the
/// chain itself (stand-ins below say which).
class Engine_FX_Chain : public POST_COMMAND
{
public:
    Engine_FX_Chain (int rack, int level, int effectIndex, fast_Bezier* curves,
                     std::vector<SG_Processor*>* evaluatorPool, std::vector<KALB_HOST_PARAM*>* hostParameters);
    ~Engine_FX_Chain();

    /// Prepares the node for a sample rate (slots run 64-sample blocks).
    void prepareToPlay (double sampleRate, int blockLength);
    /// The compute-waveforms preference, handed to the slots.
    void set_PREFERENCES_Compute_Waveforms (bool on) { compute_waveforms = on; }

    /// Routes host parameter values into the tree. Stand-in until host parameters exist.
    void HOST_PARAM_update_from_host (bool force, bool playing, bool unused = false);
    /// Passes a resync request and a buffer clear down the tree. Stand-in until the evaluators exist.
    void update_Sync (juce::AudioPlayHead::CurrentPositionInfo* position, bool resync, bool clearBuffers, double unused);
    /// Feeds the master knobs to the editor. Stand-in until the knob feed exists.
    void Update_Knobs_in_SG_CHAIN (juce::AudioPlayHead::CurrentPositionInfo* position);
    /// Feeds the open shape editor. Stand-in until the shape editor feeds exist.
    void SG_EDITOR_SGC_Global_Update_to_GUI (int rack, int level, int generator, bool full);
    /// True when a volume slot of the subtree asks for read-ahead. No slots yet.
    bool get_READAHEAD() { return false; }
    /// Processes one sub-block in place. An empty root leaves the audio untouched.
    void process_Stereo (bool modulatorsOnly, juce::AudioPlayHead::CurrentPositionInfo* position, float* left,
                         float* right, float* buffer3, float* buffer4, float* buffer5, float* buffer6, int* triggers,
                         bool* transportFollow, float* sixteenthOffset, juce::MidiBuffer& midi, int offset,
                         int sampleCount, std::vector<WTS_Structure*>* waveStructures, int latency,
                         bool editorPresent, float noteValue);
    /// Clears the audio buffers of every slot of the subtree. No slots yet.
    void Clear_Buffer_After_Load_Preset() {}
    /// Wakes the editor-facing units after an editor opens. No slots yet.
    void Wake_Up_GUI() {}
    /// Posts the panel layout notice (505) when `send` is set.
    void resend_MASTER_VEXO_LOCK_WH_INFO (bool send, bool unused);
    /// Collects the posts of this node and its subtree into `out`.
    void COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out);

    /// Loads a preset file, or applies `xml` when given. Stand-in until preset files exist:
    /// it applies the preset state of an element it is given and reads no file.
    std::unique_ptr<juce::XmlElement> Load_VEXO_Preset (const char* path, std::unique_ptr<juce::XmlElement> xml);
    /// Appends "Preset_Data" to `preset`: "SHO", "GUIH" for a height above 0, "LP" and "FV" with the preset state.
    void fill_XML_KALB_PRESET (juce::XmlElement* preset, int editorHeight, bool withPresetState);
    /// Reads a "Preset_Data" element (host state or preset); generators come with the chain.
    void Load_XML_KALB_PRESET (juce::XmlElement* presetData, bool applyLocks);
    /// Marks every generator of the root list for a full resend to the editor. No generators yet.
    void SG_mark_all_for_resend() {}
    /// Tells the host parameters about values a preset load changed. Stand-in until host parameters exist.
    void HOST_PARAM_update_all_values_after_preset_Load() {}

    // Root preset state.
    juce::String preset_name { "INIT" };   ///< name of the current preset
    bool preset_modified = false;          ///< the preset was changed since it was loaded
    bool preset_favourite = false;         ///< the favourite mark
    int value_lock_mode = -1;              ///< -1 none, 0..2 lock sets, 3 user lock
    bool preset_flag_1 = false;            ///< set by command 1021
    bool preset_flag_2 = false;            ///< set by command 1022
    int preset_number = 0;                 ///< set by command 1023
    char device_name[128] = {};            ///< name written at the head of preset files

    // Host-state name restored for the next editor.
    bool host_state_name_set = false;      ///< a restored state carried an editor height and a name
    int host_state_height = 0;             ///< editor height from the restored state
    juce::String host_state_name;          ///< preset name from the restored state

    // Editor marks of the root.
    bool editor_seen = false;              ///< the knob feed saw a ready editor last time
    int resend_countdown = -1;             ///< knob-feed ticks left that resend everything
    bool buffer_clear_request = true;      ///< read and cleared by the block road
    int warm_up_pulses_left = 3;           ///< warm-up pulses still to give
    double warm_up_timer = 0.0;            ///< seconds to the next warm-up pulse

    // Node ids and audio settings.
    int rack, level, effect_index;
    double sample_rate = -1.0;
    int host_block_length = 0;
    bool compute_waveforms = true;
    bool read_ahead = false;               ///< set by the processor before every sub-block

    /// Child chains in processing order (owned).
    std::vector<Engine_FX_Chain*> children;

private:
    fast_Bezier* curve_table;
    std::vector<SG_Processor*>* evaluator_pool;
    std::vector<KALB_HOST_PARAM*>* host_parameters;
    float panel_proportion = 6.5f;
    int master_show_mode = 2;
    bool proportion_lock = false;
};

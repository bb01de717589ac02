#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class Engine_FX;
class fast_Bezier;
class SG;
class SG_Processor;
struct SG_DATA;
struct KALB_HOST_PARAM;
struct SG_EDITOR_SGC_FOR_GUI_UPDATE;
struct WTS_Structure;

/// One node of the recursive effect chain: at most one effect slot, the node's own shape
/// generators and the child nodes processed in series after it. The root (rack 0, level 0,
/// effect index -1, no slot) also holds what the instance needs once: the evaluators, the master
/// knob list, the host parameter links, the lookup caches, the level tables and the preset state.
class Engine_FX_Chain : public POST_COMMAND
{
public:
    /// Sizes of the per-instance tables.
    static constexpr int kLevels = 512;            ///< structure levels with table rows
    static constexpr int kCachedGenerators = 16;   ///< generator indices with a lookup cache entry per level
    static constexpr int kOptionRecords = 256;     ///< master positions with an option cache record
    static constexpr int kOptions = 73;            ///< options per option record
    static constexpr int kFixedGenerators = 9;     ///< BACK, FRONT, PLAQUE 1..2, SUPERFORM 1..5
    static constexpr int kTextSize = 128;          ///< level names and the device name, NUL-terminated

    Engine_FX_Chain (int rack, int level, int effectIndex, fast_Bezier* curves,
                     std::vector<SG_Processor*>* evaluatorPool, std::vector<KALB_HOST_PARAM*>* hostParameters);
    ~Engine_FX_Chain();
    Engine_FX_Chain (const Engine_FX_Chain&) = delete;
    Engine_FX_Chain& operator= (const Engine_FX_Chain&) = delete;

    // ---- node: preparation, processing, evaluator lists (Engine_FX_Chain.cpp)

    /// Prepares the node, its slot (64-sample blocks), its children and its own generators.
    void prepareToPlay (double sampleRate, int blockLength);
    /// Stores the compute-waveforms preference in the node, its slot and every child.
    void set_PREFERENCES_Compute_Waveforms (bool on);
    /// Passes a resync request and a buffer clear down the tree (children first).
    void update_Sync (juce::AudioPlayHead::CurrentPositionInfo* position, bool resync, bool clearBuffers, double unused);
    /// Processes one sub-block of at most 64 samples through the node and its subtree, in place.
    void process_Stereo (bool modulatorsOnly, juce::AudioPlayHead::CurrentPositionInfo* position, float* left,
                         float* right, float* buffer3, float* buffer4, float* buffer5, float* buffer6, int* triggers,
                         bool* transportFollow, float* sixteenthOffset, juce::MidiBuffer& midi, int offset,
                         int sampleCount, std::vector<WTS_Structure*>* waveStructures, int latency,
                         bool editorPresent, float noteValue);
    /// Evaluates every generator of the tree for one sub-block; nothing without an evaluator list.
    void SG_Process_execute_node (juce::AudioPlayHead::CurrentPositionInfo* position, float* left, float* right,
                                  int* triggers, int sampleCount, bool transportFollow, bool readAhead,
                                  float noteValue, bool midiPresent);
    /// Appends the evaluators of the subtree's slots to `list`.
    void SG_Process_Collect_FX_SG_Proc (std::vector<SG_Processor*>* list);
    /// Takes the evaluator steps and the active visited list after a preparation (see below).
    void take_evaluator_steps();
    /// Deletes the chain evaluator list's evaluators and starts a new empty list.
    void SG_clean_delete_SG_Proc_CHAIN_list();
    /// Deletes both evaluator lists' evaluators; the evaluator list becomes null.
    void SG_Process_Delete();
    /// Clears the audio buffers of every slot of the subtree, children first.
    void Clear_Buffer_After_Load_Preset();
    /// Asks every distortion unit of the subtree to rebuild its transfer curve (children first).
    void Wake_Up_GUI();
    /// True when a volume slot of the subtree has read-ahead armed and on.
    bool get_READAHEAD();
    /// Appends one active flag per slot of the subtree, depth first.
    void get_realtime_active_effect_list (std::vector<bool>& list);
    /// Collects the posts of this node and its subtree into `out`.
    void COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out);

    // ---- shape-generator tree upkeep (Engine_FX_Chain_Tree.cpp)

    /// Repairs and rebuilds the tree, the master list and the evaluators; tells the editor with `send`.
    void Rebuild_FX_and_send_to_GUI (bool send, bool unused);
    /// Orphan removal, sorting, renumbering, children, leaf lists and drawing kinds.
    void Check_and_Correct_Missing_Connection_In_SG_PARENT();
    /// Rebuilds the master list of the front panel and links the host parameters to it.
    void MASTER_SG_CHAIN_Rebuild();
    /// Posts the panel layout notice (kPostPanelProportion) and, in show modes 1 and 2, the panel elements.
    void resend_MASTER_VEXO_LOCK_WH_INFO (bool send, bool unused);
    /// Moves every level from `level` upwards down by one (recursive).
    void Down_SG_CHAIN_One_Level_Above_Level (int level);
    /// Renames a node in the parent and follow links of the slots' generators of the subtree.
    void Global_Reassign_FX_CHAIN (int level, int generator, int newLevel, int newGenerator);
    /// The node's leaf list, filled on first use; null for a null node.
    std::vector<SG*>* find_most_bottom_child_list (SG* node);
    /// The node's leaf list up to wired ports, filled on first use; null for a null node.
    std::vector<SG*>* find_most_bottom_child_list_STOP_AT_SGC (SG* node);
    /// 1: b follows a through its parent link; 2: b is wired into a port of a (lowest in *port); else 0.
    static int are_they_parent_and_child (SG* a, SG* b, int* port);
    /// The morph source of a master knob, or null.
    SG* get_PARENT_SG_move_this_one_auto (int rack, int level, int effect, int generator);
    /// Marks a node and, recursively, the nodes wired into its ports for removal.
    void LV_delete_on_same (SG* node, bool unused);
    /// Marks every generator of the root list for a full resend to the editor.
    void SG_mark_all_for_resend();

    // ---- master knob feed (Engine_FX_Chain_KnobFeed.cpp)

    /// Feeds the master knobs' values and shapes to the editor (codes kPostKnobUpdate and kPostKnobRedraw).
    void Update_Knobs_in_SG_CHAIN (juce::AudioPlayHead::CurrentPositionInfo* position, int unused = 0,
                                   bool unusedFlag = false);

    // ---- built-in structure template (Engine_FX_Chain_Template.cpp)

    /// Builds the root chain from the template element; `pool` is handed to every child chain.
    void load_XML_KALB_FX (juce::XmlElement* element, std::vector<SG_Processor*>* pool);

    // ---- front-panel elements (Engine_FX_Chain_Panel.cpp)

    /// Builds the element list from the master list and posts it (kPostPanelElements).
    void OPENGL_Send_FFX_Data (bool unused, bool unusedFlag);

    // ---- label and shape-editor feeds (Engine_FX_Chain_Feeds.cpp)

    /// The generator with these ids (a negative level names a slot's generator), or null.
    SG* get_SG (int rack, int level, int effect, int generator);
    /// Works out a node's value label and posts it for its master knob.
    void Send_Label_Value_for_this_sg (SG* node, bool flag, bool unused);
    /// Posts kPostLabelValue for the master knob with these ids; takes ownership of `text` (new[]) in every
    /// case.
    void FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (int rack, int level, int effect, int generator, bool noText,
                                                    char* text, bool flag, bool unused);
    /// Applies a port knob value of the shape editor when the mouse is released.
    void SG_EDITOR_SGC_Set_Value_from_GUI_UP (SG* node, int port, float value);
    /// Sends the state of the node shown in the shape editor.
    void SG_EDITOR_SGC_Global_Update_to_GUI (int rack, int level, int generator, bool force);
    /// Switches the shape editor's preview mode on or off.
    void Enable_SG_EDITOR_SGC_Prop (bool on, int rack, int level, int generator);
    /// The Flux scale mask of the master list.
    int get_OSTREL_Scale();
    /// Marks every drawn-shape distortion unit of the tree for a refresh.
    void Update_Morph_TRANSFORMED();

    // ---- host parameters (Engine_FX_Chain_HostParams.cpp)

    /// Builds the host parameter list once from the master list.
    void HOST_PARAM_create_vector();
    /// Points every master knob with a host index at its host parameter record (end of the master list
    /// rebuild).
    void HOST_PARAM_link_to_master_list();
    /// The record and parameter object for one master list node; null without a host index.
    KALB_HOST_PARAM* HOST_PARAM_get_HOST_PARAM_from_MASTER_SG (SG* knob, int position);
    /// Routes the host's current values into the tree, once per block.
    void HOST_PARAM_update_from_host (bool force, bool playing, bool unused = false);
    /// Settles published knobs that the engine moved by itself (a knob that follows another takes
    /// its parent's value every block) where the host value reads other than the knob by more than
    /// half a step and no host change waits to be routed. With `tell_host` the parameter takes the
    /// knob's value, notifying the host (the message thread's way: every format hands such a change
    /// to its host at once); without, the knob takes the host's value back, so a state written next
    /// holds what the host reads. Allocates nothing.
    void HOST_PARAM_settle_followed_values (bool tell_host);
    /// Routes and returns the float parameter value of a master position (0.5 without one).
    float get_HOST_PARAM_shape_morph (int position);
    /// Readies the host parameter records for a preset load.
    void HOST_PARAM_init_all_values_before_preset_Load();
    /// Puts the values a preset load or a state restore gave the tree where a host change would
    /// (knob, node, its input port), tells the host of each as a change of the plug-in's and sends
    /// every value text to the editor. A preset load keeps a choice the host itself changed while
    /// playing within the last seconds (in the tree too); a host restoring its own state
    /// (`hostRestore`) gets every restored value and the record of recent host changes is cleared.
    void HOST_PARAM_update_all_values_after_preset_Load (bool hostRestore = false);
    /// The host state also holds the published knobs that presets do not store: "HV<host index>"
    /// attributes of Preset_Data with the value times 100000.
    void HOST_PARAM_write_unstored_values (juce::XmlElement& presetData);
    /// Gives those knobs the values a restored host state holds (attributes missing: unchanged).
    void HOST_PARAM_read_unstored_values (const juce::XmlElement& presetData);

    // ---- presets (Engine_FX_Chain_Presets.cpp)

    /// Loads a preset file, or applies `xml` when given.
    std::unique_ptr<juce::XmlElement> Load_VEXO_Preset (const char* path, std::unique_ptr<juce::XmlElement> xml);
    /// Applies a preset already read and decoded: `readResult` is the reading's code (0 for none);
    /// a failed reading or a root other than "PRESET" posts its error code and changes nothing of
    /// the preset's values.
    void Apply_VEXO_Preset (std::unique_ptr<juce::XmlElement> xml, int readResult);
    /// Appends "Preset_Data" to `preset`.
    void fill_XML_KALB_PRESET (juce::XmlElement* preset, int editorHeight, bool withPresetState);
    /// Reads a "Preset_Data" element (host state or preset) into the tree.
    void Load_XML_KALB_PRESET (juce::XmlElement* presetData, bool applyLocks);

    // ---- data

    // Lists (owned, each list object too).
    std::vector<SG*>* SG_LIST = nullptr;                 ///< the node's own generators; at the root the master structure
    std::vector<SG*>* MASTER_SG_LIST = nullptr;          ///< root: fixed visual nodes and master knob copies, drawing order
    std::vector<Engine_FX_Chain*>* CHILD_LIST = nullptr; ///< child nodes, processed in list order
    std::vector<SG_Processor*>* SG_PROC_LIST = nullptr;  ///< evaluators of the tree's slots (root after a rebuild), or null
    std::vector<SG_Processor*>* SG_PROC_CHAIN_LIST = nullptr; ///< evaluators made for the nodes wired to the slots
    Engine_FX* FX = nullptr;                             ///< the node's effect slot (owned), null at the root
    SG* fixed_SG[kFixedGenerators] = {};                 ///< BACK, FRONT, PLAQUE 1, PLAQUE 2, SUPERFORM 1..5 (owned)
    SG_EDITOR_SGC_FOR_GUI_UPDATE* editor_update = nullptr; ///< record handed to every evaluator (owned)

    std::vector<KALB_HOST_PARAM*>* host_parameters;      ///< root: the host parameter links (owned by the processor)
    std::vector<SG_Processor*>* evaluator_pool;          ///< the processor's pre-allocated evaluators (not owned)
    fast_Bezier* curve_table;                            ///< the processor's bend-curve table (not owned)

    bool compute_waveforms = true;                       ///< the compute-waveforms preference

    // Caches.
    int32_t option_cache[kOptionRecords][kOptions];      ///< parsed option tags per master position; option 0 == -1: empty
    int32_t sg_lookup[2][kLevels][kCachedGenerators];    ///< 0: position in SG_LIST, 1: in MASTER_SG_LIST; -2 unknown, -1 none

    // Level tables of the structure view.
    float level_size[kLevels];                           ///< "WH_P" per level
    bool level_shown[kLevels];                           ///< "WH_S" per level
    int32_t level_colour[kLevels];                       ///< "WH_C" per level; handed to every evaluator construction
    char level_name[kLevels][kTextSize];                 ///< "WH_N" per level

    char device_name[kTextSize] = {};                    ///< name written at the head of preset files
    float screen_division = 0.75f;                       ///< "Global_SCREEN_DIV"
    float screen_division_follow = 0.75f;                ///< "Global_SCREEN_DIV_FLW"

    int warm_up_pulses_left = 3;                         ///< warm-up pulses still to give after this one
    double warm_up_timer = 0.0;                          ///< seconds to the next warm-up pulse
    bool read_ahead = false;                             ///< root: set by the processor before every sub-block

    // Node ids and audio settings.
    int rack, level, effect_index;                       ///< the node's ids
    double sample_rate = -1.0;                           ///< set by prepareToPlay
    int host_block_length = 0;                           ///< the block length given to prepareToPlay
    double seconds_per_sample = 1.0;                     ///< 1 / sample rate

    // Root preset state.
    juce::String preset_name { "INIT" };                 ///< name of the current preset
    bool preset_modified = false;                        ///< the preset was changed since it was loaded
    bool preset_favourite = false;                       ///< the favourite mark
    int value_lock_mode = -1;                            ///< -1 none, 0..2 lock sets, 3 user lock
    bool preset_flag_1 = false;                          ///< set by command kCommandPresetFlag1
    bool preset_flag_2 = false;                          ///< set by command kCommandPresetFlag2
    int preset_number = 0;                               ///< set by command kCommandPresetNumber

    // Evaluation state.
    bool prepare_request = false;                        ///< forces the evaluators' preparation at the next sub-block
    uint32_t evaluation_count = 0;                       ///< SG_Process_execute_node evaluations so far
    std::vector<SG_Processor*> visited_list;             ///< evaluators visited by the last preparation

    /// One entry of the evaluator list as the last preparation left it.
    struct EvaluatorStep
    {
        SG_Processor* evaluator;                         ///< the entry
        SG_DATA* data;                                   ///< its node's record when it is inactive; null: active
    };
    /// The evaluator list in order, taken after every preparation: each entry whose evaluation
    /// does something, with its node's record when the preparation left it inactive. The active
    /// flag only changes there, so between two preparations the loop over the list does an
    /// inactive entry's part itself, from the record, without the call and without the
    /// evaluator's own members that say what the flag and the record say.
    std::vector<EvaluatorStep> evaluator_steps;
    /// The visited evaluators that the last preparation left active: only they can have been
    /// marked processed since, so only they need the mark cleared before a block.
    std::vector<SG_Processor*> active_visited;
    const std::vector<SG_Processor*>* steps_list = nullptr; ///< the evaluator list the steps were taken from
    size_t steps_list_size = 0;                          ///< its length when they were taken
    size_t steps_visited = 0;                            ///< the visited list's length when they were taken
    bool steps_taken = false;                            ///< both lists above hold the last preparation's state
    std::vector<bool> active_slots;                      ///< per slot of the tree, depth first: active
    std::vector<bool> fresh_active_slots;                ///< scratch list, reserved at each rebuild
    uint32_t active_list_time = 0;                       ///< millisecond counter when active_slots was taken
    int32_t last_editor_counter = 0;                     ///< last counter of the editor update record
    bool editor_counter_changed = false;                 ///< read and cleared by the knob feed
    bool build_lists = true;                             ///< build-lists argument of the evaluators
    double last_tempo = 0.0;                             ///< tempo seen at the last evaluation
    int32_t last_numerator = 0, last_denominator = 0;    ///< time signature seen at the last evaluation
    double bar_length = 2.0;                             ///< seconds per bar of the last tempo

    // Shape editor state.
    bool editor_value_state = false;                     ///< value feed of the shape editor
    float editor_value = -1.0f;                          ///< value feed of the shape editor
    bool shape_editor_open = false;                      ///< the shape editor shows a generator of this tree
    int32_t shape_editor_node[3] = { -1, -1, -1 };       ///< rack, level, generator the shape editor shows
    int32_t morph_source_counters[8] = {};               ///< host changes per "MORPHMENUSRC" number 1..8

    // Editor marks of the root.
    bool buffer_clear_request = true;                    ///< read and cleared by the block road
    bool editor_seen = false;                            ///< the knob feed saw a ready editor last time
    int resend_countdown = -1;                           ///< knob-feed ticks left that resend everything

    // Panel settings from the template.
    int master_show_mode = 2;                            ///< "MASTER_show_VEXO"
    float panel_proportion = 6.5f;                       ///< "VEXO_Lock_WH_Proportion"
    bool proportion_lock = false;                        ///< "VEXO_Lock_WH"
    bool opengl_flag = false;                            ///< "VEXO_wasopengl"
    int32_t edited_element = 0;                          ///< "VEXO_openGL_currently_edited"

    // Host-state name restored for the next editor.
    bool host_state_name_set = false;                    ///< a restored state carried an editor height and a name
    int host_state_height = 0;                           ///< editor height from the restored state
    juce::String host_state_name;                        ///< preset name from the restored state

    // Room for the parts of the chain that are still being built. Each group of members below
    // belongs to one source file of the chain.

    // -- tree upkeep

    /// Position in SG_LIST of the node with these four ids (lookup cache half 0), or -1.
    int find_SG_position (int rack, int level, int effect, int generator);
    /// Position in MASTER_SG_LIST of the first set, non-excluded copy with these ids (half 1), or -1.
    int find_MASTER_SG_position (int rack, int level, int effect, int generator);
    /// Millisecond clock of the active slot list; empty: juce::Time::getMillisecondCounter.
    std::function<juce::uint32()> millisecond_clock;
    /// The evaluator pool's own entries as the node found them; put back before every evaluator
    /// construction so that no entry outlives the port constants a rebuild frees.
    std::vector<SG_Processor*> pool_plain_entries;
    /// Nodes the connection repair took out of SG_LIST, deleted once no evaluator refers to them.
    std::vector<SG*> dropped_SG;

    // -- knob feed

    /// Source node's follow node for the panel (shows-as 0, 1 or 5 with a follow child), or null.
    SG* find_knob_follow_node (SG* node);

    // -- template

    /// Joins the Base64 pieces, decodes them and reads the binary XML; null when any step fails.
    static std::unique_ptr<juce::XmlElement> decode_structure_template (const char* const* pieces, int count);
    /// Decodes the pieces; for a "KLFX" document empties the root (child chains, own generators) and
    /// builds it with load_XML_KALB_FX from the first child element. False when nothing was loaded.
    bool load_structure_template (const char* const* pieces, int count, std::vector<SG_Processor*>* pool);

    // -- panel elements

    /// The node each option record was parsed for: rack, level, effect index, generator index and
    /// the shows-as value of a fixed visual node (-1 for a knob); read only while the record is full.
    int32_t option_cache_owner[kOptionRecords][5] = {};

    // -- label and editor feeds

    /// Position in MASTER_SG_LIST of the first set, not excluded node with these ids, or -1; kept in
    /// the lookup cache's second half for levels 0..511 and generators 0..15 (stale entries rescanned).
    int find_master_position (int rack, int level, int effect, int generator);

    // -- host parameters

    /// Sets a master knob and its live node to a host value (shared by the routing and the morph read).
    void HOST_PARAM_route_to_knob (SG* master, float value);
    /// A loaded value to the knob the same way, with the evaluators prepared again.
    void HOST_PARAM_route_loaded_value (SG* master, float value);
    /// Sends the value text of every master knob that shows one ("+" and "*" labels, choices).
    void HOST_PARAM_send_all_value_labels();
    /// The millisecond counter that dates host changes; tests replace it.
    juce::uint32 (*host_param_millisecond_clock)() = &juce::Time::getApproximateMillisecondCounter;
    /// The list was made by HOST_PARAM_create_vector and nobody took it over: the node frees it.
    bool owns_host_parameters = false;

    // -- presets

    /// Writes the preset text file at `path` (a buffer of at least 512 bytes) from the tree's
    /// preset state; the buffer then holds the path with the extension ".xml" in place of ".txt".
    /// `folder` (may be null) goes before the name in the file's tail.
    /// Writes the current state as a preset text file; true when the file holds it.
    bool Save_VEXO_Preset (char* path, bool firstFlag, const char* folder, bool favourite);

    /// A save split in two: what it takes from the tree, and the file written from that alone.
    struct PresetSave
    {
        bool ok = false;              ///< false: the path or folder was refused, nothing to write
        bool make_folder = false;     ///< a folder was given: the file's folder is created first
        juce::File text_file;
        juce::MemoryBlock binary;     ///< the preset XML in binary form
        juce::String device_name, entry_name, tail_name;
        bool first_flag = false, favourite = false;
    };
    /// The part of Save_VEXO_Preset that reads the tree (and rewrites `path` the same way).
    PresetSave Capture_VEXO_Preset (char* path, bool firstFlag, const char* folder, bool favourite);
    /// The part that writes the file; reads nothing of any tree. True when the file holds the preset.
    static bool Write_VEXO_Preset (const PresetSave& save);
    /// The entry's position in MASTER_SG_LIST for a tree generator (cached), or -1.
    int get_preset_master_position (SG* node);

private:
    /// Posts kPostLabelValue with a copy of `text` in the record (null: no text) for the master knob with
    /// these ids.
    void post_master_label (int rack, int level, int effect, int generator, const char* text, bool flag);

    /// The label feed's text, with room made at construction so that forming a label allocates nothing.
    juce::String label_scratch;

    void reset_evaluator_pool (const std::vector<SG_Processor*>* freed);
    int count_slots() const;
    void reserve_evaluation_lists();
    void reset_lookup_cache();
};

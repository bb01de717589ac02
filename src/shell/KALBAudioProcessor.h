#pragma once

#include "modulation/ChangesManager.h"
#include "messages/COMMAND_POST.h"
#include "messages/CommandRing.h"
#include "shell/MidiPresetTable.h"
#include "shell/MidiQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class Engine_FX_Chain;
class KALB_PRESET_LOADER;
class SG_Processor;
class fast_Bezier;
struct KALB_HOST_PARAM;

/// One entry of the preset browser's metadata list: the name a preset's tail gives (with its pack
/// folder), its three-character tag ("A01": kind letter, user mark, favourite mark) and its path.
struct PresetInfo
{
    juce::String name;
    juce::String rank;
    juce::String path;

    /// Reads "name", "rank" and "path" of an object as strings (empty where missing or not an object).
    static PresetInfo fromVar (const juce::var& v);
    /// A new object with "name", "rank" and "path", in that order.
    juce::var toVar() const;
};

/// The processor the plug-in factory made last on the calling thread (a format wrapper asks right
/// after its own start-up made one), handed over once: null afterwards, and before any.
juce::AudioProcessor* KALB_take_processor_made_last();

/// The plug-in's audio processor: owns the whole engine and faces the host.
class KALBAudioProcessor : public juce::AudioProcessor, public POST_COMMAND
{
public:
    using Position = juce::AudioPlayHead::CurrentPositionInfo;

    KALBAudioProcessor();
    ~KALBAudioProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /// The one program carries the current preset's name (hosts label their preset menus with it).
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    /// The current state as the host stores it (the preset XML in binary form), under the engine lock.
    void write_state (juce::MemoryBlock& dest);
    void setStateInformation (const void* data, int size) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Block road
    /// Builds the engine's transport position for the block and hands it to the chain.
    void update_Sync (bool no_play_head, bool resync);
    /// MIDI handling and the split into sub-blocks of at most 64 samples.
    void KALB_processBlock (Position* block_position, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /// One sub-block: chain, transport fade, preset-change fade, start-up fade, meters.
    void KALB_processBlock_SUB (Position* block_position, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                juce::int64 start, juce::int64 count, bool editor, juce::int64 total);
    /// One engine drive by the editor while no host blocks arrive (silent 2 x 256 samples).
    void run_idle_drive();
    /// Starts a preset change: fade out, clear once silent, hold 0.17 s, load `path`, fade in. The
    /// preset loader reads the file meanwhile, or takes `read_ahead` (the preset already read from
    /// `path`) when given; the chain stays silent past the hold until the loader has applied it. A
    /// newer change supersedes one still pending. Allocates nothing (the audio thread's way).
    void request_preset_change (const char* path, juce::XmlElement* read_ahead);
    /// The same for callers off the audio thread.
    void arm_preset_change (const juce::String& path, std::unique_ptr<juce::XmlElement> read_ahead = nullptr);
    /// Blocks the calling thread (never the audio thread) until the loader has applied the change
    /// asked for last, where it may apply it now (a MIDI switch, or a faded change whose silence
    /// has come), or `timeout_ms` has passed; false on the timeout, and while MIDI of a block
    /// that passed dry still waits for the next block (once the loader lets a block get the
    /// engine, within the timeout). A host's blocks arrive in real time;
    /// a test that runs blocks faster calls this between them (on the thread that runs them).
    bool wait_for_preset_loader (int timeout_ms);

    // Command rings
    /// The engine pump: dispatch the editor's commands, collect the engine's posts into ring A.
    void COMMAND_RING_Main_POST_Routine_ENGINE (bool freeWithoutEditor);
    /// Collects the posts of the processor and the whole chain into `out`.
    void COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out, bool freeWithoutEditor);
    /// Executes the editor's commands taken in this pump.
    void COMMAND_Process_Messages_ENGINE_POST_To_ENGINE();
    /// Frees every record of the engine's incoming, outgoing and overflow vectors.
    void Clear_All_POST();
    /// Frees a record with the payload its code owns.
    static void COMMAND_POST_delete_AP (COMMAND_POST** slot) { COMMAND_POST_free (slot); }

    // -- command dispatcher, shape editor commands and processor-side shape edits
    /// Payload of command kCommandPresetList: a shared copy of the editor's preset list (the record's
    /// receiver frees the holder).
    struct PresetListHolder
    {
        std::shared_ptr<const juce::Array<PresetInfo>> list; ///< the copy; may be null
    };
    /// Executes one editor command of the presets, preferences, host, front panel and knob history.
    void COMMAND_execute_engine_command (COMMAND_POST& record);
    /// Executes one shape editor or shape list command.
    void COMMAND_execute_shape_editor_command (COMMAND_POST& record);
    /// The engine's side of opening the shape editor on `node` (rack, level, index; effect index
    /// 0): the shape-editor state names it, the knob feed may run, the morph source is looked up
    /// and the node's ports go into the editor's preview.
    void open_shape_editor_on (class SG* node, int rack, int level, int generator);
    /// The window closes while the shape editor shows: it is closed as the user would close it
    /// (kCommandShapeEditorClose), so no preview holds the sound unseen, and its node is kept for the next
    /// window.
    void close_shape_editor_with_window();
    /// A new window shows the shape editor the engine holds open, or the one the last window
    /// closed on (opened again first): its node, its shape and its pencil go to the new editor.
    void show_open_shape_editor();
    /// The shape generator a record's ids name (root exists, level >= 0, index inside the root's list), or
    /// null.
    class SG* COMMAND_find_SG (const COMMAND_POST& record);
    /// The shape generator the shape editor shows (effect index 0), or null.
    class SG* COMMAND_find_target_SG();
    /// Rebuilds a node's morph lists, marks the morph dirty and refreshes the tree's drawn-shape units.
    void COMMAND_refresh_morph (class SG* sg);
    /// Sends a copy of the whole node to the shape editor (kPostShapeHistoryClear first after a shape edit,
    /// then kPostShapeEditorOpen).
    void GUI_Update_ALL_Editor (class SG* sg);
    /// Selects shape n (limited to the list) on the MORPH port and posts kPostMorphPortValue; moves a parent
    /// knob along.
    void GUI_Update_editor_set_shape_from_int (class SG* sg, int n);
    /// Puts the shapes into `order` (a permutation of the node's shapes; anything else is ignored).
    void GUI_Update_reorder_shapes (class SG* sg, const int* order, int count);
    /// Posts shape n as thumbnail (kPostShapeStripFill) and as canvas shape (kPostShapeStore); nothing for an
    /// index outside the list.
    void GUI_Update_LFO_SHAPE (class SG* sg, int n);
    /// Replaces the node's shape backup by copies of its shapes and posts kPostGlobalUndoState with i0 = 1.
    void UNDO_STORE_ALL_SHAPE (class SG* sg);
    /// Drops the node's shape backup; with `refresh` the morph is rebuilt too.
    void UNDO_CLEAR (class SG* sg, bool refresh);
    /// Master-knob history: push the present value of master k, push (k, v), set the current pair.
    void KNOB_UNDO_push_value_of (int k);
    void KNOB_UNDO_push (int k, float v);
    void KNOB_UNDO_set_current (int k, float v);
    /// Master-knob history: one step back or forward (posts kPostKnobUndoState), clear (posts
    /// kPostKnobUndoState), report the counts (kPostKnobUndoState).
    void KNOB_UNDO_step_back();
    void KNOB_UNDO_step_forward();
    void KNOB_UNDO_clear();
    void KNOB_UNDO_report();
    /// Whether the alt key is held while a command executes (kCommandShapesChopOptimise chops all shapes
    /// together).
    bool COMMAND_alt_key_down() const;
    /// Saves the current state as a preset file; true when it was written.
    bool COMMAND_save_preset (const char* path, bool firstFlag, const char* folder, bool favourite);
    /// Sets every float host parameter of master `position` to `value` (limited to 0..1).
    void COMMAND_set_host_morph_value (int position, float value);

    bool shape_edit_flag = false;                 ///< set by shape list edits, read and cleared by GUI_Update_ALL_Editor
    float morph_source_value = -1.0f;             ///< host value that drives the shown node's morph, -1 none
    int morph_source_index = -1;                  ///< master position of that driver, -1 none
    std::pair<int32_t, float> knob_current { 0, 0.0f }; ///< the master-knob history's present state
    /// What the last calls of the two operations above were given (tests read them).
    juce::String last_saved_preset_path, last_saved_preset_folder;
    int last_host_morph_position = -1;
    float last_host_morph_value = -1.0f;
    // -- end of command dispatcher block

    // Preferences and MIDI table
    bool get_VEXO_Preference (int index);
    void set_VEXO_Preference (int index, bool value, char* path);
    /// The three steps of set_VEXO_Preference: what to write (reads the file system for the export folder),
    /// the write itself, then the answer kPostPreferenceApplied and the flag (under the engine lock).
    struct PreferenceWrite
    {
        juce::File file;
        juce::String text;
        int posted = 0;
    };
    PreferenceWrite prepare_VEXO_Preference (int index, bool value, const char* path) const;
    static bool write_VEXO_Preference (const PreferenceWrite& write);
    void apply_VEXO_Preference (int index, bool value, int posted);
    /// The Presets folder the MIDI preset table is built from.
    juce::File get_midi_preset_folder() const;
    /// Rebuilds the MIDI preset table from the "=" files of the Presets folder.
    void ACTIVATOR_STORE_ALL_TEXTS();
    /// Writes the factory presets (all, or INIT only) into the Presets folder.
    void Create_factory_presets_from_bundle (bool initOnly);
    /// The last factory-preset request: -1 none, 0 all, 1 INIT only.
    int factory_presets_requested = -1;

    // Engine exclusion: the audio thread only tries this lock; every other entry takes it.
    std::recursive_mutex& get_engine_lock() { return engine_lock; }

    /// The millisecond counter every timing rule reads; tests replace it.
    juce::uint32 get_millisecond_counter() const { return millisecond_clock(); }
    void set_millisecond_clock (std::function<juce::uint32()> clock) { millisecond_clock = std::move (clock); }

    // -------- members (public for the editor and the tests, as the engine's plain records are)
    Engine_FX_Chain* root_chain = nullptr;
    std::vector<SG_Processor*>* sg_processor_pool = nullptr;
    fast_Bezier* bezier_table = nullptr;
    std::vector<KALB_HOST_PARAM*>* host_params = nullptr;
    juce::MidiKeyboardState keyboard_state;
    ChangesManager<std::pair<int32_t, float>> knob_undo;
    /// The editor's preset list as last handed over (kCommandPresetList); kept shared, never copied on the
    /// audio thread.
    std::shared_ptr<const juce::Array<PresetInfo>> preset_infos;

    double sample_rate = 44100.0;
    double host_sample_rate = 44100.0;   ///< the rate the host runs at (ppq offsets inside a block)
    double ms_per_sample = 1000.0 / 44100.0;
    double seconds_per_sample = 1.0 / 44100.0;
    int block_size = 256;
    int latency_samples = 0;

    std::unique_ptr<Position> position;
    std::unique_ptr<Position> previous_position;
    juce::AudioPlayHead* play_head = nullptr;
    juce::int64 sample_counter = 0;
    juce::int64 unshifted_time_in_samples = 0; ///< the block's sample time before the offset shift
    bool follow_transport = false;
    float sixteenth_offset = 0.5f;
    float previous_sixteenth_offset = -1.0f;
    const bool internal_clock = true;
    bool resync_pending = false;

    float transport_wet = 0.0f;
    float transport_wet_up_step = 0.01f;
    float transport_wet_down_step = 0.01f;
    float startup_level = 0.0f;
    const bool startup_fade = true;
    bool preset_fade_out = false;
    bool preset_fade_in = false;
    float preset_gain = 1.0f;
    float preset_gain_step = 0.01f;
    int preset_hold = 0;
    bool preset_clear_pending = false;
    uint32_t preset_request = 0;          ///< the preset loader's number of the change the fade runs for
    bool preset_waiting_for_loader = false; ///< past the hold, silent until the loader has applied it
    /// Reads and applies preset files off the audio thread (preset changes and MIDI switches).
    std::unique_ptr<KALB_PRESET_LOADER> preset_loader;
    // What a host saving during a preset change receives: the state of the preset being left, built
    // on the host's thread while the fade still holds it, else the last complete answer.
    juce::MemoryBlock state_of_preset_left;
    bool state_of_preset_left_set = false;
    juce::MemoryBlock last_complete_state;

    KALB_MIDI_PRESET_TABLE midi_preset_table;
    float note_value = 0.5f;
    /// Tells the host the values the engine gave published knobs by itself (a knob that follows
    /// another) and, in a VST3 host, once more the values a preset load set on another thread;
    /// runs on the message thread (the processor's timer calls it), where every format hands the
    /// change to its host at once. Waits for nothing: a round is skipped while the engine is busy.
    void tell_host_moved_values();
    /// Whether the host is told the values a knob that follows another takes. False in a VST3 host
    /// only (JUCE's hands its own values to the plug-in later, from a queue, so a value told in
    /// between would leave host and plug-in disagreeing): there the host's value stays in the
    /// parameter, and a state written next holds it, while the knob follows. Every other change of
    /// the plug-in's reaches every format's host through the parameter's listeners.
    bool host_hears_moved_values() const { return wrapperType != wrapperType_VST3; }
    /// Whether the host's transport plays: a host change made then survives a preset load for a
    /// while. Without a play head (the Standalone) there is no host transport and no automation to
    /// keep, so nothing counts as playing, whatever the internal clock does.
    bool host_transport_playing() const { return play_head != nullptr && position->isPlaying; }
    /// MIDI events lost because blocks passing dry (the engine held elsewhere) filled the waiting queue.
    uint64_t get_busy_midi_overflow() const { return busy_midi.get_overflow(); }
    // The records of the choice parameters named "Flux Center Note" (ignoring case), which every
    // note-on sets; found once when the host parameters are published.
    std::vector<KALB_HOST_PARAM*> flux_center_note_parameters;

    std::atomic<bool> editor_open { false };
    bool editor_present = false;
    bool preset_info_pending = false;
    int value_lock_mode = -1;
    int editor_height = 0;
    bool shape_editor_open = false;
    int shape_editor_rack = -1, shape_editor_level = -1, shape_editor_generator = -1;
    /// The shape editor the last window closed on, for the next window (cleared when the user
    /// closes the shape editor or another opens).
    bool shape_editor_reopen = false;
    int shape_editor_reopen_rack = -1, shape_editor_reopen_level = -1, shape_editor_reopen_generator = -1;
    bool knob_feed_blocked = false;
    juce::uint32 knob_feed_time = 0;
    juce::String preferences_path;
    bool preference_opengl_fast = false;      // 1
    bool preference_midi_to_note = true;      // 2
    bool preference_midi_preset_load = false; // 4
    bool preference_fast_animation = true;    // 13
    bool preference_note_to_host = true;      // 20
    bool preference_midi_out_777 = false;     // 21

    const bool input_meter = true;
    const bool output_meter = true;
    double input_meter_ms = 0.0;
    double output_meter_ms = 0.0;

    int trigger_table[67] = {};

    /// Observer of the sub-block split (tests, diagnostics): called with each sub-block's start and length.
    void (*sub_block_observer) (void* context, juce::int64 start, juce::int64 count) = nullptr;
    void* sub_block_observer_context = nullptr;
    /// The position of the sub-block running now (or the last one that ran).
    const Position& get_sub_block_position() const { return sub_position; }

    // Command machinery
    KALB_COMMAND_RING ring_a; ///< engine to editor
    KALB_COMMAND_RING ring_b; ///< editor to engine
    std::vector<COMMAND_POST*>* incoming = nullptr;
    std::vector<COMMAND_POST*>* outgoing = nullptr;
    std::vector<COMMAND_POST*>* overflow = nullptr;
    std::atomic<juce::int64> block_count { 0 };
    std::atomic<juce::uint32> last_block_time { 0 };
    std::atomic<bool> being_destroyed { false };

private:
    /// Inside a block: the saves (kCommandPresetSave) and preferences (kCommandPreference) go to the loader's
    /// thread.
    bool file_commands_to_loader = false;
    /// Hands a kCommandPreference or kCommandPresetSave record to the loader's thread when a block runs; true
    /// when it took it.
    bool hand_file_command_to_loader (COMMAND_POST* record);
    /// The loader's side of a handed-over kCommandPreference or kCommandPresetSave: the same results and
    /// posts as the dispatcher's.
    void run_file_command (KALB_PRESET_LOADER& loader, COMMAND_POST& record, const char* payloadText);
    void process_host_chunk (juce::AudioBuffer<float>& host, int start, int length, juce::MidiBuffer& midi);
    void pass_through_dry (juce::AudioBuffer<float>& host);
    void run_knob_feed_tick();
    void post_preset_info();
    void handle_midi (juce::MidiBuffer& midi);
    /// One MIDI event: a preset switch, else the note value and the "Flux Center Note" parameters.
    void handle_midi_event (const juce::uint8* data, int size);
    /// Hands the preset switch a channel-2 message asks for (every matching table entry) to the
    /// loader; true when the message is one the switch takes (its note value is not set then).
    bool request_midi_preset_switch (const juce::uint8* data, int size);
    void allocate_scratch (int samples);

    std::recursive_mutex engine_lock;
    std::function<juce::uint32()> millisecond_clock { [] { return juce::Time::getMillisecondCounter(); } };

    /// Calls tell_host_moved_values on the message thread; runs where a message loop exists.
    struct HostTeller : juce::Timer
    {
        explicit HostTeller (KALBAudioProcessor& p) : processor (p) {}
        void timerCallback() override { processor.tell_host_moved_values(); }
        KALBAudioProcessor& processor;
    };
    HostTeller host_teller { *this };

    KALB_MIDI_QUEUE busy_midi;              ///< MIDI of blocks that passed dry, for the next block
    juce::AudioBuffer<float> scratch;       ///< the block's two engine channels
    int scratch_capacity = 0;               ///< samples the scratch holds without reallocating
    juce::AudioBuffer<float> idle_buffer;   ///< the editor's silent idle block
    juce::MidiBuffer idle_midi;             ///< stays empty
    Position idle_position;                 ///< 120 BPM, 4/4, all times 0, not playing
    Position sub_position;                  ///< the current sub-block's position
    float start_left[64] = {}, start_right[64] = {};
    float dry_left[64] = {}, dry_right[64] = {};
};

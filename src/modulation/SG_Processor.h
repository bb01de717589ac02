#pragma once

#include "modulation/SG_Data.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

class SG;
class fast_Bezier;
class KALB_SHAPE_Store;
class SG_ShapeLookup;
struct WTS_Structure;

namespace vad::dsp::ctrl::env
{
class AdsrRc;
}

// One unison voice of the node the shape editor shows: where it stands on the canvas (x from the
// left and y from the top, both 0..1) and its pitch, base_hz x 2^(offset / 65536) hertz, that is
// `offset` 65536ths of an octave above `base_hz`.
struct SG_EDITOR_UNISON_VOICE
{
    float x = 0.0f;
    float y = 0.0f;
    double offset = 0.0;
    double base_hz = 0.0;
};

// The chain's live record for the shape editor: which node the editor shows and the values the
// evaluator reports for it. Owned by the chain; all zero at start.
struct SG_EDITOR_SGC_FOR_GUI_UPDATE
{
    static constexpr int kUnisonVoices = 16; // room for the voices of one node, fixed in the record

    bool editor_on = false;          // the shape editor shows a node and previews its ports
    bool values_changed = false;     // set when the shown node's values were written
    float port_values[18] = {};      // the editor's port knob values; written from wired sources
    float port_values_2[18] = {};    // second copy, written together with the first
    bool port_changed[18] = {};      // set per port when its value was written
    int32_t rack = -1;               // rack of the shown node
    int32_t level = -1;              // level of the shown node
    int32_t generator = -1;          // generator index of the shown node
    float in = 0.0f;                 // the shown node's in value
    float out = 0.0f;                // the shown node's out value
    float follow = 0.0f;             // the shown node's follow value
    bool playing = false;            // the transport's playing flag, copied in by the chain
    int32_t counter = 0;             // counter the chain watches for editor updates
    float scale = 1.0f;              // display scale of the editor feed
    int32_t unison_count = 0;        // voices of `unison` in use; 0 while the shown node has none
    SG_EDITOR_UNISON_VOICE unison[kUnisonVoices]; // the shown node's unison voices, first to last
};

// Trigger masks per trigger choice 0..13 (segment start, musical subdivisions, grid cell).
extern const int32_t KALB_TRIG_RESULT[14];

// The run-time evaluator of one shape generator node. Every sub-block it fills one value per
// sample plus the value at the start of the next block, and a flag that says whether the values
// vary within the block (0: value 0 stands for the whole block). Evaluators form a graph (parent and
// 18 wired input ports) that mirrors the wiring of the nodes; all evaluators are owned by the chain's
// lists. An evaluator without node is a port constant: it holds one knob value and is never evaluated.
//
// Creating one for the slot: `new SG_Processor (node, curves)`; a port constant or a pool entry:
// `new SG_Processor (nullptr, curves)`. Then `SG_Process_node_construct` builds its graph, the chain
// prepares (`SG_Process_node_Pre_Process_Init`) and evaluates (`SG_Process_node_Process`) every block.
class SG_Processor
{
public:
    static constexpr int kPorts = 18;        // input ports "In" .. "Mixer"
    static constexpr int kBlock = 64;        // largest sub-block
    static constexpr int kValues = kBlock + 1; // one value per sample plus the look-ahead value
    static constexpr int kTriggerWords = 67; // trigger table: words 0..63, word 66 the block OR
    static constexpr int kTriggerOr = 66;    // index of the block OR in the trigger table
    static constexpr int kDelayLength = 192000; // "DELAY 2s" line: 2 s at 96 kHz

    // Rate cycle lengths in bars per rate index 0..24, and their reciprocals (cycles per bar).
    static const double mult_values[25];
    static const double mult_values_INV[25];
    // Period in seconds of the note 36 semitones below MIDI note n (filled at start-up).
    static float all_Note_Second[128];

    // Binds node (null for a port constant) and the shared curve table; takes the node's values.
    SG_Processor (SG* node, fast_Bezier* table);
    // Frees what the evaluator owns; never the node nor other evaluators.
    ~SG_Processor();
    SG_Processor (const SG_Processor&) = delete;
    SG_Processor& operator= (const SG_Processor&) = delete;

    // Builds this evaluator's part of the graph: parent, wired sources, port constants, envelope
    // and the buffers its operation may need. Arguments: all nodes, the shown node's rack, level
    // and generator index (-1 none), the evaluator pool (port constants of the shown node), the
    // chain evaluator list (owner of every evaluator made here), the 512 level colours.
    void SG_Process_node_construct (std::vector<SG*>* nodes, int rack, int level, int generator,
                                    std::vector<SG_Processor*>* pool, std::vector<SG_Processor*>* all,
                                    int* levelColours);
    // Preview start: copies the matching node's port arrays into its port constants.
    void SG_Process_Store_Value_To_Fake (std::vector<SG*>*, int rack, int level, int generator, std::vector<SG_Processor*>*);
    // Preview end: copies the port constants of previewed ports back into the node's port arrays.
    void SG_Process_Restore_Value_From_Fake (std::vector<SG*>*, int rack, int level, int generator, std::vector<SG_Processor*>*);

    // Per-block preparation; returns the active flag. See the argument names.
    bool SG_Process_node_Pre_Process_Init (std::vector<SG_Processor*>& visited, int*, std::vector<SG*>*,
                                           double sampleRate, bool rebuilt, bool buildLists, double barSeconds,
                                           bool tempoChanged, bool pulse, std::vector<bool>& activeSlots,
                                           bool listChanged);

    // Computes one block of n <= 64 samples (n + 1 values). `gate` is the ENV note gate (-1 or null:
    // no note), `secondTick` counts seconds for the LFO resync, `readAhead` the chain's read-ahead.
    double SG_Process_node_Process (bool, juce::AudioPlayHead::CurrentPositionInfo* position,
                                    std::vector<SG*>* nodes, float* left, float* right, int* triggers, int n,
                                    SG_EDITOR_SGC_FOR_GUI_UPDATE* editor, bool rebuilt, bool listsOn,
                                    double barSeconds, bool tempoChanged, std::vector<WTS_Structure*>*,
                                    long long* gate, bool secondTick, bool readAhead, float note, float);

    // A rate value in a sync mode as a period in seconds.
    double SYNC_Translate_01_to_Real_Second (float v, int mode) const;
    // The rate value that gives `seconds` in a sync mode.
    float SYNC_Translate_Real_Second_to_01 (double seconds, int mode) const;

    // Step helpers, also used by the tests: ten-step sync mode, 24-step rate index, 127-step note
    // index and 48-step operation index of a 0..1 value.
    static int sync_mode_of (float v);
    static int rate_index_of (float v);
    static int note_index_of (float v);
    static int operation_of (float v);
    // Tempo used by the evaluator: a tempo of 0, below 0 or not finite counts as 120 BPM.
    static double safe_tempo (double bpm);

    // ---- graph
    SG* node;                                 // node evaluated, null for a port constant (not owned)
    SG_Processor* parent = nullptr;           // evaluator of the followed node (not owned)
    SG_Processor* wired[kPorts] = {};         // per port, evaluator of the wired node (not owned)
    std::vector<SG_Processor*>* evaluation_list = nullptr; // wired sources to evaluate each block (owned)
    std::vector<int>* evaluation_ports = nullptr; // port of each evaluation list entry (owned)
    int32_t evaluation_count = 0;             // entries of the evaluation list
    bool evaluation_built = false;            // the evaluation list holds the sources of this graph
    int32_t operation_index = -1;             // cached "Proc" operation 0..47, -1 not worked out
    int32_t sync_mode = -1;                   // sync mode from the "Sync" port 0..9, -1 not worked out
    SG_Processor* port_constant[kPorts] = {}; // per port, its port constant (not owned)
    fast_Bezier* curve_table;                 // shared bend-curve table (not owned)
    uint64_t random_state = 0;                // "CHAOS" 48-bit generator state
    bool random_state_set = false;            // the random state has been seeded

    // ---- output
    // The flag, in, out and follow lead the values on one cache line with the first values: what
    // an inactive evaluator writes in every block, and most of what its readers take.
    alignas (64) int32_t varies = 0;          // 1 when values differ within the block
    float in = 0.0f;                          // input value (the x at which the shape is read)
    float out = 0.0f;                         // the shape's value at in
    float follow = 0.0f;                      // output after slides and inertia; what others read
    alignas (16) float values[kValues] = {};  // this block's values: one per sample plus look-ahead
    alignas (16) float second_values[kValues] = {}; // second buffer read by "PRE RNG"
    int32_t second_varies = 0;                // its varies flag

    // ---- running state
    bool first_block = true;                  // previous values still to be taken from in/out/follow
    float previous_in = 0.0f;                 // in at the end of the previous block
    float previous_out = 0.0f;                // out at the end of the previous block
    float previous_follow = 0.0f;             // follow at the end of the previous block
    float last_phase = 1.0f;                  // LFO phase of the previous sample (trigger codes)
    float up_step = 1.0f;                     // per-sample rise of the slide
    float down_step = 1.0f;                   // per-sample fall of the slide
    float inertia_step = 1.0f;                // per-sample acceleration of the inertia; 1 = none
    float velocity = 0.0f;                    // current speed of the inertia model
    float derivative_memory = 0.5f;           // previous value of "Derive"
    float last_speed = 1.0f;                  // shape speed at the last LFO block
    int32_t second_counter = 0;               // samples counted towards one second (LFO)
    int32_t carried_trigger = 0;              // trigger bits of the look-ahead sample, for the next block
    float held_value = -1.0f;                 // "QUANT.TRIG" held value, negative none
    float remembered_note = -1.0f;            // "NOTE NO" value, negative none
    bool last_readahead = false;              // last value of the chain's read-ahead flag
    float* delay_line = nullptr;              // "DELAY 2s" memory (owned)
    int32_t delay_length = 0;                 // its length in samples
    int32_t delay_position = 0;               // its write position
    bool processed = false;                   // evaluated in the current block
    float last_port[kPorts];                  // port values of the previous block (-1 at start)
    float retrig_level = 2.0f;                // level of the "Retrig" source in the previous block
    float readahead = 0.0f;                   // seconds a follower asks this LFO to run ahead
    int32_t last_segment = -1;                // LFO trigger state: last segment index
    int32_t last_grid_step = -1;              // LFO trigger state: last editor grid cell
    int32_t last_tick = -1;                   // LFO trigger state: last tick of 192 per bar
    bool previous_playing = false;            // transport state seen by "PLAYSTOP" and "CHAOS"
    double sample_rate = 44100.0;             // Hz
    bool active = true;                       // must be evaluated in this block
    bool port_previewed[kPorts] = {};         // port reads its port constant while previewed
    vad::dsp::ctrl::env::AdsrRc* envelope = nullptr; // ENV mode envelope (owned)
    bool gate_on = false;                     // the envelope's note is on
    float last_adsr[4] = { -1.0f, -1.0f, -1.0f, -1.0f }; // A, D, S, R values last applied
    float effective_rate = 0.0f;              // Rate value after conversion from the source's sync mode
    int32_t lock_serial = 0;                  // counts host locks that changed the phase increment
    int32_t chaos_lock_serial = 0;            // lock count seen by the last "CHAOS" restart check
    int32_t build_state = 0;                  // graph build: 0 not built, 1 in progress, 2 built
    float increment_rate = -1.0f;             // rate value of the last free-running increment worked out
    int32_t increment_mode = -1;              // its sync mode, -1 none yet
    double increment_sample_rate = 0.0;       // its sample rate
    double increment_written = -1.0;          // the node's increment after it
    uint32_t increment_updates = 0;           // free-running increments worked out so far

    // Arguments of one block, the same for every evaluator of the chain and shared by the
    // evaluation steps (see SG_Process_node_Process).
    struct BlockArgs
    {
        juce::AudioPlayHead::CurrentPositionInfo* position; // transport, may be null
        std::vector<SG*>* nodes;                            // the chain's node list
        float* left;                                        // input samples, may be null
        float* right;                                       // input samples, may be null
        int* triggers;                                      // trigger table of 67 words, may be null
        int n;                                              // samples in the block, 1..64
        SG_EDITOR_SGC_FOR_GUI_UPDATE* editor;               // editor update record, may be null
        bool rebuilt;                                       // the chain's prepare request
        bool listsOn;                                       // wired sources are evaluated
        double barSeconds;                                  // seconds per bar
        bool tempoChanged;                                  // tempo or time signature changed
        long long* gate;                                    // ENV note gate, null = no note
        bool secondTick;                                    // count seconds for the LFO resync
        bool readAhead;                                     // the chain's read-ahead flag
        float note;                                         // the processor's note value
        bool previewed;                                     // this node is previewed by the editor
        bool playing;                                       // the transport plays
    };

    // SG_Process_node_Process with the block's arguments gathered once (`previewed` is worked
    // out for each evaluator; n must be 1..64).
    void SG_Process_node_Process (const BlockArgs& block);

    // What the evaluation of a block does while the evaluator is not active, d being its node's
    // record: a slot parameter that follows no node takes its knob value, any other evaluator
    // keeps its last block. Inline, so that the chain's loop does it without the call.
    void run_inactive (const SG_DATA& d)
    {
        if (d.ID_LV == -1 && d.CONNECTED_TO_PARENT_SG == -1)
        {
            in = out = follow = values[0] = d.SG_GUI_POS_CURRENT_IN;
            varies = 0;
        }
    }

private:
    SG_Processor* find_or_make (SG* target, std::vector<SG_Processor*>* all);
    SG_Processor* build_edge (SG* target, std::vector<SG*>* nodes, int rack, int level, int generator,
                              std::vector<SG_Processor*>* pool, std::vector<SG_Processor*>* all, int* levelColours);
    void set_default_colour (int* levelColours);
    void make_port_constant (int port, float value, std::vector<SG_Processor*>* all);
    void reserve_operation_buffers();

    bool is_shown (const SG_EDITOR_SGC_FOR_GUI_UPDATE* editor) const;
    inline SG_Processor* port_source (int port, bool previewed) const; // defined in SG_ProcessorInternal.h
    inline float port_value (int port, bool previewed) const;          // defined in SG_ProcessorInternal.h
    int proc_operation (bool previewed) const;

    void evaluate (const BlockArgs& shared);
    void run_sources (const BlockArgs& a);
    void block_start_sync (const BlockArgs& a);
    void host_lock (const BlockArgs& a, float rate);
    void write_node_values (const BlockArgs& a);

    float shape_function (float x, KALB_SHAPE_Store* shape, int kind);
    void process_follow (const BlockArgs& a);
    void process_envelope (const BlockArgs& a);
    void process_wave();
    void process_lfo (const BlockArgs& a);
    void lfo_block (const BlockArgs& a, KALB_SHAPE_Store* shape, float start, float speed, double raOffset,
                    double ticksPerCycle, int gridX, SG_ShapeLookup& lookup, SG_ShapeLookup& segmentLookup);
    void trigger_codes (const BlockArgs& a, const float* xs, const int* segs, int count, double ticksPerCycle,
                        int gridX, bool wrapRestarts, bool oneSegment);
    void finish_lfo_block (const BlockArgs& a, float keepIn, float keepOut);
    void display_feed (const BlockArgs& a);
    void process_operation (const BlockArgs& a);
    void operation_delay (const BlockArgs& a);
    void operation_chaos (const BlockArgs& a);
    void operation_quant_trig (const BlockArgs& a);
};

#pragma once

#include <cstdint>

// Indices into SG_DATA::SG_VPG.
enum KALB_VPG
{
    KALB_VPG_VST = 0,    // host parameter index
    KALB_VPG_PRESET = 1, // preset index
    KALB_VPG_MANUAL = 2, // manual index
    KALB_VPG_LOCK = 3,   // lock group
    KALB_VPG_COUNT = 4
};

// Sizes of the record's arrays.
constexpr int SG_TEXT_SIZE = 128;   // name and label texts, NUL-terminated UTF-8
constexpr int SG_PORT_COUNT = 18;   // ports "In" .. "Mixer"
constexpr int SG_COLOR_COUNT = 13;  // panel colours
constexpr int SG_FFX_PARAM_COUNT = 64; // panel parameters
constexpr int SG_FFX_GROUP_COUNT = 4;  // panel group flags

// Port numbers of a shape generator.
enum SG_PORT
{
    SG_PORT_IN = 0, SG_PORT_UP, SG_PORT_DOWN, SG_PORT_INERTIA, SG_PORT_MORPH, SG_PORT_RATE, SG_PORT_SYNC,
    SG_PORT_REC, SG_PORT_RETRIG, SG_PORT_RESYNC, SG_PORT_A, SG_PORT_D, SG_PORT_S, SG_PORT_R, SG_PORT_TRIG,
    SG_PORT_OTHER, SG_PORT_PROC, SG_PORT_MIXER
};

// Walk state of the evaluator's "CHAOS" operation; it lives in the node so that it survives a
// rebuild of the evaluators.
struct SG_CHAOS_STATE
{
    int32_t seed_offset;      // seed offset 0..99 from the "Other" operand
    double last_increment;    // phase increment seen at the last restart check
    int64_t countdown;        // samples to the next beat restart of the random state, -1 none
    int64_t seed;             // random state handed out at that beat
    int64_t last_rounded_ppq; // floor(ppq + 0.5) of the previous block
    float counter;            // samples into the running segment (advances by 2 per sample)
    float length;             // length of the running segment
    float amplitude;          // cosine amplitude of the running segment
    float offset;             // level about which it swings
    float current;            // current walk value, -1..1
};

// The settings and per-node run-time values of a shape generator: a plain record, copied byte for
// byte between copies of a node. Field names follow the long XML keys where a field has one.
struct SG_DATA
{
    int32_t ID_RK;                            // rack
    int32_t ID_LV;                            // tree level; negative: identity fast path
    int32_t ID_FX;                            // effect index in the level
    int32_t ID_SG;                            // generator index in its slot or list
    char SG_NAME[SG_TEXT_SIZE];               // display name
    char SG_FINAL_LABEL[SG_TEXT_SIZE];        // label text with option tags
    int32_t SG_MODE;                          // 0 FLW, 1 LFO, 2 SEQ, 3 ENV, 4 WAV, 5 OUT, 6 MET
    float SG_GUI_POS_CURRENT_IN;              // input value: the x at which the shape is read
    float SG_GUI_POS_CURRENT_OUT;             // the shape's value at current in
    float SG_GUI_POS_FOLLOW_OUT;              // output after slides and inertia
    float last_sent_in, last_sent_out, last_sent_follow; // values last posted by the knob feed, -1 never
    float SG_GUI_POS_DEFAULT;                 // default value
    bool changed;                             // the evaluator changed the node's values
    bool morph_changed;                       // the morphed shape was rebuilt for a shown node
    int32_t fast_kind;                        // cached simple-shape kind 0..9, -1 not worked out
    float fast_coef[5];                       // slope 1, offset 1, slope 2, offset 2, break point
    bool SG_IS_MASTER;                        // a master knob of the front panel
    bool SG_IS_CONNECTED_TO_MASTER;           // belongs to a master knob's display
    bool connection_flag;                     // written by the chain's connection repair
    int32_t SG_VPG[KALB_VPG_COUNT];           // host, preset, manual index and lock group, -1 none
    int32_t feed_a[2];                        // run-time values of the panel/knob feeds
    int32_t last_label_code;                  // label code last posted
    float last_label_value;                   // value last posted with it
    int32_t label_repeat_count;               // unchanged repeats of the same label
    int32_t feed_b[2];                        // run-time values of the evaluator and the library panel
    int32_t CONNECTED_TO_PARENT_SG;           // generator index of the followed node, -1 none
    int32_t CONNECTED_TO_PARENT_LV;           // its level
    int32_t CONNECTED_TO_CHILD_GUI_FOLLOW_SG; // node whose value the panel shows instead
    int32_t CONNECTED_TO_CHILD_GUI_FOLLOW_LV; // its level
    int32_t feed_c;                           // run-time value of the panel feed and evaluator
    int32_t CONNECTED_TO_CHILD_FX_LABEL_LV;   // label source level
    int32_t CONNECTED_TO_CHILD_FX_LABEL_FX;   // label source effect
    int32_t CONNECTED_TO_CHILD_FX_LABEL_SG;   // label source generator, -1 own value
    int32_t SG_COLOR_[SG_COLOR_COUNT];        // panel colours, 32-bit ARGB
    int32_t SG_COLOR_DEFAULT;                 // colour index
    float FFX_PARAM[SG_FFX_PARAM_COUNT];      // panel element display parameters
    bool FFX_GROUP[SG_FFX_GROUP_COUNT];       // panel element group flags
    bool excluded;                            // editor working copy or fixed display node
    bool redraw[2];                           // editor and panel redraw requests
    float display_feed[6];                    // two (position, value, strength) entries
    int32_t display_feed_last;                // entry written last
    bool display_feed_flags[2];               // display feed flags
    int32_t display_feed_count;               // samples counted towards the next entry
    int32_t display_feed_period;              // samples between entries
    bool feed_request;                        // a display feed entry was written
    bool value_set;                           // host or editor changed the value
    bool evaluator_flags[2];                  // run-time flags of the evaluator
    bool SG_GENERATES_KALB_TRIGS;             // produces trigger codes
    float SG_GUI_X, SG_GUI_Y, SG_GUI_W, SG_GUI_H;                 // structure view rectangle
    float SG_MASTER_GUI_X, SG_MASTER_GUI_Y, SG_MASTER_GUI_W, SG_MASTER_GUI_H; // master knob rectangle
    float SG_MASTER_FINAL_LABEL_X, SG_MASTER_FINAL_LABEL_Y, SG_MASTER_FINAL_LABEL_HSIZE,
        SG_MASTER_FINAL_LABEL_FONT;           // value label box of a master knob
    float SG_MASTER_FINAL_UNIT_X, SG_MASTER_FINAL_UNIT_Y, SG_MASTER_FINAL_UNIT_HSIZE,
        SG_MASTER_FINAL_UNIT_FONT;            // unit label box of a master knob
    float second_rect[4];                     // rectangle used by the shape editor
    bool slot_flags[2];                       // set by the slot when its sample rate changes
    bool construct_flag;                      // read and set by the evaluator's preparation
    int32_t slot_state;                       // written by the slot and the chain
    double sample_rate;                       // set by the evaluator
    int32_t block_length;                     // samples per block
    int32_t SG_SYNC;                          // sync mode of the rate
    int32_t SG_SYNC_PARENT;                   // sync mode taken from the parent
    double SG_SYNC_BAR_IN_SECOND;             // seconds per bar
    double phase, host_phase;                 // LFO phase and the phase locked to the host
    double phase_increment;                   // phase advance per sample
    bool SG_STICK_SECOND_LFO_TO_HOST;         // evaluator setting for rates in seconds
    bool resync_request, retrig_latch;        // evaluator requests
    float rate_values[2];                     // evaluator rate values
    int32_t rate_index;                       // evaluator rate index
    int32_t SG_GRID_XY_LINK;                  // editor grid: x and y linked
    int32_t SG_GRID_X;                        // editor grid columns
    int32_t SG_GRID_Y;                        // editor grid rows
    int32_t SG_GRID_SNAP;                     // editor snap mode
    int32_t SG_PENCIL_MODE;                   // editor pencil tool
    int32_t SG_GUI_SHOWS_AS;                  // panel element kind; 5 keeps drawn shapes on a master
    int32_t SG_GUI_SHOWS_IS;                  // display sub-kind
    int32_t SG_GUI_SHOWS_AS_FORCED;           // overriding panel kind, -1 none
    float SGC_GUI_CURRENT_IN[SG_PORT_COUNT];  // per port knob value; entry 4: the selected shape
    float SGC_GUI_CURRENT_OUT[SG_PORT_COUNT]; // per port out value of the source
    float SGC_GUI_FOLLOW_OUT[SG_PORT_COUNT];  // per port follow value; entry 4: the morph position
    int32_t proc_class;                       // cached class of the Proc operation, -1 unknown
    int32_t SGC_P[SG_PORT_COUNT];             // per port generator index wired to it, -1 none
    int32_t SG_SHAPE_MORPH_MODE;              // 0 stepped, 1 eased, 2 linear
    int32_t SG_MIDIMAP_CH;                    // MIDI map channel
    int32_t SG_MIDIMAP_CC;                    // MIDI map controller
    int32_t slot_values[2];                   // set by the slot and the panel element
    int32_t SG_UNIT;                          // label code
    float METAFLOAT;                          // free value of a meta node
    int32_t METAINT;                          // free value of a meta node
    bool METABOOL;                            // free value of a meta node
    float beat_floats[8];                     // evaluator state for recording and beat counting
    bool beat_flags[4];
    int32_t beat_counters[4];
    int32_t tag_cache[4];                     // option tag answers, -2 not worked out
    bool SG_IS_FX_ON_SWITCH;                  // a slot's on-switch: evaluated while its slot is off; no XML key
    SG_CHAOS_STATE chaos;                     // "CHAOS" operation walk state (all zero at start)
};

// Fills the record with the start values of a new node (all other bytes zero).
void SG_DATA_init (SG_DATA& d);

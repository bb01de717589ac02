#pragma once

// "Live Control" (type 9): a hands-free remote for a live looper or song player. Two keys, page up
// (A) and page down (B), as a two-pedal page-turner sends them, are classified into taps, double
// taps, holds and long holds; their combinations become MIDI messages in the block's MIDI output:
// controller pulses on channel 1 and note pairs whose channel is the song and whose note is the
// marker. The audio passes unchanged (no spoken prompts exist, so a queued prompt is dropped
// without touching the block).

#include <juce_audio_basics/juce_audio_basics.h>
#include "effects/own/live_control/Live_Control_Keys.h"

#include <climits>
#include <cstdint>

/// Classifies one key's presses block by block (times in milliseconds of audio).
class Key_Analyser
{
public:
    /// Nothing classified yet; a rate not above 0 counts as 44100 Hz.
    explicit Key_Analyser (double sampleRate);

    enum Result
    {
        kNothing = 0,
        kTap = 1,
        kDoubleTap = 2,
        kHold = 3,
        kLongHold = 4
    };
    enum State
    {
        kIdle = 0,
        kPressed = 1,
        kHeld = 2,
        kLongHeld = 3,
        kReleased = 4
    };

    /// A press counts twice while held, so these are 215 ms after a release, 1.1 s and 3.5 s of holding.
    static constexpr double kTapMs = 430.0;
    static constexpr double kHoldMs = 2200.0;
    static constexpr double kLongHoldMs = 7000.0;

    /// Advances by one block of `samples` with the key's state in it; returns a Result.
    int Process_Key (bool pressed, long samples);
    /// Back to idle with no elapsed time (the last key state stays).
    void reset();
    /// Follows the unit's rate (a rate not above 0 counts as 44100 Hz).
    void set_Samplerate (double sampleRate);

    double sample_rate;        ///< samples per second
    double inverse_rate;       ///< 1 / sample_rate
    bool last_key = false;     ///< the key's state in the previous block
    int state = kIdle;         ///< a State
    double elapsed = 0.0;      ///< milliseconds counted in the current state sequence
};

class Didadu_FX_oldFilter
{
public:
    /// Keeps the larger of the rate and 11025 Hz; both analysers at the rate (44100 when not
    /// above 0); waiting for a song, level 0.8538, the start-up latch at 10 blocks.
    explicit Didadu_FX_oldFilter (double sampleRate);

    /// Follows the slot's rate: the unit's at least 11025 Hz, the analysers' the rate itself.
    void set_Samplerate (double sampleRate);

    /// One block: the host block's MIDI buffer and the sub-block's first sample in it, song and
    /// marker 0..15, the "Rec", "Undo", "Clear", "Play", "Stop" and "Reset" switches, the level
    /// (0..1, NaN counts as the default), the on switch and n samples. Reads the keys once. The
    /// audio is left as it is; every event lies inside the sub-block.
    void filter (float* left, float* right, juce::MidiBuffer& midi, int midiOffset, int song, int marker, bool rec,
                 bool undo, bool clear, bool play, bool stop, bool reset, float level, bool on, int n);

    /// Writes the events of message `kind` (0..9) at positions from t, each clamped to the last
    /// sample of the sub-block that sends it (the block sets that limit) with their order kept.
    void Send_LIVE_CONTROL_Message (long unused, juce::MidiBuffer& midi, int t, bool unusedFlag, int kind);

    static constexpr double kDefaultLevel = 0.8538;
    static constexpr int kLatchBlocks = 10;
    static constexpr double kPromptPeriod = 2.7;  ///< seconds between "choose a song" prompts
    static constexpr int kPromptCount = 32;
    static constexpr float kPromptGain = 0.27f;
    static constexpr float kFlashDecay = 0.001f;  ///< per block

    /// A spoken prompt: samples and length (none are provided, so all are empty).
    struct Prompt_Sound
    {
        const float* samples = nullptr;
        int64_t length = 0;
    };

    /// Keeps the keyboard thread running while the unit exists (the keys of any window).
    live_control_keys::Keyboard_User keyboard;
    double sample_rate;                 ///< at least 11025
    double inverse_rate;                ///< 1 / sample_rate
    Key_Analyser key_a;                 ///< page up
    Key_Analyser key_b;                 ///< page down
    int song = 0;                       ///< 0..15
    int marker = 0;                     ///< 0..15
    bool waiting_for_song = true;       ///< before a song's start sequence
    double level = kDefaultLevel;       ///< 0..1, sent as controller 28
    bool record_toggle = false;         ///< the next record tap sends "record off"
    bool last_message_was_undo = false; ///< the next undo double tap sends "clear"
    bool level_mode = false;            ///< while A stays held after an A-held hold of B

    // States recorded during the start-up latch.
    int latched_song = 0;
    int latched_marker = 0;
    bool latched_rec = false, latched_undo = false, latched_clear = false;
    bool latched_play = false, latched_stop = false, latched_reset = false;
    float latched_level = (float) kDefaultLevel;
    int latch_count = kLatchBlocks;     ///< blocks left that only record the states

    double prompt_timer = kPromptPeriod;   ///< seconds
    Prompt_Sound prompt_sounds[kPromptCount]; ///< all empty
    int prompt = -1;                    ///< queued prompt 0..31, -1 none
    int64_t prompt_position = 0;

    // Indicator values for display: song / 15, marker / 15, record 0 or 1, level, and flashes
    // that are set to 1 and decay per block.
    float indicator_song = 0.0f, indicator_marker = 0.0f, indicator_record = 0.0f, indicator_level = 0.0f;
    float flash_undo = 0.0f, flash_clear = 0.0f, flash_reset = 0.0f, flash_play = 0.0f, flash_stop = 0.0f;

private:
    void queue_prompt (int number);
    void play_prompt (float* left, float* right, int n);
    void add_event (juce::MidiBuffer& midi, int status, int data1, int data2, int position);
    void pulse (juce::MidiBuffer& midi, int controller, int p);
    void note_pair (juce::MidiBuffer& midi, int channel, int note, int p);
    int level_byte() const;

    int event_limit = INT_MAX; ///< latest event position: the sending sub-block's last sample
};

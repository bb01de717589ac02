#pragma once

// The "Volume" unit (type 6): level or fine level with one of four pan laws, a short delay of up
// to 0.1 s, a polarity sweep, a dry/wet mix whose dry signal can be the chain's own dry input, an
// on/off fade, and a bar-aligned capture of up to 60 s that a background thread writes as WAV.

#include "effects/workers/Volume_Capture_Worker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

/// The volume unit's short delay of at most 0.1 s.
struct Volume_Short_Delay
{
    /// Sizes both lines for the rate: (int)(rate x longest) + 5 zeroed samples, write position 0,
    /// current and target length ceil(rate x time) + 3.
    void set_Samplerate (double sampleRate);
    /// Sets the time asked for (clamped to 0..longest) and the length to glide to.
    void set_time (float seconds);
    /// One sample of both channels in place: glides the length 0.1 sample per sample towards the
    /// target and reads between the samples `current` and `current` + 1 back.
    void process (float& left, float& right);

    std::vector<float> line_left;  ///< left line
    std::vector<float> line_right; ///< right line
    int write_position = 0;        ///< next position to write
    double rate = 0.0;             ///< sample rate of the lines
    float longest = 0.1f;          ///< longest delay in seconds
    float time = 0.0f;             ///< delay time asked for, seconds
    float current = 0.0f;          ///< current length in samples
    float target = 0.0f;           ///< length it glides to
};

class Didadu_FX_Volume_Pedal
{
public:
    /// Keeps the rate and 1/rate, sizes the short delay, starts the capture worker (`options` for
    /// tests) and starts with no capture.
    explicit Didadu_FX_Volume_Pedal (double sampleRate, Volume_Capture_Options options = {});
    /// Retires the capture worker without waiting for it (an export it is writing is completed on
    /// its own thread) and frees held capture buffers.
    ~Didadu_FX_Volume_Pedal();
    Didadu_FX_Volume_Pedal (const Didadu_FX_Volume_Pedal&) = delete;
    Didadu_FX_Volume_Pedal& operator= (const Didadu_FX_Volume_Pedal&) = delete;

    /// One block of at most 64 samples in place: trigger codes (not used), transport position,
    /// "Level", "Pan" and "Dry/Wet" values with flags, "WET REC", "Export" and "Main D/W" switches,
    /// the chain's dry copies (either may be null), "PH INV", the "PH SHF" first value, "R.AHEAD",
    /// the pan law 0..3, "VOL.FINE" values and flag, the fine range 0..35 dB, "V.F ON", "HAS DLY",
    /// "On" and n.
    void filter (float* left, float* right, const int* triggers,
                 const juce::AudioPlayHead::CurrentPositionInfo* position, const float* level, int levelVaries,
                 const float* pan, int panVaries, const float* dryWet, int dryWetVaries, bool wetRec, bool exportOn,
                 bool mainDryWet, float* dryLeft, float* dryRight, bool polarityInvert, float shift, bool readAhead,
                 int panLaw, const float* fine, int fineVaries, int fineRange, bool fineOn, bool hasDelay, bool on,
                 int n);

    /// True once after an export went to another folder than the export folder asked for (the
    /// slot tells the editor).
    bool take_folder_notice() { return capture_worker->take_folder_notice(); }

    /// Left and right gains of pan law 0..3 at pan x.
    static void pan_gains (int law, float x, float& left, float& right);

    static constexpr int kBlock = 64;    ///< largest block

    double sample_rate;                  ///< the unit's sample rate
    double period;                       ///< 1 / rate
    Volume_Short_Delay short_delay;      ///< the short delay
    float on_off_level = 0.0f;           ///< 0..1 fade of the on switch
    bool active = true;                  ///< set while the unit processes
    bool polarity_inverted = false;      ///< copy of "PH INV"
    float polarity_gain = 1.0f;          ///< glides to -1 when inverted, to +1 when not
    float shift_value = -1.0f;           ///< copy of "PH SHF"
    bool main_dry_wet = false;           ///< copy of "Main D/W"; read by the chain's read-ahead query
    bool read_ahead = false;             ///< copy of "R.AHEAD"; read by the chain's read-ahead query
    bool recording = false;              ///< a capture is running
    bool export_pending = false;         ///< a finished capture waits to be written
    float* capture_left = nullptr;       ///< capture buffers, none until a capture
    float* capture_right = nullptr;      ///< capture buffers, none until a capture
    double capture_length_base = 2646000.0; ///< capture length at 44100 Hz (60 s)
    int64_t capture_buffer_length = 0;   ///< length of the current capture buffers (without the slack)
    int64_t recorded_length = 0;         ///< samples captured so far, counted from the bar start
    double bar = 0.0;                    ///< 0-based bar in which the capture started
    /// Prepares the capture buffers and writes the exports, away from the audio thread.
    std::unique_ptr<Volume_Capture_Worker> capture_worker;

    static constexpr int kCaptureSlack = (int) Volume_Capture_Worker::kSlack; ///< spare samples after the capture buffers

private:
    /// Starts a capture in buffers the worker made; false (nothing changed) while none is ready.
    bool start_capture (const juce::AudioPlayHead::CurrentPositionInfo* position);
    void write_capture (const float* left, const float* right, const float* dryWet, int dryWetVaries, int n);
    void start_export();
    void free_capture();

    float dry_left[kBlock] = {};         ///< the dry signal of the block
    float dry_right[kBlock] = {};        ///< the dry signal of the block
    float fade_copy[2][kBlock] = {};     ///< the input kept for the on/off fade
    float fine_gain[kBlock] = {};        ///< the fine-level gains of the block
};

#pragma once

// The "Delay" unit (type 0): a stereo feedback delay over two lines of up to 8 seconds, read with a
// four-point cubic, with ramped times, feedbacks and mix under slew limits, a 200-sample on/off
// fade, and a clearing of the lines spread over the blocks while the unit is off.

#include <cstdint>

class Didadu_FX_Delay
{
public:
    /// Two zeroed lines of (rate x longest delay) + 10 samples, plus 2 of margin each.
    Didadu_FX_Delay (double sampleRate, double longestDelaySeconds, double glideFactor);
    virtual ~Didadu_FX_Delay();
    Didadu_FX_Delay (const Didadu_FX_Delay&) = delete;
    Didadu_FX_Delay& operator= (const Didadu_FX_Delay&) = delete;

    /// Frees both lines and allocates two zeroed ones of `length` + 2 samples, without throwing and
    /// with pages committed on first use. On failure both lines are null, the length 0 and the
    /// result false: the unit then passes its input through.
    bool allocate_lines (int64_t length);
    /// The buffer clear after a preset load: both whole lines zeroed (a spread clear under way ends),
    /// the slew limits for the rate, write position 0 and the five current values unset, so the
    /// next block starts at its targets.
    void Clear_Buffers();
    /// Zeroes up to `samples` samples of both lines from the clear position on and advances it;
    /// the clearing ends once the whole line is zero.
    void clear_chunk (int64_t samples);
    /// One block in place: "Time", "Feedback", "Dry/Wet" and "Send" values with their varies flags,
    /// the "L/R" values (entry 0), the on switch and n samples (1..64).
    void filter (float* left, float* right, const float* time, int timeVaries, const float* feedback, int feedbackVaries,
                 const float* dryWet, int dryWetVaries, const float* send, int sendVaries, const float* leftRight,
                 bool on, int n);

    /// Samples of each line zeroed per block while the unit is off.
    static constexpr int64_t kClearChunkOff = 8192;
    /// Samples of each line zeroed per block after a switch-on that found a clearing under way
    /// (the input passes meanwhile; the fade-in starts once the lines are zero).
    static constexpr int64_t kClearChunkSwitchOn = 32768;

    /// Indices of the ramped values in current, target and increment.
    enum Value
    {
        kTimeLeft,
        kTimeRight,
        kFeedbackLeft,
        kFeedbackRight,
        kMix
    };

    double sample_rate;               ///< the unit's sample rate
    int64_t running_counter = 0;      ///< clear position: the first sample not yet cleared
    bool running_flag = false;        ///< set while a spread-out clear is under way
    double longest_delay_seconds;     ///< longest delay, sizes the lines (8 s)
    double glide_factor;              ///< time slew factor: a time moves at most this x ratio per sample
    float line_length_f = 0.0f;       ///< line length in samples, as a float
    int64_t line_length = 0;          ///< line length in samples
    float* line_left = nullptr;       ///< left line, line_length + 2 samples, or null
    float* line_right = nullptr;      ///< right line, line_length + 2 samples, or null
    /// Slew limits per sample: [0] feedback and mix (4.41 / rate), [1] and [2] the left and right
    /// times (recomputed every block from the ratio of target and current time).
    float smoothing[3] = {};
    int state_counter = 0;            ///< write position, the index written next in both lines
    float remembered[5];              ///< current values by Value: times in samples, -1 unset
    float target[5] = {};             ///< target values of the block by Value
    float increment[5] = {};          ///< per-sample steps from current towards target by Value
    float on_off_level = 0.0f;        ///< 0..1 fade of the on switch
    int clear_count = 0;              ///< number of buffer clears so far

private:
    void set_slew_limits();
    void start_clearing();
    void set_targets (const float* time, int timeVaries, const float* feedback, int feedbackVaries,
                      const float* dryWet, int dryWetVaries, const float* leftRight, int n);
    float read_line (const float* line, float delay) const;

    float dry_copy[2][64] = {};       ///< input of the block while a fade runs or the unit is off
};

#pragma once

// The "Delay" unit (type 0): a stereo feedback delay over two lines sized for its longest delay.
// Stand-in: it holds the lines and the state the slot resets; its block passes the audio unchanged.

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
    /// The buffer clear: zeroed lines, the three smoothing coefficients for the rate, state
    /// counter 0 and the five remembered parameter values -1 (recompute at the next block).
    void Clear_Buffers();
    /// One block in place: "Time", "Feedback", "Dry/Wet" and "Send" values with their varies flags,
    /// the "L/R" values (entry 0), the on switch and n samples (stand-in: the audio passes unchanged;
    /// the on/off level follows `on`).
    void filter (float* left, float* right, const float* time, int timeVaries, const float* feedback, int feedbackVaries,
                 const float* dryWet, int dryWetVaries, const float* send, int sendVaries, const float* leftRight,
                 bool on, int n);

    double sample_rate;               ///< the unit's sample rate
    int64_t running_counter = 0;      ///< running sample counter
    bool running_flag = false;        ///< flag kept beside the counter
    double longest_delay_seconds;     ///< longest delay, sizes the lines
    double glide_factor;              ///< delay-time glide factor
    float line_length_f = 0.0f;       ///< line length in samples, as a float
    int64_t line_length = 0;          ///< line length in samples
    float* line_left = nullptr;       ///< left line, line_length + 2 samples, or null
    float* line_right = nullptr;      ///< right line, line_length + 2 samples, or null
    float smoothing[3] = {};          ///< the three smoothing coefficients
    int state_counter = 0;            ///< state counter
    float remembered[5];              ///< remembered parameter values, -1 recompute
    float on_off_level = 0.0f;        ///< 0..1 fade of the on switch
    int clear_count = 0;              ///< number of buffer clears so far
};

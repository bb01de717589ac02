#pragma once

// The "Volume" unit (type 6) with its short delay and audio capture. Stand-in: the short delay and
// the empty capture exist as the rate change and later captures need them; the block passes the
// audio unchanged.

#include <vector>

class WR_Export_Class;

/// The volume unit's short delay of at most 0.1 s.
struct Volume_Short_Delay
{
    /// Sizes both lines for the rate: (int)(rate x longest) + 5 zeroed samples, write position 0,
    /// current and target length ceil(rate x time) + 3.
    void set_Samplerate (double sampleRate);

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
    /// Keeps the rate and 1/rate, sizes the short delay, and starts with no capture.
    explicit Didadu_FX_Volume_Pedal (double sampleRate);
    ~Didadu_FX_Volume_Pedal();
    Didadu_FX_Volume_Pedal (const Didadu_FX_Volume_Pedal&) = delete;
    Didadu_FX_Volume_Pedal& operator= (const Didadu_FX_Volume_Pedal&) = delete;

    /// One block in place (stand-in: the audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, bool on, int n);

    double sample_rate;                  ///< the unit's sample rate
    double period;                       ///< 1 / rate
    Volume_Short_Delay short_delay;      ///< the short delay
    float on_off_level = 0.0f;           ///< 0..1 fade of the on switch
    bool active = true;                  ///< set while the unit processes
    float* capture_left = nullptr;       ///< capture buffers, none until a capture
    float* capture_right = nullptr;      ///< capture buffers, none until a capture
    double capture_length_base = 2646000.0; ///< capture length at 44100 Hz (60 s)
    long capture_buffer_length = 0;      ///< length of the current capture buffers
    WR_Export_Class* export_thread = nullptr; ///< owned; created at the first export, none before
};

#pragma once

// The "Reverb" unit (type 5, two Freeverb models) and the "DodaRizi" reverb (type 10). Stand-ins:
// their buffers and rate-dependent state exist, their blocks pass the audio unchanged.

#include <vector>

/// One mono Freeverb model (stand-in: its buffers are kept, the block passes unchanged).
class revmodel
{
public:
    revmodel();
    /// Zeroes the comb and all-pass buffers.
    void mute();
    /// Runs the model in place on a mono block (stand-in: unchanged).
    void processmono (float* samples, unsigned count);

    std::vector<float> buffers; ///< comb and all-pass buffers
    int mute_count = 0;         ///< number of mutes so far
};

class Didadu_FX_Freeverb
{
public:
    /// Builds both models and sets the colour; the stored colour that rate changes apply is 0.5.
    Didadu_FX_Freeverb (double sampleRate, float colour, float size);

    /// Sets the tone for the current rate.
    void set_color (float colour);
    /// One block in place: dry/wet values and flag, colour and size values (entry 0), the on switch
    /// and n samples (stand-in: the audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, const float* dryWet, int dryWetVaries, const float* colour,
                 const float* size, bool on, int n);

    double sample_rate;          ///< the unit's sample rate
    revmodel model_left;         ///< left reverb model
    revmodel model_right;        ///< right reverb model
    float color = 0.5f;          ///< the stored colour that a rate change applies again
    float applied_color = 0.0f;  ///< the colour last set through set_color
    float last_size;             ///< the last applied size
    float on_off_level = 0.0f;   ///< 0..1 fade of the on switch
};

class Didadu_FX_Reverb
{
public:
    /// The DodaRizi reverb; the last two settings are not read.
    Didadu_FX_Reverb (double sampleRate, float colour, float size, float spreadA, float spreadB, float unusedA,
                      float unusedB);

    /// The rate change: stores the rate and sizes the sixteen delays for it.
    void set_Samplerate (double sampleRate);
    /// Zeroes the delay buffers.
    void Clear_Buffers();
    /// One block in place: send and dry/wet values with their flags, colour, size, the four spread
    /// values "L Rnd 1", "L Rnd 2", "R_Rnd 1", "R_Rnd 2", the on switch and n samples (stand-in: the
    /// audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, const float* send, int sendVaries, const float* dryWet, int dryWetVaries,
                 float colour, float size, float leftSpread1, float leftSpread2, float rightSpread1, float rightSpread2,
                 bool on, int n);

    /// Offsets added to the size of the eight lines of each channel (length = ceil((size + o) x rate x 0.01)).
    static const float kLineOffsets[8];

    double sample_rate = 0.0;      ///< the unit's sample rate
    float colour;                  ///< tone setting
    float size;                    ///< room size setting
    float spread_a;                ///< first spread setting
    float spread_b;                ///< second spread setting
    int delay_length[16] = {};     ///< lengths in samples, lines 0..7 left, 8..15 right
    std::vector<float> lines[16];  ///< the delay buffers
    int clear_count = 0;           ///< number of buffer clears so far
    float on_off_level = 0.0f;     ///< 0..1 fade of the on switch
};

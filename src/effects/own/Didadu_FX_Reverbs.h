#pragma once

// The "Reverb" unit (type 5: a colour filter and one Freeverb model per channel) and the
// "DodaRizi" reverb (type 10: the same colour filter, long all-passes and a multi-tap line).

#include <algorithm>
#include <memory>

/// One mono Freeverb model: eight damped feedback combs in parallel, then four all-passes in
/// series, at fixed lengths in samples. All its buffers live inside the object.
class revmodel
{
public:
    /// Comb and all-pass lengths in samples, the same at every rate.
    static constexpr int kCombCount = 8;
    static constexpr int kAllPassCount = 4;
    static constexpr int kCombLengths[kCombCount] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int kAllPassLengths[kAllPassCount] = { 556, 441, 341, 225 };
    static constexpr int kBufferSize = 1116 + 1188 + 1277 + 1356 + 1422 + 1491 + 1557 + 1617 + 556 + 441 + 341 + 225;

    /// Wet 1, room size 0.84, dry 0, damping 0.2, width 1, not frozen; empty buffers.
    revmodel();

    /// Takes the settings written into room_size, damping, wet, width and mode (dry is read directly).
    void update();
    /// Zeroes every comb and all-pass buffer and the combs' filter stores, unless frozen (the
    /// indices are kept).
    void mute();
    /// Runs the model in place on a mono block.
    void processmono (float* samples, unsigned count);

    struct Comb
    {
        float feedback = 0.0f;
        float filter_store = 0.0f;
        float damping_1 = 0.0f;
        float damping_2 = 0.0f;
        float* buffer = nullptr; ///< into buffers
        int length = 0;
        int index = 0;
    };
    struct AllPass
    {
        float feedback = 0.5f;
        float* buffer = nullptr; ///< into buffers
        int length = 0;
        int index = 0;
    };

    float gain = 0.0f;             ///< input gain: 0.015, or 0 while frozen
    float room_size = 0.0f;        ///< comb feedback set by the owner
    float room_size_in_use = 0.0f; ///< the combs' feedback
    float damping = 0.0f;          ///< damping set by the owner
    float damping_in_use = 0.0f;   ///< the combs' damping
    float wet = 0.0f;              ///< wet level set by the owner
    float wet_in_use = 0.0f;       ///< wet x (width / 2 + 0.5)
    float dry = 0.0f;              ///< gain of the untouched input in the output
    float width = 0.0f;            ///< width set by the owner
    float mode = 0.0f;             ///< 0.5 or above: frozen
    Comb combs[kCombCount];
    AllPass allpasses[kAllPassCount];
    float buffers[kBufferSize];    ///< comb buffers, then the all-pass buffers
    int mute_count = 0;            ///< number of mutes so far

    revmodel (const revmodel&) = delete;
    revmodel& operator= (const revmodel&) = delete;
};

class Didadu_FX_Freeverb
{
public:
    /// Builds both models (damping 0.2 for the unit's life) and the colour filter at the stored
    /// colour 0.5; `size` is the last size, so a first block at any other size applies its own.
    /// The colour argument is outside the colour range (the slot passes 50) and is not applied.
    Didadu_FX_Freeverb (double sampleRate, float colour, float size);

    /// The colour filter's mixes, coefficient and damping for colour 0..1 at the current rate.
    void set_color (float colour);
    /// One block in place: dry/wet values and flag, colour and size values (entry 0), the on switch
    /// and n samples (1..64).
    void filter (float* left, float* right, const float* dryWet, int dryWetVaries, const float* colour,
                 const float* size, bool on, int n);

    /// One channel's colour filter: a state-variable filter with a soft-limited band state.
    struct ColourFilter
    {
        float low = 0.0f;
        float band = 0.0f;
        float high = 0.0f;
        float f = 0.0f;
    };

    double sample_rate;          ///< the unit's sample rate
    revmodel model_left;         ///< left reverb model
    revmodel model_right;        ///< right reverb model
    float color = 0.5f;          ///< the last colour, applied again by a rate change
    float applied_color = 0.0f;  ///< the colour last set through set_color
    float last_size;             ///< the last "Size" applied to the room size
    float last_width_size;       ///< the last "Size" applied to the width
    ColourFilter colour_left, colour_right;
    float band_limit = 0.05f;    ///< cubic soft-limit factor of both band states
    float damping_q = 0.0f;      ///< the colour filter's damping
    float high_mix = 0.0f, dry_mix = 1.0f, low_mix = 0.0f; ///< colour mixes
    float on_off_level = 0.0f;   ///< 0..1 fade of the on switch

private:
    float colour_step (ColourFilter& c, float x) const;
    void run_colour (ColourFilter& c, float* samples, int n) const;
    /// Both channels' colour filters side by side, so that their two chains overlap.
    void run_colour_pair (float* left, float* right, int n);

    float dry_copy[2][64] = {};  ///< the block's input, for "Dry/Wet"
    float fade_copy[2][64] = {}; ///< the block's input while a fade runs
};


/// The colour rule of both reverbs: mixes of dry, high-pass and low-pass, the filter coefficient
/// and its damping for a colour 0..1 (not a number counts as 0.5) at a rate.
struct Reverb_Colour_Rule
{
    float colour = 0.5f;   ///< the colour applied, limited to 0..1
    float high_mix = 0.0f;
    float dry_mix = 1.0f;
    float low_mix = 0.0f;
    float f = 0.0f;        ///< 2 sin(pi fc / (2 rate)), a polynomial sine
    float q = 0.0f;        ///< damping of the band state

    static Reverb_Colour_Rule at (float colour, double sampleRate);

    /// One sample through a colour filter: the input limited to -1..1 drives the state-variable
    /// step with a cubic soft limit on the band state; the result mixes the unlimited input, the
    /// high-pass and the low-pass.
    float step (Didadu_FX_Freeverb::ColourFilter& c, float x, float bandLimit) const
    {
        const float v = std::min (1.0f, std::max (-1.0f, x)) - q * c.band;
        c.low = flush (c.low + f * c.band);
        c.high = v - c.low;
        c.band = flush (c.band + f * c.high - bandLimit * c.band * c.band * c.band);
        return flush (x * dry_mix + c.high * high_mix + c.low * low_mix);
    }

    /// Adds and takes away 1e-18: values far below audibility become exactly 0.
    static float flush (float x) { return (x + 1.0e-18f) - 1.0e-18f; }
};

/// "DodaRizi" (type 10): per channel a colour filter, a send gain, four long all-passes whose
/// lengths follow "Size" and two random-like offsets, and eight taps of an 8192-sample line summed
/// into the output. The all-passes and taps run in double precision. Every buffer is allocated at
/// construction (2 x (4 x 32768 + 8192) doubles, 2.1 MB) and never resized: a change of "Size" or
/// of an offset parameter only sets new lengths and clears the buffers, so it restarts the reverb.
class Didadu_FX_Reverb
{
public:
    static constexpr int kAllPassCount = 4;
    static constexpr int kAllPassSize = 32768;  ///< samples per all-pass ring
    static constexpr int kTapCount = 8;
    static constexpr int kTapSize = 8192;       ///< samples of the tap line; longer taps wrap
    static constexpr double kAllPassGain = 0.7071;
    static constexpr float kTapGain = 0.3f;
    /// Added to each all-pass offset before the size scales it: length = (offset + base) x a x 4.3.
    static const double kAllPassBase[kAllPassCount];
    /// Added to each tap offset: length = ceil((offset + base) x rate x 0.01).
    static const double kTapBase[kTapCount];

    /// The unit at the rate in its construction state: lengths 1912, 3559, 4909 and 7474, the
    /// offsets of random-offset values 0.5, empty buffers; the first block applies "Color" and
    /// "Size". The settings after the rate are those of the slot's creation and are not read.
    Didadu_FX_Reverb (double sampleRate, float colour, float size, float spreadA, float spreadB, float unusedA,
                      float unusedB);
    Didadu_FX_Reverb (const Didadu_FX_Reverb&) = delete;
    Didadu_FX_Reverb& operator= (const Didadu_FX_Reverb&) = delete;

    /// Stores the rate and takes the tap lengths of both channels from their tap offsets; the
    /// buffers and the all-pass lengths (in samples) stay.
    void set_Samplerate (double sampleRate);
    /// All-pass lengths for x = 17 x "Size" (a = x + 0.01 left, x + 0.011 right), then a clear.
    void set_new_size (float x);
    /// Zeroes every all-pass with its write position and last output and both tap lines (the
    /// shared tap write position is kept).
    void Clear_Buffers();
    /// One block in place: "Send" values and flag, "Dry/Wet" values and flag, "Color", "Size",
    /// "L Rnd 1", "L Rnd 2", "R_Rnd 1", "R_Rnd 2" (first values), the on switch and n samples
    /// (1..64). Values outside 0..1 are limited; one that is not a number takes its default.
    void filter (float* left, float* right, const float* send, int sendVaries, const float* dryWet, int dryWetVaries,
                 float colour, float size, float leftSpread1, float leftSpread2, float rightSpread1, float rightSpread2,
                 bool on, int n);

    struct AllPass
    {
        double* buffer = nullptr; ///< kAllPassSize samples, inside the unit's store
        int length = 0;           ///< in samples
        int position = 0;         ///< write position, 0..kAllPassSize - 1
        double last_output = 0.0;
    };

    struct Channel
    {
        AllPass allpasses[kAllPassCount];
        double* taps_line = nullptr;       ///< kTapSize samples, inside the unit's store
        int tap_length[kTapCount] = {};    ///< in samples; read modulo kTapSize
        float allpass_offset[kAllPassCount] = {};
        float tap_offset[kTapCount] = {};
        float spread_1 = 0.5f;             ///< the "Rnd 1" value that gave the offsets
        float spread_2 = 0.5f;             ///< the "Rnd 2" value that gave the offsets
        Didadu_FX_Freeverb::ColourFilter colour_state;
    };

    /// The offsets of a channel for random-offset values r1 (fraction part) and r2 (whole part).
    static void set_offsets (Channel& c, float r1, float r2);

    double sample_rate = 44100.0;  ///< the unit's sample rate
    Channel channels[2];           ///< left, right
    int tap_position = 0;          ///< write position of both tap lines, 0..kTapSize - 1
    bool colour_applied = false;   ///< false until the first block sets the colour
    Reverb_Colour_Rule colour;     ///< mixes and coefficients of both colour filters
    float band_limit = 0.05f;      ///< cubic soft-limit factor of both band states
    float last_size = 4.0f;        ///< 17 x "Size" of the last resize
    float on_off_level = 0.0f;     ///< 0..1 fade of the on switch
    int clear_count = 0;           ///< number of buffer clears so far

private:
    void run_channel (Channel& c, float* samples, const float* send, int sendVaries, float firstSend, int n);

    std::unique_ptr<double[]> store; ///< every all-pass ring and both tap lines
    float dry_copy[2][64] = {};      ///< the block's input, for "Dry/Wet"
    float fade_copy[2][64] = {};     ///< the block's input while a fade runs
};

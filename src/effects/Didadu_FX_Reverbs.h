#pragma once

// The "Reverb" unit (type 5: a colour filter and one Freeverb model per channel) and the
// "DodaRizi" reverb (type 10, a stand-in: its buffers and rate-dependent state exist, its blocks
// pass the audio unchanged).

#include <vector>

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
    void run_colour (ColourFilter& c, float* samples, int n) const;

    float dry_copy[2][64] = {};  ///< the block's input, for "Dry/Wet"
    float fade_copy[2][64] = {}; ///< the block's input while a fade runs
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

#pragma once

// The "Distortion" unit (type 2): a stereo waveshaper whose transfer curve is the drawn "WS 1"
// shape, blended towards a straight line by "STRENGTH", read with a periodic fold beyond +-1 and an
// optional bend, run 16 times oversampled on request. A shape or strength change crossfades from
// the old curve to the new one over 16/44100 s; the unit hands a display copy of its curve, with
// its input and output levels, back to the "WS 1" shape generator.

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

class fast_Bezier;
class KALB_SHAPE_Store;
struct KALB_SHAPE_SEGMENT_Store;
class SG_ShapeLookup;

class Didadu_FX_Distortion
{
public:
    /// Keeps the shared curve table; builds a two-channel oversampler (factor 16, half-band
    /// polyphase IIR, maximum quality) prepared for 64-sample blocks, with its two work buffers,
    /// and the two curve slots with room for their segments.
    Didadu_FX_Distortion (double sampleRate, fast_Bezier* curves);
    ~Didadu_FX_Distortion();
    Didadu_FX_Distortion (const Didadu_FX_Distortion&) = delete;
    Didadu_FX_Distortion& operator= (const Didadu_FX_Distortion&) = delete;

    /// Resizes both work buffers to 64 x the oversampling factor (called after initProcessing).
    void resize_work_buffers();

    /// One block in place: the source shape (may be none), "STRENGTH" (first value), "x4", the
    /// oversampling step (1 from the slot), "WET LEVEL" values and flag, "S.BYP" (shaper on), an
    /// unused constant, "Dry/Wet" values and flag, "On" and n samples (1..64). Returns a new display
    /// curve that the caller owns, or null. A unit without a source shape (or with an empty one),
    /// or off with its level at 0, returns before the oversampling and leaves the block untouched.
    KALB_SHAPE_Store* filter (float* left, float* right, KALB_SHAPE_Store* shape, float strength, bool oversample,
                              double step, const float* wetLevel, int wetLevelVaries, bool shaperOn, float unused,
                              const float* dryWet, int dryWetVaries, bool on, int n);

    /// Shapes one sample with curve lookup `curve`, gain g and bend b (the fold, the bend through
    /// the curve table and the curve); a non-finite g x gives 0.
    static float shape_sample (float x, float g, float b, SG_ShapeLookup& curve, fast_Bezier* table);

    static constexpr int kBlock = 64;
    static constexpr int kFactor = 16;
    static constexpr float kSilenceThreshold = 8.0f;
    static constexpr float kNearSilence = 1.0e-4f;

    double sample_rate;                 ///< the unit's sample rate
    float factor_a;                     ///< level decay (rate / 11289600, after a rate change rate / 2822400)
    float factor_b;                     ///< crossfade step per sample at step 1: 44100 / (16 x rate)
    fast_Bezier* curve_table;           ///< shared, not owned
    std::unique_ptr<KALB_SHAPE_Store> curve_slots[2]; ///< the two curve slots
    bool curve_filled[2] = {};          ///< a slot holds a curve (filled at the first processed block)
    float crossfade_position = 0.0f;    ///< 0..1
    int current_curve = 0;              ///< 0 or 1
    bool crossfading = false;
    float input_peak = 0.0f;            ///< level readouts for the display
    float output_peak = 0.0f;
    int32_t refresh_count = 0;          ///< display countdown: blocks left that rebuild the display curve
    float last_strength = -1.0f;        ///< strength of the last block (-1 before the first)
    float on_off_level = 0.0f;          ///< 0..1 fade of the on switch
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler; ///< two channels, factor 16
    std::vector<float> work_left;       ///< 64 x factor samples
    std::vector<float> work_right;      ///< 64 x factor samples
    float silence_accumulator = 0.0f;
    int init_processing_count = 0;      ///< initProcessing calls so far

private:
    /// Steps 3 to 14 of a block at the given step (1, or 1/16 inside the oversampled pass).
    KALB_SHAPE_Store* process_block (float* left, float* right, int n, KALB_SHAPE_Store& source, float strength,
                                     double step, const float* wetLevel, int wetLevelVaries, bool shaperOn,
                                     const float* dryWet, int dryWetVaries, bool on);
    /// Refills a curve slot (or the kept source) in place with the source blended by `amount`.
    void refill (KALB_SHAPE_Store& target, const KALB_SHAPE_Store& source, float amount);
    /// Whether the source still equals the one the curves were built from.
    bool source_unchanged (const KALB_SHAPE_Store& source, float strength) const;
    void advance_crossfade (float amount);
    void shape_block (float* left, float* right, int n, float strength, float advance);

    std::unique_ptr<KALB_SHAPE_Store> built_source; ///< the source the curves were built from
    float built_strength = -1.0f;                    ///< the strength they were built with
    std::vector<KALB_SHAPE_SEGMENT_Store*> spare_segments; ///< owned segments for in-place refills
    bool oversampler_stale = true;      ///< the oversampler missed blocks since it last ran
    // Copies of the block's input (16 x 64 at the high rate) for the dry/wet mix and the on/off
    // crossfade, and "WET LEVEL" and "Dry/Wet" expanded to the high rate.
    float dry_left[kFactor * kBlock] = {};
    float dry_right[kFactor * kBlock] = {};
    float wet_expanded[kFactor * kBlock] = {};
    float mix_expanded[kFactor * kBlock] = {};
};

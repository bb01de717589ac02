#pragma once

// The "Distortion" unit (type 2): a waveshaper with a drawn transfer shape, run 16 times
// oversampled. Stand-in: the oversampler and work buffers exist, the block passes the audio
// unchanged and hands back no shape.

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

class fast_Bezier;
struct KALB_SHAPE_Store;

class Didadu_FX_Distortion
{
public:
    /// Keeps the shared curve table; builds a two-channel oversampler (factor 16, half-band
    /// polyphase IIR, maximum quality) prepared for 64-sample blocks, with its two work buffers.
    Didadu_FX_Distortion (double sampleRate, fast_Bezier* curves);
    Didadu_FX_Distortion (const Didadu_FX_Distortion&) = delete;
    Didadu_FX_Distortion& operator= (const Didadu_FX_Distortion&) = delete;

    /// Resizes both work buffers to 64 x the oversampling factor (called after initProcessing).
    void resize_work_buffers();
    /// One block in place: the transfer shape (may be none), strength, oversampling switch, a double
    /// constant, wet-level values and flag, bypass switch, a float constant, dry/wet values and flag,
    /// the on switch and n samples. Returns a new shape as applied (the caller owns it) or none
    /// (stand-in: the audio passes unchanged and no shape is applied, so none is returned).
    KALB_SHAPE_Store* filter (float* left, float* right, const KALB_SHAPE_Store* shape, float strength, bool oversample,
                              double scale, const float* wetLevel, int wetLevelVaries, bool bypass, float gain,
                              const float* dryWet, int dryWetVaries, bool on, int n);

    double sample_rate;                                    ///< the unit's sample rate
    float factor_a = 0.0f;                                 ///< rate / 2822400
    float factor_b = 0.0f;                                 ///< 1 / (rate x 0.00036281178)
    fast_Bezier* curve_table;                              ///< shared, not owned
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler; ///< two channels, factor 16
    std::vector<float> work_left;                          ///< 64 x factor samples
    std::vector<float> work_right;                         ///< 64 x factor samples
    int init_processing_count = 0;                         ///< initProcessing calls so far
    float on_off_level = 0.0f;                             ///< 0..1 fade of the on switch
    int32_t refresh_count = 0;                             ///< calls left that rebuild the transfer curve
};

#pragma once

// The "Filter" unit (type 1): a vowel filter, an all-pass distortion and a ladder filter with two
// fixed filters around them. Stand-in: its sub-units are built and reset, its block passes the
// audio unchanged.

#include "dsp/piapi/PluginPoolHost.h"
#include "effects/LibraryUnitStandIn.h"
#include "effects/MR_Distortions.h"
#include "effects/MR_FilterDynamics.h"

#include <memory>

class Didadu_FX_Filter
{
public:
    /// Builds the vowel-filter unit (reset at the rate for 64-sample blocks) and both wrappers.
    explicit Didadu_FX_Filter (double sampleRate);
    Didadu_FX_Filter (const Didadu_FX_Filter&) = delete;
    Didadu_FX_Filter& operator= (const Didadu_FX_Filter&) = delete;

    /// One block in place: cutoff values and flag, resonance, filter type 0..14, transpose values and
    /// flag, three-pole switch, an unused float, the all-pass distortion's gain, rate (values and
    /// flags), before-filter switch and dry/wet (values and flag), the dry/wet values and flag, the on
    /// switch and n samples (stand-in: the audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance, int filterType,
                 const float* transpose, int transposeVaries, bool threePole, float unused, const float* apfGain,
                 int apfGainVaries, const float* apfRate, int apfRateVaries, bool apfBefore, const float* apfDryWet,
                 int apfDryWetVaries, const float* dryWet, int dryWetVaries, bool on, int n);

    double sample_rate;                        ///< the unit's sample rate
    float fixed_filter_state[2][2] = {};       ///< the two state values of each fixed filter
    vad::PluginPoolHostMini host;              ///< host of the vowel-filter unit; outlives it
    int block_length = 64;                     ///< block length of the vowel-filter unit
    std::unique_ptr<LibraryUnitStandIn> vowel; ///< the vowel-filter library unit (colorme)
    std::unique_ptr<MR_DistApf> distapf;       ///< the all-pass distortion wrapper
    std::unique_ptr<MR_MoogLpf> moog;          ///< the ladder filter wrapper
    float on_off_level = 0.0f;                 ///< 0..1 fade of the on switch
};

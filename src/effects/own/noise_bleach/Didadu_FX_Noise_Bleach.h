#pragma once

// "Noise Bleach" (type 12): the slot's adapter around the eight-band noise gate. It turns the
// eight band levels into parameter events, hands the gate its exchange block (band solo flags,
// the stereo link, the general gating amount, whether an auxiliary pair is present, the waveform
// band), lets it process the main pair and, when the slot has one, an auxiliary pair, and adds
// dry/wet and the 200-sample on/off crossfade.
//
// "LR Link" on lets both channels gate together on the mean of their band levels; off, each
// channel gates on its own. The gate's inversion switch (exchange entry 48) is never set: it
// would pass the noise and remove the music.
//
// With an auxiliary pair the gate's removed-signal outputs are written into it: the auxiliary
// buffers come back holding what the gate took out of the main pair.
//
// After each processed block the analysis (Didadu_FX_Noise_Bleach_Analysis) records one band;
// "GATE", "CLEAN" and "BLEACH" ask it for suggested band levels, which the slot takes with
// take_suggested_levels and puts on the "SUB" knobs.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach_Analysis.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzbl/NoiseBleachExchange.h"

#include <memory>
#include <vector>

class Didadu_FX_Noise_Bleach
{
public:
    static constexpr int kBands = 8;
    static constexpr int kUnitParams = 9;        ///< global level, then the eight band levels
    static constexpr int kMaxBlock = 64;
    static constexpr float kAuxStep = 0.001f;    ///< auxiliary gain change per sample
    static constexpr int kVectorSize = 1024;

    /// Builds the gate and resets it at the rate for 64-sample blocks.
    explicit Didadu_FX_Noise_Bleach (double sampleRate);
    Didadu_FX_Noise_Bleach (const Didadu_FX_Noise_Bleach&) = delete;
    Didadu_FX_Noise_Bleach& operator= (const Didadu_FX_Noise_Bleach&) = delete;

    /// One block in place: the auxiliary buffer pair (no pair when either is null), the trigger
    /// flags (not read), per band 0..7 its "SUB" values and flag and its "SOLO" switch, the "LR Link",
    /// "GATE", "CLEAN" and "BLEACH" switches, "GENERAL" (first value), "Dry/Wet" values and flag,
    /// the on switch, an unused int, n samples (1..64) and the slot's waveform setting. Values
    /// outside 0..1 are limited; one that is not a number takes its default. A "Dry/Wet" constant
    /// at 0 skips the gate and clears the analysis.
    void filter (float* left, float* right, float* auxLeft, float* auxRight, const int* trigFlags,
                 const float* sub0, int sub0Varies, bool solo0, const float* sub1, int sub1Varies, bool solo1,
                 const float* sub2, int sub2Varies, bool solo2, const float* sub3, int sub3Varies, bool solo3,
                 const float* sub4, int sub4Varies, bool solo4, const float* sub5, int sub5Varies, bool solo5,
                 const float* sub6, int sub6Varies, bool solo6, const float* sub7, int sub7Varies, bool solo7,
                 bool lrLink, bool gateButton, bool cleanButton, bool bleachButton, float general, const float* dryWet,
                 int dryWetVaries, bool on, int unused, int n, bool computeWaveforms);

    /// True once after the analysis has answered a press: `levels` then holds the suggested
    /// normalised "SUB" value of each band, -1 for a band to leave as it is.
    bool take_suggested_levels (float levels[kBands]);
    double sample_rate;                             ///< the unit's sample rate
    float period;                                   ///< 1 / rate
    int block_length = kMaxBlock;                   ///< largest block of the gate
    vad::PluginPoolHostMini host;                   ///< host of the gate; outlives it
    std::unique_ptr<vad::pi::nzbl::NoiseBleach> gate; ///< the eight-band noise gate
    float aux_gain = 0.0f;                          ///< gain of the auxiliary pair, glides to "Dry/Wet"
    float last_sent[kUnitParams];                   ///< the value each gate parameter got last, -1 at first
    bool waveform_flag = true;                      ///< the slot's waveform setting of the last block
    int analysis_band = 0;                          ///< band 0..7 sent to the gate's monitor outputs
    int sent_events = 0;                            ///< parameter events the gate got in the last run
    float on_off_level = 0.0f;                      ///< 0..1 fade of the on switch
    float information[vad::pi::nzbl::exchange::size] = {}; ///< the exchange block of the last block
    Didadu_FX_Noise_Bleach_Analysis analysis;       ///< records of the gate and the suggestions
    int recorded_band = 0;                          ///< band the analysis recorded last
    bool suggestions_ready = false;                 ///< analysis.suggested not yet taken by the slot

private:
    void run_gate (float* left, float* right, float* auxLeft, float* auxRight, const float* const* subs,
                   const int* subVaries, const bool* solos, bool lrLink, float general, int n);
    void record_analysis (const bool* solos, int n);

    enum Vector
    {
        kInLeft, kInRight, kOutLeft, kOutRight, kAuxInLeft, kAuxInRight, kAuxOutLeft, kAuxOutRight, kVectorCount
    };
    std::vector<float> vectors[kVectorCount];          ///< the gate's input and output buffers
    std::vector<float> monitor_buffers;                ///< 16 band monitor buffers of 64 floats
    vad::piapi::EventTs events[kUnitParams];
    const vad::piapi::EventTs* event_list[kUnitParams] = {};
    float dry_copy[2][kMaxBlock] = {};                 ///< the block's input, for "Dry/Wet"
    float fade_copy[2][kMaxBlock] = {};                ///< the block's input while a fade runs
};

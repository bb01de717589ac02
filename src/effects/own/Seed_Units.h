#pragma once

// "ZIRO ZA" state (type 17) and the "ZERI RI" voice (type 18). Neither processes audio: a ZIRO ZA
// slot has no processing at all, and the voice's processing needs the shell's wave-table list,
// which no part of the plug-in makes; both slots pass their audio unchanged and never report
// themselves active. The voice keeps its four spectral-freeze units at the slot's rate.

#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/vbase/AllocAlign.h"
#include "units/sfreeze/SpectralFreeze.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class fast_Bezier;
struct WTS_Structure;

class Seed_FX
{
public:
    /// A small state object; nothing processes it.
    explicit Seed_FX (double sampleRate);

    double sample_rate;            ///< the state's sample rate
    float buffer_a[64] = {};       ///< work buffer
    float buffer_b[64] = {};       ///< work buffer
    float on_off_level = 0.0f;     ///< stays 0: no operation processes this state
    float working[8] = {};         ///< zeroed working state
    int flag = 1;                  ///< set to 1 at construction
};

class Seed_VOICE
{
public:
    /// Keeps the curve table (the block length is not read; the voice works in 64) and builds four
    /// spectral-freeze units reset at the rate for 64-sample blocks.
    Seed_VOICE (double sampleRate, int blockLength, fast_Bezier* curves);
    Seed_VOICE (const Seed_VOICE&) = delete;
    Seed_VOICE& operator= (const Seed_VOICE&) = delete;

    /// One block in place: values and flags of parameters 0, 1, 2, 4, 6, 8, 9, 12, 13, 16, 17, 20 and
    /// 24 to 35; first values of 116 to 119 and of 23; the switch of 114; values and flags of 36, 37,
    /// 44, 45, 48, 52 to 55 and 60 to 63; a fixed 0.5 and a one-value buffer of 0.5 with flag 0; the
    /// MIDI note (-1 none); n samples. The voice has no source to play: the audio passes unchanged
    /// and the level stays 0.
    void filter (float* left, float* right, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, float, float, float, float, float, bool, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, float half, const float* halfBuffer, int halfVaries,
                 int note, int n);

    double sample_rate;              ///< the voice's sample rate
    double inverse_rate = 0.0;       ///< 1 / rate
    float rate_scale = 0.0f;         ///< (1 / rate) x 44100
    int block_length = 64;           ///< block length of the voice and its units
    int window_length = 0;           ///< truncation of rate x 0.015 samples
    double window_inverse = 0.0;     ///< 1 / window length
    fast_Bezier* curve_table;        ///< shared, not owned
    std::vector<WTS_Structure*>* wave_structures = nullptr; ///< written by the slot before each block
    vad::PluginPoolHostMini host;    ///< host of the four units; outlives them
    std::unique_ptr<vad::pi::sfreeze::SpectralFreeze> freezes[4]; ///< the four voice units
    float on_off_level = 0.0f;       ///< level of the voice; stays 0
    int current_note = -1;           ///< note of the voice (-1 none)
    juce::Random random;             ///< seeded from the system at creation
    /// Work vectors of the voice processing, 1024 floats each, 16-byte aligned.
    std::vector<float, vbase::AllocAlign<float, 16>> work[5];
    float last_sent[14];             ///< last values sent to the units, -1 at creation
};

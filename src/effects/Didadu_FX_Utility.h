#pragma once

// "Bit/Samplerate" (type 8), "Live Control" (type 9) and "Noise Bleach" (type 12). Stand-ins: the
// rate fields exist as the slot's rate change writes them; the blocks pass the audio unchanged.

#include "dsp/piapi/PluginPoolHost.h"
#include "effects/LibraryUnitStandIn.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class Didadu_FX_BitRed
{
public:
    /// Takes 44100 Hz below 2000 Hz.
    explicit Didadu_FX_BitRed (double sampleRate);
    /// One block in place: bit depth, sample rate, waveshaper type 0..16, level values and flag, DC
    /// offset, the "ON Bit", "ON SR", "ON MATH", "ON DC" and "AUTODC" switches, dry/wet values and
    /// flag, the on switch and n samples (stand-in: the audio passes unchanged; the on/off level
    /// follows `on`).
    void filter (float* left, float* right, float bits, float sampleRate, int shaper, const float* level,
                 int levelVaries, float dcOffset, bool bitsOn, bool rateOn, bool mathOn, bool dcOn, bool autoDc,
                 const float* dryWet, int dryWetVaries, bool on, int n);

    double sample_rate;          ///< the unit's sample rate
    float four_periods;          ///< (1 / rate) x 4
    float on_off_level = 0.0f;   ///< 0..1 fade of the on switch
};

/// Key-press classifier of the Live Control unit (stand-in: its state only).
struct Key_Analyser
{
    bool key_down = false;   ///< the key's last state
    long held_samples = 0;   ///< samples the key has been held
};

class Didadu_FX_oldFilter
{
public:
    /// Keeps the larger of the rate and 11025 Hz and its reciprocal.
    explicit Didadu_FX_oldFilter (double sampleRate);
    /// One block: the host block's MIDI buffer and the sub-block's first sample in it, song and
    /// marker 0..15, the "Rec", "Undo", "Clear", "Play", "Stop" and "Reset" switches, the level, the
    /// on switch and n samples (stand-in: the audio passes unchanged and no MIDI is written).
    void filter (float* left, float* right, juce::MidiBuffer& midi, int midiOffset, int song, int marker, bool rec,
                 bool undo, bool clear, bool play, bool stop, bool reset, float level, bool on, int n);

    double sample_rate;        ///< at least 11025
    double inverse_rate;       ///< 1 / sample_rate
    Key_Analyser keys[2];      ///< the two key-press classifiers
};

class Didadu_FX_Noise_Bleach
{
public:
    /// Builds the multiband noise gate unit reset at the rate for 64-sample blocks.
    explicit Didadu_FX_Noise_Bleach (double sampleRate);
    Didadu_FX_Noise_Bleach (const Didadu_FX_Noise_Bleach&) = delete;
    Didadu_FX_Noise_Bleach& operator= (const Didadu_FX_Noise_Bleach&) = delete;
    /// One block in place: the auxiliary buffer pair (either may be null), the trigger flags, per band
    /// 0..7 its level values and flag and its solo switch, the "LR Link", "GATE", "CLEAN" and
    /// "BLEACH" switches, the general level, dry/wet values and flag, the on switch, an unused int, n
    /// samples and the compute-waveforms flag (stand-in: the audio passes unchanged; the on/off
    /// level follows `on`).
    void filter (float* left, float* right, float* auxLeft, float* auxRight, const int* trigFlags,
                 const float*, int, bool, const float*, int, bool, const float*, int, bool, const float*, int, bool,
                 const float*, int, bool, const float*, int, bool, const float*, int, bool, const float*, int, bool,
                 bool lrLink, bool gate, bool clean, bool bleach, float general, const float* dryWet, int dryWetVaries,
                 bool on, int unused, int n, bool computeWaveforms);

    double sample_rate;                       ///< the unit's sample rate
    float period;                             ///< 1 / rate
    int block_length = 64;                    ///< block length of the library unit
    vad::PluginPoolHostMini host;             ///< host of the library unit; outlives it
    std::unique_ptr<LibraryUnitStandIn> gate; ///< the noise gate library unit (noisebleach)
    float on_off_level = 0.0f;                ///< 0..1 fade of the on switch
};

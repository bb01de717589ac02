#pragma once

// "Bit/Samplerate" (type 8): a DC stage with clipping, 16 mathematical waveshapers, an amplitude
// quantiser and a sample hold, output level, dry/wet and an on/off fade.
// "Live Control" (type 9) and "Noise Bleach" (type 12) have their own files.

#include "dsp/piapi/PluginPoolHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class Didadu_FX_BitRed
{
public:
    /// Takes 44100 Hz below 2000 Hz; the DC offset starts at 0.5 and glides by 4 / rate per sample.
    explicit Didadu_FX_BitRed (double sampleRate);

    /// Shapes n samples in place with waveshaper `type` 1..16; 0 and any other type leave them as
    /// they are. Every result is within -1..1; a result that is not finite becomes 0.
    static void Process_Math (float* samples, int type, int n);

    /// One block in place: "Bit" and "Sample" (first values), waveshaper type 0..16, "Level" values
    /// and flag, "DCOffset" (first value), the "ON Bit", "ON SR", "ON MATH", "ON DC" and "AUTODC"
    /// switches, "Dry/Wet" values and flag, the on switch and n samples. While "ON DC" is on the
    /// on/off level stays at 1: the switch "On" then does nothing and no on/off crossfade runs.
    void filter (float* left, float* right, float bits, float sampleRate, int shaper, const float* level,
                 int levelVaries, float dcOffset, bool bitsOn, bool rateOn, bool mathOn, bool dcOn, bool autoDc,
                 const float* dryWet, int dryWetVaries, bool on, int n);

    /// Largest block the unit works in; longer blocks run in pieces of this length.
    static constexpr int kPiece = 64;

    double sample_rate;            ///< the unit's sample rate
    int hold_counter[2] = {};      ///< per channel: samples since the held sample was taken
    float held_sample[2] = {};     ///< per channel: the sample being held
    float on_off_level = 0.0f;     ///< 0..1 fade of the on switch
    float dc_offset = 0.5f;        ///< DC offset currently added by the DC stage
    float four_periods;            ///< DC slew: the largest change of the DC offset per sample, 4 / rate

private:
    void run_dc_stage (float* left, float* right, float target, bool autoDc, int n);
    void run_piece (float* left, float* right, float bits, float sampleRate, int shaper, const float* level,
                    int levelVaries, float dcOffset, bool bitsOn, bool rateOn, bool mathOn, bool dcOn, bool autoDc,
                    const float* dryWet, int dryWetVaries, bool on, int n);
    void reduce_channel (float* x, int channel, float bits, float sampleRate, int shaper, const float* level,
                         int levelVaries, int n);

    float dry_copy[2][kPiece] = {}; ///< input of the piece after the DC stage, for dry/wet and the on/off fade
};

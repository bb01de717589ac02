#pragma once

// The units that capture slices of their input: "Ring/Amp Mod" (type 7), "Flux" (type 11) and
// "Ostrel 2" (type 15), each with its slice engine (FLUX_SliceEngine.h); the ring modulator and
// Ostrel 2 also play the 39 oscillators of Didadu_FX_ModOscillators.h.

#include "effects/own/slice/Didadu_FX_ModOscillators.h"
#include "effects/own/slice/FLUX_SliceEngine.h"

#include <cstdint>

class fast_Bezier;

/// Unit type 7, "Ring/Amp Mod": rings (input x oscillator), replaces (oscillator x 0.5) or re-slices
/// (the slice engine's loop) its input in seven modes, at the played pitch or an octave lower, with
/// portamento, stereo detune, input-following FM, hard sync, wet gain, dry/wet and an on/off fade.
class Didadu_FX_RingMod
{
public:
    /// Builds the 39 oscillators on the shared waveform bank, the slice engine and the tables.
    Didadu_FX_RingMod (double sampleRate, int blockLength, fast_Bezier* curves);
    ~Didadu_FX_RingMod();
    Didadu_FX_RingMod (const Didadu_FX_RingMod&) = delete;
    Didadu_FX_RingMod& operator= (const Didadu_FX_RingMod&) = delete;

    /// The slot's rate change (44100 for a rate that is not a positive number): the rate fields,
    /// the sync crossfade length int(16 x rate / 44100) with its buffers, the selection fade step
    /// and the slice engine.
    void set_Samplerate (double sampleRate);

    /// Frees the oscillators; called before the unit is deleted.
    void delete_OSC();

    /// One call of n <= 64 samples in place: the trigger words (one per sample, the summary at 66;
    /// may be null); "Note", "Pitch" values and flags; "OSYNC"; "L/R" values and flag; "Flux";
    /// "Volume", "Fine Post", "Pitch Post", "Wet Gain" and "IFM / FM" values with flags; the mode
    /// 0..6, oscillator 0..38 and scale 0..37; the sync divider, "OSC NOTE", "Legato", "P.ENV.x2",
    /// "V2A", "V2A Lvl" and "V2A Vel" (only "P.ENV.x2" acts); "Sl Up", "Sl Dw" and "PHASE"; a
    /// constant 0 and false; "Dry/Wet" values and flag; "On"; n; two false flags. Values outside
    /// 0..1 are clamped, a value that is not a number takes the parameter's default.
    void filter (float* left, float* right, const int* trigFlags, const float* note, int noteVaries, const float* pitch,
                 int pitchVaries, bool oscSync, const float* leftRight, int leftRightVaries, float flux,
                 const float* volume, int volumeVaries, const float* finePost, int finePostVaries,
                 const float* pitchPost, int pitchPostVaries, const float* wetGain, int wetGainVaries,
                 const float* ifm, int ifmVaries, int modulation, int oscIndex, int scale, int syncDivider,
                 bool oscNote, bool legato, bool pitchEnvX2, bool v2a, float v2aLevel, const float* v2aVelocity,
                 int v2aVelocityVaries, float slideUp, float slideDown, float phase, float zero, bool off,
                 const float* dryWet, int dryWetVaries, bool on, int n, bool, bool);

    /// Stereo rate factor of a detune value, exactly 1 between 0.4997 and 0.5003.
    static double stereo_factor (double v);
    /// The mode's octave offset in semitones (12 for modes 2, 4 and 6).
    static int octave_offset (int mode);

    double sample_rate;                 ///< the unit's sample rate
    float period = 0.0f;                ///< 1 / rate
    float control_step = 0.0f;          ///< 44100 / (16 x rate): the sync crossfade step
    int control_step_inverse = 0;       ///< truncation of 16 x rate / 44100: the sync crossfade length
    double rate_over_1024 = 0.0;        ///< rate x 0.0009765625
    int table_length = 0;               ///< min(rate x 300 / 44100, 2416)
    float table_length_inverse = 0.0f;  ///< 1 / table length
    float smoothing = 0.0f;             ///< 0.00031830987 / (period + 0.00031830987)
    float period_x50_a = 0.0f;          ///< 50 x period: the oscillator fade step
    float period_x50_b = 0.0f;          ///< 50 x period
    float period_x250 = 0.0f;           ///< 250 x period
    fast_Bezier* curve_table;           ///< shared, not owned
    Unit_Mod_OSC* osc = nullptr;        ///< the 39 oscillators (owned)
    FLUX_for_ring* flux = nullptr;      ///< slice engine (owned)
    int delete_osc_count = 0;           ///< number of delete_OSC calls
    float on_off_level = 0.0f;          ///< 0..1 fade of the on switch
    FLUX_Pitch_Front pitch_front;       ///< note and scale tables

    double glide_rate = -10000000.0;    ///< current oscillator rate (table samples per sample)
    double applied_rate = -10000000.0;  ///< rate last given to the resamplers
    float slide_up_value = -1.0f, slide_down_value = -1.0f; ///< last Sl Up / Sl Dw
    double slide_up_speed = 0.1, slide_down_speed = 0.1;    ///< per-sample relative glide speeds
    bool slide_up_instant = false, slide_down_instant = false; ///< a slide value of 0: no glide
    float last_left_right = -2.0f;      ///< L/R of the last call
    int32_t mode = -1;                  ///< stored mode
    bool mode_toggle = true;            ///< set after a fade-out call and at construction
    double last_frequency = 0.0;        ///< frequency of the last call in Hz (mode 0: 220)

private:
    float dry_left[64] = {};            ///< the call's input: dry path and on/off fade source
    float dry_right[64] = {};
};

/// Unit type 11, "Flux": loops a two-period slice of its input as a pitched tone at Note, Pitch and
/// Scale, recaptured on the Trigs grid or morphed by Flux, with fine and stereo detune, peak
/// normalisation by Volume, added noise, dry/wet and a 200-sample on/off fade.
class Didadu_FX_Flux
{
public:
    /// Keeps the curve table (not read) and builds the tables, the engine and the noise generator at
    /// the rate (44100 Hz for a rate that is not a positive number).
    Didadu_FX_Flux (double sampleRate, fast_Bezier* curves);
    ~Didadu_FX_Flux();
    Didadu_FX_Flux (const Didadu_FX_Flux&) = delete;
    Didadu_FX_Flux& operator= (const Didadu_FX_Flux&) = delete;

    /// The slot's rate change: stores rate and period, resets the engine's slices and ring position
    /// and seeds the noise generator anew.
    void set_Samplerate (double sampleRate);

    /// One block of n <= 64 samples in place (longer blocks process their first 64): the trigger
    /// words (one per sample, the summary at 66; null: no trigger); note, pitch, noise and
    /// left/right values with their flags; the flux values; volume values and flag; the trigger
    /// choice 0..13; fine pitch values and flag; the scale 0..37; dry/wet values and flag; the on
    /// switch and n. Values outside 0..1 are clamped, and a value that is not a number takes the
    /// parameter's default.
    void filter (float* left, float* right, const int* trigFlags, const float* note, int noteVaries, const float* pitch,
                 int pitchVaries, const float* noise, int noiseVaries, const float* leftRight, int leftRightVaries,
                 const float* flux, const float* volume, int volumeVaries, int trigger, const float* fine,
                 int fineVaries, int scale, const float* dryWet, int dryWetVaries, bool on, int n);

    /// Rate factor of a detune value: 1 + (v - 0.5) / 4 above 0.5, 1 / (1 + (0.5 - v) / 4) below it.
    static double rate_factor (double v);
    /// Next noise value, (15-bit draw) / 16384 - 1, in -1 .. 1 - 1/16384.
    float next_noise();

    /// Seed of the noise generator at construction and at each rate change.
    static constexpr uint32_t kNoiseSeed = 0x2545F491u;

    double sample_rate;              ///< the unit's sample rate
    float period = 0.0f;             ///< 1 / rate
    fast_Bezier* curve_table;        ///< shared, not owned
    FLUX_for_flux* flux = nullptr;   ///< slice engine (owned)
    float on_off_level = 0.0f;       ///< 0..1 fade of the on switch
    double kept_frequency = -10000000.0; ///< last target frequency in Hz; negative: none yet
    int32_t start_state = -1;        ///< 3 once the first block has been processed
    bool start_toggle = true;        ///< cleared by the first block
    FLUX_Pitch_Front pitch_front;    ///< note and scale tables
    uint32_t noise_state = kNoiseSeed; ///< the unit's own noise generator

private:
    float dry_left[64] = {};         ///< the block's input, also the on/off fade's source
    float dry_right[64] = {};
};

/// Unit type 15, "Ostrel 2": the ring modulator's design on its own parameter set: the same seven
/// modes and 39 waveforms, no portamento, wet gain, FM or post offsets; a trigger grid for the slice
/// engine, noise on the slice input or the oscillator mix, and the slot's frequency factor.
class Didadu_FX_Ostrel2
{
public:
    /// Builds the 39 oscillators on the shared waveform bank (the block length is not read), the slice
    /// engine and the tables.
    Didadu_FX_Ostrel2 (double sampleRate, int blockLength, fast_Bezier* curves);
    ~Didadu_FX_Ostrel2();
    Didadu_FX_Ostrel2 (const Didadu_FX_Ostrel2&) = delete;
    Didadu_FX_Ostrel2& operator= (const Didadu_FX_Ostrel2&) = delete;

    /// The slot's rate change: the rate fields, the sync crossfade length int(32 x rate / 44100) with
    /// its buffers, the selection fade step, the slice engine; the noise restarts from its seed.
    void set_Samplerate (double sampleRate);

    /// Frees the oscillators; called before the unit is deleted.
    void delete_OSC();

    /// Fills one frame with a basic shape of the given type with the unit's curve table (the float
    /// is not read): see mod_osc_basic_shape.
    void Init_Frame_To_Basic_Shape (float, Frame_for_Ostrel2* frame, int type);

    /// One block in place: the trigger words; the mode 0..6; "Root"; the oscillator 0..38;
    /// "O.Noise" values and flag; "O.Sync"; "O.Vol" values and flag; the trigger grid 0..13 and the
    /// scale 0..37; "Flux"; "Future" and "AUTO" (not read); "P.Pitch" and "P.L/R" values with flags;
    /// "P.Tune" and "P.Fine" values with flags (not read); "Dry/Wet" values and flag; "On"; n.
    void filter (float* left, float* right, const int* trigFlags, int modulation, float root, int oscType,
                 const float* noise, int noiseVaries, bool oscSync, const float* volume, int volumeVaries, int trigger,
                 int scale, float flux, float futur, bool autoOn, const float* pitch, int pitchVaries,
                 const float* leftRight, int leftRightVaries, const float* tune, int tuneVaries, const float* fine,
                 int fineVaries, const float* dryWet, int dryWetVaries, bool on, int n);

    /// Next noise value, (15-bit draw) / 16384 - 1.
    float next_noise();
    /// Seed of the noise generator at construction and at each rate change.
    static constexpr uint32_t kNoiseSeed = 0x6A09E667u;

    double sample_rate;                 ///< the unit's sample rate
    float period = 0.0f;                ///< 1 / rate
    float control_step = 0.0f;          ///< 44100 / (rate x 32): the sync crossfade step
    int control_step_inverse = 0;       ///< truncation of 32 x rate / 44100: the sync crossfade length
    float period_x50 = 0.0f;            ///< 50 x period: the oscillator fade step
    double shared_value = 0.0;          ///< the slot's frequency factor, copied before each block; 0: none
    fast_Bezier* curve_table;           ///< shared, not owned
    Unit_Mod_OSC* osc = nullptr;        ///< the 39 oscillators (owned)
    FLUX_for_Ostrel2* flux = nullptr;   ///< slice engine (owned)
    int delete_osc_count = 0;           ///< number of delete_OSC calls
    float on_off_level = 0.0f;          ///< 0..1 fade of the on switch
    FLUX_Pitch_Front pitch_front;       ///< note and scale tables
    uint32_t noise_state = kNoiseSeed;  ///< the unit's own noise generator

    double last_rate = -10000000.0;     ///< rate last given to the resamplers
    float last_left_right = -2.0f;      ///< P.L/R of the last block
    int32_t mode = -1;                  ///< stored mode
    bool mode_toggle = true;            ///< set after a fade-out call and at construction
    double last_frequency = 0.0;        ///< frequency of the last block in Hz

private:
    void add_noise (float* left, float* right, const float* noise, int noiseVaries, int n);

    float dry_left[64] = {};            ///< the block's input: dry path and on/off fade source
    float dry_right[64] = {};
};

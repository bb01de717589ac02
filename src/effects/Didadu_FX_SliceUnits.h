#pragma once

// The units that capture slices of their input: "Ring/Amp Mod" (type 7), "Flux" (type 11) and
// "Ostrel 2" (type 15), each with its slice engine (FLUX_SliceEngine.h). The Flux unit is built;
// the ring modulator and Ostrel 2 are stand-ins around their real engines: their rate-dependent
// fields exist as the slot's rate change writes them, and their blocks pass the audio unchanged.

#include "effects/FLUX_SliceEngine.h"

#include <cstdint>

class fast_Bezier;

/// The modulation oscillator of the ring modulator and of Ostrel 2 (stand-in: its phase only).
struct Unit_Mod_OSC
{
    double phase = 0.0; ///< oscillator phase
};

class Didadu_FX_RingMod
{
public:
    /// Keeps the curve table; builds the modulation oscillator and the slice capturer.
    Didadu_FX_RingMod (double sampleRate, int blockLength, fast_Bezier* curves);
    ~Didadu_FX_RingMod();
    Didadu_FX_RingMod (const Didadu_FX_RingMod&) = delete;
    Didadu_FX_RingMod& operator= (const Didadu_FX_RingMod&) = delete;

    /// Frees the modulation oscillator; called before the unit is deleted.
    void delete_OSC();
    /// One block in place: the trigger flags; note and pitch values with flags; oscillator sync;
    /// left/right values and flag; flux amount; volume, fine-post, pitch-post, wet-gain and
    /// frequency-modulation values with flags; modulation mode 0..6, oscillator, scale and sync
    /// divider choices; oscillator-note, legato, doubled-pitch-envelope and velocity-to-amplitude
    /// switches; velocity-to-amplitude level, velocity values and flag; slide up and down; phase; a
    /// constant 0 and false; dry/wet values and flag; the on switch; n samples; two false flags
    /// (stand-in: the audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, const int* trigFlags, const float*, int, const float*, int,
                 bool oscSync, const float*, int, float flux, const float*, int, const float*, int,
                 const float*, int, const float*, int, const float*, int, int modulation, int osc, int scale,
                 int syncDivider, bool oscNote, bool legato, bool pitchEnvX2, bool v2a, float v2aLevel,
                 const float*, int, float slideUp, float slideDown, float phase, float zero, bool off,
                 const float*, int, bool on, int n, bool, bool);

    double sample_rate;                 ///< the unit's sample rate
    float period = 0.0f;                ///< 1 / rate
    float control_step = 0.0f;          ///< 44100 / (16 x rate)
    int control_step_inverse = 0;       ///< truncation of 1 / control step
    double rate_over_1024 = 0.0;        ///< rate x 0.0009765625
    int table_length = 0;               ///< min(rate x 300 / 44100, 2416)
    float table_length_inverse = 0.0f;  ///< 1 / table length
    float smoothing = 0.0f;             ///< 0.00031830987 / (period + 0.00031830987)
    float period_x50_a = 0.0f;          ///< 50 x period
    float period_x50_b = 0.0f;          ///< 50 x period
    float period_x250 = 0.0f;           ///< 250 x period
    fast_Bezier* curve_table;           ///< shared, not owned
    Unit_Mod_OSC* osc = nullptr;        ///< modulation oscillator (owned)
    FLUX_for_ring* flux = nullptr;      ///< slice capturer (owned)
    int delete_osc_count = 0;           ///< number of delete_OSC calls
    float on_off_level = 0.0f;          ///< 0..1 fade of the on switch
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

class Didadu_FX_Ostrel2
{
public:
    /// Keeps the curve table (the block length is not read); builds the oscillator and the capturer.
    Didadu_FX_Ostrel2 (double sampleRate, int blockLength, fast_Bezier* curves);
    ~Didadu_FX_Ostrel2();
    Didadu_FX_Ostrel2 (const Didadu_FX_Ostrel2&) = delete;
    Didadu_FX_Ostrel2& operator= (const Didadu_FX_Ostrel2&) = delete;

    /// Frees the modulation oscillator; called before the unit is deleted.
    void delete_OSC();
    /// One block in place: the trigger flags; modulation source 0..6; root; oscillator type 0..38;
    /// oscillator noise values and flag; oscillator sync; oscillator volume values and flag; trigger
    /// and scale choices; flux amount; the "Futur" value and "AUTO" switch (ignored); pitch and
    /// left/right values with flags; "P.Tune" and "P.Fine" values with flags (ignored); dry/wet values
    /// and flag; the on switch and n samples (stand-in: the audio passes unchanged; the on/off level
    /// follows `on`).
    void filter (float* left, float* right, const int* trigFlags, int modulation, float root, int oscType,
                 const float*, int, bool oscSync, const float*, int, int trigger, int scale, float flux,
                 float futur, bool autoOn, const float*, int, const float*, int, const float*, int,
                 const float*, int, const float*, int, bool on, int n);

    double sample_rate;                 ///< the unit's sample rate
    float period = 0.0f;                ///< 1 / rate
    float control_step = 0.0f;          ///< 44100 / (rate x 32)
    int control_step_inverse = 0;       ///< truncation of 1 / control step
    float period_x50 = 0.0f;            ///< 50 x period
    double shared_value = 0.0;          ///< the slot's shared value, written before each block
    fast_Bezier* curve_table;           ///< shared, not owned
    Unit_Mod_OSC* osc = nullptr;        ///< modulation oscillator (owned)
    FLUX_for_Ostrel2* flux = nullptr;   ///< slice capturer (owned)
    int delete_osc_count = 0;           ///< number of delete_OSC calls
    float on_off_level = 0.0f;          ///< 0..1 fade of the on switch
};

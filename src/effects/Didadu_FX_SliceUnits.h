#pragma once

// The units that capture slices of their input: "Ring/Amp Mod" (type 7), "Flux" (type 11) and
// "Ostrel 2" (type 15), with their slice capturers and modulation oscillators. Stand-ins: the
// rate-dependent fields exist as the slot's rate change writes them; the blocks pass the audio
// unchanged.

class fast_Bezier;

/// The modulation oscillator of the ring modulator and of Ostrel 2 (stand-in: its phase only).
struct Unit_Mod_OSC
{
    double phase = 0.0; ///< oscillator phase
};

/// Slice capturer of the ring modulator.
struct FLUX_for_ring
{
    /// Stores the rate and period and resets the capture positions, flags and counters.
    void set_Samplerate (double sampleRate);

    double sample_rate = 0.0;   ///< the capturer's rate
    double period = 0.0;        ///< 1 / rate
    long capture_position = 0;  ///< where the next captured sample goes
    long play_position = 0;     ///< where the repetition reads
    bool capturing = false;     ///< a slice is being captured
    bool playing = false;       ///< a slice is being repeated
    long counter = 0;           ///< samples counted in the current slice
};

/// Slice capturer of Ostrel 2, with the same rate change as the ring modulator's.
struct FLUX_for_Ostrel2 : FLUX_for_ring
{
};

/// Slice capturer of the Flux unit.
struct FLUX_for_flux
{
    /// Stores the rate and period, resets the capture state and sets the gain to 1.
    void set_Samplerate (double sampleRate);

    double sample_rate = 0.0;   ///< the capturer's rate
    double period = 0.0;        ///< 1 / rate
    long capture_position = 0;  ///< where the next captured sample goes
    long play_position = 0;     ///< where the repetition reads
    bool capturing = false;     ///< a slice is being captured
    float gain = 1.0f;          ///< output gain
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

class Didadu_FX_Flux
{
public:
    /// Keeps the curve table and builds the slice capturer.
    Didadu_FX_Flux (double sampleRate, fast_Bezier* curves);
    ~Didadu_FX_Flux();
    Didadu_FX_Flux (const Didadu_FX_Flux&) = delete;
    Didadu_FX_Flux& operator= (const Didadu_FX_Flux&) = delete;

    /// One block in place: the trigger flags; note, pitch, noise and left/right values with their
    /// flags; the flux values; volume values and flag; the trigger selection 0..13; fine pitch values
    /// and flag; the scale 0..37; dry/wet values and flag; the on switch and n samples (stand-in: the
    /// audio passes unchanged; the on/off level follows `on`).
    void filter (float* left, float* right, const int* trigFlags, const float* note, int noteVaries, const float* pitch,
                 int pitchVaries, const float* noise, int noiseVaries, const float* leftRight, int leftRightVaries,
                 const float* flux, const float* volume, int volumeVaries, int trigger, const float* fine,
                 int fineVaries, int scale, const float* dryWet, int dryWetVaries, bool on, int n);

    double sample_rate;              ///< the unit's sample rate
    float period = 0.0f;             ///< 1 / rate
    fast_Bezier* curve_table;        ///< shared, not owned
    FLUX_for_flux* flux = nullptr;   ///< slice capturer (owned)
    float on_off_level = 0.0f;       ///< 0..1 fade of the on switch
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

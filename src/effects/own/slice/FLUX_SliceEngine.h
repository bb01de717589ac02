#pragma once

// The slice engine of the Flux, ring modulator and Ostrel 2 units: a ring of the last 65,536 input
// samples, two slice banks of two periods of a target frequency each, played back as endless loops
// at that frequency with a 20 ms crossfade between the banks; plus the front end the three units
// share (note and scale tables, the target frequency, the trigger masks).
//
// Everything here runs on the audio thread and allocates nothing: the engine is built once by its
// unit's constructor.

#include <cstdint>

/// Ring and bank sizes in samples (a power of two, so ring indices wrap by a mask).
constexpr int64_t FLUX_RING_SIZE = 65536;
constexpr int64_t FLUX_RING_MASK = FLUX_RING_SIZE - 1;

/// Shortest slice.
constexpr int64_t FLUX_MIN_SLICE = 32;

/// Longest slice: every ring sample a capture reads must be older than the write point. A capture
/// reaches back 2n (the source start) + n/8 (the loop fade before it) + 64 (the trigger offset within
/// a block) + 512 (the aligned variants' zero-crossing walk) samples, and 2n + n/8 + 576 <= 65536 up
/// to n = 30569. At 96 kHz and below no note needs more (note 0, 8.18 Hz, takes 23,484 samples); at
/// 176.4 and 192 kHz notes below about 12.5 Hz get this shorter slice, which the render still
/// repeats at pitch because its speed follows the slice's own capture ratio.
constexpr int64_t FLUX_MAX_SLICE = 30569;

/// Largest trigger offset a capture accepts (the slot's sub-blocks hold at most 64 samples).
constexpr int FLUX_MAX_OFFSET = 64;

/// Largest gain of the Flux variant's normalisation (+40 dB): slices from -40 dBFS up still reach
/// full scale, and a captured noise floor is not lifted by up to 140 dB.
constexpr float FLUX_MAX_NORMALISE_GAIN = 100.0f;

/// Index of the summary word (bitwise OR of the sub-block's trigger words) in the trigger table.
constexpr int FLUX_TRIGGER_SUMMARY = 66;

/// Mask of the Trigs choice k (clamped to 0..13): the trigger bit of "Off", "2" ... "64", "Grid X",
/// "Points", the values of the shape generators' KALB_TRIG_RESULT table.
int FLUX_trigger_mask (int choice);

/// Index of the first sample 0..n-1 whose trigger word meets the mask, or -1 when the summary word
/// does not meet it (or there are no words). A summary that meets the mask without any word of the
/// block doing so (a bit carried into the summary only) counts as a trigger at sample 0.
int FLUX_first_trigger (const int* words, int mask, int n);

/// The note, pitch and scale front end: the note frequency table and the scale degree table.
class FLUX_Pitch_Front
{
public:
    /// Builds both tables.
    FLUX_Pitch_Front();

    /// Note 0..127 from a Note value: floor((x + 1/254) x 127), clamped.
    static int note_from_value (float x);
    /// Semitones 0..96 from a Pitch value (96 x, 48 at the centre).
    static double pitch_from_value (float x);
    /// p quantised by scale entry k (0 none, 1..36 the degree rows, 37 whole semitones; clamped).
    double quantise (double p, int k) const;
    /// Target frequency in Hz of note + p - 48 - offset, linear in Hz between neighbouring notes.
    double frequency (int note, double p, double offset = 0.0) const;
    /// frequency (note, quantise (p, k), offset).
    double target_frequency (int note, double p, int k, double offset = 0.0) const;

    /// Entry n: 13.75 x 2^((n - 9) / 12) Hz (note 69 = 440 Hz).
    double note_frequency[128];
    /// 38 entries of 13 degrees; -1 marks no degree, element 12 of every entry is 12 (the next root).
    double scale_degrees[38][13];
};

/// The engine's variants: the Flux unit's records its peaks and normalises, the ring modulator's and
/// Ostrel 2's align their captures to a zero crossing.
enum class FLUX_Variant
{
    flux,
    aligned
};

/// The slice engine. Members follow the order the rate change relies on; all start at 0.
class FLUX_Slice_Engine
{
public:
    /// Zeroed ring, banks and scratch, at 44100 Hz.
    explicit FLUX_Slice_Engine (FLUX_Variant variant);

    /// Stores the rate (44100 for a rate that is not a positive number) and its period, empties
    /// both banks and the ring position; ring contents and bank samples stay. The Flux variant also
    /// zeroes both peaks, sets the crossfade to 0 and the normalisation amount to 1; the aligned
    /// variants zero the current bank and the crossfade.
    void set_Samplerate (double sampleRate);

    /// Copies n input samples into the ring and advances the write position.
    void write_block (const float* left, const float* right, int n);

    /// Captures (amount >= 1) or blends (amount below 1) a slice of two periods of frequency f
    /// into the current bank, the source ending `offset` samples before the write point.
    void FLUX_Trig (double frequency, int offset, float amount);

    /// Replaces n <= 64 samples with the sounding bank(s), read at f times each channel's rate
    /// factor relative to the capture frequency.
    void render_block (float* left, float* right, int n, double frequency, double rateLeft, double rateRight);

    /// Flux variant: scales the block by (1 - v) + v / peak of the current bank, at most 100.
    void normalise_block (float* left, float* right, int n) const;

    /// The gain normalise_block applies now (1 when it leaves the block).
    float normalise_gain() const;

    const FLUX_Variant variant;

    /// [bank][channel]: a bank's slice fills its first n samples; sample n repeats sample 0.
    float bank[2][2][FLUX_RING_SIZE];
    bool has_slice[2];                  ///< the bank holds a captured slice
    int64_t slice_length[2];            ///< n of the bank's slice, 32..FLUX_MAX_SLICE
    double capture_half_frequency[2];   ///< half the target frequency at the bank's capture, Hz
    double capture_ratio[2];            ///< sample rate / slice length at capture
    double play_position[2][2];         ///< [bank][channel] fractional read position
    float peak[2];                      ///< Flux variant: largest |sample| of the last write; -1 none
    float normalisation_amount;         ///< Flux variant: 0..1, set by the unit every block
    int32_t current_bank;               ///< 0 or 1: where captures go and the output fades to
    float crossfade;                    ///< 0: bank 0 alone .. 1: bank 1 alone
    float ring[2][FLUX_RING_SIZE];      ///< the last 65,536 input samples per channel
    int64_t write_position;             ///< where the next input sample goes
    float scratch[4][64];               ///< bank 0 L, R and bank 1 L, R while both banks sound
    double sample_rate;                 ///< Hz
    double sample_period;               ///< 1 / rate

private:
    void render_bank (int b, float* left, float* right, int n, double frequency, double rateLeft,
                      double rateRight);
    int64_t aligned_start (int64_t s) const;
};

/// The Flux unit's engine.
class FLUX_for_flux : public FLUX_Slice_Engine
{
public:
    FLUX_for_flux() : FLUX_Slice_Engine (FLUX_Variant::flux) {}
};

/// The ring and amplitude modulator's engine.
class FLUX_for_ring : public FLUX_Slice_Engine
{
public:
    FLUX_for_ring() : FLUX_Slice_Engine (FLUX_Variant::aligned) {}
};

/// Ostrel 2's engine, the ring modulator's in all but name.
class FLUX_for_Ostrel2 : public FLUX_for_ring
{
};

#pragma once

// The oscillators of the ring/amplitude modulator and of Ostrel 2: one bank of 39 single-cycle
// waveforms of 1,024 samples (computed and drawn frames, built once per process), and per unit 39
// oscillators of two channels each, played through the resampler kit with hard sync to the input's
// rising zero crossings and 20 ms crossfades between selections.
//
// Construction and rate changes allocate; selecting, pitching and rendering never do.

#include "dsp/resample/InterpPack.h"
#include "dsp/resample/MipMapFlt.h"
#include "dsp/resample/ResamplerFlt.h"

#include <cstdint>
#include <memory>
#include <vector>

class fast_Bezier;

/// Waveforms in the bank, samples per waveform, channels per oscillator, samples per call.
constexpr int MOD_OSC_COUNT = 39;
constexpr int MOD_OSC_FRAME = 1024;
constexpr int MOD_OSC_CHANNELS = 2;
constexpr int MOD_OSC_MAX_BLOCK = 64;

/// One single-cycle waveform of 1,024 samples.
struct Frame_for_Ostrel2
{
    float v[MOD_OSC_FRAME];
};

/// Fills one frame with a basic shape by its type: 10..17 the eight drawn shapes (through the shape
/// store and the curve table), 18..23 and 27 -1/+1 frames with 512, 256, 128, 64, 32, 16 and 4
/// leading -1 samples, 29 white noise (a fixed-seed generator), 30..32 and 33..35 the Log family,
/// 36..38 the Ell family shifted by half a frame, 39..41 the Ell family; other types leave the frame.
void mod_osc_basic_shape (Frame_for_Ostrel2* frame, int type, fast_Bezier* curves);

/// The 39 frames "Sin 1" ... "Pul 4", built at the first call (thread-safe) with the given curve table
/// (a table of its own when null; every instance's table has the same content).
const Frame_for_Ostrel2* mod_osc_frame_bank (fast_Bezier* curves);

/// The 39 frames of the bank mip-mapped for the resamplers (1,024 samples, 80 samples of margin on
/// each side, 12 levels), built at the first call (thread-safe) and read-only after it.
const rskit::MipMapFlt* mod_osc_mip_maps();

/// Entry 0 is -36000, entry k (1..4080) round(65536 x log2(k / 40)).
const double* mod_osc_pitch_table();

/// A rate in table samples per output sample as the resampler's pitch (1/65536 octave): exact from
/// 100 up, else the pitch table interpolated at 40 x. Rates below the table's first step (1/40)
/// are taken exactly too: the table's entry 0 is not a logarithm and would raise them.
int64_t mod_osc_pitch_of_rate (double rate);

/// 39 oscillators x 2 channels over the shared bank.
class Unit_Mod_OSC
{
public:
    /// Builds the 78 chains (the frame's mip-map, resampler at position 0, pitch 0) over the bank
    /// (the shared mip-maps for the shared bank); `syncBase` is the sync crossfade length at 44.1 kHz (16 or 32 samples).
    Unit_Mod_OSC (const Frame_for_Ostrel2* bank, int syncBase, double sampleRate);
    Unit_Mod_OSC (const Unit_Mod_OSC&) = delete;
    Unit_Mod_OSC& operator= (const Unit_Mod_OSC&) = delete;

    /// Sync crossfade length int(base x rate / 44100) (at least 1) and its step 44100 / (base x rate),
    /// the selection fade step 50 / rate; sizes the sync buffers and clears the sync states.
    void set_Samplerate (double sampleRate);

    /// Makes oscillator s (clamped to 0..38) the only active one; true when the selection changed.
    bool select (int s);
    /// True while an oscillator's gain has not reached 1 (active) or 0 (inactive).
    bool fading() const { return fade_running; }

    /// Pitches of the selected oscillator's left and right resamplers (1/65536 octave).
    void set_selected_pitch (int64_t left, int64_t right);
    /// Restarts both resamplers of the selected oscillator at the sample position (0..1023).
    void restart_selected (int position);

    /// Renders every active or fading oscillator for n <= 64 samples, with hard sync to the inputs'
    /// rising zero crossings when `sync` (restarting at `position`), and mixes them by their gains into
    /// mix[0] and mix[1].
    void render (const float* inputLeft, const float* inputRight, bool sync, int position, int n);

    /// Sync crossfade length in samples, its step and the selection fade step.
    int sync_length = 16;
    float sync_step = 1.0f / 16.0f;
    float fade_step = 50.0f / 44100.0f;

    int selected = -1;                      ///< -1 until the first selection
    float gain[MOD_OSC_COUNT] = {};         ///< 0..1 per oscillator
    bool active[MOD_OSC_COUNT] = {};        ///< true for the selected one
    bool fade_running = false;              ///< see fading()
    float mix[MOD_OSC_CHANNELS][MOD_OSC_MAX_BLOCK] = {}; ///< the last render's mix

    /// Sync state of one oscillator channel.
    struct SyncState
    {
        float previous = 0.0f;     ///< last input sample of the previous call
        int hold_off = 0;          ///< samples until a crossing may sync again
        int fade_position = -1;    ///< position in the crossfade buffer; -1: no crossfade
        float fade_gain = 0.0f;    ///< weight of the new phase
        std::vector<float> buffer; ///< the old phase, sync length samples
    };

    /// One oscillator channel: the mip-mapped waveform (shared by both channels of an oscillator,
    /// and by every unit on the shared bank), its resampler, sync state and output.
    struct Chain
    {
        explicit Chain (const rskit::MipMapFlt& map) : sample (map) {}
        const rskit::MipMapFlt& sample;
        rskit::ResamplerFlt resampler;
        SyncState sync;
        float out[MOD_OSC_MAX_BLOCK] = {};
    };

    /// Chain of oscillator o, channel c.
    Chain& chain (int o, int c) { return chains[(size_t) (o * MOD_OSC_CHANNELS + c)]; }

    /// Rising crossings counted so far (for tests and the probe).
    int64_t sync_count = 0;

private:
    void render_synced (Chain& ch, const float* input, int position, int n);

    int sync_base;
    rskit::InterpPack interpolators; ///< shared by the 78 resamplers (read-only)
    std::unique_ptr<rskit::MipMapFlt[]> own_maps; ///< the mip-maps of a bank other than the shared one
    std::vector<Chain> chains;
};

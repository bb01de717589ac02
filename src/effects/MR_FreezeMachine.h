#pragma once

// The freeze machine of types 16 ("Vevodave") and 91: a master spectral-freeze unit that runs on the
// input and performs the captures, and four slave units that resynthesise the captured slots.
// Stand-in: the five units, the host and the rate-dependent steps exist; the block passes the audio
// unchanged.

#include "dsp/piapi/PluginPoolHost.h"
#include "effects/LibraryUnitStandIn.h"

#include <cstdint>
#include <memory>
#include <vector>

struct WTS_Structure;

class MR_FreezeMachine
{
public:
    /// Builds the master and the four slaves, each reset for the rate and 64-sample blocks; the
    /// second argument has no effect.
    explicit MR_FreezeMachine (double sampleRate, long maxBlock = 64);
    MR_FreezeMachine (const MR_FreezeMachine&) = delete;
    MR_FreezeMachine& operator= (const MR_FreezeMachine&) = delete;

    /// Resets all five units for the rate and blocks of 64, stores the rate and recomputes the
    /// release and scan slew steps; the rate is not limited.
    void set_Samplerate (double sampleRate);
    /// One block in place, 68 arguments: left, right; "FREEZE" values and flag; "TUNE"; "RMS";
    /// "V.ADSR" values and flag; slot 1's crystalise amount and radius, crossfade gain and crossfade;
    /// "LOCK"; "DET.PITCH", "DET.FINE"; the four slot levels (values and flags); "TIME GAP"; "SCAN"
    /// values and flag; "SCAN Q"; "O1 VOL", "O2 VOL", "O2 PCH" values and flags; "O2 TYPE"; "O2 MOD";
    /// "BEND" values and flag; "SCALE"; "SC.POST"; "SC.ROOT"; "O2 ON"; "WT ON"; "SC.ON"; the twelve
    /// crystalise and crossfade values of slots 2 to 4; "PCH.1" to "PCH.4" values and flags; the
    /// MIDI note (-1 none); "Dry/Wet" values and flag; the on switch; n samples. Returns 0 (stand-in:
    /// the audio passes unchanged; the on/off level follows `on`).
    double filter_FreezeMachine (float* left, float* right, const float*, int64_t, float tune, bool rms,
                                 const float*, int64_t, float, float, float, float, bool lock, float, float,
                                 const float*, int64_t, const float*, int64_t, const float*, int64_t,
                                 const float*, int64_t, float timeGap, const float*, int64_t, float scanQ,
                                 const float*, int64_t, const float*, int64_t, const float*, int64_t, int o2Type,
                                 float o2Mod, const float*, int64_t, int scale, bool scalePost, float scaleRoot,
                                 bool o2On, bool wtOn, bool scaleOn, float, float, float, float, float, float,
                                 float, float, float, float, float, float, const float*, int64_t,
                                 const float*, int64_t, const float*, int64_t, const float*, int64_t, int note,
                                 const float*, int64_t, bool on, int64_t n);

    /// Number of slave units, one per freeze slot.
    static constexpr int kSlaves = 4;

    vad::PluginPoolHostMini host;                  ///< host of all five units; outlives them
    std::unique_ptr<LibraryUnitStandIn> master;    ///< runs on the input and captures
    std::unique_ptr<LibraryUnitStandIn> slaves[kSlaves]; ///< slave k resynthesises slot k
    double sample_rate = 0.0;                      ///< the machine's sample rate
    int largest_block = 64;                        ///< largest block
    float on_off_level = 0.0f;                     ///< 0..1 fade of the on switch
    float release_step = 0.0f;                     ///< (10 / rate) x 4 per sample
    float scan_slew_step = 0.0f;                   ///< 500 / rate per sample
    std::vector<float> vectors[7];                 ///< master in L/R, slave in L/R, unit out L/R, aux
    std::vector<float> dry_left, dry_right;        ///< dry copies of a block
    std::vector<WTS_Structure*>* wave_structures = nullptr; ///< written by the slot before each block (may be null)
};

#pragma once

// The freeze machine of types 16 ("Vevodave") and 91: a master spectral-freeze unit that runs on the
// input and performs the captures, and four slave units that resynthesise the captured slots on
// silence. A freeze position 0..4 switches the four slots on one by one (rising at the time gap's
// rate, falling in 0.1 s); each captured slot plays through its own level and a scan window, and
// the texture is crossfaded at equal power against the live input.
//
// The wet path opens once the machine has reported: one frame length (4096 samples, counted
// across blocks) after slave 0 was first handed slot 0's spectrum, when its overlap-add is
// complete on both channels. Until then the output is the input; from then on the texture fades in
// at the rise rate. The report is withdrawn when a constant freeze of 0 has brought the position
// back to 0.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "units/sfreeze/SpectralFreeze.h"

#include <cstdint>
#include <memory>
#include <vector>

struct WTS_Structure;

class MR_FreezeMachine
{
public:
    using Unit = vad::pi::sfreeze::SpectralFreeze;

    /// Number of slave units, one per freeze slot.
    static constexpr int kSlaves = 4;
    /// Largest block; longer calls run in pieces of this length.
    static constexpr int kBlock = 64;
    /// Events of one unit call: one per unit parameter.
    static constexpr int kEvents = 14;
    /// Samples slave 0 plays after its first hand-over before the machine reports (one frame).
    static constexpr int kReportDelay = Unit::fft_len;

    /// Builds the master and the four slaves, each reset for the rate and 64-sample blocks; the
    /// second argument has no effect.
    explicit MR_FreezeMachine (double sampleRate, long maxBlock = 64);
    MR_FreezeMachine (const MR_FreezeMachine&) = delete;
    MR_FreezeMachine& operator= (const MR_FreezeMachine&) = delete;

    /// Resets all five units for the rate and blocks of 64, stores the rate and recomputes the
    /// release and scan slew steps; the machine's own state (position, switches, active slots,
    /// report, on/off level) stays.
    void set_Samplerate (double sampleRate);
    /// One block in place, 68 arguments: left, right; "FREEZE" values and flag; "TUNE"; "RMS";
    /// "V.ADSR" values and flag; slot 1's crystalise amount and radius, crossfade gain and crossfade;
    /// "LOCK"; "DET.PITCH", "DET.FINE"; the four slot levels (values and flags); "TIME GAP"; "SCAN"
    /// values and flag; "SCAN Q"; "O1 VOL", "O2 VOL", "O2 PCH" values and flags; "O2 TYPE"; "O2 MOD";
    /// "BEND" values and flag; "SCALE"; "SC.POST"; "SC.ROOT"; "O2 ON"; "WT ON"; "SC.ON"; the twelve
    /// crystalise and crossfade values of slots 2 to 4 (amount, radius, crossfade gain, crossfade
    /// per slot); "PCH.1" to "PCH.4" values and flags; the MIDI note (-1 none); "Dry/Wet" values and
    /// flag; the on switch; n samples. Only the freeze, the levels, the time gap, the scan, the
    /// crystalise and crossfade values, dry/wet and on act. Returns 0.
    double filter_FreezeMachine (float* left, float* right, const float* freeze, int64_t freezeVaries, float tune,
                                 bool rms, const float*, int64_t, float cryAmt1, float cryRad1, float cmbNum1,
                                 float combDw1, bool lock, float, float, const float* level1, int64_t level1Varies,
                                 const float* level2, int64_t level2Varies, const float* level3,
                                 int64_t level3Varies, const float* level4, int64_t level4Varies, float timeGap,
                                 const float* scan, int64_t scanVaries, float scanQ, const float*, int64_t,
                                 const float*, int64_t, const float*, int64_t, int o2Type, float o2Mod,
                                 const float*, int64_t, int scale, bool scalePost, float scaleRoot, bool o2On,
                                 bool wtOn, bool scaleOn, float cryAmt2, float cryRad2, float cmbNum2, float combDw2,
                                 float cryAmt3, float cryRad3, float cmbNum3, float combDw3, float cryAmt4,
                                 float cryRad4, float cmbNum4, float combDw4, const float*, int64_t, const float*,
                                 int64_t, const float*, int64_t, const float*, int64_t, int note,
                                 const float* dryWet, int64_t dryWetVaries, bool on, int64_t n);

    /// A per-block envelope: one value for the block (stride 0) or one per sample (stride 1).
    struct Envelope
    {
        float val[kBlock] = {};
        int stride = 0;
        float at (int i) const noexcept { return val[stride != 0 ? i : 0]; }
        void set_const (float x) noexcept { val[0] = x; stride = 0; }
    };

    /// The values that act on the sound in one block (the first value of the F inputs).
    struct BlockInputs
    {
        const float* freeze;
        int64_t freezeVaries;
        const float* level[kSlaves];
        int64_t levelVaries[kSlaves];
        float timeGap;
        const float* scan;
        int64_t scanVaries;
        float scanQ;
        float cryAmt[kSlaves], cryRad[kSlaves], cmbNum[kSlaves], combDw[kSlaves];
        const float* dryWet;
        int64_t dryWetVaries;
        bool on;
    };

    vad::PluginPoolHostMini host;              ///< host of all five units; outlives them
    std::unique_ptr<Unit> master;              ///< runs on the input and captures
    std::unique_ptr<Unit> slaves[kSlaves];     ///< slave k resynthesises slot k
    double sample_rate = 0.0;                  ///< the machine's sample rate
    int largest_block = kBlock;                ///< largest block
    float on_off_level = 0.0f;                 ///< 0..1 fade of the on switch
    float release_step = 0.0f;                 ///< (10 / rate) x 4 per sample
    float scan_slew_step = 0.0f;               ///< 500 / rate per sample
    std::vector<float> vectors[7];             ///< master in L/R, slave in L/R, unit out L/R, aux
    std::vector<float> dry_left, dry_right;    ///< dry copies of a block (also the on/off bypass)
    float input_left[kBlock] = {};             ///< the live side of the freeze crossfade
    float input_right[kBlock] = {};            ///< see input_left
    std::vector<WTS_Structure*>* wave_structures = nullptr; ///< written by the slot before each block (may be null)

    float freeze_position = 0.0f;              ///< 0..4
    float slot_switch[kSlaves] = {};           ///< 0 or 1: the master's freeze switch of slot k
    bool slot_active[kSlaves] = {};            ///< slave k holds slot k's spectrum
    Envelope slot_gain[kSlaves];               ///< share of slot k in the texture
    Envelope dry_env;                          ///< share of the live input, 1 = all live
    float scan_weight[kSlaves] = {};           ///< smoothed scan weights, carried across blocks
    float slave_out[kSlaves][2][kBlock] = {};  ///< each slave's output of the block
    float mix[2][kBlock] = {};                 ///< the texture of the block
    bool reported = false;                     ///< the wet path is open
    float reported_value = 0.0f;               ///< the value of the last report
    float fade_in = 0.0f;                      ///< 0..1 fade of the wet path after the report
    bool slot0_started = false;                ///< slot 0 switched on and its capture is not complete
    bool slot0_complete = false;               ///< slot 0's capture completed in the last block
    int64_t report_count = -1;                 ///< samples slave 0 played since its first hand-over, -1 none
    int handover_count[kSlaves] = {};          ///< hand-overs to slave k since construction

private:
    void process_piece (float* left, float* right, const BlockInputs& in, int n);
    void run_unit (Unit& unit, const float* inL, const float* inR, int n);
    void add_event (int32_t timestamp, int index, float value);

    vad::piapi::EventTs events[kEvents];
    const vad::piapi::EventTs* event_list[kEvents] = {};
    int nbr_events = 0;
};

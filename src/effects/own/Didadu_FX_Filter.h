#pragma once

// The "Filter" unit (type 1): one multimode stereo filter of 15 types from three engines — an own
// two-pole state-variable filter (LPF, BPF, HPF), the ladder filter through its wrapper (ten
// modes) and the vowel formant unit (two vowel types) — with an all-pass distortion stage before
// or after it, a final dry/wet mix and a 200-sample on/off crossfade. Each engine keeps its state
// while another type runs.

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplMapped.h"
#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "effects/library/MR_Distortions.h"
#include "effects/library/MR_FilterDynamics.h"
#include "units/colorme/ColorMe.h"

#include <memory>
#include <vector>

/// Two-pole state-variable filter with trapezoidal integrators, in double precision.
class Didadu_FX_Filter_SVF
{
public:
    /// Coefficients for 20 Hz with k = 4 at the rate, low-pass mix, zero states.
    explicit Didadu_FX_Filter_SVF (double sampleRate);
    /// g = tan(pi f / rate), k = 1 / Q; mode 0 low-pass, 1 band-pass, 2 high-pass.
    void set_coefs (double frequency, double q, int mode, double sampleRate);
    /// One sample through the filter.
    double process_sample (double x)
    {
        const double h = x - ic2;
        const double b = a1 * ic1 + a2 * h;
        const double l = ic2 + a2 * ic1 + a3 * h;
        ic1 = 2.0 * b - ic1;
        ic2 = 2.0 * l - ic2;
        return m0 * x + m1 * b + m2 * l;
    }
    /// Zeroes both integrator states; the coefficients stay.
    void clear_states() { ic1 = ic2 = 0.0; }

    double a1, a2, a3;          ///< integrator coefficients
    double m0 = 0, m1 = 0, m2 = 1; ///< output mix of input, band and low outputs
    double ic1 = 0, ic2 = 0;    ///< integrator states
};

class Didadu_FX_Filter
{
public:
    /// Builds both sections, the vowel unit (reset at the rate for 64-sample blocks), both wrappers
    /// and the cutoff map.
    explicit Didadu_FX_Filter (double sampleRate);
    Didadu_FX_Filter (const Didadu_FX_Filter&) = delete;
    Didadu_FX_Filter& operator= (const Didadu_FX_Filter&) = delete;

    /// Rate change: when the rate differs from the stored one, stores it, zeroes the sections'
    /// states and resets the vowel unit and both wrappers' units.
    void set_Samplerate (double sampleRate);

    /// One block in place: cutoff values and flag, resonance (first value), filter type 0..14,
    /// transpose values and flag, "POLE3", the unused "DFL", the all-pass stage's gain and slew
    /// rate (values and flags), "APF PRE", the all-pass stage's dry/wet (values and flag), the
    /// final dry/wet (values and flag), the on switch and n samples.
    void filter (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance, int filterType,
                 const float* transpose, int transposeVaries, bool threePole, float unused, const float* apfGain,
                 int apfGainVaries, const float* apfRate, int apfRateVaries, bool apfBefore, const float* apfDryWet,
                 int apfDryWetVaries, const float* dryWet, int dryWetVaries, bool on, int n);

    /// Largest block of the unit's engines; longer blocks run in pieces of this length.
    static constexpr int kBlock = 64;
    /// Parameters of the vowel unit.
    static constexpr int kVowelParams = vad::pi::colorme::ColorMeDesc::Param_NBR_ELT;

    double sample_rate;                        ///< the unit's sample rate
    float resonance_span = 21.75f;             ///< Q = 0.25 + span x sqrt(Reso)
    float last_cutoff = -1.0f;                 ///< normalised cutoff of the current coefficients; -1 recomputes
    float last_q = 0.0f;                       ///< Q of the current coefficients
    int last_type = 0;                         ///< type index of the previous block
    bool last_three_pole = false;              ///< "POLE3" of the previous block
    float last_transpose = 0.0f;               ///< "TRANSP" of the previous block
    std::unique_ptr<Didadu_FX_Filter_SVF> svf_left;  ///< left state-variable section
    std::unique_ptr<Didadu_FX_Filter_SVF> svf_right; ///< right state-variable section
    int coef_counter = 0;                      ///< samples since the last coefficient update, 0..16
    int coef_updates = 0;                      ///< coefficient computations so far (both sections count once)
    float last_sent_vowel[kVowelParams];       ///< value last sent per vowel-unit parameter, -1 never
    int vowel_events_last_block = 0;           ///< events sent to the vowel unit in the last vowel block
    vad::PluginPoolHostMini host;              ///< host of the vowel unit; outlives it
    int block_length = kBlock;                 ///< largest block of the vowel unit
    std::unique_ptr<vad::pi::colorme::ColorMe> vowel; ///< the vowel formant unit (colorme)
    std::unique_ptr<MR_DistApf> distapf;       ///< the all-pass distortion stage
    std::unique_ptr<MR_MoogLpf> moog;          ///< the ladder stage
    float on_off_level = 0.0f;                 ///< 0..1 fade of the on switch

private:
    void run_piece (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance, int filterType,
                    const float* transpose, int transposeVaries, bool threePole, const float* apfGain,
                    int apfGainVaries, const float* apfRate, int apfRateVaries, bool apfBefore,
                    const float* apfDryWet, int apfDryWetVaries, const float* dryWet, int dryWetVaries, bool on, int n);
    void run_apf (float* left, float* right, const float* apfGain, int apfGainVaries, const float* apfRate,
                  int apfRateVaries, const float* apfDryWet, int apfDryWetVaries, int n);
    void run_svf (float* left, float* right, const float* cutoff, int cutoffVaries, int mode, float scale,
                  float offset, int n);
    void run_ladder (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance, int mode,
                     float scale, float offset, int n);
    void run_vowel (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance,
                    const float* transpose, int transposeVaries, bool threePole, int n);
    /// Coefficients of both sections from a normalised cutoff after transposition.
    void update_svf_coefs (float cutoffNorm, int mode, float scale, float offset);

    vad::pi::param::TplMapped<vad::pi::param::MapLog> cutoff_map; ///< 20 x 1024^x Hz
    float dry_copy[2][kBlock] = {};            ///< input of the block, for the final mix and the fade
    std::vector<float> vowel_in_left, vowel_in_right, vowel_out_left, vowel_out_right; ///< vowel unit buffers
    vad::piapi::EventTs vowel_events[kVowelParams];         ///< one event record per vowel-unit parameter
    const vad::piapi::EventTs* vowel_event_list[kVowelParams] = {}; ///< this block's events, by timestamp
    // Value buffers handed to the wrappers, which take writable buffers (the ladder wrapper
    // writes into three of its constant inputs).
    float ladder_cutoff[kBlock] = {};
    float ladder_values[10][kBlock] = {};
    float apf_values[4][kBlock] = {};
};

/*
 * Filters a stereo block in place with one of three engines chosen by the filter type: a pair of
 * state-variable sections, a ladder or a vowel filter, with an optional all-pass distortion stage
 * before or after it. The block is cut into short pieces; each passes the gates, runs through the
 * stages, is mixed with a copy of its input and is crossfaded for the on/off switch. Setting
 * last_cutoff to -1 is the signal that makes the state-variable path recompute its coefficients.
 * Filter states, the coefficient counter and the on/off level carry over between pieces, so these
 * must run in time order.
 */
#include "effects/own/Didadu_FX_Filter.h"
#include "effects/own/FX_DryWetFade.h"

#include "dsp/piapi/ProcInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fx_filter
{
using fx_dry_wet::unit_range;

// Defaults of the slot's parameters, taken by values that are not numbers.
constexpr float kDefaultCutoff = 0.8f;
constexpr float kDefaultReso = 0.4f;
constexpr float kDefaultTranspose = 0.5f;
constexpr float kDefaultMix = 1.0f;

// Indices of the ladder wrapper's ten parameter inputs.
enum LadderInput
{
    kVariant = 0,
    kCutoff,
    kReso,
    kGComp,
    kSideChainOn,
    kSideChainAmp,
    kSelfOn,
    kSelfAmp,
    kSelfLpf,
    kEnvTable
};
} // namespace fx_filter

// Starts at 20 Hz with a damping of 4, the value for q = 0.25; set_coefs replaces these
// coefficients.
Didadu_FX_Filter_SVF::Didadu_FX_Filter_SVF (double sampleRate)
{
    const double g = std::tan (M_PI * 20.0 / sampleRate);
    a1 = 1.0 / (g * (g + 4.0) + 1.0);
    a2 = g * a1;
    a3 = g * a2;
}

// g is the tangent-warped frequency and k the damping, so q must not be 0 and the frequency must
// stay below half the rate. At a quarter of the rate with q = 1, g and k are 1 and a1, a2 and a3
// all come to 1/3.
void Didadu_FX_Filter_SVF::set_coefs (double frequency, double q, int mode, double sampleRate)
{
    const double g = std::tan (M_PI * frequency / sampleRate);
    const double k = 1.0 / q;
    a1 = 1.0 / (g * (g + k) + 1.0);
    a2 = g * a1;
    a3 = g * a2;
    // The weights apply to the input, the band output and the low output: mode 1 takes the band,
    // mode 2 forms the high-pass as input - k x band - low, and other modes take the low-pass.
    switch (mode)
    {
        case 1: m0 = 0.0, m1 = 1.0, m2 = 0.0; break;
        case 2: m0 = 1.0, m1 = -k, m2 = -1.0; break;
        default: m0 = 0.0, m1 = 0.0, m2 = 1.0; break;
    }
}

Didadu_FX_Filter::Didadu_FX_Filter (double sampleRate)
    : sample_rate (sampleRate),
      svf_left (new Didadu_FX_Filter_SVF (sampleRate)),
      svf_right (new Didadu_FX_Filter_SVF (sampleRate)),
      cutoff_map (20.0, 20480.0, "Cutoff frequency\nCutoff freq\nCutoff\nFreq\nF", "Hz", 0, 0, "%7.1f"),
      vowel_in_left (1024),
      vowel_in_right (1024),
      vowel_out_left (1024),
      vowel_out_right (1024)
{
    // Parameter values sent to the vowel engine are never negative, so -1 differs from each of
    // them and the first vowel block sends the full set.
    for (auto& v : last_sent_vowel)
        v = -1.0f;
    vowel.reset (new vad::pi::colorme::ColorMe (host));
    int latency = 0;
    vowel->reset (sampleRate, block_length, latency);
    distapf.reset (new MR_DistApf (sampleRate, 64));
    moog.reset (new MR_MoogLpf (sampleRate, 64));

    using namespace fx_filter;
    // The ladder's inputs that stay constant in this unit.
    std::fill (std::begin (ladder_values[kGComp]), std::end (ladder_values[kGComp]), 0.3f);
    std::fill (std::begin (ladder_values[kEnvTable]), std::end (ladder_values[kEnvTable]), 1.0f);
}

void Didadu_FX_Filter::set_Samplerate (double r)
{
    // An unchanged rate returns early and so keeps the filter states; a real change clears the
    // state-variable sections and restarts the other engines at the new rate.
    if (! std::isnan (sample_rate) && sample_rate == r)
        return;
    sample_rate = r;
    svf_left->clear_states();
    svf_right->clear_states();
    // The coefficients depend on the rate, so the next state-variable block must compute them
    // again even if the cutoff stands still.
    last_cutoff = -1.0f;
    int latency = 0;
    vowel->reset (r, block_length, latency);
    distapf->set_rate (r);
    moog->set_rate (r);
}

// A varying input has one value per sample and its pointer moves with the piece; a constant input
// has a single value, so its pointer must stay put. For n = 150 the pieces are 64, 64 and 22
// samples long.
void Didadu_FX_Filter::filter (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance,
                               int filterType, const float* transpose, int transposeVaries, bool threePole,
                               float /*unused*/, const float* apfGain, int apfGainVaries, const float* apfRate,
                               int apfRateVaries, bool apfBefore, const float* apfDryWet, int apfDryWetVaries,
                               const float* dryWet, int dryWetVaries, bool on, int n)
{
    // The slot sends at most 64 samples; a longer block runs in pieces with the values of its samples.
    auto at = [] (const float* values, int varies, int start) { return varies != 0 ? values + start : values; };
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        run_piece (left + start, right + start, at (cutoff, cutoffVaries, start), cutoffVaries, resonance,
                   filterType, at (transpose, transposeVaries, start), transposeVaries, threePole,
                   at (apfGain, apfGainVaries, start), apfGainVaries, at (apfRate, apfRateVaries, start), apfRateVaries,
                   apfBefore, at (apfDryWet, apfDryWetVaries, start), apfDryWetVaries,
                   at (dryWet, dryWetVaries, start), dryWetVaries, on, len);
    }
}

void Didadu_FX_Filter::run_piece (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance,
                                  int filterType, const float* transpose, int transposeVaries, bool threePole,
                                  const float* apfGain, int apfGainVaries, const float* apfRate, int apfRateVaries,
                                  bool apfBefore, const float* apfDryWet, int apfDryWetVaries, const float* dryWet,
                                  int dryWetVaries, bool on, int n)
{
    using fx_filter::unit_range;
    // 1. Gates: off at level 0, or a constant dry/wet of exactly 0, leave the block and every
    // engine's state untouched.
    if (on_off_level == 0.0f)
    {
        if (! on)
            return;
        on_off_level = fx_dry_wet::kOnOffStep;
    }
    // Returning here also holds the on/off level where it is, since the crossfade at the end is
    // not reached.
    const float firstMix = unit_range (dryWet[0], fx_filter::kDefaultMix);
    if (dryWetVaries == 0 && firstMix == 0.0f)
        return;

    // 2. Dry copies for the final mix and the on/off crossfade.
    const bool fading = on_off_level < 1.0f || ! on;
    const bool mixing = dryWetVaries != 0 || firstMix != 1.0f;
    // One copy serves both the mix and the crossfade. It has to be taken before the first stage,
    // because the stages overwrite left and right.
    if (fading || mixing)
    {
        std::memcpy (dry_copy[0], left, sizeof (float) * (size_t) n);
        std::memcpy (dry_copy[1], right, sizeof (float) * (size_t) n);
    }

    // 3. Resonance and change tracking.
    const float reso = unit_range (resonance, fx_filter::kDefaultReso);
    // The square root spends more of the range on low settings: a resonance of 0.25 already adds
    // half of resonance_span. The lower bound keeps 1/q finite in set_coefs.
    const float q = std::min (22.0f, std::max (0.25f, 0.25f + resonance_span * std::sqrt (reso)));
    // After clamping, 0..2 select the state-variable modes, 3..12 the ladder modes 0..9, and 13
    // and 14 the vowel filter.
    const int type = std::min (14, std::max (0, filterType));
    const float tr = unit_range (transpose[0], fx_filter::kDefaultTranspose);
    // run_svf compares only the cutoff, but its coefficients also depend on q, mode and
    // transposition. A change in these therefore resets last_cutoff to -1, which no cutoff in 0..1
    // can equal. A varying transposition forces this for each piece.
    if (q != last_q || type != last_type || threePole != last_three_pole || tr != last_transpose
        || transposeVaries != 0)
    {
        last_q = q;
        last_type = type;
        last_three_pole = threePole;
        last_transpose = tr;
        last_cutoff = -1.0f;
    }

    // 4. Transposition of the normalised cutoff: c s + o, within 0..1.
    float scale = 1.0f, offset = 0.0f;
    // A cutoff of 0.8 becomes 0.4 at a transposition of 0.25 (scale 0.5), and 1.3, later clamped
    // to 1, at 0.75 (offset 0.5). At 0.5 it passes unchanged. Only the first transposition value
    // of the piece counts here.
    if (tr < 0.5f)
        scale = 2.0f * tr;
    else if (tr > 0.5f)
        offset = 2.0f * (tr - 0.5f);

    // 5. The all-pass distortion stage before the filter.
    const bool apfActive = apfDryWetVaries != 0 || apfDryWet[0] != 0.0f;
    // A constant dry/wet of 0 skips the stage altogether, so its state stands still. A varying one
    // runs it even if the values happen to be 0.
    if (apfActive && apfBefore)
        run_apf (left, right, apfGain, apfGainVaries, apfRate, apfRateVaries, apfDryWet, apfDryWetVaries, n);

    // 6. The filter of the type.
    if (type <= 2)
        run_svf (left, right, cutoff, cutoffVaries, type, scale, offset, n);
    else if (type <= 12)
        run_ladder (left, right, cutoff, cutoffVaries, reso, type - 3, scale, offset, n);
    else
        run_vowel (left, right, cutoff, cutoffVaries, reso, transpose, transposeVaries, threePole, n);

    // 7. The all-pass distortion stage after the filter.
    if (apfActive && ! apfBefore)
        run_apf (left, right, apfGain, apfGainVaries, apfRate, apfRateVaries, apfDryWet, apfDryWetVaries, n);

    // 8. Final mix.
    if (mixing)
        fx_dry_wet::mix_dry_wet (left, right, dry_copy[0], dry_copy[1], dryWet, dryWetVaries, firstMix, fx_filter::kDefaultMix, n);

    // 9. On/off crossfade, as dry + level x (output - dry).
    if (fading)
        on_off_level = fx_dry_wet::fade_on_off (left, right, dry_copy[0], dry_copy[1], on_off_level, on, n);
}

void Didadu_FX_Filter::run_apf (float* left, float* right, const float* apfGain, int apfGainVaries,
                                const float* apfRate, int apfRateVaries, const float* apfDryWet, int apfDryWetVaries,
                                int n)
{
    // The wrapper takes writable buffers: hand it copies. The oversampling input stays 0 (x1).
    auto copy = [n] (float* dst, const float* src, int varies) {
        // A constant input guarantees only one readable value, so copying n would read past it.
        std::memcpy (dst, src, sizeof (float) * (size_t) (varies != 0 ? n : 1));
    };
    copy (apf_values[0], apfGain, apfGainVaries);
    copy (apf_values[1], apfRate, apfRateVaries);
    apf_values[2][0] = 0.0f;
    copy (apf_values[3], apfDryWet, apfDryWetVaries);
    distapf->filter_DistApf (left, right, apf_values[0], apfGainVaries, apf_values[1], apfRateVaries, apf_values[2], 0,
                             apf_values[3], apfDryWetVaries, true, n);
}

void Didadu_FX_Filter::update_svf_coefs (float cutoffNorm, int mode, float scale, float offset)
{
    const float c = std::min (1.0f, std::max (0.0f, cutoffNorm * scale + offset));
    // 20 x 1024^c reaches 20480 Hz, past half the rate below 41 kHz, where the tangent turns
    // negative: the cutoff stops at 0.49 x rate.
    const double hz = std::min (cutoff_map.conv_nrm_to_nat (c), 0.49 * sample_rate);
    // One tangent for both sections: they share their coefficients.
    svf_left->set_coefs (hz, last_q, mode, sample_rate);
    // Only the coefficients are copied; ic1 and ic2 are the signal memory of each channel and must
    // stay separate.
    Didadu_FX_Filter_SVF& r = *svf_right;
    r.a1 = svf_left->a1, r.a2 = svf_left->a2, r.a3 = svf_left->a3;
    r.m0 = svf_left->m0, r.m1 = svf_left->m1, r.m2 = svf_left->m2;
    ++coef_updates;
}

void Didadu_FX_Filter::run_svf (float* left, float* right, const float* cutoff, int cutoffVaries, int mode,
                                float scale, float offset, int n)
{
    using fx_filter::unit_range;
    Didadu_FX_Filter_SVF& l = *svf_left;
    Didadu_FX_Filter_SVF& r = *svf_right;
    const float first = unit_range (cutoff[0], fx_filter::kDefaultCutoff);
    // For a constant cutoff this is the only update, so a steady setting costs no tangent.
    // Resetting the counter makes a varying cutoff start a fresh run of 17 samples at this piece.
    if (first != last_cutoff)
    {
        last_cutoff = first;
        update_svf_coefs (first, mode, scale, offset);
        coef_counter = 0;
    }
    // Runs of samples with fixed coefficients, the states in locals; while the cutoff varies the
    // coefficients follow it every 17 samples.
    int i = 0;
    while (i < n)
    {
        int end = n;
        if (cutoffVaries != 0)
        {
            // coef_counter is the number of samples already played with the current coefficients.
            // From 0, a piece of 64 updates at samples 0, 17, 34 and 51 and ends with the counter
            // at 13; if the next piece does not restart it, 4 samples remain before the next
            // update.
            if (coef_counter == 0)
            {
                last_cutoff = unit_range (cutoff[i], fx_filter::kDefaultCutoff);
                update_svf_coefs (last_cutoff, mode, scale, offset);
            }
            end = std::min (n, i + 17 - coef_counter);
            coef_counter = (coef_counter + end - i) % 17;
        }
        // The copies must follow the update above to pick up the new coefficients. Only the states
        // are written back, as the coefficients stay fixed within a run.
        Didadu_FX_Filter_SVF sl = l, sr = r;
        for (; i < end; ++i)
        {
            left[i] = (float) sl.process_sample (left[i]);
            right[i] = (float) sr.process_sample (right[i]);
        }
        l.ic1 = sl.ic1, l.ic2 = sl.ic2;
        r.ic1 = sr.ic1, r.ic2 = sr.ic2;
    }
}

// Takes the resonance in its 0..1 form rather than q, and a mode counted from 0.
void Didadu_FX_Filter::run_ladder (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance,
                                   int mode, float scale, float offset, int n)
{
    using namespace fx_filter;
    // A constant cutoff fills only the first entry, and the flag passed to the wrapper tells it to
    // read no further.
    const int count = cutoffVaries != 0 ? n : 1;
    for (int i = 0; i < count; ++i)
        ladder_cutoff[i] = std::min (1.0f, std::max (0.0f, unit_range (cutoff[i], kDefaultCutoff) * scale + offset));
    // Halving maps the full resonance range to 0..0.5 at the ladder's input.
    ladder_values[kReso][0] = resonance * 0.5f;
    // Inputs the wrapper zeroes or ignores, set again each block: it writes into three of them.
    ladder_values[kVariant][0] = 0.0f;
    ladder_values[kSideChainOn][0] = 0.0f;
    ladder_values[kSideChainAmp][0] = 0.0f;
    ladder_values[kSelfOn][0] = 0.0f;
    ladder_values[kSelfAmp][0] = 0.0f;
    ladder_values[kSelfLpf][0] = 0.0f;
    ladder_values[kGComp][0] = 0.3f;
    ladder_values[kEnvTable][0] = 1.0f;
    float one[1] = { 1.0f };
    moog->filter_MoogLpf (left, right, mode, ladder_values[kVariant], 0, ladder_cutoff, cutoffVaries != 0 ? 1 : 0,
                          ladder_values[kReso], 0, ladder_values[kGComp], 0, ladder_values[kSideChainOn], 0,
                          ladder_values[kSideChainAmp], 0, ladder_values[kSelfOn], 0, ladder_values[kSelfAmp], 0,
                          ladder_values[kSelfLpf], 0, ladder_values[kEnvTable], 0, true, one, 0, true, n);
}

// Here the cutoff steers the vowel position and the transposition goes to the engine as a
// parameter of its own, so neither the scale and offset of the other engines nor q is involved.
// Both are read once per piece, from its first sample.
void Didadu_FX_Filter::run_vowel (float* left, float* right, const float* cutoff, int cutoffVaries, float resonance,
                                  const float* transpose, int transposeVaries, bool threePole, int n)
{
    using vad::pi::colorme::ColorMeDesc;
    using fx_filter::unit_range;
    // Resonance 0, 0.5 and 1 give r = 0.2, 0.6 and 1, with r x r = 0.04, 0.36 and 1 for the
    // formant Q, so neither parameter reaches 0.
    const float r = 0.2f + 0.8f * resonance;
    // Parameters not assigned below stay 0; they go out once, in the first vowel block, and then
    // match last_sent_vowel.
    float values[kVowelParams] = {};
    values[ColorMeDesc::Param_FORMANT_RESO] = r;
    values[ColorMeDesc::Param_FORMANT_Q] = r * r;
    values[ColorMeDesc::Param_FORMANT_TRANSP] = unit_range (transpose[0], fx_filter::kDefaultTranspose);
    values[ColorMeDesc::Param_NBR_FORMANTS] = threePole ? 1.0f : 0.0f;
    values[ColorMeDesc::Param_VOW_BASE] = unit_range (cutoff[0], fx_filter::kDefaultCutoff);

    // An event per changed value; the values read from "TRANSP" and "Cutoff" go out every block
    // in which they vary.
    int count = 0;
    for (int k = 0; k < kVowelParams; ++k)
    {
        const bool varies = (k == ColorMeDesc::Param_FORMANT_TRANSP && transposeVaries != 0)
                         || (k == ColorMeDesc::Param_VOW_BASE && cutoffVaries != 0);
        if (varies || values[k] != last_sent_vowel[k])
        {
            // The list holds pointers into vowel_events, one slot per parameter, so the slots must
            // stay untouched until process_block has run. Timestamp 0 places the change at the
            // start of the piece.
            vowel_events[k] = vad::piapi::EventTs::make_param (0, k, values[k]);
            vowel_event_list[count++] = &vowel_events[k];
            last_sent_vowel[k] = values[k];
        }
    }
    // By timestamp (all 0 here: the order stays).
    std::stable_sort (vowel_event_list, vowel_event_list + count,
                      [] (const vad::piapi::EventTs* a, const vad::piapi::EventTs* b) { return a->timestamp < b->timestamp; });
    vowel_events_last_block = count;

    // The engine reads and writes separate buffers, so its output cannot overwrite input it has
    // yet to read. A piece has at most 64 samples and fits the 1024 allocated.
    std::memcpy (vowel_in_left.data(), left, sizeof (float) * (size_t) n);
    std::memcpy (vowel_in_right.data(), right, sizeof (float) * (size_t) n);
    const float* ins[2] = { vowel_in_left.data(), vowel_in_right.data() };
    float* outs[2] = { vowel_out_left.data(), vowel_out_right.data() };
    vad::piapi::ProcInfo proc;
    proc.in_buf_arr = ins;
    proc.out_buf_arr = outs;
    proc.nbr_in_chn = 2;
    proc.nbr_out_chn = 2;
    proc.nbr_spl = n;
    proc.evt_arr = vowel_event_list;
    proc.nbr_evt = count;
    // The event list, the count and all four buffers must be complete by now, since proc only
    // points at them.
    vowel->process_block (proc);
    std::memcpy (left, vowel_out_left.data(), sizeof (float) * (size_t) n);
    std::memcpy (right, vowel_out_right.data(), sizeof (float) * (size_t) n);
}

// Splits one channel into eight bands (below 125, 125-250, ... above 8000 Hz) with a tree of
// seven complementary all-pass crossovers run four at a time, so that the bands add up to the
// input through the seven 1.5-damped all-pass sections. Follows each band's mean-square level
// and keeps the per-channel gate state (band fades, removed-signal fade, gating mix).
#pragma once

#include "dsp/vbase/AllocAlign.h"

#include <xmmintrin.h>

#include <array>
#include <vector>

namespace vad::pi::nzbl
{

class FilterBankSimd
{
public:
    static constexpr int _nbr_bands = 8;
    static constexpr int _nbr_stages = 8;
    static constexpr int _nbr_split = 7;
    /// Envelope segment length.
    static constexpr int _seg_len = 64;

    /// One band: threshold, level follower and its block of signal.
    struct Band
    {
        float thr = 0;
        float sample_freq = 44100;
        float atk_time = 0.001f;
        float rls_time = 0.1f;
        float env = 0;
        float coef_atk = 0.02242102f;
        float coef_rls = 0.00022673162f;
        /// The share of the distance to a segment's level the envelope covers over a whole segment.
        float seg_atk = 0;
        float seg_rls = 0;
        std::vector<float, vbase::AllocAlign<float, 16>> buf;
    };

    /// One four-lane stage: a second-order all-pass on every lane, followed on the lanes of
    /// `fo_mask` by a first-order one.
    struct alignas (16) Stage
    {
        __m128 a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), c = _mm_setzero_ps(), fo_mask = _mm_setzero_ps();
        __m128 x1 = _mm_setzero_ps(), x2 = _mm_setzero_ps(), y1 = _mm_setzero_ps(), y2 = _mm_setzero_ps();
        __m128 fx1 = _mm_setzero_ps(), fy1 = _mm_setzero_ps();
    };

    FilterBankSimd();

    /// Rate and largest block: band buffers, envelope times, crossovers; clears. Returns the
    /// latency (the 1.5-damped sections' group delay at 700 Hz, rounded) when asked, else 0.
    int reset (double sample_freq, int max_block_len, bool want_latency);
    /// Zeroes the sections and the envelopes; fades and gating mix stay.
    void clear_buffers() noexcept;
    /// Fills the eight band buffers with n samples of src (n at most the reset's block length).
    void analyse_block (const float src[], int nbr_spl) noexcept;
    /// The same for two banks at once, bank a on src_a and bank b on src_b: the first four
    /// stages, which use two lanes each, run both channels in one vector; then each channel's
    /// last four stages. Gives bit for bit what analyse_block gives on each bank, and either
    /// may follow the other on the same banks.
    static void analyse_pair (FilterBankSimd& a, FilterBankSimd& b, const float src_a[], const float src_b[], int nbr_spl) noexcept;
    /// Updates band b's envelope from the last analysed block (nbr_spl as given to analyse_block);
    /// the levels before and after the last sub-block.
    void update_envelope (int band, int nbr_spl, float& lvl_beg, float& lvl_end) noexcept;

    /// The group delay at 700 Hz of the seven 1.5-damped sections, in samples.
    double compute_group_delay_700() const noexcept;

    float get_range_ratio() const noexcept { return range_ratio; }
    Band& use_band (int b) noexcept { return bands[size_t (b)]; }
    const Band& use_band (int b) const noexcept { return bands[size_t (b)]; }

    std::array<float, _nbr_bands> band_fade;
    float removed_fade = 1;
    float gate_mix = 1;

private:
    struct Xover
    {
        float a1p = 0, a2p = 0; // 1.5-damped section
        float a1q = 0, a2q = 0; // 0.5-damped section
        float c = 0;            // first-order section after the 0.5 one
    };
    Xover design (float f) const noexcept;
    void design_all() noexcept;

    float sample_freq = 0;
    float inv_fs = 0;
    int max_block_len = 0;
    float range_ratio = 20;
    float damping = 0.5f;
    float damping_spread = 1.0f;
    std::array<Xover, _nbr_split> xovers {};
    std::array<Stage, _nbr_stages> stages {};
    std::array<Band, _nbr_bands> bands;
    // Between the passes of the analysis: the level-3 output of every sample of the block.
    std::vector<float, vbase::AllocAlign<float, 16>> mid;
    // The same for the last level: its two vectors of band samples, per sample.
    std::vector<float, vbase::AllocAlign<float, 16>> last;
    // The sums of squares of each band's 64-sample segments in the last analysed block.
    std::vector<float> seg_sum;
};

} // namespace vad::pi::nzbl

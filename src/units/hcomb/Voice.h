// One voice of the tuned comb resonator: a feedback comb per channel tuned to a note, decaying
// by 2^-10 over its duration, with a biquad, a one-pole shelf and an RMS limiter in the loop.
#pragma once

#include "dsp/iir/FilterComb.h"

#include <array>

namespace vad::pi::hcomb
{

/// Coefficients of the loop filter, shared by every comb of the unit.
struct LoopFilterCoefs
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; ///< biquad, y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
    float s_b0 = 1, s_b1 = 0, s_a1 = 0;           ///< one-pole shelf

    /// Design from the filter frequency (Hz, limited to 0.49 x rate), resonance and damping.
    static LoopFilterCoefs design(float freq, float reso, float damp, float sample_freq) noexcept;
};

class Voice
{
public:
    /// Lowest comb frequency (Hz): the delay lines are sized for it.
    static constexpr float _min_freq = 20.0f;
    /// Highest comb frequency (Hz), also limited to 0.49 x rate.
    static constexpr float _max_freq = 2000.0f;
    /// RMS level the limiter holds the loop to.
    static constexpr float _limiter_level = 0.125f;
    /// Time constant of the limiter's mean square (s).
    static constexpr float _limiter_time = 0.03f;

    using Comb = dsp::iir::FilterCombStd;

    /// Stores the rate and the work buffer, sizes both combs for 20 Hz, sets the limiters,
    /// computes period, feedback and loop filter and clears.
    void reset(double sample_freq, int max_block_len, float* buf_ptr);
    /// Total note number (fractional).
    void set_note(float note) noexcept { _note = note; _dirty_period = true; }
    /// Total decay time in seconds.
    void set_duration(float duration) noexcept { _duration = duration; _dirty_period = true; }
    /// Negative feedback: the delay is taken for twice the frequency.
    void set_neg(bool neg) noexcept { _neg = neg; _dirty_period = true; }
    /// Filter settings; the coefficients come with set_filter_coefs.
    void set_filter(float freq, float reso, float damp) noexcept;
    /// Writes the loop filter coefficients into both combs.
    void set_filter_coefs(const LoopFilterCoefs& c) noexcept;
    /// Designs the loop filter from the voice's own filter values.
    void update_filter() noexcept;
    /// Recomputes the comb frequency, feedback and input gain if a setting changed.
    void update_period() noexcept;
    /// Clears the combs (ring, filters, limiters) and ends every glide.
    void clear_buffers() noexcept;

    /// Channel c: the work buffer gets src times the input gain ramp of this block, and the comb
    /// runs from it into dst. Call for every channel, then end_block.
    void process_channel(int c, float* dst, const float* src, int nbr_spl) noexcept;
    /// Makes this block's settings the previous-block values.
    void end_block() noexcept;

    float get_freq() const noexcept { return _freq; }
    float get_fdbk() const noexcept { return _fdbk; }
    float get_gain_in() const noexcept { return _gain_in; }
    const Comb& use_comb(int c) const noexcept { return _comb_arr[size_t(c)]; }

private:
    float _sample_freq = 44100;
    float _inv_fs = 1.0f / 44100;
    int _max_block_len = 64;
    float* _buf_ptr = nullptr;
    float _note = 60;
    float _duration = 1;
    bool _neg = false;
    float _freq = 262;
    float _fdbk = 0;
    float _gain_in = 1;
    float _freq_old = 262;
    float _fdbk_old = 0;
    float _gain_in_old = 1;
    float _flt_freq = 4000;
    float _flt_reso = 0;
    float _flt_damp = 0.5f;
    bool _dirty_period = true;
    bool _dirty_filter = true;
    std::array<Comb, 2> _comb_arr;
};

} // namespace vad::pi::hcomb

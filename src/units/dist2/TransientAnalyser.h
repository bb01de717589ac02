// Attack and sustain strengths of the double distortion's input, per sample: four envelopes of
// the pre-emphasised level (fast and slow attack, short and long release) run in the four lanes
// of one vector; the attack strength is how many octaves the fast envelope stands above the
// slow one, the sustain strength how many the long release stands above the short one.
#pragma once

#include "dsp/vbase/AllocAlign.h"

#include <vector>

namespace vad::pi::dist2
{

class TransientAnalyser
{
public:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;

    /// Channels it reads.
    static constexpr int max_nbr_chn = 2;

    /// Rate, buffers of max_block_len, pre-emphasis shelf (2 kHz), envelope coefficients and
    /// the 10 ms hold.
    void set_sample_freq(float fs, int max_block_len);
    /// Envelopes, hold counters and pre-emphasis states to 0.
    void clear_buffers();
    /// Strengths (octaves, at least 0) of n samples of nbr_chn channels.
    void process_block(float* buf_atk, float* buf_sus, const float* const* src, int nbr_chn, int n);

    /// One pre-emphasis channel: y = b0 x + b1 x1 - a1 y1.
    struct Channel
    {
        float pre_b0 = 1;
        float pre_b1 = 0;
        float pre_a1 = 0;
        float pre_x1 = 0;
        float pre_y1 = 0;
    };

    const Channel& use_channel(int c) const noexcept { return _chn_arr[c]; }
    /// Lane l of the attack and release coefficients and the hold length (samples).
    float get_coef_atk(int l) const noexcept { return _coef_atk[l]; }
    float get_coef_rls(int l) const noexcept { return _coef_rls[l]; }
    float get_hold_len() const noexcept { return _hold_len[0]; }

private:
    alignas(16) float _env_hold[4] = {};
    alignas(16) float _env_out[4] = {};
    alignas(16) float _coef_atk[4] = { 1, 1, 1, 1 };
    alignas(16) float _coef_rls[4] = { 1, 1, 1, 1 };
    alignas(16) float _hold_len[4] = {};
    alignas(16) float _hold_cnt[4] = {};
    BufAlign _buf_lvl;
    Channel _chn_arr[max_nbr_chn];
    float _sample_freq = 44100;
    int _max_block_len = 0;
    float _eps = 1e-18f;
};

} // namespace vad::pi::dist2

// Comb and all-pass container of the Freeverb-style reverb: per channel eight parallel damped
// combs followed by four all-passes in series. The unit sets the lengths and coefficients.
#pragma once

#include "dsp/reverb/DelayAllPassSimd.h"
#include "dsp/reverb/DelayComb.h"

#include <array>
#include <cstddef>

namespace vad::dsp::spat::fv
{

class FreeverbCore
{
public:
    // Combs per channel.
    static constexpr int NBR_COMBS = 8;
    // All-passes per channel.
    static constexpr int NBR_APF = 4;

    // The elements of one channel.
    struct Channel
    {
        // Parallel combs.
        std::array<DelayComb, NBR_COMBS> comb_arr;
        // All-passes in series after the combs.
        std::array<DelayAllPassSimd, NBR_APF> apf_arr;
    };

    // Sample rate in Hz (kept for the unit, which derives the lengths from it).
    void set_sample_freq(double fs) { _sample_freq = fs; }
    // Sample rate in Hz.
    double get_sample_freq() const { return _sample_freq; }
    // Channel c (0 or 1), for setting lengths and coefficients.
    Channel &use_chn(int c) { return _chn_arr[std::size_t(c)]; }
    // Runs channel c: the sum of the combs through the all-passes; dst may equal src.
    void process_block(int c, float *dst, const float *src, int nbr_spl);
    // Zeroes every comb and all-pass ring, write position and comb filter state.
    void clear_buffers();

private:
    double _sample_freq = 44100;
    std::array<Channel, 2> _chn_arr;
};

} // namespace vad::dsp::spat::fv

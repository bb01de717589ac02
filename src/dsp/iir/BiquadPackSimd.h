// Many biquads (stages x channels) packed into four-lane records.
#pragma once

#include "dsp/iir/Biquad4Simd.h"
#include "dsp/shaper/AlignedVector.h"

namespace vad::dsp::iir
{

class BiquadPackSimd
{
public:
    // Coefficients of one (stage, channel) section.
    struct Coefs
    {
        float b[3] = {0, 0, 0};
        float a[3] = {0, 0, 0};
    };

    // Sizes the container for nbr_stages sections in series on each of nbr_chn channels.
    void reserve(int nbr_stages, int nbr_chn);
    // Sets the coefficients of one section (a[0] is not used).
    void set_biquad(int stage, int chn, const float b[3], const float a[3]);
    // Zeroes every history.
    void clear_buffers();
    // Runs every channel through its cascade of sections; dst may equal src.
    void process_block(float *const *dst_arr, const float *const *src_arr, int nbr_spl);
    // Number of four-lane packs allocated.
    int get_nbr_packs() const { return int(_packs.size()); }
    // Number of coefficient records (stages x channels).
    int get_nbr_coef_records() const { return int(_coefs.size()); }
    // Ramp length taken by new packs (samples; kept for the owner, not run here).
    int ramp_len = 0;

private:
    struct Pack
    {
        Biquad4Simd filter;
        int ramp_len = 0;
        int ramp_pos = -1;
    };

    std::vector<Coefs> _coefs;
    blocks_detail::AlignedVector<Pack> _packs;
    int _nbr_stages = 0;
    int _nbr_chn = 0;
};

} // namespace vad::dsp::iir

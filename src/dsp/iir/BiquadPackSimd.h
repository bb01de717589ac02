// Many biquads (stages x channels) packed into four-lane records, with optional linear
// coefficient ramps.
#pragma once

#include "dsp/iir/Biquad4Simd.h"
#include "dsp/shaper/AlignedVector.h"

#include <vector>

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

    // Sizes the container for nbr_stages sections in series on each of nbr_chn channels. A new
    // layout keeps the coefficients and states of the sections and channels present before and
    // after; the others start at unity with zero state. No allocation within the largest size
    // reserved so far.
    void reserve(int nbr_stages, int nbr_chn);
    // Length in samples over which coefficient changes glide (0: they apply at once); taken by
    // every pack, existing and new. A running ramp keeps its own length.
    void set_ramp_len(int len);
    // Ramp length in samples.
    int get_ramp_len() const { return _ramp_len; }
    // Sets the coefficients of one section (a[0] is not used); with a ramp length the section
    // glides from its current coefficients to these, restarting the ramp of its pack.
    void set_biquad(int stage, int chn, const float b[3], const float a[3]);
    // Target coefficients of one section.
    const Coefs &get_biquad(int stage, int chn) const { return _coefs[coef_index(stage, chn)]; }
    // True while the pack holding the section ramps its coefficients.
    bool is_ramping(int stage, int chn) const { return _packs[pack_index(stage, chn)].ramp_pos >= 0; }
    // Zeroes every history and ends running ramps at their targets.
    void clear_buffers();
    // Runs every channel through its cascade of sections; dst may equal src.
    void process_block(float *const *dst_arr, const float *const *src_arr, int nbr_spl);
    // Number of four-lane packs allocated.
    int get_nbr_packs() const { return int(_packs.size()); }
    // Number of coefficient records (stages x channels).
    int get_nbr_coef_records() const { return int(_coefs.size()); }

private:
    // Coefficient rows b0, b1, b2, a1, a2.
    static constexpr int NBR_ROWS = 5;

    struct Pack
    {
        Biquad4Simd filter;
        // Ramp targets and per-sample steps, per row and lane.
        float target[NBR_ROWS][4] = {{1, 1, 1, 1}, {}, {}, {}, {}};
        float step[NBR_ROWS][4] = {};
        int ramp_len = 0;
        int ramp_pos = -1;
    };

    std::size_t coef_index(int stage, int chn) const { return std::size_t(chn) * std::size_t(_nbr_stages) + std::size_t(stage); }
    std::size_t pack_index(int stage, int chn) const
    {
        // Stages across lanes: channel chn owns packs chn * ceil(stages / 4) onwards.
        return std::size_t(chn * ((_nbr_stages + 3) / 4) + stage / 4);
    }
    static float *row(Biquad4SimdData &d, int r);
    static void finish_ramp(Pack &p);
    static void reset_lane(Pack &p, int lane);
    static int run_ramp(Pack &p, float *dst, const float *src, int nbr_spl);

    std::vector<Coefs> _coefs;
    blocks_detail::AlignedVector<Pack> _packs;
    int _nbr_stages = 0;
    int _nbr_chn = 0;
    int _ramp_len = 0;
};

} // namespace vad::dsp::iir

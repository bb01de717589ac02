/*
 * Splits a signal in two by running it through a pair of all-pass branches and taking their sum
 * and difference. The setters only store values and raise _dirty_flag; process_block redesigns
 * before its loop, so a change lands on a block boundary and the filter memories carry over.
 */
#include "units/dist2/Crossover.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>

namespace vad::pi::dist2
{

namespace crossover_detail
{
// Highest share of its rate the crossover may reach.
constexpr float max_freq_ratio = 0.49f;
// s-plane dampings of branch B's and branch A's second-order sections.
constexpr float damping_b = 0.5f;
constexpr float damping_a = 1.5f;
} // namespace crossover_detail

void Crossover::set_sample_freq(float fs) noexcept
{
    _sample_freq = fs;
    _inv_fs = 1.0f / fs;
    _dirty_flag = true;
}

void Crossover::set_freq(float f) noexcept
{
    _freq = f;
    _dirty_flag = true;
}

void Crossover::clear_buffers() noexcept
{
    _apf_a.clear_buffers();
    _apf_b2.clear_buffers();
    _b1_x1 = 0;
    _b1_y1 = 0;
}

void Crossover::update_design() noexcept
{
    using namespace crossover_detail;
    if (!_dirty_flag)
        return;
    _dirty_flag = false;
    // The floor keeps the cotangent finite for a frequency of 0, the cap keeps it above 0 near
    // half the rate.
    const float x = std::max(std::min(_freq * _inv_fs, max_freq_ratio), 1e-7f);
    const float k = scheme::prewarp_cot(x);
    const float k2 = k * k;
    _j = (1 - k) * scheme::rcp_refined(1 + k);
    auto design = [k, k2](AllPass2& apf, float b) {
        const float r = scheme::rcp_refined(k2 + b * k + 1);
        apf.a2 = (k2 - b * k + 1) * r;
        apf.a1 = 2 * (1 - k2) * r;
    };
    design(_apf_a, damping_a);
    design(_apf_b2, damping_b);
}

void Crossover::process_block(float* low, float* high, const float* src, int n) noexcept
{
    update_design();
    float x1 = _b1_x1;
    float y1 = _b1_y1;
    for (int i = 0; i < n; ++i)
    {
        const float h = 0.5f * src[i];
        const float a = _apf_a.process_sample(h);
        const float yb = _j * (h - y1) + x1;
        x1 = h;
        y1 = yb;
        const float b = _apf_b2.process_sample(yb);
        // At DC both branches settle to h, giving low = src[i] and high = 0; at half the rate b is
        // -h and the roles swap.
        low[i] = a + b;
        high[i] = a - b;
    }
    _b1_x1 = x1;
    _b1_y1 = y1;
}

} // namespace vad::pi::dist2

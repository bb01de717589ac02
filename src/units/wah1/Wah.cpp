/*
 * Filters up to two channels through one biquad each, both with the same coefficients.
 * WahCoefs::design turns frequency and selectivity into normalised coefficients, update_param
 * copies them to both filters when a change is flagged or forced, and process_piece only filters.
 * A reset clears the filter memory without designing, so update_param has to run before the first
 * piece.
 */
#include "units/wah1/Wah.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>

namespace vad::pi::wah1
{

WahCoefs WahCoefs::design(float f, float q, float inv_fs) noexcept
{
    const float x = f * inv_fs;
    const float k = scheme::prewarp_cot(x);
    const float k2 = k * k;
    const float inv_f = 1.0f / f;
    // h equals f / (1000 q), so e comes to 0.0015 f whatever q is: f = 1000 and q = 5 give h =
    // 0.2, e = 1.5 and damp about 0.173.
    const float h = 1.0f / (1000.0f * q * inv_f);
    const float d = (f - 70.0f) * inv_f;
    const float e = q * h * 1.5f;
    const float damp = d * d * h;
    const float r = scheme::rcp_refined(k2 + damp * k + 1.0f);
    WahCoefs c;
    // The three numerator terms sum to zero, which blocks DC at every setting.
    c.b0 = (e * k + 0.5f * h * k2) * r;
    c.b1 = -h * k2 * r;
    c.b2 = (0.5f * h * k2 - e * k) * r;
    c.a1 = 2.0f * (1.0f - k2) * r;
    c.a2 = (k2 + 1.0f - damp * k) * r;
    return c;
}

Wah::Wah(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_all();
    set_default_nrm(Param_FREQ, 0.5);
    set_default_nat(Param_SELECTIVITY, 5.0);
    set_ramp(Param_FREQ, 0.01);
    set_ramp(Param_SELECTIVITY, 0.01);
}

void Wah::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    // No design here: the reset's notifications make the first block design the filters.
    clear_buffers();
}

void Wah::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    freq = float(param_nat_end(Param_FREQ));
    selectivity = float(param_nat_end(Param_SELECTIVITY));
    // Rates below 7.8 kHz would put the top of the range past Nyquist: limited to 0.49 fs.
    const float f = std::min(freq, 0.49f * sample_freq);
    const WahCoefs c = WahCoefs::design(f, selectivity, inv_fs);
    for (dsp::iir::Biquad& bq : chn_arr)
    {
        // Copying the coefficients alone leaves the filter memory running across a design.
        bq.b0 = c.b0;
        bq.b1 = c.b1;
        bq.b2 = c.b2;
        bq.a1 = c.a1;
        bq.a2 = c.a2;
    }
    ++nbr_designs;
}

void Wah::clear_buffers()
{
    for (dsp::iir::Biquad& bq : chn_arr)
        bq.clear_buffers();
}

int Wah::process_piece(const piapi::ProcInfo& p)
{
    const int nc = std::min(nbr_chn_common(p), int(chn_arr.size()));
    for (int c = 0; c < nc; ++c)
        chn_arr[size_t(c)].process_block(p.out_buf_arr[c], p.in_buf_arr[c], p.nbr_spl);
    return nc;
}

} // namespace vad::pi::wah1

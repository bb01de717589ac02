// Wah ("wah1", unit type 86): one resonant second-order section per channel, designed from the
// centre frequency and the selectivity by the bilinear transform.
#pragma once

#include "dsp/iir/Biquad.h"
#include "units/scheme/UnitScheme.h"
#include "units/wah1/WahDesc.h"

#include <array>

namespace vad::pi::wah1
{

/// Digital coefficients y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct WahCoefs
{
    float b0, b1, b2, a1, a2;

    /// The design for centre frequency f (Hz), selectivity q and 1 / rate.
    static WahCoefs design(float f, float q, float inv_fs) noexcept;
};

class Wah : public UnitScheme<Wah, WahDesc>
{
public:
    explicit Wah(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Channel c's filter (both carry the same coefficients).
    const dsp::iir::Biquad& use_filter(int c) const { return chn_arr[size_t(c)]; }
    /// Number of designs done so far (each block with a changed parameter designs once).
    int get_nbr_designs() const noexcept { return nbr_designs; }

private:
    std::array<dsp::iir::Biquad, 2> chn_arr;
    float freq = 1000.0f;
    float selectivity = 1.0f;
    int nbr_designs = 0;
};

} // namespace vad::pi::wah1

// Distortion tone stage ("dtone1", unit type 70): one second-order filter per channel from a
// fixed analogue prototype blended by Tone and Mid Boost, mapped to the digital domain by the
// bilinear transform warped at the mid frequency.
#pragma once

#include "dsp/iir/Biquad.h"
#include "units/dtone1/DistToneDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>

namespace vad::pi::dtone1
{

/// Analogue prototype H(s) = (p0 + p1 s + p2 s^2) / (q0 + q1 s + q2 s^2), s normalised to the
/// mid frequency.
struct DistTonePrototype
{
    float p0, p1, p2, q0, q1, q2;

    /// The prototype for tone t (0..1) and mid boost m (-1..1).
    static DistTonePrototype make(float t, float m) noexcept;
};

class DistTone : public UnitScheme<DistTone, DistToneDesc>
{
public:
    explicit DistTone(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The prototype now in use.
    const DistTonePrototype& use_prototype() const noexcept { return proto; }
    /// Channel c's filter (both carry the same coefficients).
    const dsp::iir::Biquad& use_filter(int c) const { return filters[size_t(c)]; }

private:
    void design_digital() noexcept;

    // Each flag observes its own parameters; this unit has no master flag.
    vbase::util::NotificationFlag param_change_flag_tone;
    vbase::util::NotificationFlag param_change_flag_freq;
    std::array<dsp::iir::Biquad, 2> filters;
    float tone = 0.5f;
    float mid_boost = 0.5f;
    float mid_freq = 530.0f;
    DistTonePrototype proto;
};

} // namespace vad::pi::dtone1

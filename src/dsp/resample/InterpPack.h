// The two polyphase interpolators of the resampler, built from generated low-pass impulses.
#pragma once

#include "dsp/resample/InterpFlt.h"

#include <array>

namespace rskit
{

class InterpPack
{
public:
    // Windowed-sinc cutoffs in cycles per level sample. They make the generated impulses
    // peak at 0.96494 (24 taps) and 1.159896529 (12 taps) after the per-phase normalisation.
    static constexpr double CUTOFF_1X = 0.4824689950881086;
    static constexpr double CUTOFF_2X = 0.5800232934845969;

    // Builds both interpolators' phase tables.
    InterpPack();
    virtual ~InterpPack() = default;

    // Interpolator for output at the level's own rate (pitch below 0).
    const InterpFlt<1> &use_interp_1x() const { return _interp_1x; }
    // Interpolator for output at twice the level's rate (pitch 0 and above).
    const InterpFlt<2> &use_interp_2x() const { return _interp_2x; }

    // The 24-tap impulse sampled 64 times per sample (1536 values), built once per process.
    static const std::array<double, InterpFlt<1>::IMP_LEN> &use_fir_1x_coef_arr();
    // The 12-tap impulse sampled 64 times per sample (768 values), built once per process.
    static const std::array<double, InterpFlt<2>::IMP_LEN> &use_fir_2x_coef_arr();

private:
    InterpFlt<1> _interp_1x;
    InterpFlt<2> _interp_2x;
};

} // namespace rskit

// The ladder's names for the shared two-channel 4x samplers (dsp/halfband/Oversampler4xLanes.h).
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"

namespace vad::pi::moog1
{

template <int NC42, int NC21>
using Upsampler4xLanes = dsp::iir::Upsampler4xLanes<NC42, NC21>;
template <int NC42, int NC21>
using Downsampler4xLanes = dsp::iir::Downsampler4xLanes<NC42, NC21>;

} // namespace vad::pi::moog1

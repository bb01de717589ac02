// The simple distortion's names for the shared two-channel 4x samplers on frames
// (dsp/halfband/Oversampler4xLanes.h): 3 coefficients for 2x <-> 4x, 8 for 1x <-> 2x, no hold.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"

namespace vad
{
namespace pi
{
namespace dist1
{

using DistoSimpleUpsampler2 = dsp::iir::Upsampler4xLanes<3, 8>;
using DistoSimpleDownsampler2 = dsp::iir::Downsampler4xLanes<3, 8>;

} // namespace dist1
} // namespace pi
} // namespace vad

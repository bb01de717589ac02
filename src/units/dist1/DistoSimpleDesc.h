// Descriptor of the simple distortion: identity and its three parameter descriptors.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad
{
namespace pi
{
namespace dist1
{

class DistoSimpleDesc : public UnitDescScheme
{
public:
    // Parameter indices.
    enum Param
    {
        Param_GAIN = 0, // drive, 0.1 .. 1000 (-20 .. +60 dB)
        Param_HPF_FREQ, // input high-pass cutoff, 3 .. 3000 Hz
        Param_BIAS, // envelope bias, -1 .. 1

        Param_NBR_ELT
    };

    // "dist1", one input and one output.
    DistoSimpleDesc();
};

} // namespace dist1
} // namespace pi
} // namespace vad

// Descriptor of the compressor/expander: identity and its seven parameter descriptors.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad
{
namespace pi
{
namespace cpx
{

class CompexDesc : public UnitDescScheme
{
public:
    // Parameter indices (what wrappers address and label codes name).
    enum Param
    {
        Param_RATIO_HI = 0, // slope above the threshold, 1/16 .. 4
        Param_RATIO_LO, // slope below the threshold, 1/16 .. 4
        Param_THRESHOLD, // log2 units, -14 .. 2
        Param_ATTACK, // seconds, 0.0001 .. 0.1
        Param_RELEASE, // seconds, 0.001 .. 1
        Param_MAKEUP, // log2 units, -8 .. 8
        Param_KNEE, // knee width in log2 units, 0 .. 4

        Param_NBR_ELT
    };

    // "compex", one input and one output.
    CompexDesc();
};

} // namespace cpx
} // namespace pi
} // namespace vad

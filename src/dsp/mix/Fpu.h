// Portable scalar mixing kernels, for buffers of any alignment. See KernelList.h for the
// kernels; gains: none = 1, _v constant, _vlr linear ramp from start to end (the block ends
// one step short of end), _vlrauto = _v when start equals end, else _vlr.
#pragma once

#include "dsp/mix/KernelList.h"

namespace vad
{
namespace dsp
{
namespace mix
{

class Fpu
{
public:
#define VAD_MIX_X(name, params) static void name params noexcept;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X
};

} // namespace mix
} // namespace dsp
} // namespace vad

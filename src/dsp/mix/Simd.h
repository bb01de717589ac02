// SSE versions of 25 mixing kernels (the list in KernelList.h), for buffers that start on
// 16-byte boundaries. Reached through the Align table, which holds them when the processor
// reports SSE.
#pragma once

#include "dsp/mix/KernelList.h"
#include "dsp/vbase/DataAlign.h"

#if defined (__SSE__) || defined (__x86_64__) || defined (_M_X64)
#define VAD_MIX_SIMD_AVAILABLE 1
#endif

namespace vad
{
namespace dsp
{
namespace mix
{

template <class VD, class VS>
class Simd;

#if defined (VAD_MIX_SIMD_AVAILABLE)

template <>
class Simd<vbase::DataAlign<true>, vbase::DataAlign<true> >
{
public:
#define VAD_MIX_X(name, params) static void name params noexcept;
    VAD_MIX_SIMD_LIST (VAD_MIX_X)
#undef VAD_MIX_X
};

#endif

// The one instantiation: aligned destinations and sources.
using SimdAlign = Simd<vbase::DataAlign<true>, vbase::DataAlign<true> >;

} // namespace mix
} // namespace dsp
} // namespace vad

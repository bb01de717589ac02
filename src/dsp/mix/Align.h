// Dispatch table of the mixing kernels for buffers starting on 16-byte boundaries: the
// scalar set, with the SSE kernels in their places when the processor reports SSE.
#pragma once

#include "dsp/mix/KernelList.h"

namespace vad
{
namespace dsp
{
namespace mix
{

class Align
{
public:
#define VAD_MIX_X(name, params) static void (*name) params;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X

    // Fills the table once per process (thread-safe), and the Generic table before it;
    // later calls cost one flag test.
    static void setup ();
    // The once-guard of the table: fills it at the first call.
    static void use_instance ();

private:
    static void setup_unaligned ();
};

} // namespace mix
} // namespace dsp
} // namespace vad

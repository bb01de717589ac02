// Dispatch table of the mixing kernels for buffers of any alignment: always the scalar set.
#pragma once

#include "dsp/mix/KernelList.h"

namespace vad
{
namespace dsp
{
namespace mix
{

class Generic
{
public:
#define VAD_MIX_X(name, params) static void (*name) params;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X

    // Fills the table once per process (thread-safe); later calls do nothing.
    static void setup_fpu ();
    // The once-guard of the table: fills it at the first call.
    static void use_instance ();

private:
    static void fill_fpu () noexcept;
};

} // namespace mix
} // namespace dsp
} // namespace vad

/*
 * Fills the static Align function pointers in two passes: the Generic entries first, then the
 * SimdAlign ones over them when SSE is present. The pointers start out null, so setup must run
 * before a kernel is called.
 */
#include "dsp/mix/Align.h"

#include "dsp/mix/Generic.h"
#include "dsp/mix/Simd.h"
#include "dsp/vbase/CpuId.h"

namespace vad
{
namespace dsp
{
namespace mix
{

#define VAD_MIX_X(name, params) void (*Align::name) params = nullptr;
VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X

void Align::setup_unaligned ()
{
    Generic::use_instance ();
#define VAD_MIX_X(name, params) Align::name = Generic::name;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X
}

void Align::use_instance ()
{
    struct Instance
    {
        bool _done_flag = false;
        Instance ()
        {
            _done_flag = false;
            setup_unaligned ();
            const vbase::CpuId cpu;
            if (cpu.sse)
            {
#if defined (VAD_MIX_SIMD_AVAILABLE)
// Names outside VAD_MIX_SIMD_LIST keep their Generic entry, which is why this pass must follow
// setup_unaligned.
#define VAD_MIX_X(name, params) Align::name = &SimdAlign::name;
                VAD_MIX_SIMD_LIST (VAD_MIX_X)
#undef VAD_MIX_X
#endif
            }
            _done_flag = true;
        }
    };
    // Function-local static: filled once, thread-safely, never rewritten afterwards.
    static const Instance instance;
    (void) instance;
}

void Align::setup ()
{
    use_instance ();
}

} // namespace mix
} // namespace dsp
} // namespace vad

#include "dsp/mix/Generic.h"

#include "dsp/mix/Fpu.h"

namespace vad
{
namespace dsp
{
namespace mix
{

#define VAD_MIX_X(name, params) void (*Generic::name) params = nullptr;
VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X

void Generic::fill_fpu () noexcept
{
#define VAD_MIX_X(name, params) Generic::name = &Fpu::name;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X
}

void Generic::use_instance ()
{
    struct Instance
    {
        bool _done_flag = false;
        Instance () noexcept
        {
            fill_fpu ();
            _done_flag = true;
        }
    };
    // Function-local static: the first caller fills the table, concurrent callers wait for
    // it, and nobody writes the table again while audio threads read it.
    static const Instance instance;
    (void) instance;
}

void Generic::setup_fpu ()
{
    use_instance ();
}

} // namespace mix
} // namespace dsp
} // namespace vad

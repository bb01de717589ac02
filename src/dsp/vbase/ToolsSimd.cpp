#include "dsp/vbase/ToolsSimd.h"

namespace vbase
{

static constexpr std::array<float, 1025> build_inv_table_4 ()
{
    std::array<float, 1025> t {};
    t [0] = 4.0f;
    for (int n = 1; n <= 1024; ++n)
    {
        // A single IEEE division of two exact values: the float nearest to 4/n.
        t [size_t (n)] = 4.0f / float (n);
    }
    return t;
}

alignas (16) const std::array<float, 1025> ToolsSimd::_inv_table_4 = build_inv_table_4 ();

} // namespace vbase

// Constant tables shared by the SIMD code.
#pragma once

#include <array>
#include <cstddef>

namespace vbase
{

class ToolsSimd
{
public:
    // Entry 0 = 4, entry n = 4/n (n = 1..1024): the four-sample step factor of the ramps.
    static const std::array<float, 1025> _inv_table_4;
};

} // namespace vbase

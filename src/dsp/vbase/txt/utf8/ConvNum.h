// Reading integers from UTF-8 text.
#pragma once

#include <cstdint>

namespace vbase
{
namespace txt
{
namespace utf8
{

class ConvNum
{
public:
    // Reads an integer in base (2..36; 10 in this system) after skipping leading separators,
    // control and unassigned characters. True on success; on overflow val holds the nearest
    // 64-bit limit and the result is false. stop_pos_ptr, if given, receives the byte offset
    // where reading stopped.
    static bool conv_str_to_int64 (long long& val, const char* txt, int base = 10, long* stop_pos_ptr = nullptr) noexcept;
};

} // namespace utf8
} // namespace txt
} // namespace vbase

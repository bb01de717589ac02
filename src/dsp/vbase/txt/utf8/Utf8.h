// Bounded UTF-8 text operations: copies that never cut a character and a case-insensitive
// search over the Unicode simple uppercase mappings.
#pragma once

#include <cstddef>

namespace vbase
{
namespace txt
{
namespace utf8
{

// Results of strstr_ci.
enum Err
{
    Err_OK = 0,                  // found
    Err_NOT_FOUND = -9998,       // sub does not occur
    Err_INVALID_CHAR = -9996,    // a byte that cannot start a character
    Err_TRUNCATED_CHAR = -9993   // a lead byte not followed by its continuation bytes
};

// Byte length of the character starting with lead byte c, or 0 for an invalid lead byte.
int get_char_len (char c) noexcept;

// Decodes the character at txt into c; returns its byte length, or Err_INVALID_CHAR or
// Err_TRUNCATED_CHAR. A zero byte decodes as character 0 of length 1.
int decode_char (char32_t& c, const char* txt) noexcept;

// Copies whole characters of src into dst while they fit with the terminating zero in size
// bytes; always terminates when size > 0.
void strncpy_0 (char* dst, const char* src, size_t size) noexcept;

// Appends src to the zero-terminated dst in the same way, size being the whole capacity.
void strncat_0 (char* dst, const char* src, size_t size) noexcept;

// Case-insensitive search of sub in txt: Err_OK with pos = byte offset of the first match,
// else an Err code with pos = -1. An empty sub is found at once, pos unchanged.
int strstr_ci (const char* txt, const char* sub, long& pos) noexcept;

} // namespace utf8
} // namespace txt
} // namespace vbase

// Helpers shared by the parameter descriptor templates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace param
{

class Tools
{
public:
    // Longest line-feed-separated variant of at most len UTF-8 characters, else the
    // shortest variant cut after len characters.
    static std::string print_name_bestfit (size_t len, const char* txt);
    // Name text for get_name/get_unit: the whole text for len 0, else the best fit.
    static std::string get_name_variant (const std::string& txt, int len);
    // The name used as a printf format whose integer conversions all receive index.
    static std::string format_name (const char* name, int index);
    // Text split at line feeds (empty pieces kept).
    static std::vector<std::string> split_lines (const char* txt);
    // Text length limit of conv_nat_to_str: len if 1..1023, else 1024.
    static int get_txt_max_len (int len) noexcept;
};

} // namespace param
} // namespace pi
} // namespace vad

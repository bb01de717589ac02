/*
 * Finds a code point's property record through two table stages; the case and category accessors
 * each read one field of that record.
 */
#include "dsp/vbase/txt/unicode/CharData.h"

namespace vbase
{
namespace txt
{
namespace unicode
{

const CharData::CharInfo& CharData::get_info (char32_t c) noexcept
{
    if (c > 0x10FFFF)
    {
        return _info_unique_list [0];
    }
    const uint16_t entry = _index_page_list [c >> 8];
    // With the top bit set, all 256 code points of the block share one record.
    if ((entry & _direct_flag) != 0)
    {
        return _info_unique_list [entry & 0x7FFF];
    }
    // U+0141 is offset 65 of block 1; if its entry is page 3, index 3 * 256 + 65 = 833 is read.
    return _info_unique_list [_index_info_list [size_t (entry) * 256 + (c & 255)]];
}

char32_t CharData::to_upper (char32_t c) noexcept
{
    const int32_t m = get_info (c)._upper;
    return (m != 0) ? char32_t (m) : c;
}

char32_t CharData::to_lower (char32_t c) noexcept
{
    const int32_t m = get_info (c)._lower;
    return (m != 0) ? char32_t (m) : c;
}

GenCat CharData::get_categ (char32_t c) noexcept
{
    return GenCat (get_info (c)._categ);
}

GenCatClass CharData::get_categ_class (char32_t c) noexcept
{
    return GenCatClass (get_info (c)._categ >> 4);
}

} // namespace unicode
} // namespace txt
} // namespace vbase

// Unicode character properties (simple case mappings, decimal digit, general category) for
// every code point, in a two-stage table generated at build time from UnicodeData.txt.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vbase
{
namespace txt
{
namespace unicode
{

// General category, the class in the high four bits.
enum GenCat : uint8_t
{
    GenCat_LU = 0x00, GenCat_LL, GenCat_LT, GenCat_LM, GenCat_LO,
    GenCat_MN = 0x10, GenCat_MC, GenCat_ME,
    GenCat_ND = 0x20, GenCat_NL, GenCat_NO,
    GenCat_PC = 0x30, GenCat_PD, GenCat_PS, GenCat_PE, GenCat_PI, GenCat_PF, GenCat_PO,
    GenCat_SM = 0x40, GenCat_SC, GenCat_SK, GenCat_SO,
    GenCat_ZS = 0x50, GenCat_ZL, GenCat_ZP,
    GenCat_CC = 0x60, GenCat_CF, GenCat_CS, GenCat_CO, GenCat_CN
};

// Class of a general category (its high four bits).
enum GenCatClass : uint8_t
{
    GenCatClass_LETTER = 0, GenCatClass_MARK, GenCatClass_NUMBER, GenCatClass_PUNCT,
    GenCatClass_SYMBOL, GenCatClass_SEPARATOR, GenCatClass_OTHER
};

class CharData
{
public:
    // One record of properties (20 bytes).
    struct CharInfo
    {
        int32_t _upper;        // simple uppercase mapping, 0 when none
        int32_t _lower;        // simple lowercase mapping, 0 when none
        int32_t _title;        // simple titlecase mapping, 0 when none
        uint8_t _digit;        // decimal digit value, 0xFF when not a decimal digit
        uint8_t _categ;        // GenCat
        uint8_t _reserved [6]; // further properties, unused
    };

    // Number of 256-code-point blocks covering U+0000..U+10FFFF.
    static constexpr int _nbr_blocks = 0x110000 / 256;
    // Top bit of a page-list entry: the low 15 bits are the record of the whole block.
    static constexpr uint16_t _direct_flag = 0x8000;

    // Properties of code point c (unassigned for c above U+10FFFF).
    static const CharInfo& get_info (char32_t c) noexcept;
    // Simple uppercase mapping, or c itself when it has none.
    static char32_t to_upper (char32_t c) noexcept;
    // Simple lowercase mapping, or c itself when it has none.
    static char32_t to_lower (char32_t c) noexcept;
    // General category of c.
    static GenCat get_categ (char32_t c) noexcept;
    // Class of the general category of c.
    static GenCatClass get_categ_class (char32_t c) noexcept;

    // Per block: a page number, or _direct_flag | record index.
    static const uint16_t _index_page_list [_nbr_blocks];
    // Per page: 256 record indexes.
    static const uint16_t _index_info_list [];
    // The distinct records; record 0 is the unassigned character.
    static const CharInfo _info_unique_list [];
};

static_assert (sizeof (CharData::CharInfo) == 20, "CharInfo records are 20 bytes");

} // namespace unicode
} // namespace txt
} // namespace vbase

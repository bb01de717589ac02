// UTF-8 copies and search, integer parsing and the generated Unicode character table.

#include "dsp/vbase/txt/unicode/CharData.h"
#include "dsp/vbase/txt/utf8/ConvNum.h"
#include "dsp/vbase/txt/utf8/Utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{

namespace utf8 = vbase::txt::utf8;
using vbase::txt::unicode::CharData;
namespace uc = vbase::txt::unicode;

TEST (Utf8Copy, NeverCutsACharacter)
{
    struct Case
    {
        const char* src;
        size_t size;
        const char* expected;
    };
    const Case case_arr [] = {
        { "\xC3\xA9\xC3\xA8xyz", 4, "\xC3\xA9" },        // two 2-byte characters need 5 bytes
        { "\xC3\xA9\xC3\xA8xyz", 5, "\xC3\xA9\xC3\xA8" },
        { "a\xE2\x88\x9E", 4, "a" },                     // the 3-byte infinity sign does not fit
        { "a\xE2\x88\x9E", 5, "a\xE2\x88\x9E" },
        { "ab\xFF" "cd", 10, "ab" },                     // stops at an invalid lead byte
        { "ab\xE2\x88", 10, "ab" },                      // a character cut by the end of the text
        { "\xF0\x9F\x98\x80!", 6, "\xF0\x9F\x98\x80!" },
        { "abc", 1, "" } };
    for (const auto& c : case_arr)
    {
        char dst [16];
        std::memset (dst, 'Z', sizeof (dst));
        utf8::strncpy_0 (dst, c.src, c.size);
        EXPECT_STREQ (dst, c.expected) << c.src << " size " << c.size;
        EXPECT_EQ (dst [c.size], 'Z');  // nothing written beyond size
    }
}

TEST (Utf8Copy, ZeroSizeWritesNothing)
{
    char dst [4] = { 'x', 'y', 'z', 0 };
    utf8::strncpy_0 (dst, "abc", 0);
    EXPECT_STREQ (dst, "xyz");
}

TEST (Utf8Copy, ConcatenationRespectsWholeCapacity)
{
    char buf [8] = "abcdefg";  // size - 1 bytes held
    utf8::strncat_0 (buf, "gh", sizeof (buf));
    EXPECT_STREQ (buf, "abcdefg");

    char buf2 [8] = "ab";
    utf8::strncat_0 (buf2, "\xC3\xA9\xC3\xA8\xC3\xA0", sizeof (buf2));
    EXPECT_STREQ (buf2, "ab\xC3\xA9\xC3\xA8");   // the third character would need byte 8

    char full [4] = { 'a', 'b', 'c', 'd' };        // no terminator within size
    utf8::strncat_0 (full, "x", sizeof (full));
    EXPECT_EQ (full [3], 'd');
}

TEST (Utf8Search, CaseInsensitiveAcrossScripts)
{
    struct Case
    {
        const char* txt;
        const char* sub;
        int ret;
        long pos;
    };
    const Case case_arr [] = {
        { "oversampling rate", "OVERSAMPLING", 0, 0 },
        { "Stage 2 type", "TYPE", 0, 8 },
        { "abc", "z", utf8::Err_NOT_FOUND, -1 },
        { "ab", "abc", utf8::Err_NOT_FOUND, -1 },
        { "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0, 0 },               // Été / éTÉ
        { "x\xCF\x82y", "\xCE\xA3", 0, 1 },                                // final sigma ~ capital sigma
        { "x\xCF\x83y", "\xCF\x82", 0, 1 },                                // small sigma ~ final sigma
        { "Stra\xC3\x9F" "e", "SS", utf8::Err_NOT_FOUND, -1 },             // sharp s equals only itself
        { "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBC\xD0\x9E\xD0\xA1", 0, 0 }, // Москва / мОС
        { "\xC3\x97" "4 stereo", "\xC3\x97" "4", 0, 0 },                   // multiplication sign
        { "X4", "\xC3\x97" "4", utf8::Err_NOT_FOUND, -1 },
        { "ab\xFF", "z", utf8::Err_INVALID_CHAR, -1 },
        { "a\xC3(", "z", utf8::Err_TRUNCATED_CHAR, -1 } };
    for (const auto& c : case_arr)
    {
        long pos = 1234;
        EXPECT_EQ (utf8::strstr_ci (c.txt, c.sub, pos), c.ret) << c.txt << " / " << c.sub;
        EXPECT_EQ (pos, c.pos) << c.txt << " / " << c.sub;
    }
}

TEST (Utf8Search, EmptySubIsFoundWithPosUnchanged)
{
    long pos = 77;
    EXPECT_EQ (utf8::strstr_ci ("abc", "", pos), 0);
    EXPECT_EQ (pos, 77);
}

TEST (ConvStrToInt64, ReadsSignedDecimalAfterSeparators)
{
    struct Case
    {
        const char* txt;
        bool ok;
        long long val;
    };
    const Case case_arr [] = {
        { "\t-42abc", true, -42 },
        { "+", false, 0 },
        { "", false, 0 },
        { "abc", false, 0 },
        { "  +17", true, 17 },
        { "\xE2\x80\xA8" "5", true, 5 },                   // line separator U+2028 skipped
        { "\xC2\xA0" "12", true, 12 },                     // no-break space skipped
        { "\xE2\x80\x8B" "8", true, 8 },                   // zero-width space (format) skipped
        { "\xEF\xBC\x91", false, 0 },                      // a full-width digit is not 0..9
        { "9223372036854775807", true, LLONG_MAX },
        { "9223372036854775808", false, LLONG_MAX },
        { "-9223372036854775808", true, LLONG_MIN },
        { "-9223372036854775809", false, LLONG_MIN },
        { "123456789012345678901234", false, LLONG_MAX } };
    for (const auto& c : case_arr)
    {
        long long val = 99;
        EXPECT_EQ (utf8::ConvNum::conv_str_to_int64 (val, c.txt), c.ok) << c.txt;
        EXPECT_EQ (val, c.val) << c.txt;
    }
}

// The table generated from UnicodeData.txt at build time.
TEST (CharData, GeneratedTableHoldsCaseMappingsAndCategories)
{
    struct Case
    {
        char32_t c;
        char32_t upper;
        char32_t lower;
        uint8_t categ;
    };
    const Case case_arr [] = {
        { U'a', U'A', U'a', uc::GenCat_LL },
        { U'Z', U'Z', U'z', uc::GenCat_LU },
        { U'7', U'7', U'7', uc::GenCat_ND },
        { U' ', U' ', U' ', uc::GenCat_ZS },
        { U'\t', U'\t', U'\t', uc::GenCat_CC },
        { 0x00DF, 0x00DF, 0x00DF, uc::GenCat_LL },       // sharp s: no simple uppercase
        { 0x03C2, 0x03A3, 0x03C2, uc::GenCat_LL },       // final sigma
        { 0x01C5, 0x01C4, 0x01C6, uc::GenCat_LT },       // Dž, titlecase
        { 0x00D7, 0x00D7, 0x00D7, uc::GenCat_SM },       // multiplication sign
        { 0x2028, 0x2028, 0x2028, uc::GenCat_ZL },
        { 0x4E00, 0x4E00, 0x4E00, uc::GenCat_LO },       // start of a First/Last range
        { 0x9F00, 0x9F00, 0x9F00, uc::GenCat_LO },       // inside it
        { 0xAC01, 0xAC01, 0xAC01, uc::GenCat_LO },       // Hangul syllables range
        { 0xE000, 0xE000, 0xE000, uc::GenCat_CO },       // private use
        { 0x0378, 0x0378, 0x0378, uc::GenCat_CN },       // unassigned inside a page
        { 0x10400, 0x10400, 0x10428, uc::GenCat_LU },    // Deseret, a supplementary plane
        { 0x110000, 0x110000, 0x110000, uc::GenCat_CN } };
    for (const auto& c : case_arr)
    {
        EXPECT_EQ (CharData::to_upper (c.c), c.upper) << std::hex << uint32_t (c.c);
        EXPECT_EQ (CharData::to_lower (c.c), c.lower) << std::hex << uint32_t (c.c);
        EXPECT_EQ (CharData::get_categ (c.c), c.categ) << std::hex << uint32_t (c.c);
    }
    EXPECT_EQ (CharData::get_info (U'7')._digit, 7);
    EXPECT_EQ (CharData::get_info (0x01C4)._title, 0x01C5);
    EXPECT_EQ (CharData::get_categ_class (0x2029), uc::GenCatClass_SEPARATOR);
}

TEST (CharData, RecordZeroIsUnassignedAndUniformBlocksAreDirect)
{
    const auto& r0 = CharData::_info_unique_list [0];
    EXPECT_EQ (r0._categ, uc::GenCat_CN);
    EXPECT_EQ (r0._upper, 0);
    // The CJK block 0x4E00..0x4EFF holds one record for all its code points.
    EXPECT_NE (CharData::_index_page_list [0x4E] & CharData::_direct_flag, 0);
    // Plane 15 private use ends with two noncharacters, so its last block needs a page.
    EXPECT_EQ (CharData::_index_page_list [0xFFFFF >> 8] & CharData::_direct_flag, 0);
    EXPECT_EQ (CharData::get_categ (0xFFFFD), uc::GenCat_CO);
    EXPECT_EQ (CharData::get_categ (0xFFFFE), uc::GenCat_CN);
}

} // namespace

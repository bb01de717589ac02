/*
 * Parses a signed integer from UTF-8 text: it skips leading blanks by Unicode class, takes one
 * optional sign, then accumulates ASCII digits until a character is no digit of the base. One
 * pointer advances through these steps, and each exit reports its offset through the same lambda.
 */
#include "dsp/vbase/txt/utf8/ConvNum.h"

#include "dsp/vbase/txt/unicode/CharData.h"
#include "dsp/vbase/txt/utf8/Utf8.h"

#include <limits>

namespace vbase
{
namespace txt
{
namespace utf8
{

static int digit_value (char c) noexcept
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A' + 10;
    }
    // 99 exceeds the highest base, 36, so a non-digit, the terminating zero included, ends the
    // number.
    return 99;
}

bool ConvNum::conv_str_to_int64 (long long& val, const char* txt, int base, long* stop_pos_ptr) noexcept
{
    val = 0;
    const char* p = txt;
    auto finish = [&] (bool ok) {
        if (stop_pos_ptr != nullptr)
        {
            *stop_pos_ptr = long (p - txt);
        }
        return ok;
    };
    if (base < 2 || base > 36)
    {
        return finish (false);
    }

    // Blanks, line and paragraph separators, control, format and unassigned characters.
    for (;;)
    {
        char32_t c = 0;
        const int len = decode_char (c, p);
        // The zero must stop the loop here: as a control character it would otherwise be skipped,
        // running past the text.
        if (len < 0 || c == 0)
        {
            break;
        }
        const auto cl = unicode::CharData::get_categ_class (c);
        if (cl != unicode::GenCatClass_SEPARATOR && cl != unicode::GenCatClass_OTHER)
        {
            break;
        }
        p += len;
    }

    bool neg = false;
    if (*p == '+' || *p == '-')
    {
        neg = (*p == '-');
        ++p;
    }
    if (digit_value (*p) >= base)
    {
        return finish (false);
    }

    // In base 10, 922337203685477580 followed by 7 just fits; followed by 8 it clamps, since (vmax
    // - 8) / 10 is 922337203685477579.
    constexpr long long vmax = std::numeric_limits<long long>::max ();
    constexpr long long vmin = std::numeric_limits<long long>::min ();
    for (int d = digit_value (*p); d < base; d = digit_value (*p))
    {
        // Tested before the step: signed overflow must never happen.
        if (! neg && val > (vmax - d) / base)
        {
            val = vmax;
            return finish (false);
        }
        if (neg && val < (vmin + d) / base)
        {
            val = vmin;
            return finish (false);
        }
        // Negative numbers build downwards because vmin has no positive counterpart: "-12" goes 0,
        // -1, -12.
        val = neg ? val * base - d : val * base + d;
        ++p;
    }
    return finish (true);
}

} // namespace utf8
} // namespace txt
} // namespace vbase

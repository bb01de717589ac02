#include "dsp/vbase/txt/utf8/Utf8.h"

#include "dsp/vbase/txt/unicode/CharData.h"

namespace vbase
{
namespace txt
{
namespace utf8
{

int get_char_len (char c) noexcept
{
    const unsigned char b = static_cast<unsigned char> (c);
    if (b < 0x80)
    {
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF)
    {
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF)
    {
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4)
    {
        return 4;
    }
    return 0;
}

int decode_char (char32_t& c, const char* txt) noexcept
{
    const int len = get_char_len (txt [0]);
    if (len == 0)
    {
        return Err_INVALID_CHAR;
    }
    static const unsigned char lead_mask [5] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
    char32_t val = static_cast<unsigned char> (txt [0]) & lead_mask [len];
    for (int k = 1; k < len; ++k)
    {
        // The terminating zero also fails this test, so nothing is read past the text.
        const unsigned char b = static_cast<unsigned char> (txt [k]);
        if ((b & 0xC0) != 0x80)
        {
            return Err_TRUNCATED_CHAR;
        }
        val = (val << 6) | (b & 0x3F);
    }
    c = val;
    return len;
}

// Length of the whole characters of src that fit into room bytes (without the zero).
static size_t measure_fit (const char* src, size_t room) noexcept
{
    size_t pos = 0;
    while (src [pos] != '\0')
    {
        const int len = get_char_len (src [pos]);
        if (len == 0 || pos + size_t (len) > room)
        {
            break;
        }
        // A character cut by the end of the text is not copied: its missing bytes would be
        // read beyond the terminator.
        int k = 1;
        while (k < len && src [pos + size_t (k)] != '\0')
        {
            ++k;
        }
        if (k < len)
        {
            break;
        }
        pos += size_t (len);
    }
    return pos;
}

void strncpy_0 (char* dst, const char* src, size_t size) noexcept
{
    if (size == 0)
    {
        return;
    }
    const size_t len = measure_fit (src, size - 1);
    for (size_t k = 0; k < len; ++k)
    {
        dst [k] = src [k];
    }
    dst [len] = '\0';
}

void strncat_0 (char* dst, const char* src, size_t size) noexcept
{
    size_t len = 0;
    while (len < size && dst [len] != '\0')
    {
        ++len;
    }
    if (len >= size)
    {
        return;
    }
    strncpy_0 (dst + len, src, size - len);
}

int strstr_ci (const char* txt, const char* sub, long& pos) noexcept
{
    if (sub [0] == '\0')
    {
        return Err_OK;
    }
    using unicode::CharData;
    const char* start = txt;
    for (;;)
    {
        const char* t = start;
        const char* s = sub;
        for (;;)
        {
            if (*s == '\0')
            {
                pos = long (start - txt);
                return Err_OK;
            }
            if (*t == '\0')
            {
                // What is left of the text is shorter than sub: no later start can match.
                pos = -1;
                return Err_NOT_FOUND;
            }
            char32_t ct = 0;
            char32_t cs = 0;
            const int lt = decode_char (ct, t);
            const int ls = decode_char (cs, s);
            if (lt < 0 || ls < 0)
            {
                pos = -1;
                return (lt < 0) ? lt : ls;
            }
            if (CharData::to_upper (ct) != CharData::to_upper (cs))
            {
                break;
            }
            t += lt;
            s += ls;
        }
        char32_t c0 = 0;
        const int l0 = decode_char (c0, start);
        if (l0 < 0)
        {
            pos = -1;
            return l0;
        }
        start += l0;
    }
}

} // namespace utf8
} // namespace txt
} // namespace vbase

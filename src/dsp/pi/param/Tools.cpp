/*
 * Picks and formats the texts that descriptors show as names and units. A text may hold several
 * variants separated by line feeds; they are split, measured in UTF-8 characters rather than
 * bytes, and the longest one that fits is returned. Index substitution is a separate step.
 */
#include "dsp/pi/param/Tools.h"

#include "dsp/vbase/snprintf4all.h"

#include <algorithm>
#include <cstring>

namespace vad
{
namespace pi
{
namespace param
{

namespace
{

// Character length by lead byte, as the name displays count it: malformed bytes count as one.
size_t char_len_lenient (unsigned char b)
{
    // Stray continuation bytes and invalid lead bytes give 1, so the loops below advance on any
    // input.
    return (b >= 194 && b <= 223) ? 2 : (b >= 224 && b <= 239) ? 3 : (b >= 240 && b <= 244) ? 4 : 1;
}

size_t count_chars (const std::string& s)
{
    size_t nbr = 0;
    for (size_t pos = 0; pos < s.size (); pos += char_len_lenient (static_cast<unsigned char> (s [pos])))
    {
        ++nbr;
    }
    return nbr;
}

std::string cut_chars (const std::string& s, size_t len)
{
    size_t pos = 0;
    for (size_t n = 0; n < len && pos < s.size (); ++n)
    {
        pos += char_len_lenient (static_cast<unsigned char> (s [pos]));
    }
    // A multi-byte character truncated at the end of the text can push pos past the size, hence
    // the limit.
    return s.substr (0, std::min (pos, s.size ()));
}

} // namespace

std::vector<std::string> Tools::split_lines (const char* txt)
{
    std::vector<std::string> list;
    const char* beg = txt;
    for (;;)
    {
        const char* lf = std::strchr (beg, '\n');
        if (lf == nullptr)
        {
            list.emplace_back (beg);
            break;
        }
        list.emplace_back (beg, size_t (lf - beg));
        beg = lf + 1;
    }
    return list;
}

std::string Tools::print_name_bestfit (size_t len, const char* txt)
{
    const std::vector<std::string> list = split_lines (txt);
    const std::string* fit_ptr = nullptr;
    size_t fit_len = 0;
    const std::string* short_ptr = nullptr;
    size_t short_len = 0;
    for (const auto& v : list)
    {
        if (v.empty ())
        {
            continue;
        }
        const size_t n = count_chars (v);
        // For "Resonance\nReso\nRes", len 5 selects "Reso", while len 2 fits nothing and cuts the
        // shortest to "Re". The strict comparisons keep the earlier variant on a tie.
        if (n <= len && (fit_ptr == nullptr || n > fit_len))
        {
            fit_ptr = &v;
            fit_len = n;
        }
        if (short_ptr == nullptr || n < short_len)
        {
            short_ptr = &v;
            short_len = n;
        }
    }
    if (fit_ptr != nullptr)
    {
        return *fit_ptr;
    }
    if (short_ptr != nullptr)
    {
        return cut_chars (*short_ptr, len);
    }
    return std::string ();
}

std::string Tools::get_name_variant (const std::string& txt, int len)
{
    if (len == 0)
    {
        return txt;
    }
    // A negative len becomes a huge size_t, so the longest variant wins.
    return print_name_bestfit (size_t (len), txt.c_str ());
}

std::string Tools::format_name (const char* name, int index)
{
    char buf [1024];
    // Twelve copies of index are passed, so name may hold at most twelve integer conversions, and
    // a literal percent sign must be doubled. Surplus arguments are ignored.
    vbase::snprintf4all (buf, sizeof (buf), name, index, index, index, index, index, index,
                         index, index, index, index, index, index);
    return std::string (buf);
}

int Tools::get_txt_max_len (int len) noexcept
{
    return (len >= 1 && len <= 1023) ? len : 1024;
}

} // namespace param
} // namespace pi
} // namespace vad

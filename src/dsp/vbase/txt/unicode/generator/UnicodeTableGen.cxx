// Build-time tool: reads UnicodeData.txt and writes the C++ source of the CharData tables.
// Usage: UnicodeTableGen <UnicodeData.txt> <output.cpp>
// (The .cxx extension keeps this program out of the library's *.cpp source glob.)

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

constexpr uint32_t max_code = 0x10FFFF;
constexpr int nbr_blocks = 0x110000 / 256;

struct Record
{
    int32_t upper = 0;
    int32_t lower = 0;
    int32_t title = 0;
    int digit = 0xFF;
    int categ = 0x64;   // Cn: unassigned

    bool operator< (const Record& o) const
    {
        return std::tie (upper, lower, title, digit, categ) < std::tie (o.upper, o.lower, o.title, o.digit, o.categ);
    }
};

int categ_code (const std::string& gc)
{
    static const std::map<std::string, int> table {
        { "Lu", 0x00 }, { "Ll", 0x01 }, { "Lt", 0x02 }, { "Lm", 0x03 }, { "Lo", 0x04 },
        { "Mn", 0x10 }, { "Mc", 0x11 }, { "Me", 0x12 },
        { "Nd", 0x20 }, { "Nl", 0x21 }, { "No", 0x22 },
        { "Pc", 0x30 }, { "Pd", 0x31 }, { "Ps", 0x32 }, { "Pe", 0x33 }, { "Pi", 0x34 }, { "Pf", 0x35 }, { "Po", 0x36 },
        { "Sm", 0x40 }, { "Sc", 0x41 }, { "Sk", 0x42 }, { "So", 0x43 },
        { "Zs", 0x50 }, { "Zl", 0x51 }, { "Zp", 0x52 },
        { "Cc", 0x60 }, { "Cf", 0x61 }, { "Cs", 0x62 }, { "Co", 0x63 }, { "Cn", 0x64 } };
    const auto it = table.find (gc);
    return (it == table.end ()) ? -1 : it->second;
}

bool parse_hex (const std::string& s, uint32_t& val)
{
    if (s.empty () || s.size () > 6)
    {
        return false;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul (s.c_str (), &end, 16);
    if (*end != '\0' || v > max_code)
    {
        return false;
    }
    val = uint32_t (v);
    return true;
}

bool parse_mapping (const std::string& s, int32_t& val)
{
    uint32_t v = 0;
    if (s.empty ())
    {
        val = 0;
        return true;
    }
    if (! parse_hex (s, v))
    {
        return false;
    }
    val = int32_t (v);
    return true;
}

std::vector<std::string> split_fields (const std::string& line)
{
    std::vector<std::string> fields;
    std::string cur;
    std::istringstream iss (line);
    while (std::getline (iss, cur, ';'))
    {
        fields.push_back (cur);
    }
    if (! line.empty () && line.back () == ';')
    {
        fields.push_back ("");
    }
    return fields;
}

bool ends_with (const std::string& s, const std::string& suffix)
{
    return s.size () >= suffix.size () && s.compare (s.size () - suffix.size (), suffix.size (), suffix) == 0;
}

} // namespace

int main (int argc, char* argv [])
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv [0] << " <UnicodeData.txt> <output.cpp>\n";
        return 2;
    }
    std::ifstream in (argv [1]);
    if (! in)
    {
        std::cerr << "cannot open " << argv [1] << "\n";
        return 1;
    }

    std::vector<Record> per_code (max_code + 1);
    std::string line;
    int line_nbr = 0;
    uint32_t range_first = 0;
    bool range_open = false;
    int nbr_assigned = 0;
    while (std::getline (in, line))
    {
        ++line_nbr;
        if (! line.empty () && line.back () == '\r')
        {
            line.pop_back ();
        }
        if (line.empty ())
        {
            continue;
        }
        const auto f = split_fields (line);
        Record rec;
        uint32_t code = 0;
        if (f.size () < 15 || ! parse_hex (f [0], code) || (rec.categ = categ_code (f [2])) < 0
            || ! parse_mapping (f [12], rec.upper) || ! parse_mapping (f [13], rec.lower)
            || ! parse_mapping (f [14], rec.title))
        {
            std::cerr << argv [1] << ":" << line_nbr << ": malformed line\n";
            return 1;
        }
        if (! f [6].empty ())
        {
            rec.digit = std::atoi (f [6].c_str ()) & 0xFF;
        }
        // Ranges such as CJK ideographs come as a "<..., First>" and a "<..., Last>" line.
        if (ends_with (f [1], ", First>"))
        {
            range_first = code;
            range_open = true;
        }
        else if (ends_with (f [1], ", Last>"))
        {
            if (! range_open || code < range_first)
            {
                std::cerr << argv [1] << ":" << line_nbr << ": range end without start\n";
                return 1;
            }
            for (uint32_t c = range_first; c <= code; ++c)
            {
                per_code [c] = rec;
            }
            nbr_assigned += int (code - range_first + 1);
            range_open = false;
            continue;
        }
        per_code [code] = rec;
        ++nbr_assigned;
    }
    if (nbr_assigned == 0)
    {
        std::cerr << argv [1] << ": no character records\n";
        return 1;
    }

    // Distinct records, the unassigned character first.
    std::map<Record, int> rec_index;
    std::vector<Record> rec_list;
    rec_list.push_back (Record {});
    rec_index [Record {}] = 0;
    std::vector<int> code_rec (max_code + 1);
    for (uint32_t c = 0; c <= max_code; ++c)
    {
        auto it = rec_index.find (per_code [c]);
        if (it == rec_index.end ())
        {
            it = rec_index.emplace (per_code [c], int (rec_list.size ())).first;
            rec_list.push_back (per_code [c]);
        }
        code_rec [c] = it->second;
    }
    if (rec_list.size () > 0x7FFF)
    {
        std::cerr << "too many distinct records\n";
        return 1;
    }

    // Blocks of one record are coded directly; the others share identical pages.
    std::vector<uint16_t> page_list (nbr_blocks);
    std::vector<std::array<uint16_t, 256> > pages;
    std::map<std::array<uint16_t, 256>, int> page_index;
    for (int b = 0; b < nbr_blocks; ++b)
    {
        std::array<uint16_t, 256> page {};
        bool uniform = true;
        for (int k = 0; k < 256; ++k)
        {
            page [size_t (k)] = uint16_t (code_rec [size_t (b) * 256 + size_t (k)]);
            uniform = uniform && (page [size_t (k)] == page [0]);
        }
        if (uniform)
        {
            page_list [size_t (b)] = uint16_t (0x8000 | page [0]);
            continue;
        }
        auto it = page_index.find (page);
        if (it == page_index.end ())
        {
            it = page_index.emplace (page, int (pages.size ())).first;
            pages.push_back (page);
        }
        page_list [size_t (b)] = uint16_t (it->second);
    }

    std::ofstream out (argv [2], std::ios::binary);
    if (! out)
    {
        std::cerr << "cannot write " << argv [2] << "\n";
        return 1;
    }
    out << "// Generated by UnicodeTableGen from " << argv [1] << ". Do not edit.\n"
        << "#include \"dsp/vbase/txt/unicode/CharData.h\"\n\n"
        << "namespace vbase\n{\nnamespace txt\n{\nnamespace unicode\n{\n\n";
    out << "const uint16_t CharData::_index_page_list [_nbr_blocks] =\n{";
    for (int b = 0; b < nbr_blocks; ++b)
    {
        out << ((b % 16 == 0) ? "\n    " : " ") << page_list [size_t (b)] << ",";
    }
    out << "\n};\n\nconst uint16_t CharData::_index_info_list [" << pages.size () * 256 << "] =\n{";
    for (size_t p = 0; p < pages.size (); ++p)
    {
        for (int k = 0; k < 256; ++k)
        {
            out << ((k % 16 == 0) ? "\n    " : " ") << pages [p] [size_t (k)] << ",";
        }
    }
    if (pages.empty ())
    {
        out << " 0";
    }
    out << "\n};\n\nconst CharData::CharInfo CharData::_info_unique_list [" << rec_list.size () << "] =\n{\n";
    for (const auto& r : rec_list)
    {
        out << "    { " << r.upper << ", " << r.lower << ", " << r.title << ", " << r.digit << ", 0x"
            << std::hex << r.categ << std::dec << ", { 0, 0, 0, 0, 0, 0 } },\n";
    }
    out << "};\n\n} // namespace unicode\n} // namespace txt\n} // namespace vbase\n";
    if (! out)
    {
        std::cerr << "error writing " << argv [2] << "\n";
        return 1;
    }
    return 0;
}

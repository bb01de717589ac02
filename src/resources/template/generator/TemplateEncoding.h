#pragma once

// The forms the template travels in: JUCE's binary XML form and padded standard Base64.

#include <cstdint>
#include <string>

namespace template_gen
{

inline std::string binary_form (const std::string& xml)
{
    // copyXmlToBinary: magic 0x21324356 and the text length, both 32-bit little-endian, the text and a NUL.
    std::string b;
    const auto put32 = [&b] (uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += (char) ((v >> (8 * i)) & 0xFF);
    };
    put32 (0x21324356u);
    put32 ((uint32_t) xml.size());
    b += xml;
    b += '\0';
    return b;
}

inline std::string base64 (const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = ((uint8_t) bytes[i] << 16) | ((uint8_t) bytes[i + 1] << 8) | (uint8_t) bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        uint32_t v = (uint8_t) bytes[i] << 16;
        if (rest == 2)
            v |= (uint8_t) bytes[i + 1] << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
} // namespace template_gen

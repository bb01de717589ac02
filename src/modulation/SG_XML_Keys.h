#pragma once

#include <cstddef>

// How an attribute of a shape generator element is encoded.
enum class SG_XML_Kind
{
    integer,   // decimal text read like C atoi
    value,     // long form: decimal text; short form: integer times 1e5, -1 absent
    flag,      // JUCE's bool attribute rule
    text,      // at most 127 bytes kept
    decimal,   // decimal text in both forms, no scaling
    colour,    // decimal, cut to a whole number whose low 32 bits are stored
    panelParam // a value whose defaults for 52 and 53 depend on the shows-as value
};

// One row of the key table: a field of SG_DATA, or an indexed group of `count` fields whose keys
// are the key followed by the decimal index.
struct SG_XML_Key
{
    const char* longKey;  // key of the long form
    const char* shortKey; // key of the short form
    SG_XML_Kind kind;     // encoding
    size_t offset;        // offset of the field (or the group's first field) in SG_DATA
    double fallback;      // value when the attribute is absent
    int count;            // 1 for a single field, else the size of the indexed group
};

// The shape generator element's keys in reading order.
extern const SG_XML_Key SG_XML_KEYS[];
extern const int SG_XML_KEY_COUNT;

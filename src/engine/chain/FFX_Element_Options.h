#pragma once

// The option tags of a final label: one row per option of the element's option record.

#include <cstdint>

/// Which part of the final label a row searches, and how.
enum class FFX_TAG_WHERE : uint8_t
{
    Anywhere,             ///< the whole label, ignoring case
    AnywhereExact,        ///< the whole label, exact case
    StartsExact,          ///< the label begins with the tag, exact case
    FirstField,           ///< the text before the first ":", ignoring case
    FirstFieldWithColon,  ///< the text up to and including the first ":", ignoring case
    Rest                  ///< the text after the first ":", ignoring case
};

/// How a row turns what it finds into the option's value.
enum class FFX_TAG_RULE : uint8_t
{
    Unset,           ///< always -2
    Zero,            ///< always 0
    YesNo,           ///< 1 when present, else 0
    NoWhenPresent,   ///< 0 when present, else 1
    OneOrUnset,      ///< 1 when present, else -2
    WavetableDigit,  ///< the first d of 0..7 whose tag + d + ":" is present, else -1
    NumberAfterTag,  ///< atoi of the text after the first tag up to ")"; 0 when absent
    CountOfTag,      ///< number of occurrences of the tag
    LastHideNumber,  ///< the number of the last ":H(" occurrence; -2 when there is none
    LastShowNumber,  ///< the show preset of the last ":S(" occurrence; -2 when there is none
    VisualIndex      ///< n - 1 for tag + n + ":" in the rest; -1 when n < 1 or absent
};

/// One option: its tag (and a second tag that also counts, or null), where it is searched and
/// the rule of its value. Tags pass through the translation lookup before the search.
struct FFX_TAG_ROW
{
    const char* tag;
    const char* alternative;
    FFX_TAG_WHERE where;
    FFX_TAG_RULE rule;
};

/// Rows of options 0..72, in option order.
extern const FFX_TAG_ROW FFX_TAG_ROWS[73];

/// The options that are worked out only while they still hold -2 (0..18).
constexpr int FFX_FIRST_OPTIONS_ONLY_WHEN_UNSET = 19;

#include "labels/KALB_LabelText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace KALB_LabelText
{
namespace
{
// Fixed notation of the largest double takes 309 digits; the labels use at most 3 decimals, but
// any caller's value and precision must fit without truncation.
constexpr int maximumDecimals = 60;
constexpr size_t numberBufferSize = 400;

void append_ascii (juce::String& text, const char* begin, const char* end)
{
    text.appendCharPointer (juce::CharPointer_ASCII (begin), juce::CharPointer_ASCII (end));
}
} // namespace

void append_number (juce::String& text, double v, int decimals)
{
    char buffer[numberBufferSize];
    std::to_chars_result result {};

    // std::to_chars writes what printf writes in the "C" locale: "%.*f" for fixed with a precision,
    // "%.6g" (= "%g") for general with precision 6. juce::String uses the same two conversions.
    if (decimals > 0)
        result = std::to_chars (buffer, buffer + numberBufferSize, v, std::chars_format::fixed,
            juce::jmin (decimals, maximumDecimals));
    else
        result = std::to_chars (buffer, buffer + numberBufferSize, v, std::chars_format::general, 6);

    if (result.ec == std::errc())
        append_ascii (text, buffer, result.ptr);
}

void append_integer (juce::String& text, int n)
{
    char buffer[16];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), n);
    append_ascii (text, buffer, result.ptr);
}

int step_index (float x, int steps)
{
    if (steps < 1)
        return 0;

    if (x >= 1.0f)
        return steps;

    // "not above 0" also catches NaN, which must not reach the float-to-int conversion below.
    if (!(x > 0.0f))
        return 0;

    const float half = 1.0f / (float)(2 * steps);
    const float k = std::floor ((x + half) * (float)steps);
    return juce::jlimit (0, steps, (int)k);
}

void append_word (juce::String& text, const char* word)
{
    if (word == nullptr || *word == 0)
        return;

    // With no translation installed a word is its own text: appended in place, so a caller's
    // string with room to spare (the audio thread's label feed) takes it without allocating.
    if (juce::LocalisedStrings::getCurrentMappings() == nullptr)
    {
        append_ascii (text, word, word + std::strlen (word));
        return;
    }

    text += juce::translate (word);
}

void append_utf8 (juce::String& text, const char* utf8)
{
    if (utf8 == nullptr)
        return;
    text.appendCharPointer (juce::CharPointer_UTF8 (utf8), juce::CharPointer_UTF8 (utf8 + std::strlen (utf8)));
}
} // namespace KALB_LabelText

#pragma once

// The shared rules every label text is built from: number and integer texts, the step index that
// picks a list entry, and appending fixed words through the translation lookup.

#include <juce_core/juce_core.h>

namespace KALB_LabelText
{
/// Appends v with `decimals` digits after the point, exactly as juce::String (v, decimals) writes
/// it in the classic locale (fixed notation for decimals > 0, "%g" for 0), but without going
/// through any locale: the separator is always a point.
void append_number (juce::String& text, double v, int decimals);

/// Appends the decimal digits of n, with "-" before a negative number.
void append_integer (juce::String& text, int n);

/// The entry a normalised value x picks among steps + 1 entries: steps for x >= 1, 0 for x <= 0
/// and for NaN, else floor ((x + 1 / (2 steps)) * steps) in single precision, so k / steps gives k.
int step_index (float x, int steps);

/// Appends the translation of a fixed ASCII word; an empty word appends nothing.
void append_word (juce::String& text, const char* word);

/// Appends text that is never translated (a UTF-8 literal such as the degree sign).
void append_utf8 (juce::String& text, const char* utf8);
} // namespace KALB_LabelText

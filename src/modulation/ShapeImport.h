#pragma once

#include "modulation/KALB_SHAPE_Store.h"

#include <juce_core/juce_core.h>

#include <vector>

// Checks applied to every value read from a preset, a template, a shape file or the clipboard, so
// that a bad file can never steer a lookup outside the bend table or turn a phase into NaN.
namespace shape_import
{
// Bounds of a shape's start and speed: far beyond any drawn value, near enough that
// start + speed * position stays finite and precise.
constexpr double kStartLimit = 1000.0;
constexpr double kSpeedLimit = 1000.0;

// C atoi's reading (blanks, sign, digits), saturated to the int32 range instead of overflowing.
int read_atoi (const juce::String& text);
// JUCE's reading of the leading decimal number (may give NaN or infinity).
double read_double (const juce::String& text);
// v as a float when it is finite as a float, else fallback.
float finite_float_or (double v, float fallback);
// Start and speed clamped to their limits; NaN gives the defaults 0 and 1.
float checked_start (double v);
float checked_speed (double v);
// A new segment from file values: positions clamped to 0..1 (NaN gives the default ramp's
// point), bends clamped to 0..1 (NaN gives 0.5).
KALB_SHAPE_SEGMENT_Store* checked_segment (double x1, double y1, double xc, double yc, double x2, double y2);
// out[i] = the first child element whose tag is prefix + i (prefix ignoring case, i in plain
// decimal), for i < limit; null where there is none. One pass over the children.
void index_children (const juce::XmlElement* parent, const juce::String& prefix, size_t limit,
                     std::vector<juce::XmlElement*>& out);
} // namespace shape_import

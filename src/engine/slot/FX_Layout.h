#pragma once

// The layout rule of a slot's module and the cut of parameter names.

#include "engine/slot/FX_ParamTables.h"

namespace juce
{
class String;
}

/// Longest SG_NAME in bytes, without the terminator.
constexpr int FX_NAME_MAX_BYTES = 127;

/// Copies `name` as UTF-8 into `destination` (128 bytes), cut to at most 127 bytes of whole characters.
void FX_copy_name (char* destination, const juce::String& name);

/// A control's rectangle as fractions of its module.
struct FX_RECT
{
    float x, y, w, h; ///< near corner, width and height
};

/// The rectangle of parameter `index` of a type laid out by `table` (single precision throughout).
FX_RECT FX_control_rect (const FX_TYPE_PARAMS& table, int type, int index);

/// The gap term factor g of the "ZIRO ZA" type (17) for a parameter index; 0 for other types.
float FX_gap_factor (int type, int index);

#pragma once

// Display texts of modulated values, value kind names and unit type names.
//
// Every function appends to a caller-owned string and never clears it. All of them are stateless
// and may be called from any thread at once (the host's parameter thread, the audio thread and
// the editor). Fixed words pass through juce::translate; numbers, note names and the degree sign
// do not. Numbers always use a decimal point, whatever the process's locale.

#include <juce_core/juce_core.h>

#include <functional>

/// Number of the plug-in's own value kinds (label codes 0..126).
constexpr int KALB_VALUE_KIND_COUNT = 127;

/// Number of unit types a slot can hold (0..91).
constexpr int KALB_UNIT_TYPE_COUNT = 92;

/// Appends the display text of the normalised value `value` for label code `code`: 0..126 are the
/// own value kinds, 10000 + (unit type - 60) * 100 + parameter index a library unit's parameter;
/// every other code appends nothing. `shortForm` picks the front panel's short texts.
void UNIT_get_LABEL (bool shortForm, juce::String& text, int code, float value);

/// Appends the translated name of value kind `kind` (0..126); any other code appends the translated "-".
void UNIT_getString_UNIT (juce::String& text, int kind);

/// Appends the name of MIDI note `note`: sharps only, octave note / 12 - 2 (0 "C-2", 60 "C3", 127 "G8").
/// A negative note appends nothing.
void UNIT_note_to_string (juce::String& text, int note);

/// Appends the translated display name of unit type `type` (0..91); other types append nothing.
void _GET_FX_NAME (juce::String& text, int type);

/// The host parameters' value-to-text functions, one per value kind: entry i takes a host value
/// 0..100 (and a length limit it ignores) and returns the long text of kind i at value / 100,
/// limited to 0..1. Built during static initialisation and never changed afterwards.
extern const std::function<juce::String (float, int)> valueToKALB_UNIT[KALB_VALUE_KIND_COUNT];

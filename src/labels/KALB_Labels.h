#pragma once

#include <juce_core/juce_core.h>

/// Appends the name of MIDI note `note` (0..127): C-2 for 0, C3 for 60, G8 for 127.
void UNIT_note_to_string (juce::String& text, int note);

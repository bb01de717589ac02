/*
 * Appends a MIDI note as sharp name plus octave, e.g. 61 gives "C#3".
 */
#include "labels/KALB_Labels.h"

void UNIT_note_to_string (juce::String& text, int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0 || note > 127)
        return;
    text << names[note % 12] << juce::String (note / 12 - 2);
}

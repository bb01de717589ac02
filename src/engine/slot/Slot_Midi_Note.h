#pragma once

// The note number a freeze or voice slot takes from its host block's MIDI. Only a block that holds
// exactly one event gives a note; where that event lies in the block does not matter. An event is
// read only as far as its own size: a truncated event gives no note.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace slot_midi
{
/// The note of a block without a qualifying event.
constexpr int kNoNote = -1;

/// The freeze rule ("Vevodave", "QMR Freeze Machine"): a note-on or note-off on channel 16 whose
/// velocity byte is exactly 1 gives its note number. Needs the 3 bytes of a note message; a data
/// byte with its top bit set is no note number.
inline int freeze_note_of_event (const uint8_t* data, int size)
{
    if (data == nullptr || size < 3)
        return kNoNote;
    if (data[0] != 0x8F && data[0] != 0x9F)
        return kNoNote;
    if (data[2] != 1 || data[1] > 0x7F)
        return kNoNote;
    return data[1];
}

/// The voice rule ("ZERI RI"): any channel message on channel 16 (status 0x8F .. 0xEF) gives its
/// second byte, whatever its kind. Needs 2 bytes; a data byte with its top bit set is no note.
inline int voice_note_of_event (const uint8_t* data, int size)
{
    if (data == nullptr || size < 2)
        return kNoNote;
    const int status = data[0];
    if (status < 0x80 || status > 0xEF || (status & 0x0F) != 15)
        return kNoNote;
    if (data[1] > 0x7F)
        return kNoNote;
    return data[1];
}

/// Applies `rule` to the block's event when the block holds exactly one; kNoNote otherwise.
template <class Rule>
int note_of_lone_event (const juce::MidiBuffer& midi, Rule rule)
{
    auto it = midi.begin();
    if (it == midi.end())
        return kNoNote;
    const juce::MidiMessageMetadata event = *it;
    if (++it != midi.end())
        return kNoNote;
    return rule (event.data, event.numBytes);
}

/// The note of a freeze slot's block.
inline int freeze_note (const juce::MidiBuffer& midi)
{
    return note_of_lone_event (midi, &freeze_note_of_event);
}

/// The note of a voice slot's block.
inline int voice_note (const juce::MidiBuffer& midi)
{
    return note_of_lone_event (midi, &voice_note_of_event);
}
} // namespace slot_midi

// The note number the freeze slots (types 16 and 91) and the ZERI RI voice (18) take from the host
// block's MIDI: only from a lone event, by their own rules, and never read past the event's size.

#include "SlotCallExpect.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Midi_Note.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace slot_test;

namespace
{
/// One MIDI event: its bytes (as stored, possibly truncated) and its position in the host block.
struct Event
{
    std::vector<uint8_t> bytes;
    int position = 0;
};

struct NoteCase
{
    const char* label;
    std::vector<Event> events;
    int freezeNote; ///< what types 16 and 91 take
    int voiceNote;  ///< what type 18 takes
};

const std::vector<NoteCase>& note_cases()
{
    static const std::vector<NoteCase> all = {
        { "no event", {}, -1, -1 },
        { "note-on ch16 note 60 velocity 1", { { { 0x9F, 60, 1 }, 0 } }, 60, 60 },
        { "note-off ch16 release velocity 1", { { { 0x8F, 60, 1 }, 5 } }, 60, 60 },
        { "note-on ch16 velocity 2", { { { 0x9F, 60, 2 }, 0 } }, -1, 60 },
        { "note-on ch16 velocity 100", { { { 0x9F, 60, 100 }, 0 } }, -1, 60 },
        { "note-on ch15 velocity 1", { { { 0x9E, 60, 1 }, 0 } }, -1, -1 },
        { "note-on ch1", { { { 0x90, 64, 1 }, 0 } }, -1, -1 },
        { "control change ch16 controller 20 value 1", { { { 0xBF, 20, 1 }, 0 } }, -1, 20 },
        { "poly pressure ch16 value 1", { { { 0xAF, 33, 1 }, 0 } }, -1, 33 },
        { "program change ch16", { { { 0xCF, 7 }, 0 } }, -1, 7 },
        { "channel pressure ch16", { { { 0xDF, 90 }, 0 } }, -1, 90 },
        { "pitch bend ch16", { { { 0xEF, 0, 64 }, 0 } }, -1, 0 },
        { "qualifying note with a second event", { { { 0x9F, 60, 1 }, 0 }, { { 0x90, 62, 100 }, 10 } }, -1, -1 },
        { "two channel-16 events", { { { 0xBF, 20, 1 }, 0 }, { { 0x9F, 60, 1 }, 3 } }, -1, -1 },
        { "system message", { { { 0xF8 }, 0 } }, -1, -1 },
        { "a data byte with its top bit set is no note", { { { 0x9F, 0xC4, 1 }, 0 } }, -1, -1 },
    };
    return all;
}

void fill (juce::MidiBuffer& midi, const std::vector<Event>& events)
{
    midi.clear();
    for (const auto& e : events)
        midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
}

/// The note argument of the slot's one unit call.
int recorded_note (const PreparedSlot& slot)
{
    if (slot.recorder.calls.size() != 1u)
        return -1000;
    const auto& call = slot.recorder.calls[0];
    // The freeze machine takes the note as input 64 of 68, the voice just before the sample count.
    const int index = slot.fx->unit_type == 18 ? call.count - 2 : 63;
    EXPECT_EQ (call.args[index].kind, Kind::Int);
    return (int) call.args[index].number;
}
} // namespace

TEST (SlotMidiNote, EachSlotTypeTakesTheNoteByItsRule)
{
    for (const auto& c : note_cases())
    {
        SCOPED_TRACE (c.label);
        for (int type : { 16, 91, 18 })
        {
            SCOPED_TRACE (type);
            PreparedSlot slot (type);
            set_distinct_values (slot);
            fill (slot.midi, c.events);
            std::vector<WTS_Structure*> list;
            float l[64] = {}, r[64] = {};
            process_with_list (slot, l, r, 64, &list);
            EXPECT_EQ (recorded_note (slot), type == 18 ? c.voiceNote : c.freezeNote);
        }
    }
}

// Every sub-block of a host block sees the note, also those before the event's position.
TEST (SlotMidiNote, EverySubBlockOfTheHostBlockSeesTheLoneEvent)
{
    for (int type : { 16, 91, 18 })
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        set_distinct_values (slot);
        const uint8_t event[] = { 0x9F, 60, 1 };
        slot.midi.addEvent (event, 3, 200);
        std::vector<WTS_Structure*> list;
        float l[256] = {}, r[256] = {};
        for (int start = 0; start < 256; start += 64)
        {
            slot.recorder.calls.clear();
            process_with_list (slot, l + start, r + start, 64, &list, start);
            EXPECT_EQ (recorded_note (slot), 60) << "sub-block at " << start;
        }
    }
}

// A truncated event is read only as far as its size. The bytes right after it in the buffer's
// storage are made to look like the missing data (the left-over header of a removed event at
// sample 1 starts with the byte 1), so a read past the end would find a "velocity 1".
TEST (SlotMidiNote, TruncatedEventsGiveNoNote)
{
    struct TCase
    {
        const char* label;
        std::vector<uint8_t> bytes; ///< the stored (truncated) event
        int type;
    };
    const TCase cases[] = {
        { "note-on with two of its three bytes, freeze slot", { 0x9F, 60 }, 16 },
        { "note-on with two of its three bytes, freeze machine", { 0x9F, 60 }, 91 },
        { "note-off with two of its three bytes, freeze machine", { 0x8F, 60 }, 91 },
        { "status byte alone, freeze slot", { 0x9F }, 16 },
        { "control change status alone, voice", { 0xBF }, 18 },
        { "program change status alone, voice", { 0xCF }, 18 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PreparedSlot slot (c.type);
        set_distinct_values (slot);
        slot.midi.addEvent (c.bytes.data(), (int) c.bytes.size(), 0);
        const uint8_t other[] = { 0x90, 1, 1 };
        slot.midi.addEvent (other, 3, 1);
        slot.midi.clear (1, 1);
        ASSERT_EQ (slot.midi.getNumEvents(), 1);
        const auto event = *slot.midi.begin();
        ASSERT_EQ (event.numBytes, (int) c.bytes.size());
        // Events are stored as a 4-byte position, a 2-byte size and the bytes, back to back; the
        // removal keeps the storage (32 bytes here), so the removed event's position byte follows.
        ASSERT_EQ (event.data[event.numBytes], 1u) << "the byte after the event should look like velocity 1";

        std::vector<WTS_Structure*> list;
        float l[64] = {}, r[64] = {};
        process_with_list (slot, l, r, 64, &list);
        EXPECT_EQ (recorded_note (slot), -1);
    }
}

TEST (SlotMidiNote, EventRulesReadOnlyWithinTheGivenSize)
{
    // The rules see only `size` bytes: the same bytes give a note only with the size they need.
    const uint8_t note[] = { 0x9F, 60, 1 };
    struct Case { int size; int freeze; int voice; };
    const Case cases[] = { { 3, 60, 60 }, { 2, -1, 60 }, { 1, -1, -1 }, { 0, -1, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (slot_midi::freeze_note_of_event (note, c.size), c.freeze) << c.size;
        EXPECT_EQ (slot_midi::voice_note_of_event (note, c.size), c.voice) << c.size;
    }
    EXPECT_EQ (slot_midi::freeze_note_of_event (nullptr, 3), -1);
    EXPECT_EQ (slot_midi::voice_note_of_event (nullptr, 3), -1);
}

/*
 * These tests write preset files into a temporary home, build a processor over it and check how it
 * turns file names into MIDI triggers and how incoming MIDI then acts. Construction scans the
 * Presets folder into a table of note, program and path entries, so the files must exist before
 * the processor does, unless a rebuild follows. MIDI passed with a block may load the matching
 * entries, set the note value or move a host parameter, depending on channel and preference 4. The
 * last tests hold the engine during a block and check that its MIDI is queued, kept in order and
 * counted once the queue is full.
 */
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace shell_test;

namespace
{
// Creates missing parent folders too, so a relative path such as "Pack/=D3.txt" also makes the
// pack. The tests call it after their ScopedTestHome exists and, where the first scan should see
// the file, before the processor is constructed.
juce::File make_preset (const juce::String& relative)
{
    auto file = presets_folder().getChildFile (relative);
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithText ("VEXO Ostrel 15_PRESET:"));
    return file;
}

// A copy of one table row that stays usable when the table is rebuilt. In note and program, -1
// means that the row does not respond to that kind of message.
struct Entry
{
    juce::String name; // file name without folder
    int note;
    int program;
};

std::vector<Entry> entries_of (const KALB_MIDI_PRESET_TABLE& table)
{
    std::vector<Entry> result;
    // Only the first count rows are in use. Paths are held as UTF-8 bytes and have to be decoded
    // as such to compare names correctly.
    for (int i = 0; i < table.count; ++i)
        result.push_back ({ juce::File (juce::CharPointer_UTF8 (table.path[i])).getFileName(), table.note[i],
                            table.program[i] });
    // The order in which a folder scan finds files is not fixed, so the copy is sorted to give the
    // same sequence on every run. The table itself keeps its own order.
    std::sort (result.begin(), result.end(), [] (const Entry& a, const Entry& b) { return a.name < b.name; });
    return result;
}

// The result points into the vector passed in and is valid only while that vector lives unchanged.
// The comparison is case-sensitive, and a missing name gives nullptr.
const Entry* find (const std::vector<Entry>& entries, const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}
} // namespace

TEST (MidiPresetToken, NoteNamesElseLeadingDigitsElseZero)
{
    struct Case
    {
        const char* file;
        int note;
        int program;
    };
    // A note name is a letter in either case, an optional sharp and an octave from -2, giving
    // (octave + 2) * 12 + semitone: G#2 is 4 * 12 + 8 = 56. G9 would be 11 * 12 + 7 = 139, beyond
    // 127, so it is no note name and falls back to the digit rule, as does the flat in Bb2.
    // Without leading digits the program is 0; a number outside 0 to 127, even one too long for an
    // integer, leaves both values at -1.
    const Case cases[] = {
        { "=C3 Lead.txt", 60, -1 },   { "=c3 Pad.txt", 60, -1 },   { "=d-1.txt", 14, -1 },
        { "=C-2.txt", 0, -1 },        { "=G8 top.txt", 127, -1 },  { "=G#2.txt", 56, -1 },
        { "=a#0 x.txt", 34, -1 },     { "=17 Pad.txt", -1, 17 },   { "=0.txt", -1, 0 },
        { "=127.txt", -1, 127 },      { "=128 x.txt", -1, -1 },    { "=999 x.txt", -1, -1 },
        { "=-5.txt", -1, -1 },        { "=Bass.txt", -1, 0 },      { "=Bb2.txt", -1, 0 },
        { "==C3.txt", -1, 0 },        { "=C.txt", -1, 0 },         { "=.txt", -1, 0 },
        { "=12abc.txt", -1, 12 },     { "=C3.TXT.txt", 60, -1 },   { "=99999999999999999999.txt", -1, -1 },
        { "=G9.txt", -1, 0 },
    };
    for (const auto& c : cases)
    {
        // No case expects 5, so an output the function failed to write would show up as a
        // mismatch.
        int32_t note = 5, program = 5;
        KALB_read_midi_preset_token ("/home/u/.config/VEXO Audio/VEXO Ostrel 15/Presets/" + juce::String (c.file),
                                     note, program);
        EXPECT_EQ (note, c.note) << c.file;
        EXPECT_EQ (program, c.program) << c.file;
    }
}

TEST (MidiPresetToken, FileInSubFolderHasEmptyTokenAndReadsProgramZero)
{
    int32_t note = 5, program = 5;
    // The name alone would give note 60, but the token is taken relative to the Presets folder,
    // and below a sub-folder it is empty. An empty token means program 0, not "no trigger".
    KALB_read_midi_preset_token ("/h/.config/VEXO Audio/VEXO Ostrel 15/Presets/Pack/=C3 Lead.txt", note, program);
    EXPECT_EQ (note, -1);
    EXPECT_EQ (program, 0);
}

TEST (MidiPresetTable, EmptyFolderGivesEmptyTable)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    EXPECT_EQ (p.midi_preset_table.count, 0);
    // Unused rows hold -1, not 0, because 0 is a valid note and a valid program.
    for (int i = 0; i < KALB_MIDI_PRESET_TABLE::max_entries; ++i)
    {
        EXPECT_EQ (p.midi_preset_table.note[i], -1);
        EXPECT_EQ (p.midi_preset_table.program[i], -1);
        EXPECT_EQ (p.midi_preset_table.path[i][0], 0);
    }
}

TEST (MidiPresetTable, ScanKeepsOnlyEqualsFilesEndingInTxt)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("=C3 Lead.txt");
    make_preset ("=c3 Pad.txt");
    make_preset ("=17 Pad.txt");
    make_preset ("Plain.txt");
    make_preset ("x=C3.txt");
    make_preset ("=C4.TXT");   // case-sensitive names: not a ".txt" file
    make_preset ("=C5.xml");
    make_preset (".=C6.txt");  // hidden
    make_preset ("Pack/=D3.txt");
    ASSERT_TRUE (presets_folder().getChildFile ("=E3.txt").createDirectory()); // a folder, not a file

    KALBAudioProcessor p;
    const auto entries = entries_of (p.midi_preset_table);
    // The four are the two C3 files, "=17 Pad.txt" and "=D3.txt" from the pack. The scan enters
    // sub-folders, but the "=" has to be the first character of the file name itself.
    ASSERT_EQ (entries.size(), 4u);
    ASSERT_NE (find (entries, "=C3 Lead.txt"), nullptr);
    EXPECT_EQ (find (entries, "=C3 Lead.txt")->note, 60);
    EXPECT_EQ (find (entries, "=c3 Pad.txt")->note, 60);
    EXPECT_EQ (find (entries, "=17 Pad.txt")->program, 17);
    ASSERT_NE (find (entries, "=D3.txt"), nullptr);
    // Found inside "Pack", this file does not answer to note D3; it answers to program 0.
    EXPECT_EQ (find (entries, "=D3.txt")->note, -1);
    EXPECT_EQ (find (entries, "=D3.txt")->program, 0);

    // The full path is kept.
    for (int i = 0; i < p.midi_preset_table.count; ++i)
        EXPECT_TRUE (juce::File (juce::CharPointer_UTF8 (p.midi_preset_table.path[i])).existsAsFile());
}

TEST (MidiPresetTable, RebuildSeesFilesAddedSinceConstruction)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    EXPECT_EQ (p.midi_preset_table.count, 0);
    make_preset ("=G#2.txt");
    // The rebuild reads the folder again and picks up the new file.
    p.ACTIVATOR_STORE_ALL_TEXTS();
    ASSERT_EQ (p.midi_preset_table.count, 1);
    EXPECT_EQ (p.midi_preset_table.note[0], 56);
    presets_folder().getChildFile ("=G#2.txt").deleteFile();
    // A rebuild replaces the old contents: besides the count, the row that is no longer used goes
    // back to -1.
    p.ACTIVATOR_STORE_ALL_TEXTS();
    EXPECT_EQ (p.midi_preset_table.count, 0);
    EXPECT_EQ (p.midi_preset_table.note[0], -1);
}

TEST (MidiPresetTable, MoreThanSixtyFourFilesFillSixtyFourEntries)
{
    ostrel_test::ScopedTestHome home;
    // Each file has its own program number from 0 to 69, so the programs found in the table tell
    // which files got in.
    for (int i = 0; i < 70; ++i)
        make_preset ("=" + juce::String (i) + " p.txt");
    KALBAudioProcessor p;
    ASSERT_EQ (p.midi_preset_table.count, 64);
    // A file listed twice would shrink this set below 64. Which six files are left out is not
    // checked, as that depends on the scan order.
    std::set<int> programs;
    for (int i = 0; i < 64; ++i)
        programs.insert (p.midi_preset_table.program[i]);
    EXPECT_EQ (programs.size(), 64u); // 64 distinct files
}

TEST (MidiPresetTable, PathsThatDoNotFitAreLeftOut)
{
    ostrel_test::ScopedTestHome home;
    // A name of 240 bytes fits; a path of more than 600 bytes through sub-folders does not.
    const juce::String longName = "=C3 " + juce::String::repeatedString ("n", 232) + ".txt";
    make_preset (longName);
    juce::String deep;
    // Four folder names of 150 characters plus their slashes make 604 characters, while each
    // single name stays short enough for the file system to accept.
    for (int i = 0; i < 4; ++i)
        deep << juce::String::repeatedString (juce::String (i), 150) << "/";
    make_preset (deep + "=D3.txt");

    KALBAudioProcessor p;
    ASSERT_EQ (p.midi_preset_table.count, 1);
    // Note 60 belongs to the long name, so the one row left is the file that fits. A path that is
    // too long is dropped whole, not cut short, and takes up no row.
    EXPECT_EQ (p.midi_preset_table.note[0], 60);
    EXPECT_EQ (juce::File (juce::CharPointer_UTF8 (p.midi_preset_table.path[0])).getFileName(), longName);
}

TEST (MidiPresetTable, SymbolicLinkCycleEndsTheScan)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("=C3 Lead.txt");
    make_preset ("Sub/=17 x.txt");
    const auto presets = presets_folder().getFullPathName();
    // "loop" points at the Presets folder by its full path. The link made next is relative and
    // resolves from "Sub", so it leads to the same folder; both forms of cycle are covered.
    ASSERT_EQ (::symlink (presets.toRawUTF8(), (presets + "/loop").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("..", (presets + "/Sub/up").toRawUTF8()), 0);

    KALBAudioProcessor p;
    const auto entries = entries_of (p.midi_preset_table);
    // Each real file once: links back up the tree are not followed into a second copy.
    EXPECT_EQ (p.midi_preset_table.count, 2);
    EXPECT_NE (find (entries, "=C3 Lead.txt"), nullptr);
}

namespace
{
// One message sent to a fresh processor. An expectedPreset of "INIT", the name the root has before
// any load, means that no switch may happen.
struct MidiSwitchCase
{
    const char* label;
    juce::MidiMessage message;
    bool preferenceOn;
    const char* expectedPreset; // the root's preset name afterwards
};
} // namespace

TEST (MidiPresetSwitch, Channel2NotesAndProgramsLoadMatchingEntries)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("=C3 Lead.txt");
    make_preset ("=17 Pad.txt");
    // Notes match only the note column and programs only the program column. Velocity 0 still
    // switches because the message keeps its note-on status byte, 0x91 on channel 2, while a real
    // note-off carries 0x81 and is ignored.
    const MidiSwitchCase cases[] = {
        { "note-on 60, channel 2", juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), true, "=C3 Lead" },
        { "velocity 0 switches too", juce::MidiMessage::noteOn (2, 60, (juce::uint8) 0), true, "=C3 Lead" },
        { "program 17, channel 2", juce::MidiMessage::programChange (2, 17), true, "=17 Pad" },
        { "note 17 is not program 17", juce::MidiMessage::noteOn (2, 17, (juce::uint8) 100), true, "INIT" },
        { "program 60 is not note 60", juce::MidiMessage::programChange (2, 60), true, "INIT" },
        { "channel 1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), true, "INIT" },
        { "channel 3", juce::MidiMessage::programChange (3, 17), true, "INIT" },
        { "preference off", juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), false, "INIT" },
        { "note-off", juce::MidiMessage::noteOff (2, 60, (juce::uint8) 64), true, "INIT" },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps a preset loaded by one case from passing as the
        // result of the next.
        KALBAudioProcessor p;
        p.prepareToPlay (44100.0, 256);
        p.set_VEXO_Preference (4, c.preferenceOn, nullptr);
        p.editor_open = true;
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        run_block (p, 256, 0.0f, &midi);
        EXPECT_EQ (p.root_chain->preset_name, c.expectedPreset) << c.label;

        // The 511 records are collected after one more block, of zero length, that follows the
        // switch.
        run_block (p, 0);
        RecordBatch batch;
        batch.take (p);
        const auto names = batch.with_code (511);
        // A load gives exactly one 511 record carrying the preset name; a message that loads
        // nothing must give none.
        if (juce::String (c.expectedPreset) == "INIT")
            EXPECT_TRUE (names.empty()) << c.label;
        else
        {
            ASSERT_EQ (names.size(), 1u) << c.label;
            EXPECT_STREQ (names[0]->text, c.expectedPreset) << c.label;
        }
    }
}

TEST (MidiPresetSwitch, AllMatchingEntriesLoadInTableOrderAndTheLastStays)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("=C3 Lead.txt");
    make_preset ("=c3 Pad.txt");
    KALBAudioProcessor p;
    p.set_VEXO_Preference (4, true, nullptr);
    p.editor_open = true;
    ASSERT_EQ (p.midi_preset_table.count, 2);
    // Both files mean note 60, and either may come first in the scan. The expected name is
    // therefore read from the second row instead of being written out here.
    const auto lastName = juce::File (juce::CharPointer_UTF8 (p.midi_preset_table.path[1])).getFileNameWithoutExtension();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 1), 0);
    run_block (p, 64, 0.0f, &midi);
    EXPECT_EQ (p.root_chain->preset_name, lastName);
    run_block (p, 0);
    RecordBatch batch;
    batch.take (p);
    // One record for each load: the first preset is really loaded and then replaced, not skipped.
    EXPECT_EQ (batch.with_code (511).size(), 2u);
}

TEST (MidiNoteValue, TwoAndThreeByteMessagesSetTheNoteValueUnlessTakenBySwitching)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        const char* label;
        juce::MidiMessage message;
        bool preferenceOn;
        float expected;
    };
    // The value is the first data byte divided by 127, whatever the message type: controller 7
    // gives 7/127 and its value 100 plays no part. 0.5 is the starting value, so it marks messages
    // that change nothing. With switching on, channel 2 is taken as a whole, even a control change
    // and even though this home has no presets to match.
    const Case cases[] = {
        { "note-on 127", juce::MidiMessage::noteOn (1, 127, (juce::uint8) 90), false, 1.0f },
        { "note-on 0", juce::MidiMessage::noteOn (1, 0, (juce::uint8) 90), false, 0.0f },
        { "note-on 64", juce::MidiMessage::noteOn (5, 64, (juce::uint8) 90), false, 64.0f / 127.0f },
        { "velocity 0 still sets it", juce::MidiMessage::noteOn (1, 30, (juce::uint8) 0), false, 30.0f / 127.0f },
        { "control change", juce::MidiMessage::controllerEvent (3, 7, 100), false, 7.0f / 127.0f },
        { "channel 2 with switching off", juce::MidiMessage::controllerEvent (2, 11, 1), false, 11.0f / 127.0f },
        { "channel 2 with switching on", juce::MidiMessage::controllerEvent (2, 11, 1), true, 0.5f },
        { "program change", juce::MidiMessage::programChange (4, 33), false, 33.0f / 127.0f },
        { "one-byte message", juce::MidiMessage (0xF8), false, 0.5f },
    };
    for (const auto& c : cases)
    {
        KALBAudioProcessor p;
        p.set_VEXO_Preference (4, c.preferenceOn, nullptr);
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        run_block (p, 64, 0.0f, &midi);
        EXPECT_EQ (p.note_value, c.expected) << c.label;
        EXPECT_EQ (midi.getNumEvents(), 1) << "the host's MIDI stays in the buffer: " << c.label;
    }
}

// A note-on (velocity above 0, any channel not taken by preset switching) sets the "Flux Center
// Note" host parameter to the note; nothing else moves it.
TEST (MidiNoteValue, NoteOnSetsTheFluxCenterNoteParameter)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        const char* label;
        juce::MidiMessage message;
        bool preferenceOn;
        int expectedIndex; // -1: the parameter keeps its value
    };
    // Unlike preset switching, this path treats velocity 0 as a note-off. Note 45 on channel 2
    // counts only while switching is off; with it on, the message is taken even when no preset
    // matches.
    const Case cases[] = {
        { "note-on 60", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), false, 60 },
        { "note-on 0", juce::MidiMessage::noteOn (3, 0, (juce::uint8) 90), false, 0 },
        { "note-on 127", juce::MidiMessage::noteOn (16, 127, (juce::uint8) 1), false, 127 },
        { "velocity 0 is a note-off", juce::MidiMessage::noteOn (1, 30, (juce::uint8) 0), false, -1 },
        { "note-off", juce::MidiMessage::noteOff (1, 30, (juce::uint8) 64), false, -1 },
        { "control change", juce::MidiMessage::controllerEvent (1, 30, 100), false, -1 },
        { "channel 2 with switching off", juce::MidiMessage::noteOn (2, 45, (juce::uint8) 90), false, 45 },
        { "channel 2 with switching on", juce::MidiMessage::noteOn (2, 45, (juce::uint8) 90), true, -1 },
    };
    for (const auto& c : cases)
    {
        KALBAudioProcessor p;
        juce::AudioParameterChoice* centerNote = nullptr;
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == "Flux Center Note")
                centerNote = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        ASSERT_NE (centerNote, nullptr);
        // With 128 choices the index is the note number itself, with no offset or scaling.
        ASSERT_EQ (centerNote->choices.size(), 128);
        p.set_VEXO_Preference (4, c.preferenceOn, nullptr);
        // Read before the block, so the cases marked -1 compare with the real starting index and
        // not with an assumed default.
        const int before = centerNote->getIndex();
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        run_block (p, 64, 0.0f, &midi);
        EXPECT_EQ (centerNote->getIndex(), c.expectedIndex < 0 ? before : c.expectedIndex) << c.label;
    }
}

// The selector names a preset inside a pack by its path below the Presets folder; so does the
// switch, in the root's preset name and in 511.
TEST (MidiPresetSwitch, APresetInsideAPackIsNamedByItsPackRelativeName)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("My Pack/=Lead.txt"); // inside a pack the token is empty: program 0
    KALBAudioProcessor p;
    p.set_VEXO_Preference (4, true, nullptr);
    p.editor_open = true;
    ASSERT_EQ (p.midi_preset_table.count, 1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (2, 0), 0);
    run_block (p, 64, 0.0f, &midi);
    // The name keeps the folder and the "=" but loses ".txt"; the file name alone would not tell
    // apart equal names in two packs.
    EXPECT_EQ (p.root_chain->preset_name, "My Pack/=Lead");
    run_block (p, 0);
    RecordBatch batch;
    batch.take (p);
    const auto names = batch.with_code (511);
    ASSERT_EQ (names.size(), 1u);
    EXPECT_STREQ (names[0]->text, "My Pack/=Lead");
}

namespace
{
// Gives nullptr when there is no parameter of that name or it is not a choice. The processor owns
// the parameter, so the pointer must not outlive it.
juce::AudioParameterChoice* center_note_of (KALBAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == "Flux Center Note")
            return dynamic_cast<juce::AudioParameterChoice*> (parameter);
    return nullptr;
}
} // namespace

// A block that finds the engine held elsewhere passes dry at once; its MIDI waits and is handled,
// in order, at the start of the next block that gets the engine.
TEST (MidiWhileBusy, EventsOfABlockPassedDryAreHandledInOrderByTheNextBlock)
{
    ostrel_test::ScopedTestHome home;
    make_preset ("=0 Pad.txt");
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    p.set_VEXO_Preference (4, true, nullptr);
    auto* centerNote = center_note_of (p);
    ASSERT_NE (centerNote, nullptr);
    run_block (p, 64);
    const int indexBefore = centerNote->getIndex();
    // The last note below is 64; had the parameter started there, its move could not be seen.
    ASSERT_NE (indexBefore, 64);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 0);
    // This event sits between two notes to test the order: handled first to last, the preset loads
    // and note 64 replaces note 40. In reverse order the parameter would end at 40.
    midi.addEvent (juce::MidiMessage::programChange (2, 0), 10);
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90), 20);
    {
        // The engine is held until the end of this scope, so the processBlock call inside it finds
        // it busy and the next run_block can have it.
        EngineHolder holder (p);
        juce::AudioBuffer<float> buffer (2, 64);
        // The two channels get opposite values, so silence or swapped channels would fail the dry
        // check.
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.25f);
        p.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (0, 7), 0.25f) << "passed dry";
        EXPECT_EQ (buffer.getSample (1, 7), -0.25f);
        EXPECT_EQ (midi.getNumEvents(), 3) << "the host's MIDI stays in the buffer";
        EXPECT_EQ (p.root_chain->preset_name, "INIT");
        EXPECT_EQ (centerNote->getIndex(), indexBefore) << "nothing handled while busy";
    }
    // This block brings no MIDI of its own; whatever changes now comes from the queue.
    run_block (p, 64);
    EXPECT_EQ (p.root_chain->preset_name, "=0 Pad");
    EXPECT_EQ (p.note_value, 64.0f / 127.0f) << "the last note of the queue";
    EXPECT_EQ (centerNote->getIndex(), 64);
    EXPECT_EQ (p.get_busy_midi_overflow(), 0u);

    // Handled once: a later block without MIDI leaves everything as it is.
    centerNote->setValueNotifyingHost (0.0f);
    // If the queue were not emptied after use, note 64 would be handled again and move the
    // parameter back from 0.
    run_block (p, 64);
    EXPECT_EQ (centerNote->getIndex(), 0);
}

// The queue is made at construction with room for 1024 events; what does not fit is counted.
TEST (MidiWhileBusy, AFullQueueKeepsTheFirstEventsAndCountsTheRest)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    run_block (p, 64);
    {
        EngineHolder holder (p);
        // Two busy blocks: 600 and 500 note-ons, note i mod 128 for the i-th of all of them.
        int i = 0;
        // The index i runs on across both blocks, so the second starts at i = 600, note 600 mod
        // 128 = 88. The queue has 424 places left by then and takes events up to i = 1023.
        for (const int count : { 600, 500 })
        {
            juce::MidiBuffer midi;
            for (int k = 0; k < count; ++k, ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 90), 0);
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    }
    // The 76 events that found no room are lost but counted, and the count stays readable after
    // the engine is released.
    EXPECT_EQ (p.get_busy_midi_overflow(), 1100u - 1024u);
    run_block (p, 64);
    // The 1024th event (i = 1023) was the last handled: note 127.
    EXPECT_EQ (p.note_value, 1.0f);
    // Had the queue dropped its oldest events instead, the last one handled would be i = 1099,
    // note 75.
    EXPECT_EQ (center_note_of (p)->getIndex(), 127);
}

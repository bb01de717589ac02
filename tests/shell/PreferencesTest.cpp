/*
 * Checks how the processor keeps its switches in small text files and reads them back. A switch is
 * addressed by its position in KALB_PREFERENCES: a set writes the file, updates the cached member
 * where there is one and posts a 566 record, while a get looks at the file again. The tests
 * therefore compare three places: the bytes on disk, the members and the drained records. Tests
 * that build a processor declare the ScopedTestHome before it, because the constructor already
 * reads the stored files.
 */
#include "ShellTestSupport.h"
#include "FailingWrites.h"
#include "files/DataFolders.h"
#include "files/Preferences.h"

#include <gtest/gtest.h>

using namespace shell_test;

namespace
{
juce::File preference_file (int index)
{
    // The index goes into the table without a range check, so callers have to stay within 0 to 23.
    return preferences_folder().getChildFile (KALB_PREFERENCES[index].file_name);
}

// Puts raw bytes on disk without going through the processor, as if another instance had left
// them. The ASSERT macros need a void function and leave only this helper, so the calling test
// runs on after a failure here.
void write_bytes (const juce::File& file, const void* data, size_t size)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    if (size == 0) // replaceWithData would delete the file
    {
        // create() leaves an existing file as it is, so the old one has to go first. Otherwise the
        // "empty" case would still find the " ON" written by the case before it.
        file.deleteFile();
        ASSERT_TRUE (file.create());
        return;
    }
    ASSERT_TRUE (file.replaceWithData (data, size));
}

/// The 566 records the processor posted, drained from its own queue.
std::vector<std::pair<int, int>> drain_566 (KALBAudioProcessor& p)
{
    // The drained records belong to this function, so it frees them all, those with other codes
    // too. Tests call it once to empty the queue and again after acting, which lets them compare
    // the exact (index, value) pairs in posting order.
    std::vector<COMMAND_POST*> out;
    p.fill_all_posts (&out);
    std::vector<std::pair<int, int>> posted;
    for (auto* r : out)
        if (r->code == 566)
            posted.emplace_back (r->i0, r->i1);
    KALB_free_all (out);
    return posted;
}
} // namespace

TEST (Preferences, TableNamesTheTwentyFourFiles)
{
    // The position is the identity of a preference, so moving an entry would make its index read
    // and write another switch's file.
    const char* names[24] = { "Allow_ESC_Key.txt", "OpenGLFast.txt", "use_MIDIINNOTE.txt", "show_clicksforOBS.txt",
                              "use_PRESETCH2.txt", "show_Animation.txt", "openglactive.txt", "MouseWheel.txt",
                              "Latency.txt", "Waveform.txt", "MouseHide.txt", "OSRexportpath.txt",
                              "Hideglow.txt", "fastanimation.txt", "Halfglow.txt", "AutoOpt.txt",
                              "MWheelZoom.txt", "of2routing.txt", "contrastedlabels.txt", "rclickmenu.txt",
                              "notetohost.txt", "midiout777.txt", "mwheelopen.txt", "vfrevealrec.txt" };
    for (int i = 0; i < 24; ++i)
        EXPECT_STREQ (KALB_PREFERENCES[i].file_name, names[i]) << i;
}

TEST (Preferences, EmptyFolderGivesDefaults)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    // These positions read on while their file is missing; the others, 3 and 4 for instance, read
    // off.
    const std::set<int> on { 0, 2, 5, 8, 9, 12, 13, 15, 17, 19, 20 };
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (p.get_VEXO_Preference (i), on.count (i) == 1) << "preference " << i;
    // The nearest positions outside the table on either side read off.
    EXPECT_FALSE (p.get_VEXO_Preference (-1));
    EXPECT_FALSE (p.get_VEXO_Preference (24));

    // The cached members start from the same defaults.
    EXPECT_FALSE (p.preference_opengl_fast);
    // The six members mirror positions 1, 2, 4, 13, 20 and 21, of which 2, 13 and 20 are in the
    // set above.
    EXPECT_TRUE (p.preference_midi_to_note);
    EXPECT_FALSE (p.preference_midi_preset_load);
    EXPECT_TRUE (p.preference_fast_animation);
    EXPECT_TRUE (p.preference_note_to_host);
    EXPECT_FALSE (p.preference_midi_out_777);
}

TEST (Preferences, OnlyTheExactTextOnReadsOn)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    struct Case
    {
        const char* label;
        // A std::string rather than a C string, since some cases contain NUL bytes. Those are
        // built with an explicit length, 7 for "ON\0junk", or the text would end at the first NUL.
        std::string bytes;
        bool expected;
    };
    const Case cases[] = {
        { "ON", "ON", true },
        { "OFF", "OFF", false },
        { "lower case", "on", false },
        { "mixed case", "On", false },
        { "CR LF after", "ON\r\n", false },
        { "LF after", "ON\n", false },
        { "blank before", " ON", false },
        { "empty", "", false },
        { "NUL and junk after", std::string ("ON\0junk", 7), false },
        { "binary junk", std::string ("\xff\xfe\x00O\x00N", 6), false },
        { "byte-order mark before", "\xef\xbb\xbfON", false },
    };
    // Preference 3 defaults off and 0 defaults on: both must follow the file alone.
    for (int index : { 3, 0 })
        for (const auto& c : cases)
        {
            // One processor serves all the cases, which works because a get reads the file anew.
            // The default counts only when there is no file: preference 0 defaults on, yet an
            // empty file turns it off.
            write_bytes (preference_file (index), c.bytes.data(), c.bytes.size());
            EXPECT_EQ (p.get_VEXO_Preference (index), c.expected) << c.label << " for preference " << index;
        }
}

TEST (Preferences, FolderInPlaceOfFileGivesDefault)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    // A folder under the file's name counts as no file, so 0 falls back to on and 3 to off.
    ASSERT_TRUE (preference_file (0).createDirectory());
    ASSERT_TRUE (preference_file (3).createDirectory());
    EXPECT_TRUE (p.get_VEXO_Preference (0));
    EXPECT_FALSE (p.get_VEXO_Preference (3));

    // A set cannot replace the folder; it still posts and updates the running instance.
    drain_566 (p);
    // Preference 4 has an ordinary path and serves as the comparison for 3, whose path is taken by
    // the folder.
    p.set_VEXO_Preference (4, true, nullptr);
    EXPECT_TRUE (p.preference_midi_preset_load);
    p.set_VEXO_Preference (3, true, nullptr);
    EXPECT_TRUE (preference_file (3).isDirectory());
    // The pair for 3 carries the value that was asked for, although nothing was stored.
    EXPECT_EQ (drain_566 (p), (std::vector<std::pair<int, int>> { { 4, 1 }, { 3, 1 } }));
}

TEST (Preferences, SetWritesExactOnOffWithoutLineEndAndPosts566)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    drain_566 (p);
    p.set_VEXO_Preference (7, true, nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (preference_file (7).loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "ON");
    EXPECT_EQ (bytes.getSize(), 2u);
    EXPECT_TRUE (p.get_VEXO_Preference (7));

    p.set_VEXO_Preference (7, false, nullptr);
    // loadFileAsData appends to the block, so without the reset it would hold "ONOFF", 5 bytes
    // instead of 3.
    bytes.reset();
    ASSERT_TRUE (preference_file (7).loadFileAsData (bytes));
    EXPECT_EQ (bytes.getSize(), 3u);
    EXPECT_EQ (bytes.toString(), "OFF");
    EXPECT_FALSE (p.get_VEXO_Preference (7));
    EXPECT_EQ (drain_566 (p), (std::vector<std::pair<int, int>> { { 7, 1 }, { 7, 0 } }));
}

TEST (Preferences, SetThatCannotBeWrittenKeepsTheStoredValue)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    const auto exports = juce::File (juce::String (home.path())).getChildFile ("Exports");
    ASSERT_TRUE (exports.createDirectory());
    // Both kinds of content are stored first: the plain "ON" of a switch and the folder path of
    // the export preference.
    p.set_VEXO_Preference (2, true, nullptr);
    p.set_VEXO_Preference (KALB_PREFERENCE_EXPORT_PATH, true, const_cast<char*> (exports.getFullPathName().toRawUTF8()));

    // Switched off on a full disk: the write says it failed, the files keep what they held.
    for (int index : { 2, KALB_PREFERENCE_EXPORT_PATH })
    {
        const auto before = preference_file (index).loadFileAsString();
        // Preparing and writing are separate steps, so only the disk part runs while file writes
        // fail. The lambda turns its bool into an int, and 0 means the write reported failure.
        const auto write = p.prepare_VEXO_Preference (index, false, nullptr);
        EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] { return KALBAudioProcessor::write_VEXO_Preference (write) ? 1 : 0; }), 0)
            << index;
        EXPECT_EQ (preference_file (index).loadFileAsString(), before) << index;
    }
    // The pattern matches names that begin with a dot, which none of the preference files in the
    // table do.
    EXPECT_EQ (preferences_folder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file is left";
    // Read again, as the next instance does.
    KALBAudioProcessor next;
    EXPECT_TRUE (next.get_VEXO_Preference (2));
    EXPECT_EQ (_get_VEXO_Preference_text (KALB_PREFERENCE_EXPORT_PATH), exports.getFullPathName());
}

TEST (Preferences, OutOfRangeSetWritesAndPostsNothing)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    drain_566 (p);
    // Files and folders are counted through the whole tree, so a stray entry at any depth would
    // show.
    const auto before = preferences_folder().findChildFiles (juce::File::findFilesAndDirectories, true).size();
    p.set_VEXO_Preference (24, true, nullptr);
    p.set_VEXO_Preference (-1, true, nullptr);
    EXPECT_TRUE (drain_566 (p).empty());
    EXPECT_EQ (preferences_folder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
}

TEST (Preferences, SetKeepsTheCachedMembersCurrent)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    struct Case
    {
        int index;
        // A pointer to member lets one loop check each index against the field that mirrors it.
        bool KALBAudioProcessor::*member;
    };
    const Case cases[] = {
        { 1, &KALBAudioProcessor::preference_opengl_fast },
        { 2, &KALBAudioProcessor::preference_midi_to_note },
        { 4, &KALBAudioProcessor::preference_midi_preset_load },
        { 13, &KALBAudioProcessor::preference_fast_animation },
        { 20, &KALBAudioProcessor::preference_note_to_host },
        { 21, &KALBAudioProcessor::preference_midi_out_777 },
    };
    // Going on, off and on again makes the member change whichever default it starts from: the
    // first off changes 2, which defaults on, and the first on changes 4, which defaults off.
    for (const auto& c : cases)
        for (bool value : { true, false, true })
        {
            p.set_VEXO_Preference (c.index, value, nullptr);
            EXPECT_EQ (p.*(c.member), value) << c.index;
        }

    // A get of 1, 2 or 4 refreshes its member from the file another instance wrote.
    write_bytes (preference_file (4), "OFF", 3);
    // The file was changed behind the processor's back, so the member keeps the true from the
    // loop's last set until the get below.
    EXPECT_TRUE (p.preference_midi_preset_load);
    EXPECT_FALSE (p.get_VEXO_Preference (4));
    EXPECT_FALSE (p.preference_midi_preset_load);
}

TEST (Preferences, ConstructorReadsStoredPreferencesIntoMembers)
{
    ostrel_test::ScopedTestHome home;
    // Each file holds the opposite of its default, so a member left at its default would fail.
    // They have to be written before the processor is built.
    write_bytes (preference_file (4), "ON", 2);
    write_bytes (preference_file (13), "OFF", 3);
    write_bytes (preference_file (21), "ON", 2);
    KALBAudioProcessor p;
    EXPECT_TRUE (p.preference_midi_preset_load);
    EXPECT_FALSE (p.preference_fast_animation);
    EXPECT_TRUE (p.preference_midi_out_777);
}

TEST (Preferences, WaveformPreferenceReachesTheChain)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.set_VEXO_Preference (9, false, nullptr);
    EXPECT_FALSE (p.root_chain->compute_waveforms);
    p.set_VEXO_Preference (9, true, nullptr);
    EXPECT_TRUE (p.root_chain->compute_waveforms);
}

TEST (Preferences, ExportPathStoresExistingFolderElseDesktop)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    drain_566 (p);
    const auto desktop = KALB_get_desktop_folder().getFullPathName();

    // Missing file: off, and the text is the desktop.
    EXPECT_FALSE (p.get_VEXO_Preference (11));
    EXPECT_EQ (_get_VEXO_Preference_text (11), desktop);
    // Preference 3 is a plain switch and has no text, not even the desktop.
    EXPECT_EQ (_get_VEXO_Preference_text (3), juce::String());

    const auto exports = juce::File (home.path()).getChildFile ("Exports");
    ASSERT_TRUE (exports.createDirectory());
    juce::String given = exports.getFullPathName();
    p.set_VEXO_Preference (11, true, given.toUTF8().getAddress());
    // The file holds the path itself, not "ON". The on/off flag is worked out from that text.
    EXPECT_EQ (preference_file (11).loadFileAsString(), given);
    EXPECT_TRUE (p.get_VEXO_Preference (11));
    EXPECT_EQ (_get_VEXO_Preference_text (11), given);

    // A folder that does not exist stores the desktop and posts 0; the flag then reads off.
    juce::String missing = exports.getChildFile ("gone").getFullPathName();
    p.set_VEXO_Preference (11, true, missing.toUTF8().getAddress());
    EXPECT_EQ (preference_file (11).loadFileAsString(), desktop);
    EXPECT_FALSE (p.get_VEXO_Preference (11));
    p.set_VEXO_Preference (11, true, nullptr);
    // The posts tell what was stored, not what was asked: all three sets passed true, but the
    // missing folder and the null path both ended at the desktop and posted 0.
    EXPECT_EQ (drain_566 (p), (std::vector<std::pair<int, int>> { { 11, 1 }, { 11, 0 }, { 11, 0 } }));

    // A stored folder deleted later falls back to the desktop as text, silently.
    p.set_VEXO_Preference (11, true, given.toUTF8().getAddress());
    ASSERT_TRUE (exports.deleteRecursively());
    EXPECT_EQ (_get_VEXO_Preference_text (11), desktop);
}

TEST (Preferences, ExportPathEqualToDesktopIgnoringCaseReadsOff)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    const auto desktop = KALB_get_desktop_folder().getFullPathName();
    const juce::String upper = desktop.toUpperCase();
    ASSERT_TRUE (preference_file (11).replaceWithText (upper));
    EXPECT_FALSE (p.get_VEXO_Preference (11));
    // The test never creates this folder. The flag is on because the text differs from the desktop
    // path, even though it starts with it.
    ASSERT_TRUE (preference_file (11).replaceWithText (desktop + "/elsewhere"));
    EXPECT_TRUE (p.get_VEXO_Preference (11));
}

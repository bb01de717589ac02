/*
 * Checks the preset cache against real files in a throwaway home: how a name and a tag are read
 * from the end of a preset, and how the manager keeps its records. Most tests write small presets
 * through the shared fixture, build a manager on its two folders, and then compare the list in
 * memory with the JSON on disk. The two are checked separately because their orders differ: memory
 * is sorted by name, while the file keeps the order in which a rebuild or an add wrote it. The
 * cacheChanged flag shows whether a call left something new to share, so tests reset it before the
 * call they look at.
 */
#include "gui/presets/PresetCacheManager.h"

#include "FileAccessCounter.h"
#include "TestHome.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

namespace preset_cache_test
{
/// A Presets folder and a Preferences folder under a fresh home, and a manager on them.
struct CacheFolders : public ::testing::Test
{
    // The members are initialised in the order they are declared: root reads home.path(), and both
    // folders derive from root. Moving home further down would use it before it exists.
    ostrel_test::ScopedTestHome home { true };
    juce::File root { juce::String (home.path()) };
    juce::File presets = root.getChildFile ("Presets");
    juce::File cache = root.getChildFile ("Preferences/presets_cache.json");

    // Makes the folder of the cache but not the cache file, so a test may take an existing file as
    // proof that the manager wrote it.
    void SetUp() override
    {
        presets.createDirectory();
        cache.getParentDirectory().createDirectory();
    }

    // Builds a minimal preset whose tail, the text after ":END", is what the parser reads. The
    // null line ending keeps the text as given, so a tail holds exactly the bytes the test chose.
    // It touches the disk only; a manager learns of the file through a rebuild or an add.
    juce::File write_preset (const juce::String& relative, const juce::String& tail)
    {
        auto file = presets.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("DEV_PRESET:UEsDBAo=:END" + tail, false, false, nullptr);
        return file;
    }

    // Reads the file again on each call, so a test sees what was really written and not what the
    // manager holds.
    juce::var cache_json() const { return juce::JSON::parse (cache.loadFileAsString()); }

    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    static juce::StringArray names_of (const juce::Array<PresetInfo>& list)
    {
        juce::StringArray names;
        for (const auto& info : list)
            names.add (info.name);
        return names;
    }
};

// The split looks for the last "(": "Lead (old)(A10)" gives "Lead (old)" and "A10", so a name may
// hold parentheses itself. Blanks around both parts are trimmed, the tag may have any length, even
// none, and "Lead)(" is refused because its parentheses are in the wrong order.
TEST (PresetTag, TagIsBetweenTheLastParentheses)
{
    struct Case
    {
        const char* text;
        bool split;
        const char* name;
        const char* tag;
    };
    const Case cases[] = {
        { "MyPack/Lead 3(A01)", true, "MyPack/Lead 3", "A01" },
        { "Lead (old)(A10)", true, "Lead (old)", "A10" },
        { "Pad (Soft)(A01)", true, "Pad (Soft)", "A01" },
        { "  Bass ( A11 ) ", true, "Bass", "A11" },
        { "Lead(A1)", true, "Lead", "A1" },
        { "Lead(ABCDE)", true, "Lead", "ABCDE" },
        { "Lead()", true, "Lead", "" },
        { "Lead", false, "", "" },
        { "Lead)(", false, "", "" },
    };
    for (const auto& c : cases)
    {
        juce::String name, tag;
        EXPECT_EQ (PresetTag_split (c.text, name, tag), c.split) << c.text;
        // After a refusal the two outputs are not looked at, so callers must not rely on what they
        // hold then.
        if (c.split)
        {
            EXPECT_EQ (name, juce::String (c.name)) << c.text;
            EXPECT_EQ (tag, juce::String (c.tag)) << c.text;
        }
    }
}

TEST_F (CacheFolders, ParsesTheTailOfEachKindOfFile)
{
    struct Case
    {
        const char* file;
        // A juce::String and not a plain pointer, because the content of one case is joined at run
        // time from long_tail.
        juce::String content;
        const char* name;
        const char* rank;
    };
    // With "(A10)" the tail is 5005 characters long, more than the 4096 bytes that are read, so
    // ":END" falls outside the window and the good tag at the end does not count.
    const juce::String long_tail = juce::String::repeatedString ("x", 5000);
    const Case cases[] = {
        { "a.txt", "D_PRESET:abc:ENDLead(A10)", "Lead", "A10" },
        { "b.txt", "D_PRESET:abc:ENDPack/Lead 3(A01)\r\n", "Pack/Lead 3", "A01" },
        { "c.txt", "D_PRESET:a:END:x:ENDLast(A11)", "Last", "A11" },
        { "d.txt", "no end marker(A10)", "Unknown", "F00" },
        { "e.txt", "", "Unknown", "F00" },
        { "f.txt", "D_PRESET:abc:ENDNoTag", "Unknown", "F00" },
        { "g.txt", "D_PRESET:abc:END" + long_tail + "(A10)", "Unknown", "F00" }, // tail beyond the last 4 KB
        { "h.txt", "D_PRESET:abc:ENDName: with colon(A00)", "Name: with colon", "A00" },
    };
    for (const auto& c : cases)
    {
        auto file = presets.getChildFile (c.file);
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        // The last ":END" decides, so "a:END:x:ENDLast(A11)" gives "Last", and a line end after
        // the tag is ignored. A marker without a tag gives both defaults, not the name alone:
        // "NoTag" becomes "Unknown" with "F00".
        const auto info = parsePresetMetadata (file);
        EXPECT_EQ (info.name, juce::String (c.name)) << c.file;
        EXPECT_EQ (info.rank, juce::String (c.rank)) << c.file;
        // The path is filled in even when name and rank fall back to their defaults.
        EXPECT_EQ (info.path, file.getFullPathName());
    }

    // A large preset reads its tail from the end only; a missing file gives the defaults.
    const auto big = presets.getChildFile ("big.txt");
    {
        // The stream has a block of its own, so it is flushed and closed before the parser opens
        // the file.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        out.writeRepeatedByte ('A', 3 * 1024 * 1024);
        out.writeText (":ENDBig(A10)", false, false, nullptr);
    }
    EXPECT_EQ (parsePresetMetadata (big).name, juce::String ("Big"));
    EXPECT_EQ (parsePresetMetadata (presets.getChildFile ("missing.txt")).rank, juce::String ("F00"));

    // Bytes that are not UTF-8 still give a name, one character per byte.
    const auto latin = presets.getChildFile ("latin.txt");
    // The byte E9 followed by "t" is no valid UTF-8 sequence. The three bytes between ":END" and
    // "(" must come out as three characters, which the length check below counts.
    const char raw[] = "P:END\xE9t\xE9(A10)";
    // The size is reduced by one to leave out the terminating zero of the literal, which would
    // otherwise follow the tag in the file.
    latin.replaceWithData (raw, sizeof (raw) - 1);
    const auto info = parsePresetMetadata (latin);
    EXPECT_EQ (info.rank, juce::String ("A10"));
    EXPECT_EQ (info.name.length(), 3);
}

TEST_F (CacheFolders, SparseTwoGigabyteFileReadsOnlyItsTail)
{
    const auto sparse = presets.getChildFile ("sparse.txt");
    {
        juce::FileOutputStream out (sparse);
        ASSERT_TRUE (out.openedOk());
    }
    // Growing the file by truncate writes no data, so the test stays quick. The cast comes first
    // so that the product is computed as off_t: 2147483648 is one more than a 32-bit int can hold.
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), (off_t) 2 * 1024 * 1024 * 1024), 0);
    // Counting starts after the file has been made, so the numbers belong to the parser alone.
    ostrel_test::start_counting_file_access();
    const auto info = parsePresetMetadata (sparse);
    const auto counted = ostrel_test::stop_counting_file_access_detail();
    EXPECT_EQ (counted.opens, 1);
    EXPECT_LE (counted.bytes_read, kPresetCacheTailBytes) << "the tail only";
    // The grown part reads as zero bytes, so there is no marker to find.
    EXPECT_EQ (info.name, juce::String ("Unknown"));
}

TEST_F (CacheFolders, FifoIsNeitherReadNorListed)
{
    const auto fifo = presets.getChildFile ("x.txt");
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // A parser that opened it like a plain file would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    write_preset ("Real.txt", "Real(A00)");
    EXPECT_EQ (parsePresetMetadata (fifo).name, juce::String ("Unknown")); // returns: nothing blocks
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    EXPECT_EQ (names_of (m.presets), juce::StringArray ("Real"));
}

TEST_F (CacheFolders, EmptyFolderGivesAnEmptyArray)
{
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    EXPECT_TRUE (m.presets.isEmpty());
    // A rebuild that finds nothing still counts as a change and still writes an array, so an empty
    // folder is told apart from a missing cache.
    EXPECT_TRUE (m.cacheChanged);
    ASSERT_TRUE (cache_json().isArray());
    EXPECT_EQ (cache_json().size(), 0);
}

TEST_F (CacheFolders, RebuildPutsRootInitFirstAndSortsByFileName)
{
    write_preset ("Bass 10.txt", "Bass 10(A00)");
    write_preset ("Bass 2.txt", "Bass 2(A00)");
    // The one preset here with the tag A10; the last check of the test uses it to see that a rank
    // moves along with its name when the list is sorted.
    write_preset ("Bass.txt", "Bass(A10)");
    write_preset ("Bass !.txt", "Bass !(A00)");
    write_preset ("Bass 1.txt", "Bass 1(A00)");
    write_preset ("INIT.txt", "INIT(A00)");
    write_preset ("Pack/init.txt", "Pack/init(A00)");  // a pack's INIT stays out
    write_preset ("Pack/INIT.txt", "Pack/INIT(A00)");
    write_preset ("Pack/Lead.txt", "Pack/Lead(A01)");
    write_preset ("Pack/Deep/Too Deep.txt", "Too Deep(A00)"); // deeper than a pack: not listed
    write_preset ("notes.TXT", "x(A00)");                     // not "*.txt"

    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();

    // The file: INIT, then the file-name order ("Bass" sorts as "Bass 0"; numbers compare as text).
    juce::StringArray in_file;
    const auto json = cache_json();
    ASSERT_TRUE (json.isArray());
    for (const auto& element : *json.getArray())
        in_file.add (element["name"].toString());
    // "Bass" takes its place as "Bass 0": '!' (0x21) comes before '0' (0x30), which comes before
    // '1'. "Bass 10" precedes "Bass 2" because '1' is less than '2'.
    EXPECT_EQ (in_file, juce::StringArray ({ "INIT", "Bass !", "Bass", "Bass 1", "Bass 10", "Bass 2", "Pack/Lead" }))
        << in_file.joinIntoString ("|");

    // The memory: name order, upper-cased code points, a prefix first.
    EXPECT_EQ (names_of (m.presets),
               juce::StringArray ({ "Bass", "Bass !", "Bass 1", "Bass 10", "Bass 2", "INIT", "Pack/Lead" }));
    EXPECT_EQ (m.presets[0].rank, juce::String ("A10"));
}

TEST_F (CacheFolders, FileIsCrLfJsonWithAsciiEscapes)
{
    write_preset ("Caf\xc3\xa9.txt", juce::String::fromUTF8 ("Caf\xc3\xa9(A10)"));
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cache.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once the pairs are taken out, a remaining "\n" would be a line end without its "\r".
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    EXPECT_TRUE (text.contains ("\\u00e9") || text.contains ("\\u00E9"));
    // Without the cast to unsigned char, a byte of 0x80 or more would be negative where char is
    // signed, and would pass the check.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        ASSERT_LT ((unsigned char) bytes[i], 128u) << "only ASCII is written";
    EXPECT_LT (text.indexOf ("\"name\""), text.indexOf ("\"rank\""));
    EXPECT_LT (text.indexOf ("\"rank\""), text.indexOf ("\"path\""));

    // A second manager on the same file shows that the escape is read back as the one character it
    // stands for.
    PresetCacheManager again (cache, presets);
    again.loadCache();
    ASSERT_EQ (again.presets.size(), 1);
    EXPECT_EQ (again.presets[0].name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
    EXPECT_FALSE (again.cacheChanged) << "a load changes nothing to share";
}

TEST_F (CacheFolders, AddAndRemoveFollowTheExactPath)
{
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    const auto zed = write_preset ("Zed.txt", "Zed(A10)");
    const auto alpha = write_preset ("alpha.txt", "alpha(A10)");
    m.addNewPreset (zed);
    m.addNewPreset (alpha);
    // Case is ignored in memory, so "alpha" precedes "Zed" although 'Z' has the lower code. In the
    // file alpha stays second, as it was added second.
    EXPECT_EQ (names_of (m.presets), juce::StringArray ({ "alpha", "Zed" }));
    // The file holds the newest record last.
    EXPECT_EQ (cache_json()[1]["name"].toString(), juce::String ("alpha"));

    // The same path again writes nothing.
    const auto before = cache.getLastModificationTime();
    // The date is set back to January 2000 (months count from 0), so a write, however quick, would
    // show as a newer year.
    cache.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    m.cacheChanged = false;
    m.addNewPreset (zed);
    EXPECT_FALSE (m.cacheChanged);
    EXPECT_EQ (cache.getLastModificationTime().getYear(), 2000);
    (void) before;

    // A path that differs in case is another file on this file system: a second record.
    const auto upper = write_preset ("ZED.txt", "Zed(A10)");
    m.addNewPreset (upper);
    EXPECT_EQ (m.presets.size(), 3);

    // Removing a path that is not cached writes nothing; removing a cached one does.
    m.cacheChanged = false;
    m.removePreset (presets.getChildFile ("nothing.txt"));
    EXPECT_FALSE (m.cacheChanged);
    // The record of ZED.txt also has the name "Zed" but must stay: removal goes by path, which
    // leaves 3 - 1 = 2 records.
    m.removePreset (zed);
    EXPECT_TRUE (m.cacheChanged);
    EXPECT_EQ (m.presets.size(), 2);
    EXPECT_EQ (cache_json().size(), 2);
}

TEST_F (CacheFolders, NoPathOutsideThePresetsFolderIsTaken)
{
    PresetCacheManager m (cache, presets);
    const auto desktop = root.getChildFile ("Desktop/Lead.txt");
    desktop.getParentDirectory().createDirectory();
    desktop.replaceWithText ("P:ENDLead(A10)");
    m.addNewPreset (desktop);
    // This file lies inside the Presets folder but two folders down, so a test for the folder
    // alone would not be enough to refuse it.
    m.addNewPreset (write_preset ("Pack/Deep/x.txt", "x(A10)"));
    EXPECT_TRUE (m.presets.isEmpty());
    // Neither building the manager on given folders nor a refused add creates the cache file.
    EXPECT_FALSE (cache.exists());
}

TEST_F (CacheFolders, UnreadableCacheFilesLeaveTheListAsItWas)
{
    write_preset ("Lead.txt", "Lead(A10)");
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    ASSERT_EQ (m.presets.size(), 1);

    // A hundred thousand open brackets would take a recursive parser as many calls deep, so the
    // nesting must be limited before the stack runs out. The short "[[[" case is refused as well.
    const juce::String nested = juce::String::repeatedString ("[", 100000);
    const std::vector<juce::String> bad = {
        "not json at all",
        "{ \"name\": \"x\", \"rank\": \"A00\", \"path\": \"/p\" }", // an object, not an array
        nested,
        "[[[\"too deep\"]]]",
    };
    for (const auto& text : bad)
    {
        ASSERT_TRUE (cache.replaceWithText (text));
        m.loadCache();
        // A failed load must not empty the list first: Lead comes from the rebuild above and has
        // to survive each bad text.
        EXPECT_EQ (names_of (m.presets), juce::StringArray ("Lead")) << text.substring (0, 40);
        EXPECT_FALSE (m.cacheFileIsReadable());
    }

    // Over 64 MB: unreadable without parsing.
    {
        juce::FileOutputStream out (cache);
        ASSERT_TRUE (out.openedOk());
        // A FileOutputStream on an existing file starts at its end, so the old content has to be
        // cut off by hand.
        out.setPosition (0);
        out.truncate();
        out.writeText ("[", false, false, nullptr);
    }
    // One byte over the limit, again grown without writing the data.
    ASSERT_EQ (::truncate (cache.getFullPathName().toRawUTF8(), (off_t) kPresetCacheMaxFileBytes + 1), 0);
    EXPECT_FALSE (m.cacheFileIsReadable());

    // Elements that are no objects, or lack members, give empty records.
    cache.replaceWithText ("[ 5, { \"name\": \"Only\" }, \"text\" ]");
    m.loadCache();
    ASSERT_EQ (m.presets.size(), 3);
    // The load replaces Lead by three records. The two empty names sort first, so "Only" moves
    // from the second place in the file to index 2.
    EXPECT_EQ (names_of (m.presets), juce::StringArray ({ "", "", "Only" }));
    EXPECT_EQ (m.presets[2].rank, juce::String());
}

TEST_F (CacheFolders, FailedWriteKeepsTheOldFile)
{
    write_preset ("Lead.txt", "Lead(A10)");
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    const auto old_text = cache.loadFileAsString();

    // A file-size limit makes every write past 16 bytes fail, for root too.
    struct rlimit saved {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that saveCache can handle.
    auto* previous_handler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    tiny.rlim_cur = 16;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &tiny), 0);
    m.cacheChanged = false;
    // Added straight to the list, behind Lead and past the manager's own sorting. The final check
    // expects Bass first, so saveCache sorts the list even when its write fails.
    m.presets.add ({ "Bass", "A10", presets.getChildFile ("Bass.txt").getFullPathName() });
    m.saveCache();
    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previous_handler);
    EXPECT_EQ (cache.loadFileAsString(), old_text);
    EXPECT_TRUE (m.cacheChanged) << "the engine still gets the current list";
    EXPECT_EQ (names_of (m.presets), juce::StringArray ({ "Bass", "Lead" }));
}

TEST_F (CacheFolders, SameNameInTwoFoldersGivesTwoRecords)
{
    write_preset ("Lead.txt", "Lead(A10)");
    // The tail leaves out "Pack/", so both records carry the name "Lead" and differ in their path
    // alone.
    write_preset ("Pack/Lead.txt", "Lead(A10)");
    PresetCacheManager m (cache, presets);
    m.rebuildCacheFromDisk();
    ASSERT_EQ (m.presets.size(), 2);
    EXPECT_NE (m.presets[0].path, m.presets[1].path);
}

// Upper case matters for characters between the two alphabets: folded to lower case, 'z' (0x7A)
// would come after '_' (0x5F). "a" and "A" are equal, so neither comes before the other, as a sort
// requires.
TEST (PresetCacheOrder, NameOrderComparesUpperCasedCodePoints)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool before;
    };
    const Case cases[] = {
        { "bass", "Bass 1", true }, { "Bass 1", "bass", false }, { "alpha", "Beta", true },
        { "Zed", "_x", true },      // 'Z' (0x5A) < '_' (0x5F)
        { "a", "A", false },       { "", "a", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetCacheManager::comesBeforeByName (c.a, c.b), c.before) << c.a << " / " << c.b;

    EXPECT_TRUE (PresetCacheManager::comesBeforeByFileName ("/p/Bass.txt", "/p/Bass 1.txt"));
    EXPECT_TRUE (PresetCacheManager::comesBeforeByFileName ("/p/Bass !.txt", "/p/Bass.txt"));
    EXPECT_TRUE (PresetCacheManager::comesBeforeByFileName ("/p/Bass 10.txt", "/p/Bass 2.txt"));
    // The folder plays no part: "/p/b" would come after "/a", but "Bass 00" precedes "Bass 1".
    EXPECT_TRUE (PresetCacheManager::comesBeforeByFileName ("/p/b/Bass 00.TXT", "/a/Bass 1.txt"));
}

TEST (PresetCacheDefault, ConstructorRebuildsAMissingOrBrokenCache)
{
    // The home must stand before the path functions and the default constructor run, since these
    // find their folders by themselves.
    ostrel_test::ScopedTestHome home { true };
    juce::String folder, unused, preferences;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (folder, unused);
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (preferences);
    juce::File (folder + "INIT.txt").replaceWithText ("P:ENDINIT(A00)");
    {
        PresetCacheManager m;
        EXPECT_TRUE (m.cacheFile.existsAsFile());
        EXPECT_EQ (m.cacheFile.getFullPathName(), preferences + "presets_cache.json");
        EXPECT_TRUE (m.cacheChanged);
    }
    // "{}" is valid JSON but no array, so it counts as broken, and the next manager must list INIT
    // from the disk again.
    juce::File (preferences + "presets_cache.json").replaceWithText ("{}");
    {
        PresetCacheManager m;
        ASSERT_EQ (m.presets.size(), 1);
        EXPECT_TRUE (juce::JSON::parse (m.cacheFile.loadFileAsString()).isArray());
    }
    {
        // The manager before this one left a good array in the file, which is why this one has
        // nothing to rebuild.
        PresetCacheManager m; // a readable cache is not rebuilt; the list fills lazily
        EXPECT_TRUE (m.presets.isEmpty());
        EXPECT_FALSE (m.cacheChanged);
    }
}
} // namespace preset_cache_test

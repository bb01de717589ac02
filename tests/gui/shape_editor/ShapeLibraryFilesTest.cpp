// The shape library's files: listing, grouping into morph entries, the sort orders and
// "SORT.txt", the trash move of an entry and the names of saved sets.
#include "FileAccessCounter.h"
#include "TestHome.h"

#include "gui/presets/PresetTrash.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/SG.h"
#include "files/DataFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace shape_library_files_test
{
/// Writes a one-segment shape file whose end height `y` tells the files apart.
void write_shape (const juce::File& file, float y)
{
    // Save_Shape_to_Path writes shape 0 of an SG, so each file gets an SG of its own, whose other
    // values are those of a new SG; only `y` differs between files.
    SG sg;
    sg.SG_LFO_SHAPE[0]->segments[0]->y2 = y;
    juce::String path = file.getFullPathName();
    // A failed ASSERT here returns from this helper only: the calling test is marked as failed but
    // runs on, without the file.
    ASSERT_TRUE (sg.Save_Shape_to_Path (path, 0));
}

std::map<juce::String, std::vector<juce::String>> entries_by_first_name (const ShapeLibraryListing& listing)
{
    // The map drops the order in which the entries came, so a comparison checks which entries
    // exist and the order of members inside each one.
    std::map<juce::String, std::vector<juce::String>> out;
    for (const auto& e : ShapeLibrary_group (listing.files))
    {
        std::vector<juce::String> names;
        for (int m : e.members)
            names.push_back (listing.files[(size_t) m].name);
        // `front` needs a non-empty entry. Two entries with the same first name would collapse
        // into one here, so that error would not show as an extra entry.
        out[names.front()] = names;
    }
    return out;
}

juce::File preferences_file (const char* name)
{
    // The folder comes back through the argument. The look-up runs at each call, so a test must
    // have its ScopedTestHome in place before it calls this.
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder).getChildFile (name);
}
} // namespace shape_library_files_test

TEST (ShapeLibraryFiles, KindFoldersFollowTheGeneratorKind)
{
    // The home is set up before any folder is looked up, because the expected paths below are
    // built from it.
    ostrel_test::ScopedTestHome home (true);
    const juce::String shapes = juce::File (home.path()).getChildFile (".config/VEXO Audio/Shapes").getFullPathName();
    struct Case { int kind; const char* folder; };
    // Kinds 0, 1, 4, 5 and 6 share one folder, while 2 and 3 have their own. 7 and -1 lie just
    // outside the range and must give an empty path, not a fallback folder.
    const Case cases[] = { { 0, "LFO" }, { 1, "LFO" }, { 2, "SEQ" }, { 3, "ENV" }, { 4, "LFO" },
                           { 5, "LFO" }, { 6, "LFO" }, { 7, nullptr }, { -1, nullptr } };
    for (const auto& c : cases)
    {
        const auto path = ShapeLibrary_kind_folder (c.kind);
        if (c.folder == nullptr)
            EXPECT_TRUE (path.isEmpty()) << c.kind;
        else
        {
            // The path ends in a slash, so callers can append a file name directly, as the
            // saved-set test does.
            EXPECT_EQ (path, shapes + "/" + c.folder + "/") << c.kind;
            EXPECT_TRUE (juce::File (path).isDirectory()) << c.kind;
        }
    }
    // An empty path is what an unknown kind yields, so listing it must give an empty result and
    // not the contents of some other folder.
    EXPECT_TRUE (ShapeLibrary_read_folder ({}).files.empty());
}

TEST (ShapeLibraryFiles, GroupsExactSiblingsInDigitOrderAndCountsWhatDoesNotRead)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (1));
    // Written out of order, so the entry's order cannot come from the listing's.
    for (const char* name : { "X_3", "X_1", "X_0", "X_10", "X_01", "Y_1", "Z_0", "W_0_0", "W_0_1", "_0", "_1" })
        write_shape (dir.getChildFile (juce::String (name) + ".xml"), 0.5f);
    write_shape (dir.getChildFile ("V_0.XML"), 0.5f); // another extension on Linux: not listed at all
    // Both U_0.xml and T_0.xml have names that would start an entry, so it is their content or
    // type that has to keep them out of the listing.
    ASSERT_TRUE (dir.getChildFile ("U_0.xml").replaceWithText ("not a shape"));
    ASSERT_TRUE (dir.getChildFile ("T_0.xml").createDirectory());
    const char rawName[] = "bad\xff\xfe_0.xml";
    // A juce::String cannot carry these bytes unchanged, so the file is made with a raw `open`.
    // Getting the path of a child "x" and dropping that letter leaves the folder path with its
    // final slash, to which the raw name is appended.
    const int fd = ::open (dir.getChildFile ("x").getFullPathName().dropLastCharacters (1).toStdString().append (rawName).c_str(),
                           O_WRONLY | O_CREAT, 0600);
    ASSERT_GE (fd, 0);
    ::close (fd);

    const auto listing = ShapeLibrary_read_folder (dir.getFullPathName());
    // These are the 11 names of the loop above. V_0.XML appears neither here nor in the unreadable
    // count.
    EXPECT_EQ (listing.files.size(), 11u);
    EXPECT_EQ (listing.unreadable, 3); // the text file, the folder, the name that is not UTF-8
    for (const auto& f : listing.files)
    {
        EXPECT_NE (f.shape, nullptr);
        // `name` is the file name without ".xml"; grouping works on that form.
        EXPECT_EQ (f.path, dir.getChildFile (f.name + ".xml").getFullPathName());
    }

    const auto entries = entries_by_first_name (listing);
    // An entry needs its "_0" file: Y_1 has none and so appears nowhere, while X_3 joins X_0
    // although X_2 is missing. Only the last "_digit" is split off, so W_0_0 belongs to the base
    // "W_0", and a base may be empty, as with "_0".
    const std::map<juce::String, std::vector<juce::String>> expected = {
        { "X_0", { "X_0", "X_1", "X_3" } }, // X_10 and X_01 are not "X_" + one digit
        { "Z_0", { "Z_0" } },
        { "W_0_0", { "W_0_0", "W_0_1" } },
        { "_0", { "_0", "_1" } }
    };
    EXPECT_EQ (entries, expected);
}

TEST (ShapeLibraryFiles, ManyFilesListInLinearTime)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (2));
    // One shape file copied under 1500 names: 500 sets of three.
    write_shape (dir.getChildFile ("seed.bin"), 0.25f);
    // "seed.bin" stays in the folder, but it lacks the ".xml" ending, so it adds nothing to the
    // counts of 1500 below.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dir.getChildFile ("seed.bin").loadFileAsData (bytes));
    for (int s = 0; s < 500; ++s)
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE (dir.getChildFile ("Set" + juce::String (s) + "_" + juce::String (k) + ".xml")
                             .replaceWithData (bytes.getData(), bytes.getSize()));
    // The work grows with the count: each file is looked up and opened once, and nothing else.
    ostrel_test::start_counting_file_access();
    // Only the reading and the grouping may stand between start and stop, since any other file
    // access there would be counted too.
    const auto listing = ShapeLibrary_read_folder (dir.getFullPathName());
    const auto entries = ShapeLibrary_group (listing.files);
    const auto counted = ostrel_test::stop_counting_file_access_detail();
    // Exactly one open a file also shows that grouping opens nothing: it has to work from the
    // names already in the listing.
    EXPECT_EQ (counted.opens, 1500);
    // The limit is 3002 calls. One more look-up for each file would already bring the total to
    // about 4500 and fail.
    EXPECT_LE (counted.calls, 2 * 1500 + 2) << "a look-up and an open a file, and the folder's listing";
    EXPECT_EQ (listing.files.size(), 1500u);
    ASSERT_EQ (entries.size(), 500u);
    for (const auto& e : entries)
        EXPECT_EQ (e.members.size(), 3u);
}

TEST (ShapeLibraryFiles, SortsByKeysReadOnceAndKeepsTiesInOrder)
{
    ostrel_test::ScopedTestHome home (true);
    // Each key holds a path, a rating and a number of shapes. The ratings are 3, 5, 3, 0, 5 and
    // the shape counts 2, 1, 4, 2, 2, so both columns contain ties.
    const std::vector<ShapeLibrarySortKey> keys = { { {}, 3, 2 }, { {}, 5, 1 }, { {}, 3, 4 }, { {}, 0, 2 }, { {}, 5, 2 } };
    struct Case { int mode; std::vector<int> order; };
    // The result lists indices into `keys`. By rating, 1 and 4 (both 5) come first, then 0 and 2
    // (both 3), then 3. The "more" order is not the "less" order reversed: the tied keys 0, 3, 4
    // keep their sequence in both. A mode outside the known ones leaves the order as it was.
    const Case cases[] = { { SHAPE_LIBRARY_FAVORITE, { 1, 4, 0, 2, 3 } },
                           { SHAPE_LIBRARY_LESS_SHAPES, { 1, 0, 3, 4, 2 } },
                           { SHAPE_LIBRARY_MORE_SHAPES, { 2, 0, 3, 4, 1 } },
                           { 7, { 0, 1, 2, 3, 4 } },
                           { -1, { 0, 1, 2, 3, 4 } },
                           // No file behind any key: every time is 0, and the order stays.
                           { SHAPE_LIBRARY_NEWEST, { 0, 1, 2, 3, 4 } },
                           { SHAPE_LIBRARY_OLDEST, { 0, 1, 2, 3, 4 } } };
    for (const auto& c : cases)
        EXPECT_EQ (ShapeLibrary_sort_order (keys, c.mode), c.order) << c.mode;
}

TEST (ShapeLibraryFiles, NewestAndOldestUseTheBirthTimeNotLaterChanges)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (1));
    std::vector<ShapeLibrarySortKey> keys;
    // The files are made in the order b, c, a, so neither a sort by name nor its reverse can give
    // the expected result by chance.
    for (const char* name : { "b_0.xml", "c_0.xml", "a_0.xml" })
    {
        const auto f = dir.getChildFile (name);
        ASSERT_TRUE (f.replaceWithText ("x"));
        keys.push_back ({ f.getFullPathName(), 0, 1 });
        // File times move in clock ticks of a few milliseconds.
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }
    // A key without a file gets time 0, which puts it last among the newest and first among the
    // oldest.
    keys.push_back ({ dir.getChildFile ("gone_0.xml").getFullPathName(), 0, 1 });
    ASSERT_GT (ShapeLibrary_creation_ms (keys[0].path), 0);
    EXPECT_EQ (ShapeLibrary_creation_ms (keys[3].path), 0);

    // The first file is touched and renamed after the others were made: its status-change and
    // modification times are then the newest, its birth time still the oldest.
    struct statx sx {};
    // Not every file system records a birth time, and `statx` can succeed without one, so the mask
    // has to be checked as well. Where it is missing, the touch and the rename are skipped,
    // because the times left to sort by would change with them.
    const bool birth = ::statx (AT_FDCWD, keys[0].path.toRawUTF8(), 0, STATX_BTIME, &sx) == 0
                       && (sx.stx_mask & STATX_BTIME) != 0;
    if (birth)
    {
        ASSERT_TRUE (juce::File (keys[0].path).setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
        const auto moved = dir.getChildFile ("b2_0.xml");
        // A rename within one folder keeps the inode, and with it the birth time, but updates the
        // status-change time.
        ASSERT_TRUE (juce::File (keys[0].path).moveFileTo (moved));
        // The key has to follow the rename; with the old path it would count as a missing file
        // with time 0.
        keys[0].path = moved.getFullPathName();
    }
    EXPECT_EQ (ShapeLibrary_sort_order (keys, SHAPE_LIBRARY_NEWEST), (std::vector<int> { 2, 1, 0, 3 }));
    EXPECT_EQ (ShapeLibrary_sort_order (keys, SHAPE_LIBRARY_OLDEST), (std::vector<int> { 3, 0, 1, 2 }));
}

TEST (ShapeLibraryFiles, SortFileIsReadFromItsFirstBytesAndWrittenWhole)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const auto file = preferences_file ("SORT.txt");
    EXPECT_EQ (ShapeLibrary_read_sort_mode(), 0); // missing

    struct Case { const char* text; int mode; };
    // Leading white space is skipped, reading stops at the first character that is not a digit,
    // and a number too large for an int becomes the largest int. Values such as -2 and 7 come back
    // unchanged: the reader does not limit them to known modes, and the sort copes with them by
    // keeping the order.
    const Case cases[] = { { "3", 3 }, { "  \n 2", 2 }, { "-2", -2 }, { "7", 7 }, { "text", 0 }, { "", 0 },
                           { "4x", 4 }, { "99999999999999999999", 2147483647 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (ShapeLibrary_read_sort_mode(), c.mode) << c.text;
    }
    // A file of 1 GB (sparse) is read from its first bytes only.
    ASSERT_TRUE (file.replaceWithText ("1"));
    // `truncate` extends the file with zero bytes, so the text is still "1" followed by something
    // that is not a digit.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 1024LL * 1024 * 1024), 0);
    ostrel_test::start_counting_file_access();
    EXPECT_EQ (ShapeLibrary_read_sort_mode(), 1);
    EXPECT_LE (ostrel_test::stop_counting_file_access_detail().bytes_read, 32) << "its first bytes only";
    // The file has to go before a folder can take its name.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (ShapeLibrary_read_sort_mode(), 0);
    EXPECT_FALSE (ShapeLibrary_write_sort_mode (2)); // a folder is never replaced
    ASSERT_TRUE (file.deleteRecursively());

    // Written as bare digits, no line end; a link there is replaced, its target left alone.
    const auto outside = juce::File (home.path()).getChildFile ("elsewhere.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    // The link points to an existing file, so a write that followed it would succeed and change
    // "keep"; the checks below tell the two cases apart.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (ShapeLibrary_write_sort_mode (4));
    EXPECT_EQ (file.loadFileAsString(), "4");
    EXPECT_FALSE (file.isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_TRUE (ShapeLibrary_write_sort_mode (-1));
    EXPECT_EQ (file.loadFileAsString(), "-1");
}

TEST (ShapeLibraryFiles, RatingIsTheLeadingNumberOfTheFileBeside)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (3));
    // R_0.xml itself is never written here: the rating is found from the path alone.
    const auto shape = dir.getChildFile ("R_0.xml");
    EXPECT_EQ (ShapeLibrary_rating_path (shape.getFullPathName()), dir.getChildFile ("R_0.txt").getFullPathName());
    // Only a final ".xml" is exchanged. The ".XML" inside the name stays, a path without the
    // ending just gets ".txt" added, and ".xml" in a folder name is left alone.
    EXPECT_EQ (ShapeLibrary_rating_path ("/a/b.XML.xml"), "/a/b.XML.txt");
    EXPECT_EQ (ShapeLibrary_rating_path ("/a/b"), "/a/b.txt");
    EXPECT_EQ (ShapeLibrary_rating_path ("/a.xml.d/b"), "/a.xml.d/b.txt");
    struct Case { const char* text; int rating; };
    const Case cases[] = { { "4", 4 }, { "5stars", 5 }, { "", 0 }, { "x", 0 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (dir.getChildFile ("R_0.txt").replaceWithText (c.text));
        EXPECT_EQ (ShapeLibrary_read_rating (shape.getFullPathName()), c.rating) << c.text;
    }
    ASSERT_TRUE (dir.getChildFile ("R_0.txt").deleteFile());
    EXPECT_EQ (ShapeLibrary_read_rating (shape.getFullPathName()), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would block the whole test run.
    ASSERT_EQ (::mkfifo (dir.getChildFile ("R_0.txt").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (ShapeLibrary_read_rating (shape.getFullPathName()), 0); // no hang on a FIFO
}

TEST (ShapeLibraryFiles, TrashMovesTheWholeSetWithItsRatings)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (1));
    const auto trashFiles = PresetTrash_folder().getChildFile ("files");
    // The set has a gap at 2, and Z_1 has no rating. Neither may end the move early, so five files
    // are expected to go: three shapes and two ratings.
    write_shape (dir.getChildFile ("Z_0.xml"), 0.1f);
    write_shape (dir.getChildFile ("Z_1.xml"), 0.2f);
    write_shape (dir.getChildFile ("Z_3.xml"), 0.3f);
    ASSERT_TRUE (dir.getChildFile ("Z_0.txt").replaceWithText ("3"));
    ASSERT_TRUE (dir.getChildFile ("Z_3.txt").replaceWithText ("1"));
    // Not of the set: another number of digits, another letter case, another set.
    write_shape (dir.getChildFile ("Z_10.xml"), 0.2f);
    // With letter case ignored, this file would fill the gap at 2 and be moved along with the set.
    write_shape (dir.getChildFile ("z_2.xml"), 0.2f);
    write_shape (dir.getChildFile ("Q_1.xml"), 0.2f);

    // Q_1.xml exists but has no Q_0.xml, so it forms no entry and is refused. none_0.xml below is
    // the opposite case: the right form of name, but no file.
    EXPECT_FALSE (ShapeLibrary_trash_entry (dir.getChildFile ("Q_1.xml").getFullPathName()));
    EXPECT_TRUE (dir.getChildFile ("Q_1.xml").existsAsFile());
    EXPECT_FALSE (ShapeLibrary_trash_entry (dir.getChildFile ("none_0.xml").getFullPathName()));

    EXPECT_TRUE (ShapeLibrary_trash_entry (dir.getChildFile ("Z_0.xml").getFullPathName()));
    for (const char* name : { "Z_0.xml", "Z_0.txt", "Z_1.xml", "Z_3.xml", "Z_3.txt" })
    {
        EXPECT_FALSE (dir.getChildFile (name).exists()) << name;
        // The names stay the same because the trash starts empty; a name already taken there would
        // get a number.
        EXPECT_TRUE (trashFiles.getChildFile (name).existsAsFile()) << name;
        // Each file keeps its record of where it came from, so the set can be put back whole.
        const auto info = PresetTrash_folder().getChildFile ("info/" + juce::String (name) + ".trashinfo");
        // The record stores the path percent-encoded, and the shapes folder has a space in its
        // path, so the expected text needs "%20" in its place.
        EXPECT_TRUE (info.loadFileAsString().contains ("Path=" + dir.getChildFile (name).getFullPathName().replace (" ", "%20")))
            << name;
    }
    for (const char* name : { "Z_10.xml", "z_2.xml", "Q_1.xml" })
        EXPECT_TRUE (dir.getChildFile (name).existsAsFile()) << name;

    // A link entry goes to the trash as a link; the file it points to stays where it is.
    const auto target = juce::File (home.path()).getChildFile ("kept.xml");
    write_shape (target, 0.3f);
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), dir.getChildFile ("L_0.xml").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (ShapeLibrary_trash_entry (dir.getChildFile ("L_0.xml").getFullPathName()));
    // Checked through the target's own path, since the link is no longer in the folder.
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (trashFiles.getChildFile ("L_0.xml").isSymbolicLink());
    // A folder whose name holds ".xml" does not cut the set's name.
    const auto odd = juce::File (home.path()).getChildFile ("sets.xml.d");
    ASSERT_TRUE (odd.createDirectory());
    write_shape (odd.getChildFile ("O_0.xml"), 0.1f);
    ASSERT_TRUE (odd.getChildFile ("O_0.txt").replaceWithText ("2"));
    EXPECT_TRUE (ShapeLibrary_trash_entry (odd.getChildFile ("O_0.xml").getFullPathName()));
    // The rating shows where the name was cut. Cut at the first ".xml", the base would end at
    // "sets", and O_0.txt would stay behind.
    EXPECT_FALSE (odd.getChildFile ("O_0.txt").exists());
    // A folder named like an entry is not moved.
    ASSERT_TRUE (dir.getChildFile ("F_0.xml").createDirectory());
    EXPECT_FALSE (ShapeLibrary_trash_entry (dir.getChildFile ("F_0.xml").getFullPathName()));
    EXPECT_TRUE (dir.getChildFile ("F_0.xml").isDirectory());
}

TEST (ShapeLibraryFiles, ASetThatCannotMoveWholeStaysWhole)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir (ShapeLibrary_kind_folder (2));
    write_shape (dir.getChildFile ("S_0.xml"), 0.1f);
    write_shape (dir.getChildFile ("S_1.xml"), 0.2f);
    write_shape (dir.getChildFile ("S_2.xml"), 0.3f);
    // The rating makes the undo cover both kinds of file, not the shapes alone.
    ASSERT_TRUE (dir.getChildFile ("S_0.txt").replaceWithText ("4"));
    // The trash already holds a record of every name S_1.xml could take there, so that member
    // cannot move: the members moved before it come back.
    const auto info = PresetTrash_folder().getChildFile ("info");
    ASSERT_TRUE (info.createDirectory());
    // A record alone blocks a name, even with no file of that name in the trash.
    ASSERT_TRUE (info.getChildFile ("S_1.xml.trashinfo").replaceWithText ("taken"));
    // After S_1.xml the trash tries S_1.2.xml, S_1.3.xml and so on up to S_1.9999.xml. If that
    // limit is raised, this loop must grow with it, or S_1.xml finds a free name and the set moves
    // after all.
    for (int n = 2; n < 10000; ++n)
        ASSERT_TRUE (info.getChildFile ("S_1." + juce::String (n) + ".xml.trashinfo").create());

    EXPECT_FALSE (ShapeLibrary_trash_entry (dir.getChildFile ("S_0.xml").getFullPathName()));
    for (const char* name : { "S_0.xml", "S_0.txt", "S_1.xml", "S_2.xml" })
        EXPECT_TRUE (dir.getChildFile (name).existsAsFile()) << name;
    // The content is compared too, so an empty file put back under the right name would not pass.
    EXPECT_EQ (dir.getChildFile ("S_0.txt").loadFileAsString(), "4");
    const auto files = PresetTrash_folder().getChildFile ("files");
    EXPECT_EQ (files.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing is left in the trash";
    // Undoing a move must also remove its record, or the trash would list a file it does not hold.
    EXPECT_FALSE (info.getChildFile ("S_0.xml.trashinfo").exists());
    EXPECT_FALSE (info.getChildFile ("S_0.txt.trashinfo").exists());
}

TEST (ShapeLibraryFiles, SavedSetsGetTimeStampedNamesThatNeverOverwrite)
{
    using namespace shape_library_files_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::String folder = ShapeLibrary_kind_folder (2);
    // juce::Time counts months from 0, so 11 is December. A fixed time makes both saves fall in
    // the same second without any waiting.
    const juce::Time now (2026, 11, 17, 15, 4, 5, 0, true);
    const juce::String stamp = now.toString (true, true);
    // Without a colon in the stamp, the replacement below would have nothing to do and the test
    // would prove nothing about it.
    ASSERT_TRUE (stamp.containsChar (':'));
    const juce::String first = folder + "Curve " + stamp.replaceCharacter (':', '_') + "_";
    // The base ends in "_" because saving appends the shape's index and ".xml" to it. Asking for a
    // name creates no file, so the answer changes only once a set has been saved.
    EXPECT_EQ (ShapeLibrary_set_base_name (folder, now), first);

    SG sg;
    sg.SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (sg.SG_LFO_SHAPE[0]));
    sg.SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (sg.SG_LFO_SHAPE[0]));
    // Only the third shape is marked, so the check after reading back shows that index 2 was
    // written to and grouped as the last member.
    sg.SG_LFO_SHAPE[2]->segments[0]->y2 = 0.25f;
    EXPECT_TRUE (ShapeLibrary_save_set (sg, first));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (juce::File (first + juce::String (k) + ".xml").existsAsFile()) << k;
    EXPECT_FALSE (juce::File (first + "3.xml").exists());

    // A second save in the same second gets " 2", then " 3"; the sets stay apart.
    const juce::String second = ShapeLibrary_set_base_name (folder, now);
    // The number goes before the final "_", which gives the second set a base of its own. After
    // the "_" it would read as part of a member's index.
    EXPECT_EQ (second, folder + "Curve " + stamp.replaceCharacter (':', '_') + " 2_");
    EXPECT_TRUE (ShapeLibrary_save_set (sg, second));
    // This name is only asked for and never saved, so the folder holds two sets, not three.
    EXPECT_EQ (ShapeLibrary_set_base_name (folder, now), folder + "Curve " + stamp.replaceCharacter (':', '_') + " 3_");

    const auto listing = ShapeLibrary_read_folder (folder);
    const auto entries = ShapeLibrary_group (listing.files);
    ASSERT_EQ (entries.size(), 2u);
    for (const auto& e : entries)
    {
        ASSERT_EQ (e.members.size(), 3u);
        // 0.25 is exact in binary, so the value can be compared for equality after its trip
        // through the file.
        EXPECT_EQ (listing.files[(size_t) e.members[2]].shape->segments[0]->y2, 0.25f);
    }

    // A set that cannot be written in full says so.
    EXPECT_FALSE (ShapeLibrary_save_set (sg, juce::File (home.path()).getChildFile ("missing/Curve_").getFullPathName()));
}

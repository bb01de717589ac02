// Preset packs: the names an archive and its entries give, the favourites exported as a pack, the
// import of archives good and bad. The real processor and editor; only the seam answers.
#include "../GuiTestSupport.h"
#include "engine/chain/PresetText.h"
#include "gui/KALB_GUI_PRESET.h"
#include "gui/presets/PresetPacks.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace preset_pack_test
{
/// A preset text with the given tail after its ":END".
juce::String preset_with_tail (const juce::String& tail)
{
    // The part before the tail is the same for each call, so comparing a whole file with this text
    // also proves that a rewrite left that part alone.
    return "VEXO Ostrel 15_PRESET:UEsDBAoAAAAAAA==:END" + tail;
}

// The name goes into the archive as it is given, so a test can store folders, "..", backslashes or
// drive letters in it.
struct ArchiveEntry
{
    juce::String name;
    juce::String text;
};

/// A ZIP archive of the entries, as `juce::ZipFile::Builder` writes it.
juce::MemoryBlock build_archive (const std::vector<ArchiveEntry>& entries, int level = 9)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream. The final true makes the stream copy its bytes,
    // so it does not depend on the caller's strings. Level 0 stores the data without compressing
    // it.
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true), level,
                          e.name, juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Drives the preset bar of a real editor. The desktop object takes the place of the user: tests
// queue answers in it before an action and afterwards read the boxes, titles and requests it
// recorded.
struct PackFixture : public gui_test::EditorFixture
{
    // Taken from the manager that the bar itself uses, so the tests write where the bar looks.
    juce::File presets() const { return bar_const().cache_manager->presetsFolder; }
    // The cast lets const helpers such as presets() and error_text() reach the bar; they get it
    // back as a const reference.
    const KALB_GUI_PRESET& bar_const() const { return *const_cast<PackFixture*> (this)->editor->get_main_window()->preset_bar; }

    // Takes the path without its extension, for example "MyPack/Bass", and makes the pack folder
    // if needed. An existing file is replaced. The bar does not see the file until relist() runs
    // or the file is added to the cache.
    juce::File write_preset (const juce::String& relative, const juce::String& tail)
    {
        const auto file = presets().getChildFile (relative + ".txt");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (preset_with_tail (tail)));
        return file;
    }

    // The order matters: the cache is first read anew from the disk, then the selector is emptied,
    // then filled again from the new records.
    void relist()
    {
        bar().rebuild_cache_from_disk();
        bar().selector->clear_selections();
        bar().refresh_preset_list (nullptr);
    }

    bool cached (const juce::File& file)
    {
        const auto& list = bar().cache_manager->presets;
        // Compares full paths, since presets in different folders may share a name.
        return std::any_of (list.begin(), list.end(), [&] (const PresetInfo& i) { return i.path == file.getFullPathName(); });
    }

    // The file lies in a downloads folder outside Presets. Its name is part of the test, because
    // the import takes the name of the pack from it.
    juce::File archive_file (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = juce::File (home.path()).getChildFile ("downloads").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // The typed name is queued before the command runs, as the window asks for it while the
    // command is handled. The messages are delivered last, so the export is finished when this
    // returns.
    void export_as (const juce::String& typed)
    {
        desktop.text_answers.push_back (typed);
        bar().handleCommandMessage (5117);
        gui_test::deliver_messages();
    }

    /// The files of a folder (names), sorted.
    static juce::StringArray names_in (const juce::File& folder)
    {
        juce::StringArray names;
        // Folders are listed as well, so a folder that an import made by mistake would show up in
        // the comparison.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // Sorts without regard to case, which puts "Lead.txt" after "evil2.txt" in the expected
        // lists.
        names.sort (true);
        return names;
    }

    // The pack folder in the text is fixed to "Dark", so it fits only imports whose archive gives
    // that pack name.
    juce::String error_text (int code) const
    {
        return "Extraction went wrong when trying to unzip to: \n\n" + presets().getFullPathName() + "/Dark/"
               + "\n\nPlease check your pack file, maybe try to download it again. Please send us an email at "
                 "support@vexo-audio.example to get further help.\n\nError Code:"
               + juce::String (code);
    }
};

// The prefix is recognised in any case but removed only in its exact spelling, and it need not
// come first: "Mine VEXO Ostrel 15_PACK_Dark.zip" gives "Mine Dark". What is left becomes a folder
// name, so nothing, "." and ".." are refused, as they would lead to Presets or its parent.
TEST (PresetPackNames, ArchiveNamesGiveThePackOrAreRefused)
{
    struct Case
    {
        const char* file;
        const char* pack; // null: not a pack
    } cases[] = {
        { "VEXO Ostrel 15_PACK_Dark Bass.zip", "Dark Bass" },
        { "vexo ostrel 15_pack_Dark Bass.zip", "vexo ostrel 15_pack_Dark Bass" }, // passes, keeps its whole name
        { "Mine VEXO Ostrel 15_PACK_Dark.zip", "Mine Dark" },
        { "VEXO Ostrel 15_PACK_.zip", nullptr },                                   // the Presets folder itself
        { "VEXO Ostrel 15_PACK_..zip", nullptr },                                  // "."
        { "VEXO Ostrel 15_PACK_...zip", nullptr },                                 // "..": the product folder
        { "Other_PACK_Dark.zip", nullptr },
    };
    for (const auto& c : cases)
    {
        juce::String pack;
        // Only the name of the file counts; no such archive has to exist.
        const bool ok = PresetPack_name_from_archive (juce::File ("/tmp").getChildFile (c.file), pack);
        EXPECT_EQ (ok, c.pack != nullptr) << c.file;
        if (c.pack != nullptr)
        {
            EXPECT_EQ (pack, juce::String (c.pack)) << c.file;
        }
    }
}

// An entry is cut after its last slash or backslash, so no folder part can steer where it is
// written. The extension comes out as ".txt" in lower case, and an entry with no name in front of
// it, as in "folder/.txt", is skipped.
TEST (PresetPackNames, EntryNamesKeepOnlyTheirFileName)
{
    struct Case
    {
        const char* entry;
        const char* file; // "": skipped
    } cases[] = {
        { "Lead.txt", "Lead.txt" },           { "Dark Bass/Lead.txt", "Lead.txt" },
        { "Lead.TXT", "Lead.txt" },           { "__MACOSX/._Lead.txt", "" },
        { "__macosx/Lead.txt", "" },          { "._Lead.txt", "" },
        { "readme.pdf", "" },                 { "../../evil.txt", "evil.txt" },
        { "..\\..\\evil.txt", "evil.txt" },   { "/etc/abs.txt", "abs.txt" },
        { "C:\\Presets\\drive.txt", "drive.txt" }, { "folder/", "" },
        { "folder/.txt", "" },                { "..", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetPack_entry_file_name (c.entry), juce::String (c.file)) << c.entry;
}

TEST (PresetPackNames, TypedPackNamesAndClearedTags)
{
    // Characters that are not allowed are dropped, not replaced: "My/Pack" becomes "MyPack".
    // Blanks inside the name stay, those at its ends go.
    EXPECT_EQ (PresetPack_clean_typed_name ("Dark Bass!"), juce::String ("Dark Bass"));
    EXPECT_EQ (PresetPack_clean_typed_name ("  My/Pack (1) & 'co' $%#  "), juce::String ("MyPack (1) & 'co' $%#"));
    // Tab, line end, slash and the two non-ASCII characters all go, which leaves an empty name.
    // The UTF-8 pointer is needed because a plain literal is taken as ASCII.
    EXPECT_EQ (PresetPack_clean_typed_name (juce::CharPointer_UTF8 ("\t\n/\xc3\x84\xe2\x82\xac")), juce::String());
    EXPECT_EQ (PresetPack_clean_typed_name (",?;:+=*-()_\"&'$%#"), juce::String (",?;:+=*-()_\"&'$%#"));

    // The first character stays and "00" takes the place of the second and third, even where they
    // are absent: "A" gives "A00". A fourth character is kept and a fifth dropped, so "ABCDE"
    // gives "A00D". An empty tag stays empty.
    struct Case
    {
        const char* tag;
        const char* cleared;
    } tags[] = { { "A11", "A00" }, { "B10", "B00" }, { "C01", "C00" }, { "", "" }, { "A", "A00" }, { "ABCDE", "A00D" } };
    for (const auto& c : tags)
        EXPECT_EQ (PresetPack_cleared_tag (c.tag), juce::String (c.cleared)) << c.tag;
}

// The new tail is made of the pack, the file name of the destination and the cleared tag. The name
// in the old tail is thrown away: "Lead(B10)" in Pad.txt becomes "P/Pad(B00)".
TEST (PresetPackMove, RetagsTheTailMovesLastAndChangesNothingOnFailure)
{
    ostrel_test::ScopedTestHome home (true);
    const auto root = juce::File (juce::String (home.path()));
    const auto pack = root.getChildFile ("P");
    ASSERT_TRUE (pack.createDirectory());
    struct Case
    {
        const char* tail;
        const char* expected; // the new tail; null: refused
    } cases[] = {
        { "Pad (Soft)(A11)", "P/Pad(A00)" },      // the tag is the last "(...)"; the name is the file's
        { "Lead(B10)", "P/Pad(B00)" },
        { "Odd(A1)", "P/Pad(A00)" },
        { "NoTag", "P/Pad()" },
        { "Long(ABCDE)", "P/Pad(A00D)" },
    };
    for (const auto& c : cases)
    {
        const auto source = root.getChildFile ("Pad.txt");
        // Written anew for each case, because a successful move takes the source away.
        ASSERT_TRUE (source.replaceWithText (preset_with_tail (c.tail)));
        const auto destination = pack.getChildFile ("Pad.txt");
        ASSERT_TRUE (PresetPack_move_and_retag (source, destination, "P")) << c.tail;
        EXPECT_FALSE (source.exists()) << c.tail;
        EXPECT_EQ (destination.loadFileAsString(), preset_with_tail (c.expected)) << c.tail;
        // Frees the name, so the next case starts without a file at the destination.
        ASSERT_TRUE (destination.deleteFile());
    }

    // In place: only the tail changes.
    const auto in_place = pack.getChildFile ("Keep.txt");
    ASSERT_TRUE (in_place.replaceWithText (preset_with_tail ("Keep(A11)")));
    // Source and destination are the same file here, so the step that removes the source after a
    // move must be left out, or the preset would be lost.
    ASSERT_TRUE (PresetPack_move_and_retag (in_place, in_place, "P"));
    EXPECT_EQ (in_place.loadFileAsString(), preset_with_tail ("P/Keep(A00)"));

    // Refused: no ":END", no file, a folder; a source that cannot go takes its copy back.
    const auto no_end = root.getChildFile ("NoEnd.txt");
    ASSERT_TRUE (no_end.replaceWithText ("no end marker(A11)"));
    // The refusal must come before anything is changed: the source keeps its text and no partial
    // file appears in the pack.
    EXPECT_FALSE (PresetPack_move_and_retag (no_end, pack.getChildFile ("NoEnd.txt"), "P"));
    EXPECT_EQ (no_end.loadFileAsString(), juce::String ("no end marker(A11)"));
    EXPECT_FALSE (pack.getChildFile ("NoEnd.txt").exists());
    EXPECT_FALSE (PresetPack_move_and_retag (root.getChildFile ("Missing.txt"), pack.getChildFile ("M.txt"), "P"));
    EXPECT_FALSE (PresetPack_move_and_retag (pack, pack.getChildFile ("F.txt"), "P"));

    const auto locked = root.getChildFile ("Locked");
    const auto stuck = locked.getChildFile ("Stuck.txt");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_TRUE (stuck.replaceWithText (preset_with_tail ("Stuck(A11)")));
    // Deleting a file needs write permission on its folder. The preset can therefore be read and
    // copied, but its source cannot be removed, and the move has to delete the copy again.
    ASSERT_TRUE (locked.setReadOnly (true));
    if (! locked.getChildFile ("probe").create().wasOk()) // a root user writes anyway: nothing to see then
    {
        EXPECT_FALSE (PresetPack_move_and_retag (stuck, pack.getChildFile ("Stuck.txt"), "P"));
        EXPECT_TRUE (stuck.existsAsFile());
        EXPECT_FALSE (pack.getChildFile ("Stuck.txt").exists()) << "never listed twice";
    }
    // Gives the write permission back, so that the folder and its content can be deleted later.
    locked.setReadOnly (false);
}

TEST_F (PackFixture, ExportMovesTheFavouritesIntoThePackAndWritesTheArchive)
{
    // A tag that ends in 1 marks a favourite here: A11 and A01 are moved, while the two presets
    // with A10 are not.
    const auto lead = write_preset ("Lead 3", "Lead 3(A11)");
    // A favourite from another pack moves too and loses its old pack name: "MyPack/Bass" becomes
    // "Dark/Bass".
    const auto bass = write_preset ("MyPack/Bass", "MyPack/Bass(A01)");
    const auto keep = write_preset ("Keep", "Keep(A10)");
    const auto old = write_preset ("Dark/Lead 3", "Dark/Lead 3(A10)"); // already in the pack, not a favourite
    // Keeps everything up to and including the last ":END", to be compared with the start of the
    // rewritten file.
    const auto before = old.loadFileAsString().upToLastOccurrenceOf (":END", true, false);
    relist();

    // The exclamation mark is cleaned away, so the folder, the names and the archive all use
    // "Dark".
    export_as ("Dark!");
    ASSERT_EQ (desktop.text_requests.size(), 1u);
    EXPECT_EQ (desktop.text_requests[0].first, juce::String ("Set PACK Name..."));
    EXPECT_EQ (desktop.text_requests[0].second, juce::String ("PACK NAME"));
    EXPECT_TRUE (desktop.boxes.empty()) << "no box confirms a successful export";

    const auto dark = presets().getChildFile ("Dark");
    EXPECT_EQ (names_in (dark), juce::StringArray ({ "Bass.txt", "Lead 3 2.txt", "Lead 3.txt" }))
        << "a taken name gets the next free one: nothing is overwritten";
    EXPECT_FALSE (lead.exists());
    EXPECT_FALSE (bass.exists());
    EXPECT_TRUE (keep.loadFileAsString().endsWith (":ENDKeep(A10)"));
    EXPECT_TRUE (dark.getChildFile ("Bass.txt").loadFileAsString().endsWith (":ENDDark/Bass(A00)"));
    EXPECT_TRUE (dark.getChildFile ("Lead 3 2.txt").loadFileAsString().endsWith (":ENDDark/Lead 3 2(A00)"));
    // This preset did not move, but it belongs to the pack that is exported, so its tag is cleared
    // from A10 to A00 as well.
    EXPECT_TRUE (old.loadFileAsString().endsWith (":ENDDark/Lead 3(A00)"));
    EXPECT_TRUE (old.loadFileAsString().startsWith (before)) << "only the tail changes";

    // The list: no favourites left, the pack's presets under their new names.
    EXPECT_TRUE (bar().selector->section_members (KALB_SG_SELECTOR::kSectionFavourites).empty());
    // An index of 0 or more means that the entry was found; a negative one means that the list
    // does not have it.
    EXPECT_GE (bar().selector->find_entry ("Dark/Bass"), 0);
    EXPECT_GE (bar().selector->find_entry ("Dark/Lead 3 2"), 0);
    EXPECT_LT (bar().selector->find_entry ("MyPack/Bass"), 0);
    EXPECT_TRUE (cached (dark.getChildFile ("Bass.txt")));

    // No desktop folder in this home: the archive goes to the home folder.
    const auto archive = KALB_get_desktop_folder().getChildFile ("VEXO Ostrel 15_PACK_Dark.zip");
    ASSERT_TRUE (archive.existsAsFile());
    // The entries carry bare file names without a pack folder, since the import takes the pack
    // from the name of the archive.
    juce::ZipFile zip (archive);
    juce::StringArray stored;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        stored.add (zip.getEntry (i)->filename);
    stored.sort (false);
    // The whole pack goes into the archive, including the Lead 3 that was there before and was no
    // favourite.
    EXPECT_EQ (stored, juce::StringArray ({ "Bass.txt", "Lead 3 2.txt", "Lead 3.txt" }));
}

TEST_F (PackFixture, ExportRefusesEmptyNamesCancelsCleanlyAndStopsAtAFileItCannotRewrite)
{
    const auto lead = write_preset ("Lead", "Lead(A11)");
    relist();
    // Each of these is left empty once the characters that are not allowed and the outer blanks
    // are gone.
    for (const char* typed : { "", "  ", "///", "!!\t" })
    {
        // Emptied in each round, so the count of one below belongs to this name alone.
        desktop.boxes.clear();
        export_as (typed);
        ASSERT_EQ (desktop.boxes.size(), 1u) << typed;
        EXPECT_EQ (desktop.boxes[0].first, juce::String ("Pack Name too Short"));
        EXPECT_EQ (desktop.boxes[0].second, juce::String ("Pack Name is too short. Please enter at least 1 character."));
    }
    EXPECT_TRUE (lead.loadFileAsString().endsWith ("Lead(A11)")) << "no name: every preset stays as it was";

    // No answer is queued this time, which stands for a cancelled window. No folder may appear and
    // the favourite stays in its place.
    bar().handleCommandMessage (5117); // the window cancelled
    gui_test::deliver_messages();
    EXPECT_FALSE (presets().getChildFile ("Name Pack Here").exists());
    EXPECT_TRUE (lead.existsAsFile());

    // A favourite without ":END" cannot be re-tagged: the box names it and it stays untouched.
    const auto broken = presets().getChildFile ("Broken.txt");
    ASSERT_TRUE (broken.replaceWithText ("not a preset (A11)"));
    // Without ":END" the parser gives this file the rank F00, so the added record is no favourite
    // yet. The loop below therefore sets the rank by hand.
    bar().cache_manager->addNewPreset (broken);
    for (auto& info : bar().cache_manager->presets)
        if (info.path == broken.getFullPathName())
            info.rank = "A11"; // as a list written before the file went bad would hold it
    // relist() would not do here: it reads the files again and would lose the rank just set. The
    // selector is filled from the changed records instead.
    bar().selector->clear_selections();
    bar().refresh_preset_list (nullptr);
    desktop.boxes.clear();
    export_as ("Pack");
    // Looks at the last box and leaves open how many came before it.
    ASSERT_FALSE (desktop.boxes.empty());
    EXPECT_EQ (desktop.boxes.back().first, juce::String ("Export Favorite as Pack"));
    EXPECT_TRUE (desktop.boxes.back().second.contains ("Broken.txt"));
    EXPECT_EQ (broken.loadFileAsString(), juce::String ("not a preset (A11)"));
    EXPECT_FALSE (presets().getChildFile ("Pack/Broken.txt").exists());
}

TEST_F (PackFixture, ImportWritesEachPresetEntryIntoThePackFolderOnly)
{
    const auto existing = write_preset ("Dark Bass/Lead", "Dark Bass/Lead(A10)");
    // Of the eight entries three are skipped: the two Mac files and the PDF. The other five are
    // written under their bare file names, which gives the "5 presets" in the box.
    const auto archive = archive_file ("VEXO Ostrel 15_PACK_Dark Bass.zip",
                                       build_archive ({ { "Dark Bass/Lead.txt", preset_with_tail ("Dark Bass/Lead(A00)") },
                                                        { "__MACOSX/._Lead.txt", "mac" },
                                                        { "._Lead.txt", "mac" },
                                                        { "readme.pdf", "pdf" },
                                                        { "../../evil.txt", "up" },
                                                        { "..\\evil2.txt", "back" },
                                                        { "/abs.txt", "absolute" },
                                                        { "C:\\drive.txt", "drive" } }));
    bar().import_PRESET_Pack (archive.getFullPathName());
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Dark Bass PACK added !"));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("5 presets added to VEXO Ostrel 15."));
    const auto folder = presets().getChildFile ("Dark Bass");
    EXPECT_EQ (names_in (folder), juce::StringArray ({ "abs.txt", "drive.txt", "evil.txt", "evil2.txt", "Lead.txt" }));
    EXPECT_TRUE (existing.loadFileAsString().endsWith ("Dark Bass/Lead(A00)")) << "an imported preset replaces its old file";
    // These are places the entries would have reached had their paths been followed:
    // "../../evil.txt" from Presets/Dark Bass leads to the parent of Presets.
    for (auto outside : { presets().getChildFile ("evil.txt"), presets().getParentDirectory().getChildFile ("evil.txt"),
                          juce::File ("/abs.txt"), presets().getChildFile ("evil2.txt") })
        EXPECT_FALSE (outside.exists()) << outside.getFullPathName();
    // The import also updates the cache and the selector, with no relist() in between.
    EXPECT_TRUE (cached (existing));
    EXPECT_GE (bar().selector->find_entry ("Dark Bass/Lead"), 0);
}

TEST_F (PackFixture, BadArchivesGiveTheirErrorAndWriteNothing)
{
    const auto good = build_archive ({ { "A.txt", preset_with_tail ("A(A00)") }, { "B.txt", preset_with_tail ("B(A00)") } });
    std::vector<ArchiveEntry> many;
    // Runs up to and including the limit, so there is one entry too many. None of them is a
    // preset, so the limit counts all entries of the archive.
    for (int i = 0; i <= kPresetPackMaxEntries; ++i)
        many.push_back ({ "n" + juce::String (i) + ".pdf", "" });
    // One byte over the limit for a preset. Equal characters compress to very little, so the size
    // that matters is that of the unpacked text, not that of the archive.
    const juce::String zeros = juce::String::repeatedString ("0", (int) kPresetTextMaxFileBytes + 1);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int error;
    };
    // The expected codes are 1 for an archive that cannot be read or has no preset, 4 for an entry
    // that is empty or too large, 5 for a name too long for a file, and 6 for too many entries.
    std::vector<Case> cases;
    cases.push_back ({ "not a ZIP", juce::MemoryBlock ("PK not really", 13), 1 });
    cases.push_back ({ "no preset entry", build_archive ({ { "readme.pdf", "x" } }), 1 });
    // A ZIP keeps its directory at the end, closed by a record of at least 22 bytes. Even the cut
    // of 10 bytes damages that record, so no entry can be found.
    for (size_t cut : { (size_t) 30, good.getSize() / 2, good.getSize() - 10 })
        cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), cut), 1 });
    cases.push_back ({ "empty entry", build_archive ({ { "Empty.txt", "" } }), 4 });
    cases.push_back ({ "entry over the preset limit", build_archive ({ { "Bomb.txt", zeros } }), 4 });
    // 300 characters and ".txt" make 304 bytes, more than the 255 that common file systems allow
    // for one name.
    cases.push_back ({ "name over 255 bytes", build_archive ({ { juce::String::repeatedString ("n", 300) + ".txt", "x" } }), 5 });
    cases.push_back ({ "over 10,000 entries", build_archive (many, 0), 6 });

    const auto dark = presets().getChildFile ("Dark");
    for (auto& c : cases)
    {
        desktop.boxes.clear();
        // Taken before each import, so that a record added by a failed one would show.
        const auto before = bar().cache_manager->presets.size();
        bar().import_PRESET_Pack (archive_file ("VEXO Ostrel 15_PACK_Dark.zip", c.bytes).getFullPathName());
        ASSERT_EQ (desktop.boxes.size(), 1u) << c.what;
        EXPECT_EQ (desktop.boxes[0].first, juce::String ("Something went wrong when extracting.")) << c.what;
        EXPECT_EQ (desktop.boxes[0].second, error_text (c.error)) << c.what;
        EXPECT_FALSE (dark.exists()) << c.what << ": the pack folder is made only for an entry it gets";
        EXPECT_EQ (bar().cache_manager->presets.size(), before) << c.what;
    }

    // Pack names that are no folder of their own.
    for (const char* name : { "VEXO Ostrel 15_PACK_.zip", "VEXO Ostrel 15_PACK_...zip", "Dark.zip" })
    {
        desktop.boxes.clear();
        // The archive itself is a good one, so the refusal can come from the name alone.
        bar().import_PRESET_Pack (archive_file (name, good).getFullPathName());
        ASSERT_EQ (desktop.boxes.size(), 1u) << name;
        EXPECT_EQ (desktop.boxes[0].first, juce::String ("Not a Preset PACK")) << name;
        EXPECT_EQ (desktop.boxes[0].second,
                   juce::String ("This file is not a Preset PACK. \n\nPlease choose another file.\n\n\nNote : file name "
                                 "should start with \n\"VEXO Ostrel 15_PACK_\"."));
    }
    // An empty pack name would have put A.txt straight into Presets, and ".." would have put it
    // into the parent folder.
    EXPECT_FALSE (presets().getChildFile ("A.txt").exists());
    EXPECT_FALSE (presets().getParentDirectory().getChildFile ("A.txt").exists());

    // A failing entry after good ones: those stay, the stored preset of that name is kept.
    const auto kept = write_preset ("Dark/Empty", "Dark/Empty(A10)");
    desktop.boxes.clear();
    // The entries are written one after another and nothing is rolled back: A.txt stays although
    // the next entry ends the import with code 4.
    bar().import_PRESET_Pack (
        archive_file ("VEXO Ostrel 15_PACK_Dark.zip",
                      build_archive ({ { "A.txt", preset_with_tail ("A(A00)") }, { "Empty.txt", "" } }))
            .getFullPathName());
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].second, error_text (4));
    EXPECT_TRUE (dark.getChildFile ("A.txt").existsAsFile());
    // The old preset must not be emptied or replaced before its new text has been accepted.
    EXPECT_TRUE (kept.loadFileAsString().endsWith ("Dark/Empty(A10)"));
}

TEST_F (PackFixture, ExportedArchiveImportsIntoASecondHome)
{
    write_preset ("Warm", "Warm(A11)");
    relist();
    export_as ("Travel");
    const auto archive = KALB_get_desktop_folder().getChildFile ("VEXO Ostrel 15_PACK_Travel.zip");
    ASSERT_TRUE (archive.existsAsFile());
    // The pack goes; the archive brings it back.
    ASSERT_TRUE (presets().getChildFile ("Travel").deleteRecursively());
    // Brings the list in line with the deleted folder, so that finding the entry at the end proves
    // the import and not a left-over record.
    relist();
    bar().import_PRESET_Pack (archive.getFullPathName());
    // The export shows no box when it succeeds, so this one comes from the import.
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Travel PACK added !"));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("1 presets added to VEXO Ostrel 15."));
    // The tag was cleared from A11 to A00 during the export, and the import keeps the tail as the
    // archive holds it.
    EXPECT_TRUE (presets().getChildFile ("Travel/Warm.txt").loadFileAsString().endsWith (":ENDTravel/Warm(A00)"));
    EXPECT_GE (bar().selector->find_entry ("Travel/Warm"), 0);
}
TEST_F (PackFixture, ImportMenuItemOpensLoadPacksAndImportsTheChosenPack)
{
    const auto archive = archive_file ("VEXO Ostrel 15_PACK_Dark Bass.zip",
                                       build_archive ({ { "Lead.txt", preset_with_tail ("Dark Bass/Lead(A00)") },
                                                        { "Pad.txt", preset_with_tail ("Dark Bass/Pad(A00)") } }));
    write_preset ("Alpha", "Alpha(A10)");
    write_preset ("Zeta", "Zeta(A10)");
    relist();
    // The packs sort between Alpha and Zeta, so the import moves Zeta to another index. A
    // selection remembered by number alone would then name a different preset.
    bar().selector->set_current_selection_from_preset_name ("Zeta");
    // "Options > Import Pack(s) Manually..." in the selector's menu, then the pack in the chooser.
    desktop.menu_answers = { 20000003 };
    // Both answers are queued before the menu opens, since the chooser follows from the menu
    // choice while the messages are delivered.
    desktop.chooser_answers.push_back ({ archive });
    bar().selector->show_preset_menu();
    gui_test::deliver_messages();
    ASSERT_EQ (desktop.chooser_titles.size(), 1u) << "the menu item reaches the main window's chooser";
    EXPECT_EQ (desktop.chooser_titles[0], juce::String ("Load Packs"));
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Dark Bass PACK added !"));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("2 presets added to VEXO Ostrel 15."));
    EXPECT_TRUE (presets().getChildFile ("Dark Bass/Pad.txt").existsAsFile());
    EXPECT_GE (bar().selector->find_entry ("Dark Bass/Lead"), 0);
    EXPECT_GE (bar().selector->find_entry ("Dark Bass/Pad"), 0);
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("Zeta"))
        << "the bar names the preset it named before, wherever the new ones went in the list";

    // The sound designers' page item opens the page.
    desktop.menu_answers = { 20000001 };
    bar().selector->show_preset_menu();
    gui_test::deliver_messages();
    EXPECT_EQ (desktop.urls, std::vector<juce::String> ({ "https://vexo-audio.example/sound-design" }));
}

TEST_F (PackFixture, AfterAnExportTheBarNamesTheShownPresetWhereItIsNow)
{
    write_preset ("Beta", "Beta(A10)");
    write_preset ("Gamma", "Gamma(A11)");
    write_preset ("Zeta", "Zeta(A10)");
    // Each row gives the favourite to export, the preset shown in the bar before, and the name the
    // bar must show afterwards.
    struct Case { const char* favourite; const char* shown; const char* named_after; };
    const Case cases[] = {
        { "Alpha", "Alpha", "Dark/Alpha" }, // the shown favourite moves into the pack
        { "Aaron", "Zeta", "Zeta" },        // it stays, though a favourite before it left the list
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.favourite);
        // Written anew in each round, because the export moves the file away. The second round
        // exports into the Dark folder that the first one made.
        write_preset (c.favourite, juce::String (c.favourite) + "(A11)");
        relist();
        // Set after relist(), which clears the selections of the bar.
        bar().selector->set_current_selection_from_preset_name (c.shown);
        export_as ("Dark");
        ASSERT_TRUE (presets().getChildFile ("Dark").getChildFile (juce::String (c.favourite) + ".txt").existsAsFile());
        // The bar has to follow the preset itself: Alpha is found again as "Dark/Alpha", while
        // Zeta keeps its name.
        EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String (c.named_after));
    }
}
} // namespace preset_pack_test

/*
 * Drops real files on the editor and checks what is left on disk, which drag hints the panel
 * shows, which boxes appear and which commands are posted. Some tests ask the recognisers or the
 * copy and install functions directly; the rest go through the drag callbacks, ending in
 * filesDropped. The fixture's fake desktop holds the shift key and the list of boxes shown, and
 * the bar's selector decides where a preset is copied to. Boxes add up within a test unless it
 * clears them, so the expected counts depend on the order of the drops.
 */
#include "FailingWrites.h"
#include "GuiTestSupport.h"

#include "gui/KALB_DROPPED_FILES.h"
#include "files/DataFolders.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace gui_test;

namespace
{
// Files are made for real because the recognisers look at the disk as well as at the name. Each
// maker's output stream closes when the maker returns, so the caller gets a file that is complete.
struct DropFixture : public EditorFixture
{
    // Gives the path only. The makers create the folder; a test that puts something here before
    // calling a maker has to create it itself.
    juce::File desk() { return juce::File (home.path()).getChildFile ("Desk"); }

    // The path comes from the program's own lookup, not from a literal, so the tests follow the
    // folder if its place changes.
    juce::File updates()
    {
        juce::String path, unused;
        _get_path_VEXO_CURRENT_PLUGIN_Updates (path, unused);
        return juce::File (path);
    }

    juce::File presets()
    {
        juce::String path, unused;
        _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
        return juce::File (path);
    }

    juce::File make_file (const juce::String& name, const juce::String& content)
    {
        desk().createDirectory();
        // Written in place: a temporary sibling of a 255-byte name would have too long a name.
        auto f = desk().getChildFile (name);
        // JUCE's FileOutputStream appends to an existing file, so a leftover of the same name
        // would stay in front of the new text.
        f.deleteFile();
        juce::FileOutputStream out (f);
        // No UTF-16, no byte order mark and no line-ending conversion: the file holds exactly the
        // UTF-8 bytes of the content, and an empty content gives an empty file.
        EXPECT_TRUE (out.openedOk() && out.writeText (content, false, false, nullptr));
        return f;
    }

    // Starts with the editor's own device name, which is what makes a text count as a preset of
    // this device when shift is up.
    juce::String preset_text (const juce::String& tail = "ABCD:END") const
    {
        return juce::String (editor->get_device_name()) + "_PRESET:" + tail;
    }

    /// A ZIP of (name, content) entries made with JUCE's builder.
    juce::File make_zip (const juce::String& file_name, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        desk().createDirectory();
        juce::ZipFile::Builder builder;
        // Each stream keeps its own copy of the text and belongs to the builder, which reads it
        // when the archive is written. Entries keep the order given here; the tests that patch the
        // second header rely on that.
        for (const auto& [name, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true), 9,
                              name, juce::Time::getCurrentTime());
        auto f = desk().getChildFile (file_name);
        // Needed for the same reason as in make_file: an archive appended to an older one would
        // not be the archive asked for.
        f.deleteFile();
        juce::FileOutputStream out (f);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return f;
    }

    // Lists files and folders at every depth by relative path, so a stray empty folder or a hidden
    // temporary file shows up too. Sorting makes two listings comparable whatever order the disk
    // returns: Skins/a.txt alone gives "Skins", "Skins/a.txt".
    juce::StringArray listing (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }
};

// The drag callbacks take full paths as strings. The file need not exist, which one test uses on
// purpose.
juce::StringArray one (const juce::File& f)
{
    return juce::StringArray (f.getFullPathName());
}

// The same path twice: a file that would be accepted alone is refused here because of the count
// and nothing else.
juce::StringArray two (const juce::File& f)
{
    juce::StringArray files (f.getFullPathName());
    files.add (f.getFullPathName());
    return files;
}
} // namespace

// Pins the number's range at both ends: 101 and 199 are taken, 100 and 200 give -1. A letter after
// the digits is tolerated ("199b" gives 199), but another case in the prefix, the marker or the
// extension is not.
TEST_F (DropFixture, UpdateNamesAreRecognisedByPrefixNumberAndExtension)
{
    struct Case { const char* name; int expected; };
    const Case cases[] = { { "VEXO Ostrel 15_UPDATE_123.zip", 123 }, { "VEXO Ostrel 15_UPDATE_101.zip", 101 },
                           { "VEXO Ostrel 15_UPDATE_199b.zip", 199 }, { "VEXO Ostrel 15_UPDATE_100.zip", -1 },
                           { "VEXO Ostrel 15_UPDATE_200.zip", -1 }, { "VEXO Ostrel 15_UPDATE_123.ZIP", -1 },
                           { "vexo ostrel 15_UPDATE_123.zip", -1 }, { "VEXO Ostrel 15_update_123.zip", -1 } };
    // The files hold just "x", so recognition cannot depend on a valid archive; that is found out
    // at the drop.
    for (const auto& c : cases)
        EXPECT_EQ (editor->is_VEXO_Update (one (make_file (c.name, "x"))), c.expected) << c.name;
    EXPECT_EQ (editor->is_VEXO_Update ({}), -1);
    auto a = make_file ("VEXO Ostrel 15_UPDATE_123.zip", "x");
    EXPECT_EQ (editor->is_VEXO_Update (two (a)), -1);
    // The name alone would give 150; the result is -1 because no such file was made.
    EXPECT_EQ (editor->is_VEXO_Update (one (desk().getChildFile ("VEXO Ostrel 15_UPDATE_150.zip"))), -1) << "missing";
}

// The pack name is what stands between "_PACK_" and the last ".zip", so "x.zip.zip" gives "x.zip".
// In "_PACK_...zip" that leaves "..", which would name the parent folder and is turned into an
// empty result, as is a name with a backslash.
TEST_F (DropFixture, PackNamesAreTakenUpToTheLastZip)
{
    struct Case { const char* name; const char* pack; };
    const Case cases[] = { { "VEXO Ostrel 15_PACK_Ambient.zip", "Ambient" }, { "VEXO Ostrel 15_PACK_A.zip", "A" },
                           { "VEXO Ostrel 15_PACK_x.zip.zip", "x.zip" }, { "VEXO Ostrel 15_PACK_...zip", "" },
                           { "VEXO Ostrel 15_PACK_...zip", "" }, { "VEXO Ostrel 15_PACK_a\\b.zip", "" },
                           { "VEXO Ostrel 15_PACK_Ambient.ZIP", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (editor->is_VEXO_Preset_Pack (one (make_file (c.name, "x"))), c.pack) << c.name;
    // The recogniser returns "A" for this file, yet the drag is refused: a non-empty result is not
    // enough for a hit.
    EXPECT_FALSE (editor->isInterestedInFileDrag (one (make_file ("VEXO Ostrel 15_PACK_A.zip", "x"))))
        << "a one-character name is no hit";
    EXPECT_EQ (editor->is_VEXO_Preset_Pack (one (make_file ("VEXO Ostrel 15_PACK_...zip", "x"))), "");
}

// With shift up the text has to contain the device name; the marker after it may be in lower case
// or absent. The extension has to be ".txt" in lower case, and the file name without it becomes
// the preset name.
TEST_F (DropFixture, PresetsNeedTheDeviceNameOrShift)
{
    const auto own = make_file ("Warm Pad.txt", preset_text());
    const auto lower_marker = make_file ("Lower.txt", juce::String (editor->get_device_name()) + "_preset:xyz");
    const auto foreign = make_file ("Other.txt", "Another Synth_PRESET:ABCD:END");
    const auto upper_ext = make_file ("Warm Pad.TXT", preset_text());
    const auto only_name = make_file ("Bare.txt", editor->get_device_name());
    EXPECT_EQ (editor->is_VEXO_Preset (one (own)), "Warm Pad");
    EXPECT_EQ (editor->is_VEXO_Preset (one (lower_marker)), "Lower");
    EXPECT_EQ (editor->is_VEXO_Preset (one (only_name)), "Bare");
    EXPECT_EQ (editor->is_VEXO_Preset (one (foreign)), "");
    EXPECT_EQ (editor->is_VEXO_Preset (one (upper_ext)), "");
    // Only the shift key changes between the refusal of the foreign text above and its acceptance
    // here.
    desktop.shift = true;
    EXPECT_EQ (editor->is_VEXO_Preset (one (foreign)), "Other");
    desktop.shift = false;
    EXPECT_FALSE (editor->isInterestedInFileDrag (two (own)));
    EXPECT_FALSE (editor->isInterestedInFileDrag (one (desk())));
}

// Opening a FIFO for reading waits until someone writes to it, so code that reads before checking
// the kind of file would hang this test instead of failing it.
TEST_F (DropFixture, FifosAndFoldersAreRefusedWithoutBlocking)
{
    desk().createDirectory();
    const auto fifo = desk().getChildFile ("Pipe.txt");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // Shift waives the device name, so the refusal has to come from the kind of file.
    desktop.shift = true;
    EXPECT_FALSE (editor->isInterestedInFileDrag (one (fifo)));
    // A folder with a perfectly good pack name, so the name cannot be the reason for the refusal.
    const auto folder = desk().getChildFile ("VEXO Ostrel 15_PACK_Folder.zip");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (editor->isInterestedInFileDrag (one (folder)));
}

TEST_F (DropFixture, MidiGroovesAreAcceptedAndDoNothing)
{
    const auto groove = make_file ("Beat.mid", "MThd");
    EXPECT_TRUE (editor->isInterestedInFileDrag (one (groove)));
    editor->fileDragEnter (one (groove), 0, 0);
    EXPECT_EQ (panel().UPDATE_DROP_VERSION, -1);
    EXPECT_FALSE (panel().PRESET_DROP_SHOWN);
    editor->filesDropped (one (groove), 0, 0);
    Records r;
    r.list = gather_posts();
    // A preset drop posts 1010 with the path of its file; none here shows that the groove was not
    // handled as a preset.
    EXPECT_TRUE (r.with_code (1010).empty());
    EXPECT_TRUE (desktop.boxes.empty());
}

TEST_F (DropFixture, DragIndicationIsSetOnEnterAndClearedOnExit)
{
    const auto update = make_file ("VEXO Ostrel 15_UPDATE_123.zip", "x");
    editor->fileDragEnter (one (update), 0, 0);
    EXPECT_EQ (panel().UPDATE_DROP_VERSION, 123);
    editor->fileDragExit (one (update));
    EXPECT_EQ (panel().UPDATE_DROP_VERSION, -1);
    const auto pack = make_file ("VEXO Ostrel 15_PACK_Ambient.zip", "x");
    editor->fileDragEnter (one (pack), 0, 0);
    EXPECT_TRUE (panel().PACK_DROP_SHOWN);
    EXPECT_EQ (panel().PACK_DROP_NAME, "Ambient");
    // No fileDragExit comes before this drop, so filesDropped itself has to clear the indication.
    editor->filesDropped (one (pack), 0, 0);
    EXPECT_FALSE (panel().PACK_DROP_SHOWN);
    EXPECT_EQ (panel().PACK_DROP_NAME, "");
    // The drop reached the import: that file is no archive, so it says so (and writes nothing).
    ASSERT_FALSE (desktop.boxes.empty());
    EXPECT_EQ (desktop.boxes.back().first, juce::String ("Something went wrong when extracting."));
    EXPECT_TRUE (desktop.boxes.back().second.contains ("/Presets/Ambient/"));
    // A failed import must not leave even an empty pack folder behind.
    EXPECT_FALSE (presets().getChildFile ("Ambient").exists());
    const auto preset = make_file ("Warm Pad.txt", preset_text());
    editor->fileDragEnter (one (preset), 0, 0);
    EXPECT_TRUE (panel().PRESET_DROP_SHOWN);
    EXPECT_EQ (panel().PRESET_DROP_NAME, "Warm Pad");
}

TEST_F (DropFixture, PresetIsCopiedIntoTheShownPackLoadedAndSelected)
{
    // Both fields together send the copy to Presets/Ambient. Tests that leave the selector alone
    // expect the preset in Presets itself.
    bar().selector->section_name = "Ambient";
    bar().selector->section_is_pack = true;
    ASSERT_TRUE (presets().getChildFile ("Ambient").createDirectory());
    const auto source = make_file ("Warm Pad.txt", preset_text());
    editor->filesDropped (one (source), 0, 0);
    const auto destination = presets().getChildFile ("Ambient").getChildFile ("Warm Pad.txt");
    EXPECT_EQ (destination.loadFileAsString(), preset_text());
    Records r;
    r.list = gather_posts();
    ASSERT_EQ (r.with_code (1010).size(), 1u);
    ASSERT_EQ (r.with_code (1020).size(), 1u);
    EXPECT_STREQ (r.with_code (1010)[0]->text, destination.getFullPathName().toRawUTF8());
    EXPECT_STREQ (r.with_code (1020)[0]->text, "Warm Pad");
    // The filtered records are the same pointers as in the full list, so their positions give the
    // order of posting: the path has to go out before the name.
    EXPECT_LT (std::find (r.list.begin(), r.list.end(), r.with_code (1010)[0]),
               std::find (r.list.begin(), r.list.end(), r.with_code (1020)[0]));
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), "Ambient/Warm Pad");
    ASSERT_GE (bar().cache_manager->presets.size(), 1);
    EXPECT_TRUE (std::any_of (bar().cache_manager->presets.begin(), bar().cache_manager->presets.end(),
                              [&] (const PresetInfo& i) { return i.path == destination.getFullPathName(); }))
        << "the dropped preset is in the cache";
    EXPECT_TRUE (desktop.boxes.empty());
    EXPECT_TRUE (presets().getChildFile ("Ambient").findChildFiles (juce::File::findFiles, true, ".*").isEmpty())
        << "no temporary file is left";

    // Dropped again from its destination: loaded without copying.
    editor->filesDropped (one (destination), 0, 0);
    // The count of 1 below relies on the first gather_posts having taken the first drop's posts
    // out.
    Records again;
    again.list = gather_posts();
    EXPECT_EQ (again.with_code (1010).size(), 1u);
    EXPECT_EQ (destination.loadFileAsString(), preset_text());
}

// The two paths differ as text but lead to one file. A copy that compared only the paths could
// delete or empty the destination before reading it, and the preset would be lost.
TEST_F (DropFixture, PresetDroppedThroughALinkToItsDestinationIsKept)
{
    const auto destination = presets().getChildFile ("Warm Pad.txt");
    ASSERT_TRUE (destination.replaceWithText (preset_text()));
    desk().createDirectory();
    const auto link = desk().getChildFile ("Warm Pad.txt");
    ASSERT_EQ (::symlink (destination.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    editor->filesDropped (one (link), 0, 0);
    EXPECT_EQ (destination.loadFileAsString(), preset_text()) << "the preset survives a drop onto itself";
    Records r;
    r.list = gather_posts();
    EXPECT_EQ (r.with_code (1010).size(), 1u);
    EXPECT_TRUE (desktop.boxes.empty());
}

TEST_F (DropFixture, FailedOrRefusedCopiesKeepTheOldPresetAndShowTheBox)
{
    // A name with no room for the temporary copy beside it makes the copy fail.
    const auto name = juce::String::repeatedString ("w", 245) + ".txt";
    // The name has 249 bytes, valid under the usual limit of 255 but with only 6 to spare for
    // anything added to it.
    const auto destination = presets().getChildFile (name);
    {
        juce::FileOutputStream out (destination); // in place: no sibling could be made
        ASSERT_TRUE (out.openedOk() && out.writeText ("old", false, false, nullptr));
    }
    const auto source = make_file (name, preset_text());
    editor->filesDropped (one (source), 0, 0);
    EXPECT_EQ (destination.loadFileAsString(), "old");
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, "Could not copy & load Preset");
    EXPECT_EQ (desktop.boxes[0].second, "Could not copy & load Preset.");
    Records r;
    r.list = gather_posts();
    EXPECT_TRUE (r.with_code (1010).empty());

    // A destination path over 511 bytes is refused, never cut.
    bar().selector->section_name = juce::String::repeatedString ("p", 250);
    bar().selector->section_is_pack = true;
    ASSERT_TRUE (presets().getChildFile (bar().selector->section_name).createDirectory());
    // Folder and file name are each valid alone, at 250 and 255 bytes. With the slash between them
    // they make 506, and "/Presets/" in front already brings the path to 515.
    const auto long_source = make_file (juce::String::repeatedString ("n", 251) + ".txt", preset_text());
    editor->filesDropped (one (long_source), 0, 0);
    EXPECT_EQ (desktop.boxes.size(), 2u);
}

// Calls the copy and the install directly. Old and new contents differ, so a replaced, emptied or
// half-written file would show.
TEST_F (DropFixture, CopiesAndUpdatesOnAFullDiskKeepTheOldFiles)
{
    const auto destination = presets().getChildFile ("Warm Pad.txt");
    ASSERT_TRUE (destination.replaceWithText ("old preset"));
    const auto source = make_file ("Warm Pad.txt", preset_text());
    const auto installed = updates().getChildFile ("Skins/a.txt");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (installed.replaceWithText ("old skin"));
    // Built before the failing section, because making the archive writes to disk too.
    const auto package = make_zip ("VEXO Ostrel 15_UPDATE_150.zip", { { "Skins/a.txt", "new skin" } });

    // The two outcomes travel back as one number: 1 for a failed copy, 2 for a failed install.
    // Only 3 means that both were reported; a 1 or 2 tells which one was.
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] {
                   return (KALB_copy_preset_file (source, destination) == KALB_COPY_RESULT::failed ? 1 : 0)
                          + (KALB_install_update_package (package, updates()) == KALB_UPDATE_RESULT::failed ? 2 : 0);
               }),
               3)
        << "both failures are reported";
    EXPECT_EQ (destination.loadFileAsString(), "old preset");
    EXPECT_EQ (installed.loadFileAsString(), "old skin");
    EXPECT_TRUE (presets().findChildFiles (juce::File::findFiles, true, ".*").isEmpty()) << "no temporary file is left";
    EXPECT_EQ (listing (updates()), juce::StringArray ({ "Skins", "Skins/a.txt" }));

    // Where the disk takes them, the same copy and install replace the files.
    EXPECT_EQ (KALB_copy_preset_file (source, destination), KALB_COPY_RESULT::copied);
    EXPECT_EQ (destination.loadFileAsString(), preset_text());
    EXPECT_EQ (KALB_install_update_package (package, updates()), KALB_UPDATE_RESULT::installed);
    EXPECT_EQ (installed.loadFileAsString(), "new skin");
}

TEST_F (DropFixture, LargeFilesDroppedWithShiftAreRefused)
{
    desk().createDirectory();
    const auto big = desk().getChildFile ("Huge.txt");
    {
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
    }
    // 2^31 is one more than a signed 32-bit integer holds, so a size narrowed to int would turn
    // negative and pass an upper limit.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 2ll * 1024 * 1024 * 1024), 0); // sparse 2 GB
    // The file is all zeros and has no device name in it. Shift takes that reason away, leaving
    // the size as the one to refuse it.
    desktop.shift = true;
    editor->filesDropped (one (big), 0, 0);
    EXPECT_FALSE (presets().getChildFile ("Huge.txt").exists());
    EXPECT_EQ (desktop.boxes.size(), 1u);
}

// Entries keep their folders below Updates. A read-me named after the package is shown in the box,
// followed by the reload request, and does not stay in the folder.
TEST_F (DropFixture, ValidUpdateInstallsAndShowsItsReadMe)
{
    const auto package = make_zip ("VEXO Ostrel 15_UPDATE_123.zip",
                                   { { "Skins/a.txt", "alpha" }, { "b.bin", "beta" },
                                     { "VEXO Ostrel 15_UPDATE_123_ReadMe.txt", "New knobs." } });
    editor->filesDropped (one (package), 0, 0);
    EXPECT_EQ (updates().getChildFile ("Skins/a.txt").loadFileAsString(), "alpha");
    EXPECT_EQ (updates().getChildFile ("b.bin").loadFileAsString(), "beta");
    EXPECT_FALSE (updates().getChildFile ("VEXO Ostrel 15_UPDATE_123_ReadMe.txt").exists()) << "the read-me is removed";
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, "New update Successfully installed");
    EXPECT_EQ (desktop.boxes[0].second, "New knobs.\n\nPlease save and reload your project to apply changes.\n\n");

    const auto plain = make_zip ("VEXO Ostrel 15_UPDATE_124.zip", { { "c.txt", "gamma" } });
    editor->filesDropped (one (plain), 0, 0);
    ASSERT_EQ (desktop.boxes.size(), 2u);
    // Without a read-me the whole text is empty, the reload request included.
    EXPECT_EQ (desktop.boxes[1].second, "");
}

TEST_F (DropFixture, BadUpdatePackagesWriteNothing)
{
    std::vector<juce::File> bad;
    bad.push_back (make_file ("VEXO Ostrel 15_UPDATE_130.zip", "just some text"));
    bad.push_back (make_file ("VEXO Ostrel 15_UPDATE_131.zip", ""));
    {
        // An archive ends with a 22-byte end record. Cutting 30 bytes removes it and the last 8
        // bytes of the directory before it, while the entry's data stays whole.
        const auto good = make_zip ("whole.zip", { { "x.txt", juce::String::repeatedString ("data ", 2000) } });
        juce::MemoryBlock bytes;
        good.loadFileAsData (bytes);
        const auto cut = desk().getChildFile ("VEXO Ostrel 15_UPDATE_132.zip");
        cut.replaceWithData (bytes.getData(), bytes.getSize() - 30);
        bad.push_back (cut);
    }
    // In this and the next two archives a good entry comes first: an installer that checked each
    // entry only as it unpacked it would leave ok.txt behind, and the listing would show it.
    bad.push_back (make_zip ("VEXO Ostrel 15_UPDATE_133.zip", { { "ok.txt", "fine" }, { "../x", "escape" } }));
    bad.push_back (make_zip ("VEXO Ostrel 15_UPDATE_134.zip", { { "ok.txt", "fine" }, { "/tmp/x", "absolute" } }));
    // On this platform a backslash is an ordinary character in a file name, but the package is
    // still expected to be refused.
    bad.push_back (make_zip ("VEXO Ostrel 15_UPDATE_135.zip", { { "ok.txt", "fine" }, { "a\\..\\..\\x", "back" } }));

    // Entries whose stated size is patched: one longer than its data, one stated as 300 MB.
    const auto patch_sizes = [this] (const juce::String& name, juce::uint32 stated)
    {
        auto f = make_zip (name, { { "ok.txt", "fine" }, { "patched.txt", "0123456789" } });
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        // Central directory headers (PK\1\2) carry the uncompressed size at offset 24.
        int found = 0;
        // The count goes up only when all four signature bytes match, so 2 is the header of the
        // second entry, patched.txt. The bound of 46 is the fixed part of such a header and keeps
        // the write at offset 24 inside the data.
        for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
            if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2 && ++found == 2)
                std::memcpy (data + i + 24, &stated, 4);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    // The entry really holds 10 bytes, so 4 and 11 miss its size on either side.
    bad.push_back (patch_sizes ("VEXO Ostrel 15_UPDATE_136.zip", 4));
    bad.push_back (patch_sizes ("VEXO Ostrel 15_UPDATE_137.zip", 11));
    bad.push_back (patch_sizes ("VEXO Ostrel 15_UPDATE_138.zip", 300u * 1024u * 1024u));

    const auto before = listing (updates());
    for (size_t k = 0; k < bad.size(); ++k)
    {
        // Cleared for each package, so that the single box expected below belongs to this drop.
        desktop.boxes.clear();
        editor->filesDropped (one (bad[k]), 0, 0);
        EXPECT_EQ (listing (updates()), before) << bad[k].getFileName();
        ASSERT_EQ (desktop.boxes.size(), 1u) << bad[k].getFileName();
        EXPECT_EQ (desktop.boxes[0].first, "Couldn't Install update");
    }
    // Another program may own a /tmp/x, so only one with this entry's text counts as an escape.
    EXPECT_FALSE (juce::File ("/tmp/x").exists() && juce::File ("/tmp/x").loadFileAsString() == "absolute");
    // This is where "../x" would land: beside Updates, outside what the listing covers.
    EXPECT_FALSE (updates().getParentDirectory().getChildFile ("x").exists());
}

TEST_F (DropFixture, SymbolicLinkEntriesAndLinkedFoldersAreRefused)
{
    // A ZIP with one entry marked as a link (Unix mode bits in the external attributes).
    auto f = make_zip ("VEXO Ostrel 15_UPDATE_140.zip", { { "ok.txt", "fine" }, { "link", "/etc/passwd" } });
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    int found = 0;
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2 && ++found == 2)
        {
            data[i + 5] = 3; // made by Unix
            // Octal 0120000 marks a symbolic link and 0777 its permissions. ZIP keeps the Unix
            // mode in the upper 16 bits of the field at offset 38; the cast comes first because
            // the shifted value does not fit a signed int.
            const juce::uint32 attributes = (juce::uint32) 0120777 << 16;
            std::memcpy (data + i + 38, &attributes, 4);
        }
    f.replaceWithData (bytes.getData(), bytes.getSize());
    const auto before = listing (updates());
    editor->filesDropped (one (f), 0, 0);
    EXPECT_EQ (listing (updates()), before);
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, "Couldn't Install update");

    // A link inside Updates that points outside is never written through.
    const auto outside = juce::File (home.path()).getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    // With this link in place, writing Updates/Skins/a.txt would really create outside/a.txt,
    // although the entry's name has nothing wrong with it.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), updates().getChildFile ("Skins").getFullPathName().toRawUTF8()), 0);
    const auto through = make_zip ("VEXO Ostrel 15_UPDATE_141.zip", { { "Skins/a.txt", "alpha" } });
    editor->filesDropped (one (through), 0, 0);
    EXPECT_FALSE (outside.getChildFile ("a.txt").exists());
    EXPECT_EQ (desktop.boxes.size(), 2u);
}

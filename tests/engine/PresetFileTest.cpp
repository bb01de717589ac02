/*
 * Saves a small tree of generators as preset files and loads them back, then checks the bytes on
 * disk, the path buffer, the posted codes and the generator values. Saving mostly goes through
 * preset_test::save, whose 512-byte buffer comes back with the path as the save left it. Loading
 * is judged by take_posts, which returns the codes posted since the last take, and by the values
 * of the knobs. Tests that touch the disk make a ScopedTestHome before they ask for a path, so the
 * folders they list hold what the test wrote. Damaged inputs are put together by the helpers at
 * the top, without a save.
 */
#include "FailingWrites.h"
#include "FileAccessCounter.h"
#include "PresetTestSupport.h"

#include "TestHome.h"
#include "engine/chain/PresetText.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>

using preset_test::Knob;
using preset_test::Tree;

namespace
{
// Joins the device name that Tree sets with the archive marker. Tests also use its length, 14 + 8
// = 22 characters, as the position where the Base64 text begins.
const std::string kHeader = "VEXO Ostrel 15_PRESET:";

/// Three generators with values, grid settings and shapes that differ from a new tree's.
std::vector<Knob> add_knobs (Tree& t)
{
    // The arguments are level, generator, preset index and mode. The preset indexes 3, 7 and 10
    // become the elements PR4, PR8 and PR11 in the file, one higher each.
    auto lfo = t.add (1, 0, 3, 1);
    auto follow = t.add (1, 1, 7, 0);
    auto seq = t.add (2, 0, 10, 2);
    // The order is relied on by index: the tests take k[0] for the shapes, k[1] for a plain value
    // that is stored, and k[2] for a value that is not.
    return { lfo, follow, seq };
}

// Needs the vector from add_knobs, with its three entries in that order.
void shape_the_knobs (std::vector<Knob>& k)
{
    // Emptied first so that exactly the two shapes pushed below are there; the reload test counts
    // them.
    k[0].node->clear_SG_LFO_SHAPE();
    // The x values are multiples of 1/64 and the y values multiples of 1e-5, so they sit on the
    // stored grids and rounding cannot alter them between a save and a reload.
    k[0].node->SG_LFO_SHAPE.push_back (
        preset_test::make_shape ({ { 0, 0.25f, 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 1, 0.125f, 0.875f, 1, 0 } }, 0.5f, 2.0f));
    k[0].node->SG_LFO_SHAPE.push_back (preset_test::make_shape ({ { 0, 1, 0.5f, 0.5f, 1, 0 } }));
    k[0].node->data->SG_GRID_X = 8;
    k[1].node->data->SG_GUI_POS_CURRENT_IN = 0.375f;
    k[2].node->data->SG_GUI_POS_CURRENT_IN = 0.8f; // not written: SEQ
}

/// Every file below `folder`, as paths relative to it.
std::set<std::string> files_below (const juce::File& folder)
{
    // A set makes the comparison independent of the order in which the folder is walked.
    std::set<std::string> names;
    // Folders are listed as well as files, so a folder made by mistake shows up: saving "New
    // Pack/Bass.txt" gives both "New Pack" and "New Pack/Bass.txt".
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true,
                                                "*"))
        names.insert (f.getRelativePathFrom (folder).toStdString());
    // Hidden files too: a left-over temporary file must show.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, ".*"))
        names.insert (f.getRelativePathFrom (folder).toStdString());
    return names;
}

/// The archive bytes of a preset text (between "_PRESET:" and ":END").
juce::MemoryBlock archive_of (const std::string& text)
{
    // The 8 is the length of "_PRESET:". The marker has to be in the text, otherwise the position
    // computed here means nothing.
    const auto start = text.find ("_PRESET:") + 8;
    // Base64 has no colon, so the first ":END" after the start closes the archive, even when the
    // preset's name further on contains colons.
    const auto end = text.find (":END", start);
    juce::MemoryOutputStream out;
    // A decoding failure is recorded but does not stop the helper; the caller still gets whatever
    // was decoded.
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text.substr (start, end - start).c_str()));
    return out.getMemoryBlock();
}

// Builds the preset text in memory. The defaults describe an ordinary preset; a test overrides
// them to show which parts a load does not depend on.
std::string text_of_preset (const juce::XmlElement& preset, const char* device = "VEXO Ostrel 15",
                            const char* entry = "Bass.xml", const char* tail = "Bass")
{
    return PresetText_build (device, preset_test::binary_of (preset), entry, tail, true, false).toStdString();
}

/// A preset element (short keys) whose element `name` sets the value `pa` (x 100000).
std::unique_ptr<juce::XmlElement> preset_with (const char* tag, const char* name, int pa)
{
    // The root's tag comes from the caller, so the same helper also makes documents that must be
    // turned down for their root.
    auto preset = std::make_unique<juce::XmlElement> (tag);
    auto* data = preset->createNewChildElement ("Preset_Data");
    data->setAttribute ("SHO", "1");
    // Values are stored as whole numbers: 10000 is read back as 0.1 and 30000 as 0.3.
    data->createNewChildElement (name)->setAttribute ("PA", pa);
    return preset;
}

/// JUCE's binary XML form of a text: "VC2!", the length, the text and a zero byte.
juce::MemoryBlock binary_xml_text (const std::string& text)
{
    juce::MemoryOutputStream out;
    // writeInt puts the low byte first, so the bytes on disk are 56 43 32 21 in hex, which read
    // "VC2!".
    out.writeInt (0x21324356);
    // The length includes the closing zero byte: for "<PRESET/>" with its 9 characters, 10 is
    // written.
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/// Elements nested `depth` levels deep under "PRESET".
std::string nested_text (int depth)
{
    // PRESET itself is level one, so the loops start at 1: a depth of 256 gives 255 nested "a"
    // elements inside it.
    std::string text = "<PRESET>";
    // The attribute value contains "/>" on purpose. A level counter that ignored quotes would take
    // each element for a self-closed one and never see the nesting.
    for (int i = 1; i < depth; ++i)
        text += "<a x=\"/>\">";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</PRESET>";
}

// Wraps any bytes as the archive of a well-formed preset text, so that a failure can only come
// from the archive or its entry.
std::string text_of_archive (const juce::MemoryBlock& zip)
{
    return kHeader + juce::Base64::toBase64 (zip.getData(), zip.getSize()).toStdString() + ":ENDBass(A10)";
}
} // namespace

// ---------------------------------------------------------------- saving


// What a load that applied an element posts: the values published to the host and the panel.
const std::vector<int> kLoaded { 523 };

// Walks through one saved file from the outside in: header and tail, Base64 text, ZIP header, the
// single entry, and the XML inside it.
TEST (PresetFile, SaveWritesOneLineWithArchiveTailAndTag)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    // The folder text is given apart from the path, and the tail shows it only when it is given:
    // "Pack/" leads to ":ENDPack/Bass".
    struct Case
    {
        const char* relative;
        const char* folder;
        bool firstFlag, favourite;
        const char* tail;
        const char* entry;
    };
    // The two digits in the tag are firstFlag and favourite: true and false give (A10), false and
    // true give (A01). The four cases cover the four combinations.
    const Case cases[] = {
        { "Bass.txt", nullptr, true, false, ":ENDBass(A10)", "Bass.xml" },
        { "Pack/Bass.txt", "Pack/", true, true, ":ENDPack/Bass(A11)", "Bass.xml" },
        { "INIT.txt", nullptr, false, false, ":ENDINIT(A00)", "INIT.xml" },
        { "Lead 3.txt", nullptr, false, true, ":ENDLead 3(A01)", "Lead 3.xml" },
    };
    for (const auto& c : cases)
    {
        Tree t;
        auto k = add_knobs (t);
        shape_the_knobs (k);
        const auto path = preset_test::presets_folder() + c.relative;
        const auto buffer = preset_test::save (t.root, path, c.firstFlag, c.folder, c.favourite);
        // The save turns the ending in the caller's buffer into ".xml" although the file on disk
        // is the ".txt" one. The local path is untouched, because the helper copies it into its
        // own buffer.
        EXPECT_EQ (buffer, path.replace (".txt", ".xml").toStdString()) << c.relative;

        const auto text = preset_test::file_bytes (juce::File (path));
        ASSERT_FALSE (text.empty()) << c.relative;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with the header.
        EXPECT_EQ (text.rfind (kHeader, 0), 0u) << c.relative;
        const std::string tail (c.tail);
        // Must hold before the next line: with a shorter text the unsigned subtraction would wrap
        // round and substr would throw.
        ASSERT_GE (text.size(), tail.size());
        EXPECT_EQ (text.substr (text.size() - tail.size()), tail) << c.relative;
        EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos) << c.relative;

        // Standard Base64, padded to whole groups of four.
        const auto archiveText = text.substr (kHeader.size(), text.find (':', kHeader.size()) - kHeader.size());
        EXPECT_EQ (archiveText.size() % 4, 0u);
        EXPECT_EQ (archiveText.find_first_not_of (
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                   std::string::npos);

        // One deflated entry named after the preset, holding the binary preset XML.
        const auto zipBytes = archive_of (text);
        const auto* z = static_cast<const uint8_t*> (zipBytes.getData());
        // The fixed part of a ZIP local file header takes 30 bytes, so this also guarantees that
        // the bytes indexed below exist.
        ASSERT_GT (zipBytes.getSize(), 30u);
        // The length 4 is passed explicitly for both strings, so exactly the four signature bytes
        // are compared.
        EXPECT_EQ (std::string ((const char*) z, 4), std::string ("PK\x03\x04", 4));
        // The method is a 16-bit number at offset 8 of the header, low byte first; 8 stands for
        // deflate and 0 would mean stored.
        EXPECT_EQ (z[8] | (z[9] << 8), 8) << "compression method deflate";
        // With false the stream reads straight from zipBytes without a copy, so zipBytes has to
        // outlive both the stream and the ZipFile on it.
        juce::MemoryInputStream zipStream (zipBytes, false);
        juce::ZipFile zip (zipStream);
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_EQ (zip.getEntry (0)->filename, juce::String (c.entry));
        const auto age = juce::Time::getCurrentTime() - zip.getEntry (0)->fileTime;
        // More than a day off in either direction will do. A timestamp taken from the clock would
        // go into the archive and could make two saves of the same state differ, which the resave
        // test forbids.
        EXPECT_GT (std::abs (age.inDays()), 1.0) << "the entry time is not the save time";
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
        juce::MemoryBlock xmlBytes;
        entry->readIntoMemoryBlock (xmlBytes);
        EXPECT_EQ (std::string ((const char*) xmlBytes.getData(), 4), "VC2!");
        auto xml = juce::AudioProcessor::getXmlFromBinary (xmlBytes.getData(), (int) xmlBytes.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PRESET");
        // Preset_Data has to be the first child of the root, not just one of its children.
        auto* data = xml->getFirstChildElement();
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->getTagName(), "Preset_Data");
        EXPECT_EQ (data->getNumAttributes(), 1); // "SHO" only
        // One element for each knob of add_knobs, numbered one above its preset index. The SEQ
        // knob has its element too, although its value is left out.
        EXPECT_NE (data->getChildByName ("PR4"), nullptr);
        EXPECT_NE (data->getChildByName ("PR8"), nullptr);
        EXPECT_NE (data->getChildByName ("PR11"), nullptr);
    }
}

// Goes round the full circle: save the source, load into a second tree with the same generators
// but none of the shapes and values, then save both trees and compare the bytes.
TEST (PresetFile, SavedPresetReloadsAndResavesToTheSameBytes)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    const auto path = preset_test::presets_folder() + "Pack/Bass.txt";
    Tree source;
    auto s = add_knobs (source);
    shape_the_knobs (s);
    preset_test::save (source.root, path, true, "Pack/");
    const auto first = preset_test::file_bytes (juce::File (path));
    ASSERT_FALSE (first.empty());

    Tree target;
    auto r = add_knobs (target);
    // Both start away from what the file could supply, so the checks can tell a field that is kept
    // from one that is reset.
    target.root.preset_name = "Before";
    target.root.preset_favourite = true;
    target.root.Load_VEXO_Preset (path.toRawUTF8(), nullptr);
    EXPECT_EQ (target.take_posts(), kLoaded) << "a load ends by publishing the values (523)";
    EXPECT_EQ (target.root.preset_name, "Before"); // the callers name the preset
    EXPECT_FALSE (target.root.preset_favourite);   // a preset file carries no favourite flag
    // Stops the test here if the shapes are missing, because the next line indexes the first of
    // them.
    ASSERT_EQ (r[0].node->SG_LFO_SHAPE.size(), 2u);
    EXPECT_EQ (r[0].node->SG_LFO_SHAPE[0]->segments.size(), 2u);
    EXPECT_EQ (r[0].node->data->SG_GRID_X, 8);
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.375f);
    EXPECT_FLOAT_EQ (r[2].node->data->SG_GUI_POS_CURRENT_IN, 0.0f); // no "PA" for SEQ reads as 0

    // The same state saved again, by the same tree or by the loaded one, gives the same bytes.
    preset_test::save (source.root, path, true, "Pack/");
    EXPECT_EQ (preset_test::file_bytes (juce::File (path)), first);
    // The trees still differ in the SEQ value, 0.8 in the source and 0 in the target. Equal bytes
    // therefore also prove that this value does not reach the file.
    preset_test::save (target.root, path, true, "Pack/");
    EXPECT_EQ (preset_test::file_bytes (juce::File (path)), first);
}

// The old content is shorter than a preset and lacks the header, so finding the header at position
// 0 shows that the file was replaced and not appended to.
TEST (PresetFile, SaveReplacesTheOldFileAndLeavesNothingElse)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    const juce::File presets (preset_test::presets_folder());
    const juce::File target = presets.getChildFile ("Bass.txt");
    preset_test::write_bytes (target, "old preset text that must be replaced");
    Tree t;
    add_knobs (t);
    preset_test::save (t.root, target.getFullPathName());
    EXPECT_EQ (preset_test::file_bytes (target).rfind (kHeader, 0), 0u);
    // The exact set matters: files_below also lists hidden files, so a temporary one left beside
    // the target would fail this.
    EXPECT_EQ (files_below (presets), std::set<std::string> ({ "Bass.txt" }));
}

TEST (PresetFile, FailedSaveKeepsWhatStandsAtTheTarget)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    const juce::File presets (preset_test::presets_folder());
    // A folder named like the preset, with a file in it: the save cannot replace it.
    const juce::File target = presets.getChildFile ("Bass.txt");
    // The folder must not be empty, since the file inside is what could be lost if the save
    // cleared the target out of its way.
    target.createDirectory();
    preset_test::write_bytes (target.getChildFile ("keep.txt"), "kept");
    Tree t;
    add_knobs (t);
    preset_test::save (t.root, target.getFullPathName());
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (preset_test::file_bytes (target.getChildFile ("keep.txt")), "kept");
    EXPECT_EQ (files_below (presets), std::set<std::string> ({ "Bass.txt", "Bass.txt/keep.txt" }));

    // The replace step on its own: an existing file survives a target it cannot write.
    const juce::File missingFolder = presets.getChildFile ("missing/Bass.txt");
    // The parent folder does not exist. The replace step reports failure and does not create the
    // folder; making folders is left to the save, and only when a folder text is given.
    EXPECT_FALSE (PresetText_replace_file (missingFolder, "x", 1));
    EXPECT_FALSE (missingFolder.exists());
}

TEST (PresetFile, ShortWriteLeavesTheOldFileWhole)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File target = juce::File (juce::String (home.path())).getChildFile ("Old.txt");
    ASSERT_TRUE (target.replaceWithText ("old bytes"));
    // A file-size limit (root is bound by it too): the write stops after 16 bytes and reports no error.
    struct rlimit saved {};
    // The old limit must be known before anything is changed, because it is what gets restored
    // below.
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call fail instead, and the
    // code under test gets to see that.
    auto* previous = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again without special rights.
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &tiny), 0);
    const std::string text (200, 'x');
    // The result is kept and checked only after the limit is back. While 16 bytes is the limit,
    // any file the process writes is bound by it, the test's own report included.
    const bool replaced = PresetText_replace_file (target, text.data(), text.size());
    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previous);
    EXPECT_FALSE (replaced);
    EXPECT_EQ (target.loadFileAsString(), juce::String ("old bytes"));
    // Without the flag that ignores hidden files the count includes them, so 1 means Old.txt and
    // nothing else.
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file is left behind";
}

// Puts each way of writing through the same two runs: first where writes fail, which must keep the
// old bytes, then normally, which must replace them. The second run shows that the failure came
// from the disk and not from the arguments.
TEST (PresetFile, EveryWayOfWritingKeepsTheOldFileWhenWritesFail)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File folder = juce::File (juce::String (home.path())).getChildFile ("Written");
    const juce::File target = folder.getChildFile ("Old.txt");
    const juce::File source = juce::File (juce::String (home.path())).getChildFile ("Source.txt");
    ASSERT_TRUE (source.replaceWithText ("the copy's bytes"));
    Tree t;
    add_knobs (t);
    const std::string large (100000, 'x'); // past the stream's buffer: written in the write call itself

    // Each callable returns true only for a completed write, and runs twice, so it must not use up
    // anything it captures.
    struct Case
    {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        { "bytes", [&] { return PresetText_replace_file (target, "new", 3); } },
        { "text", [&] { return PresetText_replace_file (target, juce::String ("new text")); } },
        { "stream", [&] { return PresetText_replace_file (target, [] (juce::OutputStream& out)
                                                          { return out.writeText ("new", false, false, nullptr); }); } },
        { "large stream", [&] { return PresetText_replace_file (target, [&] (juce::OutputStream& out)
                                                                { return out.write (large.data(), large.size()); }); } },
        { "copy", [&] { return PresetText_copy_file (source, target, 1000); } },
        { "preset save", [&] {
              // The buffer is filled afresh on each call because the save rewrites its ending; a
              // reused one would start the second run with the ".xml" name.
              char buffer[512] = {};
              target.getFullPathName().copyToUTF8 (buffer, sizeof (buffer));
              // No folder text is given, so the save relies on the folder that the loop below has
              // just made.
              return t.root.Save_VEXO_Preset (buffer, true, nullptr, false);
          } },
    };
    for (const auto& c : cases)
    {
        // Starting from an empty folder keeps the leftovers of one case from being blamed on the
        // next.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        preset_test::write_bytes (target, "old bytes");
        // The outcome travels as a number: 0 means that the write returned false.
        EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] { return c.write() ? 1 : 0; }), 0)
            << c.what << ": the failure is reported";
        EXPECT_EQ (preset_test::file_bytes (target), "old bytes") << c.what;
        EXPECT_EQ (files_below (folder), std::set<std::string> ({ "Old.txt" })) << c.what << ": no temporary file is left";
        // The same write where the disk takes it replaces the file.
        EXPECT_TRUE (c.write()) << c.what;
        // Only a change is asked for, as the six ways write different contents.
        EXPECT_NE (preset_test::file_bytes (target), "old bytes") << c.what;
        EXPECT_EQ (files_below (folder), std::set<std::string> ({ "Old.txt" })) << c.what;
    }
}

// The replacement is first written to a sibling with a longer name, so a target name may be valid
// for the file system and still be refused.
TEST (PresetFile, NamesLeaveRoomForTheTemporarySibling)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File folder (juce::String (home.path()));
    // Tries the last name length that works and the first that does not.
    for (int length : { kSafeFileMaxNameBytes, kSafeFileMaxNameBytes + 1 })
    {
        // The 4 makes room for ".txt", so the whole name is exactly `length` bytes long.
        const auto target = folder.getChildFile (juce::String::repeatedString ("n", length - 4) + ".txt");
        preset_test::write_bytes (target, "old");
        // Shows that the file system itself accepts the name; the refusal below can then only come
        // from the limit of the replace step.
        ASSERT_TRUE (target.existsAsFile()) << length;
        EXPECT_EQ (PresetText_replace_file (target, juce::String ("new")), length <= kSafeFileMaxNameBytes) << length;
        EXPECT_EQ (preset_test::file_bytes (target), length <= kSafeFileMaxNameBytes ? "new" : "old") << length;
    }
}

TEST (PresetFile, OnlyTheFileExtensionIsSwapped)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    // Tells apart the name given, the name of the file written and the name left in the buffer,
    // which need not agree: "Old.xml" writes Old.txt and leaves "Old.xml".
    struct Case
    {
        const char* relative;
        const char* folder;
        const char* written; // the file that holds the preset afterwards
        const char* buffer;  // what the path buffer holds afterwards
    };
    const Case cases[] = {
        { "Pack.txt/Bass.txt", "Pack.txt/", "Pack.txt/Bass.txt", "Pack.txt/Bass.xml" },
        { "My.txt.Folder/Lead.txt", "My.txt.Folder/", "My.txt.Folder/Lead.txt", "My.txt.Folder/Lead.xml" },
        { "Plain", nullptr, "Plain", "Plain" },         // no extension: the preset path itself
        { "Old.xml", nullptr, "Old.txt", "Old.xml" },   // the buffer's ".xml" turns back into ".txt"
    };
    for (const auto& c : cases)
    {
        Tree t;
        add_knobs (t);
        const auto folder = preset_test::presets_folder();
        const auto buffer = preset_test::save (t.root, folder + c.relative, true, c.folder);
        EXPECT_EQ (buffer, (folder + c.buffer).toStdString()) << c.relative;
        // Reading the preset at the expected place also shows that a ".txt" inside a folder name
        // was left alone, as otherwise the file would be elsewhere.
        EXPECT_EQ (preset_test::file_bytes (juce::File (folder + c.written)).rfind (kHeader, 0), 0u) << c.relative;
    }
    EXPECT_EQ (PresetText_swap_extension ("a.txt/b.TXT", ".txt", ".xml"), "a.txt/b.TXT"); // exact case
    // The path ends with a separator, so there is no file name whose ending could be swapped, and
    // the folder's own ".txt" stays.
    EXPECT_EQ (PresetText_swap_extension ("a.txt/", ".txt", ".xml"), "a.txt/");
}

TEST (PresetFile, NamesThatWouldLeaveThePresetsFolderWriteNothing)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    struct Case
    {
        const char* relative;
        const char* folder;
    };
    // The path and the folder text are tested separately: "Bass.txt" with "../" has a harmless
    // path and must still be refused for its folder text.
    const Case cases[] = {
        { "../Evil.txt", nullptr },        { "Pack/../../Evil.txt", "Pack/" }, { "Bass.txt", "../" },
        { "Bass.txt", "/etc/" },           { "Bass.txt", "a\\b/" },            { "Bass.txt", "C:/" },
        { "Bass.txt", "Pack/../../x/" },   { "Ba\\ss.txt", nullptr },          { "./Bass.txt", nullptr },
        { "Bass.txt", "~/" },
    };
    const juce::File homeFolder (home.path());
    preset_test::presets_folder(); // made before the snapshot
    // The snapshot covers the whole home and not just the Presets folder, so a file that landed
    // one level up would be noticed.
    const auto before = files_below (homeFolder);
    for (const auto& c : cases)
    {
        Tree t;
        add_knobs (t);
        const auto path = preset_test::presets_folder() + c.relative;
        const auto buffer = preset_test::save (t.root, path, true, c.folder);
        // A refused save leaves the buffer as it was, ending included, whereas a successful one
        // turns ".txt" into ".xml".
        EXPECT_EQ (buffer, path.toStdString()) << c.relative << " " << (c.folder ? c.folder : "");
        EXPECT_EQ (files_below (homeFolder), before) << c.relative << " " << (c.folder ? c.folder : "");
    }
    // Folder texts that stay inside.
    for (const char* ok : { "Pack/", "LOAM AUDIO Bass/", "Live: Set/", "a..b/", "" })
        EXPECT_TRUE (PresetText_is_safe_folder_text (ok)) << ok;
}

TEST (PresetFile, PathFillingTheWholeBufferIsSavedUnderItsOwnName)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    // A path of exactly 511 bytes: the longest the 512-byte buffer holds.
    const auto presets = preset_test::presets_folder();
    juce::String relative;
    // The 13 is "deep/" (5) plus "Bass.txt" (8), so the loop stops while the file name still fits.
    // Many short folders are used because a single name of that length would exceed what file
    // systems allow.
    while (presets.getNumBytesAsUTF8() + relative.getNumBytesAsUTF8() + 13 < 511)
        relative << "deep/";
    // Fills the rest byte by byte up to 503. If the folders end at 500, three "x" are added and
    // 503 + 8 gives 511; the file is then called xxxBass.txt.
    while (presets.getNumBytesAsUTF8() + relative.getNumBytesAsUTF8() + 8 < 511)
        relative << "x";
    relative << "Bass.txt";
    const auto path = presets + relative;
    // getNumBytesAsUTF8 leaves out the closing zero, which takes the last of the 512 bytes.
    ASSERT_EQ (path.getNumBytesAsUTF8(), 511u);
    Tree t;
    add_knobs (t);
    // The folder text is needed here, since without one the save would not create the missing
    // folders.
    const auto buffer = preset_test::save (t.root, path, true, "deep/");
    EXPECT_EQ (buffer, path.dropLastCharacters (4).toStdString() + ".xml");
    EXPECT_EQ (preset_test::file_bytes (juce::File (path)).rfind (kHeader, 0), 0u);
}

TEST (PresetFile, FolderIsCreatedOnlyWhenGiven)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    Tree t;
    add_knobs (t);
    const auto presets = preset_test::presets_folder();
    preset_test::save (t.root, presets + "New Pack/Bass.txt", true, "New Pack/");
    EXPECT_TRUE (juce::File (presets + "New Pack/Bass.txt").existsAsFile());
    // Without a folder text the missing parent is not made, so nothing can be written there.
    preset_test::save (t.root, presets + "Other/Bass.txt", true, nullptr);
    EXPECT_FALSE (juce::File (presets + "Other").exists());

    // A null path does nothing.
    t.root.Save_VEXO_Preset (nullptr, true, "New Pack/", false);
    // Covers the last two calls together: neither "Other" nor anything from the null path may be
    // in the list.
    EXPECT_EQ (files_below (juce::File (presets)), std::set<std::string> ({ "New Pack", "New Pack/Bass.txt" }));
}

// ---------------------------------------------------------------- loading

TEST (PresetLoad, EachFailureHasItsOwnCodeAndChangesNothing)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    // Both elements would set the same knob to 0.1. They differ only in the root's tag, which
    // isolates the check of the root.
    const auto preset = preset_with ("PRESET", "PR4", 10000);
    const auto foreign = preset_with ("STATE", "PR4", 10000);
    const auto valid = text_of_preset (*preset);
    const auto validArchive = valid.substr (kHeader.size(), valid.find (':', kHeader.size()) - kHeader.size());
    // One byte over the entry limit. Filled with zeros it deflates to very little, so the file
    // stays small and the limit on the unpacked entry is the one that applies.
    juce::MemoryBlock oversized (kPresetTextMaxEntryBytes + 1, true);

    struct Case
    {
        const char* label;
        std::string text;
        int code;
    };
    // Each case breaks one stage. "ENDENDENDEND" has 12 characters, so it gets past the length
    // check that gives 535 for nine, and fails for want of a marker with 528, the code also used
    // for bytes that are no ZIP.
    const Case cases[] = {
        { "no archive marker", "ENDENDENDEND", 528 },
        { "no end after the archive", kHeader + validArchive, 526 },
        { "other word after the archive", kHeader + validArchive + ":FINBass(A10)", 526 },
        { "end in lower case", kHeader + validArchive + ":endBass(A10)", 526 },
        { "not Base64", kHeader + "@@@@:ENDBass(A10)", 527 },
        { "Base64 cut short", kHeader + "QUJDRA:ENDBass(A10)", 527 },
        { "misplaced padding", kHeader + "Q===:ENDBass(A10)", 527 },
        { "empty archive", kHeader + ":ENDBass(A10)", 528 },
        { "not a ZIP", kHeader + juce::Base64::toBase64 ("no zip in here at all").toStdString() + ":ENDBass(A10)", 528 },
        { "empty entry", text_of_archive (preset_test::zip_of ("Bass.xml", juce::MemoryBlock(), 0)), 531 },
        { "entry over the limit", text_of_archive (preset_test::zip_of ("Bass.xml", oversized)), 531 },
        { "plain XML entry", text_of_archive (preset_test::zip_of ("Bass.xml", juce::MemoryBlock ("<PRESET/>", 9))), 532 },
        { "foreign root", text_of_preset (*foreign), 533 },
        { "nesting too deep", text_of_archive (preset_test::zip_of ("Bass.xml", binary_xml_text (nested_text (200000)))), 532 },
        { "nine characters", "123456789", 535 },
        { "empty file", "", 535 },
    };
    const juce::File file (preset_test::presets_folder() + "Case.txt");
    for (const auto& c : cases)
    {
        Tree t;
        // Preset index 3 answers to PR4, the element that the valid and the foreign preset carry,
        // so a wrongly applied file would reach this knob.
        auto k = t.add (1, 0, 3);
        // Differs from the 0.1 in the presets, so an applied value cannot pass for an untouched
        // one.
        k.node->data->SG_GUI_POS_CURRENT_IN = 0.9f;
        preset_test::write_bytes (file, c.text);
        // Counting covers the load alone; writing the file above must not add to the number of
        // opens.
        ostrel_test::start_counting_file_access();
        t.root.Load_VEXO_Preset (file.getFullPathName().toRawUTF8(), nullptr);
        const auto counted = ostrel_test::stop_counting_file_access_detail();
        // A foreign root is still followed by the publishing step of every applied element.
        EXPECT_EQ (t.take_posts(), c.code == 533 ? std::vector<int> ({ 523, 533 }) : std::vector<int> ({ c.code })) << c.label;
        // Has to follow take_posts, which updates this flag while it goes through the posts.
        EXPECT_TRUE (t.ids_all_unset) << c.label;
        EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, 0.9f) << c.label;
        // Only a file that reads as too short is tried again, which makes 1 + 10 = 11 opens. The
        // number is not checked for the other codes.
        if (c.code == 535)
        {
            EXPECT_EQ (counted.opens, 11) << c.label << ": read, then read again ten times";
        }
    }

    // The same text as a good file loads.
    Tree t;
    auto k = t.add (1, 0, 3);
    // The control for the table above: the text from which its archive was cut does load, so those
    // failures come from what was changed.
    preset_test::write_bytes (file, valid);
    t.root.Load_VEXO_Preset (file.getFullPathName().toRawUTF8(), nullptr);
    EXPECT_EQ (t.take_posts(), kLoaded) << "a load ends by publishing the values (523)";
    EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, 0.1f);
}

TEST (PresetLoad, PathsThatNameNoFileGive534)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    const auto presets = preset_test::presets_folder();
    juce::File (presets + "Folder.txt").createDirectory();
    // Kept in named strings because the list below holds bare pointers into them.
    const std::string missing = (presets + "Missing.txt").toStdString();
    const std::string folder = (presets + "Folder.txt").toStdString();
    // The cast gives all the elements the type const char*; a plain nullptr would keep the list's
    // type from being deduced.
    for (const char* path : { (const char*) nullptr, "", missing.c_str(), folder.c_str() })
    {
        Tree t;
        t.root.Load_VEXO_Preset (path, nullptr);
        EXPECT_EQ (t.take_posts(), std::vector<int> ({ 534 })) << (path ? path : "null");
    }
}

TEST (PresetLoad, FileOverTheSizeLimitIsRefusedUnread)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    const juce::File file (preset_test::presets_folder() + "Huge.txt");
    preset_test::write_bytes (file, kHeader);
    // resize_file extends the file with zero bytes, which spares the test from building a text of
    // that size.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (uintmax_t) kPresetTextMaxFileBytes + 1);
    Tree t;
    t.root.Load_VEXO_Preset (file.getFullPathName().toRawUTF8(), nullptr);
    EXPECT_EQ (t.take_posts(), std::vector<int> ({ 535 }));

    // Exactly at the limit the file is read (and fails later, on its content).
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (uintmax_t) kPresetTextMaxFileBytes);
    t.root.Load_VEXO_Preset (file.getFullPathName().toRawUTF8(), nullptr);
    // The header is there but only zeros follow, so the missing ":END" is reported. Code 526
    // instead of 535 proves that the content was read this time.
    EXPECT_EQ (t.take_posts(), std::vector<int> ({ 526 }));
}

TEST (PresetLoad, ColonsInFolderNameAndDeviceStillLoad)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    Tree source;
    auto s = add_knobs (source);
    shape_the_knobs (s);
    // Colons stand both in the folder and in the name, so the tail contains more of them after the
    // ":END" that closes the archive.
    const auto path = preset_test::presets_folder() + "Live: Set/Bass: Sub.txt";
    preset_test::save (source.root, path, true, "Live: Set/");
    const auto text = preset_test::file_bytes (juce::File (path));
    const std::string tail = ":ENDLive: Set/Bass: Sub(A10)";
    ASSERT_GT (text.size(), tail.size());
    EXPECT_EQ (text.substr (text.size() - tail.size()), tail);

    Tree target;
    auto r = add_knobs (target);
    target.root.Load_VEXO_Preset (path.toRawUTF8(), nullptr);
    EXPECT_EQ (target.take_posts(), kLoaded) << "a load ends by publishing the values (523)";
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.375f);

    // Another device name (with a colon) and an entry named otherwise load the same way.
    const auto preset = preset_with ("PRESET", "PR8", 20000);
    const juce::File other (preset_test::presets_folder() + "Other.txt");
    preset_test::write_bytes (other, text_of_preset (*preset, "Other: Device", "Something Else.xml", "Other"));
    target.root.Load_VEXO_Preset (other.getFullPathName().toRawUTF8(), nullptr);
    EXPECT_EQ (target.take_posts(), kLoaded) << "a load ends by publishing the values (523)";
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.2f);
}

TEST (PresetLoad, GivenElementIsAppliedWhenItIsAPreset)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    struct Case
    {
        const char* tag;
        bool applied;
        std::vector<int> posts;
    };
    // The root's tag is compared without regard to case. With a foreign root 523 is still posted,
    // followed by 533.
    const Case cases[] = { { "PRESET", true, { 523 } }, { "preset", true, { 523 } }, { "STATE", false, { 523, 533 } } };
    for (const auto& c : cases)
    {
        Tree t;
        auto k = t.add (1, 0, 3);
        // Made anew for each case, because the load takes ownership of the element.
        auto xml = preset_with (c.tag, "PR4", 30000);
        // The path is not used when an element is given.
        EXPECT_EQ (t.root.Load_VEXO_Preset ("/no/such/file.txt", std::move (xml)), nullptr);
        EXPECT_EQ (t.take_posts(), c.posts) << c.tag;
        EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, c.applied ? 0.3f : 0.0f) << c.tag;
    }

    // A "PRESET" without children changes no generator.
    Tree t;
    auto k = t.add (1, 0, 3);
    k.node->data->SG_GUI_POS_CURRENT_IN = 0.9f;
    // Both ways in are covered here: the path is null, but no 534 follows since an element is
    // given.
    t.root.Load_VEXO_Preset (nullptr, std::make_unique<juce::XmlElement> ("PRESET"));
    EXPECT_EQ (t.take_posts(), kLoaded) << "a load ends by publishing the values (523)";
    EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, 0.9f);
}

// Loads the same file twice into one tree, first with the lock mode on and then off, so the lock
// alone explains the different results.
TEST (PresetLoad, ValueLocksApplyToPresetFiles)
{
    ostrel_test::ScopedTestHome home (true); // bare: the Presets folder holds only what the test writes
    Tree source;
    auto s = add_knobs (source);
    s[1].node->data->SG_GUI_POS_CURRENT_IN = 0.375f;
    const auto path = preset_test::presets_folder() + "Locked.txt";
    preset_test::save (source.root, path);

    Tree target;
    auto r = add_knobs (target);
    r[1].node->data->SG_GUI_POS_CURRENT_IN = 0.9f;
    // The lock group is set on the master-list entry and not on the node whose value it protects.
    r[1].entry->data->SG_VPG[KALB_VPG_LOCK] = 6; // in every lock set
    target.root.value_lock_mode = 1;
    target.root.Load_VEXO_Preset (path.toRawUTF8(), nullptr);
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.9f);
    // With -1 no lock set is active, and the value from the file, 0.375, replaces the 0.9.
    target.root.value_lock_mode = -1;
    target.root.Load_VEXO_Preset (path.toRawUTF8(), nullptr);
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.375f);
}

// Works on memory blocks only, so no test home is needed.
TEST (PresetLoad, XmlTextTheParserCannotTakeIsRefused)
{
    struct Case
    {
        const char* label;
        std::string text;
        bool accepted;
    };
    // The limit counts PRESET as a level, so 256 passes and 257 fails. In the last case 300
    // elements stay open; a counter that took the quoted "</b>" for closing tags would see almost
    // no depth and accept it.
    const Case cases[] = {
        { "256 levels", nested_text (256), true },
        { "257 levels", nested_text (257), false },
        { "siblings do not add up", "<PRESET>" + std::string (2000 * 5, ' ') + std::string ("</PRESET>"), true },
        { "self-closing elements", "<PRESET>" + [] { std::string t; for (int i = 0; i < 1000; ++i) t += "<b/>"; return t; }() + "</PRESET>", true },
        { "comments and declarations", "<?xml version=\"1.0\"?><!-- <a><a> --><PRESET/>", true },
        { "UTF-8 names and values", "<PRESET LP=\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\"/>", true },
        { "lone lead byte", "<PRESET LP=\"\xC3\"/>", false },
        { "lead byte cut by the end", "<PRESET/>\xE2\x82", false },
        { "stray continuation byte", "<PRESET LP=\"\x80\"/>", false },
        { "five-byte form", "<PRESET LP=\"\xF8\x88\x80\x80\x80\"/>", false },
        { "instruction inside the document", "<PRESET><?x?>t</PRESET>", false },
        { "instruction after the document", "<PRESET/><?x?>", false },
        { "instruction inside a tag", "<PRESET><SH<?xml x=\"1\"?>>t</SH></PRESET>", false },
        { "document type", "<!DOCTYPE p [<!ENTITY e \"x\">]><PRESET/>", false },
        { "references as JUCE writes them", "<PRESET LP=\"a &amp; b &quot;&apos;&lt;&gt; &#9;&#x1F3B5;\">&lt;t&gt;&#38;</PRESET>", true },
        { "an entity name that is an element", "<PRESET><a>&<b x=\"1\">;</a></PRESET>", false },
        { "a bare ampersand", "<PRESET LP=\"a & b\"/>", false },
        { "a reference cut by the end", "<PRESET>&amp", false },
        { "an empty character reference", "<PRESET>&#;</PRESET>", false },
        { "levels hidden in a quote after a broken tag", "<PRESET !\"" + nested_text (300) + "\"/>", false },
        { "closing tags inside values do not count", [] { std::string t = "<PRESET>"; for (int i = 0; i < 300; ++i) t += "<a x=\"</b>\">"; return t; }(), false },
    };
    for (const auto& c : cases)
    {
        const auto block = binary_xml_text (c.text);
        EXPECT_EQ (PresetText_is_safe_binary_xml (block.getData(), block.getSize()), c.accepted) << c.label;
        // An accepted text must also parse in JUCE, so the check may not let through what the
        // parser rejects. Refused texts are not handed to the parser at all.
        if (c.accepted)
        {
            EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()), nullptr) << c.label;
        }
    }
}

/*
 * Runs write_factory_presets against a throwaway home folder and checks what ends up on disk. A
 * preset text carries its own name after the last ":END"; factory_preset_name extracts it, and the
 * writer uses it as a path below the presets folder, with a slash making a subfolder and ".txt"
 * added. The returned number counts the files that call wrote, so the tests use it to tell new
 * files from ones skipped or failed.
 */
#include "FailingWrites.h"
#include "TestHome.h"

#include "resources/FactoryPresetBundle.h"
#include "shell/FactoryPresets.h"

#include <set>

#include <gtest/gtest.h>

namespace
{
// Tests pick these by index: 0 is INIT, which has no folder, 1 gets edited and 2 deleted. Entry 3
// has a tag that the writer changes, so its file can't be compared with its text.
const char* const kTexts[] = {
    "VEXO Ostrel 15_PRESET:QUJD:ENDINIT(A00)",
    "VEXO Ostrel 15_PRESET:REVG:ENDFactory Pack 1/Attack Huff(A00)",
    "VEXO Ostrel 15_PRESET:R0hJ:ENDLOAM AUDIO Bass/Ape Bass G(A00)",
    "VEXO Ostrel 15_PRESET:SktM:ENDLOAM AUDIO Bass/Bass Chorus C(B12)",
};
// Must match the length of kTexts, because the writer gets only a pointer and this count.
constexpr int kCount = 4;

// Takes the raw bytes as UTF-8, so a byte-order mark or a changed line end would show up in the
// comparison. A missing file gives an empty string.
juce::String read_bytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

struct FactoryPresetsFixture : ::testing::Test
{
    // Must be declared before presets, whose initialiser reads its path.
    ostrel_test::ScopedTestHome home;
    juce::File presets { juce::String (home.path()) + "/Presets" };
};
} // namespace

// Only the closing tag is cut, so brackets inside a name survive: "endA (x)(A00)" gives "A (x)".
TEST (FactoryPresetNames, NameIsTheTailBeforeItsTag)
{
    EXPECT_EQ (factory_preset_name (kTexts[0]), "INIT");
    EXPECT_EQ (factory_preset_name (kTexts[1]), "Factory Pack 1/Attack Huff");
    EXPECT_EQ (factory_preset_name ("no archive end"), "");
    // The tail is taken after the last ":END", compared ignoring case.
    EXPECT_EQ (factory_preset_name ("X_PRESET:a:END:endA (x)(A00)"), "A (x)");
}

TEST_F (FactoryPresetsFixture, FirstStartWritesEveryTextByteForByteIntoItsFolder)
{
    EXPECT_EQ (write_factory_presets (presets, kTexts, kCount, false), kCount);
    EXPECT_EQ (read_bytes (presets.getChildFile ("INIT.txt")), kTexts[0]);
    EXPECT_EQ (read_bytes (presets.getChildFile ("Factory Pack 1/Attack Huff.txt")), kTexts[1]);
    EXPECT_EQ (read_bytes (presets.getChildFile ("LOAM AUDIO Bass/Ape Bass G.txt")), kTexts[2]);
    // One line: no line end, no byte-order mark.
    const auto init = presets.getChildFile ("INIT.txt");
    EXPECT_EQ (init.getSize(), (juce::int64) std::strlen (kTexts[0]));
    // A tag whose last two characters are not "00" is written as "<first>00".
    EXPECT_EQ (read_bytes (presets.getChildFile ("LOAM AUDIO Bass/Bass Chorus C.txt")),
               "VEXO Ostrel 15_PRESET:SktM:ENDLOAM AUDIO Bass/Bass Chorus C(B00)");
}

TEST_F (FactoryPresetsFixture, InitOnlyWritesInitAlone)
{
    EXPECT_EQ (write_factory_presets (presets, kTexts, kCount, true), 1);
    EXPECT_TRUE (presets.getChildFile ("INIT.txt").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("Factory Pack 1").exists());
}

TEST_F (FactoryPresetsFixture, ExistingFilesAreNeverOverwrittenAndMissingOnesReturn)
{
    write_factory_presets (presets, kTexts, kCount, false);
    const auto mine = presets.getChildFile ("Factory Pack 1/Attack Huff.txt");
    // The null line feed keeps the text as given, so the later byte comparison is exact.
    ASSERT_TRUE (mine.replaceWithText ("my own edit", false, false, nullptr));
    presets.getChildFile ("LOAM AUDIO Bass/Ape Bass G.txt").deleteFile();

    // Three of the four files still exist, the edited one among them, so only the deleted one
    // counts.
    EXPECT_EQ (write_factory_presets (presets, kTexts, kCount, false), 1);
    EXPECT_EQ (read_bytes (mine), "my own edit");
    EXPECT_EQ (read_bytes (presets.getChildFile ("LOAM AUDIO Bass/Ape Bass G.txt")), kTexts[2]);
}

TEST_F (FactoryPresetsFixture, WritesThatFailLeaveNoPartOfAPresetAndTheNextStartWritesThem)
{
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] { return write_factory_presets (presets, kTexts, kCount, false); }), 0);
    // The search is recursive but for files only, so folders left behind by the failed run are
    // allowed.
    EXPECT_TRUE (presets.findChildFiles (juce::File::findFiles, true, "*").isEmpty()) << "no empty or cut preset, no temporary file";
    EXPECT_EQ (write_factory_presets (presets, kTexts, kCount, false), kCount);
    EXPECT_EQ (read_bytes (presets.getChildFile ("INIT.txt")), kTexts[0]);
}

TEST_F (FactoryPresetsFixture, AFolderNamedLikeTheFileMakesThatWriteFailSilently)
{
    ASSERT_TRUE (presets.getChildFile ("INIT.txt").createDirectory());
    // INIT comes first in the list, so a count of 3 also shows that one failure does not stop the
    // rest.
    EXPECT_EQ (write_factory_presets (presets, kTexts, kCount, false), kCount - 1);
    EXPECT_TRUE (presets.getChildFile ("INIT.txt").isDirectory());
    EXPECT_TRUE (presets.getChildFile ("Factory Pack 1/Attack Huff.txt").existsAsFile());
}

TEST_F (FactoryPresetsFixture, NamesThatWouldLeaveThePresetsFolderAreSkipped)
{
    const char* const texts[] = {
        "V_PRESET:QQ:END../Outside(A00)",
        "V_PRESET:QQ:END/tmp/Absolute(A00)",
        "V_PRESET:QQ:ENDSub\\Back(A00)",
        "V_PRESET:QQ:ENDGood/../../Up(A00)",
    };
    // The zero count is the only check on the backslash name and on "Good/../../Up", which would
    // climb to the home folder.
    EXPECT_EQ (write_factory_presets (presets, texts, 4, false), 0);
    EXPECT_FALSE (juce::File (juce::String (home.path()) + "/Outside.txt").exists());
    EXPECT_FALSE (juce::File ("/tmp/Absolute.txt").exists());
}

TEST_F (FactoryPresetsFixture, TheBundleWritesTwoHundredTenPresetsInFiveFolders)
{
    ASSERT_EQ (PRESET_BUNDLE_COUNT, 210);
    EXPECT_EQ (factory_preset_name (PRESET_BUNDLE_STRINGS[0]), "INIT");
    // A repeated name would find its file already there and lower this count.
    EXPECT_EQ (write_factory_presets (presets, PRESET_BUNDLE_STRINGS, PRESET_BUNDLE_COUNT, false), 210);

    // The folders add up to 209, and INIT at the top level makes 210.
    const std::pair<const char*, int> folders[] = { { "Factory Pack 1", 81 }, { "LOAM AUDIO Bass", 40 },
                                                    { "LOAM AUDIO Drum", 40 }, { "LOAM AUDIO Fx", 8 },
                                                    { "LOAM AUDIO Melody", 40 } };
    EXPECT_TRUE (presets.getChildFile ("INIT.txt").existsAsFile());
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFiles, "*.txt"), 1);
    for (const auto& [folder, count] : folders)
        EXPECT_EQ (presets.getChildFile (folder).getNumberOfChildFiles (juce::File::findFiles, "*.txt"), count) << folder;
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findDirectories), 5);

    // Every text is one line of the preset format with its own name and the plain tag.
    std::set<juce::String> seen;
    for (int i = 0; i < PRESET_BUNDLE_COUNT; ++i)
    {
        const juce::String text (PRESET_BUNDLE_STRINGS[i]);
        EXPECT_TRUE (text.startsWith ("VEXO Ostrel 15_PRESET:")) << i;
        // The writer rewrites other tags, so this one keeps each file identical to its bundle
        // text.
        EXPECT_TRUE (text.endsWith ("(A00)")) << i;
        EXPECT_FALSE (text.containsAnyOf ("\r\n")) << i;
        // The insert reports false when the same text between "_PRESET:" and ":END" was already
        // seen, even under another name.
        EXPECT_TRUE (seen.insert (text.fromFirstOccurrenceOf ("_PRESET:", false, false).upToFirstOccurrenceOf (":END", false, false)).second)
            << "two presets share one archive: " << factory_preset_name (text);
    }
}

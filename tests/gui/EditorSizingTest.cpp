/*
 * Checks how the editor window gets its size and how its height is kept between sessions. Plain
 * tests pin the arithmetic: aspect ratio, starting size, reference screen width and the parsing of
 * the saved number. The fixture tests then open an editor around last_resized_H.txt. A height
 * saved there, or one restored by the host, sets the opening size; after that a tick reports a
 * changed height as record 1028 and writes it to the file. The file matters when the editor opens,
 * so tests that prepare its content do so while no editor is open.
 */
#include "FailingWrites.h"
#include "GuiTestSupport.h"

#include "gui/KALB_DROPPED_FILES.h"
#include "files/DataFolders.h"

#include <sys/stat.h>

using namespace gui_test;

namespace
{
juce::File height_file()
{
    juce::String folder;
    // The folder comes back with its trailing separator, since the file name is appended to it as
    // it stands.
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder + "last_resized_H.txt");
}

// Fixes the proportion at 6.5 so that the expected sizes can be worked out by hand, whatever
// template the processor loads.
juce::Rectangle<int> size_for_saved (int wt, int h)
{
    return KALBAudioProcessorEditor::initial_size (wt, KALBAudioProcessorEditor::aspect_ratio_for (6.5f), h);
}

/// The size a 1920-pixel screen gives the built-in template's window for a saved height (0: none).
juce::Rectangle<int> template_size (const KALBAudioProcessor& p, int h)
{
    return KALBAudioProcessorEditor::initial_size (1920, KALBAudioProcessorEditor::aspect_ratio_for (p.root_chain->panel_proportion), h);
}
} // namespace

TEST (EditorSizing, DefaultProportionGivesTheWorkedRatioAndMinimum)
{
    const double a = KALBAudioProcessorEditor::aspect_ratio_for (6.5f);
    EXPECT_NEAR (a, 2000.0 / (2000.0 / 6.5 + 68.0), 1e-12);
    EXPECT_NEAR (a, 5.3235, 1e-4);
    EXPECT_EQ ((int) (200.0 * a), 1064);
    EXPECT_EQ (KALBAudioProcessorEditor::aspect_ratio_for (std::numeric_limits<float>::quiet_NaN()), a);
}

TEST (EditorSizing, InitialSizesFollowTheScreenAndTheSavedHeight)
{
    struct Case { int wt, saved; int w, h; };
    // Widths and heights are cut, not rounded. With nothing saved, 1920 * 0.55 = 1056 and 1056 /
    // 5.3235 = 198.4 gives 198. For a saved 300, the limit 1920 * 0.777 = 1491.8 gives 1491, and
    // the height is worked back from it: 280. On the 6000 screen a height of 777 needs 4136, below
    // the limit of 4662, so it stays.
    const Case cases[] = {
        { 1920, 0, 1056, 198 },   // 55 % of the screen width
        { 1920, 300, 1491, 280 }, // 300 would be 1597 wide: over 77.7 %, so the limit
        { 1920, 30, 159, 30 },    // kept below the minimum until the next resize
        { 1920, 200, 1064, 200 },
        { 6000, 777, (int) (KALBAudioProcessorEditor::aspect_ratio_for (6.5f) * 777), 777 },
        { 400, 0, 220, 41 },
    };
    for (const auto& c : cases)
    {
        const auto size = size_for_saved (c.wt, c.saved);
        EXPECT_EQ (size.getWidth(), c.w) << c.wt << " " << c.saved;
        EXPECT_EQ (size.getHeight(), c.h) << c.wt << " " << c.saved;
    }
}

TEST (EditorSizing, ReferenceWidthIsTheTallestUserArea)
{
    using R = juce::Rectangle<int>;
    EXPECT_EQ (KALBAudioProcessorEditor::reference_width ({}), 400);
    // A screen only 300 wide still gives 400, the same value as no screen at all.
    EXPECT_EQ (KALBAudioProcessorEditor::reference_width ({ R (0, 0, 300, 900) }), 400);
    // Height decides before width: 2560 x 1000 loses to both 1080-high areas, and of those two the
    // result is 1920, not 800.
    EXPECT_EQ (KALBAudioProcessorEditor::reference_width ({ R (0, 0, 2560, 1000), R (0, 0, 1920, 1080), R (0, 0, 800, 1080) }),
               1920);
    EXPECT_EQ (KALBAudioProcessorEditor::reference_width ({ R(), R (0, 0, 1280, 700) }), 1280);
}

TEST (EditorSizing, AtoiReadsLikeC)
{
    struct Case { const char* text; int value; };
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, text without a number gives 0, and a number too large for int stops at the largest
    // int instead of wrapping.
    const Case cases[] = { { "612abc", 612 }, { "  42", 42 }, { "-7", -7 }, { "+30", 30 }, { "abc", 0 }, { "", 0 },
                           { "99999999999999999999", std::numeric_limits<int>::max() } };
    for (const auto& c : cases)
        EXPECT_EQ (KALB_atoi (c.text), c.value) << c.text;
}

// An expected_height of 0 means that the content is refused and the window opens at its default
// size.
struct HeightFileCase { const char* content; int expected_height; };

class EditorHeightFile : public EditorFixture, public ::testing::WithParamInterface<HeightFileCase>
{
protected:
    void SetUp() override {} // the editor opens after the file is written
};

TEST_P (EditorHeightFile, SavedHeightIsUsedOnlyInRange)
{
    // The empty SetUp leaves this to the test: the processor has to exist before the file is
    // written, and the file has to be written before open_editor reads it.
    processor = std::make_unique<KALBAudioProcessor>();
    clock.attach (*processor);
    processor->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (height_file().replaceWithText (GetParam().content));
    open_editor();
    const auto expected = template_size (*processor, GetParam().expected_height);
    EXPECT_EQ (editor->getHeight(), expected.getHeight()) << GetParam().content;
    EXPECT_EQ (editor->getWidth(), expected.getWidth());
}

// Both ends of the range, 30 and 1000, are accepted and their outer neighbours 29 and 1001
// refused. Text after the number does no harm, so "612 pixels" counts as 612.
INSTANTIATE_TEST_SUITE_P (Cases, EditorHeightFile,
                          ::testing::Values (HeightFileCase { "30", 30 }, HeightFileCase { "1000", 1000 },
                                             HeightFileCase { "29", 0 }, HeightFileCase { "1001", 0 },
                                             HeightFileCase { "", 0 }, HeightFileCase { "tall", 0 },
                                             HeightFileCase { "612 pixels", 612 }, HeightFileCase { "300", 300 }));

TEST_F (EditorFixture, HeightFileOfTenMegabytesOrAFolderGivesTheDefaultSize)
{
    close_editor();
    // The text begins with 250, a valid height, so a reader that stopped after three bytes would
    // accept it. Sixteen bytes read 2500000000000000, which is past the range.
    juce::String big ("250");
    big += juce::String::repeatedString ("0", 10 * 1024 * 1024);
    ASSERT_TRUE (height_file().replaceWithText (big));
    open_editor();
    const int default_height = template_size (*processor, 0).getHeight();
    EXPECT_EQ (editor->getHeight(), default_height) << "the first 16 bytes are a number far out of range";
    close_editor();

    ASSERT_TRUE (height_file().deleteFile());
    ASSERT_TRUE (height_file().createDirectory());
    open_editor();
    EXPECT_EQ (editor->getHeight(), default_height);
    tick();
    EXPECT_TRUE (height_file().isDirectory()) << "a folder is never replaced";
}

TEST_F (EditorFixture, ConstrainerKeepsTheRatioAndTheMinimum)
{
    auto* c = editor->get_size_constrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (editor->getConstrainer(), c);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), editor->get_aspect_ratio());
    // The minimum width is cut to a whole number, so it can lie just under the exact ratio at a
    // height of 200.
    EXPECT_EQ (c->getMinimumWidth(), (int) (200.0 * editor->get_aspect_ratio()));
    EXPECT_EQ (c->getMinimumHeight(), 200);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), template_size (*processor, 0));
    EXPECT_EQ (editor->get_aspect_ratio(), KALBAudioProcessorEditor::aspect_ratio_for (processor->root_chain->panel_proportion));
}

TEST_F (EditorFixture, EveryHeightChangeIsReportedOnceAndWritten)
{
    // createEditor's own tick reported the first height and wrote it.
    const int first = template_size (*processor, 0).getHeight();
    EXPECT_EQ (editor->get_last_posted_height(), first);
    EXPECT_EQ (height_file().loadFileAsString(), juce::String (first));
    Records before;
    main().fill_all_posts (&before.list);
    // fill_all_posts hands over what is queued; taking the opening report here keeps it out of the
    // counts below.
    ASSERT_EQ (before.with_code (1028).size(), 1u) << "createEditor's tick queued the first report";
    EXPECT_EQ (before.with_code (1028)[0]->i0, first);

    editor->setSize (1491, 280);
    tick();
    Records posts;
    main().fill_all_posts (&posts.list);
    ASSERT_EQ (posts.with_code (1028).size(), 1u);
    EXPECT_EQ (posts.with_code (1028)[0]->i0, 280);
    EXPECT_EQ (height_file().loadFileAsString(), "280");

    editor->setSize (1600, 280); // width only
    tick();
    Records none;
    main().fill_all_posts (&none.list);
    EXPECT_TRUE (none.with_code (1028).empty());

    // 1200 is above the largest height accepted from the file, 1000, so the file keeps 280 while
    // the engine is still told.
    editor->setSize (6000, 1200); // reported, not written
    tick();
    Records big;
    main().fill_all_posts (&big.list);
    EXPECT_EQ (big.with_code (1028).size(), 1u);
    EXPECT_EQ (height_file().loadFileAsString(), "280");
}

TEST_F (EditorFixture, ReadOnlyPreferencesFolderKeepsTheOldHeightFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const auto folder = height_file().getParentDirectory();
    // Without write permission on the folder no file can be created or renamed in it, though an
    // existing one could still be overwritten in place. The permission is given back before the
    // file is checked.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    editor->setSize (1491, 280);
    tick();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (height_file().loadFileAsString(), juce::String (template_size (*processor, 0).getHeight()));
}

TEST_F (EditorFixture, FailedHeightWriteKeepsTheOldFile)
{
    // On a full disk (root is bound by it too) the write fails, as in an unwritable folder.
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] {
                   editor->setSize (1491, 280);
                   tick();
                   // The lambda's verdict comes back as an int, so the check on the editor is
                   // turned into 1 or 0 and compared outside.
                   return editor->get_last_posted_height() == 280 ? 1 : 0;
               }),
               1)
        << "the engine still hears of the height";
    EXPECT_EQ (height_file().loadFileAsString(), juce::String (template_size (*processor, 0).getHeight()));
    EXPECT_TRUE (height_file().getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").isEmpty())
        << "no temporary file is left";
}

TEST_F (EditorFixture, RestoredHostHeightKeepsTheRatioAndCountsAsReported)
{
    close_editor();
    juce::XmlElement preset ("PRESET");
    auto* data = preset.createNewChildElement ("Preset_Data");
    // GUIH carries the height in the host's state. No width is stored: the editor derives it from
    // the height and its ratio.
    data->setAttribute ("GUIH", 250);
    data->setAttribute ("LP", "From Host");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (preset, block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    open_editor();
    EXPECT_EQ (editor->getHeight(), 250);
    EXPECT_EQ (editor->getWidth(), (int) (editor->get_aspect_ratio() * 250));
    EXPECT_EQ (editor->get_last_posted_height(), 250);
    Records posts;
    main().fill_all_posts (&posts.list);
    EXPECT_TRUE (posts.with_code (1028).empty()) << "the host already holds that height";
}

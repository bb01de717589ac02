/*
 * Checks the functions that return the data folders, which also create the folders they name, and
 * what a processor's construction leaves on disk. Each test starts from a bare temporary home, so
 * a folder found afterwards was made by the calls in that test. Shapes lie in the maker folder
 * beside the product folder, while preferences, presets, updates and training data lie inside the
 * product folder. Whether a folder already existed matters, because it decides if the help file
 * and the factory presets are written.
 */
#include "ShellTestSupport.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

using namespace shell_test;

// Nothing else has touched the home, so asking for the path is what creates the folder.
TEST (DataFolders, MakerFolderSitsInConfigUnderHome)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    juce::String path;
    _get_path_VEXO (path);
    EXPECT_EQ (path, juce::String (home.path()) + "/.config/VEXO Audio/");
    EXPECT_TRUE (juce::File (path).isDirectory());
}

// The processor is destroyed before the checks, so what they find is what construction leaves
// behind on disk.
TEST (DataFolders, OneConstructionBuildsTheWholeTree)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    {
        KALBAudioProcessor p;
    }
    const auto maker = maker_folder();
    const auto product = product_folder();
    for (const auto& folder : { maker, product, product.getChildFile ("Preferences"),
                                product.getChildFile ("Preferences/TESSEL"), product.getChildFile ("Presets"),
                                product.getChildFile ("Updates"), product.getChildFile ("AI Training"),
                                product.getChildFile ("AI Training/TRAINING DATA"), maker.getChildFile ("Shapes"),
                                maker.getChildFile ("Shapes/LFO") })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    // SEQ and ENV appear only when the shape library first opens them; Shapes is beside the product.
    EXPECT_FALSE (maker.getChildFile ("Shapes/SEQ").exists());
    EXPECT_FALSE (maker.getChildFile ("Shapes/ENV").exists());
    EXPECT_FALSE (product.getChildFile ("Shapes").exists());

    const auto help = product.getChildFile ("Preferences/helpactive.txt");
    ASSERT_TRUE (help.existsAsFile());
    // The help file's whole content is its own full path.
    EXPECT_EQ (help.loadFileAsString(), help.getFullPathName());
}

// The request has three values: 0 when the Presets folder had to be created and the full set is
// written, 1 when the folder is there without INIT.txt, and -1 when nothing needs writing. Each
// processor lives in its own scope, so every construction acts as a new start.
TEST (FactoryPresets, FirstStartAsksForAllAndAMissingInitForInitOnly)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    {
        KALBAudioProcessor first;
        EXPECT_EQ (first.factory_presets_requested, 0) << "the Presets folder had to be created";
    }
    const auto init = presets_folder().getChildFile ("INIT.txt");
    // Stands for the rest of the factory set, to tell a full write from one of INIT alone.
    const auto other = presets_folder().getChildFile ("Factory Pack 1/Attack Huff.txt");
    EXPECT_TRUE (init.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());
    {
        KALBAudioProcessor withInit;
        EXPECT_EQ (withInit.factory_presets_requested, -1);
    }
    // INIT deleted (and another factory preset too): a restart writes INIT alone.
    ASSERT_TRUE (init.deleteFile());
    ASSERT_TRUE (other.deleteFile());
    {
        KALBAudioProcessor again;
        EXPECT_EQ (again.factory_presets_requested, 1) << "folder there, INIT.txt missing";
    }
    EXPECT_TRUE (init.existsAsFile());
    // A preset the user deleted does not come back as long as the Presets folder itself exists.
    EXPECT_FALSE (other.exists());
    ASSERT_TRUE (presets_folder().getChildFile ("INIT.txt").deleteFile());
    // Puts a directory where the file was, so a check for mere existence would wrongly answer -1.
    ASSERT_TRUE (presets_folder().getChildFile ("INIT.txt").createDirectory());
    {
        KALBAudioProcessor folderNamedInit;
        EXPECT_EQ (folderNamedInit.factory_presets_requested, 1) << "a folder is not the file";
    }
}

TEST (DataFolders, EveryPathEndsWithTheSeparatorAndExistsAfterTheCall)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    struct Case
    {
        const char* name;
        // The functions in the table share this signature. Presets and Updates take a second
        // string and return a bool, so they are called separately after the loop.
        void (*get) (juce::String&);
        const char* tail;
    };
    // The function names do not show the place: the two with TESSEL in their name lead into the
    // product folder, while the other SHAPES functions stay in the maker folder.
    const Case cases[] = {
        { "maker", _get_path_VEXO, "VEXO Audio/" },
        { "product", _get_path_VEXO_CURRENT_PLUGIN, "VEXO Audio/VEXO Ostrel 15/" },
        { "preferences", _get_path_VEXO_CURRENT_PLUGIN_Preferences, "VEXO Ostrel 15/Preferences/" },
        { "shapes", _get_path_VEXO_SHAPES, "VEXO Audio/Shapes/" },
        { "lfo", _get_path_VEXO_SHAPES_LFO, "VEXO Audio/Shapes/LFO/" },
        { "seq", _get_path_VEXO_SHAPES_SEQ, "VEXO Audio/Shapes/SEQ/" },
        { "env", _get_path_VEXO_SHAPES_ENV, "VEXO Audio/Shapes/ENV/" },
        { "grid", _get_path_VEXO_SHAPES_TESSEL, "VEXO Ostrel 15/Preferences/TESSEL/" },
        { "training", _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN, "VEXO Ostrel 15/AI Training/" },
    };
    for (const auto& c : cases)
    {
        // The old content must be replaced, not appended to; otherwise the path would not start
        // with the home folder.
        juce::String path = "left over";
        c.get (path);
        EXPECT_TRUE (path.endsWith (c.tail)) << c.name << ": " << path;
        EXPECT_TRUE (path.startsWith (home.path())) << c.name;
        EXPECT_TRUE (juce::File (path).isDirectory()) << c.name;
    }
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    EXPECT_TRUE (path.endsWith ("VEXO Ostrel 15/Presets/"));
    _get_path_VEXO_CURRENT_PLUGIN_Updates (path, unused);
    EXPECT_TRUE (path.endsWith ("VEXO Ostrel 15/Updates/"));
}

// Missing parents are created on the way down, but only those on the path itself. Shapes is
// outside the product folder, so asking for it must not make the product look installed.
TEST (DataFolders, LfoShapesCallCreatesMakerAndShapesButNotProduct)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    juce::String path;
    _get_path_VEXO_SHAPES_LFO (path);
    EXPECT_TRUE (maker_folder().getChildFile ("Shapes/LFO").isDirectory());
    EXPECT_FALSE (product_folder().exists());
}

// The result describes the state before the call: false means the folder was missing and has just
// been made, so a second call returns true.
TEST (DataFolders, PresetsAndUpdatesReportWhetherTheFolderExisted)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    juce::String path, unused;
    EXPECT_FALSE (_get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused));
    EXPECT_TRUE (_get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused));
    ASSERT_TRUE (juce::File (path).deleteRecursively());
    // Nothing is remembered between calls; after the deletion the answer is false again and the
    // folder is back.
    EXPECT_FALSE (_get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused));
    EXPECT_TRUE (juce::File (path).isDirectory());

    // Updates is tracked separately, so it is still new although Presets has been requested
    // several times.
    EXPECT_FALSE (_get_path_VEXO_CURRENT_PLUGIN_Updates (path, unused));
    EXPECT_TRUE (_get_path_VEXO_CURRENT_PLUGIN_Updates (path, unused));
}

TEST (DataFolders, FileWhereFolderBelongsCountsAsMissing)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    juce::String product;
    // Creates the product folder first, because the file that blocks Presets needs a parent to be
    // written in.
    _get_path_VEXO_CURRENT_PLUGIN (product);
    ASSERT_TRUE (juce::File (product + "Presets").replaceWithText ("not a folder"));
    juce::String path, unused;
    EXPECT_FALSE (_get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused));
    // The creation fails; the path comes back all the same and nothing is reported.
    EXPECT_TRUE (path.endsWith ("Presets/"));
    // The blocking file is left in place and is not replaced by a folder.
    EXPECT_TRUE (juce::File (product + "Presets").existsAsFile());
}

// The file is tied to the creation of the folder, not to its own absence, so a user who deletes
// only the file keeps it deleted.
TEST (DataFolders, HelpFileIsWrittenOnlyWhenPreferencesFolderIsCreated)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    juce::String path;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (path);
    const juce::File help (path + "helpactive.txt");
    ASSERT_TRUE (help.existsAsFile());

    // An existing folder without the file gets no new one.
    ASSERT_TRUE (help.deleteFile());
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (path);
    EXPECT_FALSE (help.exists());

    // A deleted folder is made again with a new file.
    ASSERT_TRUE (juce::File (path).deleteRecursively());
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (path);
    EXPECT_TRUE (help.existsAsFile());
    EXPECT_EQ (help.loadFileAsString(), help.getFullPathName());
}

// The folder is looked up on each call, so a Desktop made between two calls is found by the
// second.
TEST (DataFolders, DesktopFallsBackToHomeWithoutDesktopFolder)
{
    ostrel_test::ScopedTestHome home (true); // bare: these tests start from nothing
    EXPECT_EQ (KALB_get_desktop_folder().getFullPathName(), juce::String (home.path()));
    const auto desktop = juce::File (home.path()).getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    EXPECT_EQ (KALB_get_desktop_folder(), desktop);
}

/*
 * Checks the dispatcher outside the shape commands: finding a node by its ids, turning morph
 * values into shape numbers and back, loading and saving presets, values kept in the root node,
 * and the undo history of the knobs. A test fills a record, dispatches it and reads the
 * processor's state or the replies, of which only those of the latest dispatch are kept. The
 * history tests run on the template's tree because they need real master knobs; the others add
 * what nodes they need. Saving is tested with real files below a home folder set up for the test.
 */
#include "DispatchTestSupport.h"
#include "shell/PresetLoader.h"

#include "modulation/SG_ShapeList.h"

#include <cmath>
#include <limits>

using namespace dispatch_test;

using DispatchLookup = DispatchFixture;
using DispatchPresetCommands = DispatchFixture;
using DispatchRootState = DispatchFixture;
using DispatchKnobHistory = TemplateDispatchFixture;

namespace
{
// Positions in the template's master list of the knob copies of the root's nodes, in list order
// (the fixed visual nodes are left out).
std::vector<int> knob_positions (KALBAudioProcessor& p)
{
    // The history commands address a knob by its position in the master list, so positions are
    // collected here and not ids.
    std::vector<int> found;
    auto& root = *p.root_chain;
    const auto& masters = *root.MASTER_SG_LIST;
    for (size_t k = 0; k < masters.size(); ++k)
    {
        // The list may hold empty entries and nodes that are no masters. They are skipped, but
        // still count for the position k.
        if (masters[k] == nullptr || ! masters[k]->data->SG_IS_MASTER)
            continue;
        const SG_DATA& d = *masters[k]->data;
        // A master belongs to a knob if its four ids lead to a node of the root.
        if (root.get_SG (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG) != nullptr)
            found.push_back ((int) k);
    }
    return found;
}
} // namespace

// All four ids have to fit, and the index also has to lie inside the root list. A wrong match
// would let a command change another node.
TEST_F (DispatchLookup, FindsANodeOnlyByAllFourIdsInsideTheRootList)
{
    add_node (27, 0);
    add_node (27, 1);
    auto* far = add_node (5, 7); // index 7 but the list holds only three nodes
    struct Case
    {
        int rack, level, effect, generator;
        bool found;
    } cases[] = {
        { 0, 27, 0, 1, true },
        { 0, 27, 0, 0, true },
        { 1, 27, 0, 1, false },  // another rack
        { 0, 27, 1, 1, false },  // another effect index
        { 0, -1, 0, 1, false },  // slot levels are not addressed by these commands
        { 0, 27, 0, -1, false },
        { 0, 5, 0, 7, false },   // index beyond the root list, although such a node exists
        { 0, 26, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        COMMAND_POST r;
        r.id0 = c.rack;
        r.id1 = c.level;
        r.id2 = c.effect;
        r.id3 = c.generator;
        // Calls the lookup directly, without sending a command, so the record can live on the
        // stack.
        SG* node = p.COMMAND_find_SG (r);
        EXPECT_EQ (node != nullptr, c.found) << c.rack << " " << c.level << " " << c.effect << " " << c.generator;
        if (node != nullptr)
        {
            EXPECT_EQ (node->data->ID_LV, c.level);
            EXPECT_EQ (node->data->ID_SG, c.generator);
        }
    }
    EXPECT_NE (far, nullptr);
}

// The morph range is divided so that each shape owns the values nearest to its position; a value
// halfway between two goes to the upper one. With five shapes 0.5 * 4 = 2 gives shape 2. Values
// outside 0 to 1 end at the first or last shape. NaN needs its own handling, since converting it
// to an integer is undefined in C++.
TEST (DispatchShapePosition, SelectsTheNearestShapeOfTheMorphValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float morph;
        int shapes;
        int expected;
    } cases[] = {
        { 0.3f, 3, 1 },   // floor((0.3 + 0.25) * 2) = 1
        { 0.2f, 3, 0 },   // floor(0.45 * 2) = 0
        { 0.75f, 3, 2 },  // floor(1.0 * 2) = 2
        { 0.5f, 5, 2 },
        { 1.0f, 4, 3 },
        { 7.0f, 4, 3 },
        { 0.0f, 4, 0 },
        { -2.0f, 4, 0 },
        { nan, 4, 0 },
        { 0.6f, 1, 0 },   // a single shape is always shape 0
        { 0.6f, 0, 0 },   // no shapes: 0
    };
    for (const auto& c : cases)
        EXPECT_EQ (SG_shape_from_position (c.morph, c.shapes), c.expected) << c.morph << " of " << c.shapes;
}

// The reverse direction limits k to the last shape, so 9 of 5 becomes 4 / 4 = 1. One shape would
// mean dividing by zero and is set to 1, and no shapes give 0. A position written here is read
// back as the same shape: 2 of 5 gives 0.5, which selects shape 2 again.
TEST (DispatchShapePosition, WritesShapeKBackAsKOverNMinusOne)
{
    struct Case
    {
        int k, n;
        float expected;
    } cases[] = { { 2, 5, 0.5f }, { 9, 5, 1.0f }, { 0, 1, 1.0f }, { 0, 0, 0.0f }, { 1, 4, 1.0f / 3.0f }, { 0, 4, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SG_position_of_shape (c.k, c.n), c.expected) << c.k << " of " << c.n;
}

TEST_F (DispatchLookup, SkipsRecordsThatAreNotPendingAndOnlyMarksUnusedCodes)
{
    auto* done = shell_test::make_record (1028, 777);
    // A pending 1028 would set the editor height to 777. As the record is no longer pending, the
    // height has to stay 0.
    done->pending = false;
    dispatch (done);
    EXPECT_EQ (p.editor_height, 0);

    // Codes without an action still count as handled: dispatch returns true and no reply is sent.
    for (int code : { 1003, 1009, 1016, 1029, 1036, 1038, 1045, 1047, 1054 })
    {
        EXPECT_TRUE (dispatch (shell_test::make_record (code, 5))) << code;
        EXPECT_TRUE (posts.empty()) << code;
    }
    // Setting and wiring commands for a node the tree does not hold are handled and change nothing.
    for (int code : { 1055, 1056, 1057, 1058, 1059, 1060, 1063, 1064, 1066 })
    {
        EXPECT_TRUE (dispatch (shell_test::make_record (code, 1))) << code;
        EXPECT_TRUE (posts.empty()) << code;
    }
}

// 1010 does not wait for the new preset. It hands the request to the loader, starts the fade out
// and empties the knob history, whose steps belong to the old preset.
TEST_F (DispatchPresetCommands, LoadArmsTheFadeClearsTheHistoryAndKeepsTheBarsXmlForTheLoad)
{
    // Set before the dispatch, because the hold time follows from it: 0.17 * 48000 = 8160.
    p.sample_rate = 48000.0;
    // One step in the history, so that the count of 0 below shows that it was cleared.
    p.knob_undo.AddPrevValue (new std::pair<int32_t, float> (1, 0.5f));
    auto* r = shell_test::make_record (1010);
    r->text = COMMAND_POST_copy_text ("/tmp/some preset.txt", 512);
    auto* element = new juce::XmlElement ("PRESET");
    // The parsed preset travels in the record's second payload slot, beside the path in text.
    COMMAND_POST_attach2 (*r, COMMAND_POST_owned (element));
    EXPECT_TRUE (dispatch (r));
    // The loader took the bar's reading with the request (the freed record no longer owned it).
    ASSERT_NE (p.preset_loader, nullptr);
    EXPECT_NE (p.preset_request, 0u);
    EXPECT_EQ (p.preset_loader->get_last_request(), p.preset_request);

    EXPECT_EQ (p.preset_hold, 8160);
    EXPECT_TRUE (p.preset_fade_out);
    EXPECT_FALSE (p.preset_fade_in);
    EXPECT_TRUE (p.preset_clear_pending);
    EXPECT_EQ (p.knob_undo.get_undo_count(), 0);
    // The 522 reply names no knob (-1) and reports zero undo and zero redo steps, so that the
    // editor can update its buttons.
    auto replies = with_code (522);
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (replies[0]->i0, -1);
    EXPECT_EQ (replies[0]->i1, 0);
    EXPECT_EQ (replies[0]->i2, 0);
}

// Without a path there is nothing to load, so neither the fade nor a reply may be started, even
// though a parsed preset came along.
TEST_F (DispatchPresetCommands, LoadWithoutTextArmsNothing)
{
    auto* r = shell_test::make_record (1010);
    COMMAND_POST_attach2 (*r, COMMAND_POST_owned (new juce::XmlElement ("PRESET"))); // freed all the same
    EXPECT_TRUE (dispatch (r));
    EXPECT_FALSE (p.preset_fade_out);
    EXPECT_TRUE (posts.empty());
}

// 1011 stores the preset and remembers its path and folder. With f0 at 0.7 or 1.0 the folder is
// taken from the path and also put in front of the name in the 507 reply. With f0 at 0 the folder
// is the payload text, or empty, and the name stays bare. An i2 of 1 saves without replies.
TEST_F (DispatchPresetCommands, SaveNamesAPackPresetByItsParentFolder)
{
    const juce::String path = shell_test::presets_folder().getChildFile ("Pack A/My Preset.txt").getFullPathName();
    struct Case
    {
        float f0;
        const char* payloadFolder;
        int i2;
        const char* folder;
        const char* replyName; // null: no replies
    } cases[] = {
        { 0.7f, nullptr, 0, "Pack A/", "Pack A/My Preset" },
        { 0.0f, "Given/", 0, "Given/", "My Preset" },
        { 0.0f, nullptr, 0, "", "My Preset" },
        { 1.0f, nullptr, 1, "Pack A/", nullptr },
    };
    for (const auto& c : cases)
    {
        auto* r = shell_test::make_record (1011, 1);
        r->f0 = c.f0;
        r->i2 = c.i2;
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 512);
        // The cast only fits the text into the payload pointer. The record must not own it, since
        // a string literal cannot be freed.
        r->payload = const_cast<char*> (c.payloadFolder); // not owned by the record
        EXPECT_TRUE (dispatch (r));
        EXPECT_EQ (p.last_saved_preset_path, path);
        EXPECT_EQ (p.last_saved_preset_folder, juce::String (c.folder));
        EXPECT_TRUE (juce::File (path).existsAsFile()) << "the preset file is written";
        const auto names = with_code (507);
        const auto paths = with_code (508);
        if (c.replyName == nullptr)
        {
            EXPECT_TRUE (names.empty());
            EXPECT_TRUE (paths.empty());
            // A silent save has no reply to read, so the checks below would index an empty list.
            continue;
        }
        ASSERT_EQ (names.size(), 1u);
        EXPECT_STREQ (names[0]->text, c.replyName);
        ASSERT_EQ (paths.size(), 1u);
        EXPECT_EQ (juce::String::fromUTF8 (paths[0]->text), path);
    }
}

// A failed save is reported by 508 with i0 = -1 and the path, without the 507 that would show a
// new name. This holds for i2 = 1 too: that value silences a success, not a failure.
TEST_F (DispatchPresetCommands, FailedSaveAnswersOnly508WithMinusOne)
{
    const auto presets = shell_test::presets_folder();
    const auto folder_in_the_way = presets.getChildFile ("Taken.txt");
    // Puts a folder with content where the file should go, so that the save cannot write there.
    ASSERT_TRUE (folder_in_the_way.getChildFile ("inside").createDirectory());
    // Joined as text, because getChildFile would resolve the two dots before the command could see
    // them.
    const juce::String leaving = presets.getFullPathName() + "/../Escaped.txt";
    for (const auto& path : { folder_in_the_way.getFullPathName(), leaving })
        for (int i2 : { 0, 1 })
        {
            auto* r = shell_test::make_record (1011, 1);
            r->i2 = i2;
            r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 512);
            EXPECT_TRUE (dispatch (r));
            EXPECT_TRUE (with_code (507).empty()) << path;
            const auto replies = with_code (508);
            ASSERT_EQ (replies.size(), 1u) << path << " " << i2;
            EXPECT_EQ (replies[0]->i0, -1);
            EXPECT_EQ (juce::String::fromUTF8 (replies[0]->text), path);
        }
    // The failed saves must not have replaced the folder, nor left a file above the Presets
    // folder.
    EXPECT_TRUE (folder_in_the_way.isDirectory());
    EXPECT_FALSE (presets.getParentDirectory().getChildFile ("Escaped.txt").exists());
}

// A target counts as allowed by where it really lies, not by how its path begins. It has to be a
// .txt file below the Presets folder or on the Desktop. A relative path, another extension, a link
// that leads outside and a path that is too long are refused.
TEST_F (DispatchPresetCommands, SaveWritesOnlyBelowThePresetsFolderOrOnTheDesktop)
{
    const auto presets = shell_test::presets_folder();
    const auto home_folder = juce::File (home.path());
    ASSERT_TRUE (home_folder.getChildFile ("Desktop").createDirectory()); // the export's folder
    const auto outside = home_folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (outside.createDirectory());
    // A folder inside the Presets folder that is a link to one outside it.
    const auto link = presets.getChildFile ("Linked Pack");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    // createTempFile only chooses a free name; the folder is made in the next step.
    const auto system_temporary = juce::File::createTempFile ("");
    ASSERT_TRUE (system_temporary.createDirectory());
    // The repeated part alone has 600 characters, more than the 512 used for texts elsewhere in
    // these tests.
    const auto over_long = presets.getFullPathName() + "/" + juce::String::repeatedString ("abcdefghi/", 60) + "c.txt";

    struct Case
    {
        juce::String path;
        float f0;
        bool written;
        // For the link this is the place behind it, since a file written through the link would
        // appear there.
        juce::File file; // where the preset would land
    } cases[] = {
        { presets.getChildFile ("Lead.txt").getFullPathName(), 0.0f, true, presets.getChildFile ("Lead.txt") },
        { presets.getChildFile ("New Pack/Pad.txt").getFullPathName(), 1.0f, true, presets.getChildFile ("New Pack/Pad.txt") },
        { home_folder.getFullPathName() + "/Desktop/Export.txt", 0.0f, true, home_folder.getChildFile ("Desktop/Export.txt") },
        { home_folder.getFullPathName() + "/Desktop/Export.xml", 0.0f, false, home_folder.getChildFile ("Desktop/Export.xml") },
        { home_folder.getFullPathName() + "/Home.txt", 0.0f, false, home_folder.getChildFile ("Home.txt") },
        { system_temporary.getFullPathName() + "/Temp.txt", 0.0f, false, system_temporary.getChildFile ("Temp.txt") },
        { link.getFullPathName() + "/Escaped.txt", 1.0f, false, outside.getChildFile ("Escaped.txt") },
        { over_long, 0.0f, false, juce::File (over_long) },
        { "Presets/Relative.txt", 0.0f, false, juce::File::getCurrentWorkingDirectory().getChildFile ("Presets/Relative.txt") },
    };
    for (const auto& c : cases)
    {
        auto* r = shell_test::make_record (1011, 1);
        r->f0 = c.f0;
        // The larger limit lets the long path arrive whole. The command then has to refuse it, and
        // not save under a shortened name.
        r->text = COMMAND_POST_copy_text (c.path.toRawUTF8(), 1024); // longer than the editor sends
        EXPECT_TRUE (dispatch (r));
        const auto replies = with_code (508);
        ASSERT_EQ (replies.size(), 1u) << c.path;
        EXPECT_EQ (replies[0]->i0, c.written ? 0 : -1) << c.path;
        EXPECT_EQ (c.file.existsAsFile(), c.written) << c.path;
    }
    // Nothing else was written anywhere: not a cut name in the Presets folder, not a transient file.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (system_temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // The refused long path must not leave its first folder behind either, so the check has to
    // come before any folder is created.
    EXPECT_FALSE (presets.getChildFile ("abcdefghi").exists());
    // This folder lies in the system's temporary directory and not in the test's home, so the test
    // removes it itself.
    system_temporary.deleteRecursively();
}

// The rows run in order on one root. The second one depends on the first, which switched the flag
// on, to show that a 2 switches it off. 1027 is sent twice because its value is kept both in the
// root and in the processor.
TEST_F (DispatchRootState, CopiesEachValueIntoTheRootNode)
{
    auto& root = *p.root_chain;
    struct Case
    {
        int code, i0;
        // Called after the dispatch, so it reads the value that the command has just written.
        std::function<int()> read;
        int expected;
    } cases[] = {
        { 1021, 1, [&] { return (int) root.preset_flag_1; }, 1 },
        { 1021, 2, [&] { return (int) root.preset_flag_1; }, 0 }, // only 1 means on
        { 1022, 1, [&] { return (int) root.preset_flag_2; }, 1 },
        { 1023, 2, [&] { return root.preset_number; }, 2 },
        { 1024, 1, [&] { return (int) root.preset_modified; }, 1 },
        { 1025, 1, [&] { return (int) root.preset_favourite; }, 1 },
        { 1027, 3, [&] { return root.value_lock_mode; }, 3 },
        { 1027, 2, [&] { return p.value_lock_mode; }, 2 },
        { 1028, 640, [&] { return p.editor_height; }, 640 },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (dispatch (shell_test::make_record (c.code, c.i0)));
        EXPECT_EQ (c.read(), c.expected) << c.code << " " << c.i0;
    }

    // The name comes as text and not as a number, so it is tested apart from the table.
    auto* name = shell_test::make_record (1020);
    name->text = COMMAND_POST_copy_text ("Bass/Deep", 512);
    dispatch (name);
    EXPECT_EQ (root.preset_name, juce::String ("Bass/Deep"));
}

// The preset list arrives in a holder that the record owns, while the list inside is shared. The
// processor takes a share without copying, ignores an empty list and gives up the old list once a
// new one arrives.
TEST_F (DispatchRootState, KeepsANonEmptyPresetListOnly)
{
    auto list = std::make_shared<juce::Array<PresetInfo>>();
    list->add ({ "INIT", "A00", "/x/INIT.txt" });
    auto* r = shell_test::make_record (1019);
    COMMAND_POST_attach (*r, COMMAND_POST_owned (new KALBAudioProcessor::PresetListHolder { list }));
    dispatch (r);
    ASSERT_NE (p.preset_infos, nullptr);
    EXPECT_EQ (p.preset_infos.get(), list.get()) << "the list is kept shared, not copied";
    EXPECT_EQ ((*p.preset_infos)[0].rank, juce::String ("A00"));

    auto* empty = shell_test::make_record (1019);
    COMMAND_POST_attach (*empty, COMMAND_POST_owned (new KALBAudioProcessor::PresetListHolder {
                                     std::make_shared<juce::Array<PresetInfo>>() }));
    dispatch (empty);
    EXPECT_EQ (p.preset_infos.get(), list.get());
    EXPECT_EQ (list.use_count(), 2); // the test's and the processor's; the holder's share went with it

    auto second = std::make_shared<juce::Array<PresetInfo>>();
    second->add ({ "Bass", "A10", "/x/Bass.txt" });
    auto* newer = shell_test::make_record (1019);
    COMMAND_POST_attach (*newer, COMMAND_POST_owned (new KALBAudioProcessor::PresetListHolder { second }));
    dispatch (newer);
    EXPECT_EQ (p.preset_infos.get(), second.get());
    EXPECT_EQ (list.use_count(), 1) << "the former list left with the holder";
}

TEST_F (DispatchRootState, AnswersThePanelAndRearmsTheRoot)
{
    auto& root = *p.root_chain;
    dispatch (shell_test::make_record (1046));
    ASSERT_EQ (codes(), std::vector<int> ({ 520 }));
    EXPECT_EQ (posts[0]->id0, -1);

    dispatch (shell_test::make_record (1061));
    EXPECT_EQ (p.factory_presets_requested, 0); // all missing presets, not INIT only
    EXPECT_EQ (codes(), std::vector<int> ({ 506 }));

    // The processor's host parameter list stays while the fixture's tree is emptied: the update
    // publishes (523) and the command tells the panel (523).
    dispatch (shell_test::make_record (1026));
    EXPECT_EQ (codes(), std::vector<int> ({ 523, 523 }));
    // Kept aside, so that the test can try an absent list and one of its own.
    auto* processorLinks = root.host_parameters;
    root.host_parameters = nullptr;
    dispatch (shell_test::make_record (1026));
    EXPECT_TRUE (posts.empty()); // no host parameter list: nothing to publish
    // An empty entry in the list must not stop the update; the replies are the same as with the
    // processor's list.
    std::vector<KALB_HOST_PARAM*> links { nullptr };
    root.host_parameters = &links;
    dispatch (shell_test::make_record (1026));
    EXPECT_EQ (codes(), std::vector<int> ({ 523, 523 }));
    // Put back before the test ends, because links is a local vector and the root would be left
    // with a pointer to it.
    root.host_parameters = processorLinks;

    // 1068 sets the pulses to 3 again and shortens the timer to at most 0.017: 0.5 is cut down,
    // while 0.004, which is due sooner, stays.
    root.warm_up_pulses_left = 0;
    root.warm_up_timer = 0.5;
    dispatch (shell_test::make_record (1068));
    EXPECT_EQ (root.warm_up_pulses_left, 3);
    EXPECT_DOUBLE_EQ (root.warm_up_timer, 0.017);
    root.warm_up_timer = 0.004;
    dispatch (shell_test::make_record (1068));
    EXPECT_DOUBLE_EQ (root.warm_up_timer, 0.004);

    auto* node = add_node (3, 0);
    // Values that differ from the reset state, so that the checks show 1067 cleared all three.
    node->data->last_label_code = 12;
    node->data->last_label_value = 0.3f;
    node->data->label_repeat_count = 40;
    dispatch (shell_test::make_record (1067));
    EXPECT_EQ (node->data->last_label_code, -1);
    EXPECT_FLOAT_EQ (node->data->last_label_value, -1.0f);
    EXPECT_EQ (node->data->label_repeat_count, 0);
}

// i0 chooses the preference and i1 switches it. Off is sent first, so that the on afterwards is a
// real change.
TEST_F (DispatchRootState, SetsAPreferenceFile)
{
    dispatch (shell_test::make_record (1005, 2)); // i1 = 0: off
    EXPECT_FALSE (p.get_VEXO_Preference (2));
    auto* on = shell_test::make_record (1005, 2);
    on->i1 = 1;
    dispatch (on);
    EXPECT_TRUE (p.get_VEXO_Preference (2));
}

// 1050 stores a given value for a knob. An undo (1052) returns that value and keeps the knob's
// present one for redo, so the redo (1053) brings back 0.7 and not the 0.2 that was pushed. Each
// 522 reply carries the knob in i0, the value in f0 and the numbers of undo and redo steps in i1
// and i2.
TEST_F (DispatchKnobHistory, StepsBackToThePushedValueAndForwardToTheLaterOne)
{
    // A real master knob past the list's start, so that the position, not the first entry, is used.
    const auto knobs = knob_positions (p);
    ASSERT_GE (knobs.size(), 4u);
    const int k = knobs[3];
    // The first knob gets 0.95 next, so that a value read from the wrong knob would stand out from
    // the 0.2 and 0.7 used here.
    SG* knob = (*p.root_chain->MASTER_SG_LIST)[(size_t) k];
    (*p.root_chain->MASTER_SG_LIST)[(size_t) knobs[0]]->data->SG_GUI_POS_CURRENT_IN = 0.95f;

    auto* push = shell_test::make_record (1050, k);
    push->f0 = 0.2f;
    dispatch (push);
    ASSERT_EQ (with_code (522).size(), 1u);
    EXPECT_EQ (with_code (522)[0]->i1, 1);

    knob->data->SG_GUI_POS_CURRENT_IN = 0.7f;
    dispatch (shell_test::make_record (1052));
    auto back = with_code (522);
    ASSERT_EQ (back.size(), 1u);
    EXPECT_EQ (back[0]->i0, k);
    EXPECT_FLOAT_EQ (back[0]->f0, 0.2f);
    EXPECT_EQ (back[0]->i1, 0);
    EXPECT_EQ (back[0]->i2, 1);
    ASSERT_NE (p.knob_undo.peek_redo(), nullptr);
    EXPECT_FLOAT_EQ (p.knob_undo.peek_redo()->second, 0.7f);

    // The dispatcher only answers with the value and does not move the knob. The test does it in
    // the editor's place, since the redo saves the knob's present value for the next undo.
    knob->data->SG_GUI_POS_CURRENT_IN = 0.2f; // the editor applied the undo
    dispatch (shell_test::make_record (1053));
    auto forward = with_code (522);
    ASSERT_EQ (forward.size(), 1u);
    EXPECT_EQ (forward[0]->i0, k);
    EXPECT_FLOAT_EQ (forward[0]->f0, 0.7f);
    EXPECT_EQ (forward[0]->i1, 1);
    EXPECT_EQ (forward[0]->i2, 0);
}

// With nothing to step to, the reply names knob -1 but still reports the counts. The redo step put
// in first shows that a vain undo leaves the other list alone.
TEST_F (DispatchKnobHistory, EmptyListsAnswerWithNoKnob)
{
    p.knob_undo.push_redo (std::make_unique<std::pair<int32_t, float>> (1, 0.1f));
    dispatch (shell_test::make_record (1052));
    auto r = with_code (522);
    ASSERT_EQ (r.size(), 1u);
    EXPECT_EQ (r[0]->i0, -1);
    EXPECT_EQ (r[0]->i1, 0);
    EXPECT_EQ (r[0]->i2, 1);

    p.knob_undo.Clear();
    dispatch (shell_test::make_record (1053));
    r = with_code (522);
    ASSERT_EQ (r.size(), 1u);
    EXPECT_EQ (r[0]->i0, -1);
    EXPECT_EQ (r[0]->i2, 0);
}

// 1049 carries no value; it stores the one the knob has now. For a position past the list it still
// adds a step, with the value 0. 1051 only notes a knob and a value as the current pair and sends
// no reply.
TEST_F (DispatchKnobHistory, PushesTheKnobsPresentValueOrZero)
{
    const auto knobs = knob_positions (p);
    ASSERT_GE (knobs.size(), 2u);
    auto& masters = *p.root_chain->MASTER_SG_LIST;
    // Two different values, so that the 0.65 found below can only come from the knob that was
    // asked for.
    masters[(size_t) knobs[0]]->data->SG_GUI_POS_CURRENT_IN = 0.15f;
    masters[(size_t) knobs[1]]->data->SG_GUI_POS_CURRENT_IN = 0.65f;
    dispatch (shell_test::make_record (1049, knobs[1]));
    ASSERT_NE (p.knob_undo.peek_undo(), nullptr);
    EXPECT_EQ (p.knob_undo.peek_undo()->first, knobs[1]);
    EXPECT_FLOAT_EQ (p.knob_undo.peek_undo()->second, 0.65f);
    const int beyond = (int) masters.size(); // no such master
    dispatch (shell_test::make_record (1049, beyond));
    EXPECT_EQ (p.knob_undo.peek_undo()->first, beyond);
    EXPECT_FLOAT_EQ (p.knob_undo.peek_undo()->second, 0.0f);

    auto* set = shell_test::make_record (1051, 4);
    set->f0 = 0.9f;
    dispatch (set);
    EXPECT_TRUE (posts.empty());
    EXPECT_EQ (p.knob_current.first, 4);
    EXPECT_FLOAT_EQ (p.knob_current.second, 0.9f);
}

// Both lists hold at most 169 steps. Of 200 pushes 169 remain, so the last 31 undos find an empty
// list and must add nothing to the redo steps.
TEST_F (DispatchKnobHistory, KeepsAtMost169RedoStepsAfter200Undos)
{
    for (int i = 0; i < 200; ++i)
    {
        auto* push = shell_test::make_record (1050, i % 5);
        push->f0 = (float) i / 200.0f;
        dispatch (push);
    }
    EXPECT_EQ (p.knob_undo.get_undo_count(), 169);
    for (int i = 0; i < 200; ++i)
        dispatch (shell_test::make_record (1052));
    EXPECT_EQ (p.knob_undo.get_undo_count(), 0);
    EXPECT_EQ (p.knob_undo.get_redo_count(), 169);
}

namespace
{
// Sorts the processor's notifications into pure state changes and all others, so that a test can
// demand the first kind and rule out the second.
struct ChangeCounter : juce::AudioProcessorListener
{
    int state_changes = 0, other_changes = 0;
    // Pure virtual in the base class, so it needs a body even though parameter changes do not
    // matter here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Counts a notification only if the state flag is the one set, without parameter or
        // program information beside it.
        if (details.nonParameterStateChanged && ! details.parameterInfoChanged && ! details.programChanged)
            ++state_changes;
        else
            ++other_changes;
    }
};
} // namespace

// The host learns that its saved state is outdated when a preset is loaded and when the shape
// editor closes. A close without an open editor reports nothing, and neither does the opening: the
// count goes from 1 to 2 over the whole open and close.
TEST_F (DispatchPresetCommands, LoadAndShapeEditorCloseTellTheHostOfAStateChange)
{
    ChangeCounter counter;
    p.addListener (&counter);
    auto* load = shell_test::make_record (1010);
    load->text = COMMAND_POST_copy_text ("/tmp/x.txt", 512);
    dispatch (load);
    EXPECT_EQ (counter.state_changes, 1);

    dispatch (shell_test::make_record (1007)); // no shape editor shown: nothing
    EXPECT_EQ (counter.state_changes, 1);
    SG* node = add_node (27, 0, 2);
    COMMAND_POST* open = record_for (1002, node);
    dispatch (open);
    dispatch (shell_test::make_record (1007));
    EXPECT_EQ (counter.state_changes, 2);
    EXPECT_EQ (counter.other_changes, 0);
    // The counter lives on this function's stack and the processor outlives it, so it has to be
    // taken off the listener list first.
    p.removeListener (&counter);
}

// With a single master only index 0 exists for 1048, so 1 is the first one beyond. Each record
// still counts as handled and gets no reply.
TEST_F (DispatchRootState, OutOfRangeIndicesAreIgnored)
{
    add_master (3, 0);
    struct Case
    {
        int code, i0;
    } cases[] = { { 1048, -1 }, { 1048, 1 }, { 1048, 1 << 30 }, { 1005, -1 }, { 1005, 99 }, { 1020, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (dispatch (shell_test::make_record (c.code, c.i0))) << c.code;
        EXPECT_TRUE (posts.empty()) << c.code << " " << c.i0;
    }
    EXPECT_EQ (p.root_chain->preset_name, juce::String ("INIT")); // 1020 without a text keeps the name
}

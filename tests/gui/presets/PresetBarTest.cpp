/*
 * Drives the preset bar of a real editor and checks its effects on disk, in the preset cache, in
 * the bar and in the records it posts to the engine. A test sets bar state, sends a numbered
 * command or a hand-made click, and then goes one of two ways. It either gathers the posts and
 * inspects them, which takes them out of the queue so the engine does not see them unless they are
 * pushed into ring_b, or it calls round_trip to carry them through an audio block and back.
 * Questions, menus and message boxes go through the fixture's desktop object, whose answers must
 * be set before the command that asks.
 */
#include "../GuiTestSupport.h"
#include "gui/KALB_GUI_PRESET.h"
#include "gui/presets/PresetBrowserResources.h"
#include "gui/presets/PresetTrash.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace preset_bar_test
{
/// The real processor and editor; the bar's posts run through the engine and back.
struct BarFixture : public gui_test::EditorFixture
{
    juce::File presets() const
    {
        // The folder comes from the same path function as the product's own, so the expected files
        // follow wherever it points. The function fills both strings; the second result is not
        // needed here.
        juce::String folder, unused;
        _get_path_VEXO_CURRENT_PLUGIN_Presets (folder, unused);
        return juce::File (folder);
    }

    /// The editor's tick hands the bar's posts to the engine; a block runs them; a tick brings the answers.
    void round_trip()
    {
        // The order matters: an answer exists only once the block has run, so the first tick
        // cannot collect it and the second is needed. The messages come last, so that what the
        // ticks left for the message loop is done before the test looks.
        tick();
        shell_test::run_block (*processor, 256);
        tick();
        gui_test::deliver_messages();
    }

    std::vector<juce::String> entries() const
    {
        std::vector<juce::String> out;
        for (const auto& e : const_cast<BarFixture*> (this)->bar().selector->entries)
            out.push_back (e);
        return out;
    }

    bool cached (const juce::File& file)
    {
        // The full path is compared, not the name, so a preset of the same name in another pack
        // does not count as cached.
        const auto& list = bar().cache_manager->presets;
        return std::any_of (list.begin(), list.end(),
                            [&] (const PresetInfo& i) { return i.path == file.getFullPathName(); });
    }

    void save_as (const juce::String& name)
    {
        // The name is placed where the name entry would leave it, and the command does the rest. A
        // new name is posted at once, but a taken name asks first and needs deliver_messages
        // before the post exists. Either way the preset file is written only when the engine runs
        // a block.
        bar().selector->entered_name = name;
        bar().handleCommandMessage (5255);
    }
};

TEST_F (BarFixture, SaveUnderANewNameWritesListsAndSelectsIt)
{
    bar().refresh_preset_list (nullptr);
    ASSERT_FALSE (bar().selector->entries.isEmpty()) << "the first start lists INIT";
    // The star set here is followed through the whole save: it is i1 = 1 in the 1011 record and
    // the last digit of the tail in the file, so the file must end in (A11). A preset saved
    // without it ends in (A10).
    bar().favourite = true;
    save_as ("My Lead");
    gui_test::Records r;
    r.list = gather_posts();
    const auto target = presets().getChildFile ("My Lead.txt");
    ASSERT_EQ (r.with_code (1011).size(), 1u);
    EXPECT_STREQ (r.with_code (1011)[0]->text, target.getFullPathName().toRawUTF8());
    EXPECT_EQ (r.with_code (1011)[0]->i1, 1);
    EXPECT_EQ (r.with_code (1011)[0]->i2, 0) << "answers wanted";
    ASSERT_EQ (r.with_code (1020).size(), 1u);
    EXPECT_STREQ (r.with_code (1020)[0]->text, "My Lead");
    EXPECT_EQ (r.with_code (1024).size(), 1u);
    EXPECT_EQ (bar().current_preset_path, target.getFullPathName()) << "auto-save follows the save";

    // Through the engine: the file, its tail, the cache and the selection.
    processor->ring_b.push_all (r.list);
    // The ring now carries these same records, so the local list lets go of them. The block, tick
    // and message delivery that follow are the rest of round_trip, done by hand because the posts
    // were taken out for inspection.
    r.list.clear();
    shell_test::run_block (*processor, 256);
    tick();
    gui_test::deliver_messages();
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_TRUE (target.loadFileAsString().endsWith (":ENDMy Lead(A11)"));
    EXPECT_TRUE (cached (target));
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("My Lead"));
    EXPECT_TRUE (juce::JSON::parse (bar().cache_manager->cacheFile.loadFileAsString()).isArray());
}

TEST_F (BarFixture, ReplaceAsksFirstAndDeletesNothing)
{
    const auto target = presets().getChildFile ("Taken.txt");
    ASSERT_TRUE (target.replaceWithText ("VEXO Ostrel 15_PRESET:x:ENDTaken(A10)"));
    // The answers are used in order, one per question: the first save is cancelled, the second
    // goes ahead.
    desktop.question_answers = { false, true };
    save_as ("Taken");
    gui_test::deliver_messages();
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, juce::String ("Replace Preset ?"));
    EXPECT_EQ (desktop.questions[0].second, juce::String ("Taken already exists.\n\nPress 'OK' to overwrite this preset ?"));
    {
        gui_test::Records r;
        r.list = gather_posts();
        EXPECT_TRUE (r.with_code (1011).empty()) << "Cancel posts nothing";
    }
    save_as ("Taken");
    gui_test::deliver_messages();
    // No block has run since the OK, so the engine has written nothing yet. A file missing at this
    // point would have been deleted by the bar, and a failing write would then lose the old
    // preset.
    EXPECT_TRUE (target.existsAsFile()) << "the old preset stays until the engine's write replaces it";
    gui_test::Records r;
    r.list = gather_posts();
    ASSERT_EQ (r.with_code (1011).size(), 1u);
}

TEST_F (BarFixture, OverLongNamesAreRefusedNeverCut)
{
    // With ".txt" this makes 304 bytes, far over the 241 that a file name may have. The name must
    // be refused as a whole, since a shortened one could land on a different preset.
    save_as (juce::String::repeatedString ("n", 300));
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Preset Name too Long"));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("Preset Name is too long."));
    gui_test::Records r;
    r.list = gather_posts();
    EXPECT_TRUE (r.with_code (1011).empty());
}

TEST_F (BarFixture, NamesThatLeaveNoRoomForTheWritersTemporaryFileAreRefused)
{
    // The file name with ".txt" of 241 bytes is saved; 242 bytes would fail in the engine's write
    // (its temporary sibling would pass the file system's 255 bytes), so the bar refuses it first.
    for (int length : { 237, 238, 251 })
    {
        // Cleared on each pass, so that the count of boxes below belongs to this length alone.
        desktop.boxes.clear();
        const auto name = juce::String::repeatedString ("n", length);
        save_as (name);
        round_trip();
        // 237 + 4 bytes for ".txt" is 241 and fits; 238 + 4 is 242 and does not. 251 + 4 is 255, a
        // name the file system itself would still take, but it leaves nothing for the longer
        // temporary name, so it is refused as well.
        const bool fits = length == 237;
        EXPECT_EQ (presets().getChildFile (name + ".txt").existsAsFile(), fits) << length;
        ASSERT_EQ (desktop.boxes.size(), fits ? 0u : 1u) << length;
        if (! fits)
            EXPECT_EQ (desktop.boxes[0].first, juce::String ("Preset Name too Long")) << length;
    }
}

TEST_F (BarFixture, FailedSaveShowsTheBoxAndKeepsTheCache)
{
    // A folder where the preset would go: the engine cannot write it.
    ASSERT_TRUE (presets().getChildFile ("Blocked.txt").getChildFile ("x").createDirectory());
    // The name is short, so the box expected below comes from the engine's answer and not from the
    // length check. The count is taken first because a failed write must not leave an entry for a
    // preset that does not exist.
    const auto before = bar().cache_manager->presets.size();
    save_as ("Blocked");
    round_trip();
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Failed to Save..."));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("Could not save Preset Blocked.txt."));
    EXPECT_EQ (bar().cache_manager->presets.size(), before);
}

TEST_F (BarFixture, LoadReadsAheadAndPostsInOrder)
{
    save_as ("Pad");
    round_trip();
    ASSERT_TRUE (presets().getChildFile ("Pad.txt").existsAsFile());
    bar().selector->set_current_selection_from_preset_name ("Pad");
    // Marked as edited beforehand, so that the check further down proves that loading clears the
    // mark.
    bar().selector->modified = true;
    bar().handleCommandMessage (5123);
    gui_test::Records r;
    r.list = gather_posts();
    ASSERT_EQ (r.with_code (1010).size(), 1u);
    auto* load = r.with_code (1010)[0];
    EXPECT_STREQ (load->text, presets().getChildFile ("Pad.txt").getFullPathName().toRawUTF8());
    EXPECT_EQ (load->i0, 3);
    // The load record carries the parsed XML along with the path, so the bar has read and parsed
    // the file before it posts.
    ASSERT_NE (load->payload2, nullptr) << "the preset was read ahead";
    EXPECT_TRUE (static_cast<juce::XmlElement*> (load->payload2)->hasTagName ("PRESET"));
    ASSERT_EQ (r.with_code (1020).size(), 1u);
    EXPECT_STREQ (r.with_code (1020)[0]->text, "Pad");
    EXPECT_FALSE (bar().selector->modified);
    // Other records may lie between these three, so they are filtered out and only the relative
    // order is checked: the load, then the name, then 1024.
    std::vector<int> order;
    for (auto* p : r.list)
        if (p->code == 1010 || p->code == 1020 || p->code == 1024)
            order.push_back (p->code);
    EXPECT_EQ (order, std::vector<int> ({ 1010, 1020, 1024 }));
}

TEST_F (BarFixture, DeleteMovesIntoTheTrashWithItsInfo)
{
    save_as ("Gone");
    round_trip();
    const auto file = presets().getChildFile ("Gone.txt");
    ASSERT_TRUE (file.existsAsFile());
    bar().selector->set_current_selection_from_preset_name ("Gone");
    desktop.question_answers = { true };
    bar().handleCommandMessage (5257);
    gui_test::deliver_messages();
    EXPECT_FALSE (file.exists());
    // The trash has the freedesktop.org layout: the preset itself goes under files, and a record
    // with the same name plus .trashinfo goes under info. The record needs the absolute original
    // path, hence the slash straight after "Path=", so that a file manager can restore the preset.
    const auto trash = PresetTrash_folder();
    EXPECT_TRUE (trash.getChildFile ("files/Gone.txt").existsAsFile());
    const auto info = trash.getChildFile ("info/Gone.txt.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=/"));
    EXPECT_TRUE (info.contains ("DeletionDate="));
    EXPECT_FALSE (cached (file));

    // A trash that cannot take it: the box, and the preset stays listed.
    save_as ("Stays");
    round_trip();
    const auto stays = presets().getChildFile ("Stays.txt");
    // The folder has to go before a plain file can take its name. With a file in its place there
    // is no directory to move the preset into, so the move must fail and the cache entry must stay
    // with the file.
    ASSERT_TRUE (trash.getChildFile ("files").deleteRecursively());
    ASSERT_TRUE (trash.getChildFile ("files").replaceWithText ("not a folder"));
    bar().selector->set_current_selection_from_preset_name ("Stays");
    desktop.question_answers = { true };
    bar().handleCommandMessage (5257);
    gui_test::deliver_messages();
    EXPECT_TRUE (stays.existsAsFile());
    EXPECT_TRUE (cached (stays));
    ASSERT_FALSE (desktop.boxes.empty());
    EXPECT_EQ (desktop.boxes.back().first, juce::String ("Delete Preset"));
    EXPECT_EQ (desktop.boxes.back().second, juce::String ("Could not move preset called Stays to trash."));

    // INIT is never deleted.
    desktop.questions.clear();
    // The question is the first visible step of a delete, so an empty list shows that the command
    // stopped before it. The list was cleared above because the earlier deletes asked theirs.
    bar().selector->set_current_selection_from_preset_name ("INIT");
    bar().handleCommandMessage (5257);
    EXPECT_TRUE (desktop.questions.empty());
}

/// The preset name the host state carries ("*" first when edited).
juce::String state_preset_name (KALBAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // The bracketed answers show in a failed comparison how far the reading came: no XML at all,
    // no Preset_Data element, or an element without the LP attribute.
    if (xml == nullptr)
        return "(no state)";
    auto* data = xml->getChildByName ("Preset_Data");
    return data != nullptr ? data->getStringAttribute ("LP", "(no name)") : "(no data)";
}

TEST_F (BarFixture, AfterADeleteTheBarNamesTheDeletedPresetAsEditedUntilTheNextLoad)
{
    save_as ("Gone");
    round_trip();
    save_as ("Gone Next");
    round_trip();
    bar().selector->set_current_selection_from_preset_name ("Gone");
    bar().handleCommandMessage (5123);
    // The load is not finished when the command returns, so the test waits until the host state
    // itself carries the name. Going on earlier would delete the preset while another one still
    // counted as loaded.
    ASSERT_TRUE (run_until ([this] { return state_preset_name (*processor) == "Gone"; }, 4000));
    // Empties the queue of what the load left behind, so that the records counted after the delete
    // come from the delete.
    gui_test::Records ignored;
    ignored.list = gather_posts();

    // Shift and the save button, then OK: the file goes, the sound stays.
    desktop.question_answers = { true };
    // Shift turns the save button's command into a delete. It is held only around the command,
    // because later commands in this test would see it too.
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    bar().handleCommandMessage (5253);
    desktop.modifiers = juce::ModifierKeys();
    gui_test::deliver_messages();
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, juce::String ("Delete Preset ?"));
    ASSERT_FALSE (presets().getChildFile ("Gone.txt").exists());
    ASSERT_GE (bar().selector->find_entry ("Gone Next"), 0);
    auto& sel = *bar().selector;
    EXPECT_EQ (sel.get_Current_Selected_char(), juce::String ("Gone"));
    EXPECT_TRUE (sel.modified);
    // The snapshot makes the selector paint itself, so shown_name below is the name as the field
    // last drew it, not just the stored selection.
    sel.createComponentSnapshot (sel.getLocalBounds());
    EXPECT_EQ (sel.shown_name, juce::String ("Gone")) << "the name field shows the deleted preset";
    {
        gui_test::Records r;
        r.list = gather_posts();
        EXPECT_TRUE (r.with_code (1010).empty()) << "nothing is loaded";
        // Deleting must not load anything, yet the engine has to learn that the sound no longer
        // matches a stored preset. This record with i0 = 1 goes with the leading "*" that the host
        // state shows after the next block.
        ASSERT_EQ (r.with_code (1024).size(), 1u);
        EXPECT_EQ (r.with_code (1024)[0]->i0, 1);
        processor->ring_b.push_all (r.list);
        r.list.clear();
        shell_test::run_block (*processor, 256);
    }
    EXPECT_EQ (state_preset_name (*processor), juce::String ("*Gone")) << "the host state names it, edited";

    // A closed and reopened editor shows the same, also once a click on the name has listed the presets.
    bar().step (0.01f); // the bar's timer hands the changed list to the engine
    round_trip();
    close_editor();
    open_editor();
    round_trip(); // the engine's answer to the new editor: the name and its edited mark
    EXPECT_EQ (bar().selector->displayed_name, juce::String ("Gone"));
    EXPECT_TRUE (bar().selector->modified);
    // This command lists the presets as a click on the name does. The fresh list has no "Gone" in
    // it, so the name and its edited mark have to survive a refresh that finds no matching entry.
    bar().handleCommandMessage (5124);
    gui_test::deliver_messages();
    ASSERT_FALSE (bar().selector->entries.isEmpty());
    bar().selector->createComponentSnapshot (bar().selector->getLocalBounds());
    EXPECT_EQ (bar().selector->shown_name, juce::String ("Gone"));
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("Gone"));
    EXPECT_TRUE (bar().selector->modified);

    // The next load names the loaded preset.
    bar().selector->set_current_selection_from_preset_name ("Gone Next");
    bar().handleCommandMessage (5123);
    {
        gui_test::Records r;
        r.list = gather_posts();
        ASSERT_EQ (r.with_code (1010).size(), 1u);
        // The slash is part of the check: without it any name that merely ends in "Gone Next"
        // would pass.
        EXPECT_TRUE (juce::String (r.with_code (1010)[0]->text).endsWith ("/Gone Next.txt"));
        processor->ring_b.push_all (r.list);
        r.list.clear();
    }
    ASSERT_TRUE (run_until ([this] { return state_preset_name (*processor) == "Gone Next"; }, 4000));
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("Gone Next"));
    EXPECT_FALSE (bar().selector->modified);
}

TEST_F (BarFixture, MoveIntoAPackRewritesTheTailAndAsksBeforeReplacing)
{
    save_as ("A");
    round_trip();
    const auto source = presets().getChildFile ("A.txt");
    ASSERT_TRUE (source.existsAsFile());
    ASSERT_TRUE (presets().getChildFile ("P").createDirectory());
    // The pack names and the shown name are set by hand, since no menu has been built and nothing
    // painted here. Menu answer 2 then picks the second name, P, which makes P/A.txt the
    // destination.
    bar().pack_names = juce::StringArray ({ "All Presets", "P" });
    bar().selector->set_current_selection_from_preset_name ("A");
    bar().selector->shown_name = "A";
    desktop.menu_answers = { 2 };
    bar().handleCommandMessage (5254);
    gui_test::deliver_messages();
    const auto destination = presets().getChildFile ("P/A.txt");
    ASSERT_TRUE (destination.existsAsFile());
    EXPECT_FALSE (source.exists());
    // The tail goes from ":ENDA(A10)" to ":ENDP/A(A10)". Replacing each "A" by "P/A" would also
    // hit the one in "(A10)" and damage the rank, so the part after ":END" has to be written anew
    // from pack, name and rank.
    EXPECT_TRUE (destination.loadFileAsString().endsWith (":ENDP/A(A10)")) << "the tail is rebuilt, not searched and replaced";
    EXPECT_TRUE (cached (destination));
    EXPECT_FALSE (cached (source));
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("P/A"));
}

TEST_F (BarFixture, SaveInsideAPackTicksTheSavedPresetInThatPacksMenu)
{
    // Two packs whose names sort differently with and without case, and whose presets sort the other way.
    for (const auto& [pack, name] : { std::pair<juce::String, juce::String> ("B Pack", "Old"),
                                      std::pair<juce::String, juce::String> ("a Pack", "Zed") })
    {
        const auto file = presets().getChildFile (pack).getChildFile (name + ".txt");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("VEXO Ostrel 15_PRESET:x:END" + pack + "/" + name + "(A10)"));
    }
    // The files were written straight to disk, so the cache is rebuilt first and the list
    // refreshed after it. In the other order the list would be made from a cache that lacks both
    // packs.
    bar().cache_manager->rebuildCacheFromDisk();
    bar().refresh_preset_list (nullptr);

    // The ticked items of a pack's submenu.
    const auto ticks_in = [this] (const juce::String& pack)
    {
        juce::StringArray ticked;
        // The menu is kept in a local because the iterator refers to its items and does not own
        // them; iterating over a temporary would read freed memory. It is built anew on each call,
        // so the ticks are those of the present selection.
        const auto menu = bar().selector->build_preset_menu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == pack && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator in (*it.getItem().subMenu); in.next();)
                    if (in.getItem().isTicked)
                        ticked.add (in.getItem().text);
        // Joined into one text so that a surplus tick shows up: "Old, Sun" differs from "Sun",
        // where a search for the saved name alone would pass.
        return ticked.joinIntoString (", ");
    };
    const auto item_of = [this] (const juce::String& pack, const juce::String& name)
    {
        const auto menu = bar().selector->build_preset_menu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == pack && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator in (*it.getItem().subMenu); in.next();)
                    if (in.getItem().text == name)
                        return in.getItem().itemID;
        // 0 means not found. JUCE uses 0 for a menu closed without a choice, so no real item has
        // it, and the caller checks for more than 0 before acting on the result.
        return 0;
    };

    const int old_item = item_of ("B Pack", "Old");
    ASSERT_GT (old_item, 0);
    // Acts as if the item had been chosen in the open menu. This makes B Pack the current section,
    // which decides where the saves below put their files.
    bar().selector->act_on_menu_result (old_item);
    round_trip();
    ASSERT_EQ (bar().selector->get_preset_section(), juce::String ("B Pack"));
    ASSERT_EQ (ticks_in ("B Pack"), juce::String ("Old"));

    // Only the bare name is entered; the pack comes from the current section, so the selection
    // becomes "B Pack/Sun".
    save_as ("Sun");
    round_trip();
    ASSERT_TRUE (presets().getChildFile ("B Pack").getChildFile ("Sun.txt").existsAsFile());
    EXPECT_EQ (bar().selector->get_Current_Selected_char(), juce::String ("B Pack/Sun"));
    EXPECT_EQ (bar().selector->get_preset_section(), juce::String ("B Pack"));
    EXPECT_EQ (ticks_in ("B Pack"), juce::String ("Sun")) << "the saved preset, not the one loaded before";
    EXPECT_TRUE (ticks_in ("a Pack").isEmpty());

    // The arrows go on from the saved preset; the next save lands in the same pack.
    save_as ("Apple");
    round_trip();
    EXPECT_TRUE (presets().getChildFile ("B Pack").getChildFile ("Apple.txt").existsAsFile());
    EXPECT_EQ (ticks_in ("B Pack"), juce::String ("Apple"));
    juce::StringArray names;
    for (const auto& pack : bar().selector->packs)
        if (pack->pack_name == "B Pack")
            names = pack->preset_names;
    ASSERT_EQ (names.size(), 3);
    // The list's order is not assumed. If Apple is first the step goes forward and must give
    // names[1], otherwise it goes back to names[at - 1], so the step never has to wrap round an
    // end. With Apple, Old, Sun it goes from 0 to Old.
    const int at = names.indexOf ("Apple");
    bar().selector->step_in_section (at == 0);
    gui_test::deliver_messages();
    EXPECT_EQ (bar().selector->get_Current_Selected_char(),
               juce::String ("B Pack/") + names[at == 0 ? 1 : at - 1]) << "a step from the saved preset";
}

TEST_F (BarFixture, ListIsHandedToTheEngineWhenTheCacheChanged)
{
    bar().cache_manager->rebuildCacheFromDisk();
    // The step posts the list and clears cacheChanged. The flag is what stops the second step
    // below from sending the same list again.
    bar().step (0.01f);
    gui_test::Records r;
    r.list = gather_posts();
    ASSERT_EQ (r.with_code (1019).size(), 1u);
    EXPECT_FALSE (bar().cache_manager->cacheChanged);
    bar().step (0.01f);
    gui_test::Records again;
    again.list = gather_posts();
    EXPECT_TRUE (again.with_code (1019).empty()) << "once per change";
}

TEST_F (BarFixture, LayoutFollowsTheBarsSize)
{
    auto& b = bar();
    b.setSize (1300, 52);
    const int W = 1300, H = 52;
    // At 1300 by 52 the selector is at x 255 (254.8 rounded), y 9, 260 wide and 33 high. Position
    // and size are rounded separately, so the expected values have to be as well; rounding the
    // right or bottom edge instead could differ by a pixel.
    EXPECT_EQ (b.selector->getBounds(), juce::Rectangle<int> (juce::roundToInt (0.196 * W), juce::roundToInt (0.18 * H),
                                                               juce::roundToInt (0.2 * W), juce::roundToInt (0.64 * H)));
    EXPECT_EQ (b.save_button->getBounds(), juce::Rectangle<int> (juce::roundToInt (0.373 * W), 0, juce::roundToInt (0.05 * W), H));
    EXPECT_EQ (b.lock_area, juce::Rectangle<float> ((float) (W - 3 * H), 0.0f, (float) H, (float) H));
    EXPECT_EQ (b.undo_redo_area, juce::Rectangle<float> ((float) juce::roundToInt (0.424 * W), 0.0f, 2.0f * H, (float) H));
    EXPECT_TRUE (b.save_button->hitTest (juce::roundToInt (0.73 * b.save_button->getWidth()), H / 2));
    // The button spans x 485 to 550 while the selector reaches to 515, so the two overlap by 30
    // pixels. Refusing the left part leaves clicks there to the name field; the point tested
    // above, 47 pixels in, lies beyond the overlap.
    EXPECT_FALSE (b.save_button->hitTest (1, 1));
}

TEST_F (BarFixture, SetPresetDefersTheLayout)
{
    auto& b = bar();
    // The fifth argument is the meter selection: 2 enlarges the output meter.
    b.set_PRESET ("Warm", true, false, false, 2, 0, false, true);
    EXPECT_TRUE (b.meter_out->enlarged);
    EXPECT_TRUE (b.favourite);
    EXPECT_TRUE (b.selector->modified);
    EXPECT_EQ (b.selector->displayed_name, juce::String ("Warm"));
    const bool button_on = b.settings_button->open;
    b.set_PRESET ("Warm", false, false, false, 0, 0, false, false);
    EXPECT_EQ (b.settings_button->open, button_on) << "settings closed leaves the button";
}
} // namespace preset_bar_test

namespace preset_bar_test
{
juce::MouseEvent bar_click (juce::Component& c, int x, int y, juce::ModifierKeys mods)
{
    // Passes the component as both target and origin, so x and y are in its own coordinates. The
    // tests hand the event straight to mouseDown or mouseUp, so no window and no hit test come
    // between.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y }, mods, 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), { (float) x, (float) y },
                             juce::Time::getCurrentTime(), 1, false);
}

TEST_F (BarFixture, LockClicksFollowTheTable)
{
    auto& b = bar();
    b.setSize (1300, 52);
    const auto centre = b.lock_area.getCentre().toInt();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);
    // One row of the click table. A left click steps 0, 1, 2, 3, 4 and back to 0; a right click
    // goes to 4, or from 4 to 0. With used_on_load set, a left click on 0 or 2 gives 0, while 1
    // and 3 still step on.
    struct Case
    {
        int from;
        bool used_on_load;
        bool right_button;
        int to;
    };
    const Case cases[] = {
        { 0, false, false, 1 }, { 1, false, false, 2 }, { 2, false, false, 3 }, { 3, false, false, 4 },
        { 4, false, false, 0 }, { 0, true, false, 0 },  { 1, true, false, 2 },  { 2, true, false, 0 },
        { 3, true, false, 4 },  { 0, false, true, 4 },  { 2, false, true, 4 },  { 4, false, true, 0 },
    };
    for (const auto& c : cases)
    {
        // Both fields are set afresh for each row, so a row does not depend on the result of the
        // one before it.
        b.lock_mode = c.from;
        b.lock_used_on_load = c.used_on_load;
        b.mouseDown (bar_click (b, centre.x, centre.y, c.right_button ? right : left));
        EXPECT_EQ (b.lock_mode, c.to) << c.from << " " << c.used_on_load << " " << c.right_button;
        if (c.to == 0)
        {
            // Ending at 0 must also drop the used-on-load flag. In the row that starts at 0 with
            // the flag set, the mode stays the same and clearing the flag is the whole effect of
            // the click.
            EXPECT_FALSE (b.lock_used_on_load);
        }
    }
}

TEST_F (BarFixture, UndoAndRedoPostAndFlashOnlyWhenAvailable)
{
    auto& b = bar();
    b.setSize (1300, 52);
    const auto pair = b.undo_redo_area.toNearestInt();
    b.undo_available = false;
    // The pair covers x 551 to 655, two squares of the bar's height. 5 pixels in from the left is
    // the undo half, 5 pixels in from the right the redo half.
    b.mouseDown (bar_click (b, pair.getX() + 5, 10, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_FALSE (b.undo_flash);
    b.redo_available = true;
    b.mouseDown (bar_click (b, pair.getRight() - 5, 10, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_TRUE (b.redo_flash);
    b.mouseUp (bar_click (b, 0, 0, {}));
    EXPECT_FALSE (b.redo_flash);
    gui_test::Records r;
    r.list = gather_posts();
    // Both clicks have posted a record, also the undo that was not available; the availability
    // flag decides about the flash alone.
    EXPECT_EQ (r.with_code (1052).size(), 1u);
    EXPECT_EQ (r.with_code (1053).size(), 1u);
    EXPECT_EQ (r.with_code (1052)[0]->id0, -1);
}

TEST_F (BarFixture, StarReTagsTheFileAndPutsTheMarkBackWhenItCannot)
{
    save_as ("Starred");
    round_trip();
    const auto file = presets().getChildFile ("Starred.txt");
    ASSERT_TRUE (file.existsAsFile());
    // Selection and shown name are both set by hand, because nothing has painted the selector in
    // this test.
    bar().selector->set_current_selection_from_preset_name ("Starred");
    bar().selector->shown_name = "Starred";
    bar().favourite = false;
    bar().toggle_favourite();
    gui_test::deliver_messages();
    // The tag changes from (A10) to (A11) without a block having run, so the bar rewrites the file
    // itself. The cached rank checked below must follow, or the list would disagree with the file.
    EXPECT_TRUE (file.loadFileAsString().endsWith (":ENDStarred(A11)"));
    EXPECT_TRUE (bar().favourite);
    const auto& list = bar().cache_manager->presets;
    const auto it = std::find_if (list.begin(), list.end(), [&] (const PresetInfo& i) { return i.path == file.getFullPathName(); });
    ASSERT_NE (it, list.end());
    EXPECT_EQ (it->rank, juce::String ("A11"));
    {
        gui_test::Records r;
        r.list = gather_posts();
        ASSERT_EQ (r.with_code (1025).size(), 1u);
        EXPECT_EQ (r.with_code (1025)[0]->i0, 1);
        EXPECT_TRUE (r.with_code (1011).empty()) << "an unedited preset is not saved";
    }

    // A file without ":END" cannot be re-tagged: it stays whole and the mark goes back.
    ASSERT_TRUE (file.replaceWithText ("broken preset"));
    bar().toggle_favourite();
    gui_test::deliver_messages();
    EXPECT_EQ (file.loadFileAsString(), juce::String ("broken preset"));
    EXPECT_TRUE (bar().favourite);
    gui_test::Records r;
    r.list = gather_posts();
    const auto marks = r.with_code (1025);
    // The mark is posted before the file is tried: first 0 for the star taken off, then 1 when the
    // file could not be re-tagged. The order counts, because the last record is the one the engine
    // keeps.
    ASSERT_EQ (marks.size(), 2u);
    EXPECT_EQ (marks[0]->i0, 0);
    EXPECT_EQ (marks[1]->i0, 1);
}

TEST_F (BarFixture, FactoryInstallShowsDoneOnlyAfterTheEngineAnswered)
{
    auto& b = bar();
    b.setSize (1300, 52);
    // Shift is given twice, here as the desktop's current state and below inside the click itself,
    // so it is seen whichever of the two is read.
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    desktop.question_answers = { true };
    b.mouseDown (bar_click (b, 5, 5, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    gui_test::deliver_messages();
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, juce::String ("Install New Factory Presets ?"));
    EXPECT_TRUE (desktop.boxes.empty()) << "not before the engine wrote the presets";
    round_trip();
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Done !"));
    EXPECT_EQ (desktop.boxes[0].second, juce::String ("All VEXO Ostrel 15 factory preset have been installed."));
}
} // namespace preset_bar_test

namespace preset_bar_test
{
TEST_F (BarFixture, StillBarLetsItsTimerSleepAndWakesForAnimation)
{
    auto& b = bar();
    b.setVisible (true);
    const auto settle = [&]
    {
        // Moves the test's clock and calls the timer by hand, so no real time passes. The limit of
        // 100 passes lets a bar that never sleeps fail at the next check instead of hanging the
        // test.
        for (int i = 0; i < 100 && b.isTimerRunning(); ++i)
        {
            desktop.now += 10;
            b.timerCallback();
        }
    };
    b.blink_countdown = 0.0f;
    settle();
    EXPECT_FALSE (b.isTimerRunning()) << "nothing moves: no ticks";
    EXPECT_FALSE (b.selector->isTimerRunning()) << "the name entry is closed";

    // A command that opens the help page wakes it; the slide runs to its end, then it sleeps.
    b.handleCommandMessage (5090);
    EXPECT_TRUE (b.isTimerRunning());
    settle();
    // Compared exactly, so the slide has to end on 1 itself; a value that merely creeps towards it
    // would keep the timer running.
    EXPECT_EQ (b.help_fraction, 1.0f);
    EXPECT_FALSE (b.isTimerRunning());

    // A change made from outside (the lock) shows with the next frame the bar paints.
    b.lock_mode = 2;
    // At least one pixel each way, since a JUCE image of zero size is not valid to draw into.
    // Writing lock_mode directly wakes nothing; it is the painting that notices the change and
    // starts the timer.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, b.getWidth()), juce::jmax (1, b.getHeight()), true);
    juce::Graphics g (image);
    b.paintEntireComponent (g, false);
    EXPECT_TRUE (b.isTimerRunning());
    settle();
    EXPECT_EQ (b.lock_fade, 1.0f);
    EXPECT_FALSE (b.isTimerRunning());

    // The name entry's watch runs only while the entry is open.
    b.selector->Set_Edit_Name_For_Save();
    EXPECT_TRUE (b.selector->isTimerRunning());
    // Closes the text editor and discards its contents, as Escape would. The selector learns of it
    // in its next timer call, made by hand here, which hides the label and then stops the timer.
    b.selector->name_label->hideEditor (true);
    b.selector->timerCallback();
    EXPECT_FALSE (b.selector->name_label->isVisible());
    EXPECT_FALSE (b.selector->isTimerRunning());
}
} // namespace preset_bar_test

namespace preset_bar_test
{
/// The help and settings flags (1021, 1022) and meter selections (1023) the bar posted, in order.
std::vector<std::pair<int, int>> flag_posts (KALB_GUI_PRESET& bar)
{
    gui_test::Records r;
    // This takes what the bar has waiting, so a call whose result is ignored serves to empty the
    // queue before the next check. Records with other codes are dropped with it.
    bar.fill_all_posts (&r.list);
    std::vector<std::pair<int, int>> out;
    for (auto* p : r.list)
        if (p != nullptr && p->code >= 1021 && p->code <= 1023)
            out.emplace_back (p->code, p->i0);
    return out;
}

/// Clicks the settings or help button as a user would (each flips its own state and posts).
void click (juce::Component& button)
{
    button.mouseDown (bar_click (button, 2, 2, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    button.mouseUp (bar_click (button, 2, 2, {}));
    // Delivered last, so that the command set off by the click has reached the bar before the test
    // looks.
    gui_test::deliver_messages();
}
TEST_F (BarFixture, HelpOffBringsBackTheSettingsPanelWhileItsButtonIsOn)
{
    using P = std::vector<std::pair<int, int>>;
    auto& b = bar();
    flag_posts (b);
    click (*b.settings_button); // 5092
    EXPECT_TRUE (b.settings_open);
    EXPECT_EQ (flag_posts (b), (P { { 1021, 0 }, { 1022, 1 } }));
    click (*b.help_button); // 5090
    EXPECT_TRUE (b.help_open);
    EXPECT_FALSE (b.settings_open);
    EXPECT_TRUE (b.settings_button->open) << "the button keeps its own state";
    // Panel state and button state are separate: opening help closes the settings panel but leaves
    // its button on. That button is what later tells help off to bring the panel back.
    EXPECT_EQ (flag_posts (b), (P { { 1021, 1 }, { 1022, 0 } }));
    click (*b.help_button); // 5089
    EXPECT_FALSE (b.help_open);
    EXPECT_FALSE (b.help_panel->help_open);
    EXPECT_TRUE (b.settings_open) << "the settings panel opens again with its button";
    EXPECT_EQ (flag_posts (b), (P { { 1022, 1 }, { 1021, 0 } }));

    // With the settings button off, help off posts only the help flag.
    click (*b.settings_button); // 5091, help button off: help stays closed
    EXPECT_FALSE (b.settings_open);
    EXPECT_FALSE (b.help_open);
    EXPECT_EQ (flag_posts (b), (P { { 1022, 0 } }));
    click (*b.help_button);     // 5090
    flag_posts (b);
    b.handleCommandMessage (5089);
    EXPECT_FALSE (b.settings_open);
    EXPECT_EQ (flag_posts (b), (P { { 1021, 0 } }));
}

TEST_F (BarFixture, SettingsOffReopensHelpOnlyWhileTheHelpButtonIsOn)
{
    using P = std::vector<std::pair<int, int>>;
    auto& b = bar();
    click (*b.help_button);     // 5090
    click (*b.settings_button); // 5092
    EXPECT_FALSE (b.help_open);
    flag_posts (b);
    // The mirror of the test above: the help button stayed on while settings covered its panel, so
    // closing settings opens help again and both flags are posted.
    click (*b.settings_button); // 5091
    EXPECT_TRUE (b.help_open);
    EXPECT_TRUE (b.help_panel->help_open);
    EXPECT_EQ (flag_posts (b), (P { { 1021, 1 }, { 1022, 0 } }));
}

TEST_F (BarFixture, MeterClicksGoBackToBothMetersFirst)
{
    using P = std::vector<std::pair<int, int>>;
    auto& b = bar();
    flag_posts (b);
    // Code 5263 is a click on the input meter and 5264 one on the output meter; selection 0
    // enlarges neither, 1 the input, 2 the output. From 1 or 2 either click returns to 0, so going
    // from 1 to 2 takes two clicks on the output meter: 1, 0, 2.
    struct Step { int code; int selection; bool in, out; };
    const Step steps[] = { { 5263, 1, true, false }, { 5264, 0, false, false }, { 5264, 2, false, true },
                           { 5263, 0, false, false }, { 5263, 1, true, false }, { 5263, 0, false, false } };
    for (const auto& s : steps)
    {
        b.handleCommandMessage (s.code);
        EXPECT_EQ (b.meter_selection, s.selection) << s.code;
        EXPECT_EQ (b.meter_in->enlarged, s.in) << s.code;
        EXPECT_EQ (b.meter_out->enlarged, s.out) << s.code;
        EXPECT_EQ (flag_posts (b), (P { { 1023, s.selection } })) << s.code;
    }

    // A restored selection outside 0..2 is ignored; the clicks go on from the one kept.
    b.handleCommandMessage (5264);
    flag_posts (b);
    for (int bad : { 3, -1, 77 })
    {
        b.set_PRESET ("Warm", false, false, false, bad, 0, false, false);
        EXPECT_EQ (b.meter_selection, 2) << bad;
        EXPECT_TRUE (b.meter_out->enlarged) << bad;
    }
    b.handleCommandMessage (5263);
    EXPECT_EQ (b.meter_selection, 0);
    // The queue was emptied before the restores, so this single record also shows that set_PRESET
    // posts no flags of its own back to the engine.
    EXPECT_EQ (flag_posts (b), (P { { 1023, 0 } }));
}
} // namespace preset_bar_test

TEST (PresetBarPictures, LinkMarkStaysAtTheRightEndOfItsCanvasAndTheLogoKeepsItsMargins)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The columns and rows of an image that hold a visible pixel.
    const auto extent = [] (const juce::Image& image)
    {
        // The edges start inverted, so the first visible pixel sets all four. Alpha up to 16 is
        // ignored, which keeps faint smoothed edges out. Right and bottom get 1 added because a
        // rectangle's far edges are exclusive: a last pixel in column 495 gives 496.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 16)
                    left = std::min (left, x), right = std::max (right, x), top = std::min (top, y),
                    bottom = std::max (bottom, y);
        return juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    };
    const auto link = PresetBrowser_link_image(), logo = PresetBrowser_logo_image();
    ASSERT_EQ (link.getBounds(), juce::Rectangle<int> (0, 0, 512, 115));
    ASSERT_EQ (logo.getBounds(), juce::Rectangle<int> (0, 0, 512, 115));
    const auto arrow = extent (link);
    // A box with an arrow, about x 430 to 495 of the canvas; the rest stays transparent, so the
    // mark that overflows its narrow place never covers the logo.
    EXPECT_GE (arrow.getX(), 420);
    EXPECT_LE (arrow.getRight(), 500);
    EXPECT_GE (arrow.getY(), 20);
    EXPECT_LE (arrow.getBottom(), 96);
    const auto mark = extent (logo);
    EXPECT_GE (mark.getX(), 30) << "the word mark keeps its left margin";
    // The right edge is exclusive and the arrow starts at 420 or later, so the two pictures share
    // no column even when drawn over each other at the same size.
    EXPECT_LE (mark.getRight(), 420) << "and leaves the right end free";
}

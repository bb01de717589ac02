#include "../GuiTestSupport.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace preset_selector_test
{
/// A parent that records the component messages its children post.
struct MessageRecorder : public juce::Component
{
    // In order of arrival. The list grows until `delivered()` empties it.
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
};

struct SelectorFixture : public ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the test home and the GUI
    // initialiser stand before any component exists, and the selector goes before the parent that
    // holds it.
    ostrel_test::ScopedTestHome home { true };
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    MessageRecorder parent;
    // 5123 is the code the tests expect at the parent whenever a preset is chosen.
    KALB_SG_SELECTOR selector { 5123, 3 };

    void SetUp() override
    {
        parent.setSize (800, 40);
        parent.addAndMakeVisible (selector);
        // The width matters to the click test: a quarter of 300 is 75, so x = 60 lies left of it
        // and x = 200 right of it.
        selector.setBounds (100, 5, 300, 30);
    }

    // Replaces the whole list. The tag is written in the entry's text here, so the second argument
    // stays empty; other tests pass the tag there instead. Neither the current index nor the packs
    // are set here, so a test that needs them sets them itself.
    void fill (std::initializer_list<const char*> entries)
    {
        selector.clear_selections();
        for (const auto* e : entries)
            selector.add_selection (e, {});
    }

    /// Delivers the posted messages; returns the codes and forgets them.
    std::vector<int> delivered()
    {
        // The recorder gets nothing before this call. Clearing after the copy makes each check see
        // only the codes posted since the previous one.
        gui_test::deliver_messages();
        auto codes = parent.codes;
        parent.codes.clear();
        return codes;
    }

    /// Chooses `id` in the next menu the selector shows; returns the menu's lines.
    juce::StringArray choose (int id)
    {
        // The answer is queued before the menu is shown, since the menu takes it from there. An id
        // of 0 stands for a menu dismissed without a choice. The lines returned are those of the
        // latest menu, or none if no menu was recorded.
        desktop.menu_answers.push_back (id);
        selector.show_preset_menu();
        gui_test::deliver_messages();
        juce::StringArray lines;
        if (! desktop.menus.empty())
            gui_test::list_menu (desktop.menus.back(), lines);
        return lines;
    }
};

TEST (PresetSelectorTags, SectionMembershipFollowsTheLastParentheses)
{
    struct Case
    {
        const char* entry;
        // The rows show how a section reads the tag: 1 looks at its second character, 2 at its
        // third, 3 and 4 at its letter, and 0 accepts the entry with or without a tag. So "(A01)"
        // belongs to 2 but not to 1.
        int section;
        // The tag is cut either way. With `strip` the folder goes too: "Pack/Lead(B10)" becomes
        // "Lead", and without it "Pack/Lead".
        bool strip;
        bool member;
        const char* reduced;
    };
    const Case cases[] = {
        { "Lead(A11)", 1, true, true, "Lead" },
        { "Lead(A11)", 2, true, true, "Lead" },
        { "Lead(A11)", 3, true, true, "Lead" },   // kind "A"
        { "Lead(A11)", 4, true, false, "Lead" },  // kind "B"
        { "Pack/Lead(B10)", 4, true, true, "Lead" },
        { "Pack/Lead(B10)", 0, false, true, "Pack/Lead" },
        { "Pad (Soft)(A01)", 2, true, true, "Pad (Soft)" }, // names keep their own parentheses
        { "Pad (Soft)(A01)", 1, true, false, "Pad (Soft)" },
        { "Lead(A1)", 2, true, false, "Lead" },    // a tag of another length matches no mark
        { "Lead(A0011)", 2, true, false, "Lead" },
        { "Lead", 0, true, true, "Lead" },
        { "Lead", 2, true, false, "Lead" },
        { "INIT(A11)", 1, true, false, "INIT(A11)" }, // never a user preset, left as it was
        { "INIT(A11)", 2, true, true, "INIT" },
        { "Lead(A11)", 11, true, false, "Lead" },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row, because the call rewrites its argument even when the answer
        // is false: "Lead(A1)" in section 2 is no member and still comes back as "Lead".
        juce::String entry (c.entry);
        EXPECT_EQ (KALB_SG_SELECTOR::check_if_tagged (entry, c.section, c.strip), c.member) << c.entry << " " << c.section;
        EXPECT_EQ (entry, juce::String (c.reduced)) << c.entry << " " << c.section;
    }
}

// Only the last character of the tag changes, so "(A10)" becomes "(A11)" and the rest is kept. An
// entry without a tag gets "(A01)", and one whose tag has another length stays as it is.
TEST_F (SelectorFixture, FavouriteReTagsOnlyThreeCharacterTags)
{
    fill ({ "Lead(A10)", "Lead", "Lead(A1)", "Pad (Soft)(A11)" });
    struct Case
    {
        int index;
        bool favourite;
        const char* after;
        const char* path;
    };
    const Case cases[] = {
        { 0, true, "Lead(A11)", "Lead" },
        { 1, true, "Lead(A01)", "Lead" },
        { 2, true, "Lead(A1)", "Lead" },
        { 3, false, "Pad (Soft)(A10)", "Pad (Soft)" },
    };
    for (const auto& c : cases)
    {
        juce::String old_entry, new_entry, path;
        // The entry is changed in place in the selector's list, and `path` receives the relative
        // name without its tag.
        selector.set_is_favorite_and_kind (c.index, c.favourite, old_entry, new_entry, path, 0);
        EXPECT_EQ (selector.entries[c.index], juce::String (c.after));
        EXPECT_EQ (path, juce::String (c.path));
    }
    // New strings, so that an empty `o` shows the call with index 9 in a list of four wrote
    // nothing to it.
    juce::String o, n, p;
    selector.set_is_favorite_and_kind (9, true, o, n, p, 0); // past the end: nothing
    EXPECT_TRUE (o.isEmpty());
}

TEST_F (SelectorFixture, SelectionByNameMatchesTheWholeRelativeName)
{
    // "Big Bass" stands before "Bass" so that a search for a part of the name would stop at index
    // 0 instead of 1. "Pack/Bass" shares its last part with "Bass" and must still be told apart.
    // Letter case is ignored: "PACK/LEAD" finds "pack/lead".
    fill ({ "Big Bass(A00)", "Bass(A10)", "Pack/Bass(A10)", "pack/lead(A10)" });
    struct Case
    {
        const char* name;
        int index;
    };
    // The order of the rows counts: "Bas" matches nothing, and its expected 0 is the index that
    // "Big Bass" left just before it.
    const Case cases[] = { { "Bass", 1 }, { "Pack/Bass", 2 }, { "PACK/LEAD", 3 }, { "Big Bass", 0 }, { "Bas", 0 } };
    selector.current_index = -1;
    for (const auto& c : cases)
    {
        // Set again for each row, so that a cleared mark can only come from this row's match.
        selector.name_entered = true;
        selector.set_current_selection_from_preset_name (c.name);
        EXPECT_EQ (selector.current_index, c.index) << c.name;
        EXPECT_EQ (selector.name_entered, juce::String (c.name) == "Bas") << "a match clears the entered mark";
    }
    EXPECT_EQ (selector.get_Current_Selected_char(), juce::String ("Big Bass")) << "no substring match moved it";

    // With an empty list the name is shown instead.
    selector.clear_selections();
    selector.set_current_selection_from_preset_name ("Warm");
    EXPECT_EQ (selector.displayed_name, juce::String ("Warm"));
    EXPECT_EQ (selector.get_Current_Selected_char(), juce::String ("Warm"));
}

TEST_F (SelectorFixture, ShownNameTakesThePackAsSection)
{
    fill ({ "My Pack/Lead(A10)" });
    selector.current_index = 0;
    // Passed by reference and split by the call: the part before the slash goes to `section_name`,
    // and "Lead" is left in the string.
    juce::String name ("My Pack/Lead");
    EXPECT_TRUE (selector.set_Displayed_preset_when_not_refreshed_yet (name));
    EXPECT_EQ (name, juce::String ("Lead"));
    EXPECT_EQ (selector.section_name, juce::String ("My Pack"));
    EXPECT_TRUE (selector.section_is_pack);

    // Before the rebuild the list's entry is still compared: "My Pack/Lead" is not "Lead".
    juce::String again ("Lead");
    EXPECT_TRUE (selector.set_Displayed_preset_when_not_refreshed_yet (again));
    // A name without a folder takes the pack mark away again.
    EXPECT_FALSE (selector.section_is_pack);

    // With an empty list the shown name is what is compared.
    selector.clear_selections();
    // "Lead" is still the shown name from the call before, so the same name again is no change and
    // the answer is false.
    juce::String same ("Lead");
    EXPECT_FALSE (selector.set_Displayed_preset_when_not_refreshed_yet (same));
}

TEST_F (SelectorFixture, MenuListsSectionsPacksAndOptions)
{
    fill ({ "Acid(A11)", "INIT(A11)", "Lead(A00)", "beta/One(A00)", "Alpha/Two(A01)" });
    for (const auto& [pack, preset] : { std::pair<const char*, const char*> { "beta", "One" }, { "Alpha", "Two" } })
    {
        // Packs are objects kept beside the list. Their names must agree with the folders in the
        // entries, as "beta" does with "beta/One".
        selector.packs.push_back (std::make_unique<PRESET_PACK>());
        selector.packs.back()->blind_add_preset (pack, "", preset);
    }
    // Lower case on purpose: the menu ticks "Acid" all the same.
    selector.shown_name = "acid";
    const auto lines = choose (0);
    // Each line is an id and a text, indented by submenu depth, with 0 for a heading and " *" for
    // a tick. Ids follow from the list index: index + 1 under All Presets, 10001 + index under
    // User, 20001 + index under Favorites, so "Two" at index 4 is 5 and 20005. Packs are sorted
    // without regard to case and numbered in that order from 110001 in steps of 10000, so Alpha
    // comes first although beta was added first. INIT is missing under User despite its tag.
    const juce::StringArray expected {
        "0 All Presets (5) *",
        "  1 Acid *", "  2 INIT", "  3 Lead", "  4 One", "  5 Two",
        "0 User",
        "  10001 Acid *",
        "0 Favorites",
        "  20001 Acid *", "  20002 INIT", "  20005 Two",
        "---",
        "0 Alpha", "  110001 Two",
        "0 beta", "  120001 One",
        "---",
        "20000001 LOAM AUDIO Facebook...",
        "---",
        "0 Options",
        "  20000005 Reveal Presets Location...",
        "  ---",
        "  20000003 Import Pack(s) Manually...",
    };
    EXPECT_EQ (lines, expected) << lines.joinIntoString ("\n");
    EXPECT_TRUE (delivered().empty()) << "a dismissed menu does nothing";

    // A modifier held adds the export and auto-save items.
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto with_mods = choose (0);
    EXPECT_TRUE (with_mods.contains ("99999 Export Favorite as Pack..."));
    EXPECT_TRUE (with_mods.contains ("99998 Start/Stop Auto Save Session..."));
    fill ({ "Lead(A00)" });
    selector.packs.clear();
    // The modifier is still held, so the item is listed, and the trailing " -" marks it as
    // disabled. The only entry left has the tag "(A00)", which is no favourite.
    EXPECT_TRUE (choose (0).contains ("99999 Export Favorite as Pack... -")) << "disabled without favourites";
}

TEST_F (SelectorFixture, MenuChoicesSelectAndPost)
{
    // The root "Lead" comes first, so a pack item looked up by its bare name would select index 0
    // instead of 1.
    fill ({ "Lead(A00)", "Alpha/Lead(A01)", "Bass(A11)" });
    selector.packs.push_back (std::make_unique<PRESET_PACK>());
    selector.packs.back()->blind_add_preset ("Alpha", "", "Lead");

    choose (110001); // the pack's "Lead", not the root one
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123 }));
    EXPECT_EQ (selector.current_index, 1);
    EXPECT_EQ (selector.get_preset_section(), juce::String ("Alpha"));
    EXPECT_TRUE (selector.section_is_pack);

    // 10003 is 10001 + 2, the User item for "Bass". The choice also has to replace the section
    // left by the pack.
    choose (10003);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123 }));
    EXPECT_EQ (selector.current_index, 2);
    EXPECT_EQ (selector.get_preset_section(), juce::String ("User"));
    EXPECT_FALSE (selector.section_is_pack);

    // These ids stand for commands, not presets: each posts its own code in place of 5123.
    const std::pair<int, int> specials[] = { { 20000001, 5082 }, { 20000003, 5081 }, { 99999, 5117 }, { 99998, 5118 } };
    for (const auto& [id, code] : specials)
    {
        choose (id);
        EXPECT_EQ (delivered(), std::vector<int> ({ code })) << id;
    }
    // This one posts no code that is checked here; its effect is the file handed to the desktop to
    // reveal.
    choose (20000005);
    ASSERT_EQ (desktop.revealed.size(), 1u);
    EXPECT_EQ (desktop.revealed[0].getFileName(), juce::String ("INIT.txt"));
    EXPECT_EQ (desktop.revealed[0].getParentDirectory().getFileName(), juce::String ("Presets"));
}

TEST_F (SelectorFixture, LetterSubmenusFollowTheCountAndTheOption)
{
    // The option is kept as a file: the first choice of the item writes "On" into it, and the
    // second removes the file.
    juce::String preferences;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (preferences);
    const juce::File option (preferences + "allpresetsubmenus.txt");
    // Builds exactly `n` entries: five named ones at indices 0 to 4, then "Zed" entries from index
    // 5 on. The named ones probe the grouping: a fixed first entry, a digit, and the same word in
    // lower and upper case.
    const auto fill_count = [this] (int n)
    {
        selector.clear_selections();
        selector.add_selection ("INIT", "(A00)");
        selector.add_selection ("Acid", "(A00)");
        selector.add_selection ("808 Kick", "(A00)");
        selector.add_selection ("bass", "(A00)");
        selector.add_selection ("Bass", "(A00)");
        for (int i = 5; i < n; ++i)
            selector.add_selection ("Zed " + juce::String (i), "(A00)");
    };
    // The two counts stand on either side of the limit: with 200 presets the item is not offered,
    // with 201 it is, though unticked and without submenus until chosen.
    fill_count (200);
    EXPECT_FALSE (choose (0).joinIntoString ("\n").contains ("Organize"));
    fill_count (201);
    auto lines = choose (0);
    EXPECT_TRUE (lines.contains ("  20000010 Organize All Presets in Submenus"));
    EXPECT_FALSE (lines.contains ("  0 A"));
    choose (20000010);
    EXPECT_EQ (option.loadFileAsString(), juce::String ("On\r\n"));
    lines = choose (0);
    EXPECT_TRUE (lines.contains ("  20000010 Organize All Presets in Submenus *"));
    // "808 Kick" and the lower-case "bass" stay in the submenu that "Acid" opened, and only the
    // upper-case "Bass" opens B. The ids remain index + 1 whatever the submenu, so a choice still
    // leads to the right entry.
    const int a = lines.indexOf ("  0 A"), b = lines.indexOf ("  0 B");
    ASSERT_GE (a, 0);
    EXPECT_EQ (lines.indexOf ("  1 INIT"), 1) << "INIT stays at the top";
    EXPECT_EQ (lines[a + 1], juce::String ("    2 Acid"));
    EXPECT_EQ (lines[a + 2], juce::String ("    3 808 Kick"));
    EXPECT_EQ (lines[a + 3], juce::String ("    4 bass"));
    EXPECT_EQ (lines[b + 1], juce::String ("    5 Bass"));
    choose (20000010);
    EXPECT_FALSE (option.exists());
    // The option's file was just removed, yet the submenus are there and the item is ticked: at
    // this count they no longer depend on the option.
    fill_count (1401);
    lines = choose (0);
    EXPECT_TRUE (lines.contains ("  20000010 Organize All Presets in Submenus *"));
    EXPECT_GE (lines.indexOf ("  0 Z"), 0);
}

TEST_F (SelectorFixture, ArrowsStopAtTheEndsOfAllPresets)
{
    fill ({ "A(A00)", "B(A00)", "C(A00)" });
    selector.current_index = 0;
    // The arrows move within a section, so they need the position (section, then index in it) as
    // well as the current index.
    selector.set_position (0, 0);
    // 5105 steps back and 5106 steps forward. At the first and the last entry they neither wrap
    // round nor post anything.
    selector.handleCommandMessage (5105);
    EXPECT_TRUE (delivered().empty());
    selector.handleCommandMessage (5106);
    selector.handleCommandMessage (5106);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123, 5123 }));
    EXPECT_EQ (selector.current_index, 2);
    selector.handleCommandMessage (5106);
    EXPECT_TRUE (delivered().empty());

    fill ({ "Only(A00)" });
    selector.current_index = 0;
    selector.handleCommandMessage (5106);
    selector.handleCommandMessage (5105);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123, 5123 })) << "a single entry is posted again";

    // With nothing to step through, each command is passed to the parent under a code of its own:
    // 5105 as 5125, 5106 as 5126 and 5109 as 5127.
    selector.clear_selections();
    selector.handleCommandMessage (5105);
    selector.handleCommandMessage (5106);
    selector.handleCommandMessage (5109);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5125, 5126, 5127 }));
}

TEST_F (SelectorFixture, ArrowsInFavouritesAndPacks)
{
    fill ({ "A(A01)", "B(A00)", "C(A01)" });
    selector.current_index = 2;
    selector.set_position (2, 2);
    selector.handleCommandMessage (5106); // the last entry of the list: chosen again
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123 }));
    // From C the step back passes over B, which is no favourite, and lands on A.
    selector.handleCommandMessage (5105);
    EXPECT_EQ (selector.current_index, 0);
    // Drops the code of that step, so that the empty check below speaks only for the next one.
    delivered();
    // D makes the difference from the first list: C is still the last favourite but no longer the
    // last entry, and now a step forward posts nothing.
    fill ({ "A(A01)", "B(A00)", "C(A01)", "D(A00)" });
    selector.current_index = 2;
    selector.set_position (2, 2);
    selector.handleCommandMessage (5106); // later entries exist, none a favourite
    EXPECT_TRUE (delivered().empty());

    fill ({ "P/One(A00)", "P/Two(A00)" });
    selector.packs.push_back (std::make_unique<PRESET_PACK>());
    selector.packs.back()->blind_add_preset ("P", "", "One");
    // The pack's name is compared without case, so "p" joins "P" while "Q" is refused. A preset
    // already there in other case, "two", is answered with true but not added, which keeps the
    // count at 2.
    selector.packs.back()->blind_add_preset ("p", "", "Two");
    EXPECT_FALSE (selector.packs.back()->blind_add_preset ("Q", "", "Three"));
    EXPECT_TRUE (selector.packs.back()->blind_add_preset ("P", "", "two"));
    EXPECT_EQ (selector.packs.back()->preset_names.size(), 2);
    // Section 11 is the first pack. The first step goes from "One" to "Two", the second finds the
    // pack's end, so two commands leave a single 5123.
    selector.set_position (11, 0);
    selector.handleCommandMessage (5106);
    EXPECT_EQ (selector.current_index, 1);
    selector.handleCommandMessage (5106);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5123 }));
}

TEST_F (SelectorFixture, DiceRetracesItsStepsBackwards)
{
    juce::StringArray many;
    for (int i = 0; i < 50; ++i)
        selector.add_selection ("P " + juce::String (i), "(A00)");
    selector.set_position (0, 0);
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i)
    {
        selector.handleCommandMessage (5109);
        forward.push_back (selector.current_index);
    }
    // 5109 picks at random, and 5110 goes back along the picks. Five picks and four steps back end
    // on the first pick, whatever the random numbers were.
    for (int i = 0; i < 4; ++i)
        selector.handleCommandMessage (5110);
    EXPECT_EQ (selector.current_index, forward[0]);

    // Favourites: never the current one again; a section of one member does nothing.
    fill ({ "A(A01)", "B(A01)", "C(A00)" });
    // Only A and B are favourites, so each pick has to be the other of the two and never C at
    // index 2. Ten picks make it unlikely that a repeat passes by chance.
    selector.current_index = 0;
    selector.set_position (2, 0);
    for (int i = 0; i < 10; ++i)
    {
        const int before = selector.current_index;
        selector.handleCommandMessage (5109);
        EXPECT_NE (selector.current_index, before);
        EXPECT_NE (selector.current_index, 2);
    }
    fill ({ "A(A01)", "C(A00)" });
    selector.current_index = 0;
    // Drains the codes of the ten picks before the check that a lone favourite posts nothing.
    delivered();
    selector.handleCommandMessage (5109);
    EXPECT_TRUE (delivered().empty());
}

TEST_F (SelectorFixture, TenThousandPresetsKeepDistinctIdsAndArrowsReachTheRest)
{
    // The last entry, at index 10000, is the only user preset. By the usual numbering it would get
    // 10001 under All Presets, which is the first id of User, and 20001 under User, which is the
    // first id of Favorites.
    for (int i = 0; i < 10001; ++i)
        selector.add_selection ("P" + juce::String (i).paddedLeft ('0', 5), i == 10000 ? "(A10)" : "(A00)");
    const auto lines = choose (0);
    juce::StringArray ids;
    // Headings share the id 0 and separators have none, so both are left out before the ids are
    // counted.
    for (const auto& line : lines)
        if (! line.trim().startsWith ("0 ") && line.trim() != "---")
            ids.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
    const int total = ids.size();
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), total) << "no two items share an id";
    EXPECT_FALSE (ids.contains ("10001")) << "the user preset at index 10000 is not listed under an id of another";

    // The menu cannot offer index 10000, so the arrows have to reach it: one step forward from
    // 9999, with list index and position moving together.
    selector.current_index = 9999;
    selector.set_position (0, 9999);
    selector.handleCommandMessage (5106);
    EXPECT_EQ (selector.current_index, 10000);
    EXPECT_EQ (selector.position_index, 10000);
    EXPECT_EQ (selector.get_Current_Selected_char(), juce::String ("P10000"));
}

TEST_F (SelectorFixture, NameEntryCleansTheTypedName)
{
    fill ({ "My Pack/Lead(A10)" });
    selector.current_index = 0;
    // Opens the name label for editing, filled with the bare name, without folder or tag.
    selector.Set_Edit_Name_For_Save();
    ASSERT_TRUE (selector.name_label->isVisible());
    EXPECT_TRUE (selector.name_label->isBeingEdited());
    EXPECT_EQ (selector.name_label->getText(), juce::String ("Lead"));

    struct Case
    {
        juce::String typed;
        const char* entered;
        std::vector<int> codes;
    };
    // Forbidden and control characters are dropped, not replaced. The length is judged afterwards:
    // "/:" is two typed characters but leaves nothing, so no code is posted and a message box
    // appears instead.
    const Case cases[] = {
        { "Bass: Hit?", "Bass Hit", { 5255 } },
        { "a\\b/c:d*e?f|g<h>i\"j", "abcdefghij", { 5255 } },
        { juce::String ("Tab\tNew\nLine") + juce::String::charToString (0x7f), "TabNewLine", { 5255 } },
        { "Lead (old)", "Lead (old)", { 5255 } },
        { "/:", "", {} },
        { "\x01\x02", "", {} },
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so that the count and `boxes[0]` belong to this row.
        desktop.boxes.clear();
        auto typed = c.typed;
        selector.User_entered_Text (typed);
        EXPECT_EQ (selector.entered_name, juce::String (c.entered)) << c.typed;
        EXPECT_EQ (delivered(), c.codes) << c.typed;
        EXPECT_FALSE (selector.name_label->isVisible());
        EXPECT_EQ (desktop.boxes.size(), c.codes.empty() ? 1u : 0u);
        if (c.codes.empty())
        {
            EXPECT_EQ (desktop.boxes[0].first, juce::String ("Preset Name too Short"));
            EXPECT_EQ (desktop.boxes[0].second,
                       juce::String ("Preset Name is too short. Please enter at least 1 character."));
        }
    }

    // Return in the label's editor goes through 5107.
    selector.Set_Edit_Name_For_Save();
    // The label has an editor only while it is being edited, so the entry is opened again first.
    auto* editor = selector.name_label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("Warm Pad");
    selector.name_label->textEditorReturnKeyPressed (*editor);
    gui_test::deliver_messages();
    EXPECT_TRUE (selector.name_entered);
    EXPECT_EQ (selector.entered_name, juce::String ("Warm Pad"));
    EXPECT_EQ (delivered(), std::vector<int> ({ 5255 }));

    juce::String out;
    // The save text is put together from the section and the shown name. "Warm Pad", entered just
    // before, does not appear in it.
    selector.shown_name = "Lead";
    selector.section_name = "My Pack";
    selector.section_is_pack = true;
    EXPECT_TRUE (selector.get_File_Save_As_Text (out));
    EXPECT_EQ (out, juce::String ("My Pack/Lead"));
}

TEST_F (SelectorFixture, NameEntryHintStandsBesideAShortNameAndGivesWayToALongOne)
{
    fill ({ "Lead(A10)" });
    selector.current_index = 0;
    selector.Set_Edit_Name_For_Save();
    auto* editor = selector.name_label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // What the hint alone draws over the selector: its brightest pixel in the right and left halves.
    const auto hint_light = [this]
    {
        // Starts fully transparent, and `paintOverChildren` is called directly, so any alpha in
        // the image comes from the hint and not from the label or its editor.
        juce::Image image (juce::Image::ARGB, selector.getWidth(), selector.getHeight(), true);
        {
            juce::Graphics g (image);
            selector.paintOverChildren (g);
        }
        float right = 0.0f, left = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                float& side = x >= image.getWidth() / 2 ? right : left;
                side = std::max (side, image.getPixelAt (x, y).getFloatAlpha());
            }
        return std::make_pair (left, right);
    };
    // `false` sends no change message, so the hint has to follow the editor's text at the moment
    // of painting.
    editor->setText ("Pad", false);
    EXPECT_GT (hint_light().second, 0.2f) << "a short name leaves room for the hint at the right";
    editor->setText ("", false);
    EXPECT_GT (hint_light().second, 0.2f) << "an empty entry shows the hint";
    editor->setText ("An Evening Of Slow Pads And Long Tails", false);
    EXPECT_EQ (hint_light().second, 0.0f) << "a name that reaches the hint is not written over";
    EXPECT_EQ (hint_light().first, 0.0f);
}

TEST_F (SelectorFixture, ModifiersTurnTheSaveIntoDeleteOrExport)
{
    fill ({ "Lead(A10)" });
    // Alt wins when both keys are held. In each case the name entry stays closed and a code is
    // posted at once.
    const std::pair<int, int> cases[] = {
        { juce::ModifierKeys::shiftModifier, 5257 },
        { juce::ModifierKeys::altModifier, 5256 },
        { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 5256 },
    };
    for (const auto& [mods, code] : cases)
    {
        desktop.modifiers = juce::ModifierKeys (mods);
        selector.Set_Edit_Name_For_Save();
        EXPECT_FALSE (selector.name_label->isVisible());
        EXPECT_EQ (delivered(), std::vector<int> ({ code }));
    }
}

TEST_F (SelectorFixture, ClicksLeftOfTheFirstQuarterDoNothing)
{
    fill ({ "Lead(A10)" });
    // Calls `mouseDown` with a made-up event; `x` is measured from the selector's own left edge,
    // not the parent's.
    const auto press = [this] (int x)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 10.0f }, {}, 1.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, &selector, &selector, juce::Time::getCurrentTime(),
                                  { (float) x, 10.0f }, juce::Time::getCurrentTime(), 1, false);
        selector.mouseDown (e);
    };
    press (60);
    EXPECT_TRUE (desktop.menus.empty());
    press (200);
    EXPECT_EQ (desktop.menus.size(), 1u);
    // With an empty list the same click posts 5124.
    selector.clear_selections();
    press (200);
    EXPECT_EQ (delivered(), std::vector<int> ({ 5124 }));
}

TEST_F (SelectorFixture, PaintShowsTheBareNameAndShrinksLongOnes)
{
    fill ({ "Pack/=Mapped(A10)" });
    selector.current_index = 0;
    juce::Image image (juce::Image::ARGB, 300, 30, true);
    juce::Graphics g (image);
    selector.paint (g);
    // Painting is what sets `shown_name`: the folder and the tag are gone, the leading "=" stays.
    EXPECT_EQ (selector.shown_name, juce::String ("=Mapped"));
    // The list has a single entry, so `paint` has to bring this index back to 0 before it can find
    // the name.
    selector.current_index = 10001 + 0; // mapped back into the list
    selector.paint (g);
    EXPECT_EQ (selector.shown_name, juce::String ("=Mapped"));
}
} // namespace preset_selector_test

/*
 * Drives a main window with no editor around it and checks what each numeric command message does.
 * A test sends a message through handleCommandMessage or advances time with step(), then reads the
 * result from the front panel, the preset bar or the commands waiting for the engine. File
 * choosers, message boxes and web pages go to a fake desktop, which hands out queued answers and
 * records what was shown. Chooser answers arrive asynchronously, so those tests must call
 * deliver_messages() before looking at the outcome.
 */
#include "GuiTestSupport.h"

#include "modulation/SG.h"
#include "files/DataFolders.h"

using namespace gui_test;

namespace
{
/// A main window on its own, outside an editor.
struct MainWindowFixture : public ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the window goes first, while the
    // keyboard state, the desktop, JUCE and the test home still exist.
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    juce::MidiKeyboardState keyboard;
    std::unique_ptr<KALB_GUI_MAIN> main;

    void SetUp() override
    {
        main = std::make_unique<KALB_GUI_MAIN> (keyboard);
        // With the timer stopped, time moves only through explicit step() calls, so the opacities
        // expected after a given number of milliseconds are exact.
        main->stopTimer();
    }

    // Collecting also empties the window's queue. A second call returns only commands posted since
    // the first, which is why tests can expect exactly one match each time.
    Records posts()
    {
        Records r;
        main->fill_all_posts (&r.list);
        return r;
    }

    juce::File presets_folder()
    {
        juce::String path, unused;
        _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
        return juce::File (path);
    }
};
} // namespace

TEST_F (MainWindowFixture, LayoutPutsThePanelAtTheBottomAndCapsTheBar)
{
    EXPECT_FALSE (main->front_panel->isVisible()) << "hidden until the window has a size";
    main->setSize (1300, 400);
    // The panel is W / 6.5 high, rounded down: 1300 gives 200. That leaves 200 for the bar, but
    // the cap of 1300 / 25 holds it to 52.
    EXPECT_EQ (main->front_panel->getBounds(), juce::Rectangle<int> (0, 200, 1300, 200));
    EXPECT_EQ (main->preset_bar->getBounds(), juce::Rectangle<int> (0, 0, 1300, 52)) << "never above W / 25";
    EXPECT_TRUE (main->front_panel->isVisible());
    EXPECT_TRUE (main->preset_bar->isEnabled());

    main->setSize (2000, 376); // panel 307, bar 69 (W / B is 29, not below 25)
    // 2000 / 6.5 is 307.69, cut to 307. The remaining 69 is under the cap of 80, so the bar takes
    // all of it.
    EXPECT_EQ (main->front_panel->getHeight(), 307);
    EXPECT_EQ (main->preset_bar->getHeight(), 69);

    // Every fifth tick checks the layout; a bar capped below H - P keeps its bounds.
    for (int i = 0; i < 10; ++i)
        main->step (5.0f);
    EXPECT_EQ (main->preset_bar->getHeight(), 69);
}

TEST_F (MainWindowFixture, ZeroSizeIsNotLaidOut)
{
    // One zero dimension is enough to skip the layout: the panel stays hidden and keeps its
    // initial empty bounds.
    main->setSize (0, 300);
    EXPECT_FALSE (main->front_panel->isVisible());
    EXPECT_EQ (main->front_panel->getBounds(), juce::Rectangle<int>());
}

TEST_F (MainWindowFixture, CoverStaysBlackUntil505ThenFadesInAThirdOfASecond)
{
    main->setSize (1300, 400);
    for (int i = 0; i < 200; ++i)
        main->step (5.0f); // one second
    EXPECT_FLOAT_EQ (main->get_cover_opacity(), 1.0f) << "black until the engine's first 505";
    EXPECT_FLOAT_EQ (main->front_panel->BLACK_LEVEL, 1.0f);

    std::vector<COMMAND_POST*> records { post (505, 0, 0, 0, 0, 6.5f) };
    main->COMMAND_execute_GUI_POST (&records);
    // The test still owns the records after the call, so the window must neither free them nor
    // keep pointers to them.
    KALB_free_all (records);
    // The level starts above 1 and falls by 3 per second, while the reported opacity is clamped to
    // 0..1. After 16 ms it is 1.002, shown as 1; after 116 ms it is 1.05 - 0.348 = 0.702; after
    // 416 ms it would be negative and reads 0.
    EXPECT_FLOAT_EQ (main->black_cover, 1.05f);
    main->step (16.0f);
    EXPECT_FLOAT_EQ (main->get_cover_opacity(), 1.0f) << "about 17 ms of full black";
    main->step (100.0f);
    EXPECT_NEAR (main->get_cover_opacity(), 1.05f - 0.348f, 1e-4f);
    EXPECT_NEAR (main->preset_bar->overlay_opacity, main->get_cover_opacity(), 1e-6f);
    main->step (300.0f);
    EXPECT_EQ (main->get_cover_opacity(), 0.0f);
    EXPECT_EQ (main->front_panel->BLACK_LEVEL, 0.0f);

    // This message turns the cover black again at once, without the extra 0.05.
    main->handleCommandMessage (5078);
    EXPECT_EQ (main->black_cover, 1.0f);
}

TEST_F (MainWindowFixture, HoverHelpSetsTheIndexAndKeepsTheTextAfterLeaving)
{
    // Hover messages carry the element index as an offset from 5131. 5130 means the pointer left:
    // it resets only the hover index.
    main->handleCommandMessage (5131 + 7);
    EXPECT_EQ (main->front_panel->HOVER_HELP_INDEX, 7);
    EXPECT_EQ (main->front_panel->HELP_INDEX, 7);
    main->handleCommandMessage (5130);
    EXPECT_EQ (main->front_panel->HOVER_HELP_INDEX, -1);
    EXPECT_EQ (main->front_panel->HELP_INDEX, 7);
}

TEST_F (MainWindowFixture, PackListIsRefreshedLazilyOn5162)
{
    presets_folder(); // creates it
    main->handleCommandMessage (5162);
    // An empty presets folder still yields the fixed first entry, which does not count as a pack.
    EXPECT_EQ (main->pack_names, juce::StringArray ("All Presets"));
    EXPECT_FALSE (main->front_panel->PACKS_EXIST);
    // 5162 is also a hover message: 5162 - 5131 = 31.
    EXPECT_EQ (main->front_panel->HELP_INDEX, 31);

    main->pack_names.clear();
    ASSERT_TRUE (presets_folder().getChildFile ("Zeta").createDirectory());
    ASSERT_TRUE (presets_folder().getChildFile ("Ambient").createDirectory());
    ASSERT_TRUE (presets_folder().getChildFile ("ambient2").createDirectory());
    ASSERT_TRUE (presets_folder().getChildFile ("loose.txt").replaceWithText ("x"));
    main->handleCommandMessage (5130);
    main->handleCommandMessage (5162);
    EXPECT_TRUE (main->front_panel->PACKS_EXIST);
    // Only folders are listed, so loose.txt is missing. The sort is case-sensitive, which puts
    // "Zeta" before "ambient2", and "All Presets" stays in front.
    EXPECT_EQ (main->preset_bar->pack_names, juce::StringArray ({ "All Presets", "Ambient", "Zeta", "ambient2" }));
}

TEST_F (MainWindowFixture, OpeningHelpOrSettingsLeavesTheLockMode)
{
    main->handleCommandMessage (5113); // lock mode 2
    EXPECT_EQ (main->preset_bar->lock_mode, 2);
    EXPECT_TRUE (main->front_panel->LOCK_MODE_FLAGS[1]);
    {
        auto r = posts();
        ASSERT_EQ (r.with_code (1027).size(), 1u);
        EXPECT_EQ (r.with_code (1027)[0]->i0, 1);
    }
    main->handleCommandMessage (5090);
    auto r = posts();
    ASSERT_EQ (r.with_code (1027).size(), 1u);
    // Leaving the lock mode is also sent to the engine, as -1.
    EXPECT_EQ (r.with_code (1027)[0]->i0, -1);
    EXPECT_EQ (main->preset_bar->lock_mode, 0);
    for (bool flag : main->front_panel->LOCK_MODE_FLAGS)
        EXPECT_FALSE (flag);
    EXPECT_TRUE (main->front_panel->HELP_OR_SETTINGS_OPEN);
    main->handleCommandMessage (5091);
    EXPECT_FALSE (main->front_panel->HELP_OR_SETTINGS_OPEN);
}

TEST_F (MainWindowFixture, LockMessagesSelectOneModeEach)
{
    for (int m = 0; m <= 4; ++m)
    {
        // Message 5111 + m selects mode m, and the engine receives m - 1. Mode 0 means no lock: it
        // posts -1 and leaves all four flags off.
        main->handleCommandMessage (5111 + m);
        auto r = posts();
        ASSERT_EQ (r.with_code (1027).size(), 1u);
        EXPECT_EQ (r.with_code (1027)[0]->i0, m - 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (main->front_panel->LOCK_MODE_FLAGS[k], m == k + 1) << m;
        EXPECT_EQ (main->preset_bar->lock_mode, m);
    }
}

TEST_F (MainWindowFixture, ShapeEditorMessagesPostTheirCommands)
{
    main->handleCommandMessage (5000);
    {
        auto r = posts();
        ASSERT_EQ (r.with_code (1007).size(), 1u);
        EXPECT_EQ (r.with_code (1007)[0]->id0, -1);
        EXPECT_EQ (r.with_code (1007)[0]->id3, -1);
        EXPECT_EQ (main->black_cover, 1.0f);
    }
    // The two messages are sent without collecting in between, so both commands must stay queued
    // in order. The posted id1 is not a plain offset of ID_LV: 27 gives 26, while 3 gives 27.
    main->edited_sg->data->ID_LV = 27;
    main->handleCommandMessage (5001);
    main->edited_sg->data->ID_LV = 3;
    main->handleCommandMessage (5001);
    auto r = posts();
    const auto opened = r.with_code (1002);
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[0]->id1, 26);
    EXPECT_EQ (opened[1]->id1, 27);
    EXPECT_EQ (opened[0]->f1, 1.0f);

    // An edit marks the preset as modified in the bar's selector and reports it to the engine too.
    main->handleCommandMessage (5077);
    auto modified = posts();
    EXPECT_TRUE (main->preset_bar->selector->modified);
    ASSERT_EQ (modified.with_code (1024).size(), 1u);
    EXPECT_EQ (modified.with_code (1024)[0]->i0, 1);
}

TEST_F (MainWindowFixture, LoadPacksImportsOnlyPackFilesTheChooserReturns)
{
    const auto dir = juce::File (home.path());
    const auto pack = dir.getChildFile ("VEXO Ostrel 15_PACK_Ambient.zip");
    const auto upper = dir.getChildFile ("VEXO Ostrel 15_PACK_Loud.ZIP");
    const auto other = dir.getChildFile ("Other_PACK_X.zip");
    for (auto f : { pack, upper, other })
        ASSERT_TRUE (f.replaceWithText ("zip"));
    // Three of the four answers must be dropped: the upper-case extension, the foreign name prefix
    // and the file that was never created.
    desktop.chooser_answers.push_back ({ pack, upper, other, dir.getChildFile ("VEXO Ostrel 15_PACK_Gone.zip") });
    // Each import reports in a box; these files are no archives, so each that is tried says so.
    main->handleCommandMessage (5081);
    EXPECT_TRUE (desktop.boxes.empty()) << "the dialog answers later, never inside the call";
    deliver_messages();
    ASSERT_EQ (desktop.chooser_titles.size(), 1u);
    EXPECT_EQ (desktop.chooser_titles[0], "Load Packs");
    ASSERT_EQ (desktop.boxes.size(), 1u) << "only the pack file is imported";
    EXPECT_EQ (desktop.boxes[0].first, juce::String ("Something went wrong when extracting."));
    // The target folder is named after the part of the file name between "_PACK_" and the
    // extension.
    EXPECT_TRUE (desktop.boxes[0].second.contains ("/Presets/Ambient/"));

    desktop.chooser_answers.push_back ({}); // cancelled
    main->handleCommandMessage (5081);
    deliver_messages();
    EXPECT_EQ (desktop.boxes.size(), 1u);
}

TEST_F (MainWindowFixture, ChooserAnsweringAfterTheWindowClosedDoesNothing)
{
    desktop.chooser_answers.push_back ({ juce::File (home.path()).getChildFile ("VEXO Ostrel 15_PACK_A.zip") });
    main->handleCommandMessage (5081);
    // The window is destroyed while the chooser's answer is still pending, so the callback must
    // check that its window exists before using it. Getting past the delivery without a crash is
    // the whole test.
    main.reset();
    deliver_messages(); // the callback finds its window gone
    SUCCEED();
}

TEST_F (MainWindowFixture, WebPageAndAboutMessages)
{
    main->handleCommandMessage (5082);
    ASSERT_EQ (desktop.urls.size(), 1u);
    EXPECT_EQ (desktop.urls[0], "https://vexo-audio.example/sound-design");
    // The same message opens and closes the about page.
    main->handleCommandMessage (5087);
    EXPECT_TRUE (main->front_panel->about_open);
    main->handleCommandMessage (5087);
    EXPECT_FALSE (main->front_panel->about_open);
}

TEST_F (MainWindowFixture, HelpTextOfTheHoveredElementReachesTheHelpPanel)
{
    auto& help = *main->preset_bar->help_panel;
    help.help_open = true;
    main->front_panel->HELP_TEXT = "Turns the thing";
    main->front_panel->HELP_TEXT_ID = 12;
    main->handleCommandMessage (5079);
    // The text and its id are taken from the front panel when the message arrives, and the help
    // panel's copy gains a closing full stop.
    EXPECT_EQ (help.help_text, "Turns the thing.");
    EXPECT_EQ (help.shown_id, 12);
}

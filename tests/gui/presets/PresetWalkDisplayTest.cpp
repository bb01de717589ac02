// A new user's walk through the preset browser, in the real window under xvfb-run: the processor,
// editor, main window and bar of a fresh home (the first start writes the factory presets), the
// engine run by the editor's idle drive, gestures through the window's peer; only the desktop seam
// answers for the user (menus, questions, the name window, the file chooser).
#include "../GuiTestSupport.h"

#include "BareXServer.h"
#include "gui/KALB_GUI_PRESET.h"
#include "gui/presets/PresetTrash.h"
#include "files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace preset_walk_test
{
/// One processor with its editor on the screen, in the current HOME.
struct WalkSession
{
    gui_test::FakeDesktop& desktop;
    shell_test::ManualClock clock;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;

    explicit WalkSession (gui_test::FakeDesktop& d) : desktop (d)
    {
        processor = std::make_unique<KALBAudioProcessor>();
        clock.attach (*processor);
        processor->prepareToPlay (44100.0, 256);
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor->stopTimer();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        gui_test::deliver_messages();
        idle (400); // past the fade-in
    }

    ~WalkSession()
    {
        delete editor;
        processor.reset();
    }

    KALB_GUI_MAIN& main() { return *editor->get_main_window(); }
    KALB_GUI_PRESET& bar() { return *main().preset_bar; }

    /// `ms` milliseconds of editor ticks: the idle drive runs the engine, posts go both ways.
    void idle (int ms)
    {
        for (int t = 0; t < ms; t += 12)
        {
            clock.now += 12;
            desktop.now += 12;
            editor->timerCallback();
            main().timerCallback();
            bar().timerCallback();
            gui_test::deliver_messages();
        }
        gui_test::deliver_messages();
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, ++time);
    }

    /// Moves the pointer onto `local` of `target`, presses `button` and lets go.
    void click (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto at = editor->getLocalPoint (&target, local).toFloat();
        mouse (at, juce::ModifierKeys());
        mouse (at, button);
        mouse (at, juce::ModifierKeys());
        gui_test::deliver_messages();
    }

    void click_centre (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        click (target, target.getLocalBounds().getCentre(), button);
    }

    /// The disk of the save button (only its circle takes the pointer).
    void click_save (juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto& save = *bar().save_button;
        click (save, { juce::roundToInt (0.73f * (float) save.getWidth()), save.getHeight() / 2 }, button);
    }

    /// Opens the preset menu and picks `id` from it.
    void choose_from_menu (int id)
    {
        desktop.menu_answers.push_back (id);
        click_centre (*bar().selector);
        idle (600); // the load's fade, hold and fade back
    }

    /// The menu id of a relative name in the "All Presets" section.
    int menu_id_of (const juce::String& relative)
    {
        bar().refresh_preset_list (nullptr);
        const int index = bar().selector->find_entry (relative);
        EXPECT_GE (index, 0) << relative;
        return index + 1;
    }

    juce::File presets() const { return const_cast<WalkSession*> (this)->bar().cache_manager->presetsFolder; }

    bool cached (const juce::File& file)
    {
        const auto& list = bar().cache_manager->presets;
        return std::any_of (list.begin(), list.end(), [&] (const PresetInfo& i) { return i.path == file.getFullPathName(); });
    }

    juce::String current_entry() { return bar().selector->entries[bar().selector->current_index]; }
    juce::String engine_preset_name() const { return processor->root_chain->preset_name; }

    void snapshot (const juce::String& name)
    {
        gui_test::save_screenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "gui_screenshots", name);
    }
};

juce::String tail_of (const juce::File& file)
{
    return file.loadFileAsString().fromLastOccurrenceOf (":END", false, false);
}

struct WalkDisplay : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    void SetUp() override { ostrel_test::prepare_bare_x_server(); }
};

TEST_F (WalkDisplay, NewUserWalkThroughThePresetBrowser)
{
    const auto carried = juce::File::createTempFile (".zip");
    {
        ostrel_test::ScopedTestHome home (true); // a first start: the factory presets are written
        gui_test::FakeDesktop seam; // the user's answers come from the test
        WalkSession s (seam);
        ASSERT_NE (s.editor->getPeer(), nullptr) << "needs an X display";
        const auto presets = s.presets();
        ASSERT_TRUE (presets.getChildFile ("INIT.txt").existsAsFile());
        ASSERT_TRUE (presets.getChildFile ("Walk Pack").createDirectory());

        // Browse the menu and load a factory preset.
        juce::String factory, other;
        for (const auto& info : s.bar().cache_manager->presets)
        {
            const auto relative = juce::File (info.path).getRelativePathFrom (presets).dropLastCharacters (4);
            if (relative == "INIT")
                continue;
            (factory.isEmpty() ? factory : other) = relative;
            if (other.isNotEmpty())
                break;
        }
        ASSERT_TRUE (factory.isNotEmpty() && other.isNotEmpty()) << "the first start writes factory presets";
        s.choose_from_menu (s.menu_id_of (factory));
        ASSERT_EQ (seam.menus.size(), 1u);
        EXPECT_EQ (s.engine_preset_name(), factory);
        EXPECT_EQ (s.bar().current_preset_path, presets.getChildFile (factory + ".txt").getFullPathName());
        s.snapshot ("walk_1_factory_loaded.png");

        // Turn a knob (the host parameter moves; the panel reports the edit), then save as a new name.
        auto* parameter = s.processor->getParameters()[0];
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.9f : 0.1f);
        s.main().postCommandMessage (5077);
        s.idle (50);
        EXPECT_TRUE (s.bar().selector->modified);
        s.click_save();
        auto* typing = s.bar().selector->name_label->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr) << "the click opens the name entry";
        typing->setText ("Walk Lead");
        typing->grabKeyboardFocus();
        s.editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        s.idle (100);
        const auto saved = presets.getChildFile ("Walk Lead.txt");
        ASSERT_TRUE (saved.existsAsFile());
        EXPECT_EQ (tail_of (saved), juce::String ("Walk Lead(A10)"));
        EXPECT_TRUE (s.cached (saved));
        EXPECT_EQ (s.current_entry(), juce::String ("Walk Lead(A10)"));
        EXPECT_EQ (s.engine_preset_name(), juce::String ("Walk Lead"));
        EXPECT_FALSE (s.bar().selector->modified);

        // Star it.
        const int W = s.bar().getWidth(), H = s.bar().getHeight();
        s.click (s.bar(), { juce::roundToInt (0.186 * W), H / 2 });
        s.idle (50);
        EXPECT_TRUE (s.bar().favourite);
        EXPECT_EQ (tail_of (saved), juce::String ("Walk Lead(A11)"));
        EXPECT_EQ (s.current_entry(), juce::String ("Walk Lead(A11)"));
        s.snapshot ("walk_2_saved_and_starred.png");

        // Move it into a pack (the save button's right click).
        seam.menu_answers.push_back (s.bar().pack_names.indexOf ("Walk Pack") + 1); // "Move To Walk Pack"
        s.click_save (juce::ModifierKeys::rightButtonModifier);
        s.idle (50);
        const auto moved = presets.getChildFile ("Walk Pack/Walk Lead.txt");
        EXPECT_FALSE (saved.exists());
        ASSERT_TRUE (moved.existsAsFile());
        EXPECT_EQ (tail_of (moved), juce::String ("Walk Pack/Walk Lead(A11)"));
        EXPECT_TRUE (s.cached (moved));
        EXPECT_FALSE (s.cached (saved));
        EXPECT_EQ (s.current_entry(), juce::String ("Walk Pack/Walk Lead(A11)"));

        // Delete another preset: load it, Shift and the save button, OK.
        s.choose_from_menu (s.menu_id_of (other));
        EXPECT_EQ (s.engine_preset_name(), other);
        seam.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        seam.question_answers.push_back (true);
        s.click_save();
        seam.modifiers = {};
        s.idle (50);
        const auto victim = presets.getChildFile (other + ".txt");
        EXPECT_FALSE (victim.exists());
        const auto trash = juce::File (juce::String (home.path())).getChildFile (".local/share/Trash");
        EXPECT_TRUE (trash.getChildFile ("files/" + victim.getFileName()).existsAsFile());
        EXPECT_TRUE (trash.getChildFile ("info/" + victim.getFileName() + ".trashinfo")
                         .loadFileAsString()
                         .startsWith ("[Trash Info]\nPath="));
        EXPECT_FALSE (s.cached (victim));
        EXPECT_LT (s.bar().selector->find_entry (other), 0);

        // Export the favourites as a pack.
        seam.text_answers.push_back ("Walk Share");
        s.choose_from_menu (99999);
        ASSERT_FALSE (seam.text_requests.empty());
        EXPECT_EQ (seam.text_requests.back().first, juce::String ("Set PACK Name..."));
        const auto shared = presets.getChildFile ("Walk Share/Walk Lead.txt");
        ASSERT_TRUE (shared.existsAsFile());
        EXPECT_FALSE (moved.exists());
        EXPECT_EQ (tail_of (shared), juce::String ("Walk Share/Walk Lead(A00)"));
        EXPECT_TRUE (s.cached (shared));
        EXPECT_TRUE (s.bar().selector->section_members (KALB_SG_SELECTOR::kSectionFavourites).empty());
        const auto archive = KALB_get_desktop_folder().getChildFile ("VEXO Ostrel 15_PACK_Walk Share.zip");
        ASSERT_TRUE (archive.existsAsFile());
        ASSERT_TRUE (archive.copyFileTo (carried));
        s.snapshot ("walk_3_exported.png");
    }

    // A second fresh home: a new processor and editor import the archive and load its preset.
    {
        ostrel_test::ScopedTestHome home (true);
        gui_test::FakeDesktop seam;
        WalkSession s (seam);
        const auto archive = juce::File (juce::String (home.path())).getChildFile ("VEXO Ostrel 15_PACK_Walk Share.zip");
        ASSERT_TRUE (carried.copyFileTo (archive));
        seam.chooser_answers.push_back ({ archive });
        s.main().handleCommandMessage (5081);
        s.idle (50);
        ASSERT_EQ (seam.boxes.size(), 1u);
        EXPECT_EQ (seam.boxes[0].first, juce::String ("Walk Share PACK added !"));
        EXPECT_EQ (seam.boxes[0].second, juce::String ("1 presets added to VEXO Ostrel 15."));
        const auto imported = s.presets().getChildFile ("Walk Share/Walk Lead.txt");
        ASSERT_TRUE (imported.existsAsFile());
        EXPECT_TRUE (s.cached (imported));
        s.choose_from_menu (s.menu_id_of ("Walk Share/Walk Lead"));
        EXPECT_EQ (s.engine_preset_name(), juce::String ("Walk Share/Walk Lead"));
        EXPECT_EQ (s.current_entry(), juce::String ("Walk Share/Walk Lead(A00)"));
        s.snapshot ("walk_4_imported_and_loaded.png");
    }
    carried.deleteFile();
}
} // namespace preset_walk_test

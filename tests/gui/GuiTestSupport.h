#pragma once

#include "../shell/ShellTestSupport.h"
#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

namespace gui_test
{
/// Writes `image` as a PNG named `file_name` into `folder` below the working directory (the build's
/// test folder), replacing an older one, and prints where it went.
inline juce::File save_screenshot (const juce::Image& image, const juce::String& folder, const juce::String& file_name)
{
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
    dir.createDirectory();
    const auto file = dir.getChildFile (file_name);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return file;
}

/// Replaces the desktop services: boxes, chooser answers and URLs are recorded, the screen and the
/// animation clock are fixed by the test.
struct FakeDesktop
{
    KALB_GUI_SERVICES_SCOPE restore;
    std::vector<std::pair<juce::String, juce::String>> boxes;
    std::deque<juce::Array<juce::File>> chooser_answers;
    std::vector<juce::String> chooser_titles;
    std::vector<juce::String> urls;
    juce::Array<juce::Rectangle<int>> screens { juce::Rectangle<int> (0, 0, 1920, 1080) };
    bool shift = false;
    juce::ModifierKeys modifiers;
    bool pointer_over = true;               ///< the pointer is over one of the plug-in's windows
    std::vector<juce::PopupMenu> menus;      ///< every menu shown
    std::deque<int> menu_answers;            ///< the ids chosen, in order (0 when none is left)
    std::vector<juce::File> revealed;
    std::vector<std::pair<juce::String, juce::String>> questions;
    std::deque<bool> question_answers;       ///< OK (true) or Cancel, in order (Cancel when none is left)
    std::vector<std::pair<juce::String, juce::String>> text_requests; ///< title and field label of each name window
    std::deque<juce::String> text_answers;   ///< the texts typed and confirmed, in order (Cancel when none is left)
    juce::uint32 now = 500000;

    FakeDesktop()
    {
        auto& s = KALB_GUI_SERVICES::get();
        s.show_box = [this] (const juce::String& title, const juce::String& text) { boxes.emplace_back (title, text); };
        s.choose_files = [this] (std::unique_ptr<juce::FileChooser>&, const juce::String& title, const juce::File&,
                                 const juce::String&, int, std::function<void (juce::Array<juce::File>)> done)
        {
            chooser_titles.push_back (title);
            juce::Array<juce::File> answer;
            if (! chooser_answers.empty())
            {
                answer = chooser_answers.front();
                chooser_answers.pop_front();
            }
            // Answers arrive later, as a real dialog's would.
            juce::MessageManager::callAsync ([done, answer] { done (answer); });
        };
        s.launch_url = [this] (const juce::String& url) { urls.push_back (url); };
        s.screen_areas = [this] { return screens; };
        s.shift_down = [this] { return shift; };
        s.modifier_keys = [this] { return modifiers; };
        s.pointer_over_windows = [this] { return pointer_over; };
        s.show_menu = [this] (juce::PopupMenu menu, juce::Component*, int, std::function<void (int)> done)
        {
            menus.push_back (menu);
            int answer = 0;
            if (! menu_answers.empty())
            {
                answer = menu_answers.front();
                menu_answers.pop_front();
            }
            // The choice arrives later, as a real menu's would.
            juce::MessageManager::callAsync ([done, answer] { done (answer); });
        };
        s.ask_ok_cancel = [this] (const juce::String& title, const juce::String& text, std::function<void (bool)> done)
        {
            questions.emplace_back (title, text);
            bool answer = false;
            if (! question_answers.empty())
            {
                answer = question_answers.front();
                question_answers.pop_front();
            }
            juce::MessageManager::callAsync ([done, answer] { done (answer); });
        };
        s.ask_text = [this] (const juce::String& title, const juce::String&, const juce::String& label,
                             const juce::String&, std::function<void (bool, juce::String)> done)
        {
            text_requests.emplace_back (title, label);
            const bool answered = ! text_answers.empty();
            juce::String answer;
            if (answered)
            {
                answer = text_answers.front();
                text_answers.pop_front();
            }
            juce::MessageManager::callAsync ([done, answered, answer] { done (answered, answer); });
        };
        s.reveal_file = [this] (const juce::File& file) { revealed.push_back (file); };
        s.millisecond_counter = [this] { return now; };
        // Snapshots paint the panel in 2-D; the OpenGL display test allows the context itself.
        s.opengl_available = [] { return false; };
    }
};

/// The items of a menu, one line each: id, text, flags (ticked "*", disabled "-"), submenus indented.
inline void list_menu (const juce::PopupMenu& menu, juce::StringArray& out, const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            out.add (indent + "---");
            continue;
        }
        out.add (indent + juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : "")
                 + (item.isEnabled ? "" : " -"));
        if (item.subMenu != nullptr)
            list_menu (*item.subMenu, out, indent + "  ");
    }
}

} // namespace gui_test

namespace juce
{
// JUCE's own event loop step (juce_events, Linux): false when nothing was waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gui_test
{
/// Delivers every posted component message and async call that waits, and those they post in
/// turn, until none is left: what the message loop does before it sleeps, however slow the machine
/// (a loop of a fixed length left some for later on a busy one). The count only ends a loop of
/// messages that keep posting new ones.
inline void deliver_messages()
{
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/// A processor with a hand-moved clock, a fake desktop and an open editor that the test ticks.
struct EditorFixture : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    shell_test::ManualClock clock;
    std::unique_ptr<KALBAudioProcessor> processor;
    KALBAudioProcessorEditor* editor = nullptr;

    void SetUp() override
    {
        processor = std::make_unique<KALBAudioProcessor>();
        clock.attach (*processor);
        processor->prepareToPlay (44100.0, 256);
        shell_test::run_block (*processor, 256);
        open_editor();
    }

    void open_editor()
    {
        editor = dynamic_cast<KALBAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->stopTimer();
    }

    void close_editor()
    {
        delete editor;
        editor = nullptr;
    }

    void TearDown() override
    {
        if (editor != nullptr)
            close_editor();
        processor.reset();
    }

    KALB_GUI_MAIN& main() { return *editor->get_main_window(); }
    KALB_OPENGL_FINAL_FX& panel() { return *main().front_panel; }
    KALB_GUI_PRESET& bar() { return *main().preset_bar; }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            ++clock.now;
            editor->timerCallback();
        }
    }

    /// Editor ticks with an audio block in between, until `done` holds (false after `rounds`).
    bool run_until (const std::function<bool()>& done, int rounds = 40)
    {
        for (int i = 0; i < rounds; ++i)
        {
            if (done())
                return true;
            tick();
            shell_test::run_block (*processor, 256);
            tick();
            gui_test::deliver_messages();
        }
        return done();
    }

    /// Runs `records` through the main window's pass, then frees them as the editor does.
    void execute (std::vector<COMMAND_POST*> records)
    {
        main().COMMAND_execute_GUI_POST (&records);
        KALB_free_all (records);
    }

    /// The records the editor's components queued, gathered the way the editor pump does.
    std::vector<COMMAND_POST*> gather_posts()
    {
        std::vector<COMMAND_POST*> out;
        main().fill_all_posts (&out);
        panel().fill_all_posts (&out);
        bar().fill_all_posts (&out);
        bar().settings_panel->fill_all_posts (&out);
        return out;
    }
};

/// A new pending record as the engine would post it.
inline COMMAND_POST* post (int code, int i0 = 0, int i1 = 0, int i2 = 0, int i3 = 0, float f0 = 0, float f1 = 0,
                           float f2 = 0, float f3 = 0)
{
    auto* r = new COMMAND_POST();
    r->code = code;
    r->i0 = i0, r->i1 = i1, r->i2 = i2, r->i3 = i3;
    r->f0 = f0, r->f1 = f1, r->f2 = f2, r->f3 = f3;
    return r;
}

/// A new text as posters make them.
inline char* text (const char* s)
{
    return COMMAND_POST_copy_text (s, 512);
}

/// Frees records on scope exit.
struct Records
{
    std::vector<COMMAND_POST*> list;
    ~Records() { KALB_free_all (list); }
    std::vector<COMMAND_POST*> with_code (int code) const
    {
        std::vector<COMMAND_POST*> found;
        for (auto* r : list)
            if (r != nullptr && r->code == code)
                found.push_back (r);
        return found;
    }
};
} // namespace gui_test

/*
 * Fills the one table of functions through which the editor reaches the desktop. get() builds it
 * on first use and returns the same object after that, so a replaced entry takes effect at the
 * next call made through it. Questions, file choices and menus return at once and answer later
 * through a callback, so whatever that callback captures must still be valid then.
 */
#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>

namespace kalb_gui_services
{
void install_defaults (KALB_GUI_SERVICES& s)
{
    s.show_box = [] (const juce::String& title, const juce::String& text)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text); };

    s.ask_ok_cancel = [] (const juce::String& title, const juce::String& text, std::function<void (bool)> done)
    {
        // JUCE reports 0 for Cancel and 1 for OK; the callback holds its own copy of `done`
        // because this call has returned by then.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, title, text, {}, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([done] (int result) { done (result != 0); }));
    };

    s.ask_text = [] (const juce::String& title, const juce::String& text, const juce::String& field_label,
                     const juce::String& initial, std::function<void (bool, juce::String)> done)
    {
        auto* window = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
        window->addTextEditor ("Name", initial, field_label);
        window->addButton ("ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        // The last argument makes JUCE delete the window once it is dismissed. The callback runs
        // before that, so the field can still be read; if the window was destroyed some other way,
        // `safe` is null and the text is empty.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, done] (int result)
        {
            const auto typed = safe != nullptr ? safe->getTextEditorContents ("Name") : juce::String();
            done (result == 1, typed);
        }), true);
    };

    s.choose_files = [] (std::unique_ptr<juce::FileChooser>& owner, const juce::String& title, const juce::File& start,
                         const juce::String& pattern, int flags, std::function<void (juce::Array<juce::File>)> done)
    {
        // Assigning destroys a chooser still held in `owner`, so one owner serves one dialog at a
        // time.
        owner = std::make_unique<juce::FileChooser> (title, start, pattern, true);
        owner->launchAsync (flags, [done] (const juce::FileChooser& chooser) { done (chooser.getResults()); });
    };

    s.launch_url = [] (const juce::String& url) { juce::URL (url).launchInDefaultBrowser(); };

    s.screen_areas = []
    {
        juce::Array<juce::Rectangle<int>> areas;
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            areas.add (display.userArea);
        return areas;
    };

    s.shift_down = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); };
    s.pointer_over_windows = [] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr; };
    s.modifier_keys = []
    {
        // The timers that poll the keys ask the window system (a round trip) only while the pointer
        // is over one of the plug-in's windows: elsewhere the keys matter only once it is back, and
        // until then the keys seen in the windows' own events stand in.
        const auto& pointer_over = KALB_GUI_SERVICES::get().pointer_over_windows;
        // Looked up at call time, so replacing pointer_over_windows also steers this entry; when
        // it is empty, the window system is asked.
        if (pointer_over && ! pointer_over())
            return juce::ModifierKeys::currentModifiers;
        return juce::ModifierKeys::getCurrentModifiersRealtime();
    };
    s.show_menu = [] (juce::PopupMenu menu, juce::Component* target, int min_width,
                      std::function<void (int)> done)
    {
        auto options = juce::PopupMenu::Options().withMinimumWidth (min_width);
        if (target != nullptr)
            options = options.withTargetComponent (target);
        menu.showMenuAsync (options, std::move (done));
    };
    s.reveal_file = [] (const juce::File& file) { file.revealToUser(); };
    s.millisecond_counter = [] { return juce::Time::getMillisecondCounter(); };
    s.opengl_available = [] { return true; };
}
} // namespace kalb_gui_services

KALB_GUI_SERVICES& KALB_GUI_SERVICES::get()
{
    // The initialiser must not call get() itself; the default entries do so only when they run,
    // after the object exists.
    static KALB_GUI_SERVICES services = []
    {
        KALB_GUI_SERVICES s;
        kalb_gui_services::install_defaults (s);
        return s;
    }();
    return services;
}

void KALB_GUI_SERVICES::reset_to_defaults()
{
    kalb_gui_services::install_defaults (get());
}

int KALB_round_half_even (double x)
{
    // 2.5 gives 2 and 3.5 gives 4; the result must fit an int.
    return (int) std::nearbyint (x); // the default rounding mode rounds halves to even
}

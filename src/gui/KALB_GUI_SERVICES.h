#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/// What the editor asks of the desktop: message boxes, file choosers, the web browser, the screen
/// areas, the modifier keys and the millisecond counter. The defaults reach JUCE; tests replace
/// single entries (a box sink, chooser answers, a URL recorder, fixed screens, a hand-moved clock).
/// Every box is asynchronous: nothing here runs a modal loop.
struct KALB_GUI_SERVICES
{
    /// Shows a message box without icon; returns at once.
    std::function<void (const juce::String& title, const juce::String& text)> show_box;
    /// Asks an OK/Cancel question without icon; `done` gets true for OK, later, on the message thread.
    std::function<void (const juce::String& title, const juce::String& text, std::function<void (bool)> done)>
        ask_ok_cancel;
    /// Asks for one line of text in a window with an "ok" (Return) and a "cancel" (Escape) button;
    /// `done` gets true and the field's text for "ok", false when cancelled or closed, later.
    std::function<void (const juce::String& title, const juce::String& text, const juce::String& field_label,
                        const juce::String& initial, std::function<void (bool, juce::String)> done)>
        ask_text;
    /// Asks for files or a folder; `done` gets the chosen files (empty when cancelled), later, on the
    /// message thread. The caller keeps `owner` alive while the dialog is open.
    std::function<void (std::unique_ptr<juce::FileChooser>& owner, const juce::String& title, const juce::File& start,
                        const juce::String& pattern, int flags, std::function<void (juce::Array<juce::File>)> done)>
        choose_files;
    /// Opens a web page in the default browser.
    std::function<void (const juce::String& url)> launch_url;
    /// The user areas of the connected displays, in desktop order.
    std::function<juce::Array<juce::Rectangle<int>>()> screen_areas;
    /// Whether Shift is held right now.
    std::function<bool()> shift_down;
    /// The modifier keys held right now (while the pointer is over none of the plug-in's windows:
    /// the keys their own events last showed).
    std::function<juce::ModifierKeys()> modifier_keys;
    /// Whether the pointer is over one of the plug-in's windows (as their mouse events last told).
    std::function<bool()> pointer_over_windows;
    /// Shows a popup menu attached to `target` (at least `min_width` wide); `done` gets the chosen
    /// id (0 when dismissed), later, on the message thread.
    std::function<void (juce::PopupMenu menu, juce::Component* target, int min_width,
                        std::function<void (int)> done)>
        show_menu;
    /// Shows a file in the system's file browser.
    std::function<void (const juce::File& file)> reveal_file;
    /// The millisecond counter the editor's animations step by.
    std::function<juce::uint32()> millisecond_counter;
    /// Whether the front panel may attach an OpenGL context (tests that snapshot in 2-D say no).
    std::function<bool()> opengl_available;

    /// The services in use (the defaults until a test changes them).
    static KALB_GUI_SERVICES& get();
    /// Puts every entry back to its default.
    static void reset_to_defaults();
};

/// Restores the default services when it goes out of scope (tests).
struct KALB_GUI_SERVICES_SCOPE
{
    KALB_GUI_SERVICES_SCOPE() = default;
    ~KALB_GUI_SERVICES_SCOPE() { KALB_GUI_SERVICES::reset_to_defaults(); }
    KALB_GUI_SERVICES_SCOPE (const KALB_GUI_SERVICES_SCOPE&) = delete;
    KALB_GUI_SERVICES_SCOPE& operator= (const KALB_GUI_SERVICES_SCOPE&) = delete;
};

/// The editor's millisecond counter (`KALB_GUI_SERVICES::millisecond_counter`).
inline juce::uint32 KALB_gui_now() { return KALB_GUI_SERVICES::get().millisecond_counter(); }
/// Posts `code` to the component's parent, when it has one.
inline void KALB_post_to_parent (juce::Component& child, int code)
{
    if (auto* parent = child.getParentComponent())
        parent->postCommandMessage (code);
}
/// An alpha byte from a proportion: 0 at or below 0, 255 at or above 1, else the nearest integer.
inline juce::uint8 KALB_alpha_byte (float p)
{
    if (! (p > 0.0f))
        return 0;
    if (p >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (p * 255.0f);
}
/// The integer nearest to x, halves to the even integer.
int KALB_round_half_even (double x);

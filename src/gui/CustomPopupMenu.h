#pragma once

#include "gui/PopupMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/// A popup menu that carries the editor's dark look (`PopupMenuLookAndFeel`) with the UI font.
/// Sub-menus are further `CustomPopupMenu`s; all of them share one look. Menus are shown
/// asynchronously: `show` keeps the look alive until the answer has been delivered.
class CustomPopupMenu : public juce::PopupMenu
{
public:
    CustomPopupMenu();
    ~CustomPopupMenu();
    CustomPopupMenu (const CustomPopupMenu&);
    CustomPopupMenu& operator= (const CustomPopupMenu&);

    /// Shows the menu through the editor's desktop services (attached to `target` when given); `done`
    /// gets the chosen id, 0 when the menu was dismissed, later, on the message thread.
    void show (juce::Component* target, int min_width, std::function<void (int)> done) const;

    /// The four colours of the look, in the order they are set (id, ARGB).
    static constexpr juce::uint32 kBackground = 0xFF0A0C0E, kHighlightedBackground = 0xFF808080,
                                  kHighlightedText = 0xFFFFFFFF, kText = 0xFFE5E5E5;

    std::shared_ptr<PopupMenuLookAndFeel> look;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The dark look of every context menu of the editor: the framework's dark scheme, the embedded UI
/// font at height 20, and items drawn with the editor's highlight, tick gradient and sub-menu arrow.
class PopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PopupMenuLookAndFeel();
    ~PopupMenuLookAndFeel() override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    /// The one look every live menu shares (made when no menu holds it); its typeface is the
    /// embedded UI font, parsed once per process.
    static std::shared_ptr<PopupMenuLookAndFeel> get_shared();
    /// Looks made since start (a test sees that menus share one).
    static int instances_made();

    juce::Typeface::Ptr typeface;
};

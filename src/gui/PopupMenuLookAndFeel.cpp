/*
 * Draws the rows of the editor's context menus and keeps one look alive for as long as some menu
 * holds it. A menu takes the look through get_shared when it is built, copies share it, and the
 * callback given to the menu service holds it until the answer arrives. The constructor registers
 * the colours that drawPopupMenuItem looks up for each row, so the palette must be set before the
 * first paint. The base menu gets a bare pointer to the look, which is why each menu also owns a
 * reference.
 */
#include "gui/PopupMenuLookAndFeel.h"

#include "gui/CustomPopupMenu.h"
#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

namespace popup_look
{
// Counts constructions and is not lowered on destruction, so it passes 1 when all menus have gone
// and a later one makes a fresh look.
int made = 0;
// A weak pointer, so the slot itself keeps nothing alive: the last menu to go frees the look, and
// the next get_shared builds another.
std::weak_ptr<PopupMenuLookAndFeel>& shared_slot()
{
    static std::weak_ptr<PopupMenuLookAndFeel> slot;
    return slot;
}
} // namespace popup_look

PopupMenuLookAndFeel::PopupMenuLookAndFeel()
{
    // The embedded UI font is parsed once per process; every look holds the same typeface.
    typeface = KALB_get_typeface (KALB_FONT_FACE::ui);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (CustomPopupMenu::kBackground));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (CustomPopupMenu::kHighlightedBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (CustomPopupMenu::kHighlightedText));
    setColour (juce::PopupMenu::textColourId, juce::Colour (CustomPopupMenu::kText));
    ++popup_look::made;
}

PopupMenuLookAndFeel::~PopupMenuLookAndFeel() = default;

std::shared_ptr<PopupMenuLookAndFeel> PopupMenuLookAndFeel::get_shared()
{
    auto& slot = popup_look::shared_slot();
    if (auto look = slot.lock())
        return look;
    auto look = std::make_shared<PopupMenuLookAndFeel>();
    slot = look;
    return look;
}

int PopupMenuLookAndFeel::instances_made() { return popup_look::made; }

juce::Font PopupMenuLookAndFeel::getPopupMenuFont()
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (20.0f);
    // Without the embedded typeface the default font is used at the same height, so the row
    // proportions stay.
    return juce::Font (20.0f, juce::Font::plain);
}

void PopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                              const juce::String& text, const juce::String& shortcutKeyText,
                                              const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A one-pixel line at mid-height: a row 9 high drops round(4.5 - 0.5) = 4 pixels, draws
        // the fifth and leaves 4 below.
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const juce::Colour text_colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    juce::Colour colour;
    // A disabled row under the mouse takes the other branch, so it gets no highlight and keeps its
    // dimmed text.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        if (isTicked && ! hasSubMenu)
        {
            // Light green brightened towards white: (232, 251, 232), faint at the left, strong at the right.
            const juce::ColourGradient gradient (juce::Colour (0x2BE8FBE8), (float) (r.getX() + r.getWidth() / 4), 0.0f,
                                                 juce::Colour (0xCCE8FBE8), (float) (r.getX() + r.getWidth()), 0.0f, false);
            g.setGradientFill (gradient);
            g.fillRect (r);
        }
        // Disabled text has half its alpha: 255 becomes 127.
        const int alpha = juce::jmin (255, (int) ((float) text_colour.getAlpha() * (isActive ? 1.0f : 0.5f)));
        colour = text_colour.withAlpha ((juce::uint8) alpha);
    }

    // The side inset is a twentieth of the width up to 5 pixels: a row 80 wide gets 4, one of 100
    // or more gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // A row 26 high leaves 24 after the border, so the font shrinks from 20 to about 18.5; the
    // full 20 needs a row of 28.
    const float max_height = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > max_height)
        font.setHeight (max_height);
    g.setFont (font);

    // This column is cut off with or without a mark in it, so ticked and plain names line up; a
    // row with an icon starts half a column further right.
    const auto icon_area = r.removeFromLeft (juce::roundToInt (max_height)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, icon_area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (max_height * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.setColour (juce::Colours::white);
        g.fillPath (tick, tick.getTransformToScaleToFit (icon_area.reduced (icon_area.getWidth() / 5.0f, 0.0f), true));
        // White replaces the colour chosen above, also for a highlighted or disabled row.
        colour = juce::Colours::white;
    }
    g.setColour (colour);

    if (hasSubMenu)
    {
        // Measured from the unshrunk font, so arrows keep one size even where a low row makes the
        // text smaller.
        const float arrow_height = 0.6f * getPopupMenuFont().getAscent();
        const float x = (float) r.removeFromRight ((int) arrow_height).getX();
        const float y = (float) r.getCentreY();
        juce::Path arrow;
        arrow.startNewSubPath (x, y - arrow_height * 0.5f);
        arrow.lineTo (x + arrow_height * 0.6f, y);
        arrow.lineTo (x, y + arrow_height * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (small.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

CustomPopupMenu::CustomPopupMenu() : look (PopupMenuLookAndFeel::get_shared())
{
    setLookAndFeel (look.get());
}

CustomPopupMenu::~CustomPopupMenu()
{
    // The menu lets go of its look before the look can go.
    setLookAndFeel (nullptr);
}

CustomPopupMenu::CustomPopupMenu (const CustomPopupMenu& other) : juce::PopupMenu (other), look (other.look)
{
    setLookAndFeel (look.get());
}

CustomPopupMenu& CustomPopupMenu::operator= (const CustomPopupMenu& other)
{
    juce::PopupMenu::operator= (other);
    // This can release the last reference to the old look, so the base menu is pointed at the new
    // one straight after.
    look = other.look;
    setLookAndFeel (look.get());
    return *this;
}

void CustomPopupMenu::show (juce::Component* target, int min_width, std::function<void (int)> done) const
{
    // The answer may come after this menu object is gone; the copy in the callback keeps the look
    // alive until then.
    auto keep = look;
    KALB_GUI_SERVICES::get().show_menu (*this, target, min_width, [keep, done] (int result)
    {
        if (done)
            done (result);
    });
}

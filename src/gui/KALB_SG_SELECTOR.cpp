#include "gui/KALB_SG_SELECTOR.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

KALB_SG_SELECTOR::KALB_SG_SELECTOR (int id, int m) : command_id (id), mode (m) {}

KALB_SG_SELECTOR::~KALB_SG_SELECTOR() = default;

void KALB_SG_SELECTOR::add_selection (const juce::String& text, const juce::String& suffix)
{
    entries.add (text + suffix);
}

void KALB_SG_SELECTOR::clear_selections()
{
    entries.clear();
}

juce::String KALB_SG_SELECTOR::get_preset_section()
{
    pack_shown = section != "All Presets" && section != "User" && section != "Favorites" && section.isNotEmpty();
    return section;
}

void KALB_SG_SELECTOR::set_current_selection_from_preset_name (juce::String name)
{
    current_selection = name;
    repaint();
}

bool KALB_SG_SELECTOR::set_Displayed_preset_when_not_refreshed_yet (juce::String& name)
{
    displayed_name = name;
    repaint();
    return ! entries.contains (name);
}

void KALB_SG_SELECTOR::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    if (help_index >= 0)
        KALB_post_to_parent (*this, 5131 + help_index);
    repaint();
}

void KALB_SG_SELECTOR::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    if (help_index >= 0)
        KALB_post_to_parent (*this, 5130);
    repaint();
}

void KALB_SG_SELECTOR::mouseDown (const juce::MouseEvent&)
{
    if (mode != 1)
        return;
    on = ! on;
    repaint();
    KALB_post_to_parent (*this, command_id);
}

void KALB_SG_SELECTOR::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (mode != 1)
    {
        // The list modes draw the preset name until the browser draws them.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
        g.setFont (KALB_font ("Verdana", "Regular", 0.5f * h));
        const auto shown = displayed_name.isNotEmpty() ? displayed_name : current_selection;
        g.drawFittedText ((modified ? "*" : "") + shown, getLocalBounds(), juce::Justification::centredLeft, 1, 0.5f);
        return;
    }
    const auto n = [] (double x) { return (float) KALB_round_half_even (x); };
    const float side = n (0.4 * h);
    const juce::Rectangle<float> box (0.0f, n (0.3 * h), side, side);
    if (on)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (box);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
        g.drawRect (box, 1.0f);
    }
    const juce::uint8 alpha = hovered ? 0xCC : (on ? 0xF2 : 0x8C);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (KALB_font ("Verdana", "Regular", 0.6f * n (0.95 * h)));
    const float x = n (0.55 * h);
    g.drawFittedText (entries.isEmpty() ? juce::String() : entries[0],
                      juce::Rectangle<float> (x, 0.0f, (float) getWidth() - x, h).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.5f);
}

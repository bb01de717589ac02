/*
 * Mouse handlers change two flags and tell the parent; paint derives the face and symbol colours
 * from those flags alone.
 */
#include "gui/KALB_HELP_SHOW.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

KALB_HELP_SHOW::KALB_HELP_SHOW()
{
    // Holds because paint first covers the whole area with solid black.
    setOpaque (true);
}

KALB_HELP_SHOW::~KALB_HELP_SHOW()
{
    stopTimer();
}

void KALB_HELP_SHOW::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    KALB_post_to_parent (*this, 5166);
    repaint();
    startTimer (30);
}

void KALB_HELP_SHOW::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    stopTimer();
    KALB_post_to_parent (*this, 5130);
}

void KALB_HELP_SHOW::mouseDown (const juce::MouseEvent&)
{
    active = ! active;
    // The symbol drops to its dimmer shade, 0xFFD3D3D3 after switching on, until the pointer
    // enters again.
    hovered = false;
    KALB_post_to_parent (*this, active ? 5090 : 5089);
    repaint();
}

juce::Colour KALB_HELP_SHOW::symbol_colour() const
{
    if (active)
        return juce::Colour (hovered ? 0xFFF8F8F8 : 0xFFD3D3D3);
    return juce::Colour (hovered ? 0xFF808080 : 0xFF555555);
}

void KALB_HELP_SHOW::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    g.fillAll (juce::Colour (0xFF000000));
    if (active)
        g.fillAll (juce::Colour (0xFF808080));
    g.setColour (juce::Colour (0xFF303030));
    // Only the right edge shows: at 56 by 56 the frame spans -1 to 56 across and -1 to 57 down.
    g.drawRect (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 2.0f), 1.0f);
    const auto colour = symbol_colour();
    const float fw = (float) w;
    g.setColour (colour);
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.5482143f * fw)));
    g.drawText (juce::translate ("?"), 0, 0, w, h, juce::Justification::centred, true);
    // Width alone places the ring: at 56 wide it starts at 9 and measures 37, vertically too.
    g.drawEllipse (0.16071428f * fw, 0.16071428f * fw, 0.66071427f * fw, 0.66071427f * fw, 0.08392857f * fw);
}

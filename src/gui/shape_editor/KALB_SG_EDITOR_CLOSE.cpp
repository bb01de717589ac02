/*
 * Draws a cross in a transparent component, brighter while the pointer is over it, and leaves
 * every reaction to the parent, which learns of entry and press through command messages.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CLOSE.h"

#include "gui/KALB_GUI_SERVICES.h"

KALB_SG_EDITOR_CLOSE::KALB_SG_EDITOR_CLOSE()
{
    setOpaque (false);
}

KALB_SG_EDITOR_CLOSE::~KALB_SG_EDITOR_CLOSE() = default;

void KALB_SG_EDITOR_CLOSE::mouseEnter (const juce::MouseEvent&)
{
    is_hover = true;
    KALB_post_to_parent (*this, 5031);
    repaint();
}

void KALB_SG_EDITOR_CLOSE::mouseExit (const juce::MouseEvent&)
{
    is_hover = false;
    repaint();
}

void KALB_SG_EDITOR_CLOSE::mouseDown (const juce::MouseEvent&)
{
    KALB_post_to_parent (*this, 5000);
}

void KALB_SG_EDITOR_CLOSE::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;
    // The margin is 5% of the height: at 20 by 20, m is 1 and both spans are 18.
    const float m = 0.05f * H, w = juce::jmax (0.0f, W - 2.0f * m), h = juce::jmax (0.0f, H - 2.0f * m);
    g.setColour (is_hover ? juce::Colours::white : juce::Colour (0xff808080));
    g.drawLine (m, m, m + w, m + h, h / 8.0f);
    g.drawLine (m + w, m, m, m + h, h / 8.0f);
}

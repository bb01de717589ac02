/*
 * Paints a fade from nearly opaque black, scaled to the current height and ending just past the
 * bottom edge.
 */
#include "gui/KALB_ARRAY_SHADOW.h"

void KALB_ARRAY_SHADOW::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 240), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 1.0096f * h, false));
    g.fillAll();
}

#pragma once

#include "engine/chain/FFX_Element.h"

#include <juce_graphics/juce_graphics.h>

/// Size of the panel's background picture; its proportion is the template panel's.
constexpr int KALB_PANEL_PICTURE_W = 1912, KALB_PANEL_PICTURE_H = 701;

/// The panel's embedded pictures by resource name ("PLUGIN_IMAGE_PNG", "PLUGIN_ABOUT_png");
/// an invalid image for a name the plug-in does not carry.
juce::Image KALB_panel_picture (const char* name);

/// The background picture drawn from an element list: the back and the two plaques as plates in
/// their colours, a well under each knob, a recessed screen under each curve display, a frame under
/// each switch, and a dark glass screen over the left fifth. No text (the panel draws the names).
juce::Image KALB_panel_background (const std::vector<FFX_Element*>& elements);

/// The about picture: abstract curves in the level colours, 1024 x 680.
juce::Image KALB_panel_about_picture();

#pragma once

#include <juce_graphics/juce_graphics.h>

/// The panel's embedded pictures by resource name ("PLUGIN_IMAGE_PNG", "PLUGIN_ABOUT_png"),
/// decoded once through the image cache; an invalid image for an unknown name or bad data.
juce::Image KALB_panel_picture (const char* name);

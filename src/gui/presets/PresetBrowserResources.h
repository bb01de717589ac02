#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The pack icon of the preset menu, drawn from its SVG (null when it cannot be read).
std::unique_ptr<juce::Drawable> PresetBrowser_pack_icon();

/// The bar's word mark and link mark, 512 x 115, drawn from their SVG once and then kept in the
/// framework's image cache (an invalid image when they cannot be read).
juce::Image PresetBrowser_logo_image();
juce::Image PresetBrowser_link_image();

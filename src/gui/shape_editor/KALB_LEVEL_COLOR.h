#pragma once

#include <juce_graphics/juce_graphics.h>

/// The automatic colour of a shape generator's colour slots that hold 0, from its default colour
/// index: a grey tinted towards one of ten hues (indices 0..9 light, 10..19 dark and stronger);
/// any other index gives the neutral grey 0xff8d8d8d. Always opaque.
juce::Colour _get_Level_Color (int index);

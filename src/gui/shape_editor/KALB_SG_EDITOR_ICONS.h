#pragma once

#include <juce_graphics/juce_graphics.h>

/// The tool buttons' icon sheet "alltools_png": 1408 x 128 pixels, 22 columns of 64 x 64 cells;
/// row 0 (y 0..63) every icon in opaque black on a transparent ground, row 1 (y 64..127) the same
/// mask in opaque white. Drawn from the embedded SVG on first use and kept for the process.
const juce::Image& KALB_get_alltools_png();

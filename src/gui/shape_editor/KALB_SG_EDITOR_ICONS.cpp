#include "gui/shape_editor/KALB_SG_EDITOR_ICONS.h"

#include "KALB_ImageData.h"

namespace sg_editor_icons
{
juce::Image draw_alltools_sheet()
{
    constexpr int columns = 22, cell = 64;
    juce::Image sheet (juce::Image::ARGB, columns * cell, 2 * cell, true);
    auto drawable = juce::Drawable::createFromImageData (KALB_ImageData::alltools_svg,
                                                         (size_t) KALB_ImageData::alltools_svgSize);
    if (drawable == nullptr)
        return sheet;
    {
        juce::Graphics g (sheet);
        drawable->drawWithin (g, { 0.0f, 0.0f, (float) (columns * cell), (float) cell },
                              juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    // Row 0 holds the drawing's coverage in black; row 1 gets the same coverage in white, so that
    // both rows share one mask whatever the drawing's own colours.
    juce::Image::BitmapData bits (sheet, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < columns * cell; ++x)
        {
            const auto alpha = bits.getPixelColour (x, y).getAlpha();
            bits.setPixelColour (x, y, juce::Colour (0, 0, 0).withAlpha (alpha));
            bits.setPixelColour (x, y + cell, juce::Colour (255, 255, 255).withAlpha (alpha));
        }
    return sheet;
}
} // namespace sg_editor_icons

const juce::Image& KALB_get_alltools_png()
{
    static const juce::Image sheet = sg_editor_icons::draw_alltools_sheet();
    return sheet;
}

// The panel's pictures, drawn from an element list: the background's size and proportion, plates
// under the plaques, a well under each knob, a screen under each curve and the glass of the left
// fifth; and the about picture's size.

#include "gui/KALB_PANEL_PICTURES.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace panel_pictures_test
{
FFX_Element* make_picture_element (int kind, float x, float y, float w, float h, juce::uint32 colour = 0)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    e->x = x, e->y = y, e->w = w, e->h = h;
    const juce::Colour c (colour);
    for (int k : { 0, 1 })
        e->colours[k][0] = c.getRed(), e->colours[k][1] = c.getGreen(), e->colours[k][2] = c.getBlue(),
        e->colours[k][3] = c.getAlpha();
    return e;
}
} // namespace panel_pictures_test

using namespace panel_pictures_test;

TEST (PanelPictures, BackgroundHasThePanelProportionAndEachKnobSitsInAWellOnItsPlate)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::unique_ptr<FFX_Element>> owned;
    owned.emplace_back (make_picture_element (FFX_TYPE_PLAQUE_1, 0.2f, 0.0f, 0.8f, 0.5f, 0xFF6A7480));
    owned.emplace_back (make_picture_element (FFX_TYPE_PLAQUE_2, 0.2f, 0.5f, 0.8f, 0.5f, 0xFF3A4450));
    for (int col = 0; col < 12; ++col)
        owned.emplace_back (make_picture_element (col % 2 == 0 ? 17 : 19, 0.2f + 0.8f * (float) col / 12.0f + 0.004f, 0.004f,
                                                  0.8f / 12.0f - 0.008f, 0.242f));
    owned.emplace_back (make_picture_element (FFX_TYPE_CURVE, 0.3f, 0.6f, 0.2f, 0.3f));
    std::vector<FFX_Element*> list;
    for (auto& e : owned)
        list.push_back (e.get());
    list.push_back (nullptr); // a hole in the list draws nothing

    const auto image = KALB_panel_background (list);
    ASSERT_EQ (image.getWidth(), KALB_PANEL_PICTURE_W);
    ASSERT_EQ (image.getHeight(), KALB_PANEL_PICTURE_H);
    EXPECT_NEAR ((double) image.getWidth() / image.getHeight(), 2.7253, 0.005) << "the template panel's proportion";

    const float W = (float) image.getWidth(), H = (float) image.getHeight();
    const auto plate = image.getPixelAt ((int) (0.5f * W), (int) (0.45f * H)); // on plaque 1, between cells
    EXPECT_GT (plate.getBrightness(), 0.3f) << "the plaque's plate";
    for (size_t k = 2; k < 14; ++k)
    {
        const auto& e = *owned[k];
        SCOPED_TRACE (k);
        // The knob's cell lies on plaque 1 and its centre in a dark well.
        EXPECT_GE (e.x, owned[0]->x);
        EXPECT_LE (e.y + e.h, owned[0]->y + owned[0]->h);
        const auto well = image.getPixelAt ((int) ((e.x + 0.5f * e.w) * W), (int) ((e.y + 0.5f * e.h) * H));
        EXPECT_LT (well.getBrightness(), plate.getBrightness() - 0.15f);
        const auto beside = image.getPixelAt ((int) ((e.x + 0.02f * e.w) * W), (int) ((e.y + 0.05f * e.h) * H));
        EXPECT_GT (beside.getBrightness(), 0.3f) << "the cell's corner shows the plate";
    }
    const auto screen = image.getPixelAt ((int) (0.4f * W), (int) (0.75f * H));
    EXPECT_LT (screen.getBrightness(), 0.1f) << "a recessed screen under the curve";
    const auto glass = image.getPixelAt ((int) (0.1f * W), (int) (0.5f * H));
    EXPECT_LT (glass.getBrightness(), 0.15f) << "the glass of the left fifth";
}

TEST (PanelPictures, AboutPictureIs1024By680)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto about = KALB_panel_about_picture();
    EXPECT_EQ (about.getWidth(), 1024);
    EXPECT_EQ (about.getHeight(), 680);
    const auto empty = KALB_panel_background ({});
    EXPECT_EQ (empty.getWidth(), KALB_PANEL_PICTURE_W) << "an empty list still gives the picture";
}

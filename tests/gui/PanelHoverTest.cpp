// The front panel's hover: the first element hit wins, knob step arrows by option, help texts
// after the last "::", and the about panel.

#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace panel_hover_test
{
// The default x of 0.4 on the fixture's 1000 by 370 panel gives a box from 400 to 500 pixels
// across and 74 to about 174 down. The raw pointer goes straight into a list for the panel, and no
// test deletes it.
FFX_Element* knob (const char* label, float value, float x = 0.4f)
{
    auto* e = new FFX_Element();
    e->kind = 17;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = x, e->y = 0.2f, e->w = 0.1f, e->h = 0.27f;
    e->value = value;
    return e;
}

struct HoverFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the panel goes before the JUCE initialiser and
    // the test home it was built under.
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_OPENGL_FINAL_FX panel;

    void SetUp() override { panel.setBounds (0, 0, 1000, 370); }

    // Calls mouseMove directly with an event that holds no buttons, so the result can be read at
    // once without running a message loop.
    void move_to (float x, float y)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(), { x, y },
                                  juce::Time::getCurrentTime(), 0, false);
        panel.mouseMove (e);
    }

    /// Moves onto the knob at `index`, `side` knob radii right (negative: left) of its centre.
    void onto_knob (int index, float side)
    {
        // The knob radius is 0.3 of the element's width: with w = 0.1 that is 30 pixels around x =
        // 450, so side = -0.6 puts the pointer at 432 and 0.6 at 468.
        const auto& e = *panel.FFX_ALL_ELEMENTS[(size_t) index];
        const float cx = (e.x + 0.5f * e.w) * 1000.0f, cy = (e.y + 0.5f * e.h) * 370.0f, r = 0.3f * e.w * 1000.0f;
        move_to (cx + side * r, cy);
    }
};
} // namespace panel_hover_test

using namespace panel_hover_test;

TEST_F (HoverFixture, StepArrowsFollowTheKnobsOptions)
{
    struct Case { const char* label; float value; bool left, right; };
    const Case cases[] = {
        { "RATE", 0.5f, true, true }, { "RATE", 1.0f, true, false }, { "RATE", 0.1f, false, false },
        { "NOTE:Key", 0.0f, false, true }, { "NOTE:Key", 1.0f, true, false }, { "Plain", 0.5f, false, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { knob (c.label, c.value) }));
        onto_knob (0, -0.6f);
        // Hover does not depend on an arrow: even "Plain", which has none on either side, must
        // take it.
        EXPECT_TRUE (panel.HOVER_ACTIVE);
        EXPECT_EQ (panel.KNOB_ARROW_ON, c.left) << c.label << " " << c.value << " left";
        if (c.left)
        {
            EXPECT_TRUE (panel.KNOB_ARROW_LEFT);
        }
        onto_knob (0, 0.6f);
        EXPECT_EQ (panel.KNOB_ARROW_ON, c.right) << c.label << " " << c.value << " right";
        onto_knob (0, 0.0f);
        EXPECT_FALSE (panel.KNOB_ARROW_ON) << "no arrow in the middle third";
    }

    // A morph source whose destination display has one shape shows no arrow.
    auto* display = new FFX_Element();
    display->kind = 9;
    std::strcpy (display->label, "Curve:MORPHMENUDST1:");
    display->shape_count = 1;
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { knob ("Src:MORPHMENUSRC1:", 0.5f), display }));
    onto_knob (0, -0.6f);
    EXPECT_FALSE (panel.KNOB_ARROW_ON);
    // The count changes in place and the pointer returns to the same spot, so the arrow must be
    // worked out again on a move that covers no distance.
    panel.FFX_ALL_ELEMENTS[1]->shape_count = 3;
    onto_knob (0, -0.6f);
    EXPECT_TRUE (panel.KNOB_ARROW_ON);
}

TEST_F (HoverFixture, HelpTextsComeAfterTheLastDoubleColonAndEmptySpaceClearsThem)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (
        new FFX_Element_List { knob ("Gain::old::Sets the gain", 0.5f, 0.2f), knob ("Tone", 0.5f, 0.5f) }));
    onto_knob (0, 0.0f);
    EXPECT_EQ (panel.HELP_TEXT, "Sets the gain");
    EXPECT_EQ (panel.HELP_TEXT_ID, 0);
    onto_knob (1, 0.0f);
    EXPECT_EQ (panel.HELP_TEXT, "Sets the gain") << "a label without help keeps the text";
    EXPECT_EQ (panel.HELP_TEXT_ID, 1);
    // The knobs span 200 to 300 and 500 to 600 pixels across and end near y = 174, so this point
    // hits neither.
    move_to (990.0f, 360.0f);
    EXPECT_EQ (panel.HELP_TEXT, "");
    EXPECT_EQ (panel.HELP_TEXT_ID, -1);
    EXPECT_FALSE (panel.HOVER_ACTIVE);

    // While a press is pending only the arrow and curve flags clear.
    onto_knob (0, 0.0f);
    panel.PRESS_ACTIVE = true;
    // This same move cleared the hover and the help text above, so what stays now stays because of
    // PRESS_ACTIVE.
    move_to (990.0f, 360.0f);
    EXPECT_TRUE (panel.HOVER_ACTIVE);
    EXPECT_EQ (panel.HELP_TEXT_ID, 0);
}

TEST_F (HoverFixture, TheAboutPanelCoversThePanelAndNamesTheFormat)
{
    // Two codes share one name, and 0 gives a single space, not an empty string.
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_format_name (3), "Audio Unit");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_format_name (4), "Audio Unit");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_format_name (8), "LV2");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_format_name (0), " ");

    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { knob ("Gain", 0.5f) }));
    // No timer tick runs before the paint, so the fade is set to its top by hand; about_open alone
    // would still leave it to rise.
    panel.BLACK_LEVEL = 0.0f;
    panel.about_open = true;
    panel.about_alpha = 1.0f;
    juce::Image image (juce::Image::ARGB, 1000, 370, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    // The name band is black from the left edge at full fade; the veil is light elsewhere.
    const float S = 1000.0f / 2.33f, N = 0.0777f * S;
    // S is about 429 and N about 33.3, so the sampled row is 21.5 + 16.7, rounded down to 38: the
    // middle of the band.
    EXPECT_EQ (image.getPixelAt (2, (int) (0.05f * S + 0.5f * N)).getBrightness() < 0.1f, true);
    EXPECT_GT (image.getPixelAt (900, 300).getBrightness(), 0.5f) << "the light veil beside the picture";
    move_to (500.0f, 100.0f);
    EXPECT_FALSE (panel.HOVER_ACTIVE) << "nothing takes hover while the about panel shows";
}

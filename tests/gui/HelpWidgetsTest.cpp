// The help toggle, the icon button and the help text panel: paint states, posts, fades and the
// text rules.

#include "GuiTestSupport.h"
#include "gui/KALB_FX_LOAD.h"
#include "gui/KALB_HELP.h"
#include "gui/KALB_HELP_SHOW.h"

#include <gtest/gtest.h>

namespace help_widgets_test
{
struct MessageSink : juce::Component
{
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
};

struct WidgetFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    MessageSink parent;

    void SetUp() override { parent.setBounds (0, 0, 400, 100); }

    std::vector<int> drain()
    {
        gui_test::deliver_messages();
        auto c = parent.codes;
        parent.codes.clear();
        return c;
    }

    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0, 0, 0, 0, 0, &c, &c, t, p, t, 1, false);
    }

    static juce::Image paint (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }

    /// Advances the clock by `ms` in ticks of 10 ms, running `tick` each time.
    void run (int ms, const std::function<void()>& tick)
    {
        for (int t = 0; t < ms; t += 10)
        {
            desktop.now += 10;
            tick();
        }
    }
};
} // namespace help_widgets_test

using namespace help_widgets_test;

TEST_F (WidgetFixture, TheHelpToggleSwitchesAndPaintsItsFourStates)
{
    KALB_HELP_SHOW button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 56, 56);
    button.mouseEnter (event (button, { 10, 10 }));
    EXPECT_TRUE (button.hovered);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.symbol_colour(), juce::Colour (0xFF808080));
    button.mouseDown (event (button, { 10, 10 }));
    EXPECT_TRUE (button.active);
    EXPECT_FALSE (button.hovered) << "a click clears the hover";
    EXPECT_EQ (button.symbol_colour(), juce::Colour (0xFFD3D3D3)) << "light grey on a grey face";
    auto image = paint (button);
    EXPECT_EQ (image.getPixelAt (2, 50), juce::Colour (0xFF808080));
    button.mouseDown (event (button, { 10, 10 }));
    EXPECT_FALSE (button.active);
    EXPECT_EQ (button.symbol_colour(), juce::Colour (0xFF555555)) << "dark grey on a black face";
    image = paint (button);
    EXPECT_EQ (image.getPixelAt (2, 50), juce::Colour (0xFF000000));
    EXPECT_EQ (image.getPixelAt (55, 30), juce::Colour (0xFF303030)) << "the right-edge line";
    // The ring: a pixel on the circle of diameter 37 at (9, 9) carries the symbol colour.
    EXPECT_GT (image.getPixelAt (27, 9).getBrightness(), 0.2f);
    button.hovered = true;
    button.active = true;
    EXPECT_EQ (button.symbol_colour(), juce::Colour (0xFFF8F8F8));
    button.mouseExit (event (button, { 100, 100 }));
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (drain(), (std::vector<int> { 5166, 5090, 5089, 5130 }));

    KALB_HELP_SHOW empty;
    empty.setBounds (0, 0, 0, 0);
    juce::Image blank (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (blank);
    empty.paint (g);
    EXPECT_EQ (blank.getPixelAt (1, 1).getAlpha(), 0) << "a zero-sized button paints nothing";
    empty.mouseDown (event (empty, { 0, 0 }));
    EXPECT_TRUE (empty.active) << "without a parent a click only toggles";
}

TEST_F (WidgetFixture, TheIconButtonAppearsFadesBobsAndReportsPresses)
{
    KALB_FX_LOAD button (0, 0);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 90, 40);
    EXPECT_FALSE (button.hitTest (66, 20)) << "not armed: no pointer";
    button.mouseDown (event (button, { 66, 20 }));
    EXPECT_TRUE (drain().empty());
    button.armed = true;
    EXPECT_TRUE (button.hitTest (66, 20));
    EXPECT_FALSE (button.hitTest (66, 36)) << "outside the 0.375 H circle";
    EXPECT_FALSE (button.hitTest (1, 1));

    // Drawn from about 0.17 s on; the timer stops when it has fully appeared.
    run (170, [&] { button.timerCallback(); });
    EXPECT_LE (button.appear, 0.0f);
    EXPECT_EQ (paint (button).getPixelAt (66, 20).getAlpha(), 0);
    run (30, [&] { button.timerCallback(); });
    EXPECT_GT (button.appear, 0.0f);
    EXPECT_GT (paint (button).getPixelAt (66, 20).getAlpha(), 0);
    run (1200, [&] { if (button.isTimerRunning()) button.timerCallback(); });
    EXPECT_EQ (button.appear, 1.0f);
    EXPECT_FALSE (button.isTimerRunning());

    // Hover: light in about 0.11 s, bobbing; leaving fades out in about 0.7 s, then the timer stops.
    const auto dark = paint (button).getPixelAt (60, 12);
    button.mouseEnter (event (button, { 66, 20 }));
    run (110, [&] { button.timerCallback(); });
    EXPECT_GT (button.hover_fade, 0.99f);
    EXPECT_GT (paint (button).getPixelAt (60, 12).getBrightness(), dark.getBrightness());
    EXPECT_GT (button.bob_phase, 0.0f);
    button.mouseExit (event (button, { 0, 0 }));
    run (600, [&] { button.timerCallback(); });
    EXPECT_TRUE (button.isTimerRunning());
    run (200, [&] { button.timerCallback(); });
    EXPECT_EQ (button.hover_fade, 0.0f);
    EXPECT_FALSE (button.isTimerRunning());

    button.mouseDown (event (button, { 66, 20 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    button.mouseDown (event (button, { 66, 20 }));
    EXPECT_EQ (drain(), (std::vector<int> { 5029, 5162, 5130, 5254, 5253 }));
}

TEST_F (WidgetFixture, TheIconButtonSleepsWhileDisabledAndGoesOnWhereItStopped)
{
    KALB_FX_LOAD button (0, 0);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 90, 40);
    button.armed = true;
    run (100, [&] { button.timerCallback(); });
    const float appear = button.appear;
    ASSERT_LT (appear, 1.0f);

    // A disabled parent (the hidden preset bar, the library view's panel): the first tick stops
    // the timer instead of ticking on for nothing.
    parent.setEnabled (false);
    run (10, [&] { button.timerCallback(); });
    EXPECT_FALSE (button.isTimerRunning());
    desktop.now += 5000;
    EXPECT_EQ (button.appear, appear);

    // Enabled again, it ticks on, with the short interval it had before: the time it slept does
    // not show up as one long step.
    parent.setEnabled (true);
    EXPECT_TRUE (button.isTimerRunning());
    run (10, [&] { button.timerCallback(); });
    EXPECT_NEAR (button.appear, appear + 1.15f * 0.01f, 1e-4f);

    // Its own visibility wakes it in the same way; a button that has fully appeared stays asleep.
    button.setVisible (false);
    run (10, [&] { button.timerCallback(); });
    EXPECT_FALSE (button.isTimerRunning());
    button.setVisible (true);
    EXPECT_TRUE (button.isTimerRunning());
    run (1200, [&] { if (button.isTimerRunning()) button.timerCallback(); });
    EXPECT_EQ (button.appear, 1.0f);
    EXPECT_FALSE (button.isTimerRunning());
    parent.setEnabled (false);
    parent.setEnabled (true);
    EXPECT_FALSE (button.isTimerRunning()) << "nothing left to animate";
}

TEST_F (WidgetFixture, TheHelpPanelAddsAFullStopAndCrossFadesTexts)
{
    KALB_HELP panel;
    parent.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 300, 40);
    panel.set_Current_Help ("Gain", 3);
    EXPECT_EQ (panel.help_text, "") << "ignored while the help is off";
    EXPECT_EQ (panel.last_id, -1);

    panel.set_help_active (true);
    EXPECT_EQ (panel.icon_phase, 0.0f);
    struct Case { const char* text; int id; const char* shown; };
    const Case cases[] = { { "Gain", 1, "Gain." }, { "Ok", 2, "Ok" }, { "Done.", 3, "Done." } };
    for (const auto& c : cases)
    {
        panel.set_Current_Help (c.text, c.id);
        EXPECT_EQ (panel.help_text, c.shown);
        EXPECT_EQ (panel.text_change, 1.0f);
    }
    panel.set_Current_Help ("Other", 3);
    EXPECT_EQ (panel.help_text, "Done.") << "the same level shows the first text only";
    panel.set_Current_Help ({}, -1);
    EXPECT_FALSE (panel.text_shown);
    panel.set_Current_Help ("Other", 3);
    EXPECT_EQ (panel.help_text, "Other.") << "after level -1 the same level shows again";
    EXPECT_EQ (panel.previous_help_text, "Done.");

    // The cross-fade takes about 0.2 s; the text fades in over 0.5 s.
    run (100, [&] { panel.timerCallback(); });
    EXPECT_NEAR (panel.text_change, 0.51f, 0.02f);
    run (110, [&] { panel.timerCallback(); });
    EXPECT_EQ (panel.text_change, 0.0f);
    run (300, [&] { panel.timerCallback(); });
    EXPECT_EQ (panel.text_alpha, 1.0f);
    // The icon: white for 0.23 s, gone after 1.54 s.
    EXPECT_NEAR (panel.icon_phase, 0.65f * 0.51f, 0.02f);
    run (1100, [&] { panel.timerCallback(); });
    EXPECT_EQ (panel.icon_phase, 1.0f);

    // Level -1 fades the text out in 0.5 s and keeps it.
    panel.set_Current_Help ({}, -1);
    run (520, [&] { if (panel.isTimerRunning()) panel.timerCallback(); });
    EXPECT_EQ (panel.text_alpha, 0.0f);
    EXPECT_EQ (panel.help_text, "Other.");
    EXPECT_FALSE (panel.isTimerRunning()) << "at rest the panel's timer sleeps";

    // Switched off: a white, still icon.
    panel.set_help_active (false);
    EXPECT_FALSE (panel.isTimerRunning());
    auto image = paint (panel);
    EXPECT_GT (image.getPixelAt (48, 20).getBrightness(), 0.9f) << "the white inner ring";
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colours::darkgrey) << "the left edge line";
    panel.mouseDown (event (panel, { 10, 10 }));
    EXPECT_TRUE (panel.expanded) << "a click on an unpinned panel changes nothing";
}

TEST_F (WidgetFixture, APinnedPanelTakesEveryTextUnchangedAndFoldsOnAClick)
{
    KALB_HELP panel;
    panel.embedded = true;
    panel.setBounds (0, 0, 300, 40);
    panel.set_Current_Help ("Draw", 1);
    EXPECT_EQ (panel.help_text, "Draw");
    run (600, [&] { panel.step(); });
    EXPECT_EQ (panel.text_alpha, 1.0f);
    panel.mouseDown (event (panel, { 10, 10 }));
    EXPECT_FALSE (panel.expanded);
    run (600, [&] { panel.step(); });
    EXPECT_EQ (panel.text_alpha, 0.0f);
    panel.mouseDown (event (panel, { 10, 10 }));
    run (600, [&] { panel.step(); });
    EXPECT_EQ (panel.text_alpha, 1.0f);
    // No icon is drawn: the left edge stays black.
    EXPECT_EQ (paint (panel).getPixelAt (0, 20), juce::Colour (0xFF000000));

    // A fresh unpinned panel whose owner never switches shows neither icon nor text.
    KALB_HELP fresh;
    fresh.setBounds (0, 0, 300, 40);
    fresh.step();
    EXPECT_EQ (fresh.icon_phase, 1.0f);
    auto image = paint (fresh);
    float brightest = 0.0f;
    for (int x = 2; x < 300; ++x)
        for (int y = 0; y < 40; ++y)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
    EXPECT_EQ (brightest, 0.0f);
}

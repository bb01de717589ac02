// The properties panel's message label: held for a second, faded out within a third of one,
// paused while hidden or disabled; text drawn only while it shows.
#include "TestHome.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS_LABEL.h"

#include <gtest/gtest.h>

namespace props_label_test
{
/// The brightest pixel of the label painted at w x h.
int brightest (KALB_SG_EDITOR_PROPS_LABEL& label)
{
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    {
        juce::Graphics g (image);
        label.paint (g);
    }
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            best = std::max (best, std::min ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }));
        }
    return best;
}
} // namespace props_label_test

TEST (PropsLabel, HoldsTheMessageOneSecondThenFadesOut)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_GUI_SERVICES_SCOPE restore;
    juce::uint32 now = 1000;
    KALB_GUI_SERVICES::get().millisecond_counter = [&now] { return now; };

    juce::Component parent;
    KALB_SG_EDITOR_PROPS_LABEL label;
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 240, 40);
    label.stopTimer(); // the test steps it by hand
    EXPECT_EQ (label.last_tick, 1000u);
    EXPECT_EQ (props_label_test::brightest (label), 0) << "no text before a message";

    label.show_message ("Too many shapes");
    struct Step { juce::uint32 advance; float fade; };
    // Fades from 4 at 3 per second: above 1 (fully opaque) for the first second.
    const Step steps[] = { { 500, 2.5f }, { 500, 1.0f }, { 200, 0.4f }, { 200, -0.2f }, { 500, -0.2f } };
    for (const auto& s : steps)
    {
        now += s.advance;
        label.step();
        EXPECT_NEAR (label.fade, s.fade, 1e-4f) << now;
    }
    EXPECT_EQ (props_label_test::brightest (label), 0) << "faded out";

    // Hidden or disabled, the label only renews its clock: the hold starts when it shows again.
    label.show_message ("Again");
    EXPECT_GT (props_label_test::brightest (label), 200);
    label.setVisible (false);
    now += 3000;
    label.step();
    EXPECT_EQ (label.fade, 4.0f);
    label.setVisible (true);
    parent.setEnabled (false);
    now += 3000;
    label.step();
    EXPECT_EQ (label.fade, 4.0f);
    parent.setEnabled (true);
    now += 100;
    label.step();
    EXPECT_NEAR (label.fade, 3.7f, 1e-4f);

    // A label told to fade in rises at 5 per second, up to 1.
    label.fade = 0.0f;
    label.fading_in = true;
    now += 100;
    label.step();
    EXPECT_NEAR (label.fade, 0.5f, 1e-4f);
    now += 1000;
    label.step();
    EXPECT_EQ (label.fade, 1.0f);
}

TEST (PropsLabel, SleepsWhileNothingFadesAndAMessageWakesIt)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_GUI_SERVICES_SCOPE restore;
    juce::uint32 now = 1000;
    KALB_GUI_SERVICES::get().millisecond_counter = [&now] { return now; };

    juce::Component parent;
    KALB_SG_EDITOR_PROPS_LABEL label;
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 240, 40);
    now += 30;
    label.step();
    EXPECT_FALSE (label.isTimerRunning()) << "no message: no ticks";

    // A message long after the last tick: the tick runs again and the hold counts from the message.
    now += 60000;
    label.show_message ("Too many shapes");
    EXPECT_TRUE (label.isTimerRunning());
    now += 500;
    label.step();
    EXPECT_NEAR (label.fade, 2.5f, 1e-4f);
    EXPECT_TRUE (label.isTimerRunning());
    now += 1500;
    label.step(); // faded out
    EXPECT_LE (label.fade, 0.0f);
    EXPECT_TRUE (label.isTimerRunning());
    now += 30;
    label.step();
    EXPECT_FALSE (label.isTimerRunning()) << "faded out: no ticks";

    // Hidden with a message held, the tick keeps renewing the clock; faded out and hidden, it sleeps.
    label.show_message ("Again");
    label.setVisible (false);
    now += 3000;
    label.step();
    EXPECT_TRUE (label.isTimerRunning());
    EXPECT_EQ (label.fade, 4.0f);
    label.fade = 0.0f;
    label.step();
    EXPECT_FALSE (label.isTimerRunning());
}

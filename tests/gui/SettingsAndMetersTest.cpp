/*
 * Checks the settings panel, its gear button, the help text and the level meter by calling their
 * handlers directly and reading their public state. Time comes from a fake desktop clock that a
 * test moves forward before it calls a timer callback, while the meter takes its elapsed seconds
 * as an argument to its step. Clicks on the settings panel leave numbered posts that are collected
 * afterwards, and the gear button sends its codes to a parent component through the message queue.
 * Answers for the folder chooser have to be queued before the click that asks for them, and arrive
 * when messages are delivered.
 */
#include "GuiTestSupport.h"

#include "gui/KALB_HELP.h"
#include "gui/KALB_SETTINGS.h"
#include "gui/KALB_VUMETER.h"

using namespace gui_test;

namespace
{
// Members are built in this order and destroyed in reverse, so the test home, JUCE and the fake
// desktop exist before the settings panel and outlive it.
struct SettingsFixture : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    KALB_SETTINGS settings;

    // Collecting also empties the panel's queue: a second call returns just what was posted since
    // the first, which the tests use to check that nothing new was sent.
    Records posts()
    {
        Records r;
        settings.fill_all_posts (&r.list);
        return r;
    }

    // Runs the handler synchronously, so no message loop is needed. The index must name an
    // existing toggle, because the array is read before the handler can reject it.
    void click (int index)
    {
        auto& t = *settings.toggles[(size_t) index];
        t.on = ! t.on; // what the toggle's click does before it posts its id
        settings.handleCommandMessage (index);
    }
};
} // namespace

TEST_F (SettingsFixture, ElevenTogglesSitInTheirCells)
{
    settings.setSize (1000, 100);
    struct Cell { int index; int x, y; };
    // Columns start at 100 and are 170 apart, and rows are 29 apart. With a height of 40,
    // neighbouring rows overlap by 11 pixels.
    const Cell cells[] = { { 13, 100, 1 }, { 7, 270, 1 }, { 2, 440, 1 }, { 15, 610, 1 }, { 18, 780, 1 },
                           { 12, 100, 30 }, { 16, 270, 30 }, { 10, 610, 30 },
                           { 14, 100, 59 }, { 4, 440, 59 }, { 19, 610, 59 } };
    int shown = 0;
    for (int i = 0; i < 24; ++i)
        shown += settings.toggles[(size_t) i]->isVisible() ? 1 : 0;
    EXPECT_EQ (shown, 11) << "toggle 1 shares 13's cell and stays hidden";
    for (const auto& c : cells)
    {
        auto& t = *settings.toggles[(size_t) c.index];
        EXPECT_TRUE (t.isVisible() && t.isEnabled()) << c.index;
        EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (c.x, c.y, 170, 40)) << c.index;
        EXPECT_EQ (t.entries[0], KALB_SETTINGS::kLabels[c.index]);
        EXPECT_EQ (t.help_index, c.index);
    }
    // These 13 indices and the 11 in the table cover 0 to 23 without overlap, so a toggle that
    // moves from one group to the other has to change in both lists.
    for (int hidden : { 0, 1, 3, 5, 6, 8, 9, 11, 17, 20, 21, 22, 23 })
        EXPECT_FALSE (settings.toggles[(size_t) hidden]->isVisible()) << hidden;
    EXPECT_EQ (juce::String (KALB_SETTINGS::kLabels[7]), "MouseWheel (MW)");
}

TEST_F (SettingsFixture, ToggleClicksSend1005WithTheNewState)
{
    click (7);
    click (7);
    auto r = posts();
    const auto sent = r.with_code (1005);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0]->i0, 7);
    EXPECT_EQ (sent[0]->i1, 1);
    EXPECT_EQ (sent[1]->i1, 0);
    EXPECT_EQ (sent[0]->text, nullptr);
    // The last toggle is 23, so 24 is the first index out of range and the handler must drop it
    // without a post.
    settings.handleCommandMessage (24); // no such toggle
    EXPECT_TRUE (posts().list.empty());
}

TEST_F (SettingsFixture, ExportPathAsksForAFolderWithoutBlocking)
{
    const auto folder = juce::File (home.path()).getChildFile ("Exports");
    ASSERT_TRUE (folder.createDirectory());
    desktop.chooser_answers.push_back ({ folder });
    click (11);
    EXPECT_TRUE (posts().list.empty()) << "1005 waits for the chooser's answer";
    deliver_messages();
    ASSERT_EQ (desktop.chooser_titles.size(), 1u);
    EXPECT_EQ (desktop.chooser_titles[0], "Set export directory");
    {
        auto r = posts();
        ASSERT_EQ (r.with_code (1005).size(), 1u);
        EXPECT_STREQ (r.with_code (1005)[0]->text, folder.getFullPathName().toRawUTF8());
    }

    struct Case { juce::Array<juce::File> answer; };
    const auto deleted = juce::File (home.path()).getChildFile ("Gone");
    // Adds folder names of 100 characters until the path passes 600 bytes; the length comes from
    // nesting because file systems limit a single name, commonly to 255 bytes.
    auto long_folder = juce::File (home.path());
    while (long_folder.getFullPathName().getNumBytesAsUTF8() <= 600)
        long_folder = long_folder.getChildFile (juce::String::repeatedString ("d", 100));
    ASSERT_TRUE (long_folder.createDirectory());
    for (const auto& answer : { juce::Array<juce::File> {}, juce::Array<juce::File> { deleted },
                                juce::Array<juce::File> { long_folder } })
    {
        // Switched off again so that the click turns it on and opens the chooser. Left on from the
        // round before, the click would turn it off and ask nothing.
        settings.toggles[11]->on = false;
        desktop.chooser_answers.push_back (answer);
        click (11);
        deliver_messages();
        auto r = posts();
        ASSERT_EQ (r.with_code (1005).size(), 1u);
        EXPECT_EQ (r.with_code (1005)[0]->text, nullptr) << "no text for a cancel, a missing folder or a 600-byte path";
        EXPECT_EQ (r.with_code (1005)[0]->i1, 1);
        EXPECT_TRUE (settings.toggles[11]->on);
    }

    // The last round left the toggle on, so this click turns it off. The title count stays at 4:
    // one from the first click and three from the loop.
    click (11); // off: no chooser
    deliver_messages();
    EXPECT_EQ (desktop.chooser_titles.size(), 4u);
    auto r = posts();
    EXPECT_EQ (r.with_code (1005)[0]->i1, 0);
}

TEST_F (SettingsFixture, GearTurnsSevenTenthsOfPiOverAWholeTurn)
{
    // The turn is not linear: a quarter of the way through, the angle is already half of its final
    // 0.7 pi, where a linear turn would give 0.175 pi.
    EXPECT_NEAR (KALB_SETTINGS::gear_turn_angle (0.25f), 0.35f * juce::MathConstants<float>::pi, 1e-5f);
    EXPECT_NEAR (KALB_SETTINGS::gear_turn_angle (1.0f), 0.7f * juce::MathConstants<float>::pi, 1e-5f);
    settings.restart_gear_turn();
    int ticks = 0;
    // The limit of 1000 ticks ends the loop if the turn never finishes. At 30 ms a tick, 6.7
    // seconds take about 223 ticks.
    while (settings.gear_turn < 1.0f && ticks < 1000)
    {
        desktop.now += 30;
        settings.timerCallback();
        ++ticks;
    }
    // Compared exactly, so the last step has to land on 1 and not run past it.
    EXPECT_EQ (settings.gear_turn, 1.0f);
    EXPECT_NEAR (ticks * 0.03, 6.7, 0.5) << "the turn lasts about 6.7 seconds";
    EXPECT_FALSE (settings.isTimerRunning());
}

TEST (PreferenceButton, ClicksPostOpenThenCloseAndHoverTurnsTheGear)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    struct Parent : juce::Component
    {
        std::vector<int> codes;
        void handleCommandMessage (int c) override { codes.push_back (c); }
    } parent;
    KALB_PREFERENCE_SHOW button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 30, 30);
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &button, &button, juce::Time(), {}, juce::Time(), 1, false);
    button.mouseEnter (e);
    EXPECT_TRUE (button.isTimerRunning());
    desktop.now += 1000;
    button.timerCallback();
    EXPECT_NEAR (button.gear_angle, 2.5f, 1e-5f) << "pi/4 per second, in tenths of pi";
    button.mouseDown (e);
    EXPECT_TRUE (button.open);
    button.mouseDown (e);
    EXPECT_FALSE (button.open);
    button.mouseExit (e);
    EXPECT_FALSE (button.isTimerRunning());
    deliver_messages();
    // The codes reach the parent when the queue is delivered, in the order they were posted, so
    // this covers the enter, both presses and the exit together.
    EXPECT_EQ (parent.codes, (std::vector<int> { 5167, 5092, 5091, 5130 }));
}

TEST (HelpPanel, CurrentHelpCrossFadesAndAddsAFullStop)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    KALB_HELP help;
    help.set_Current_Help ("Closed", 1);
    EXPECT_EQ (help.help_text, "") << "neither open nor embedded: nothing recorded";
    EXPECT_EQ (help.last_id, -1);

    help.help_open = true;
    help.set_Current_Help ("Turns the knob", 5);
    EXPECT_EQ (help.help_text, "Turns the knob.");
    EXPECT_EQ (help.text_change, 1.0f);
    // Set halfway by hand so that an unwanted restart would show as a jump back to 1.
    help.text_change = 0.5f;
    help.set_Current_Help ("Turns the knob", 5);
    EXPECT_EQ (help.text_change, 0.5f) << "the same id restarts nothing";
    // An empty text with id -1 hides the help. That is why the same id 5 counts as new in the next
    // call, and the previous text then equals the current one.
    help.set_Current_Help ("", -1);
    EXPECT_FALSE (help.text_shown);
    help.set_Current_Help ("Turns the knob", 5);
    EXPECT_EQ (help.text_change, 1.0f) << "after a pause the text shows again";
    EXPECT_EQ (help.previous_help_text, "Turns the knob.");
    help.set_Current_Help ("Ok", 6);
    EXPECT_EQ (help.help_text, "Ok") << "two characters stay as they are";

    KALB_HELP embedded;
    embedded.embedded = true;
    embedded.set_Current_Help ("No stop", 2);
    EXPECT_EQ (embedded.help_text, "No stop");

    // The "Ok" text set the fade to 1, and 100 ms on the fake clock take 0.49 off it, leaving
    // 0.51.
    desktop.now += 100;
    help.timerCallback();
    EXPECT_NEAR (help.text_change, 1.0f - 0.49f, 1e-5f);
}

TEST (LevelMeter, BarsFallClipLightsAndPeaksHold)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    KALB_VUMETER meter (0);
    meter.raise_levels (1.2f, 0.5f);
    meter.step (0.03f);
    EXPECT_NEAR (meter.display_left, 1.0f, 0.01f) << "a level over full scale shows a full bar";
    EXPECT_EQ (meter.clip_left, 1.0f);
    EXPECT_EQ (meter.clip_right, 0.0f);
    // The posted 1.2 is held as 1.0. One step of 0.03 s at 0.2 per second takes off 0.006, so the
    // peak is 0.994, or about -0.05 dB.
    EXPECT_NEAR (meter.peak_db_left, 20.0f * std::log10 (1.0f - 0.006f), 1e-3f);

    for (int i = 0; i < 70; ++i)
        meter.step (0.03f); // a little over two seconds
    EXPECT_EQ (meter.clip_left, 0.0f) << "the warning fades in two seconds";
    // The raw level falls at 0.2 per second and the bar, falling faster, keeps catching it.
    EXPECT_NEAR (meter.level_left, 1.0f - 0.2f * 71 * 0.03f, 1e-4f);
    EXPECT_NEAR (meter.display_left, meter.level_left, 0.03f);

    // Long silence takes the raw levels below 0; the bars stay empty; a post of 0 raises them to 0.
    for (int i = 0; i < 400; ++i)
        meter.step (0.03f);
    // The level stood at 1 - 0.426 = 0.574, and 400 steps of 0.006 amount to 2.4, enough to carry
    // it below 0.
    EXPECT_LT (meter.level_left, 0.0f);
    EXPECT_EQ (meter.display_left, 0.0f);
    meter.raise_levels (0.0f, 0.0f);
    EXPECT_EQ (meter.level_left, 0.0f);
}

TEST (LevelMeter, SharedHoldKeepsBothPeaksWhileEitherRises)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    KALB_VUMETER meter (1);
    meter.raise_levels (0.5f, 0.2f);
    meter.step (0.01f);
    const float left_peak = meter.peak_db_left;
    for (int i = 0; i < 20; ++i)
    {
        // Posting 0 on the left leaves its level alone, since a post can raise a level but not
        // lower it. The right one climbs from 0.2 to 0.8 over the loop.
        meter.raise_levels (0.0f, 0.2f + 0.03f * (float) (i + 1)); // new right peaks restart the hold
        meter.step (0.03f);
    }
    EXPECT_EQ (meter.peak_db_left, left_peak) << "the left peak stays while the right one rises";
    for (int i = 0; i < 60; ++i)
        meter.step (0.03f);
    EXPECT_LT (meter.peak_db_left, left_peak) << "then it follows the bar down";
}

TEST (LevelMeter, PeakTextsAndScaleLabels)
{
    EXPECT_EQ (KALB_VUMETER::peak_text (-60.0f), "-inf.");
    EXPECT_EQ (KALB_VUMETER::peak_text (-75.0f), "-inf.");
    // The limit is tested before rounding: -59.96 prints as -60.0 but is still a number, while
    // exactly -60 already counts as silence.
    EXPECT_EQ (KALB_VUMETER::peak_text (-59.96f), "-60.0 dB");
    EXPECT_EQ (KALB_VUMETER::peak_text (-3.24f), "-3.2 dB");
    for (int w : { 150, 300, 640 })
    {
        juce::StringArray labels;
        // Step s carries the label s + 3, so the expected labels stand for steps 21, 12, 9, 6 and
        // 3, at all three widths.
        for (int s : KALB_VUMETER::scale_label_steps (w))
            labels.add ("-" + juce::String (s + 3) + "dB");
        EXPECT_EQ (labels, juce::StringArray ({ "-24dB", "-15dB", "-12dB", "-9dB", "-6dB" })) << w;
        const auto ticks = KALB_VUMETER::scale_tick_columns (w);
        ASSERT_FALSE (ticks.isEmpty());
        EXPECT_EQ (ticks[0], 0);
        // Each step draws the tick of the step before it, so the -3 dB step has none: the last
        // tick stands at -6 dB.
        EXPECT_NEAR ((double) ticks.getLast() / w, std::pow (10.0, -6.0 / 20.0), 2.0 / w) << w;
    }
}

TEST (LevelMeter, BypassTextOnlyOnTheInputMeter)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDesktop desktop;
    KALB_VUMETER in (0), out (1);
    for (auto* m : { &in, &out })
        m->setSize (300, 30);
    in.host_stopped = true;
    const auto image_in = in.createComponentSnapshot (in.getLocalBounds());
    const auto image_out = out.createComponentSnapshot (out.getLocalBounds());
    // Counts pixels brighter than 0.4. The second image has none, so an idle meter's own drawing
    // stays below that and the bright pixels of the first come from its text.
    const auto bright_pixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
        return count;
    };
    EXPECT_GT (bright_pixels (image_in), 100) << "the text is drawn";
    EXPECT_EQ (bright_pixels (image_out), 0);
}

// Tests that put the editor into a real window; they run under xvfb-run (label "display") and save
// their snapshots into gui_screenshots/ of the working folder for a person to look at.
#include "GuiTestSupport.h"

#include "BareXServer.h"
#include "gui/KALB_FONTS.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <cstring>


using namespace gui_test;

namespace
{
float mean_brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            sum += image.getPixelAt (x, y).getBrightness(), ++n;
    return n > 0 ? (float) (sum / n) : 0.0f;
}

void save (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "gui_screenshots", name);
}

struct DisplayFixture : public EditorFixture
{
    void SetUp() override
    {
        ostrel_test::prepare_bare_x_server();
        // The real screen of the X server, not the fake one.
        KALB_GUI_SERVICES::get().screen_areas = KALB_GUI_SERVICES_defaults_screen_areas();
        EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        deliver_messages();
    }

    static std::function<juce::Array<juce::Rectangle<int>>()> KALB_GUI_SERVICES_defaults_screen_areas()
    {
        return []
        {
            juce::Array<juce::Rectangle<int>> areas;
            for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
                areas.add (d.userArea);
            return areas;
        };
    }
};
} // namespace

TEST_F (DisplayFixture, DisplayEditorOpensOnTheScreenBlackAndFadesIn)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    const int wt = KALBAudioProcessorEditor::reference_width (KALB_GUI_SERVICES::get().screen_areas());
    EXPECT_EQ (wt, 1920);
    EXPECT_EQ (editor->getWidth(), 1056);

    // The animation clock stands still: the cover of 505 stays at full black.
    const auto first = editor->createComponentSnapshot (editor->getLocalBounds());
    save (first, "display_1_first.png");
    EXPECT_LT (mean_brightness (first, first.getBounds()), 0.01f);

    desktop.now += 400; // past the third of a second the fade takes
    main().timerCallback();
    bar().timerCallback();
    const auto faded = editor->createComponentSnapshot (editor->getLocalBounds());
    save (faded, "display_2_faded_in.png");
    EXPECT_GT (mean_brightness (faded, faded.getBounds()), 0.03f);

    // Structure: the bar's height and the panel's grey top line below it.
    const int b = bar().getHeight();
    EXPECT_EQ (panel().getY(), b);
    EXPECT_EQ (faded.getPixelAt (editor->getWidth() * 45 / 100, b).getARGB(), 0xFF555555u);
    EXPECT_EQ (faded.getPixelAt (editor->getWidth() * 45 / 100, b / 2).getARGB(), 0xFF0A0C0Eu); // the bar's background
}

TEST_F (DisplayFixture, DisplayInputMeterShowsBypassWhileTheHostIsStopped)
{
    desktop.now += 400;
    main().timerCallback();
    // No host blocks: the editor drives the engine with silent blocks, not playing. The meters
    // post every 100 ms of audio.
    clock.now += 2000;
    for (int i = 0; i < 40; ++i)
    {
        clock.now += 12;
        editor->timerCallback();
    }
    EXPECT_TRUE (bar().meter_in->host_stopped);
    EXPECT_FALSE (bar().meter_out->host_stopped);
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    save (shot, "display_3_bypass.png");
    const auto meter = bar().meter_in->getBoundsInParent();
    EXPECT_GT (mean_brightness (shot, meter), mean_brightness (shot, bar().meter_out->getBoundsInParent()));
}

TEST_F (DisplayFixture, DisplayHoveredMeterRepaintsOnlyWhatMoves)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    desktop.now += 400;
    main().timerCallback();
    auto& meter = *bar().meter_out;
    ASSERT_FALSE (meter.getLocalBounds().isEmpty());
    auto steps = [&meter, this] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            desktop.now += 30;
            meter.timerCallback();
        }
    };
    auto shot = [&meter] { return meter.createComponentSnapshot (meter.getLocalBounds()); };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    };
    steps (1); // the meter's clock catches up with the fade-in's 400 ms
    // The pointer comes onto the meter through the window: its dB texts and scale fade in.
    const auto centre = editor->getLocalPoint (&meter, meter.getLocalBounds().getCentre()).toFloat();
    editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_TRUE (meter.hovered);
    const int before = meter.repaints_asked;
    steps (25);
    EXPECT_EQ (meter.hover_fade, 1.0f);
    EXPECT_GE (meter.repaints_asked - before, 18) << "each step of the fade repaints";

    // Hovered in silence: the timer runs on (the meter is not at rest) but nothing drawn moves.
    const auto shown = shot();
    save (shown, "display_meter_hovered.png");
    const int faded_in = meter.repaints_asked;
    steps (40);
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.repaints_asked, faded_in);
    EXPECT_TRUE (same (shown, shot())) << "the picture it did not repaint is the picture it shows";

    // A level comes in: the bars fall and repaint each step until they are empty, then stop again.
    meter.raise_levels (0.5f, 0.4f);
    EXPECT_EQ (meter.repaints_asked, faded_in) << "the raw level is not drawn";
    steps (5);
    EXPECT_EQ (meter.repaints_asked, faded_in + 5);
    EXPECT_GT (meter.display_left, 0.0f);
    steps (100);
    EXPECT_EQ (meter.display_left, 0.0f);
    const int emptied = meter.repaints_asked;
    steps (20);
    EXPECT_EQ (meter.repaints_asked, emptied);
    EXPECT_TRUE (same (shown, shot()));

    // The pointer leaves: the texts fade out, and the meter at rest stops its timer.
    editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 2.0f, 2.0f }, {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_FALSE (meter.hovered);
    steps (25);
    EXPECT_EQ (meter.hover_fade, 0.0f);
    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_GE (meter.repaints_asked - emptied, 18);
}

TEST_F (DisplayFixture, DisplaySettingsPanelSlidesInAndOut)
{
    desktop.now += 400;
    main().timerCallback();
    bar().handleCommandMessage (5092);
    for (int i = 0; i < 30; ++i)
    {
        desktop.now += 10;
        bar().timerCallback();
    }
    EXPECT_EQ (bar().settings_fraction, 1.0f);
    EXPECT_TRUE (bar().settings_panel->isVisible());
    EXPECT_FALSE (bar().meter_in->isVisible()) << "the meters give way to a fully open page";
    const int W = bar().getWidth(), H = bar().getHeight();
    const int F = juce::roundToInt (0.514 * W) - 2 * H;
    EXPECT_EQ (bar().settings_panel->getBounds(),
               juce::Rectangle<int> (juce::roundToInt (0.486 * W) + F - F, 0, F, H));
    save (editor->createComponentSnapshot (editor->getLocalBounds()), "display_4_settings.png");
    bar().handleCommandMessage (5091);
    for (int i = 0; i < 30; ++i)
    {
        desktop.now += 10;
        bar().timerCallback();
    }
    EXPECT_FALSE (bar().settings_panel->isVisible());
    EXPECT_TRUE (bar().meter_in->isVisible());
}

TEST (EditorFonts, FamiliesMapToTheEmbeddedFaces)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case { const char* family; const char* style; const char* face; };
    const Case cases[] = { { "Tahoma", "Italic", "Liberation Sans" }, { "Verdana", "Regular", "Liberation Sans" },
                           { "Arial Narrow", "Regular", "Liberation Sans Narrow" },
                           { "Impact", "Regular", "DejaVu Sans" }, { "Times New Roman", "Bold", "Liberation Serif" },
                           { "Courier New", "Regular", "Liberation Mono" }, { "Inter", "Regular", "Inter" } };
    for (const auto& c : cases)
    {
        const auto font = KALB_font (c.family, c.style, 14.0f);
        ASSERT_NE (font.getTypefacePtr(), nullptr) << c.family;
        EXPECT_TRUE (font.getTypefacePtr()->getName().startsWith (c.face)) << c.family << " -> "
                                                                           << font.getTypefacePtr()->getName();
    }
    EXPECT_EQ (KALB_font_face_for ("Tahoma", false, true), KALB_FONT_FACE::sans_italic);
    EXPECT_EQ (KALB_font_face_for ("Impact", true, false), KALB_FONT_FACE::impact);

    // With the editor's look and feel as the default, a font asked for by name resolves the same way.
    KALB_LOOK_AND_FEEL look;
    EXPECT_TRUE (look.getTypefaceForFont (juce::Font ("Verdana", 12.0f, juce::Font::plain))->getName().startsWith (
        "Liberation Sans"));
    EXPECT_TRUE (look.getTypefaceForFont (juce::Font (12.0f))->getName().startsWith ("Inter"));
}

TEST_F (DisplayFixture, DisplayPresetBarShowsStarLockFrameAndName)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    desktop.now += 400;
    main().timerCallback();
    bar().overlay_opacity = 0.0f;
    bar().refresh_preset_list (nullptr);
    bar().selector->set_current_selection_from_preset_name ("INIT");
    const auto star_area = [this]
    {
        const int W = bar().getWidth(), H = bar().getHeight();
        return juce::Rectangle<int> (juce::roundToInt (0.176 * W), 0, juce::roundToInt (0.02 * W), H);
    };
    const auto plain = bar().createComponentSnapshot (bar().getLocalBounds());
    bar().favourite = true;
    bar().lock_mode = 4;
    bar().lock_fade = 1.0f;
    bar().auto_save_session = true;
    bar().repaint();
    const auto marked = bar().createComponentSnapshot (bar().getLocalBounds());
    save (marked, "display_preset_bar.png");
    EXPECT_GT (mean_brightness (marked, star_area()), mean_brightness (plain, star_area()) + 0.05f)
        << "a favourite's star is filled";
    const auto frame = bar().selector->getBounds().expanded (2).removeFromTop (2);
    EXPECT_GT (marked.getPixelAt (frame.getCentreX(), frame.getY()).getRed(), 100) << "the auto-save frame is red";
    EXPECT_GT (mean_brightness (marked, bar().lock_area.toNearestInt()), mean_brightness (plain, bar().lock_area.toNearestInt()));
    EXPECT_EQ (bar().selector->shown_name, juce::String ("INIT"));
}

TEST_F (DisplayFixture, DisplayShapeEditorShowsTheUnisonVoicesWithTheirNotes)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    main().black_cover = 0.0f;
    // A follower whose label asks for its unison voices, with a rising bent curve.
    auto* sg = new SG();
    sg->data->ID_LV = 27;
    sg->data->SG_MODE = 0;
    std::strcpy (sg->data->SG_FINAL_LABEL, "Detune:ISUNISON:");
    sg->clear_SG_LFO_SHAPE();
    auto* curve = new KALB_SHAPE_Store();
    curve->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.15f, 0.3f, 0.8f, 1.0f, 0.85f));
    sg->SG_LFO_SHAPE.push_back (curve);
    auto* open = post (540, 0, 27, 0, 0, 0.75f, 0.75f); // the template's split of canvas and panel
    COMMAND_POST_attach (*open, COMMAND_POST_owned (sg));
    execute ({ open });
    ASSERT_NE (main().shape_editor, nullptr);
    auto& canvas = *main().shape_editor->canvas;
    ASSERT_TRUE (canvas.is_unison);

    // Four voices around A3 (220 Hz), -15, -5, +5 and +15 cents, each where it reads the curve.
    const float xs[4] = { 0.2f, 0.4f, 0.6f, 0.8f };
    const double cents[4] = { -15.0, -5.0, 5.0, 15.0 };
    auto* r = post (562);
    auto* snapshot = new SG_EDITOR_PROPERTY_SNAPSHOT();
    snapshot->record.editor_on = true;
    snapshot->record.unison_count = 4;
    for (int k = 0; k < 4; ++k)
    {
        const float level = curve->get_value_at_X_Position (xs[k], main().curve_table);
        snapshot->record.unison[k] = { xs[k], 1.0f - level, 65536.0 * cents[k] / 1200.0, 220.0 };
    }
    COMMAND_POST_attach (*r, COMMAND_POST_owned (snapshot));
    execute ({ r });
    ASSERT_EQ (canvas.live_points.size(), 4u);
    juce::String note, text;
    KALB_SG_EDITOR_CURVE_GL::unison_voice_texts (std::get<2> (canvas.live_points[3]), 220.0, note, text);
    EXPECT_EQ (note, "A3");
    EXPECT_EQ (text, "15");

    for (int i = 0; i < 10; ++i)
    {
        desktop.now += 20;
        main().timerCallback();
        deliver_messages();
    }
    canvas.dim_level = 0.0f;
    const auto shot = canvas.createComponentSnapshot (canvas.getLocalBounds());
    save (shot, "display_unison_voices.png");
    save (main().createComponentSnapshot (main().getLocalBounds()), "display_unison_voices_editor.png");

    // Each voice's crosshair is drawn in orange (the curve's start is 0) at its place, unzoomed.
    const float W = (float) canvas.getWidth(), H = (float) canvas.getHeight();
    const float Aw = canvas.area_fx * W, Ah = canvas.area_fy * H, x0 = W / 2 - Aw / 2, y0 = H / 2 - Ah / 2;
    const float c = 0.037f * Ah;
    for (int k = 0; k < 4; ++k)
    {
        const auto& v = canvas.live_points[(size_t) k];
        const int px = juce::roundToInt (x0 + std::get<0> (v) * Aw), py = juce::roundToInt (y0 + std::get<1> (v) * Ah);
        int orange = 0;
        for (int d = -juce::roundToInt (c); d <= juce::roundToInt (c); ++d)
            for (const auto p : { juce::Point<int> (px, py + d), juce::Point<int> (px + d, py) })
            {
                const auto colour = shot.getPixelAt (p.x, p.y);
                if (colour.getRed() > 150 && colour.getRed() - colour.getBlue() > 80 && colour.getGreen() < 210)
                    ++orange;
            }
        // Both arms are 2c long; the curve crosses them, so not every pixel is orange.
        EXPECT_GT (orange, juce::roundToInt (c)) << "voice " << k << " at " << px << ", " << py;
    }
}

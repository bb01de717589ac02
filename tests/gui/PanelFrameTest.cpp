// The front panel's animation frames and its OpenGL pass without a display: the frame gate, the
// list requests of an empty panel, the timer at rest, the arc's inputs from the "FLUXARC" elements
// and the uniforms the arc shader gets, and the indicator rings of the live pass.

#include "GuiTestSupport.h"

#include "engine/chain/KnobFeedPayloads.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>
#include <cstring>

namespace panel_frame_test
{
FFX_Element* make_element (int kind, const char* label)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = 0.3f, e->y = 0.2f, e->w = 0.05f, e->h = 0.2f;
    return e;
}

int count_code (std::vector<COMMAND_POST*>& posts, int code)
{
    int n = 0;
    for (auto* r : posts)
        n += r != nullptr && r->code == code ? 1 : 0;
    KALB_free_all (posts);
    posts.clear();
    return n;
}

struct FrameFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    std::unique_ptr<KALB_OPENGL_FINAL_FX> panel;

    void SetUp() override
    {
        panel = std::make_unique<KALB_OPENGL_FINAL_FX>();
        panel->setBounds (0, 0, 1056, 387);
        panel->setVisible (true);
        panel->BLACK_LEVEL = 0.0f;
    }

    /// Ticks the panel's timer `ticks` times, `step_ms` apart on the fake clock.
    void run (int ticks, juce::uint32 step_ms)
    {
        for (int i = 0; i < ticks; ++i)
        {
            desktop.now += step_ms;
            panel->timerCallback();
        }
    }

    void take (std::vector<FFX_Element*> elements)
    {
        auto* list = new FFX_Element_List (std::move (elements));
        ASSERT_TRUE (panel->set_FFX_List_And_Rebuilt_OPENGL (list));
    }
};
} // namespace panel_frame_test

using namespace panel_frame_test;

TEST_F (FrameFixture, TheFrameGateLetsAFrameThroughEvery6Or66Milliseconds)
{
    struct Case { bool fast; juce::uint32 step; int ticks; int frames; };
    // With 5 ms ticks a frame falls on every second tick (6 ms gate); with 35 ms ticks and the
    // 66 ms gate also on every second tick; 1 ms ticks give a frame every sixth tick.
    const Case cases[] = { { true, 5, 40, 20 }, { false, 35, 40, 20 }, { true, 1, 60, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        panel->PREF_FAST_ANIMATION = c.fast;
        panel->last_frame_ms = desktop.now;
        const int before = panel->frames_since_start;
        run (c.ticks, c.step);
        EXPECT_EQ (panel->frames_since_start - before, c.frames);
    }
}

TEST_F (FrameFixture, AnEmptyPanelAsksForItsListEvery31stFrameUntilOneArrives)
{
    std::vector<COMMAND_POST*> posts;
    run (2 * 30, 5); // 30 frames: the counter passes 29 on the 31st
    EXPECT_EQ (panel->frames_since_start, 30);
    EXPECT_EQ (panel->list_request_count, 30);
    panel->fill_all_posts (&posts);
    EXPECT_EQ (count_code (posts, 1062), 0);
    run (2, 5);
    panel->fill_all_posts (&posts);
    ASSERT_EQ (posts.size(), 1u);
    EXPECT_EQ (posts[0]->code, 1062);
    EXPECT_EQ (posts[0]->id0, -1); // identifiers -1, -1, -1, -1
    EXPECT_EQ (posts[0]->id3, -1);
    EXPECT_EQ (count_code (posts, 1062), 1);
    run (2 * 31, 5);
    panel->fill_all_posts (&posts);
    EXPECT_EQ (count_code (posts, 1062), 1) << "again after 31 frames";

    take ({ make_element (17, "Gain") });
    run (2 * 100, 5);
    panel->fill_all_posts (&posts);
    EXPECT_EQ (count_code (posts, 1062), 0) << "a list stops the requests";
}

TEST_F (FrameFixture, ThePanelAtRestStopsItsTimerAndAnUpdateWakesIt)
{
    take ({ make_element (17, "Gain"), make_element (10, "Morph") });
    run (200, 5); // the countdown to the full redraw of a new list runs out, every fade settles
    EXPECT_FALSE (panel->isTimerRunning()) << "nothing moves: no frame, no timer";
    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0.7f, 0.7f, 0.7f, true, nullptr, nullptr);
    EXPECT_TRUE (panel->isTimerRunning());
}

TEST_F (FrameFixture, FadesRunAtTheirRatePerSecondWhateverTheTimerPeriod)
{
    take ({ make_element (17, "Gain") });
    panel->KNOB_ARROW_ON = true;
    panel->KNOB_ARROW_OUTER = 55.0f, panel->KNOB_ARROW_INNER = 50.0f;
    panel->wake();
    run (20, 5); // 0.1 s at 7 per second
    EXPECT_NEAR (panel->RING_B_LEVEL, 0.7f, 0.08f);
    EXPECT_EQ (panel->RING_B_SIZE, 55.0f) << "the ring takes the hovered knob's arrow";
    panel->KNOB_ARROW_ON = false;
    run (40, 5);
    EXPECT_EQ (panel->RING_B_LEVEL, 0.0f);

    panel->RING_A_LEVEL = 1.0f; // a double-click flash falls at 1.7 per second
    panel->wake();
    run (40, 5);
    EXPECT_NEAR (panel->RING_A_LEVEL, 1.0f - 1.7f * 0.2f, 0.05f);
}

TEST_F (FrameFixture, HeldKnobGlowsPulsesInFineStepsAndFadesAfterRelease)
{
    take ({ make_element (17, "Gain") });
    panel->DRAG_ACTIVE = true;
    panel->DRAG_INDEX = 0;
    panel->wake();
    run (20, 5);
    EXPECT_EQ (panel->KNOB_GLOW_LEVEL, 1.0f); // 13 per second: full after 77 ms
    EXPECT_NEAR (panel->KNOB_GLOW_GAIN, 0.95f, 0.06f);
    EXPECT_EQ (panel->KNOB_GLOW_PULSE, 1.0f);
    panel->DRAG_FINE = true;
    run (4, 5);
    EXPECT_GE (panel->KNOB_GLOW_PULSE, 0.25f);
    EXPECT_LE (panel->KNOB_GLOW_PULSE, 0.75f);
    panel->DRAG_ACTIVE = false;
    panel->DRAG_FINE = false;
    panel->RELEASE_INDEX = 0;
    panel->DRAG_INDEX = -1;
    run (80, 5);
    EXPECT_EQ (panel->KNOB_GLOW_LEVEL, 0.0f);
    EXPECT_EQ (panel->RELEASE_INDEX, -1) << "the released knob's glow is over";
}

TEST (PanelArc, UniformsFollowTheTenInputs)
{
    struct Case
    {
        float inputs[10];
        bool strike;
        float note, volume, maximize, colorred, colorblue;
    };
    const float W = 1056.0f, H = 387.0f;
    // K = clamp(2 I2 + I1 - 0.73, 0, 10): note K², lightning 10280 K².
    const Case cases[] = {
        // all 0: K = 0, no strike, volume 0, maximize 0.195 - 0.1 * 0.45
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false, 0.0f, 0.0f, 0.15f, 1.0f, 0.5f },
        // I0 = 1, I1 = 1, I2 = 0.5 (K = 1.27), strike without I7: volume 1, maximize 0.195 - 0.03 I6
        { { 1, 1, 0.5f, 0, 0.2f, 0.8f, 1, 0, 0, 0 }, true, 1.27f * 1.27f, 1.0f, 0.165f, 1.0f, 0.8f },
        // I0 = 0.0625: volume 0.5; I4 = 0.85: red 1 - 3.33 * 0.15 = 0.5; blue at least 0.5
        { { 0.0625f, 0, 0, 0, 0.85f, 0.1f, 0, 0, 0, 0 }, true, 0.0f, 0.5f, 0.195f - 0.1f * (0.45f - 0.0625f), 0.5f, 0.5f },
        // far-out and NaN inputs are held to 0..1
        { { 7, NAN, 9, 0, -3, 4, 0, 0, 0, 0 }, false, 1.27f * 1.27f, 0.0f, 0.195f, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto u = KALB_arc_uniforms (c.inputs, c.strike, W, H, 0.5f, 0.5f);
        EXPECT_NEAR (u.note, c.note, 1e-3f);
        EXPECT_NEAR (u.lightning, 10280.0f * c.note, 0.5f);
        EXPECT_NEAR (u.volume, c.volume, 1e-4f);
        EXPECT_NEAR (u.maximize, c.maximize, 1e-4f);
        EXPECT_NEAR (u.colorred, c.colorred, 1e-4f);
        EXPECT_NEAR (u.colorblue, c.colorblue, 1e-4f);
        EXPECT_NEAR (u.location_x, 0.32f * H / W, 1e-6f);
        EXPECT_EQ (u.location_y, 0.5f);
        EXPECT_EQ (u.zoom, 1.2f);
        EXPECT_EQ (u.ellipse_w, 0.183f);
        EXPECT_EQ (u.ellipse_h, 0.8f);
    }
    // Strike mode: I7 above 0.5 with the strike flag takes maximize and zoom from the draws.
    const float strike[10] = { 1, 0, 0, 0, 0, 0, 0, 0.9f, 0, 0 };
    const auto u = KALB_arc_uniforms (strike, true, W, H, 1.0f, 0.0f);
    EXPECT_NEAR (u.maximize, 0.27f, 1e-5f);
    EXPECT_NEAR (u.zoom, 0.6f, 1e-5f);
}

TEST_F (FrameFixture, ArcInputsComeFromTheFluxArcElementsOfTheirKinds)
{
    auto* seq0 = make_element (10, "DRY/WET:FLUXARC0:READAHEAD");
    seq0->trail_feed[1] = 0.25f, seq0->trail_feed[4] = 0.75f;
    seq0->trail_slot = 0; // the entry before the last one written: (0 + 1) mod 2 = 1
    seq0->trail_strike = true;
    auto* knob1 = make_element (17, "Wrong:FLUXARC1"); // inputs 0 and 1 come only from kind 10
    knob1->live_value = 0.9f;
    auto* knob2 = make_element (17, "*Note:FLUXARC2");
    knob2->live_value = 0.6f;
    auto* button7 = make_element (23, "Full:FLUXARC7");
    button7->live_value = 5.0f;
    auto* quiet = make_element (10, "Quiet:FLUXARC1:NOTRAIL:");
    quiet->trail_feed[1] = 0.4f;
    quiet->trail_slot = 1;
    take ({ seq0, knob1, knob2, button7, quiet });

    {
        const std::lock_guard<std::mutex> lock (panel->FFX_List_lock);
        panel->ENGINE_RUNNING = false;
        EXPECT_FALSE (panel->update_arc_inputs()) << "no strike while the engine rests";
    }
    EXPECT_EQ (panel->arc_element[0], 0);
    EXPECT_EQ (panel->arc_element[1], 4);
    EXPECT_EQ (panel->arc_element[2], 2);
    EXPECT_EQ (panel->arc_element[7], 3);
    EXPECT_EQ (panel->arc_element[3], -1);
    EXPECT_EQ (panel->arc_value[0], 0.75f) << "an element found sets its input at once";
    EXPECT_EQ (panel->arc_value[2], 0.6f);

    // The engine moves the knob; resting, the inputs keep their values.
    knob2->live_value = 0.1f;
    {
        const std::lock_guard<std::mutex> lock (panel->FFX_List_lock);
        panel->update_arc_inputs();
    }
    EXPECT_EQ (panel->arc_value[2], 0.6f);
    {
        const std::lock_guard<std::mutex> lock (panel->FFX_List_lock);
        panel->ENGINE_RUNNING = true;
        EXPECT_TRUE (panel->update_arc_inputs()) << "the strike of the last curve with a trail";
    }
    EXPECT_EQ (panel->arc_value[2], 0.1f);
    EXPECT_EQ (panel->arc_value[7], 1.0f) << "held to 0..1";
    EXPECT_EQ (panel->arc_value[1], 0.4f) << "(1 + 1) mod 2 = entry 0";

    // An inactive element keeps its input.
    panel->FFX_ACTIVE[2] = false;
    knob2->live_value = 0.3f;
    {
        const std::lock_guard<std::mutex> lock (panel->FFX_List_lock);
        panel->update_arc_inputs();
    }
    EXPECT_EQ (panel->arc_value[2], 0.1f);
}

TEST (PanelArc, TheShaderTextIsEmbeddedForACompatibilityContext)
{
    const auto text = KALB_arc_shader_text();
    ASSERT_TRUE (text.contains ("void main()"));
    EXPECT_FALSE (text.contains ("#version")) << "JUCE's default Linux context is a compatibility one";
    EXPECT_TRUE (text.contains ("pixelPos"));
    EXPECT_TRUE (text.contains ("gl_FragColor"));
    for (const char* uniform : { "iResolution", "location", "zoom", "note", "volume", "lightning", "maximize",
                                 "ellipsesize", "colorred", "colorblue" })
        EXPECT_TRUE (text.contains (juce::String ("uniform ") + (juce::String (uniform) == "iResolution"
                                                                    || juce::String (uniform) == "location"
                                                                    || juce::String (uniform) == "ellipsesize"
                                                                 ? "vec2 " : "float ") + uniform + ";"))
            << uniform;
    // Float arithmetic only: no integer or bit operations.
    for (const char* banned : { " int ", "<<", ">>", " & ", " | ", "uint" })
        EXPECT_FALSE (text.contains (banned)) << banned;
}

TEST_F (FrameFixture, IndicatorRingsDrawHalfRingsBesideTheKnob)
{
    take ({ make_element (17, "Gain") });
    panel->mark_all_for_redraw();
    auto paint = [this]
    {
        juce::Image image (juce::Image::ARGB, 1056, 387, true);
        juce::Graphics g (image);
        panel->FFX_OR_paint (g);
        return image;
    };
    const auto before = paint();
    // Ring B to the right of a knob centred at (500, 200): a half ring on the right side only.
    panel->RING_B_LEVEL = 1.0f;
    panel->RING_B_LEFT = false;
    panel->RING_B_CENTRE = { 500.0f, 200.0f };
    panel->RING_B_SIZE = 200.0f, panel->RING_B_INNER = 180.0f; // D = 0.28 * 200 = 56
    const auto ring = paint();
    auto differs = [&] (int x, int y) { return ring.getPixelAt (x, y) != before.getPixelAt (x, y); };
    EXPECT_TRUE (differs (500 + 26, 200)) << "on the ring, right of the centre";
    EXPECT_FALSE (differs (500 - 26, 200)) << "the left half stays clear";
    EXPECT_FALSE (differs (500, 200)) << "the inside stays clear";
    const auto p = ring.getPixelAt (527, 200);
    EXPECT_GT (p.getRed(), p.getBlue()) << "white halfway to orange";
}

TEST_F (FrameFixture, RepaintingOnlyTheUpdatedAreaShowsWhatAWholeRepaintShows)
{
    // An animated knob and a curve display with a trail: the engine's updates repaint only their
    // rectangles. Painting that area over the last frame must give the whole panel's new frame.
    auto* knob = make_element (17, "+Gain");
    knob->x = 0.4f, knob->w = 0.06f;
    auto* curve = make_element (9, "LFO");
    curve->x = 0.6f, curve->w = 0.2f;
    curve->curve = new KALB_SHAPE_Store();
    curve->curve->add_segment_abcdef (0, 0, 50000, 100000, 64, 100000);
    for (auto* e : { knob, curve })
        for (int k = 0; k < FFX_Element::kColours; ++k)
            e->colours[k][0] = 200, e->colours[k][1] = 120, e->colours[k][2] = 40, e->colours[k][3] = 255;
    take ({ knob, curve });
    panel->ENGINE_RUNNING = true;
    panel->set_FFX_UPDATE_OPENGL (0, 16, 16, 1, 0.2f, 0.2f, 0.2f, true, nullptr, nullptr); // the knob goes live
    auto whole = [this]
    {
        juce::Image image (juce::Image::ARGB, 1056, 387, true);
        juce::Graphics g (image);
        panel->FFX_OR_paint (g);
        return image;
    };
    auto frame = whole();
    whole(); // every layer settled

    struct Step { int pos; float value; };
    for (const Step step : { Step { 0, 0.8f }, Step { 1, 0.5f }, Step { 0, 0.35f } })
    {
        SCOPED_TRACE (step.pos);
        auto* trail = new KALB_KNOB_ANIMATION();
        trail->positions[0] = step.value, trail->values[0] = step.value, trail->strengths[0] = 1.0f;
        trail->feed_flag = true;
        panel->set_FFX_UPDATE_OPENGL (step.pos, 16, 16, 1, step.value, step.value, step.value, step.pos == 0, nullptr,
                                      step.pos == 1 ? trail : (delete trail, nullptr));
        const auto area = panel->element_repaint_area (step.pos);
        ASSERT_FALSE (area.isEmpty());
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (area);
            panel->FFX_OR_paint (g);
        }
        const auto expected = whole();
        int differing = 0;
        for (int y = 0; y < 387; ++y)
            for (int x = 0; x < 1056; ++x)
                differing += frame.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        frame = expected.createCopy();
    }
}

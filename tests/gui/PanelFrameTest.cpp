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

TEST_F (FrameFixture, EveryFadeMovesByItsRateTimesOneTimerPeriodPerFrame)
{
    // With 5 ms ticks a frame falls on every second tick and moves a fade of rate r by r * 0.005:
    // a fade takes 2 / r seconds. Each case rises for `ticks` ticks, rests at its top, then falls.
    auto* gain = make_element (17, "+Gain");
    auto* lfo = make_element (9, "LFO");
    take ({ gain, lfo });
    KALB_OPENGL_FINAL_FX& p = *panel;
    struct Case
    {
        const char* name;
        std::function<void (bool)> set;
        float* level;
        float rate;
        int ticks;
    };
    const Case cases[] = {
        { "update drop", [&p] (bool on) { p.UPDATE_DROP_VERSION = on ? 105 : -1; }, &p.UPDATE_DROP_LEVEL, 7.0f, 20 },
        { "pack drop", [&p] (bool on) { p.PACK_DROP_SHOWN = on; }, &p.PACK_DROP_LEVEL, 7.0f, 20 },
        { "preset drop", [&p] (bool on) { p.PRESET_DROP_SHOWN = on; }, &p.PRESET_DROP_LEVEL, 7.0f, 20 },
        { "curve hover", [&p] (bool on) { p.CURVE_HOVER_ON = on, p.CURVE_HOVER_INDEX = 1; }, &p.CURVE_HOVER_LEVEL, 17.0f, 10 },
        { "shape-menu button hover", [&p] (bool on) { p.CURVE_HOVER_ON = on, p.CURVE_BUTTON_HOVER = on, p.CURVE_HOVER_INDEX = 1; },
          &p.CURVE_PRESS_LEVEL, 17.0f, 10 },
        { "about", [&p] (bool on) { p.about_open = on; }, &p.about_alpha, 2.8f, 40 },
        { "lock view 3", [&p] (bool on) { p.LOCK_MODE_FLAGS[2] = on; }, &p.LOCK_MODE_LEVEL[2], 7.5f, 20 },
        { "help", [&p] (bool on) { p.HOVER_HELP_INDEX = on ? 3 : -1, p.HELP_INDEX = 3; }, &p.HELP_LEVEL, 2.5f, 40 },
        { "knob hover", [&p] (bool on) { p.HOVER_ACTIVE = on, p.HOVER_INDEX = 0; }, &p.HOVER_LEVEL, 0.777f, 100 },
        { "step arrow", [&p] (bool on) { p.KNOB_ARROW_ON = on; }, &p.RING_B_LEVEL, 7.0f, 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float step = c.rate * 0.005f;
        c.set (true);
        panel->wake();
        run (c.ticks, 5);
        EXPECT_NEAR (*c.level, (float) (c.ticks / 2) * step, 0.002f);
        run (2 * (int) std::ceil (1.0f / step), 5);
        EXPECT_EQ (*c.level, 1.0f) << "the top is 1";
        c.set (false);
        panel->wake();
        run (c.ticks, 5);
        EXPECT_NEAR (*c.level, 1.0f - (float) (c.ticks / 2) * step, 0.002f);
        run (2 * (int) std::ceil (1.0f / step), 5);
        EXPECT_EQ (*c.level, 0.0f);
    }
}

TEST_F (FrameFixture, AFadeTakesItsTimeWhateverThePaceOfTheTicks)
{
    // Ticks that come late (a busy message thread) move the fades in proportion, so a fade keeps
    // the time of the timer's own pace; with the 1 ms timer a frame spans six ticks of 1 ms.
    take ({ make_element (17, "Gain") });
    struct Case { bool fast; int period; juce::uint32 step; int ticks; float expected; };
    const Case cases[] = { { true, 5, 5, 20, 0.35f },    // 10 frames of 5 ms
                           { true, 5, 20, 5, 0.3675f },  // 5 late frames: 12.5 ms (the wake's own), then 10 ms
                           { false, 35, 35, 4, 0.49f },  // 2 frames of 35 ms (every 70 ms)
                           { true, 1, 1, 120, 0.14f } }; // 20 frames of 1 ms (every 6 ms)
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        panel->PREF_FAST_ANIMATION = c.fast;
        panel->timer_period_ms = c.period;
        panel->PACK_DROP_LEVEL = 0.0f;
        panel->PACK_DROP_SHOWN = true;
        panel->stopTimer();
        panel->wake();
        run (c.ticks, c.step);
        EXPECT_NEAR (panel->PACK_DROP_LEVEL, c.expected, 0.002f);
        panel->PACK_DROP_SHOWN = false;
        run (1000, c.step);
    }
}

TEST_F (FrameFixture, TheMasterFlashFadesAtItsOwnFlashSpeed)
{
    // The flash falls by (speed + 0.05) * 10 per second of frames: 10 at speed 0.95, 1 at 0.05.
    take ({ make_element (17, "Gain") });
    for (const float speed : { 0.95f, 0.05f })
    {
        SCOPED_TRACE (speed);
        panel->FLASH_LEVEL = 1.0f;
        panel->FLASH_SHAPE_A[0] = speed;
        panel->wake();
        run (10, 5); // 5 frames of 5 ms
        EXPECT_NEAR (panel->FLASH_LEVEL, 1.0f - 5.0f * (speed + 0.05f) * 10.0f * 0.005f, 0.001f);
        run (2000, 5);
        EXPECT_EQ (panel->FLASH_LEVEL, 0.0f);
    }
}

TEST_F (FrameFixture, TheDoubleClickRingFallsAtItsRate)
{
    take ({ make_element (17, "Gain") });
    panel->RING_A_LEVEL = 1.0f; // 1.7 per second of frames
    panel->wake();
    run (40, 5);
    EXPECT_NEAR (panel->RING_A_LEVEL, 1.0f - 20.0f * 1.7f * 0.005f, 0.002f);
    panel->KNOB_ARROW_ON = true;
    panel->KNOB_ARROW_OUTER = 55.0f, panel->KNOB_ARROW_INNER = 50.0f;
    run (2, 5);
    EXPECT_EQ (panel->RING_B_SIZE, 55.0f) << "the ring takes the hovered knob's arrow";
}

TEST_F (FrameFixture, HeldKnobGlowsPulsesInFineStepsAndFadesAfterRelease)
{
    take ({ make_element (17, "Gain") });
    panel->DRAG_ACTIVE = true;
    panel->DRAG_INDEX = 0;
    panel->wake();
    run (20, 5); // 10 frames of 5 ms
    EXPECT_NEAR (panel->KNOB_GLOW_LEVEL, 10.0f * 13.0f * 0.005f, 0.002f);
    EXPECT_NEAR (panel->KNOB_GLOW_GAIN, 10.0f * 9.5f * 0.005f, 0.002f);
    run (20, 5);
    EXPECT_EQ (panel->KNOB_GLOW_LEVEL, 1.0f); // 13 per second of frames: full after 16 frames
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

namespace panel_frame_test
{
/// Stands where the OpenGL context or a window would: gathers what the panel asks to have
/// repainted and, when asked, renders a frame (the panel's paint over that area).
struct FrameCounter : juce::CachedComponentImage
{
    KALB_OPENGL_FINAL_FX& panel;
    juce::RectangleList<int> asked;
    juce::Rectangle<int> last_area;
    juce::Image screen;
    int frames = 0;

    explicit FrameCounter (KALB_OPENGL_FINAL_FX& p) : panel (p), screen (juce::Image::ARGB, p.getWidth(), p.getHeight(), true) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        asked = panel.getLocalBounds();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.add (area.getIntersection (panel.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    /// One frame of what was asked since the last one, if anything was.
    void render()
    {
        if (asked.isEmpty())
            return;
        juce::Graphics g (screen);
        g.reduceClipRegion (asked);
        panel.paint (g);
        last_area = asked.getBounds();
        asked.clear();
        ++frames;
    }
};
} // namespace panel_frame_test

TEST_F (FrameFixture, AtRestNoFrameIsMadeAndAChangeMakesOnlyTheFramesItNeeds)
{
    auto* gain = make_element (17, "+Gain");
    auto* mix = make_element (17, "Mix");
    mix->x = 0.6f;
    auto* lfo = make_element (9, "LFO");
    lfo->x = 0.45f, lfo->w = 0.1f;
    take ({ gain, mix, lfo });
    auto* counter = new FrameCounter (*panel);
    panel->setCachedComponentImage (counter); // the panel owns it
    // Ticks of 5 ms, each followed by the frame it asked for, until the timer sleeps.
    auto settle = [&] (int limit)
    {
        for (int i = 0; i < limit && panel->isTimerRunning(); ++i)
        {
            run (1, 5);
            counter->render();
        }
        return ! panel->isTimerRunning();
    };
    auto frames_over_a_second = [&]
    {
        const int before = counter->frames;
        for (int i = 0; i < 200; ++i)
        {
            run (1, 5);
            counter->render();
        }
        return counter->frames - before;
    };
    ASSERT_TRUE (settle (2000)) << "a new list settles";
    EXPECT_EQ (frames_over_a_second(), 0) << "nothing changes: no frame";

    // The pointer rests on the "+" knob: its value text fades in with the hover, one frame per
    // step of the text's emphasis (which starts at level 0.3), and then the panel rests again.
    panel->HOVER_ACTIVE = true, panel->HOVER_INDEX = 0, panel->HOVER_NOTHING = false;
    panel->wake();
    const int before_hover = counter->frames;
    ASSERT_TRUE (settle (4000)) << "the hover's fade ends";
    EXPECT_EQ (panel->HOVER_LEVEL, 1.0f);
    const int hover_frames = counter->frames - before_hover;
    const int fade_frames = (int) std::ceil (1.0f / (0.777f * 0.005f)); // the level's steps 0 .. 1
    EXPECT_GT (hover_frames, 0);
    EXPECT_LE (hover_frames, fade_frames - (int) (0.3f / (0.777f * 0.005f)) + 1) << "none before the text shows";
    EXPECT_EQ (frames_over_a_second(), 0) << "the pointer still rests on the knob: no frame";

    // The pointer leaves: the text fades out, then the panel rests.
    panel->HOVER_ACTIVE = false, panel->HOVER_INDEX = -1, panel->HOVER_NOTHING = true;
    panel->wake();
    ASSERT_TRUE (settle (4000));
    EXPECT_EQ (panel->VALUE_SHOW_TIME[0], 0.0f);

    // Resting on a knob without a "+" text changes nothing on the screen.
    panel->HOVER_ACTIVE = true, panel->HOVER_INDEX = 1, panel->HOVER_LEVEL = 0.0f;
    panel->wake();
    const int before_plain = counter->frames;
    ASSERT_TRUE (settle (4000));
    EXPECT_EQ (counter->frames - before_plain, 0);

    // A new value of the plain knob: one frame, over the knob alone.
    panel->set_FFX_UPDATE_OPENGL (1, 16, 16, 1, 0.7f, 0.7f, 0.7f, false, nullptr, nullptr);
    const int before_value = counter->frames;
    counter->render();
    ASSERT_TRUE (settle (100));
    EXPECT_EQ (counter->frames - before_value, 1);
    EXPECT_EQ (counter->last_area, panel->element_repaint_area (1));
    // The engine's feed repeats the same value: nothing to draw.
    panel->set_FFX_UPDATE_OPENGL (1, 16, 16, 1, 0.7f, 0.7f, 0.7f, false, nullptr, nullptr);
    counter->render();
    EXPECT_EQ (frames_over_a_second(), 0);
}

// The front panel with its OpenGL context in a real window (xvfb-run, Mesa's llvmpipe): the
// background quad and the arc shader draw the left fifth, the 2-D painting the rest, and a panel
// at rest renders no frame. The window's capture is kept in gui_screenshots/ for a person to see.
#include "GuiTestSupport.h"

#include "BareXServer.h"
#include "TestWait.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>

using namespace gui_test;

// Blocks the system's OpenGL stack keeps: JUCE 7.0.5's X11 attachment does not free the visual list
// it asks Xlib for, and Mesa's software driver keeps buffers of a closed context.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\n";
}

namespace panel_gl_display_test
{
struct GLDisplayFixture : public EditorFixture
{
    void SetUp() override
    {
        ostrel_test::prepare_bare_x_server();
        ostrel_test::keep_gl_driver_loaded();
        KALB_GUI_SERVICES::get().opengl_available = [] { return true; };
        EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        deliver_messages();
    }

    /// Lets the rendering thread work until `done` holds or `ms` milliseconds passed (a wait for a
    /// result is given the tests' safety limit, one only a fault reaches).
    template <typename Done>
    bool wait_for (Done done, int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (! done() && std::chrono::steady_clock::now() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return done();
    }

    /// Opens the panel as the user sees it: the list arrived, the cover faded, the OpenGL pass
    /// drawing. False when no context came up or the shader did not compile.
    bool bring_up_panel()
    {
        auto& p = panel();
        // The template chain's list reaches the panel through the editor's pass.
        for (int i = 0; i < 40 && p.FFX_ALL_ELEMENTS.empty(); ++i)
        {
            tick (20);
            deliver_messages();
        }
        if (p.FFX_ALL_ELEMENTS.empty())
            return false;
        desktop.now += 400;
        main().timerCallback(); // the cover fades
        p.BLACK_LEVEL = 0.0f;
        p.repaint();
        return wait_for ([&p] { return p.gl_context.isAttached() && p.gl_drawing.load(); }, ostrel_test::kSafetyLimitMs);
    }

    /// Runs the panel's frames until its fades ended (a hover where the pointer was left on the
    /// screen, the start-up fades).
    void end_fades()
    {
        auto& p = panel();
        for (int i = 0; i < 2000 && p.fades_pending(); ++i)
        {
            desktop.now += 10;
            p.timerCallback();
        }
    }

    /// Lets the panel's frames run out (the timer stopped, no frame for 300 ms); the frame count.
    int settle()
    {
        auto& p = panel();
        p.stopTimer();
        for (int settled = -1, waited = 0; settled != p.gl_frames.load() && waited < ostrel_test::kSafetyLimitMs; waited += 300)
        {
            settled = p.gl_frames.load();
            wait_for ([] { return false; }, 300);
        }
        return p.gl_frames.load();
    }

    /// One animation frame of the panel's timer (past the frame gate), shown on the screen.
    bool animation_frame_shown()
    {
        auto& p = panel();
        const int frames = p.gl_frames.load();
        desktop.now += 10;
        p.timerCallback();
        return wait_for ([&p, frames] { return p.gl_frames.load() > frames; }, ostrel_test::kSafetyLimitMs);
    }

    /// The window as the X server shows it (OpenGL included), through ImageMagick's import.
    juce::Image capture (const juce::String& name)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("gui_screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        const auto window = (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        const juce::String command = "import -window " + juce::String ((juce::int64) window) + " \"" + file.getFullPathName() + "\"";
        if (std::system (command.toRawUTF8()) != 0)
            return {};
        return juce::ImageFileFormat::loadFrom (file);
    }

    /// A capture of the window that holds the whole panel (invalid when none came).
    juce::Image capture_panel (const juce::String& name)
    {
        const int bottom = panel().getBottom();
        juce::Image shot;
        wait_for ([&] {
            shot = capture (name);
            return shot.isValid() && shot.getHeight() >= bottom;
        }, ostrel_test::kSafetyLimitMs);
        return shot.isValid() && shot.getHeight() >= bottom ? shot : juce::Image();
    }
};

float brightness_at (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getBrightness();
}
} // namespace panel_gl_display_test

using namespace panel_gl_display_test;

TEST_F (GLDisplayFixture, DisplayOpenGLPassDrawsTheBackgroundAndTheArcAndRestsWhenNothingMoves)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    auto& p = panel();
    ASSERT_TRUE (bring_up_panel()) << "no list, no OpenGL context or the arc shader did not compile";
    const int frames = p.gl_frames.load();
    p.repaint();
    ASSERT_TRUE (wait_for ([&p, frames] { return p.gl_frames.load() > frames; }, ostrel_test::kSafetyLimitMs));
    deliver_messages();

    // The frame counted has begun; its picture reaches the window when the driver swaps, so the
    // window is looked at again until the arc shows.
    const int top = p.getY(), W = p.getWidth(), H = p.getHeight();
    // The arc is a bright line down the middle of the left screen (centre x = 0.32 H); beside it,
    // inside the screen, the glass is dark.
    const int cx = juce::roundToInt (0.32f * (float) H), cy = top + H / 2;
    juce::Image shot;
    float line = 0.0f;
    wait_for ([&] {
        shot = capture ("panel_gl_1_arc.png");
        line = 0.0f;
        if (shot.isValid() && shot.getHeight() >= top + H)
            for (int dx = -3; dx <= 3; ++dx)
                line = juce::jmax (line, brightness_at (shot, cx + dx, cy));
        return line > 0.5f;
    }, ostrel_test::kSafetyLimitMs);
    ASSERT_TRUE (shot.isValid()) << "import failed";
    ASSERT_GE (shot.getHeight(), top + H);
    EXPECT_GT (line, 0.5f) << "the calm arc of a resting engine";
    EXPECT_LT (brightness_at (shot, cx + 25, cy), 0.3f) << "the screen around it";
    // Right of the left fifth the 2-D painting shows: the grey top line of the panel.
    EXPECT_EQ (shot.getPixelAt (W / 2, top).getARGB(), 0xFF555555u);

    // At rest nothing asks for a frame. A frame asked for before the timer stopped may still come:
    // the count is taken once it stayed the same for 300 ms.
    const int resting = settle();
    wait_for ([] { return false; }, 600);
    EXPECT_EQ (p.gl_frames.load(), resting) << "a panel at rest renders no frame";

    // The about panel shows the whole picture through the quad.
    main().handleCommandMessage (5087);
    for (int i = 0; i < 80; ++i) // 2.8 per second of frames, 5 ms of fade a frame: 72 frames
    {
        desktop.now += 10;
        p.timerCallback();
    }
    EXPECT_EQ (p.about_alpha, 1.0f);
    const int before = p.gl_frames.load();
    wait_for ([&p, before] { return p.gl_frames.load() > before; }, ostrel_test::kSafetyLimitMs);
    juce::Image about;
    wait_for ([&] {
        about = capture ("panel_gl_2_about.png");
        return about.isValid() && about.getHeight() >= top + H && brightness_at (about, W - 20, top + H / 2) > 0.8f;
    }, ostrel_test::kSafetyLimitMs);
    ASSERT_TRUE (about.isValid());
    EXPECT_GT (brightness_at (about, W - 20, top + H / 2), 0.8f) << "the light veil covers the panel";
    EXPECT_LT (brightness_at (about, W / 2, top + H / 2), 0.5f) << "the about picture over it";
}

TEST_F (GLDisplayFixture, DisplayArcAndBackgroundAreDrawnOnlyWhenTheyChange)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    auto& p = panel();
    ASSERT_TRUE (bring_up_panel());
    end_fades();
    settle();
    // Frames for a knob's change: the arc's inputs and the background stay, so the left part is
    // not drawn again (the arc's noise is the costliest part of a frame on a software renderer).
    const int arcs = p.arc_passes.load(), lefts = p.left_part_draws.load(), frames = p.gl_frames.load();
    int knob = -1;
    for (int i = 0; i < (int) p.FFX_ALL_ELEMENTS.size() && knob < 0; ++i)
        if (const auto* e = p.get_element (i); e != nullptr && e->visible && e->kind == 17)
            knob = i;
    ASSERT_GE (knob, 0);
    for (int k = 0; k < 8; ++k)
    {
        p.mark_element (knob);
        ASSERT_TRUE (animation_frame_shown());
    }
    EXPECT_GE (p.gl_frames.load() - frames, 8);
    EXPECT_EQ (p.arc_passes.load(), arcs);
    EXPECT_EQ (p.left_part_draws.load(), lefts);

    // The about panel's fade changes the background quad: drawn again, every frame of the fade.
    main().handleCommandMessage (5087);
    const int fading = p.left_part_draws.load();
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE (animation_frame_shown());
    EXPECT_GE (p.left_part_draws.load() - fading, 1);
}

namespace panel_gl_display_test
{
/// A see-through child of the panel that counts the paints reaching its rectangle.
struct PaintProbe : juce::Component
{
    int paints = 0;
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
};
} // namespace panel_gl_display_test

TEST_F (GLDisplayFixture, DisplayFrameRepaintsTheDisplaysThatMovedNotTheSpaceBetweenThem)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    auto& p = panel();
    ASSERT_TRUE (bring_up_panel());
    // Two curve displays far apart, each updated in the same frame (as the engine's feeds do).
    std::vector<int> displays;
    for (int i = 0; i < (int) p.FFX_ALL_ELEMENTS.size(); ++i)
        if (const auto* e = p.get_element (i); e != nullptr && e->visible && (e->kind == 9 || e->kind == 10))
            displays.push_back (i);
    ASSERT_GE (displays.size(), 2u);
    const int a = displays.front(), b = displays.back();
    const auto ra = p.element_repaint_area (a), rb = p.element_repaint_area (b);
    ASSERT_FALSE (ra.intersects (rb));
    // A spot inside the two areas' bounds that neither covers.
    juce::Rectangle<int> gap;
    const auto bounds = ra.getUnion (rb);
    for (int y = bounds.getY(); y + 4 <= bounds.getBottom() && gap.isEmpty(); y += 4)
        for (int x = bounds.getX(); x + 4 <= bounds.getRight() && gap.isEmpty(); x += 4)
            if (const juce::Rectangle<int> r (x, y, 4, 4); ! r.intersects (ra) && ! r.intersects (rb) && ! r.intersects (p.left_part_area()))
                gap = r;
    ASSERT_FALSE (gap.isEmpty());
    PaintProbe between, inside;
    between.setBounds (gap);
    inside.setBounds (ra.getCentreX(), ra.getCentreY(), 4, 4);
    p.addAndMakeVisible (between);
    p.addAndMakeVisible (inside);
    end_fades();
    settle();
    between.paints = inside.paints = 0;

    p.mark_element (a);
    p.mark_element (b);
    ASSERT_TRUE (animation_frame_shown());
    settle();
    EXPECT_GE (inside.paints, 1) << "the display that moved is repainted";
    EXPECT_EQ (between.paints, 0) << "what lies between the two displays is not";
    p.removeChildComponent (&between);
    p.removeChildComponent (&inside);
}

namespace panel_gl_display_test
{
/// The number of pixels in `area` that differ between two captures.
int pixels_differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++differing;
    return differing;
}
} // namespace panel_gl_display_test

TEST_F (GLDisplayFixture, DisplayFramesLeaveTheScreenUnclearedAndThePictureAsItWas)
{
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    auto& p = panel();
    ASSERT_TRUE (bring_up_panel());
    end_fades();
    settle();
    const int top = p.getY(), W = p.getWidth(), H = p.getHeight();
    const juce::Rectangle<int> window_panel (0, top, W, H);
    const auto before = capture_panel ("panel_gl_3_before_frames.png");
    ASSERT_TRUE (before.isValid());

    // Frames for a knob and for a display: the picture JUCE blends over the screen is opaque, so no
    // frame clears the screen under it, and the arc's soft edge (see-through in the left part's own
    // image) does not pile up over the frames before it.
    int knob = -1, display = -1;
    for (int i = 0; i < (int) p.FFX_ALL_ELEMENTS.size(); ++i)
        if (const auto* e = p.get_element (i); e != nullptr && e->visible)
        {
            if (knob < 0 && e->kind == 17)
                knob = i;
            if (display < 0 && (e->kind == 9 || e->kind == 10))
                display = i;
        }
    ASSERT_GE (knob, 0);
    ASSERT_GE (display, 0);
    const int clears = p.screen_clears.load(), frames = p.gl_frames.load();
    for (int k = 0; k < 12; ++k)
    {
        p.mark_element (k % 2 == 0 ? knob : display);
        ASSERT_TRUE (animation_frame_shown());
    }
    settle();
    EXPECT_GE (p.gl_frames.load() - frames, 12);
    EXPECT_EQ (p.screen_clears.load(), clears) << "frames for the elements clear no screen";

    const auto after = capture_panel ("panel_gl_4_after_frames.png");
    ASSERT_TRUE (after.isValid());
    EXPECT_EQ (pixels_differing (before, after, p.left_part_area().translated (0, top)), 0) << "the arc and its screen";
    EXPECT_EQ (pixels_differing (before, after, window_panel), 0) << "the whole panel";

    // A whole repaint (a new size, the cover) paints the picture opaque again: still no clear.
    p.repaint();
    ASSERT_TRUE (animation_frame_shown());
    settle();
    EXPECT_EQ (p.screen_clears.load(), clears);
}

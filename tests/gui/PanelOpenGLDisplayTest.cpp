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
    // The template chain's list reaches the panel through the editor's pass.
    for (int i = 0; i < 40 && p.FFX_ALL_ELEMENTS.empty(); ++i)
    {
        tick (20);
        deliver_messages();
    }
    ASSERT_FALSE (p.FFX_ALL_ELEMENTS.empty());
    desktop.now += 400;
    main().timerCallback(); // the cover fades
    p.BLACK_LEVEL = 0.0f;
    p.repaint();
    ASSERT_TRUE (wait_for ([&p] { return p.gl_context.isAttached() && p.gl_drawing.load(); }, ostrel_test::kSafetyLimitMs))
        << "no OpenGL context or the arc shader did not compile";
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
    p.stopTimer();
    for (int settled = -1, waited = 0; settled != p.gl_frames.load() && waited < ostrel_test::kSafetyLimitMs; waited += 300)
    {
        settled = p.gl_frames.load();
        wait_for ([] { return false; }, 300);
    }
    const int resting = p.gl_frames.load();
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

// CPU cost of OpenGL frames under the machine's GL (Mesa's llvmpipe under Xvfb): a baseline, a bare
// JUCE OpenGL component of 1056 x 387 painting one panel-sized image with a textured quad and the
// arc shader, against the open editor's front panel in the same run; and the open editor at rest.
// The times reported are process CPU seconds per frame (manual time); the rest case reports CPU
// seconds per second of wall time. Needs an X display (xvfb-run -a); skipped without one.

#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "shell/KALBAudioProcessor.h"

#include "BareXServer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{
double panel_gl_cpu_seconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec + 1.0e-6 * (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void panel_gl_pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/// The baseline: what any OpenGL panel of this size costs per frame.
struct PanelGLBaseline : juce::Component, juce::OpenGLRenderer
{
    juce::OpenGLContext context;
    juce::Image picture { juce::Image::ARGB, 1056, 387, true };
    std::unique_ptr<juce::OpenGLGraphicsContextCustomShader> shader;
    juce::OpenGLTexture texture;
    std::atomic<int> frames { 0 };

    PanelGLBaseline()
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::black, 1056, 387, false));
        g.fillAll();
        setSize (1056, 387);
        context.setRenderer (this);
        context.setComponentPaintingEnabled (true);
        context.setContinuousRepainting (false);
        context.attachTo (*this);
    }
    ~PanelGLBaseline() override { context.detach(); }

    void paint (juce::Graphics& g) override { g.drawImageAt (picture, 0, 0); }
    void newOpenGLContextCreated() override
    {
        shader = std::make_unique<juce::OpenGLGraphicsContextCustomShader> (KALB_arc_shader_text());
        texture.loadImage (picture);
    }
    void openGLContextClosing() override
    {
        shader.reset();
        texture.release();
    }
    void renderOpenGL() override
    {
        using namespace juce::gl;
        glClearColor (0, 0, 0, 0);
        glClear (GL_COLOR_BUFFER_BIT);
        glUseProgram (0);
        glEnable (GL_TEXTURE_2D);
        texture.bind();
        glBegin (GL_QUADS);
        glTexCoord2f (0, 0), glVertex2f (-1, -1);
        glTexCoord2f (0.2f, 0), glVertex2f (-0.6f, -1);
        glTexCoord2f (0.2f, 1), glVertex2f (-0.6f, 1);
        glTexCoord2f (0, 1), glVertex2f (-1, 1);
        glEnd();
        texture.unbind();
        glDisable (GL_TEXTURE_2D);
        std::unique_ptr<juce::LowLevelGraphicsContext> g (juce::createOpenGLGraphicsContext (context, getWidth(), getHeight()));
        const float inputs[10] = { 0.5f, 0.5f, 0.5f };
        const auto u = KALB_arc_uniforms (inputs, true, 1056.0f, 387.0f, 0.5f, 0.5f);
        shader->onShaderActivated = [u] (juce::OpenGLShaderProgram& p)
        {
            p.setUniform ("iResolution", 1056.0f, 387.0f);
            p.setUniform ("location", u.location_x, u.location_y);
            p.setUniform ("zoom", u.zoom);
            p.setUniform ("note", u.note);
            p.setUniform ("volume", u.volume);
            p.setUniform ("lightning", u.lightning);
            p.setUniform ("maximize", u.maximize);
            p.setUniform ("ellipsesize", u.ellipse_w, u.ellipse_h);
            p.setUniform ("colorred", u.colorred);
            p.setUniform ("colorblue", u.colorblue);
        };
        shader->fillRect (*g, { 64, 16, 120, 355 });
        ++frames;
    }
};

/// Frames `count` times (a whole repaint each) and returns the CPU seconds per frame.
template <typename Request, typename Frames>
double panel_gl_cpu_per_frame (int count, Request request, Frames frames)
{
    const double start = panel_gl_cpu_seconds();
    for (int i = 0; i < count; ++i)
    {
        const int before = frames();
        request();
        for (int waited = 0; waited < 2000 && frames() == before; ++waited)
            panel_gl_pump (1);
    }
    return (panel_gl_cpu_seconds() - start) / count;
}

bool panel_gl_display()
{
    ostrel_test::prepare_bare_x_server();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
        && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace

static void BM_GLBaselineFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    if (! panel_gl_display())
    {
        state.SkipWithError ("needs an X display");
        return;
    }
    PanelGLBaseline baseline;
    baseline.addToDesktop (0);
    baseline.setVisible (true);
    for (int waited = 0; waited < 5000 && baseline.frames == 0; waited += 10)
    {
        baseline.repaint();
        panel_gl_pump (10);
    }
    for (auto _ : state)
        state.SetIterationTime (panel_gl_cpu_per_frame (20, [&] { baseline.repaint(); }, [&] { return baseline.frames.load(); }));
}
BENCHMARK (BM_GLBaselineFrame)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);

/// The open editor (template chain, the engine driven by the editor's idle blocks).
struct PanelGLEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KALBAudioProcessor> processor = std::make_unique<KALBAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    PanelGLEditor()
    {
        processor->prepareToPlay (44100.0, 256);
        editor.reset (processor->createEditorIfNeeded());
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        panel_gl_pump (3000); // the list arrives, the cover fades, the shader compiles
    }
    ~PanelGLEditor()
    {
        editor.reset();
        processor.reset();
    }
    KALB_OPENGL_FINAL_FX& panel()
    {
        return *dynamic_cast<KALBAudioProcessorEditor&> (*editor).get_main_window()->front_panel;
    }
};

static void BM_EditorPanelGLFrame (benchmark::State& state)
{
    if (! panel_gl_display())
    {
        state.SkipWithError ("needs an X display");
        return;
    }
    PanelGLEditor open;
    auto& p = open.panel();
    if (! p.gl_drawing)
    {
        state.SkipWithError ("no OpenGL pass");
        return;
    }
    // The animating case: every frame repaints the whole panel.
    for (auto _ : state)
        state.SetIterationTime (panel_gl_cpu_per_frame (20, [&] { p.repaint(); }, [&] { return p.gl_frames.load(); }));
}
BENCHMARK (BM_EditorPanelGLFrame)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);

static void BM_EditorAtRestCpuShare (benchmark::State& state)
{
    if (! panel_gl_display())
    {
        state.SkipWithError ("needs an X display");
        return;
    }
    PanelGLEditor open;
    for (auto _ : state)
    {
        // CPU seconds per second of an idle editor: host stopped, mouse away.
        const double start = panel_gl_cpu_seconds();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        panel_gl_pump (2000);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
        state.SetIterationTime ((panel_gl_cpu_seconds() - start) / wall);
        state.counters["gl_frames"] = open.panel().gl_frames.load();
    }
}
BENCHMARK (BM_EditorAtRestCpuShare)->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);

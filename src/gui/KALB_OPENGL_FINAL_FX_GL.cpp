// The front panel's OpenGL pass: the background texture over the left fifth (the whole panel behind
// the about panel) and the lightning arc of the left screen, driven by ten "FLUXARC" elements. The
// pass draws them into an image of their own when they change; the panel's OpenGL painting
// composites that image where it repaints.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "KALB_ShaderData.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>
#include <cstring>

namespace ffx_gl
{
/// Whether the label (128 bytes, not always terminated) holds `tag`; no allocation.
bool label_holds (const FFX_Element& e, const char* tag)
{
    const size_t t = std::strlen (tag);
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    for (size_t i = 0; i + t <= n; ++i)
        if (std::memcmp (e.label + i, tag, t) == 0)
            return true;
    return false;
}

/// Whether the label holds "FLUXARC" followed by the digit d (case-sensitive).
bool label_has_arc (const FFX_Element& e, int d)
{
    const char tag[9] = { 'F', 'L', 'U', 'X', 'A', 'R', 'C', (char) ('0' + d), 0 };
    return label_holds (e, tag);
}

float unit_clamp (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

bool arc_kind (int kind) { return kind >= 17 && kind <= 23; }

std::atomic<bool> shader_failure_logged { false };
} // namespace ffx_gl

juce::String KALB_arc_shader_text()
{
    return juce::String::fromUTF8 (KALB_ShaderData::arc_frag, KALB_ShaderData::arc_fragSize);
}

KALB_ARC_UNIFORMS KALB_arc_uniforms (const float inputs[10], bool strike, float W, float H, float r1, float r2)
{
    float I[10];
    for (int k = 0; k < 10; ++k)
        I[k] = ffx_gl::unit_clamp (inputs[k]);
    KALB_ARC_UNIFORMS u;
    u.location_x = W > 0.0f ? 0.32f * H / W : 0.0f;
    u.location_y = 0.5f;
    u.ellipse_w = 0.183f;
    u.ellipse_h = 0.8f;
    const float K = juce::jlimit (0.0f, 10.0f, 2.0f * I[2] + I[1] * 96.0f * 0.010416667f - 0.73f);
    u.note = K * K;
    u.lightning = 10280.0f * K * K;
    u.volume = std::sqrt (std::sqrt (I[0]));
    u.zoom = 1.2f;
    u.maximize = 0.195f - 0.03f * I[6];
    const float t = I[4] - 0.7f;
    u.colorred = t < 0.0f ? 1.0f : juce::jlimit (0.5f, 1.0f, 1.0f - 3.3333333f * juce::jmin (t, 1.0f));
    u.colorblue = juce::jlimit (0.5f, 1.0f, I[5]);
    if (strike && I[7] > 0.5f)
    {
        u.maximize = (0.5f * r1 + 0.5f) * 0.27f;
        u.zoom = (0.5f * r2 + 0.5f) * 1.2f;
    }
    else
    {
        if (I[0] < 0.45f)
            u.maximize -= 0.1f * (0.45f - I[0]);
        if (! strike)
            u.volume = 0.0f;
    }
    return u;
}

bool KALB_OPENGL_FINAL_FX::update_arc_inputs()
{
    using namespace ffx_gl;
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    auto take = [this] (int d, const FFX_Element& e)
    {
        if (d < 2)
        {
            // The level of the feed entry written before the last one: (slot + 1) mod 2.
            const int slot = ((e.trail_slot % 2) + 3) % 2;
            arc_value[d] = unit_clamp (e.trail_feed[3 * slot + 1]);
        }
        else
            arc_value[d] = unit_clamp (e.live_value);
    };
    if (arc_scan_pending)
    {
        arc_scan_pending = false;
        for (int i = 0; i < n; ++i)
        {
            const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
            if (e == nullptr)
                continue;
            const int from = e->kind == 10 ? 0 : arc_kind (e->kind) ? 2 : 10;
            const int to = e->kind == 10 ? 2 : 10;
            for (int d = from; d < to; ++d)
                if (arc_element[d] == -1 && label_has_arc (*e, d))
                {
                    arc_element[d] = i;
                    take (d, *e);
                }
        }
    }
    if (! ENGINE_RUNNING)
        return false;
    bool strike = false;
    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr || ! FFX_ACTIVE[i] || ! e->visible)
            continue;
        if (e->kind == 10)
        {
            for (int d = 0; d < 2; ++d)
                if (arc_element[d] == i)
                    take (d, *e);
            if (! label_holds (*e, ":NOTRAIL:"))
                strike = e->trail_strike;
        }
        else if (arc_kind (e->kind))
            for (int d = 2; d < 10; ++d)
                if (arc_element[d] == i)
                    take (d, *e);
    }
    return strike;
}

bool KALB_OPENGL_FINAL_FX::arc_inputs_changed()
{
    // The rendering thread writes the arc element indexes under the lock.
    const std::lock_guard<std::mutex> lock (FFX_List_lock);
    float signature = ENGINE_RUNNING ? 1.0f : 0.0f;
    const int n = (int) FFX_ALL_ELEMENTS.size();
    for (int d = 0; d < 10; ++d)
    {
        const int i = arc_element[d];
        if (i < 0 || i >= n || FFX_ALL_ELEMENTS[(size_t) i] == nullptr)
            continue;
        const auto& e = *FFX_ALL_ELEMENTS[(size_t) i];
        const float v = d < 2 ? e.trail_feed[1] + 3.0f * e.trail_feed[4] : e.live_value;
        signature += std::isfinite (v) ? v * (float) (d + 1) : 0.0f;
        if (d < 2 && e.trail_strike)
            signature += 100.0f;
    }
    const bool changed = signature != arc_signature;
    arc_signature = signature;
    return changed;
}

void KALB_OPENGL_FINAL_FX::attach_opengl_when_shown()
{
    auto& allowed = KALB_GUI_SERVICES::get().opengl_available;
    if (gl_context.isAttached() || ! isShowing() || getPeer() == nullptr || ! (allowed && allowed()))
        return;
    // JUCE's default Linux context is a compatibility one: the fixed-function quad needs it, so no
    // version is asked for. The frames follow the panel's repaints: nothing renders at rest.
    gl_context.setRenderer (this);
    gl_context.setComponentPaintingEnabled (true);
    gl_context.setContinuousRepainting (false);
    gl_context.attachTo (*this);
}

void KALB_OPENGL_FINAL_FX::parentHierarchyChanged()
{
    end_mouse_edit_when_hidden();
    attach_opengl_when_shown();
}

void KALB_OPENGL_FINAL_FX::visibilityChanged()
{
    end_mouse_edit_when_hidden();
    attach_opengl_when_shown();
    if (isVisible())
        wake(); // what changed while hidden is drawn, and an empty panel asks for its list again
}

void KALB_OPENGL_FINAL_FX::initialise()
{
    arc_shader = std::make_unique<juce::OpenGLGraphicsContextCustomShader> (KALB_arc_shader_text());
    gl_background = {};
    background_texture.release();
    left_part.valid = false;
    gl_drawing = false; // until the shader compiles in the first frame
}

void KALB_OPENGL_FINAL_FX::shutdown()
{
    gl_drawing = false;
    left_part.image = {};
    left_part.valid = false;
    arc_shader.reset();
    background_texture.release();
    gl_background = {};
}

void KALB_OPENGL_FINAL_FX::render()
{
    using namespace juce::gl;
    ++gl_frames;
    if (BLACK_LEVEL >= 1.0f)
    {
        glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ++screen_clears;
        return;
    }
    // JUCE blends the panel's cached picture over the screen after this pass. The painting keeps
    // that picture opaque (fill_under_picture): the screen is cleared only while it may still be
    // see-through, or where this pass draws the left part on the screen itself. A clear of the whole
    // screen every frame costs a software renderer a pass over every pixel of its own.
    bool cleared = false;
    auto clear_screen = [&cleared, this]
    {
        if (cleared)
            return;
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ++screen_clears;
        cleared = true;
    };
    if (picture_see_through)
        clear_screen();
    const double scale = gl_context.getRenderingScale();
    if (scale < 0.5 || arc_shader == nullptr || juce::OpenGLContext::getCurrentContext() != &gl_context)
        return;

    // The walk over the list runs under the lock; the drawing after it reads only panel values.
    bool strike = false;
    {
        const std::lock_guard<std::mutex> lock (FFX_List_lock);
        if (FFX_ALL_ELEMENTS.empty() || FFX_ALL_ELEMENTS.size() > (size_t) kSlots)
            return;
        strike = update_arc_inputs();
    }
    arc_strike = strike;
    arc_striking = strike && arc_value[7] > 0.5f;

    const int tw = juce::roundToInt (scale * getWidth()), th = juce::roundToInt (scale * getHeight());
    if (tw <= 1 || th <= 1)
        return;

    // The background picture, uploaded again when the panel drew a new one.
    {
        juce::Image picture;
        {
            const std::lock_guard<std::mutex> lock (background_lock);
            picture = BACKGROUND_IMAGE;
        }
        if (picture.isValid() && picture != gl_background)
        {
            gl_background = picture;
            background_texture.loadImage (picture);
            ++textures_uploaded;
            left_part.valid = false;
        }
    }

    // What the pass draws this frame: the background quad (whole behind the about panel), and the
    // arc with this frame's uniforms (the strike draws its two random numbers per frame).
    LEFT_PART_KEY key;
    key.width = tw;
    key.height = th;
    key.whole = about_alpha > 0.0f;
    key.arc = PREF_FULL_GL;
    if (key.arc)
    {
        auto& random = juce::Random::getSystemRandom();
        const float r1 = juce::jmin (0.9999999f, random.nextFloat()), r2 = juce::jmin (0.9999999f, random.nextFloat());
        arc_uniforms = KALB_arc_uniforms (arc_value, strike, (float) tw, (float) th, r1, r2);
        key.uniforms = arc_uniforms;
    }

    // A switch between the two ways of drawing the left part has the panel painted again whole,
    // so that its picture leaves that part see-through, or covers it, as the new way needs.
    auto repaint_whole_panel = [this]
    {
        juce::Component::SafePointer<juce::Component> panel (this);
        juce::MessageManager::callAsync ([panel] { if (panel != nullptr) panel->repaint(); });
    };
    // The left part is drawn into an image of its own when something it shows changes; the 2-D
    // painting composites that image where it repaints (the arc's noise costs a software renderer
    // more than the rest of a frame, and a copy of the left part every frame as much again).
    if (! left_part_cached (key))
    {
        clear_screen();
        if (! left_part_on_screen.exchange (true))
            repaint_whole_panel();
        draw_left_part (key, 0);
        return;
    }
    if (left_part_on_screen.exchange (false))
        repaint_whole_panel();
    if (! left_part.valid || ! (left_part.key == key))
    {
        const GLuint screen = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
        left_part.valid = draw_left_part (key, juce::OpenGLImageType::getFrameBufferFrom (left_part.image)->getFrameBufferID());
        left_part.key = key;
        gl_context.extensions.glBindFramebuffer (GL_FRAMEBUFFER, screen);
        glViewport (0, 0, tw, th);
    }
}

bool KALB_OPENGL_FINAL_FX::left_part_cached (const LEFT_PART_KEY& key)
{
    auto& image = left_part.image;
    if (image.isNull() || image.getWidth() != key.width || image.getHeight() != key.height)
    {
        left_part.valid = false;
        const auto screen = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
        image = juce::Image (juce::Image::ARGB, key.width, key.height, true, juce::OpenGLImageType());
        gl_context.extensions.glBindFramebuffer (juce::gl::GL_FRAMEBUFFER, screen);
    }
    return image.isValid() && juce::OpenGLImageType::getFrameBufferFrom (image) != nullptr;
}

void KALB_OPENGL_FINAL_FX::paint_left_part (juce::Graphics& g)
{
    // Only the OpenGL painting (the rendering thread, the panel's context current) draws it, after
    // the pass of the same frame brought it up to date.
    if (juce::OpenGLContext::getCurrentContext() != &gl_context || ! left_part.valid || left_part.image.isNull())
        return;
    const auto& image = left_part.image;
    g.setColour (juce::Colours::white);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) getWidth() / (float) image.getWidth(),
                                                                  (float) getHeight() / (float) image.getHeight()));
}

void KALB_OPENGL_FINAL_FX::fill_under_picture (juce::Graphics& g, juce::Rectangle<int> opaque)
{
    if (juce::OpenGLContext::getCurrentContext() != &gl_context)
        return;
    // Opaque black under a see-through pixel shows as the cleared screen under it did: JUCE's
    // premultiplied blend adds nothing from black.
    const bool on_screen = left_part_on_screen.load();
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (opaque);
        if (on_screen)
            g.excludeClipRegion (left_part_area());
        if (! g.isClipEmpty())
        {
            g.setColour (juce::Colours::black);
            g.fillAll();
        }
    }
    if (on_screen)
        picture_see_through = true;
    else if (g.getClipBounds().contains (getLocalBounds()))
        picture_see_through = false;
}

juce::Rectangle<int> KALB_OPENGL_FINAL_FX::left_part_area() const
{
    const int W = getWidth(), H = getHeight();
    if (about_alpha > 0.0f)
        return getLocalBounds();
    const int arc_right = juce::roundToInt (0.32f * (float) H + 0.5f * 0.62f * 0.183f * (float) W);
    return { 0, 0, juce::jlimit (0, W, juce::jmax ((int) std::ceil (0.2f * (float) W), arc_right) + 2), H };
}

bool KALB_OPENGL_FINAL_FX::draw_left_part (const LEFT_PART_KEY& key, unsigned int target)
{
    using namespace juce::gl;
    ++left_part_draws;
    if (target != 0)
    {
        gl_context.extensions.glBindFramebuffer (GL_FRAMEBUFFER, target);
        glViewport (0, 0, key.width, key.height);
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable (GL_BLEND);
    // The background quad in the fixed-function pipeline.
    {
        glUseProgram (0);
        glActiveTexture (GL_TEXTURE0);
        glDisable (GL_LIGHTING);
        glColor4f (1.0f, 1.0f, 1.0f, 1.0f);
        glEnable (GL_TEXTURE_2D);
        glDisable (GL_FRAMEBUFFER_SRGB);
        glDisable (GL_CULL_FACE);
        glDisable (GL_DEPTH_TEST);
        glDisable (GL_DEPTH_CLAMP);
        glMatrixMode (GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode (GL_MODELVIEW);
        glLoadIdentity();
        background_texture.bind();
        const float x1 = key.whole ? 1.0f : -0.6f;
        // The texture may be padded to powers of two: the picture fills its lower-left part.
        const float us = background_texture.getWidth() > 0 && gl_background.isValid()
                           ? (float) gl_background.getWidth() / (float) background_texture.getWidth() : 1.0f;
        const float vs = background_texture.getHeight() > 0 && gl_background.isValid()
                           ? (float) gl_background.getHeight() / (float) background_texture.getHeight() : 1.0f;
        const float u1 = (key.whole ? 1.0f : 0.2f) * us;
        glBegin (GL_QUADS);
        glTexCoord2f (0.0f, 0.0f);
        glVertex2f (-1.0f, -1.0f);
        glTexCoord2f (u1, 0.0f);
        glVertex2f (x1, -1.0f);
        glTexCoord2f (u1, vs);
        glVertex2f (x1, 1.0f);
        glTexCoord2f (0.0f, vs);
        glVertex2f (-1.0f, 1.0f);
        glEnd();
        background_texture.unbind();
        glDisable (GL_TEXTURE_2D);
    }

    if (! key.arc)
        return true;

    std::unique_ptr<juce::LowLevelGraphicsContext> context (
        juce::createOpenGLGraphicsContext (gl_context, target != 0 ? target : gl_context.getFrameBufferID(), key.width, key.height));
    if (context == nullptr)
        return false;
    const auto clip = context->getClipBounds();
    const float W = (float) clip.getWidth(), H = (float) clip.getHeight();
    if (! (W > 1.0f && H > 1.0f))
        return true;
    if (! gl_drawing)
    {
        const auto compiled = arc_shader->checkCompilation (*context);
        if (compiled.failed())
        {
            // The arc stays out; the panel still draws in 2-D.
            if (! ffx_gl::shader_failure_logged.exchange (true))
                juce::Logger::writeToLog ("Front panel: the arc shader did not compile: " + compiled.getErrorMessage());
            arc_shader.reset();
            return true;
        }
        gl_drawing = true;
        // The 2-D painting so far covered the left part: it is painted again without it.
        juce::Component::SafePointer<juce::Component> panel (this);
        juce::MessageManager::callAsync ([panel] { if (panel != nullptr) panel->repaint(); });
    }
    const auto u = key.uniforms;
    arc_shader->onShaderActivated = [u, W, H] (juce::OpenGLShaderProgram& program)
    {
        program.setUniform ("iResolution", W, H);
        program.setUniform ("location", u.location_x, u.location_y);
        program.setUniform ("zoom", u.zoom);
        program.setUniform ("note", u.note);
        program.setUniform ("volume", u.volume);
        program.setUniform ("lightning", u.lightning);
        program.setUniform ("maximize", u.maximize);
        program.setUniform ("ellipsesize", u.ellipse_w, u.ellipse_h);
        program.setUniform ("colorred", u.colorred);
        program.setUniform ("colorblue", u.colorblue);
    };
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int left = juce::roundToInt (0.32f * H - 0.5f * 0.62f * 0.183f * W);
    const int top = juce::roundToInt (0.5f * H - 0.5f * 1.16f * 0.8f * H);
    const int right = juce::roundToInt (0.32f * H + 0.5f * 0.62f * 0.183f * W);
    const int bottom = juce::roundToInt (0.5f * H + 0.5f * 1.16f * 0.8f * H);
    ++arc_passes;
    arc_shader->fillRect (*context, { left, top, right - left, bottom - top });
    return true;
}

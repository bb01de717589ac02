#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>

namespace ffx_overlay
{
/// The help bar's texts: the 24 preferences, then the preset bar's controls.
const char* const help_texts[40] = {
    "Enable this option to exit the editor using the ESCAPE key.",
    "Enable this for maximum OpenGL speed. When off, FPS is capped at 35.",
    "Enable this to receive MIDI Note input from the host.",
    "Enable to show a circle when clicking in the editor (for video use).",
    "Use '=C#4' in the preset name to load with C#4, or '=25' for program change (non-VST3). Uses MIDI channel 2.",
    "Enable full OpenGL graphics; disable for a faster interface.",
    "Toggle OpenGL rendering on or off.",
    "Use the mouse wheel to control knobs.",
    "Toggle latency compensation. The plug-in must be restarted to apply it.",
    "Enable or disable waveform graphic refresh.",
    "Hide cursor while moving knobs (may not work on Windows).",
    "Set custom export folder, current is: ",
    "Toggle glowing effect on waveform display.",
    "Enable or disable fast GUI animation.",
    "Toggle half-point glow effect.",
    "Auto-optimize morph on TESSEL exit.",
    "Invert mouse wheel direction for zoom.",
    "Show routing when activating main modules.",
    "Increase contrast of screen labels.",
    "Right-click discrete knobs to open menu.",
    "When MIDI to Note is enabled, turn this off to avoid host automation from notes.",
    "With MIDI OUT on, LFO sends CC77 on Ch.7 to MIDI Output (VST only).",
    "Use mouse wheel to open/close zoomed Editor.",
    "Show Record path when disabling Auto-Record.",
    "About...",
    "Visit our web site. Right-click: our video channel.",
    "Mark this preset as favorite.                 Favorites appear in a separate list.",
    "Load next random preset (Right-click = Previous)",
    "Load the previous preset.",
    "Load the next preset.",
    "Preset list - click to browse.",
    nullptr, // depends on whether preset packs exist
    "Input meter.            Click to enlarge.",
    "Output meter.            Click to enlarge.",
    "LOCK controls when loading preset.                Right-click to access USER LOCK.",
    "Enable interactive help.",
    "Open settings.",
    "Enable MIDI Learn. Click a control, move a MIDI knob to assign. Shift-click to unassign.",
    "Undo last change (not Editor Undo)",
    "Redo last change (not Editor Redo)",
};

juce::Colour black_with (float level) { return juce::Colours::black.withAlpha (KALB_alpha_byte (level)); }
juce::Colour white_with (float level) { return juce::Colours::white.withAlpha (KALB_alpha_byte (level)); }
} // namespace ffx_overlay

juce::String KALB_OPENGL_FINAL_FX_help_text (int index, bool packs_exist, const juce::String& export_folder)
{
    if (index < 0 || index >= 40)
        return {};
    if (index == 31)
        return juce::translate (packs_exist
                                    ? "Save current preset.                        SHIFT: delete.                           "
                                      "ALT: export to desktop.                           Right-click to move to another pack"
                                    : "Save current preset.                            SHIFT: delete.                              "
                                      "ALT: export to desktop.");
    if (index == 11)
        return juce::translate (ffx_overlay::help_texts[11]) + export_folder;
    return juce::translate (ffx_overlay::help_texts[index]);
}

juce::String KALB_OPENGL_FINAL_FX_update_hint (int version)
{
    if (version <= 100)
        return {};
    const int v = version - 100;
    if (v <= 9)
        return juce::translate ("Drop to Update to 1.") + juce::translate ("0.") + juce::String (v);
    return juce::translate ("Drop to Update to 1.") + juce::String (v / 10) + juce::translate (".") + juce::String (v % 10);
}

KALB_OPENGL_FINAL_FX::KALB_OPENGL_FINAL_FX()
{
    std::fill (std::begin (FFX_ACTIVE), std::end (FFX_ACTIVE), true);
    for (int i = 0; i < kSlots; ++i)
    {
        VISUAL_SRC[i] = VISUAL_DST[i] = VISUAL_MODE[i] = -1;
        for (auto& v : VISUAL_VALUES[i])
            v = -1.0f;
    }
    setOpaque (true);
    // The panel never asks for the keyboard focus: a click on a knob leaves it with the editor, whose
    // unused keys (a host's space bar) go on to the host. Keys that do reach the panel stop here.
    // The timer runs while something fades or the list is still to come; an idle panel costs
    // nothing between repaints.
    timer_period_ms = 5;
    last_tick_ms = last_frame_ms = KALB_gui_now();
    startTimer (timer_period_ms);
}

KALB_OPENGL_FINAL_FX::~KALB_OPENGL_FINAL_FX()
{
    // The render callback stops before anything it reads goes.
    gl_context.detach();
    stopTimer();
    cancel_mouse_edit();
    end_open_gestures();
    clear_and_delete_FFX_ALL_ELEMENTS();
    for (auto& image : LAYER_IMAGES)
        image = {};
    for (auto*& shape : FFX_SHORT_SHAPES)
    {
        delete shape;
        shape = nullptr;
    }
    delete_HIDE_SHOW_FFX_MAP();
}

bool KALB_OPENGL_FINAL_FX::keyPressed (const juce::KeyPress&) { return true; }

bool KALB_OPENGL_FINAL_FX::keyStateChanged (bool) { return true; }

void KALB_OPENGL_FINAL_FX::modifierKeysChanged (const juce::ModifierKeys&) {}

void KALB_OPENGL_FINAL_FX::resized()
{
    const int w = getWidth(), h = getHeight();
    panel_aspect = h > 0 ? (float) w / (float) h : 1.0f;
    repaint();
}

void KALB_OPENGL_FINAL_FX::paint (juce::Graphics& g)
{
    if (about_alpha > 0.0f)
    {
        // Behind the about panel the OpenGL pass shows the whole picture.
        fill_under_picture (g, {});
        if (gl_drawing.load())
            paint_left_part (g);
        paint_about (g);
        if (fades_pending())
            wake();
        return;
    }
    FFX_OR_paint (g);
}

void KALB_OPENGL_FINAL_FX::FFX_OR_paint (juce::Graphics& g)
{
    using namespace ffx_overlay;
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    // With the OpenGL pass drawing, the left part is its background and arc: the 2-D painting
    // leaves it transparent and starts where the element drawing does.
    const bool gl = gl_drawing.load();
    const int gl_left = gl ? juce::roundToInt (0.172f * (float) W) : 0;
    if (W != PANEL_SIZE || H != panel_height)
    {
        PANEL_SIZE = W;
        panel_height = H;
        // A size the machine cannot hold skips the cached layers: the live pass still draws.
        const bool fits = (long long) W * H <= 8192LL * 8192LL;
        for (auto& image : LAYER_IMAGES)
            image = fits ? juce::Image (juce::Image::ARGB, W, H, true) : juce::Image();
        // The composite is opaque (a dark fill under the layers): without an alpha channel every
        // paint copies it instead of blending it.
        if (fits)
            LAYER_IMAGES[7] = juce::Image (juce::Image::RGB, W, H, true);
        // The glow is computed here, once per size (and per choice of preference 14), never per frame.
        GLOW_IMAGE = fits ? make_glow_image (PREF_HALF_GLOW ? H / 2 : H) : juce::Image();
        ++glow_images_made;
        mark_all_for_redraw();
    }
    if (! FFX_ALL_ELEMENTS.empty())
        make_background (g);
    // The composite is opaque where the element drawing reaches: the dark fill is needed only
    // where nothing cached covers the panel.
    const bool composite = ! FFX_ALL_ELEMENTS.empty() && LAYER_IMAGES[7].isValid();
    const int left = juce::roundToInt (0.2f * (float) W);
    const bool left_picture = ! gl && BACKGROUND_IMAGE.isValid() && BACKGROUND_IMAGE.getWidth() > 0;
    // What the paint covers with opaque pixels: the composite where the element drawing clips it,
    // else the dark fill; the rest gets black under it.
    const juce::Rectangle<int> element_area (juce::roundToInt (0.172f * (float) W), 0,
                                             juce::roundToInt (0.828f * (float) W), H);
    fill_under_picture (g, composite ? element_area.getIntersection (getLocalBounds())
                                     : juce::Rectangle<int> (gl_left, 0, W - gl_left, H));
    g.setColour (juce::Colour (0xFF090909));
    if (! composite)
        g.fillRect (gl_left, 0, W - gl_left, H);
    else if (! gl && ! left_picture)
        g.fillRect (0, 0, left, H);
    if (gl)
        paint_left_part (g);
    if (left_picture)
    {
        // The left fifth shows the background itself (the screen behind the arc); the element
        // drawing never reaches it. Its scaled copy is made once per size and picture.
        if (left_fifth.getWidth() != left || left_fifth.getHeight() != H || left_fifth_source != BACKGROUND_IMAGE)
        {
            left_fifth_source = BACKGROUND_IMAGE;
            left_fifth = juce::Image (juce::Image::ARGB, juce::jmax (1, left), H, true);
            juce::Graphics lg (left_fifth);
            lg.setColour (juce::Colours::white);
            lg.drawImageTransformed (BACKGROUND_IMAGE, juce::AffineTransform::scale ((float) W / (float) BACKGROUND_IMAGE.getWidth()));
        }
        g.setColour (juce::Colours::white);
        g.drawImageAt (left_fifth, 0, 0);
    }
    FFX_OR_render (g);

    g.setColour (juce::Colours::darkgrey);
    g.fillRect (0, 0, W, 1);
    if (BLACK_LEVEL > 0.0f)
        g.fillAll (black_with (BLACK_LEVEL));

    const float h = (float) H;
    auto hint_font = [h] (float size) { return KALB_font ("Impact", "Regular", juce::jlimit (0.1f, 10000.0f, size * h)); };
    if (UPDATE_DROP_VERSION > 100 && UPDATE_DROP_LEVEL > 0.0f)
    {
        g.fillAll (white_with (UPDATE_DROP_LEVEL));
        g.setColour (juce::Colours::black);
        g.setFont (hint_font (0.13f));
        g.drawText (KALB_OPENGL_FINAL_FX_update_hint (UPDATE_DROP_VERSION), 0, 0, W, H, juce::Justification::centred, true);
    }
    if (PACK_DROP_SHOWN && PACK_DROP_LEVEL > 0.0f)
    {
        g.fillAll (white_with (PACK_DROP_LEVEL));
        g.setColour (juce::Colours::black);
        g.setFont (hint_font (0.13f));
        g.drawFittedText (juce::translate ("Drop to Install Preset Pack:\n") + PACK_DROP_NAME, 0, H / 2, W, H / 6,
                          juce::Justification::centred, 2);
    }
    if (PRESET_DROP_SHOWN && PRESET_DROP_LEVEL > 0.0f)
    {
        g.fillAll (white_with (PRESET_DROP_LEVEL));
        g.setColour (juce::Colours::black);
        g.setFont (hint_font (0.13f));
        g.drawFittedText (juce::translate ("Drop to Load Preset :\n") + PRESET_DROP_NAME, 0, H / 3, W, H / 6,
                          juce::Justification::centredTop, 2);
        g.setFont (hint_font (0.08f));
        g.drawFittedText (juce::translate ("Preset will be also imported into manager"), 0, H / 2, W, H / 3,
                          juce::Justification::centredBottom, 2);
    }
    if (HELP_LEVEL > 0.0f)
    {
        const juce::Rectangle<int> bar (0, H - H / 12, W, H / 12);
        g.setColour (black_with (0.88f * HELP_LEVEL));
        g.fillRect (bar);
        g.setColour (white_with (HELP_LEVEL));
        g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.037f * h)));
        g.drawFittedText (KALB_OPENGL_FINAL_FX_help_text (HELP_INDEX, PACKS_EXIST, EXPORT_FOLDER), bar, juce::Justification::centred, 4);
    }
    if (BLACK_LEVEL > 0.0f)
        g.fillAll (black_with (BLACK_LEVEL));

    // A level that has to fade wakes the timer; it sleeps again once everything is still.
    if (fades_pending())
        wake();
}

bool KALB_OPENGL_FINAL_FX::value_text_held (int i) const
{
    // A "+" value text shown for the element under the pointer, the press, the drag or the wheel:
    // its drawing writes the emphasis back, so counting it down would only redraw the same picture.
    const auto* e = get_element (i);
    if (e == nullptr || e->label[0] != '+')
        return false;
    return (DRAG_ACTIVE && i == DRAG_INDEX) || (HOVER_ACTIVE && i == HOVER_INDEX) || (PRESS_ACTIVE && i == PRESS_INDEX)
        || (WHEEL_ACTIVE && i == WHEEL_INDEX);
}

bool KALB_OPENGL_FINAL_FX::fades_pending() const
{
    auto off = [] (float level, bool on) { return level != (on ? 1.0f : 0.0f); };
    if (off (UPDATE_DROP_LEVEL, UPDATE_DROP_VERSION > 100) || off (PACK_DROP_LEVEL, PACK_DROP_SHOWN)
        || off (PRESET_DROP_LEVEL, PRESET_DROP_SHOWN) || off (HELP_LEVEL, HOVER_HELP_INDEX >= 0 && HELP_INDEX >= 0)
        || off (about_alpha, about_open) || off (CURVE_HOVER_LEVEL, CURVE_HOVER_ON)
        || off (CURVE_PRESS_LEVEL, CURVE_BUTTON_HOVER) || off (HOVER_LEVEL, HOVER_ACTIVE) || FLASH_LEVEL > 0.0f
        || LAYER_DIRTY[4])
        return true;
    for (int k = 0; k < 4; ++k)
        if (off (LOCK_MODE_LEVEL[k], LOCK_MODE_FLAGS[k]))
            return true;
    for (size_t i = 0; i < VALUE_SHOW_TIME.size(); ++i)
        if (VALUE_SHOW_TIME[i] > 0.0f && ! value_text_held ((int) i))
            return true;
    return false;
}

bool KALB_OPENGL_FINAL_FX::step_fades (float dt)
{
    // Each level moves towards its target at its rate; the result tells whether anything still
    // moves. A frame is asked for only where the picture changes.
    bool moving = false;
    auto approach = [&moving, dt] (float& level, bool on, float rate)
    {
        const float target = on ? 1.0f : 0.0f;
        if (level == target)
            return false;
        level = juce::jlimit (0.0f, 1.0f, on ? level + rate * dt : level - rate * dt);
        moving = true;
        return true;
    };
    bool changed = false;
    changed |= approach (UPDATE_DROP_LEVEL, UPDATE_DROP_VERSION > 100, 7.0f);
    changed |= approach (PACK_DROP_LEVEL, PACK_DROP_SHOWN, 7.0f);
    changed |= approach (PRESET_DROP_LEVEL, PRESET_DROP_SHOWN, 7.0f);
    changed |= approach (HELP_LEVEL, HOVER_HELP_INDEX >= 0 && HELP_INDEX >= 0, 2.5f);
    changed |= approach (about_alpha, about_open, 2.8f);
    changed |= approach (CURVE_HOVER_LEVEL, CURVE_HOVER_ON, 17.0f);
    changed |= approach (CURVE_PRESS_LEVEL, CURVE_BUTTON_HOVER, 17.0f); // the shape-menu button's light
    {
        // Only the hovered knob's "+" value text follows the level (the knob's own picture does
        // not), and only once the level passes the text's threshold.
        const float before = KALB_hover_emphasis (HOVER_LEVEL);
        if (approach (HOVER_LEVEL, HOVER_ACTIVE, 0.777f) && KALB_hover_emphasis (HOVER_LEVEL) != before
            && value_text_held (HOVER_INDEX))
        {
            LAYER_DIRTY[3] = true;
            changed = true;
        }
    }
    if (HELP_LEVEL == 0.0f && HOVER_HELP_INDEX < 0)
        HELP_INDEX = -1;
    if (FLASH_LEVEL > 0.0f)
    {
        // The master's own flash speed (its first flash setting) sets how fast the flash fades.
        const float speed = std::isfinite (FLASH_SHAPE_A[0]) ? juce::jlimit (0.0f, 1000.0f, FLASH_SHAPE_A[0]) : 0.0f;
        FLASH_LEVEL = juce::jmax (0.0f, FLASH_LEVEL - (speed + 0.05f) * dt * 10.0f);
        moving = changed = true;
    }
    for (int k = 0; k < 4; ++k)
        if (approach (LOCK_MODE_LEVEL[k], LOCK_MODE_FLAGS[k], 7.5f))
        {
            LAYER_DIRTY[5] = true; // the lock markers' layer
            changed = true;
        }
    for (size_t i = 0; i < VALUE_SHOW_TIME.size(); ++i)
        if (VALUE_SHOW_TIME[i] > 0.0f && ! value_text_held ((int) i))
        {
            VALUE_SHOW_TIME[i] = juce::jmax (0.0f, VALUE_SHOW_TIME[i] - dt);
            LAYER_DIRTY[3] = true;
            moving = changed = true;
        }
    if (LAYER_DIRTY[4])
    {
        // A value-text change asked for a redraw on the tick after it.
        LAYER_DIRTY[4] = false;
        LAYER_DIRTY[3] = true;
        moving = changed = true;
    }
    if (changed)
        request_frame (getLocalBounds());
    return moving;
}

int KALB_OPENGL_FINAL_FX::ticks_per_frame() const
{
    const int gate = PREF_FAST_ANIMATION ? 6 : 66;
    const int period = juce::jmax (1, timer_period_ms);
    return juce::jmax (1, (gate + period - 1) / period);
}

float KALB_OPENGL_FINAL_FX::frame_fade_time (juce::uint32 since_frame_ms) const
{
    // A frame advances the fades by one timer period, not by the frame interval: with 5 ms ticks
    // and the 6 ms gate a fade of rate r takes 2 / r seconds. Ticks that come late (a busy message
    // thread) keep that pace; a frame after a long pause moves at most 0.1 s of frames.
    const float since = juce::jlimit (0.0f, 100.0f, (float) since_frame_ms);
    return 0.001f * since / (float) ticks_per_frame();
}

void KALB_OPENGL_FINAL_FX::wake()
{
    if (! isTimerRunning())
    {
        // The first tick after the wake, one period later, is a frame one frame interval after the
        // previous one: it advances the fades by one period, as every later frame does.
        last_tick_ms = KALB_gui_now();
        const int period = juce::jmax (1, timer_period_ms);
        last_frame_ms = last_tick_ms - (juce::uint32) ((ticks_per_frame() - 1) * period);
        startTimer (period);
    }
}

bool KALB_OPENGL_FINAL_FX::animation_frame (float dt)
{
    bool moving = false;
    auto approach = [&moving, dt] (float& level, bool on, float rate)
    {
        const float target = on ? 1.0f : 0.0f;
        if (level == target)
            return false;
        level = juce::jlimit (0.0f, 1.0f, on ? level + rate * dt : level - rate * dt);
        moving = true;
        return true;
    };

    // A full redraw some frames after a new list (its curves and names settle first).
    if (FULL_REDRAW_COUNTDOWN >= 0)
    {
        moving = true;
        if (--FULL_REDRAW_COUNTDOWN <= 0)
        {
            FULL_REDRAW_COUNTDOWN = -1;
            if (! FFX_ALL_ELEMENTS.empty())
                mark_all_for_redraw();
        }
    }
    if (redraw_delay > 0.0f)
    {
        moving = true;
        redraw_delay -= 10.0f * dt;
        if (redraw_delay <= 0.0f)
        {
            redraw_delay = 0.0f;
            if (! FFX_ALL_ELEMENTS.empty())
                mark_all_for_redraw();
        }
    }

    if (step_fades (dt))
        moving = true;

    // The indicator rings: A is the double-click flash, B the hovered knob's step arrow.
    if (RING_A_LEVEL > 0.0f)
    {
        RING_A_LEVEL = juce::jmax (0.0f, RING_A_LEVEL - 1.7f * dt);
        moving = true;
        request_frame (getLocalBounds());
    }
    if (KNOB_ARROW_ON)
    {
        RING_B_LEFT = KNOB_ARROW_LEFT;
        RING_B_CENTRE = KNOB_ARROW_CENTRE;
        RING_B_INNER = KNOB_ARROW_INNER;
        RING_B_SIZE = KNOB_ARROW_OUTER;
    }
    if (approach (RING_B_LEVEL, KNOB_ARROW_ON, 7.0f))
        request_frame (getLocalBounds());

    // The press glow of the held knob, its fine-edit pulse and its slow glow.
    auto mark_glowing = [this]
    {
        if (DRAG_INDEX < 0 && RELEASE_INDEX < 0)
            return;
        const int i = juce::jmax (DRAG_INDEX, RELEASE_INDEX);
        if (get_element (i) != nullptr)
            mark_element (i);
    };
    if (DRAG_ACTIVE)
    {
        if (KNOB_GLOW_LEVEL < 1.0f)
        {
            KNOB_GLOW_LEVEL = juce::jmin (1.0f, KNOB_GLOW_LEVEL + 13.0f * dt);
            mark_glowing();
            moving = true;
        }
        if (DRAG_FINE)
        {
            KNOB_GLOW_PHASE += 16.0f * dt;
            KNOB_GLOW_PULSE = juce::jlimit (0.0f, 1.0f, 0.5f + 0.25f * std::sin (KNOB_GLOW_PHASE));
            mark_glowing();
            moving = true;
        }
        else
            KNOB_GLOW_PULSE = 1.0f;
    }
    else if (KNOB_GLOW_LEVEL > 0.0f)
    {
        KNOB_GLOW_LEVEL = juce::jmax (0.0f, KNOB_GLOW_LEVEL - 6.0f * dt);
        KNOB_GLOW_PULSE = 1.0f;
        mark_glowing();
        if (KNOB_GLOW_LEVEL == 0.0f)
            RELEASE_INDEX = -1;
        moving = true;
    }
    {
        const float before = KNOB_GLOW_GAIN;
        if (DRAG_ACTIVE && KNOB_GLOW_GAIN < 1.0f)
            KNOB_GLOW_GAIN = juce::jmin (1.0f, KNOB_GLOW_GAIN + 9.5f * dt);
        else if (! DRAG_ACTIVE && KNOB_GLOW_GAIN > 0.0f)
            KNOB_GLOW_GAIN = juce::jmax (0.0f, KNOB_GLOW_GAIN - 1.5f * dt);
        if (KNOB_GLOW_GAIN != before)
        {
            mark_glowing();
            moving = true;
        }
    }

    // Element glows fade; a running trail keeps the frames coming while the engine plays.
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr)
            continue;
        if (e->glow > 0.0f)
        {
            if (! (DRAG_ACTIVE && i == DRAG_INDEX))
                e->glow -= 3.1f * dt;
            e->glow = std::isfinite (e->glow) ? juce::jlimit (0.0f, 3.0f, e->glow) : 0.0f;
            LAYER_DIRTY[3] = true;
            LAYER_DIRTY[4] = true;
            request_frame (getLocalBounds());
            moving = true;
        }
        if (e->trail_active && ENGINE_RUNNING)
            moving = true;
    }

    // The arc follows the engine: its part of the panel is repainted when its inputs moved, and
    // with every frame while it strikes (each frame draws the strike anew).
    if (arc_inputs_changed())
    {
        moving = true;
        request_frame (left_part_area());
    }
    else if (arc_striking && ! frame_area.isEmpty())
        request_frame (left_part_area());
    return moving;
}

void KALB_OPENGL_FINAL_FX::timerCallback()
{
    const auto now = KALB_gui_now();
    last_tick_ms = now;
    // Frame gate: a frame at most every 6 ms with fast animation, every 66 ms without.
    const juce::uint32 since_frame = now - last_frame_ms;
    if (since_frame < (PREF_FAST_ANIMATION ? 6u : 66u))
        return;
    last_frame_ms = now;
    ++frames_since_start;
    const float dt = frame_fade_time (since_frame);

    if (! isVisible())
    {
        // A hidden panel shows nothing: its timer sleeps until the panel shows again.
        stopTimer();
        return;
    }
    // An empty panel asks the engine for its list again every 31st frame until one arrives.
    if (list_request_count++ > 29)
    {
        list_request_count = 0;
        if (FFX_ALL_ELEMENTS.empty())
            ___POST (true, kCommandPanelResend, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                     nullptr);
    }
    const bool moving = animation_frame (dt);
    // The frame's areas are asked for together, each on its own: the OpenGL context paints just
    // those rectangles (their bounds would take in every display between two that move).
    if (! frame_area.isEmpty())
    {
        for (const auto& area : frame_area)
            repaint (area);
        frame_area.clear();
    }
    // At rest (a list, nothing moving) the timer sleeps: no frame is asked for until a change
    // wakes it (an update, a hover, a preference, a repaint with a fade to run).
    if (! moving && ! FFX_ALL_ELEMENTS.empty())
        stopTimer();
}

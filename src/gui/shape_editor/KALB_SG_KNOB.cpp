/*
 * Turns drags, wheel turns and double clicks into writes to the model's pos_current_in, followed
 * by a post of 0 to the parent. One timer serves two jobs: it runs down wheel_countdown to find
 * the end of a wheel gesture, and it nudges the value while a pressed knob sits at an end.
 * Whatever ends a gesture zeroes the countdown, so the timer cannot post a second 2 for it.
 * Painting takes the arc from pos_follow_out and the pointer from pos_current_in, so the two can
 * show different values.
 */
#include "gui/shape_editor/KALB_SG_KNOB.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/SG_GUI.h"

#include <cmath>

namespace sg_knob
{
constexpr float drag_per_pixel = 0.004f * 1.7f;    // 147 pixels cover the whole range
constexpr float countdown_per_ms = 0.001f * 4.3f;  // a wheel gesture ends ~233 ms after its last event
const juce::Colour standard_blue (0xff52a8f1);

juce::Point<float> on_ray (juce::Point<float> centre, float angle, float distance)
{
    // Angles run clockwise from twelve o'clock, as in JUCE's pie segments; screen y grows
    // downwards, hence the minus: angle 0 lies straight above the centre.
    return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
}

juce::Path pie (juce::Point<float> centre, float half_side, float from, float to, float inner)
{
    juce::Path p;
    p.addPieSegment (centre.x - half_side, centre.y - half_side, 2.0f * half_side, 2.0f * half_side, from, to, inner);
    return p;
}
} // namespace sg_knob

KALB_SG_KNOB::KALB_SG_KNOB() : last_tick_ms (KALB_gui_now())
{
    setOpaque (false);
}

KALB_SG_KNOB::~KALB_SG_KNOB() = default;

void KALB_SG_KNOB::send (int code)
{
    KALB_post_to_parent (*this, code);
}

void KALB_SG_KNOB::set_value (float v)
{
    if (model != nullptr)
        model->pos_current_in = v;
}

void KALB_SG_KNOB::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void KALB_SG_KNOB::mouseExit (const juce::MouseEvent&)
{
    repaint();
    // Leaving the knob finishes a running wheel gesture early; without one, no 2 is posted.
    if (wheel_countdown > 0.0f)
    {
        wheel_countdown = 0.0f;
        stopTimer();
        send (2);
    }
}

void KALB_SG_KNOB::mouseDown (const juce::MouseEvent& e)
{
    // Drags are measured from the press, not from the previous event, so this start value has to
    // be taken before the first mouseDrag.
    drag_base = model != nullptr ? model->pos_current_in : 0.0f;
    if (hide_pointer)
    {
        auto source = e.source;
        source.enableUnboundedMouseMovement (true, false);
        press_position = e.getScreenPosition(); // where the press happened, in whole pixels
    }
    // This timer is for the held-end branch of timerCallback; a press alone leaves the wheel
    // countdown as it is.
    startTimer (5);
    last_tick_ms = KALB_gui_now();
    is_pressed = true;
    send (1);
}

void KALB_SG_KNOB::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Upward movement has a negative dy and raises the value: from 0.5, 50 pixels up give 0.5 +
    // 0.34 = 0.84. Past an end, say 100 pixels down from 0.5, the value clamps to 0 and the base
    // becomes 0.68; coming back to 90 pixels then gives 0.068 at once. The exact comparisons below
    // work because jlimit returns the limits themselves.
    const float v = juce::jlimit (0.0f, 1.0f, drag_base - (float) dy * sg_knob::drag_per_pixel);
    // Re-basing at an end makes the value move back at once when the drag turns around.
    if (v == 0.0f)
        drag_base = (float) dy * sg_knob::drag_per_pixel;
    else if (v == 1.0f)
        drag_base = 1.0f + (float) dy * sg_knob::drag_per_pixel;
    held_value = v;
    set_value (v);
    send (0);
    repaint();
}

void KALB_SG_KNOB::mouseUp (const juce::MouseEvent& e)
{
    if (hide_pointer)
    {
        auto source = e.source;
        // Unbounded movement has to end before the pointer is put back at the press position.
        source.enableUnboundedMouseMovement (false);
        source.setScreenPosition (press_position.toFloat());
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    is_pressed = false;
    wheel_countdown = 0.0f;
    send (2);
    stopTimer();
    repaint();
}

void KALB_SG_KNOB::mouseDoubleClick (const juce::MouseEvent&)
{
    if (model != nullptr)
        model->pos_current_in = model->pos_default;
    send (0);
    repaint();
}

void KALB_SG_KNOB::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! wheel_enabled)
        return;
    float step = wheel.deltaY * (e.mods.isShiftDown() ? 0.05f : 0.5f);
    if (wheel.isReversed)
        step = -step;
    // A delta that is not a number moves nothing (the value must stay within 0..1).
    if (! std::isfinite (step))
        step = 0.0f;
    // Each wheel event refills the countdown, so a run of events counts as one gesture that ends
    // with a single 2. No 1 is posted for its start.
    wheel_countdown = 1.0f;
    startTimer (10);
    last_tick_ms = KALB_gui_now();
    const float current = model != nullptr ? model->pos_current_in : 0.0f;
    set_value (juce::jlimit (0.0f, 1.0f, current + step));
    send (0);
    repaint();
}

bool KALB_SG_KNOB::hitTest (int x, int y)
{
    if (centre_hidden)
        return false;
    const float H = (float) getHeight();
    const float dx = (float) x - 0.5f * (float) getWidth(), dy = (float) y - 0.5f * H;
    // Only a circle around the centre takes the mouse, with a radius of about 29 pixels at a
    // height of 100; clicks on the arc outside it pass through.
    return std::sqrt (dx * dx + dy * dy) < 150.0f / 512.0f * H;
}

void KALB_SG_KNOB::timerCallback()
{
    const auto now = KALB_gui_now();
    const auto elapsed = now - last_tick_ms;
    last_tick_ms = now;
    if (wheel_countdown > 0.0f)
    {
        // A 10 ms tick takes off 0.043, so on-time ticks end the gesture at the 24th.
        wheel_countdown -= (float) elapsed * sg_knob::countdown_per_ms;
        if (wheel_countdown < 0.0f)
        {
            wheel_countdown = 0.0f;
            stopTimer();
            send (2);
        }
    }
    if (is_pressed && (held_value == 0.0f || held_value == 1.0f))
    {
        // A held end keeps moving by a hair, so the receiver sees the knob is still held there.
        const float u = juce::jmin (random.nextFloat(), 0.99999988f);
        // The offset is added to held_value, not to the last sent value, so it cannot drift away
        // from the end. At 0, u = 0.8 sends 0.000003, while u = 0.2 falls below the range and is
        // clamped to 0.
        set_value (juce::jlimit (0.0f, 1.0f, held_value + (u - 0.5f) * 0.00001f));
        send (0);
    }
}

void KALB_SG_KNOB::paint (juce::Graphics& g)
{
    using namespace sg_knob;
    const float W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f || model == nullptr)
        return;
    const float S = (float) (juce::jmin (getWidth() / 2, getHeight() / 2) - 2);
    const float r = S * 0.73f * 0.94f;
    const juce::Point<float> centre (0.5f * W, 0.5f * H);
    const float two_pi = juce::MathConstants<float>::twoPi;
    // The scale runs from 234 degrees over 252 degrees, which puts 0.5 at exactly one full turn,
    // straight up. The arc of mode 1 therefore starts at two_pi.
    const auto angle_of = [] (float v) { return kStartAngle + v * kSpan; };
    const int mode = model->arc_mode;
    const bool scale = mode == 0 || mode == 1;

    juce::Path arc;
    bool top_mark = false;
    if (scale)
    {
        const auto track = pie (centre, 1.08f * r, kStartAngle, kStartAngle + kSpan, 0.6f);
        g.setColour (juce::Colour (0xff212121));
        g.fillPath (track);

        const juce::Colour arc_colour = has_accent ? accent_colour : standard_blue;
        if (mode == 0)
            arc = pie (centre, 1.07f * r, kStartAngle, angle_of (model->pos_follow_out), 0.64f);
        else if (std::abs (model->pos_follow_out - 0.5f) <= 0.002f)
            top_mark = true;
        else
            arc = pie (centre, 1.07f * r, two_pi, angle_of (model->pos_follow_out), 0.64f);
        // Close to the middle the arc of mode 1 would shrink to an invisible sliver, so a fixed
        // grey mark stands in for it and `arc` stays empty.
        if (top_mark)
        {
            g.setColour (juce::Colour (0xffcacaca));
            g.fillPath (pie (centre, 1.07f * r, two_pi - 0.08f, two_pi + 0.08f, 0.64f));
        }
        else
        {
            g.setColour (arc_colour);
            g.fillPath (arc);
        }

        // Stroked after the fills, so that the outline covers the edges of both track and arc.
        auto outline = track;
        outline.closeSubPath();
        g.setColour (juce::Colours::black);
        g.strokePath (outline, juce::PathStrokeType (0.0061f * 3.18f * H, juce::PathStrokeType::mitered,
                                                     juce::PathStrokeType::butt));
    }

    if (! centre_hidden)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colours::black);
        g.fillEllipse (bounds.reduced (0.226f * H));
        g.setColour (juce::Colour (0xff555555));
        g.drawEllipse (bounds.reduced (0.246f * H), 1.0f);
        if (glow)
        {
            g.setColour (juce::Colour (0xff4169e1).withAlpha ((juce::uint8) 0x36));
            g.fillEllipse (bounds.reduced (0.22f * H));
        }
        const float a = angle_of (model->pos_current_in);
        const auto p0 = on_ray (centre, a, 0.15f * S), p1 = on_ray (centre, a, 0.46f * S);
        const float d = 0.05f * H;
        g.setColour (juce::Colour (0xffe7e7e7));
        g.drawLine ({ p0, p1 }, d);
        // Discs as wide as the line give the pointer round ends.
        g.fillEllipse (p0.x - 0.5f * d, p0.y - 0.5f * d, d, d);
        g.fillEllipse (p1.x - 0.5f * d, p1.y - 0.5f * d, d, d);
    }

    if (scale && ! top_mark)
    {
        g.setColour (juce::Colour (0x0852a8f1));
        g.fillPath (arc);
    }
}

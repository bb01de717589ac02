#include "gui/KALB_FX_LOAD.h"

#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>

KALB_FX_LOAD::KALB_FX_LOAD (int, int)
{
    setOpaque (false);
    const float points[][2] = { { 3, -21 }, { 3, -4 }, { 20, -4 }, { 20, 2 }, { 3, 2 }, { 3, 19 },
                                { -3, 19 }, { -3, 2 }, { -20, 2 }, { -20, -4 }, { -3, -4 }, { -3, -21 } };
    icon_path.startNewSubPath (points[0][0], points[0][1]);
    for (size_t k = 1; k < std::size (points); ++k)
        icon_path.lineTo (points[k][0], points[k][1]);
    icon_path.closeSubPath();
    last_tick_ms = KALB_gui_now();
    startTimer (10);
}

KALB_FX_LOAD::~KALB_FX_LOAD()
{
    stopTimer();
}

void KALB_FX_LOAD::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    bob_phase = bob_angle = 0.0f;
    last_tick_ms = KALB_gui_now();
    asleep = false;
    startTimer (10);
    KALB_post_to_parent (*this, 5029);
    KALB_post_to_parent (*this, 5162);
}

void KALB_FX_LOAD::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    KALB_post_to_parent (*this, 5130);
}

void KALB_FX_LOAD::mouseDown (const juce::MouseEvent& e)
{
    if (armed)
        KALB_post_to_parent (*this, e.mods.isRightButtonDown() ? 5254 : 5253);
}

bool KALB_FX_LOAD::hitTest (int x, int y)
{
    // Before the owner arms it the button takes no pointer at all.
    if (! armed)
        return false;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float dx = (float) x - 0.73f * W, dy = (float) y - 0.5f * H;
    return std::sqrt (dx * dx + dy * dy) < 0.375f * H;
}

bool KALB_FX_LOAD::is_live() const
{
    // A component is enabled only while every parent is.
    return isVisible() && isEnabled();
}

void KALB_FX_LOAD::wake_if_live()
{
    if (asleep && is_live())
    {
        asleep = false;
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
}

// A hidden or disabled button's tick would only move `last_tick_ms` along: instead the timer
// sleeps, and the change that makes the button live again (its own visibility, the enablement of
// it or of a parent, a new parent) takes the time and starts it, so the next tick sees the same
// short interval it would have seen.
void KALB_FX_LOAD::enablementChanged() { wake_if_live(); }
void KALB_FX_LOAD::visibilityChanged() { wake_if_live(); }
void KALB_FX_LOAD::parentHierarchyChanged() { wake_if_live(); }

void KALB_FX_LOAD::timerCallback()
{
    const auto now = KALB_gui_now();
    if (! is_live())
    {
        last_tick_ms = now;
        asleep = true;
        stopTimer();
        return;
    }
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    if (appear < 1.0f)
    {
        appear += 1.15f * dt;
        if (appear >= 1.0f)
        {
            appear = 1.0f;
            stopTimer();
        }
        repaint();
    }
    if (hovered)
        hover_fade = juce::jmin (1.0f, hover_fade + 9.4f * dt);
    else
    {
        if (hover_fade == 0.0f)
            return;
        hover_fade -= 1.4f * dt;
        if (hover_fade <= 0.0f)
        {
            hover_fade = 0.0f;
            stopTimer();
        }
    }
    bob_phase += 0.9f * dt;
    if (bob_phase >= 1.0f)
        bob_phase -= 1.0f;
    bob_phase = juce::jlimit (0.0f, 1.0f, bob_phase);
    bob_angle = std::pow (bob_phase, 0.88f) * juce::MathConstants<float>::twoPi;
    repaint();
}

void KALB_FX_LOAD::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (! armed || W < 1.0f || H < 1.0f || appear <= 0.0f)
        return;
    const float D = W / 3.0f, d = 0.8f * D;
    const float b = hovered ? std::sin (bob_angle) : 0.0f;
    const juce::Point<float> centre (0.73f * W, 0.5f * H + 0.04f * D * b);
    const float c = 0.45f + 0.55f * hover_fade;
    const auto circle = juce::Rectangle<float> (d, d).withCentre (centre);
    g.setColour (juce::Colours::darkgrey.interpolatedWith (juce::Colours::lightgrey, c));
    g.fillEllipse (circle);
    g.setColour (juce::Colours::lightgrey.withAlpha (c));
    g.drawEllipse (circle, 0.3f);
    juce::Path icon (icon_path);
    icon.applyTransform (juce::AffineTransform::scale (d / 60.0f).translated (centre));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillPath (icon);
    g.strokePath (icon, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

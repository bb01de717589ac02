/*
 * Draws a two-bar peak meter whose levels are pushed up by raise_levels and worn down by elapsed
 * time. The timer hands the measured seconds to step, which moves the hover fade, bars, clip
 * lights and held peaks and asks for a repaint only when something drawn has changed; paint just
 * reads that state. Once everything has settled the timer stops, and wake restarts it on sound or
 * on hover. Setting `enlarged` from outside starts no timer, so a sleeping meter begins that fade
 * only after a call to wake.
 */
#include "gui/KALB_VUMETER.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>

namespace kalb_vumeter
{
/// Whole dB below full scale of column x in a meter w wide.
int step_of (double x, int w)
{
    // x must be above 0, since the logarithm has no finite value there. With w = 100, column 70
    // gives 3.098 and so 3; x = w gives 0 and the column after it -1.
    return (int) std::floor (-20.0 * std::log10 (x / (double) w));
}

bool is_step_column (int x, int w)
{
    // The full-scale column (s = 0) is no step: the scale ends with its tick and label at -3 dB and
    // -6 dB, so nothing is drawn over the right-hand peak texts.
    const int s = step_of ((double) x, w);
    // A column counts when it is the last one with its dB value and that value is a multiple of 3.
    // With w = 100, column 70 gives 3 and 71 gives 2, so 70 counts; likewise 50 (6, then 5).
    return s > 0 && s != step_of ((double) x + 1.0, w) && s % 3 == 0;
}

float limited_height (float h)
{
    // The lower bound keeps the font height above zero on a very flat meter.
    return juce::jlimit (0.1f, 10000.0f, h);
}
} // namespace kalb_vumeter

KALB_VUMETER::KALB_VUMETER (int c) : channel (c)
{
    last_tick_ms = KALB_gui_now();
    // Holds because paint starts by filling the whole area with black.
    setOpaque (true);
    startTimer (30);
}

KALB_VUMETER::~KALB_VUMETER() = default;

void KALB_VUMETER::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    wake();
    KALB_post_to_parent (*this, channel == 0 ? 5163 : 5164);
}

void KALB_VUMETER::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    KALB_post_to_parent (*this, 5130);
}

void KALB_VUMETER::mouseDown (const juce::MouseEvent&)
{
    KALB_post_to_parent (*this, channel == 0 ? 5263 : 5264);
}

void KALB_VUMETER::raise_levels (float left, float right)
{
    // NaN counts as silence.
    const float l = left > 0.0f ? juce::jmin (left, 1.0f) : 0.0f;
    const float r = right > 0.0f ? juce::jmin (right, 1.0f) : 0.0f;
    // The raw levels are not drawn: the bars follow them at the next step, which repaints then.
    level_left = juce::jmax (level_left, l);
    // A level may have sunk below 0 in step_channel; taking the maximum with a value of at least 0
    // also lifts it back.
    level_right = juce::jmax (level_right, r);
    if (l > 0.0f || r > 0.0f)
        wake();
}

void KALB_VUMETER::wake()
{
    if (! isTimerRunning())
    {
        // Without this reset the whole sleep would count as one step: after 10 s the level would
        // drop by 2.0 and wipe out the sound that woke the meter.
        last_tick_ms = KALB_gui_now();
        startTimer (30);
    }
}

// The exact comparisons work because the clamps land on 0 itself and an empty bar's peak is set to
// exactly -200. Peaks start at -180, so a new meter needs one step before it can rest.
bool KALB_VUMETER::at_rest() const
{
    // Nothing left to fall or fade: the next steps would change nothing that is drawn.
    return ! hovered && ! enlarged && hover_fade == 0.0f && display_left == 0.0f && display_right == 0.0f
        && clip_left == 0.0f && clip_right == 0.0f && peak_hold == 0.0f && peak_db_left == -200.0f
        && peak_db_right == -200.0f;
}

void KALB_VUMETER::timerCallback()
{
    const auto now = KALB_gui_now();
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    step (dt);
    if (at_rest())
        stopTimer();
}

// Both channels share peak_hold, so it falls twice per step, 1.6 a second in all, and a hold lasts
// about 0.6 s. A new peak on either side renews it for both.
void KALB_VUMETER::step_channel (float dt, float& level, float& display, float& clip, float& peak_db)
{
    clip = juce::jlimit (0.0f, 1.0f, clip - 0.5f * dt);
    level -= 0.2f * dt;
    // The bar jumps straight up to a higher level but falls at a limited rate.
    if (display < level)
        display = level;
    else
        display -= 0.66f * dt;
    display = juce::jlimit (0.0f, 1.0f, display);
    if (display > 0.99f)
        clip = 1.0f;
    const float d = display > 0.0f ? 20.0f * std::log10 (display) : -200.0f;
    float h = peak_hold;
    if (d > peak_db)
    {
        peak_db = d;
        h = 1.0f;
    }
    peak_hold = juce::jlimit (0.0f, 1.0f, h - 0.8f * dt);
    // When the hold runs out, the peak drops to the bar's present value, not to silence.
    if (peak_hold == 0.0f)
        peak_db = d;
}

KALB_VUMETER::Drawn KALB_VUMETER::drawn() const
{
    // The peak texts show only while the hover fade is up.
    const bool texts = hover_fade > 0.0f;
    // Comparing texts rather than dB values means a change too small to alter the shown decimal
    // causes no repaint. host_stopped is not part of this, so changing it needs a repaint of its
    // own.
    return { display_left, display_right, clip_left, clip_right, hover_fade,
             texts ? peak_text (peak_db_left) : juce::String(), texts ? peak_text (peak_db_right) : juce::String() };
}

void KALB_VUMETER::step (float dt)
{
    const auto before = drawn();
    hover_fade = juce::jlimit (0.0f, 1.0f, hover_fade + ((hovered || enlarged) ? dt * 1.8f : -dt * 1.8f));
    step_channel (dt, level_left, display_left, clip_left, peak_db_left);
    step_channel (dt, level_right, display_right, clip_right, peak_db_right);
    // A step that moved nothing drawn (a hovered meter in silence) repaints nothing.
    if (drawn() != before)
    {
        ++repaints_asked;
        repaint();
    }
}

juce::String KALB_VUMETER::peak_text (float db)
{
    if (db <= -60.0f)
        return "-inf.";
    return juce::String (db, 1) + " dB";
}

// Each step column found adds the one before it, so the list starts with 0 and leaves out the
// rightmost step column.
juce::Array<int> KALB_VUMETER::scale_tick_columns (int w)
{
    juce::Array<int> ticks;
    int previous = 0;
    for (int x = 1; x < w + 1; ++x)
    {
        if (! kalb_vumeter::is_step_column (x, w))
            continue;
        ticks.add (previous);
        previous = x;
    }
    return ticks;
}

// Uses the same test as the labels in paint, so the two must change together. For w = 100 it gives
// 21, 12, 9, 6, 3.
juce::Array<int> KALB_VUMETER::scale_label_steps (int w)
{
    juce::Array<int> steps;
    for (int x = 1; x < w + 1; ++x)
    {
        if (! kalb_vumeter::is_step_column (x, w))
            continue;
        const int s = kalb_vumeter::step_of ((double) x, w);
        if (s <= 22 && s != 15 && s != 18)
            steps.add (s);
    }
    return steps;
}

void KALB_VUMETER::paint (juce::Graphics& g)
{
    const int wi = getWidth(), hi = getHeight();
    if (wi <= 0 || hi <= 0)
        return;
    const float w = (float) wi, h = (float) hi;
    g.fillAll (juce::Colours::black);

    const float bar_h = juce::jmax (0.5f * h - 1.4f, 0.0f);
    const float b = juce::jmax (w - 1.4f, 0.0f);
    const auto base = juce::Colour (0x26E0E0E0).interpolatedWith (juce::Colour (0x73E0E0E0), hover_fade);
    const auto bar_colour = [&base] (float clip)
    { return clip > 0.0f ? base.interpolatedWith (juce::Colours::red.withAlpha ((juce::uint8) 0xCC), clip) : base; };
    g.setColour (bar_colour (clip_left));
    g.fillRect (0.7f, 0.7f, b * display_left, bar_h);
    g.setColour (bar_colour (clip_right));
    g.fillRect (0.7f, 0.5f * h + 0.7f, b * display_right, bar_h);

    if (hover_fade > 0.0f)
    {
        g.setColour (juce::Colour (0x00E0E0E0).interpolatedWith (juce::Colours::white, hover_fade));
        g.setFont (KALB_font ("Tahoma", "Italic", kalb_vumeter::limited_height (0.33f * h)));
        const juce::Rectangle<int> area (0, 2, wi - 6, hi - 4);
        g.drawFittedText (peak_text (peak_db_left), area, juce::Justification::topRight, 1, 0.5f);
        g.drawFittedText (peak_text (peak_db_right), area, juce::Justification::bottomRight, 1, 0.5f);

        // Ticks and labels need a meter at least three times as wide as high.
        if (w / h >= 3.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (KALB_alpha_byte (0.9f * hover_fade)));
            for (int x : scale_tick_columns (wi))
                g.fillRect ((float) x, 0.0f, 0.3f, h);

            g.setColour (juce::Colours::white.withAlpha (KALB_alpha_byte (0.7f * hover_fade)));
            g.setFont (KALB_font ("Tahoma", "Italic", kalb_vumeter::limited_height (0.31f * h * 0.75f)));
            int previous = 0;
            for (int x = 1; x < wi + 1; ++x)
            {
                if (! kalb_vumeter::is_step_column (x, wi))
                    continue;
                const int s = kalb_vumeter::step_of ((double) x, wi);
                // The label sits at the previous step column, which is 3 dB lower, hence s + 3.
                // With wi = 100, s = 3 is found at column 70, and "-6dB" is drawn from 52, just
                // right of the tick at 50.
                if (s <= 22 && s != 15 && s != 18)
                    g.drawFittedText ("-" + juce::String (s + 3) + "dB",
                                      juce::Rectangle<int> (previous + 2, 0, (int) (1.24f * h), (int) (0.31f * h)),
                                      juce::Justification::centredLeft, 1, 0.5f);
                previous = x;
            }
        }
    }

    g.setColour (juce::Colour (0xFF303030));
    // The left and top edges fall outside the component, so only the right and bottom lines show.
    g.drawRect (juce::Rectangle<float> (-2.0f, -1.0f, w + 2.0f, h + 1.0f), 1.0f);

    if (host_stopped)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xA3));
        g.setFont (KALB_font ("Tahoma", "Regular", kalb_vumeter::limited_height (0.5f * h)));
        g.drawFittedText (juce::translate ("BYPASS (Host Stopped)"),
                          juce::Rectangle<int> (2, 2, juce::jmax (wi, 4) - 4, juce::jmax (hi, 4) - 4),
                          juce::Justification::centred, 1, 0.5f);
    }
}

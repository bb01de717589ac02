/*
 * Implements a gear-shaped button and a page of preference toggles, both animated by a 30 ms timer
 * that advances by measured time rather than by tick count. A toggle flips its own state and posts
 * its index to the page, which reads that state back and sends it on as a preference command.
 * Hover codes from the toggles are relayed upwards unchanged. One preference first needs a folder,
 * so its command leaves later, from the chooser's callback.
 */
#include "gui/KALB_SETTINGS.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "files/DataFolders.h"

#include <cstring>

// The position in this table is the preference number: it is also the toggle's command id, the
// index in kCells and the value sent in the command. Reordering the labels would attach them to
// different preferences.
const char* const KALB_SETTINGS::kLabels[kToggles] = {
    "ESC Exits Editor", "Fastest Anim.", "MIDI to Note", "OBS MouseClick", "MIDI Preset Load", "FULL OpenGL",
    "OpenGL Active", "MouseWheel (MW)", "Latency Compensate", "Waveform Graphic", "Mouse Hide", "Custom Export Path",
    "Glowing Point", "Fast Animation", "Half Glowing", "Auto Optimize", "MW Invert Zoom", "Show Routing",
    "Contrast Labels", "R.Click Knob Menu", "NOTE to Host", "MIDI Out(7/77)", "MW Quick Zoom Edit", "Reveal After Rec"
};

// The shared cell at column 0.10, row 0 offers "Fast Animation" (13); "Fastest Anim." (1) stays hidden.
const KALB_SETTINGS::Cell KALB_SETTINGS::kCells[11] = {
    { 13, 0, 0 }, { 7, 1, 0 }, { 2, 2, 0 }, { 15, 3, 0 }, { 18, 4, 0 },
    { 12, 0, 1 }, { 16, 1, 1 }, { 10, 3, 1 },
    { 14, 0, 2 }, { 4, 2, 2 }, { 19, 3, 2 }
};

void KALB_paint_gear (juce::Graphics& g, juce::Point<float> centre, float r, float distance, float angle,
                      juce::Colour colour, juce::Colour hole)
{
    g.setColour (colour);
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (hole);
    const float inner = 0.68f * r;
    g.fillEllipse (centre.x - inner, centre.y - inner, 2.0f * inner, 2.0f * inner);
    g.setColour (colour);
    constexpr float tenth_pi = 0.31415927f;
    // Stepping by two tenths of pi gives ten teeth, 36 degrees apart.
    for (int k = 0; k < 20; k += 2)
    {
        const float a = (float) k * tenth_pi + angle;
        juce::Path tooth;
        tooth.addQuadrilateral (-12.0f, -10.0f, 12.0f, -10.0f, 20.0f, 10.0f, -20.0f, 10.0f);
        // Rotation and scaling act about the origin, so they must precede the translation. The
        // extra quarter turn points the tooth's narrow edge outwards. With distance = 1.1 r, as
        // both callers use, a tooth spans about 0.98 r to 1.22 r and so just overlaps the ring.
        tooth.applyTransform (juce::AffineTransform::rotation (a + juce::MathConstants<float>::halfPi)
                                  .scaled (0.01171f * r)
                                  .translated (centre.x + distance * std::cos (a), centre.y + distance * std::sin (a)));
        g.fillPath (tooth);
    }
}

// ------------------------------------------------------------------ preferences button

KALB_PREFERENCE_SHOW::KALB_PREFERENCE_SHOW()
{
    last_tick_ms = KALB_gui_now();
    setOpaque (true);
}

KALB_PREFERENCE_SHOW::~KALB_PREFERENCE_SHOW() = default;

void KALB_PREFERENCE_SHOW::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    KALB_post_to_parent (*this, 5167);
    repaint();
    // Resetting the clock keeps the time spent without hover out of the first step; otherwise the
    // gear would jump.
    last_tick_ms = KALB_gui_now();
    startTimer (30);
}

void KALB_PREFERENCE_SHOW::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    stopTimer();
    KALB_post_to_parent (*this, 5130);
}

void KALB_PREFERENCE_SHOW::mouseDown (const juce::MouseEvent&)
{
    const bool was_open = open;
    open = ! open;
    // The click drops the hover colour until the mouse enters again, but the timer runs on, so the
    // gear keeps turning.
    hovered = false;
    KALB_post_to_parent (*this, was_open ? 5091 : 5092);
    repaint();
}

void KALB_PREFERENCE_SHOW::timerCallback()
{
    const auto now = KALB_gui_now();
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    // 2.5 units of pi/10 per second is 45 degrees per second, whatever the real timer interval.
    gear_angle += 2.5f * dt;
    repaint();
}

void KALB_PREFERENCE_SHOW::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    const auto grey = juce::Colour (0xFF808080);
    g.fillAll (open ? grey : juce::Colours::black);
    g.setColour (juce::Colour (0xFF303030));
    // The left, top and bottom edges fall outside the component, so only the right edge shows, as
    // a divider.
    g.drawRect (juce::Rectangle<float> (-1.0f, -1.0f, w + 1.0f, h + 2.0f), 1.0f);
    const juce::Colour c = open ? (hovered ? juce::Colour (0xFFF8F8F8) : juce::Colour (0xFFD3D3D3))
                                : (hovered ? grey : juce::Colour (0xFF555555));
    KALB_paint_gear (g, { w / 2.0f, h / 2.0f }, 0.3f * w, 0.33f * w, gear_angle * 0.31415927f, c,
                     open ? grey : juce::Colours::black);
}

// ------------------------------------------------------------------ settings panel

KALB_SETTINGS::KALB_SETTINGS()
{
    for (int i = 0; i < kToggles; ++i)
    {
        // Mode 1 makes the selector a toggle that draws its first entry as the label; without an
        // entry it would paint nothing. A help index of 0 to 23 yields hover codes 5131 to 5154,
        // inside the range relayed by handleCommandMessage.
        auto toggle = std::make_unique<KALB_SG_SELECTOR> (i, 1);
        toggle->clear_selections();
        toggle->add_selection (juce::translate (kLabels[i]), {});
        toggle->help_index = i;
        addAndMakeVisible (*toggle);
        toggles[(size_t) i] = std::move (toggle);
    }
}

KALB_SETTINGS::~KALB_SETTINGS()
{
    for (auto& toggle : toggles)
        toggle.reset();
}

float KALB_SETTINGS::gear_turn_angle (float turn)
{
    // The square root makes the turn start fast: progress 0.25 already gives 1.10 of the final
    // 2.20 radians. Negative progress is held at 0, since its root would be NaN.
    return std::sqrt (juce::jmax (0.0f, turn)) * 7.0f * 0.31415927f;
}

void KALB_SETTINGS::restart_gear_turn()
{
    gear_turn = 0.0f;
    last_tick_ms = KALB_gui_now();
    startTimer (30);
}

void KALB_SETTINGS::timerCallback()
{
    const auto now = KALB_gui_now();
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    if (gear_turn < 1.0f)
    {
        // The rate drops from 0.5 per second at 0 to 0.02 at 1, so a turn takes about 6.7 seconds.
        // The curve's own limit is 5 / 4.8, a little above 1, so 1 is really reached and the timer
        // stops.
        gear_turn += (5.0f - 4.8f * gear_turn) * dt * 0.1f;
        if (gear_turn >= 1.0f)
        {
            stopTimer();
            gear_turn = 1.0f;
        }
        repaint();
    }
}

void KALB_SETTINGS::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    g.fillAll (juce::Colours::black);
    const auto c = juce::Colour (0xFFC0C0C0).withMultipliedBrightness (0.9f);
    const float r = 0.3f * 2.3f * h;
    KALB_paint_gear (g, { 0.21f * h, 0.95f * h }, r, 0.33f * 2.3f * h, gear_turn_angle (gear_turn), c,
                     juce::Colours::black);
    g.setColour (juce::Colour (0xFF303030));
    g.drawRect (juce::Rectangle<float> (-1.0f, -1.0f, w + 1.0f, h + 1.0f), 1.0f);
}

void KALB_SETTINGS::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    // For a height of 100 the rows start at 1, 30 and 59 and each toggle is 40 high, so
    // neighbouring rows overlap by 11 pixels. There the toggle with the higher index, added later,
    // lies in front and takes the click.
    const int t = KALB_round_half_even (0.01 * h), r = KALB_round_half_even (0.29 * h);
    const double columns[5] = { 0.10, 0.27, 0.44, 0.61, 0.78 };
    const int tw = KALB_round_half_even (0.17 * w), th = KALB_round_half_even (0.4 * h);
    for (auto& toggle : toggles)
    {
        // All toggles are hidden first, so that only those listed in kCells come back.
        toggle->setVisible (false);
        toggle->setEnabled (false);
    }
    for (const auto& cell : kCells)
    {
        auto& toggle = *toggles[(size_t) cell.index];
        toggle.setBounds (KALB_round_half_even (columns[cell.column] * w), cell.row * r + t, tw, th);
        toggle.setVisible (true);
        toggle.setEnabled (true);
    }
}

void KALB_SETTINGS::handleCommandMessage (int code)
{
    // Codes below kToggles are the toggles' own ids. The toggle has already flipped when its
    // message arrives, so send_preference reads the new state.
    if (code >= 0 && code < kToggles)
    {
        if (toggles[(size_t) code] != nullptr)
            send_preference (code);
    }
    else if (code >= 5130 && code <= 5194)
    {
        KALB_post_to_parent (*this, code);
    }
}

void KALB_SETTINGS::post_1005 (int index, bool on, char* text)
{
    ___POST (true, kCommandPreference, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, index, on ? 1 : 0, 0, nullptr,
             text);
}

void KALB_SETTINGS::send_preference (int index)
{
    const bool on = toggles[(size_t) index]->on;
    if (index != 11 || ! on)
    {
        post_1005 (index, on, nullptr);
        return;
    }

    // The folder is asked for without blocking; kCommandPreference leaves when the chooser answers.
    juce::Component::SafePointer<KALB_SETTINGS> self (this);
    KALB_GUI_SERVICES::get().choose_files (
        chooser, juce::translate ("Set export directory"), KALB_get_desktop_folder(), {},
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [self, index, on] (juce::Array<juce::File> results)
        {
            // The panel may be gone by the time the chooser answers.
            if (self == nullptr)
                return;
            char* text = nullptr;
            if (! results.isEmpty())
            {
                const auto path = results[0].getFullPathName();
                // A path the engine could only hold cut would name another folder: none is sent.
                if (path.isNotEmpty() && results[0].isDirectory() && path.getNumBytesAsUTF8() <= 511)
                {
                    // The byte count excludes the terminator, so at most 511 bytes go into the
                    // zero-filled 512 and the text stays terminated. When the dialog is cancelled
                    // or the path is refused, the command still goes out, with a null text.
                    text = new char[512]();
                    std::memcpy (text, path.toRawUTF8(), path.getNumBytesAsUTF8());
                }
            }
            self->post_1005 (index, on, text);
        });
}

/*
 * Shows one port's name above a knob and keeps the port's values in step between this component,
 * the model and the knob. User changes arrive from the knob as command messages and go on to the
 * parent under codes of this port; outside values come in through the three setters, which write
 * the model and repaint only on a change.
 */
#include "gui/shape_editor/KALB_KNOB_SHOW.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

namespace knob_show
{
const char* const port_names[KALB_KNOB_SHOW::kPortCount] = {
    "In", "Up", "Down", "Inertia", "MORPH", "Rate", "Sync", "REC", "Retrig",
    "Resync", "A", "D", "S", "R", "Trig", "Other", "Proc", "Mixer",
};
constexpr int morph_port = 4, mixer_port = 17;
} // namespace knob_show

// The port is added to both base codes, so port 4 posts 5200 and 5238. For ports 0..17 the ranges
// 5196..5213 and 5234..5251 do not overlap, which lets the parent tell port and event from the
// code alone.
KALB_KNOB_SHOW::KALB_KNOB_SHOW (int k)
    : value_id (5196 + k), end_id (5234 + k), port_index (k),
      model (std::make_unique<SG_GUI>()), knob (std::make_unique<KALB_SG_KNOB>())
{
    knob->model = model.get();
    if (k == knob_show::morph_port)
    {
        knob->has_accent = true;
        knob->accent_colour = juce::Colour (0xff52a8f1);
    }
    if (k >= 15 && k <= 17)
        knob->glow = true;
    if (k == knob_show::mixer_port)
    {
        model->arc_mode = 1;
        model->pos_default = 0.5f;
    }
    addAndMakeVisible (*knob);
}

KALB_KNOB_SHOW::~KALB_KNOB_SHOW()
{
    // The knob holds a plain pointer to the model, so it has to go first.
    knob.reset();
    model.reset();
}

juce::String KALB_KNOB_SHOW::get_port_name (int k)
{
    if (k < 0 || k >= kPortCount)
        return {};
    return knob_show::port_names[k];
}

void KALB_KNOB_SHOW::mouseEnter (const juce::MouseEvent&)
{
    is_hover = true;
    KALB_post_to_parent (*this, 5028);
}

void KALB_KNOB_SHOW::mouseExit (const juce::MouseEvent&)
{
    is_hover = false;
}

void KALB_KNOB_SHOW::handleCommandMessage (int code)
{
    if (code == 0)
    {
        // The field is updated before the post, so the parent finds the new value in port_value.
        port_value = model->pos_current_in;
        KALB_post_to_parent (*this, value_id);
    }
    else if (code == 2)
    {
        KALB_post_to_parent (*this, end_id);
    }
}

bool KALB_KNOB_SHOW::set_port_value (float value)
{
    // The user's hand wins over outside writes. A refused value leaves port_value as it was, so
    // sending it again after the gesture still takes effect.
    if (knob->is_pressed || knob->wheel_countdown > 0.0f || value == port_value)
        return false;
    port_value = value;
    model->pos_current_in = value;
    knob->held_value = value;
    knob->repaint();
    repaint();
    return true;
}

bool KALB_KNOB_SHOW::set_port_follow (float value)
{
    if (value == port_follow)
        return false;
    port_follow = value;
    model->pos_follow_out = value;
    knob->repaint();
    repaint();
    return true;
}

bool KALB_KNOB_SHOW::set_port_out (float value)
{
    if (value == port_out)
        return false;
    port_out = value;
    model->pos_current_out = value;
    knob->repaint();
    repaint();
    return true;
}

void KALB_KNOB_SHOW::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    // With H = 100 the side is 82; centring puts its top at 9 and the shift moves it to 28, which
    // leaves the upper strip to the name.
    const int side = juce::roundToInt (0.82 * H);
    auto box = juce::Rectangle<int> (side, side).withCentre (getLocalBounds().getCentre());
    knob->setBounds (box.translated (0, juce::roundToInt (0.19 * H)));
}

void KALB_KNOB_SHOW::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    const int font_height = juce::roundToInt (0.25 * W);
    // The text size follows the width: W = 40 gives 10. A width that rounds to 0 uses 0.1 so the
    // font height stays above zero.
    g.setFont (KALB_font ("Tahoma", "Regular", font_height < 1 ? 0.1f : (float) font_height));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    const int y = port_index == knob_show::morph_port ? juce::roundToInt (0.11 * H) : 0;
    g.drawText (juce::translate (get_port_name (port_index)), 0, y, W, juce::roundToInt (0.3 * H),
                juce::Justification::centred, true);
}

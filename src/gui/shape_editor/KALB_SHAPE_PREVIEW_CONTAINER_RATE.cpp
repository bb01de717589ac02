/*
 * Runs a small number editor built around the value in speed. Arrow commands arrive in
 * handleCommandMessage and typed text in labelTextChanged, and both go through
 * set_CURRENT_SHAPE_SPEED, which limits the value, posts to the parent and refreshes the label. At
 * speed 1 the label's colours are transparent and paint draws a word in its place; above 1 the
 * label shows the number and paintOverChildren may add an x. A 300 ms timer watches whether the
 * label is being edited and switches its colours.
 */
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER_RATE.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/KALB_SG_SELECTOR.h"

#include <cmath>

// speed is declared before label, so its default of 1 is already set when the label's text is made
// from it.
KALB_SHAPE_PREVIEW_CONTAINER_RATE::KALB_SHAPE_PREVIEW_CONTAINER_RATE()
    : label (std::make_unique<juce::Label> ("Shape_Speed_Label", juce::String ((double) speed))),
      left_arrow (std::make_unique<KALB_SG_SELECTOR_ARROW> (0, false)),
      right_arrow (std::make_unique<KALB_SG_SELECTOR_ARROW> (0, true))
{
    label->setFont (KALB_font ("Tahoma", "Bold", 15.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, true, false);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::yellow.withAlpha ((juce::uint8) 0xbf));
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->setColour (juce::Label::outlineColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colours::blue);
    label->addListener (this);
    addAndMakeVisible (*label);
    addAndMakeVisible (*left_arrow);
    addAndMakeVisible (*right_arrow);
    // Posts nothing, as the component has no parent yet. It also replaces the label colours set
    // above: at speed 1 they all turn transparent.
    set_CURRENT_SHAPE_SPEED (1.0f, false);
    editing_colours = false;
    // The timer runs only while the editor is shown (see visibilityChanged and paint).
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::visibilityChanged()
{
    if (isVisible())
        startTimer (300);
    else
        stopTimer();
}

KALB_SHAPE_PREVIEW_CONTAINER_RATE::~KALB_SHAPE_PREVIEW_CONTAINER_RATE()
{
    stopTimer();
    label.reset();
    left_arrow.reset();
    right_arrow.reset();
}

float KALB_SHAPE_PREVIEW_CONTAINER_RATE::read_typed_speed (const juce::String& text)
{
    auto p = text.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (p);
    // Held within float range before the conversion (300 typed digits must not overflow it);
    // not-a-number passes through.
    return (float) juce::jlimit (-1.0e6, 1.0e6, value);
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::set_CURRENT_SHAPE_SPEED (float value, bool notify)
{
    // Not-a-number needs its own test: it fails both comparisons and would otherwise be stored.
    if (std::isnan (value) || value < 1.0f)
        speed = 1.0f;
    else if (value > 1000.0f)
        speed = 1000.0f;
    else
        speed = value;
    repaint();
    if (notify)
        KALB_post_to_parent (*this, 5274);
    // With a notification the label would call labelTextChanged, which would enter this method
    // again and post once more.
    label->setText (juce::String ((double) speed), juce::dontSendNotification);
    apply_label_colours (false);
    label->setVisible (true);
}

// Editing wins over the speed. Outside editing, a speed of 1 makes all six colours transparent, so
// that the word drawn by paint shows through the label.
void KALB_SHAPE_PREVIEW_CONTAINER_RATE::apply_label_colours (bool editing)
{
    namespace C = juce::Colours;
    const bool above = speed > 1.0f;
    const auto pick = [&] (juce::Colour when_above, juce::Colour when_editing)
    { return editing ? when_editing : (above ? when_above : C::transparentBlack); };
    label->setColour (juce::Label::backgroundColourId, pick (C::yellow.withAlpha ((juce::uint8) 0xbf), C::black));
    label->setColour (juce::Label::textColourId, pick (C::black, C::black));
    label->setColour (juce::Label::outlineColourId, pick (C::black, C::black));
    label->setColour (juce::TextEditor::textColourId, pick (C::black, C::white));
    label->setColour (juce::TextEditor::backgroundColourId, pick (C::black, C::black));
    label->setColour (juce::TextEditor::highlightColourId, pick (C::blue, C::white));
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::handleCommandMessage (int code)
{
    // The limits are left to the setter: one down from 1.5 asks for 0.5 and gives 1.
    if (code == 5105)
        set_CURRENT_SHAPE_SPEED (speed - 1.0f, true);
    else if (code == 5106)
        set_CURRENT_SHAPE_SPEED (speed + 1.0f, true);
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::labelTextChanged (juce::Label* changed)
{
    if (changed != label.get())
        return;
    set_CURRENT_SHAPE_SPEED (read_typed_speed (label->getText()), true);
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::timerCallback()
{
    // Hiding a parent does not call visibilityChanged here, so the timer stops itself; paint
    // starts it again when the editor is next drawn.
    if (! isEnabled() || ! isShowing())
    {
        stopTimer();
        return;
    }
    if (label->isBeingEdited())
    {
        if (! editing_colours)
        {
            editing_colours = true;
            apply_label_colours (true);
        }
    }
    else
    {
        editing_colours = false;
    }
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    if (! isTimerRunning())
        startTimer (300);
    if (speed > 1.0f || label->isBeingEdited())
        return;
    const int t = h / 7;
    const int H = juce::jmax (h - 2 * t, 0);
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.9f * (float) H)));
    const auto text = juce::translate ("RATE");
    g.setColour (juce::Colours::black);
    // Four black copies, one pixel off along the diagonals, form an outline under the grey text
    // drawn last.
    for (auto offset : { juce::Point<int> (-1, t - 1), juce::Point<int> (1, t - 1), juce::Point<int> (1, t + 1),
                         juce::Point<int> (-1, t + 1) })
        g.drawText (text, offset.x, offset.y, w, H, juce::Justification::centredTop, true);
    g.setColour (juce::Colours::lightgrey);
    g.drawText (text, 0, t, w, H, juce::Justification::centredTop, true);
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::paintOverChildren (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1 || label->isBeingEdited())
        return;
    // The x belongs to whole speeds from 2 to 99; 2.5 or 100 shows the number alone. Two digits
    // take more room, so the x moves left: in a label 20 high it starts at 6 px for one digit and
    // at 5 px for two.
    if (! (speed > 1.0f && speed < 100.0f && speed == std::floor (speed)))
        return;
    const auto b = label->getBounds();
    const int k = speed < 10.0f ? 33 : 26;
    g.setColour (juce::Colours::black);
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.9f * (float) b.getHeight())));
    g.drawText (juce::translate ("x"), b.getX() + k * b.getHeight() / 100, b.getY(), b.getWidth(), b.getHeight(),
                juce::Justification::centredLeft, true);
}

void KALB_SHAPE_PREVIEW_CONTAINER_RATE::resized()
{
    const double w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    const auto r = [] (double v) { return juce::roundToInt (v); };
    // The fractions leave a gap before the right arrow: at w = 150 the left arrow takes 0..28, the
    // label 28..117 and the right arrow 122..150.
    label->setBounds (r (0.1867 * w), 0, r (0.5933 * w), r (h));
    left_arrow->setBounds (0, 0, r (0.1867 * w), r (h));
    right_arrow->setBounds (r (0.8133 * w), 0, r (0.1867 * w), r (h));
    const int q = r (0.93 * h);
    label->setFont (KALB_font ("Tahoma", "Regular", q < 1 ? 0.1f : (float) juce::jmin (q, 10000)));
}

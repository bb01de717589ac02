/*
 * Implements one selector component with three behaviours chosen by its mode: 0 is a list with two
 * arrows and a popup menu, 1 is a toggle, and 3 is a preset bar with arrows, dice and a name
 * entry. The small arrow and dice components hold no selection; they post codes to the selector,
 * whose handleCommandMessage turns them into steps or relays them. The selector updates its own
 * state first and then posts its command id to its parent, which can read the new value. Menus
 * answer asynchronously, and painting derives the shown text from the entries, the current index
 * and the override names.
 */
#include "gui/KALB_SG_SELECTOR.h"

#include "gui/CustomPopupMenu.h"
#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

// ---------------------------------------------------------------------------------------------
// Arrows and dice

KALB_SG_SELECTOR_ARROW::KALB_SG_SELECTOR_ARROW (int k, bool right) : points_right (right), kind (k)
{
    setOpaque (false);
}

KALB_SG_SELECTOR_ARROW::~KALB_SG_SELECTOR_ARROW() = default;

void KALB_SG_SELECTOR_ARROW::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    // Only the dice announces itself, yet leaving either kind posts 5130. A selector in mode 3
    // relays both codes, while one in mode 0 drops them.
    if (kind == 1)
        KALB_post_to_parent (*this, 5158);
    repaint();
}

void KALB_SG_SELECTOR_ARROW::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    KALB_post_to_parent (*this, 5130);
    repaint();
}

void KALB_SG_SELECTOR_ARROW::mouseDown (const juce::MouseEvent& e)
{
    if (kind == 0)
        KALB_post_to_parent (*this, points_right ? 5106 : 5105);
    else
        KALB_post_to_parent (*this, e.mods.isRightButtonDown() ? 5110 : 5109);
    pressed = true;
    repaint();
}

void KALB_SG_SELECTOR_ARROW::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void KALB_SG_SELECTOR_ARROW::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w < 1.0f || h < 1.0f)
        return;
    // Corners are rounded to whole pixels. For 20 by 20 the left arrow is (16, 4), (16, 16), (4,
    // 10), and the right one mirrors it. Both are built, and paint picks one.
    const auto pt = [] (float x, float y) { return juce::Point<float> ((float) juce::roundToInt (x), (float) juce::roundToInt (y)); };
    left_path.clear();
    left_path.addTriangle (pt (0.8f * w, 0.2f * h), pt (0.8f * w, 0.8f * h), pt (0.2f * w, 0.5f * h));
    right_path.clear();
    right_path.addTriangle (pt (0.2f * w, 0.2f * h), pt (0.2f * w, 0.8f * h), pt (0.8f * w, 0.5f * h));
}

void KALB_SG_SELECTOR_ARROW::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w < 1.0f || h < 1.0f)
        return;
    if (kind == 0)
    {
        const auto base = juce::Colours::lightgrey.darker (0.5f);
        auto fill = pressed ? juce::Colours::white : base;
        // Hover wins over pressed for the fill, so a press under the mouse shows only in the
        // outline, which falls back to the darker base colour.
        if (hover)
            fill = juce::Colours::lightgrey;
        const auto& path = points_right ? right_path : left_path;
        g.setColour (fill);
        g.fillPath (path);
        g.setColour (hover && ! pressed ? juce::Colours::white.withAlpha ((juce::uint8) 0x80) : base);
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }
    const float r = 0.15f * h;
    // The margin doubles as the corner radius, and the limits at 0 keep a very narrow component
    // from giving a negative size. At a height of 40 the margin and each pip measure 6 pixels, and
    // the outer pips sit 6.8 off centre on both axes.
    const juce::Rectangle<float> body (r, r, juce::jmax (0.0f, w - 2.0f * r), juce::jmax (0.0f, h - 2.0f * r));
    g.setColour (pressed ? juce::Colours::white : (hover ? juce::Colours::lightgrey : juce::Colours::grey));
    g.fillRoundedRectangle (body, r);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xB2));
    const float d = 0.15f * h, o = 0.17f * h;
    const auto c = body.getCentre();
    for (const auto offset : { juce::Point<float> (0, 0), juce::Point<float> (-o, -o), juce::Point<float> (o, -o),
                               juce::Point<float> (-o, o), juce::Point<float> (o, o) })
        g.fillEllipse (c.x + offset.x - 0.5f * d, c.y + offset.y - 0.5f * d, d, d);
}

// ---------------------------------------------------------------------------------------------
// Selector: construction, layout, mouse, timer and messages

KALB_SG_SELECTOR::KALB_SG_SELECTOR (int id, int m) : command_id (id), mode (m)
{
    setOpaque (false);
    // nextInt excludes its bound, so the entries run from 0 to 9999 and may repeat.
    for (auto& n : random_table)
        n = random.nextInt (10000);
    // Modes without arrows leave these pointers null, which is why resized returns early for them.
    if (mode == 0 || mode == 3)
    {
        left_arrow = std::make_unique<KALB_SG_SELECTOR_ARROW> (0, false);
        right_arrow = std::make_unique<KALB_SG_SELECTOR_ARROW> (0, true);
        addAndMakeVisible (*left_arrow);
        addAndMakeVisible (*right_arrow);
    }
    if (mode == 3)
    {
        dice_button = std::make_unique<KALB_SG_SELECTOR_ARROW> (1, false);
        addAndMakeVisible (*dice_button);
        name_label = std::make_unique<mylabel> ("saveasfile", juce::String());
        name_label->setFont (KALB_font ("Verdana", "Regular", 15.0f));
        name_label->setJustificationType (juce::Justification::centred);
        // Editing starts on a double click, not a single one, and losing the focus discards what
        // was typed.
        name_label->setEditable (false, true, true);
        name_label->setColour (juce::Label::backgroundColourId, juce::Colours::black);
        name_label->setColour (juce::Label::textColourId, juce::Colours::black);
        name_label->setColour (juce::Label::outlineColourId, juce::Colours::black);
        name_label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        name_label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
        // Typed text shows white on the black editor: black on black could not be read.
        name_label->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        name_label->setColour (juce::TextEditor::highlightColourId, juce::Colours::blue);
        name_label->addListener (this);
        // The 40 ms timer watches the name entry: it runs while the label is shown.
        addChildComponent (*name_label);
    }
}

KALB_SG_SELECTOR::~KALB_SG_SELECTOR()
{
    // The label is a member and outlives this destructor's body, so it is detached before the
    // listener part of this object goes away.
    if (name_label != nullptr)
        name_label->removeListener (this);
}

void KALB_SG_SELECTOR::add_selection (const juce::String& text, const juce::String& suffix)
{
    entries.add (text + suffix);
}

void KALB_SG_SELECTOR::clear_selections()
{
    // The current index is left as it was; the paint methods clamp it against the new entries.
    entries.clear();
}

void KALB_SG_SELECTOR::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1 || (mode != 0 && mode != 3))
        return;
    // Integer arithmetic throughout: for a height of 63 the margin m is 10 and the arrow side s is
    // 43, and in mode 0 the right arrow ends 10 pixels before the right edge.
    const int m = 10 * h / 63;
    const int s = juce::jmax (0, h - 2 * m);
    if (mode == 0)
    {
        left_arrow->setBounds (m, m, s, s);
        right_arrow->setBounds (w - h + m, m, s, s);
        return;
    }
    // In mode 3 dice and arrows stand together at the left. For a height of 63 the dice spans 12
    // to 51, the left arrow 53 to 96 and the right one 91 to 134. The arrow bounds overlap by 5
    // pixels, but the drawn triangles stay apart. The name label, added last, covers them all
    // while it is shown.
    left_arrow->setBounds (s + m, m, s, s);
    right_arrow->setBounds (39 * h / 30 + m, m, s, s);
    const int d = h / 5;
    dice_button->setBounds (d, d, juce::jmax (0, h - 2 * d), juce::jmax (0, h - 2 * d));
    name_label->setBounds (2, 2, w - 4, h - 4);
}

void KALB_SG_SELECTOR::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    // A negative help index switches the hover messages off.
    if (help_index >= 0)
        KALB_post_to_parent (*this, 5131 + help_index);
    repaint();
}

void KALB_SG_SELECTOR::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    if (help_index >= 0)
        KALB_post_to_parent (*this, 5130);
    repaint();
}

void KALB_SG_SELECTOR::mouseDown (const juce::MouseEvent& e)
{
    if (mode == 1)
    {
        // The flip must come before the post, because the parent reads `on` when it handles the
        // message.
        on = ! on;
        repaint();
        KALB_post_to_parent (*this, command_id);
        return;
    }
    if (mode == 0)
    {
        if (entries.isEmpty())
            return;
        CustomPopupMenu menu;
        // Ids start at 1 because a JUCE menu reports 0 when it is dismissed; the callback takes
        // the 1 off again.
        for (int i = 0; i < entries.size(); ++i)
            menu.addItem (i + 1, entries[i], true, i == current_index);
        juce::Component::SafePointer<KALB_SG_SELECTOR> self (this);
        KALB_GUI_SERVICES::get().show_menu (menu, nullptr, 0, [self] (int n)
        {
            // The selector may have been deleted, or its entries replaced by a shorter list, while
            // the menu was open, so both are checked at the time of the answer. Choosing the
            // current entry again still posts the command.
            if (self == nullptr || n <= 0 || n > self->entries.size())
                return;
            self->current_index = n - 1;
            KALB_post_to_parent (*self, self->command_id);
            self->repaint();
        });
        return;
    }
    // Clicks on the left quarter, around the dice and arrows, do not open the menu. An empty list
    // asks the parent with 5124 instead.
    if (mode == 3 && e.x > getWidth() / 4)
    {
        if (entries.isEmpty())
            KALB_post_to_parent (*this, 5124);
        else
            show_preset_menu();
    }
}

void KALB_SG_SELECTOR::timerCallback()
{
    // Escape or a click elsewhere closed the editor: the label goes with it.
    if (name_label != nullptr && name_label->isVisible() && ! name_label->isBeingEdited())
    {
        name_label->setVisible (false);
        repaint();
    }
    // This test follows the hiding above, so the timer stops in the same tick. A label that is
    // visible but not yet being edited at a tick would be hidden, so editing has to begin before
    // the timer's next call.
    if (name_label == nullptr || ! name_label->isVisible())
        stopTimer();
}

void KALB_SG_SELECTOR::handleCommandMessage (int code)
{
    if (mode == 0)
    {
        // The steps stop at both ends without wrapping. From -1 (INIT) a forward step reaches
        // entry 0, but stepping back from 0 does nothing, so the arrows cannot return to INIT.
        if (code == 5105 && current_index >= 1)
            --current_index, KALB_post_to_parent (*this, command_id), repaint();
        else if (code == 5106 && current_index < entries.size() - 1)
            ++current_index, KALB_post_to_parent (*this, command_id), repaint();
        return;
    }
    if (mode != 3)
        return;
    if (code == 5105 || code == 5106)
        step_in_section (code == 5106);
    else if (code == 5107)
    {
        // Setting the flag first stops paintOverChildren from drawing the entry hint once a name
        // has been given.
        name_entered = true;
        auto text = name_label != nullptr ? name_label->returned_text : juce::String();
        User_entered_Text (text);
    }
    else if (code == 5109 || code == 5110)
        dice_step (code == 5109);
    else if ((code >= 5111 && code <= 5114) || (code >= 5130 && code <= 5194))
        KALB_post_to_parent (*this, code);
}

// ---------------------------------------------------------------------------------------------
// Painting

void KALB_SG_SELECTOR::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    if (mode == 1)
        paint_toggle (g);
    else if (mode == 0)
        paint_list (g);
    else if (mode == 3)
        paint_preset (g);
}

void KALB_SG_SELECTOR::paint_list (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.fillAll (juce::Colours::black);
    if (! entries.isEmpty())
    {
        juce::String text;
        if (current_index == -1)
            text = modified ? "* INIT *" : "INIT";
        else
        {
            // Painting stores the clamped index back: with 5 entries, 9 becomes 4 and anything
            // below -1 becomes 0. The value -1 is handled before this, as the clamp would turn
            // INIT into the first entry.
            current_index = juce::jlimit (0, entries.size() - 1, current_index);
            text = modified ? "* " + entries[current_index] + " *" : entries[current_index];
        }
        g.setColour (juce::Colours::white.darker (0.1f));
        g.setFont (KALB_font ("Verdana", "Regular", juce::jmax (8.0f, 0.61f * h)));
        g.drawText (text, getLocalBounds(), juce::Justification::centred);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

void KALB_SG_SELECTOR::paint_toggle (juce::Graphics& g)
{
    if (entries.isEmpty())
        return;
    const float h = (float) getHeight();
    // Box and text positions land on whole pixels. For a height of 40 the box is 16 square at y =
    // 12, and the text starts at x = 22 in a font 22.8 high.
    const auto n = [] (double x) { return (float) KALB_round_half_even (x); };
    const float side = n (0.4 * h);
    const juce::Rectangle<float> box (0.0f, n (0.3 * h), side, side);
    if (on)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (box);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
        g.drawRect (box, 1.0f);
    }
    // Hover overrides both states, so a label that is on gets slightly dimmer under the mouse and
    // one that is off gets brighter.
    const juce::uint8 alpha = hover ? 0xCC : (on ? 0xF2 : 0x8C);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (KALB_font ("Verdana", "Regular", 0.6f * n (0.95 * h)));
    const float x = n (0.55 * h);
    g.drawFittedText (entries[0], juce::Rectangle<float> (x, 0.0f, juce::jmax (0.0f, (float) getWidth() - x), n (0.95 * h)).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.5f);
}

namespace kalb_selector_paint
{
/// A preset's bare name: no folder, no tag.
juce::String bare_name_of (const juce::String& entry)
{
    auto name = entry;
    // The tag is cut before the folder, so a slash inside the brackets does no harm: "Bass/Deep
    // (A/B)" becomes "Bass/Deep " and then "Deep ", with its trailing space. Without a slash the
    // search gives -1, and the whole name is kept.
    const int open = name.lastIndexOfChar ('(');
    if (open >= 0)
        name = name.substring (0, open);
    return name.substring (name.lastIndexOfChar ('/') + 1);
}
} // namespace kalb_selector_paint

void KALB_SG_SELECTOR::paint_preset (juce::Graphics& g)
{
    const int w = getWidth();
    const float h = (float) getHeight();
    g.fillAll (juce::Colour (0xFF0A0C0E));
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0xF0), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 0.5f * h, false));
    g.fillAll();

    juce::String name;
    bool midi_mapped = false;
    // The sources are tried in this order: the given name when there are no entries, then a name
    // outside the list, then INIT, then the indexed entry. Only the second and fourth update
    // shown_name.
    if (entries.isEmpty())
    {
        name = displayed_name;
        midi_mapped = name.startsWith ("=");
    }
    else if (unlisted_name.isNotEmpty())
    {
        name = unlisted_name.fromLastOccurrenceOf ("/", false, false);
        shown_name = name;
        midi_mapped = name.startsWith ("=");
    }
    else if (current_index == -1)
        name = "INIT";
    else
    {
        int index = current_index;
        // Indices from 10001 up fold back into 1 to 10000: 10001 gives 1 and 20005 gives 5. Unlike
        // paint_list, this works on a copy, so current_index keeps its large value.
        if (index >= 10001)
            index = ((index - 1) % 10000) + 1;
        index = juce::jlimit (0, entries.size() - 1, index);
        name = kalb_selector_paint::bare_name_of (entries[index]);
        shown_name = name;
        midi_mapped = name.startsWith ("=");
    }
    const auto text = modified ? "* " + name + " *" : name;

    // A preset mapped to a MIDI note or program shows orange.
    g.setColour (midi_mapped ? juce::Colours::orange.brighter (0.5f) : juce::Colours::white.darker (0.25f));
    float height = 0.6f * h;
    // Text of 22 characters keeps the full height; 42 characters get half of it. The markers of a
    // modified preset add 4 characters, so such a name starts to shrink at 19.
    if (text.length() >= 23)
        height *= 21.0f / (float) text.length();
    // The typeface is kept after the first successful lookup; while it is null, each paint tries
    // again and uses Verdana meanwhile.
    if (ui_typeface == nullptr)
        ui_typeface = KALB_get_typeface (KALB_FONT_FACE::ui);
    if (ui_typeface != nullptr)
        g.setFont (juce::Font (ui_typeface).withHeight (juce::jlimit (0.1f, 10000.0f, height)));
    else
        g.setFont (KALB_font ("Verdana", "Regular", juce::jlimit (0.1f, 10000.0f, 0.88f * height)));
    g.drawText (text, juce::Rectangle<int> (w / 5, 0, w - w / 5, getHeight()), juce::Justification::centred);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

void KALB_SG_SELECTOR::paintOverChildren (juce::Graphics& g)
{
    // The hint is drawn here because the label's opaque background would cover anything drawn in
    // paint.
    if (mode != 3 || name_label == nullptr || ! name_label->isBeingEdited() || name_entered)
        return;
    const auto bounds = name_label->getBounds();
    const auto font = KALB_font ("Impact", "Regular", juce::jlimit (0.1f, 10000.0f, 0.61f * (float) bounds.getHeight()));
    const juce::String hint ("ENTER PRESET NAME");
    const auto box = bounds.translated (4, 0).withWidth (juce::jmax (0, bounds.getWidth() - 8));
    // The hint stands right of the typed name; a name that reaches it would be written over, so
    // the hint gives way to it.
    if (auto* editor = name_label->getCurrentTextEditor())
    {
        const auto typed = editor->getTextBounds ({ 0, editor->getTotalNumChars() }).getBounds();
        // Text bounds are relative to the editor, so the offsets of editor and label are added to
        // compare in this component's coordinates. With the box ending at 194, a hint 90 wide and
        // a font 20 high, the hint starts at 104 and disappears once the typed text passes 98.
        const float typed_right = (float) (bounds.getX() + editor->getX() + typed.getRight());
        const float hint_left = (float) box.getRight() - font.getStringWidthFloat (hint);
        if (! typed.isEmpty() && typed_right + 0.3f * font.getHeight() > hint_left)
            return;
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.setFont (font);
    g.drawFittedText (hint, box, juce::Justification::centredRight, 4, 0.0f);
}

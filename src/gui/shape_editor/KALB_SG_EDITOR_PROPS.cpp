/*
 * Builds and runs the tool panel of the shape editor: a header with the generator's name, ten rows
 * of buttons and a help strip. Binding a generator goes through update_SG_Current(), which
 * rebuilds the thumbnails, copies the stored tool, grid and morph settings into the buttons and
 * then lays the panel out. User input leaves by two routes, as codes posted to the parent and as
 * engine records addressed by SG_address. A timer follows the modifier keys and sleeps while the
 * panel is hidden or disabled. Several children are kept up to date although
 * update_visible_elements() hides them.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/KALB_LEVEL_COLOR.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "gui/shape_editor/ShapeEditorPanelInput.h"
#include "modulation/SG.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sg_editor_props
{
/// A layout cell: what it holds (button number, or 31 / 32 for the attack / decay knob), its row
/// 1..10 and its column fractions.
struct Cell
{
    int item;
    // Rows count from 1, so Measures::cell() subtracts 1 before it turns the row into a height.
    int row;
    float f1, f2;
};

// Both numbers lie above the largest button number in kCells, 30, so resized() has to test for
// them before it uses the item as an index into tool_buttons.
constexpr int kAttackCell = 31, kDecayCell = 32;

// Apart from the two knob cells, each item is an index into tool_buttons and must stay below
// kButtonCount. Button 10 has no cell here; resized() puts it on the cell of button 20.
constexpr Cell kCells[] = {
    { 29, 1, 0.0f, 0.375f }, { 6, 1, 0.375f, 0.625f }, { 30, 1, 0.625f, 1.0f },
    { 7, 2, 0.0f, 0.375f },  { 8, 2, 0.375f, 0.625f }, { 9, 2, 0.625f, 1.0f },
    { 3, 3, 0.0f, 0.25f },   { 0, 3, 0.25f, 0.75f },   { 1, 3, 0.75f, 1.0f },
    { 4, 4, 0.0f, 0.25f },   { 5, 4, 0.25f, 0.75f },   { 2, 4, 0.75f, 1.0f },
    { kAttackCell, 5, 0.0f, 0.2f }, { kDecayCell, 5, 0.2f, 0.4f },
    { 15, 6, 0.0f, 0.25f }, { 16, 6, 0.25f, 0.5f }, { 23, 6, 0.5f, 0.75f }, { 14, 6, 0.75f, 1.0f },
    { 17, 7, 0.0f, 0.25f }, { 18, 7, 0.25f, 0.5f }, { 24, 7, 0.5f, 0.75f }, { 13, 7, 0.75f, 1.0f },
    { 21, 8, 0.0f, 0.25f }, { 22, 8, 0.25f, 0.5f }, { 19, 8, 0.5f, 0.75f }, { 12, 8, 0.75f, 1.0f },
    { 25, 9, 0.0f, 0.25f }, { 26, 9, 0.25f, 0.5f }, { 20, 9, 0.5f, 0.75f }, { 11, 9, 0.75f, 1.0f },
    { 27, 10, 0.0f, 0.5f }, { 28, 10, 0.5f, 1.0f },
};

/// The panel's measures at a size (w, h) with n shapes.
struct Measures
{
    // Pixel sizes: header height, top of the control rows, height of the ten rows together, and
    // width of the strip column on the right.
    int hdr = 0, c = 0, V = 0, s = 0;
    // Left margin of the rows and the width their column fractions are spread over.
    double L = 0.0, X = 0.0;

    // With w = 400, h = 1000 and n = 3: hdr = 70, c = 150, V = 850, s = 930 / 10 * 1.5 cut to 139,
    // L = 7.83 and X = 248.47. The right margin is therefore 0.6 L.
    Measures (int w, int h, int n)
    {
        hdr = 7 * h / 100;
        c = 15 * h / 100;
        V = h - c;
        // The floor of 10 avoids a division by zero for an empty generator and keeps the strip
        // width the same from 0 to 10 shapes.
        const int m = std::max (n, 10);
        s = (int) ((double) (h - hdr) / (double) m * 1.5);
        L = 0.03 * (double) (w - s);
        X = (double) (w - s) - 1.6 * L;
    }
    // X turns negative when the strip is wider than the panel, and V shrinks with the height;
    // callers must ask here before they use cell().
    bool has_rows() const { return V > 39 && X >= 10.0; }
    double x_at (double f) const { return L + f * X; }
    double y_at (double g) const { return (double) c + g * (double) V; }

    // Insets the cell by a small gap taken from the row height. With the sizes worked out at the
    // constructor, button 0 (row 3, 0.25 to 0.75) gets r = 85, dx = 1.275 and dy = 1.53, which
    // gives x 71, y 322, width 122 and height 82.
    juce::Rectangle<int> cell (const Cell& k) const
    {
        const double r = 0.1 * (double) V;
        const double dx = 0.015 * r, dy = 1.2 * dx;
        const double x1 = x_at (k.f1), x2 = x_at (k.f2);
        const double y1 = y_at ((double) (k.row - 1) / 10.0);
        return { juce::roundToInt (x1 + dx), juce::roundToInt (y1 + dy), juce::roundToInt (std::max (0.0, x2 - x1 - 2.0 * dx)),
                 juce::roundToInt (std::max (0.0, r - 2.0 * dy)) };
    }
};

/// The shape count the panel shows: at most ten.
int shown_shape_count (const SG* sg)
{
    return sg != nullptr ? std::min ((int) sg->SG_LFO_SHAPE.size(), SG::kMaxShapes) : 0;
}

/// The generator's name as text: up to the first NUL within the field, read as UTF-8 when it is
/// valid UTF-8 and byte by byte otherwise.
juce::String name_of (const SG* sg)
{
    if (sg == nullptr || sg->data == nullptr)
        return {};
    const char* raw = sg->data->SG_NAME;
    // The length is bounded by the field size, so a name that fills the field without a NUL is not
    // read past its end.
    const size_t len = strnlen (raw, sizeof (sg->data->SG_NAME));
    if (juce::CharPointer_UTF8::isValidString (raw, (int) len))
        return juce::String::fromUTF8 (raw, (int) len);
    juce::String latin;
    // The step through unsigned char keeps bytes above 127 positive: 0xE9 becomes U+00E9 instead
    // of a negative value widened to a wrong character.
    for (size_t i = 0; i < len; ++i)
        latin += (juce::juce_wchar) (unsigned char) raw[i];
    return latin;
}

/// The MORPH port's shape-select value as the knob shows it: 0..1, NaN as 0.
float shape_select_of (const SG* sg)
{
    if (sg == nullptr || sg->data == nullptr)
        return 0.0f;
    const float v = sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH];
    // A comparison with NaN is false, so NaN takes the 0 branch; std::min (v, 1.0f) alone would
    // hand it back unchanged.
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}
} // namespace sg_editor_props

// Creates the children first and binds last, because update_SG_Current() uses the tabs, buttons,
// selector and knobs without null checks.
KALB_SG_EDITOR_PROPS::KALB_SG_EDITOR_PROPS (const int address[4], SG* sg, fast_Bezier* table)
    : SG_Current (sg), bezier (table)
{
    for (int i = 0; i < 4; ++i)
        SG_address[i] = address != nullptr ? address[i] : 0;
    // An opaque component must cover its whole area itself, which the black fill in paint() does.
    setOpaque (true);

    value_label = std::make_unique<KALB_SG_EDITOR_PROPS_LABEL>();
    addAndMakeVisible (*value_label);
    close_button = std::make_unique<KALB_SG_EDITOR_CLOSE>();
    addAndMakeVisible (*close_button);

    kind_selector = std::make_unique<KALB_SG_SELECTOR> (5269, 0);
    // SG_MODE is used as an index into these entries, so their order matters: mode 1 shows "LFO".
    // A mode outside the list is limited to the nearest end.
    for (const char* kind : { "FLW", "LFO", "SEQ", "ENV", "WAV", "OUT", "MET" })
        kind_selector->add_selection (kind, {});
    if (sg != nullptr && sg->data != nullptr)
        kind_selector->current_index = juce::jlimit (0, kind_selector->entries.size() - 1, (int) sg->data->SG_MODE);
    addAndMakeVisible (*kind_selector);

    for (int b = 0; b < kButtonCount; ++b)
    {
        tool_buttons[b] = std::make_unique<KALB_SG_EDITOR_BUTTON> (b);
        addAndMakeVisible (*tool_buttons[b]);
    }
    thumb_strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    addAndMakeVisible (*thumb_strip);
    add_button = std::make_unique<KALB_FX_LOAD> (0, 0);
    add_button->armed = true;
    addAndMakeVisible (*add_button);
    help_panel = std::make_unique<KALB_HELP>();
    help_panel->embedded = true;
    addAndMakeVisible (*help_panel);
    for (int k = 0; k < kPortCount; ++k)
    {
        port_tabs[k] = std::make_unique<KALB_KNOB_SHOW> (k);
        addAndMakeVisible (*port_tabs[k]);
    }

    // The two models start from the pencil pattern's widths, attack from the rise and decay from
    // the fall, so knobs and pattern agree before the first edit. Each knob holds only a raw
    // pointer to its model.
    attack_model = std::make_unique<SG_GUI>();
    attack_model->pos_current_in = attack_model->pos_current_out = pencil_data.rise_width;
    attack_model->pos_default = pencil_data.rise_width;
    decay_model = std::make_unique<SG_GUI>();
    decay_model->pos_current_in = decay_model->pos_current_out = pencil_data.fall_width;
    decay_model->pos_default = pencil_data.fall_width;
    attack_knob = std::make_unique<KALB_SG_KNOB>();
    attack_knob->model = attack_model.get();
    attack_knob->held_value = attack_model->pos_current_in;
    addAndMakeVisible (*attack_knob);
    decay_knob = std::make_unique<KALB_SG_KNOB>();
    decay_knob->model = decay_model.get();
    decay_knob->held_value = decay_model->pos_current_in;
    addAndMakeVisible (*decay_knob);

    update_SG_Current (sg);
    startTimer (kPropsTickMs);
}

KALB_SG_EDITOR_PROPS::~KALB_SG_EDITOR_PROPS()
{
    // The timer stops before any child goes, since a tick uses the tool buttons.
    stopTimer();
    destroy_strip();
    close_button.reset();
    add_button.reset();
    value_label.reset();
    help_panel.reset();
    for (auto& b : tool_buttons)
        b.reset();
    for (auto& t : port_tabs)
        t.reset();
    // The knobs point at their models: they go first.
    attack_knob.reset();
    decay_knob.reset();
    attack_model.reset();
    decay_model.reset();
    kind_selector.reset();
}

// ---- binding

void KALB_SG_EDITOR_PROPS::destroy_strip()
{
    // The panel owns the thumbnails and the strip is handed raw pointers. So they are detached and
    // the strip's items cleared while the thumbnails still live, then the strip goes, and the
    // thumbnails last. Afterwards thumb_strip is null until build_strip() runs.
    if (thumb_strip != nullptr)
    {
        for (auto& t : thumbnails)
            if (t != nullptr)
                thumb_strip->removeChildComponent (t.get());
        thumb_strip->items.clear();
    }
    thumb_strip.reset();
    for (auto& t : thumbnails)
        t.reset();
}

// Leaves an empty strip that is visible and has no bounds; the caller fills it, hides it through
// update_visible_elements() and places it through resized().
void KALB_SG_EDITOR_PROPS::build_strip()
{
    thumb_strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    addAndMakeVisible (*thumb_strip);
}

// Rebinds the panel to sg, which may be null or lack data: the strip is then empty and SG_address
// keeps the earlier ids. The pointer is stored and passed on to the thumbnails, so the generator
// must stay alive until the next bind.
void KALB_SG_EDITOR_PROPS::update_SG_Current (SG* sg)
{
    using namespace sg_editor_props;
    // 1, 2: the value display ends; the port tabs learn which ports are wired.
    show_value = false;
    const bool bound = sg != nullptr && sg->data != nullptr;
    for (int k = 0; k < kPortCount; ++k)
    {
        // A port entry of -1 counts as not wired. Tabs are laid out and painted again only when
        // that state changes.
        const bool wired = bound && sg->data->SGC_P[k] != -1;
        if (port_tabs[k]->wired != wired)
        {
            port_tabs[k]->wired = wired;
            port_tabs[k]->resized();
            port_tabs[k]->repaint();
        }
    }

    // 3: what the old thumbnails showed, then the strip goes with them.
    float flashes[kSlotCount] = {};
    // Flash and cross states are saved by slot number, not by shape, so after a reorder they stay
    // with the position. States of slots beyond the new shape count are dropped.
    bool crosses[kSlotCount] = {};
    for (int i = 0; i < kSlotCount; ++i)
        if (auto* t = thumbnails[i].get())
        {
            flashes[i] = t->flash_level;
            crosses[i] = t->close_button != nullptr && t->close_button->isVisible();
        }
    destroy_strip();

    // 4, 5, 6
    SG_Current = sg;
    if (bound)
    {
        const auto& d = *sg->data;
        // post_engine() addresses its records with these ids, so they have to follow the generator
        // that is bound now.
        SG_address[0] = d.ID_RK, SG_address[1] = d.ID_LV, SG_address[2] = d.ID_FX, SG_address[3] = d.ID_SG;
    }
    build_strip();
    if (bound && kind_selector->entries.size() > 0)
        kind_selector->current_index = juce::jlimit (0, kind_selector->entries.size() - 1, (int) sg->data->SG_MODE);

    // 7: one thumbnail per shape, the first ten only.
    const int n = shown_shape_count (bound ? sg : nullptr);
    // The count is at most SG::kMaxShapes, which must not exceed the size of the thumbnails array.
    // Slots from n up stay null, hence the null checks elsewhere.
    for (int i = 0; i < n; ++i)
    {
        thumbnails[i] = std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER> (sg, SG_address[0], SG_address[1], SG_address[2],
                                                                       SG_address[3], i, bezier);
        auto* t = thumbnails[i].get();
        thumb_strip->COMP_ADD (t, 0.0f, i);
        t->update_SG_Current (sg, true);
        if (t->close_button != nullptr)
            t->close_button->setVisible (crosses[i]);
        // Switching the rates on is applied regardless; switching them off is skipped while a rate
        // label is being edited.
        const bool editing = t->rate_editor != nullptr && t->rate_editor->label != nullptr
                          && t->rate_editor->label->isBeingEdited();
        if (t->rate_shown != show_points && (show_points || ! editing))
            t->set_rate_shown (show_points);
    }

    // 8
    thumb_strip->refresh_comp_sizes();
    clicked_tool = 0;
    fine_latch = alt_latch = command_latch = false;
    // Button 10 is not cleared here. It gets its state from the generator in step 12, so an
    // unbound panel leaves it as it was.
    for (int b = 0; b <= 9; ++b)
        tool_buttons[b]->state = 0;

    if (bound)
    {
        const auto& d = *sg->data;
        // 9: the block tool's colour: entry 12 when set, else the level colour of the default index.
        tool_buttons[5]->level_colour = d.SG_COLOR_[12] != 0 ? juce::Colour ((juce::uint32) d.SG_COLOR_[12])
                                                              : _get_Level_Color (d.SG_COLOR_DEFAULT);
        // 10
        auto& morph = *port_tabs[kMorphTab];
        morph.set_port_value (shape_select_of (sg));

        // 11: the stored tool; a value outside 0..5 selects none.
        const int button = ShapeEditorPanel_button_of_pencil_mode (d.SG_PENCIL_MODE);
        if (button >= 0)
        {
            tool_buttons[button]->state = 1;
            // The tool code is 5006 plus the button, so button 3 sends 5009. A negative button
            // leaves the tools off and sends nothing.
            to_parent (5006 + button);
        }

        // 12
        tool_buttons[6]->state = d.SG_GRID_SNAP == 1 ? 1 : 0;
        // Unlike the on/off buttons this one has three states; a stored mode other than 1 or 2
        // shows as 0.
        tool_buttons[10]->state = d.SG_SHAPE_MORPH_MODE == 2 ? 2 : (d.SG_SHAPE_MORPH_MODE == 1 ? 1 : 0);
        tool_buttons[7]->number = d.SG_GRID_X;
        tool_buttons[9]->number = d.SG_GRID_Y;
        tool_buttons[8]->state = d.SG_GRID_XY_LINK == 1 ? 1 : 0;
    }

    // 13
    update_visible_elements();
    // Only slots below n hold a thumbnail, so the loop must not run over the full slot count.
    for (int i = 0; i < n; ++i)
        if (flashes[i] > 0.0f)
            thumbnails[i]->start_flash (flashes[i]);
    // The rebuilt strip has no bounds until this call.
    resized();
    repaint();
}

// Decides in one place which children show. It has to run after build_strip(), which makes the new
// strip visible; update_SG_Current() and resized() both see to that.
void KALB_SG_EDITOR_PROPS::update_visible_elements()
{
    for (int b = 0; b < kButtonCount; ++b)
        tool_buttons[b]->setVisible (b != 10 && b != 20);
    close_button->setVisible (true);
    if (thumb_strip != nullptr)
        thumb_strip->setVisible (false);
    add_button->setVisible (false);
    value_label->setVisible (false);
    kind_selector->setVisible (false);
    attack_knob->setVisible (false);
    decay_knob->setVisible (false);
    for (auto& t : port_tabs)
    {
        t->setVisible (false);
        t->setEnabled (false);
    }
    repaint();
}

// Lights one of the tool buttons 0 to 5 and clears the others; a number outside that range clears
// them all. This changes the display only: clicked_tool stays as it is and the parent is not told.
void KALB_SG_EDITOR_PROPS::select_tool_button (int button)
{
    for (int b = 0; b <= 5; ++b)
    {
        const int state = b == button ? 1 : 0;
        if (tool_buttons[b]->state != state)
        {
            tool_buttons[b]->state = state;
            tool_buttons[b]->repaint();
        }
    }
}

// Returns to the tool kept in clicked_tool, on the buttons and at the parent. The limit keeps the
// posted code within 5006 to 5011.
void KALB_SG_EDITOR_PROPS::restore_from_clicked()
{
    const int tool = juce::jlimit (0, 5, clicked_tool);
    select_tool_button (tool);
    to_parent (5006 + tool);
}

// Moves the knob values into the pencil pattern. The widths must be stored before
// update_from_current_tools() is called, and the parent gets 5103 only after that. A knob value of
// 1.4 gives the width 1, and -0.2 or NaN gives 0.
void KALB_SG_EDITOR_PROPS::Update_SHAPE_DRAW (bool notify)
{
    // The knobs edit 0..1; whatever a model holds, the pattern gets a finite width there.
    const auto width_of = [] (const SG_GUI& m) { return m.pos_current_in > 0.0f ? std::min (m.pos_current_in, 1.0f) : 0.0f; };
    pencil_data.rise_width = width_of (*attack_model);
    pencil_data.fall_width = width_of (*decay_model);
    attack_model->pos_current_out = attack_model->pos_current_in;
    decay_model->pos_current_out = decay_model->pos_current_in;
    pencil_data.update_from_current_tools();
    repaint();
    if (notify)
        to_parent (5103);
    update_visible_elements();
}

// Refreshes the morph tab from the generator's data, but not while its knob is pressed or its
// wheel countdown runs, so an incoming value does not overwrite one the user is changing. The
// strip and thumbnails are refreshed either way.
void KALB_SG_EDITOR_PROPS::reset_SG_SHAPE_SELECT()
{
    auto& morph = *port_tabs[kMorphTab];
    if (! morph.knob->is_pressed && ! (morph.knob->wheel_countdown > 0.0f) && SG_Current != nullptr
        && SG_Current->data != nullptr)
    {
        const auto& d = *SG_Current->data;
        const auto clean = [] (float v) { return v > 0.0f ? std::min (v, 1.0f) : 0.0f; };
        morph.set_port_value (clean (d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH]));
        morph.set_port_follow (clean (d.SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH]));
        morph.set_port_out (clean (d.SGC_GUI_CURRENT_OUT[SG_PORT_MORPH]));
    }
    for (auto& t : thumbnails)
        if (t != nullptr)
            t->repaint();
    if (thumb_strip != nullptr)
    {
        thumb_strip->refresh_comp_sizes();
        thumb_strip->repaint();
    }
}

// Stores a preference and, for 7 and 10, passes it to the knobs of the port tabs. Number 16 is
// just kept, for mouseWheelMove() to read; other numbers are ignored.
void KALB_SG_EDITOR_PROPS::set_Preference (int index, bool on)
{
    switch (index)
    {
        case 7:
            wheel_knobs = on;
            for (auto& t : port_tabs)
                t->knob->wheel_enabled = on;
            break;
        case 10:
            hide_pointer = on;
            for (auto& t : port_tabs)
                t->knob->hide_pointer = on;
            break;
        case 16: wheel_reversed = on; break;
        default: break;
    }
}

// ---- queries

int KALB_SG_EDITOR_PROPS::get_current_shape_index() const
{
    return SG_Current != nullptr ? ShapeEditor_selected_index (SG_Current) : 0;
}

int KALB_SG_EDITOR_PROPS::get_strip_count() const
{
    return thumb_strip != nullptr ? (int) thumb_strip->items.size() : 0;
}

juce::String KALB_SG_EDITOR_PROPS::get_header_text() const
{
    // A value of 0 or one that is not finite falls through to the name, even while show_value is
    // set.
    if (show_value && shown_value != 0.0f && std::isfinite (shown_value))
        return juce::String (shown_value, 2);
    auto name = sg_editor_props::name_of (SG_Current);
    // The cut at the last underscore comes before the cut at the first colon: "lfo_a:b_2" becomes
    // "lfo_a:b", then "lfo_a", and shows as "LFO_A".
    const int underscore = name.lastIndexOfChar ('_');
    if (underscore >= 0)
        name = name.substring (0, underscore);
    const int colon = name.indexOfChar (':');
    if (colon >= 0)
        name = name.substring (0, colon);
    return name.toUpperCase();
}

// Gives an empty rectangle for an item without a cell, such as 10, and for a panel too small to
// hold the rows.
juce::Rectangle<int> KALB_SG_EDITOR_PROPS::get_cell_bounds (int item) const
{
    const sg_editor_props::Measures m (getWidth(), getHeight(), sg_editor_props::shown_shape_count (SG_Current));
    if (getWidth() <= 0 || getHeight() <= 0 || ! m.has_rows())
        return {};
    for (const auto& cell : sg_editor_props::kCells)
        if (cell.item == item)
            return m.cell (cell);
    return {};
}

// ---- layout and painting

void KALB_SG_EDITOR_PROPS::resized()
{
    using namespace sg_editor_props;
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    // If the panel is too small for the rows, buttons and knobs keep the bounds of the last layout
    // while the other children are still placed.
    const Measures m (w, h, shown_shape_count (SG_Current));

    // 1: the ten rows of controls.
    if (m.has_rows())
        for (const auto& cell : kCells)
        {
            const auto bounds = m.cell (cell);
            if (cell.item == kAttackCell)
                attack_knob->setBounds (bounds);
            else if (cell.item == kDecayCell)
                decay_knob->setBounds (bounds);
            else
                tool_buttons[cell.item]->setBounds (bounds);
        }

    // 2: the help panel covers row 5, where the hidden pencil knobs sit.
    help_panel->setVisible (true);
    // Both edges are rounded on their own and the height is their difference. At h = 1000 they
    // fall at 490 and 575, so the panel is 85 high.
    const int help_top = juce::roundToInt (m.y_at (0.4)), help_bottom = juce::roundToInt (m.y_at (0.5));
    help_panel->setBounds (0, help_top, std::max (0, w - m.s), std::max (0, help_bottom - help_top));

    // 3
    close_button->setBounds (w - m.hdr + 4, 4, std::max (0, m.hdr - 9), std::max (0, m.hdr - 9));

    // 4: the hidden children.
    if (thumb_strip != nullptr)
        thumb_strip->setBounds (w - m.s, m.hdr, m.s, std::max (0, h - m.hdr));
    value_label->setBounds (juce::roundToInt (0.01 * w), juce::roundToInt (0.15 * h), juce::roundToInt (0.4 * w),
                            juce::roundToInt (0.06 * h));
    kind_selector->setBounds (0, 0, juce::roundToInt (0.233 * w), juce::roundToInt (0.029 * h));
    const double tab_w = (double) std::max (0, w - m.s) / kPortCount;
    for (int k = 0; k < kPortCount; ++k)
        port_tabs[k]->setBounds (juce::roundToInt (k * tab_w), m.c, juce::roundToInt (tab_w), std::max (0, m.c - m.hdr));
    tool_buttons[10]->setBounds (get_cell_bounds (20));
    add_button->setBounds (w - m.s, std::max (0, h - m.s), m.s, m.s);

    // 5
    update_visible_elements();
    value_label->setVisible (false);
}

// The sensitive area is twice as high as the drawn header and leaves out a square's width at the
// right for the close button. At 400 by 1000 it spans x 0 to 329 and y 0 to 139.
bool KALB_SG_EDITOR_PROPS::in_header (juce::Point<int> p) const
{
    const int hdr = 7 * getHeight() / 100;
    return p.x >= 0 && p.x < getWidth() - hdr && p.y >= 0 && p.y < 2 * hdr;
}

void KALB_SG_EDITOR_PROPS::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    g.fillAll (juce::Colours::black);
    const int hdr = 7 * h / 100;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe0));
    // Below a height of 15 the header height rounds down to 0; the lower limit keeps the font
    // height above zero.
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.67f * (float) hdr)));
    g.drawText (get_header_text(), juce::Rectangle<int> (0, 0, w - 10 * hdr / 6, hdr), juce::Justification::centred, true);

    g.setColour (juce::Colours::lightblue.withAlpha (header_hover ? (juce::uint8) 0xff : (juce::uint8) 0x80));
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.4f * (float) hdr)));
    // The text is right-aligned and its box ends one and a half header heights before the edge,
    // which keeps it clear of the close button: at x 295 for a width of 400.
    g.drawText ("<SWITCH>", juce::Rectangle<int> (0, 0, w - 3 * hdr / 2, hdr), juce::Justification::centredRight, true);
}

void KALB_SG_EDITOR_PROPS::paintOverChildren (juce::Graphics& g)
{
    // Written as a negated comparison so that a NaN level dims nothing.
    if (getWidth() < 1 || getHeight() < 1 || ! (dim_level > 0.0f))
        return;
    g.setColour (juce::Colours::black.withAlpha (KALB_alpha_byte (dim_level)));
    g.fillRect (getLocalBounds());
}

// ---- mouse

void KALB_SG_EDITOR_PROPS::mouseMove (const juce::MouseEvent& e)
{
    const bool over = in_header (e.getPosition());
    if (over != header_hover)
    {
        header_hover = over;
        repaint();
    }
}

void KALB_SG_EDITOR_PROPS::mouseEnter (const juce::MouseEvent& e)
{
    // The pointer may enter and then rest, so the hover state is worked out on entry too.
    mouseMove (e);
}

void KALB_SG_EDITOR_PROPS::mouseExit (const juce::MouseEvent&)
{
    if (header_hover)
    {
        header_hover = false;
        repaint();
    }
}

void KALB_SG_EDITOR_PROPS::mouseDown (const juce::MouseEvent& e)
{
    if (in_header (e.getPosition()))
        to_parent (5001);
}

void KALB_SG_EDITOR_PROPS::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (SG_Current == nullptr || SG_Current->data == nullptr)
        return;
    const auto steps = ShapeEditorPanel_wheel (wheel_accumulator, wheel.deltaY, wheel.isReversed, wheel_reversed,
                                               tool_buttons[7]->number, fine_latch);
    // Each grid value is posted as its own record, in order. The button numbers change at once,
    // because the next wheel event counts on from button 7 and the generator may not have been
    // bound again by then. The Y number follows only while the two are linked.
    for (int g : steps)
    {
        ShapeEditorPanel_set_grid (*this, *SG_Current, true, g);
        tool_buttons[7]->number = g;
        if (SG_Current->data->SG_GRID_XY_LINK != 0)
            tool_buttons[9]->number = g;
    }
    if (! steps.empty())
    {
        tool_buttons[7]->repaint();
        tool_buttons[9]->repaint();
    }
}

// ---- timer

void KALB_SG_EDITOR_PROPS::timerCallback()
{
    // isVisible() speaks for this component alone, so the parent's is asked as well; isEnabled()
    // already takes the parents into account.
    auto* frame = getParentComponent();
    if (! isEnabled() || ! isVisible() || (frame != nullptr && ! frame->isVisible()))
    {
        // Nothing to poll while hidden or disabled: the timer stops, and the panel's or the
        // frame's showing, or an enabling, starts it again.
        asleep = true;
        stopTimer();
        return;
    }
    // Keeps the first shape selected while the panel is awake. The record goes out again on each
    // tick until the bound generator reports index 0.
    if (SG_Current != nullptr && SG_Current->data != nullptr && ! SG_Current->SG_LFO_SHAPE.empty()
        && get_current_shape_index() != 0)
        post_engine (kCommandShapeSelect, 0);

    // The latches travel in a local struct and must be copied back after the poll, or the next
    // tick would compare the keys with old states.
    ShapeEditorPanelLatches latches { clicked_tool, fine_latch, alt_latch, command_latch };
    const auto result = ShapeEditorPanel_poll_latches (latches, KALB_GUI_SERVICES::get().modifier_keys());
    clicked_tool = latches.clicked_tool;
    fine_latch = latches.fine, alt_latch = latches.alt, command_latch = latches.command;
    // A negative snap_button or show_tool means no change; otherwise snap_button is the new state
    // of button 6, not a button number.
    if (result.snap_button >= 0)
    {
        tool_buttons[6]->state = result.snap_button;
        tool_buttons[6]->repaint();
    }
    if (result.show_tool >= 0)
        select_tool_button (result.show_tool);
    for (int code : result.to_parent)
        to_parent (code);
    // Runs last, so the callback finds latches and buttons already updated.
    if (on_tick)
        on_tick();
}

void KALB_SG_EDITOR_PROPS::visibilityChanged()
{
    if (isVisible())
        resume_tick();
}

void KALB_SG_EDITOR_PROPS::enablementChanged()
{
    if (isEnabled())
        resume_tick();
}

// Restarts the timer only if timerCallback() had stopped it, so extra calls are harmless. A parent
// that becomes visible has to call this itself, since visibilityChanged() does not fire here for a
// parent's change. If the panel is still hidden, the next tick stops the timer again.
void KALB_SG_EDITOR_PROPS::resume_tick()
{
    if (asleep)
    {
        asleep = false;
        startTimer (kPropsTickMs);
    }
}

// ---- posting

void KALB_SG_EDITOR_PROPS::post_engine (int code, int i0, int i1, float f0)
{
    // The target comes from SG_address rather than SG_Current, so no generator needs to be bound;
    // the ids are then those last stored.
    ___POST (true, code, false, SG_address[0], SG_address[1], SG_address[2], SG_address[3], f0, 0.0f, 0.0f, i0, i1, 0,
             nullptr, nullptr);
}

void KALB_SG_EDITOR_PROPS::to_parent (int code)
{
    KALB_post_to_parent (*this, code);
}

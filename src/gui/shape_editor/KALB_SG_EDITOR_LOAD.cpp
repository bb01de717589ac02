#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/ShapeEditorLayout.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"

#include <cmath>

namespace shape_library_view
{
int nearest (double x) { return juce::roundToInt (x); }

/// Whether the modifier keys that put the library into trash mode are held.
bool trash_keys_held (juce::ModifierKeys keys)
{
    return keys.isShiftDown() || keys.isCtrlDown() || keys.isAltDown() || keys.isCommandDown();
}
} // namespace shape_library_view

// ---------------------------------------------------------------------------------------------
// Library thumbnail

KALB_SG_EDITOR_LOAD_THUMB::KALB_SG_EDITOR_LOAD_THUMB (SG* sg, const int address[4], int pos, fast_Bezier* table,
                                                      bool entry)
    : KALB_SHAPE_PREVIEW_CONTAINER (sg, address[0], address[1], address[2], address[3], pos, table),
      morph_entry (entry)
{
    // A morph entry is a linked source: the strip takes it anywhere and replaces every shape.
    link = entry ? static_cast<void*> (this) : nullptr;
}

void KALB_SG_EDITOR_LOAD_THUMB::set_ids (int pressed, int dropped_on, int dropped_beside)
{
    press_id = pressed;
    drop_id = dropped_on;
    double_click_id = dropped_beside;
    drop_on_child = dropped_on;
    drop_elsewhere = morph_entry ? dropped_on : dropped_beside;
}

// ---------------------------------------------------------------------------------------------
// Construction

KALB_SG_EDITOR_LOAD::KALB_SG_EDITOR_LOAD (const int address[4], SG* sg, fast_Bezier* table)
    : SG_Current (sg), bezier (table), edited (sg)
{
    for (int i = 0; i < 4; ++i)
        SG_address[i] = address != nullptr ? address[i] : 0;

    sort_selector = std::make_unique<KALB_SG_SELECTOR> (5104, 0);
    page_left = std::make_unique<KALB_SG_SELECTOR_ARROW> (0, false);
    page_right = std::make_unique<KALB_SG_SELECTOR_ARROW> (0, true);
    close_button = std::make_unique<KALB_SG_EDITOR_CLOSE>();
    addAndMakeVisible (*sort_selector);
    addChildComponent (*page_left);
    addChildComponent (*page_right);
    addAndMakeVisible (*close_button);
    for (const char* item : { "NEWEST", "OLDEST", "FAVORITE", "LESS SHAPES", "MORE SHAPES" })
        sort_selector->add_selection (item, {});

    // The stored mode is used as it is; the selector can only show one of its five items.
    sort_mode = ShapeLibrary_read_sort_mode();
    sort_selector->current_index = juce::jlimit (0, 4, sort_mode);

    strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    addAndMakeVisible (*strip);
    startTimer (kLibraryTickMs);
}

KALB_SG_EDITOR_LOAD::~KALB_SG_EDITOR_LOAD()
{
    stopTimer();
    sort_selector.reset();
    page_left.reset();
    page_right.reset();
    close_button.reset();
    Delete_All_Shapes();
    strip.reset();
    for (auto& t : strip_thumbnails)
        t.reset();
}

// ---------------------------------------------------------------------------------------------
// Binding

int KALB_SG_EDITOR_LOAD::strip_count() const
{
    return strip != nullptr ? (int) strip->items.size() : 0;
}

void KALB_SG_EDITOR_LOAD::clear_strip()
{
    if (strip != nullptr)
    {
        strip->items.clear();
        removeChildComponent (strip.get());
    }
    strip.reset();
    for (auto& t : strip_thumbnails)
        t.reset();
}

void KALB_SG_EDITOR_LOAD::update_SG_Current (SG* sg)
{
    SG_Current = sg;
    edited = sg;
    ++rebinds;
    if (sg != nullptr && sg->data != nullptr)
    {
        const auto& d = *sg->data;
        SG_address[0] = d.ID_RK, SG_address[1] = d.ID_LV, SG_address[2] = d.ID_FX, SG_address[3] = d.ID_SG;
        sg_kind = d.SG_MODE;
    }

    clear_strip();
    strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    addAndMakeVisible (*strip);
    close_button->setVisible (true);

    if (sg != nullptr)
    {
        // A generator holds at most ten shapes; any beyond get no strip thumbnail.
        const int n = juce::jmin ((int) sg->SG_LFO_SHAPE.size(), 10);
        for (int i = 0; i < n; ++i)
        {
            auto& t = strip_thumbnails[i];
            t = std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER> (sg, SG_address[0], SG_address[1], SG_address[2],
                                                                SG_address[3], i, bezier);
            strip->COMP_ADD (t.get(), 0.0f, i);
            t->update_SG_Current (sg, true);
            t->close_button->is_hover = false;
            t->close_button->setVisible (false);
        }
        strip->refresh_comp_sizes();
    }

    // Library thumbnails keep the shapes of their files; they only take the new generator's ids.
    for (auto* list : { &factory_shapes, &selected_shapes, &single_shapes, &morph_shapes })
        for (auto& t : *list)
            if (t != nullptr)
            {
                t->update_SG_Current (sg, false);
                t->close_button->setVisible (false);
                t->repaint();
            }
    resized();
}

void KALB_SG_EDITOR_LOAD::refresh_thumbnails()
{
    ++thumbnail_refreshes;
    if (SG_Current == nullptr)
        return;
    for (auto& t : strip_thumbnails)
        if (t != nullptr)
            t->update_SG_Current (SG_Current, true);
}

// ---------------------------------------------------------------------------------------------
// Layout

void KALB_SG_EDITOR_LOAD::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    const auto layout = ShapeLibrary_layout (W, H, (int) factory_shapes.size());
    upper_top = layout.upper_top;
    morph_top = layout.morph_top;
    library_width = layout.library_width;
    close_button->setBounds (layout.close);
    if (strip != nullptr)
        strip->setBounds (layout.strip);
    sort_selector->setBounds (layout.sort_selector);
    page_left->setBounds (layout.page_left);
    page_right->setBounds (layout.page_right);

    resize_shapes (factory_shapes, upper_top, false);
    resize_shapes (selected_shapes, upper_top, false);
    resize_shapes (single_shapes, morph_top, true);
    resize_shapes (morph_shapes, morph_top, true);

    for (auto& t : single_shapes)
        t->setVisible (false);
    for (auto& t : factory_shapes)
        t->setVisible (show_factory);
    for (auto& t : selected_shapes)
        t->setVisible (! show_factory);

    const bool paged = last_page > 0;
    page_left->setVisible (paged && page > 0);
    page_right->setVisible (paged && page < last_page);
}

void KALB_SG_EDITOR_LOAD::resize_shapes (KALB_SG_EDITOR_LOAD_LIST& list, float top, bool paged)
{
    if (list.empty())
        return;
    const auto grid = ShapeLibrary_grid (getWidth(), getHeight(), library_width, top, (int) list.size(), paged, page);
    if (paged)
    {
        per_page = grid.per_page;
        last_page = grid.last_page;
        page = grid.page;
    }
    for (auto& t : list)
        t->setVisible (false);
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->setBounds (grid.bounds[i]);
        if (grid.shown[i])
            list[i]->setVisible (true);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

juce::String KALB_SG_EDITOR_LOAD::page_text() const
{
    juce::String text = juce::String (page + 1) + "/" + juce::String (last_page + 1);
    if (unreadable_count > 0)
        text << "   " << juce::String (unreadable_count) << TRANS (" unreadable");
    return text;
}

void KALB_SG_EDITOR_LOAD::paint (juce::Graphics& g)
{
    using shape_library_view::nearest;
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    ++paints;
    g.fillAll (juce::Colour (0xFF282828));

    // The frame around the strip and the arrows pointing at it.
    const auto grey = juce::Colour (0xFF808080).withAlpha ((juce::uint8) 0xBF);
    g.setColour (grey);
    if (strip != nullptr)
    {
        const auto s = strip->getBounds().toFloat();
        const float b = 0.12f * s.getWidth();
        const auto frame = s.expanded (b);
        g.drawRoundedRectangle (frame.getX(), frame.getY(), juce::jmax (0.0f, frame.getWidth()),
                                juce::jmax (0.0f, frame.getHeight()), b, b * 0.5f);
        const float row = (float) H / 13.0f;
        // The arrows keep their place from the strip's right end.
        const float right = s.getRight();
        for (int k = 1; k <= 11; ++k)
        {
            const float y = ((float) k + 0.5f) * row;
            g.drawArrow ({ right - 1.78f * s.getWidth(), y, right - 1.3f * s.getWidth(), y }, 0.2f * row,
                         0.5f * row, 0.24f * s.getWidth());
        }
    }

    const int hint_h = nearest (0.2 * H);
    g.setFont (KALB_font ("Arial Narrow", "Regular", 0.25f * (float) hint_h));
    g.drawText ("Double click to load, or drag here", nearest (0.55 * W), nearest (0.129 * H), nearest (0.28 * W), hint_h,
                juce::Justification::centredRight, true);
    if (trash_mode)
    {
        g.setColour (juce::Colour (0xFFFF0000).interpolatedWith (juce::Colours::white, 0.55f));
        g.drawText ("Click to move to trash", nearest (0.44 * W), nearest (0.129 * H), nearest (0.28 * W), hint_h,
                    juce::Justification::centredLeft, true);
    }

    const int b = nearest (0.03 * H);
    const int box_w = nearest (0.121 * W);
    const auto header = [&] (float top, const juce::String& text, bool grows)
    {
        const int y = nearest ((top + 0.005f) * (float) H);
        const int box_x = nearest (0.005 * W), text_x = nearest (0.01 * W);
        const auto font = KALB_font ("Tahoma", "Regular", juce::jmax (1.0f, 0.9f * (float) b));
        // The text stays inside its box with the same margin on both sides. The factory header's
        // row is free to the right: its box grows to hold the whole text (up to half the width).
        // A text that still does not fit ends with an ellipsis inside the box.
        const int inset = text_x - box_x;
        const int wanted = inset + (int) std::ceil (font.getStringWidthFloat (text)) + inset;
        const int w = grows ? juce::jlimit (box_w, juce::jmax (box_w, W / 2), wanted) : box_w;
        g.setColour (juce::Colour (0xFFB5B5B5));
        g.fillRoundedRectangle ((float) box_x, (float) y, (float) w, (float) b, 0.125f * (float) b);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (text, text_x, y, juce::jmax (0, w - 2 * inset), b, juce::Justification::centredLeft, true);
        return y;
    };
    if (factory_count > 0)
        header (upper_top, "Factory / Individual Shapes", true);
    if (single_count > 0 || unreadable_count > 0)
    {
        const int y = header (morph_top, "Morphings ", false);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE0));
        // The page text may carry the unreadable count: it gets the room up to the sort selector.
        g.drawText (page_text(), nearest (0.1314 * W), y, juce::jmax (box_w, sort_selector->getRight() - nearest (0.1314 * W)), b,
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
        g.drawText ("Sort by", nearest (0.165 * W), y, box_w, b, juce::Justification::centredLeft, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse and timer

void KALB_SG_EDITOR_LOAD::mouseDown (const juce::MouseEvent& e)
{
    // Only the background reaches here: the upper area goes back to the factory shapes.
    if (e.eventComponent != this)
        return;
    for (auto* list : { &morph_shapes, &factory_shapes, &selected_shapes })
        for (auto& t : *list)
            if (t->selection_highlight)
            {
                t->selection_highlight = false;
                t->repaint();
            }
    selected_morph = -1;
    show_factory = true;
    resized();
    repaint();
}

void KALB_SG_EDITOR_LOAD::timerCallback()
{
    // (A component is enabled only while every parent is.)
    auto* frame = getParentComponent();
    const bool idle = ! isEnabled() || ! isVisible() || (frame != nullptr && ! frame->isVisible());
    // Hidden or disabled, the keys are not polled: the timer stops, and the library's or the
    // frame's showing, or an enabling, starts it again.
    if (idle)
    {
        asleep = true;
        stopTimer();
        return;
    }
    // With the pointer away from the plug-in's windows the keys can only come from the windows'
    // own key events, and nobody can click an entry (a press reads the keys itself): a slower
    // poll follows them, and the full rate returns on the first tick after the pointer is back.
    const auto& pointer_over = KALB_GUI_SERVICES::get().pointer_over_windows;
    const bool pointer_away = pointer_over && ! pointer_over();
    const int rate = pointer_away ? kLibraryAwayTickMs : kLibraryTickMs;
    if (isTimerRunning() && getTimerInterval() != rate)
        startTimer (rate);
    poll_trash_keys();
}

void KALB_SG_EDITOR_LOAD::poll_trash_keys()
{
    const bool held = shape_library_view::trash_keys_held (KALB_GUI_SERVICES::get().modifier_keys());
    if (held == trash_mode)
        return;
    trash_mode = held;
    for (auto& t : morph_shapes)
    {
        t->trash_look = held;
        t->repaint();
    }
    repaint();
}

void KALB_SG_EDITOR_LOAD::visibilityChanged()
{
    if (isVisible())
        resume_tick();
}

void KALB_SG_EDITOR_LOAD::enablementChanged()
{
    if (isEnabled())
        resume_tick();
}

void KALB_SG_EDITOR_LOAD::resume_tick()
{
    // Shown, or enabled, again: the next tick is a full-rate one, which stops again while idle.
    if (asleep || (isTimerRunning() && getTimerInterval() != kLibraryTickMs))
        startTimer (kLibraryTickMs);
    asleep = false;
}

// The shape library's messages: its own buttons, the thumbnails' gestures and the strip's.
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"

#include "gui/shape_editor/ShapeEditorLayout.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"

namespace shape_library_commands
{
/// A record for the bound generator: its four ids, floats 0, the first integer and the payload.
void post_for (POST_COMMAND& queue, const SG& sg, int code, int i0, COMMAND_PAYLOAD payload)
{
    const auto& d = *sg.data;
    queue.___POST (true, code, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0.0f, 0.0f, 0.0f, i0, 0, 0, payload,
                   nullptr);
}

bool bound (const SG* sg) { return sg != nullptr && sg->data != nullptr; }

KALB_SG_EDITOR_LOAD_THUMB* at (KALB_SG_EDITOR_LOAD_LIST& list, int n)
{
    return n >= 0 && n < (int) list.size() ? list[(size_t) n].get() : nullptr;
}
} // namespace shape_library_commands

void KALB_SG_EDITOR_LOAD::highlight (KALB_SG_EDITOR_LOAD_LIST& list, int n)
{
    for (auto* l : { &single_shapes, &factory_shapes, &selected_shapes })
        for (auto& t : *l)
            if (t->selection_highlight)
            {
                t->selection_highlight = false;
                t->repaint();
            }
    if (auto* t = shape_library_commands::at (list, n))
    {
        t->selection_highlight = true;
        t->repaint();
    }
}

void KALB_SG_EDITOR_LOAD::clear_all_highlights()
{
    for (auto* l : { &morph_shapes, &factory_shapes, &selected_shapes })
        for (auto& t : *l)
            if (t->selection_highlight)
            {
                t->selection_highlight = false;
                t->repaint();
            }
}

void KALB_SG_EDITOR_LOAD::start_drag (KALB_SG_EDITOR_LOAD_THUMB& t)
{
    // A press is answered a little later, through the message queue: the button may be up by
    // then, and a drag starts only while it is still held. The container itself refuses a second
    // drag of a thumbnail whose last drag is still winding down.
    if (juce::Desktop::getInstance().getDraggingMouseSource (0) == nullptr)
        return;
    ++drags_started;
    startDragging ("VEXO CURVE", &t, juce::ScaledImage(), false);
}

void KALB_SG_EDITOR_LOAD::Load_SELECTED_Shape (KALB_SG_EDITOR_LOAD_LIST& list, int, int, int, fast_Bezier* table,
                                               KALB_SHAPE_PREVIEW_CONTAINER* entry)
{
    if (entry == nullptr || entry->entry_generator == nullptr)
        return;
    SG copy (entry->entry_generator.get());
    for (size_t i = 0; i < copy.SG_LFO_SHAPE.size(); ++i)
    {
        auto t = std::make_unique<KALB_SG_EDITOR_LOAD_THUMB> (SG_Current, SG_address, (int) i, table, false);
        make_library_thumbnail (*t, 10000, (int) i);
        t->Update_Shape_from_engine (copy.SG_LFO_SHAPE[i]);
        addAndMakeVisible (*t);
        list.push_back (std::move (t));
    }
}

void KALB_SG_EDITOR_LOAD::Select_PREVIEW_CONTAINER (KALB_SG_EDITOR_LOAD_LIST& list, int n, bool)
{
    auto* entry = shape_library_commands::at (list, n);
    if (entry == nullptr)
        return;
    entry->selection_highlight = true;
    entry->repaint();
    for (auto& t : selected_shapes)
        removeChildComponent (t.get());
    selected_shapes.clear();
    Load_SELECTED_Shape (selected_shapes, 0, 0, 0, bezier, entry);
    show_factory = false;
    resized();
}

void KALB_SG_EDITOR_LOAD::drop_upper_shape (int n)
{
    auto& upper = upper_list();
    highlight (upper, n);
    auto* t = shape_library_commands::at (upper, n);
    if (t == nullptr || ! shape_library_commands::bound (SG_Current) || SG_Current->SG_LFO_SHAPE.empty())
        return;
    // The shape at the generator's selected index is replaced, whichever strip thumbnail the
    // drop landed on (the strip has selected it on the way in).
    shape_library_commands::post_for (*this, *SG_Current, kCommandShapeReplace,
                                      ShapeEditor_selected_index (SG_Current),
                                      COMMAND_POST_owned (new KALB_SHAPE_Store (t->shape.get())));
}

void KALB_SG_EDITOR_LOAD::add_upper_shape (int n)
{
    if (! shape_library_commands::bound (SG_Current) || (int) SG_Current->SG_LFO_SHAPE.size() > 9)
        return;
    auto* t = shape_library_commands::at (upper_list(), n);
    if (t == nullptr || t->shape == nullptr || t->shape->segments.empty())
        return;
    shape_library_commands::post_for (*this, *SG_Current, kCommandShapeAppend, 0,
                                      COMMAND_POST_owned (new KALB_SHAPE_Store (t->shape.get())));
    if (selected_morph >= 0 && ! show_factory)
    {
        // The upper area is built again from the chosen entry (the thumbnail that was used goes).
        for (auto& s : selected_shapes)
            removeChildComponent (s.get());
        selected_shapes.clear();
        if (auto* entry = shape_library_commands::at (morph_shapes, selected_morph))
        {
            entry->selection_highlight = true;
            Load_SELECTED_Shape (selected_shapes, 0, 0, 0, bezier, entry);
        }
        else
            show_factory = true;
        repaint();
        resized();
    }
}

void KALB_SG_EDITOR_LOAD::take_morph_entry (int n, bool and_close)
{
    clear_all_highlights();
    Select_PREVIEW_CONTAINER (morph_shapes, n, false);
    selected_morph = n;
    auto* entry = shape_library_commands::at (morph_shapes, n);
    if (entry == nullptr || entry->entry_generator == nullptr || ! shape_library_commands::bound (SG_Current))
        return;
    shape_library_commands::post_for (*this, *SG_Current, kCommandShapeSetApply, 0,
                                      COMMAND_POST_owned (new SG (entry->entry_generator.get())));
    if (and_close)
        KALB_post_to_parent (*this, 5283);
}

void KALB_SG_EDITOR_LOAD::delete_marked_strip_thumbnail()
{
    const int k = strip_count();
    std::vector<bool> marks ((size_t) juce::jmax (0, k), false);
    for (int i = 0; i < 10; ++i)
        if (strip_thumbnails[i] != nullptr)
        {
            if (i < k)
                marks[(size_t) i] = strip_thumbnails[i]->delete_mark;
            strip_thumbnails[i]->delete_mark = false;
        }
    if (k >= 2 && shape_library_commands::bound (SG_Current))
        ShapeEditorPanel_delete_marked (*this, *SG_Current, marks, false);
}

void KALB_SG_EDITOR_LOAD::reorder_strip()
{
    if (strip == nullptr || ! shape_library_commands::bound (SG_Current))
        return;
    const int k = juce::jmin (strip->last_order_count, (int) strip->last_order.size());
    if (k < 2)
        return;
    // A stale order (the generator changed meanwhile) is refused here, as the engine would.
    ShapeEditorPanel_reorder (*this, *SG_Current, std::vector<int> (strip->last_order.begin(), strip->last_order.begin() + k));
}

void KALB_SG_EDITOR_LOAD::select_strip_thumbnail()
{
    if (strip != nullptr && shape_library_commands::bound (SG_Current))
        ShapeEditorPanel_select (*this, *SG_Current, strip->clicked_index, strip_count());
}

void KALB_SG_EDITOR_LOAD::handleCommandMessage (int code)
{
    switch (code)
    {
        case 5000:
            KALB_post_to_parent (*this, 5283);
            return;
        case 5104:
            choose_sort_mode();
            return;
        case 5105:
        case 5106:
            if (last_page > 0 && (code == 5105 ? page > 0 : page < last_page))
            {
                page += code == 5105 ? -1 : 1;
                resized();
                repaint();
            }
            return;
        case 5259:
            delete_marked_strip_thumbnail();
            return;
        case 5265:
            reorder_strip();
            return;
        case 5266:
            select_strip_thumbnail();
            return;
        default:
            break;
    }

    const auto id = ShapeLibrary_decode_id (code);
    if (! id.valid)
        return;
    const int n = id.position;
    if (id.list == 0)
    {
        if (id.gesture == 0)
        {
            highlight (upper_list(), n);
            if (auto* t = shape_library_commands::at (upper_list(), n))
                start_drag (*t);
        }
        else if (id.gesture == 1)
            drop_upper_shape (n);
        else
            add_upper_shape (n);
        return;
    }
    if (id.gesture == 0)
    {
        // A press acts on the keys held at the press, not on the last poll's (the poll is slower
        // while the pointer was away, and a key may have changed since).
        poll_trash_keys();
        if (trash_mode)
        {
            trash_entry (n);
            return;
        }
        clear_all_highlights();
        Select_PREVIEW_CONTAINER (morph_shapes, n, false);
        selected_morph = n;
        if (auto* t = shape_library_commands::at (morph_shapes, n))
            start_drag (*t);
    }
    else
        take_morph_entry (n, id.gesture == 2);
}

// The engine's posts 505..567 as the main window executes them. Record fields count from 0:
// f0..f3, i0..i3 and id0..id3. A payload this pass keeps or frees is nulled in the record, so the
// editor's COMMAND_POST_free after the pass frees only what nobody took.
#include "gui/KALB_GUI_MAIN.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "files/Preferences.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalb_gui_posts
{
void free_text (COMMAND_POST& record)
{
    COMMAND_POST_free_text (record);
}

// Returns a copy, so the string stays valid after free_text has released the record's text; a
// record without text gives an empty string.
juce::String text_of (const COMMAND_POST& record)
{
    return record.text != nullptr ? juce::String::fromUTF8 (record.text) : juce::String();
}
} // namespace kalb_gui_posts

// Walks the list without removing or freeing anything; the records stay with the caller. Because
// execute_post clears `pending`, handing in the same list twice executes each record only once.
void KALB_GUI_MAIN::COMMAND_execute_GUI_POST (std::vector<COMMAND_POST*>* records)
{
    if (records == nullptr)
        return;
    for (auto* record : *records)
    {
        if (record == nullptr || ! record->pending || record->code < kPostPanelProportion
            || record->code > kPostLastCode)
            continue;
        execute_post (*record);
    }
}

void KALB_GUI_MAIN::raise_meter (KALB_VUMETER& meter, float left, float right)
{
    meter.raise_levels (left, right);
}

// One case per post code. A payload that a case cannot use, for example because the panel does not
// exist, must stay in the record so that the caller's free still finds it.
void KALB_GUI_MAIN::execute_post (COMMAND_POST& r)
{
    using kalb_gui_posts::free_text;
    using kalb_gui_posts::text_of;
    auto* panel = front_panel.get();
    auto* bar = preset_bar.get();
    // Both are null while there is no shape editor. They are fetched once, before the switch, so
    // the cases that may create the editor (kPostShapeEditorOpen, kPostLiveState) work in helpers
    // that fetch them again.
    auto* canvas = shape_editor != nullptr ? shape_editor->canvas.get() : nullptr;
    auto* props = shape_editor != nullptr ? shape_editor->properties.get() : nullptr;

    switch (r.code)
    {
        case kPostPanelProportion:
            // A proportion that is not finite or not positive is dropped and the previous one
            // stays in force; the layout below still runs.
            if (std::isfinite (r.f0) && r.f0 > 0.0f)
                panel_proportion = r.f0;
            if (ready)
            {
                // 1.05 lies above the 0..1 that get_cover_opacity clamps to, so the cover counts
                // as fully opaque until its strength has fallen below 1, which hides the change of
                // layout.
                set_black_cover (1.05f);
                repaint();
            }
            resized();
            break;

        case kPostFactoryPresetsMade:
            if (bar != nullptr)
            {
                // The cache comes first, because refresh_preset_list builds its entries from
                // cache_manager->presets. The null name lets it go on with the preset named now.
                bar->rebuild_cache_from_disk();
                bar->refresh_preset_list (nullptr);
            }
            break;

        case kPostPresetShown:
            if (r.text != nullptr && bar != nullptr)
            {
                auto name = text_of (r);
                // On a true result the list is rebuilt with this name as the entry to select;
                // otherwise the list is left as it is.
                if (bar->selector->set_Displayed_preset_when_not_refreshed_yet (name))
                {
                    std::unique_ptr<char[]> cut (COMMAND_POST_copy_text (r.text, 512));
                    bar->refresh_preset_list (cut.get());
                }
            }
            free_text (r);
            // Rebuilds pack_names as a side effect, so it has to run before the bar is given that
            // list just below.
            if (panel != nullptr)
                panel->PACKS_EXIST = REFRESH_PRESET_PACK();
            if (bar != nullptr)
                bar->pack_names = pack_names;
            break;

        case kPostPresetSaved:
            // An i0 of -1 reports a failed save, and the box names the file without its folder.
            // Any other value sends the path to preset_cache_add_or_delete, which adds the file if
            // it is on disk and selects it in the rebuilt list.
            if (r.i0 == -1 && r.text != nullptr)
                KALB_GUI_SERVICES::get().show_box ("Failed to Save...", "Could not save Preset "
                                                   + juce::File (text_of (r)).getFileName() + ".");
            else if (bar != nullptr && r.text != nullptr)
                bar->preset_cache_add_or_delete (text_of (r), true);
            free_text (r);
            break;

        case kPostInputMeter:
            if (bar != nullptr)
            {
                raise_meter (*bar->meter_in, r.f0, r.f1);
                // i0 is read twice: 1 means stopped for the meter, 0 means playing for the panel
                // below, so another value such as 2 counts as neither. The extra repaint happens
                // only when the flag flips.
                const bool stopped = r.i0 == 1;
                if (bar->meter_in->host_stopped != stopped)
                {
                    bar->meter_in->host_stopped = stopped;
                    bar->meter_in->repaint();
                }
            }
            if (panel != nullptr)
            {
                panel->HOST_PLAYING = r.i0 == 0;
                panel->FOLLOWS_TRANSPORT = r.i1 == 1;
            }
            break;

        case kPostOutputMeter:
            if (bar != nullptr)
            {
                raise_meter (*bar->meter_out, r.f0, r.f1);
                // This post can only clear the flag: the first one after a stop repaints the
                // meter, later ones find it false and just raise the levels.
                if (bar->meter_out->host_stopped)
                {
                    bar->meter_out->host_stopped = false;
                    bar->meter_out->repaint();
                }
            }
            break;

        case kPostMidiPresetSwitched:
            // The bar did not load this preset itself, so the path is cleared; it would otherwise
            // go on naming the file of the preset before.
            if (bar != nullptr && r.text != nullptr)
                bar->selector->set_current_selection_from_preset_name (text_of (r)), bar->current_preset_path.clear();
            free_text (r);
            break;

        case kPostPanelElements:
            // The list is taken only when i2 is 1 and there is a panel to receive it; in other
            // cases it stays in the record and is freed after the pass.
            if (panel != nullptr && r.payload != nullptr && r.i2 == 1)
            {
                auto* list = static_cast<FFX_Element_List*> (r.payload);
                r.payload = nullptr;
                if (panel->set_FFX_List_And_Rebuilt_OPENGL (list) && ! panel->FFX_ALL_ELEMENTS.empty())
                    panel->mark_all_for_redraw();
                panel->repaint();
            }
            break;

        case kPostKnobUpdate:
            if (panel != nullptr)
            {
                // Both payloads leave the record before the call that passes them to the panel. f3
                // carries a flag as a float, on above 0.5.
                auto* shape = static_cast<KALB_SHAPE_Store*> (r.payload);
                auto* trail = static_cast<KALB_KNOB_ANIMATION*> (r.payload2);
                r.payload = nullptr;
                r.payload2 = nullptr;
                panel->set_FFX_UPDATE_OPENGL (r.i0, r.i1, r.i2, r.i3, r.f0, r.f1, r.f2, r.f3 > 0.5f, shape, trail);
                // The knob feed sends no text; one that came would be nobody's.
                free_text (r);
                r.pending = false;
            }
            break;

        case kPostKnobRedraw:
            if (panel != nullptr)
                if (auto* e = panel->get_element (r.i0))
                {
                    e->visible = r.i1 == 1;
                    panel->repaint();
                }
            break;

        case kPostShapeStripFull:
            if (shape_editor != nullptr && shape_editor->isVisible() && canvas != nullptr)
            {
                canvas->flash = 1.0f;
                canvas->repaint();
            }
            break;

        case kPostLabelValue:
            // The raw pointer is good only for the length of this call, because the text is
            // released right after it, with or without a panel.
            if (panel != nullptr)
                panel->set_FFX_Label_Value (r.i0, r.text, r.i1 == 1);
            free_text (r);
            break;

        case kPostKnobUndoState:
            if (panel != nullptr)
            {
                if (bar != nullptr)
                {
                    bar->undo_available = r.i1 > 0;
                    bar->redo_available = r.i2 > 0;
                    bar->repaint();
                }
                // With a negative i0 the record names no knob, and only the undo and redo states
                // change.
                if (r.i0 >= 0 && std::isfinite (r.f0))
                    panel->_____Set_Parameter_from_GUI (false, true, r.i0, 4, r.f0);
            }
            break;

        case kPostPanelRefresh:
            if (panel != nullptr)
            {
                panel->update_HIDE_SHOW_FFX();
                if (! panel->FFX_ALL_ELEMENTS.empty())
                    panel->mark_all_for_redraw();
                panel->repaint();
            }
            break;

        case kPostLoadFailed: case kPostLoadFailedNoEnd: case kPostLoadFailedBadBase64:
        case kPostLoadFailedNoEntry: case kPostLoadFailedEntryMissing: case kPostLoadFailedEntryUnopened:
        case kPostLoadFailedEntryLength: case kPostLoadFailedNotXml: case kPostLoadFailedNotPreset:
        case kPostLoadFailedNoFile: case kPostLoadFailedUnreadable:
            // Marked as done before the box opens, so a pass that meets the record while the box
            // is up skips it.
            r.pending = false;
            // The number shown counts from kPostLoadFailed, which gives error 1; a code three
            // higher gives error 4. Reordering these codes would therefore change the numbers
            // users see.
            KALB_GUI_SERVICES::get().show_box (juce::translate ("Failed to Load..."),
                                               juce::translate ("Could not load Preset...(error ")
                                                   + juce::String (r.code - (kPostLoadFailed - 1)) + ")");
            break;

        case kPostPresetInfo:
            if (r.text != nullptr)
            {
                // i0 to i3 arrive as modified, help, settings and favourite. The first 0 is a
                // valid meter selection, so this post puts the bar back to showing both meters at
                // half height.
                if (bar != nullptr)
                    bar->set_PRESET (text_of (r), r.i0 == 1, r.i1 == 1, r.i2 == 1, 0, 0, false, r.i3 == 1);
                if (panel != nullptr)
                {
                    for (auto& flag : panel->LOCK_MODE_FLAGS)
                        flag = false;
                    panel->HELP_OR_SETTINGS_OPEN = r.i1 == 1;
                }
            }
            free_text (r);
            break;

        case kPostFluxScale:
            if (canvas != nullptr)
            {
                // Canvas and front panel hold separate copies of the scale, so both are written
                // and layer 1 is marked in both. open_shape_editor writes the same pair when the
                // editor opens.
                canvas->scale_mask = r.i0;
                canvas->scale_root = r.i1;
                canvas->layer_dirty[1] = true;
            }
            if (panel != nullptr)
            {
                panel->SCALE_MASK = r.i0;
                panel->SCALE_ROOT = r.i1;
                panel->LAYER_DIRTY[1] = true;
                panel->repaint();
            }
            break;

        case kPostShapeEditorOpen:
            open_shape_editor (r);
            break;

        case kPostShapeHistoryClear:
            if (canvas != nullptr)
                canvas->clear_history();
            break;

        case kPostShapeEditorRebind:
        case kPostShapeEditorRefreshed:
            rebind_shape_editor (r);
            break;

        case kPostShapeStore:
            if (edited_sg != nullptr)
            {
                auto* store = static_cast<KALB_SHAPE_Store*> (r.payload);
                // The index is checked against the list and against an empty slot. The store is
                // deleted below whether or not it was copied; without a generator it stays in the
                // record.
                if (store != nullptr && r.i0 >= 0 && r.i0 < (int) edited_sg->SG_LFO_SHAPE.size()
                    && edited_sg->SG_LFO_SHAPE[(size_t) r.i0] != nullptr)
                    edited_sg->SG_LFO_SHAPE[(size_t) r.i0]->copy_from_store (store);
                delete store;
                r.payload = nullptr;
            }
            break;

        case kPostMorphPreviewOff: case kPostMorphPortReleased:
            if (shape_editor != nullptr && edited_sg != nullptr && canvas != nullptr)
                morph_preview_off();
            break;

        case kPostMorphShape:
            if (shape_editor != nullptr && edited_sg != nullptr)
            {
                auto* store = static_cast<KALB_SHAPE_Store*> (r.payload);
                if (canvas != nullptr && store != nullptr)
                {
                    // An f0 of exactly 1 hides the preview, anything else shows it. The shape
                    // index is noted when it turns on, so that morph_preview_off can tell whether
                    // the canvas has moved to another shape since.
                    const bool p = r.f0 != 1.0f;
                    if (canvas->morph_shape_shown != p)
                    {
                        canvas->morph_shape_shown = p;
                        if (p)
                            canvas->morph_shape_index = canvas->shape_index;
                    }
                    store->update_to_SHAPE (&canvas->morph_shape);
                    // The engine's morph result may hold points the editor's shape never would.
                    canvas->morph_shape.Repare_in_case_lot_of_point_mess (false);
                }
                else if (canvas != nullptr)
                {
                    // A record without a store ends the preview.
                    morph_preview_off();
                }
                // Reached with or without a canvas, so the store does not outlive this case;
                // deleting null does nothing.
                delete store;
                r.payload = nullptr;
            }
            break;

        case kPostMorphPortValue:
            if (shape_editor != nullptr && edited_sg != nullptr && edited_sg->data != nullptr && std::isfinite (r.f0))
            {
                // The three values are set alike and before reselect, since the shape belonging to
                // the port follows from its current input (see shape_index_for_morph in
                // open_shape_editor).
                edited_sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = r.f0;
                edited_sg->data->SGC_GUI_CURRENT_OUT[SG_PORT_MORPH] = r.f0;
                edited_sg->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = r.f0;
                reselect();
            }
            break;

        case kPostGlobalUndoState:
            if (shape_editor != nullptr && edited_sg != nullptr)
                shape_editor->global_undo_available = r.i0 == 1;
            break;

        case kPostPencilMode:
            // postCommandMessage only queues 5011; the panel handles it after this pass, so no
            // later post in the pass may count on it.
            if (edited_sg != nullptr && props != nullptr)
                props->postCommandMessage (5011);
            break;

        case kPostCanvasZoom:
            if (edited_sg != nullptr && canvas != nullptr && std::isfinite (r.f0) && std::isfinite (r.f1))
            {
                canvas->close_on_unzoom = r.f2 > 0.5f;
                canvas->zoom_start = canvas->view_start = r.f0;
                canvas->zoom_end = canvas->view_end = r.f1;
                canvas->zoom_on = true;
                // s and e refer to the zoom range itself: the corrections below change it in
                // place, while view_start and view_end keep the posted values.
                float& s = canvas->zoom_start;
                float& e = canvas->zoom_end;
                // A range that sticks out at one end is shifted, not cut, and so keeps its width:
                // -0.1..0.3 becomes 0..0.4, and 0.8..1.2 becomes 0.6..1.
                if (s < 0.0f)
                    e -= s, s = 0.0f;
                if (e > 1.0f)
                    s -= e - 1.0f, e = 1.0f;
                // A range narrower than 0.01 grows toward the middle, so that growing does not
                // push it past an end: 0.4..0.4 becomes 0.4..0.41, and 0.7..0.7 becomes 0.69..0.7.
                if (e - s < 0.01f)
                {
                    if (s < 0.5f)
                        e = s + 0.01f;
                    else
                        s = e - 0.01f;
                }
                canvas->zoom_settle = 1.0f;
            }
            break;

        case kPostShapeSpeed:
            if (shape_editor != nullptr && edited_sg != nullptr && std::isfinite (r.f0))
            {
                // The generator's shape and the canvas's shape are separate objects. The second is
                // changed only when this shape is the one on the canvas; with the old speed there,
                // show_live_state would place the playback position wrongly.
                if (r.i0 >= 0 && r.i0 < (int) edited_sg->SG_LFO_SHAPE.size() && edited_sg->SG_LFO_SHAPE[(size_t) r.i0])
                    edited_sg->SG_LFO_SHAPE[(size_t) r.i0]->speed = r.f0;
                if (props != nullptr && canvas != nullptr && r.i0 == canvas->shape_index)
                    canvas->shape.speed = r.f0;
            }
            break;

        case kPostSegmentGlow:
            if (canvas != nullptr)
            {
                for (auto* segment : canvas->shape.segments)
                    if (segment != nullptr)
                        segment->glow_start = segment->glow_end = 1.0f;
                canvas->segment_glow_pending = true;
            }
            break;

        case kPostLiveState:
            show_live_state (r);
            break;

        case kPostValueMessage:
            if (props != nullptr)
            {
                props->value_label->show_message (text_of (r));
            }
            free_text (r);
            break;

        case kPostShapeEditorClose:
            close_shape_editor();
            break;

        case kPostExportFolderFallback:
        {
            r.pending = false;
            // The record brings no path: the folder asked for and the one used are worked out
            // here, when the box is shown.
            const KALB_Export_Folder where = KALB_resolve_export_folder();
            KALB_GUI_SERVICES::get().show_box (
                juce::translate ("Export folder"),
                juce::translate ("The export folder \"") + where.asked
                    + juce::translate ("\" cannot be used (it must be a full path to an existing folder). "
                                       "The capture was saved in ")
                    + where.folder.getFullPathName() + ".");
            break;
        }

        case kPostPreferenceApplied:
            r.pending = false;
            if (r.i0 >= 0 && r.i0 <= 23)
                route_preference (r.i0, r.i1 == 1, true);
            break;

        default:
            break;
    }
    // Codes without a case get here too and count as done. A payload not nulled by now is left to
    // the caller's free.
    r.pending = false;
}

// An existing shape editor gets its preferences directly: seven go to the properties panel, 16 and
// 22 to the canvas. Without an editor the value waits in pref_cache until create_shape_editor
// replays it, so the index lists in both methods have to match. The front panel, if there is one,
// gets each valid index either way.
void KALB_GUI_MAIN::route_preference (int i, bool v, bool interactive)
{
    if (i < 0 || i > 23)
        return;
    // Kept apart from pref_cache, which is not written while an editor exists.
    if (i == 0)
        escape_closes_editor = v;
    if (shape_editor != nullptr)
    {
        if (i <= 22)
        {
            if (i == 0 || i == 1 || i == 7 || i == 10 || i == 12 || i == 13 || i == 14)
                shape_editor->properties->set_Preference (i, v);
            else if (i == 16)
                shape_editor->canvas->wheel_zoom_pref = v;
            else if (i == 22)
                shape_editor->canvas->wheel_open_pref = v;
        }
    }
    else
    {
        pref_cache[i] = v;
    }
    if (front_panel != nullptr)
        front_panel->set_Preference (i, v, interactive);
}

void KALB_GUI_MAIN::create_shape_editor()
{
    shape_editor = std::make_unique<KALB_SG_EDITOR_COMMON> (edited_sg, 0, 0, 0, 0, curve_table);
    // The new canvas and panel start under the window's black cover as it stands: fully black while
    // the click's cover fades (which then lowers them), clear when it has already gone (an answer
    // of the engine slower than the fade would otherwise leave them black).
    shape_editor->canvas->dim_level = shape_editor->properties->dim_level = get_cover_opacity();
    // addChildComponent leaves the visibility as it is, so this line is what makes the new editor
    // show.
    shape_editor->setVisible (true);
    addChildComponent (*shape_editor);
    // Replays what route_preference stored while there was no editor, to the same receivers.
    for (int i = 0; i <= 22; ++i)
    {
        if (i == 0 || i == 1 || i == 7 || i == 10 || i == 12 || i == 13 || i == 14)
            shape_editor->properties->set_Preference (i, pref_cache[i]);
        else if (i == 16)
            shape_editor->canvas->wheel_zoom_pref = pref_cache[i];
        else if (i == 22)
            shape_editor->canvas->wheel_open_pref = pref_cache[i];
    }
}

void KALB_GUI_MAIN::bind_shape_editor()
{
    // Shown and enabled, the generator and its ids taken, canvas, library and panel rebound, laid out.
    shape_editor->bind (edited_sg);
}

// Takes over the posted generator, makes the editor on first use and resets the canvas for a new
// session. The order matters: the generator first, then the editor, then the binding, because the
// later steps work on the bound canvas.
void KALB_GUI_MAIN::open_shape_editor (COMMAND_POST& r)
{
    auto* sg = static_cast<SG*> (r.payload);
    // A generator without data is refused and left in the record; the editor stays as it was.
    if (sg == nullptr || sg->data == nullptr)
    {
        r.pending = false;
        return;
    }
    // The editor may still be bound to the generator deleted here, so bind_shape_editor has to
    // follow before anything reads canvas->sg.
    delete edited_sg;
    edited_sg = sg;
    r.payload = nullptr;

    if (shape_editor == nullptr)
        create_shape_editor();
    shape_editor->setVisible (true);
    shape_editor->setEnabled (true);
    bind_shape_editor();

    auto* canvas = shape_editor->canvas.get();
    canvas->scale_mask = r.i0;
    canvas->scale_root = r.i1;
    front_panel->SCALE_MASK = r.i0;
    front_panel->SCALE_ROOT = r.i1;
    front_panel->LAYER_DIRTY[1] = true;
    front_panel->repaint();

    // Mode 0 takes its canvas ratio from f1, other modes from f0.
    const float s = edited_sg->data->SG_MODE == 0 ? r.f1 : r.f0;
    if (! std::isfinite (shape_editor->canvas_ratio) || ! std::isfinite (s) || shape_editor->canvas_ratio != s)
    {
        shape_editor->canvas_ratio = s;
        shape_editor->resized();
    }
    shape_editor->setInterceptsMouseClicks (true, true);
    shape_editor->setMouseClickGrabsKeyboardFocus (true);
    resized();
    grabKeyboardFocus(); // the hidden front panel had it: Escape must reach the window now

    // The canvas outlives a closed editor, so cursor, glow and selection left from the last
    // session are reset here, and the loop does the same for the segments' selection flags.
    canvas->pencil_cell_x0 = canvas->pencil_cell_x1 = 0;
    canvas->pencil_cell_y = 1;
    canvas->point_glow_fade = canvas->point_hover_fade = canvas->cursor_x = canvas->cursor_y = 0.0f;
    canvas->block_click = 0;
    canvas->sel_start = canvas->sel_end = 0.0f;
    canvas->block_cursor = canvas->point_glow = canvas->point_hover = false;
    for (auto* segment : canvas->shape.segments)
        if (segment != nullptr)
            segment->selected_start = segment->selected_bend = segment->selected_end = false;
    const int index = KALB_SG_EDITOR_CURVE_GL::shape_index_for_morph (edited_sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH],
                                                                      (int) edited_sg->SG_LFO_SHAPE.size());
    // The undo history belongs to one shape. When the morph port now picks a different one, the
    // recorded steps no longer fit and are dropped.
    if (index != canvas->history_shape_index)
        canvas->clear_history();
    r.pending = false;
}

// Swaps the generator but, unlike open_shape_editor, sets no scale, canvas ratio or keyboard
// focus. Without an editor only edited_sg is replaced; a payload without data changes nothing and
// stays in the record.
void KALB_GUI_MAIN::rebind_shape_editor (COMMAND_POST& r)
{
    auto* sg = static_cast<SG*> (r.payload);
    if (sg != nullptr && sg->data != nullptr)
    {
        delete edited_sg;
        edited_sg = sg;
        r.payload = nullptr;
        if (shape_editor != nullptr)
        {
            const bool was_visible = shape_editor->isVisible();
            bind_shape_editor(); // binding shows the editor; a hidden one needs the window laid out
            if (! was_visible)
            {
                shape_editor->setVisible (true);
                resized();
            }
        }
    }
    r.pending = false;
}

// The editor is hidden, not destroyed, and edited_sg stays as well, so later posts can still reach
// both. The front panel is refreshed even if the editor was already hidden.
void KALB_GUI_MAIN::close_shape_editor()
{
    if (shape_editor != nullptr && shape_editor->isVisible())
    {
        shape_editor->setVisible (false);
        resized();
    }
    if (front_panel != nullptr)
    {
        std::fill (front_panel->VALUE_SHOW_TIME.begin(), front_panel->VALUE_SHOW_TIME.end(), 0.0f);
        front_panel->repaint();
        front_panel->mark_all_for_redraw();
        resized();
    }
}

// Callers check that editor and canvas exist. An index of -1 means no preview was noted. If the
// preview began on shape 2 and the canvas now shows shape 3, the undo history is cleared; if it
// still shows shape 2, the history is kept.
void KALB_GUI_MAIN::morph_preview_off()
{
    auto* canvas = shape_editor->canvas.get();
    canvas->morph_shape_shown = false;
    if (canvas->morph_shape_index != -1)
    {
        if (canvas->morph_shape_index != canvas->shape_index)
            canvas->clear_history();
        canvas->morph_shape_index = -1;
    }
}

// Needs an existing shape editor; its three parts are checked one by one.
void KALB_GUI_MAIN::reselect()
{
    if (shape_editor->canvas != nullptr)
        shape_editor->canvas->reset_SG_SHAPE_SELECT();
    if (shape_editor->library != nullptr)
        shape_editor->library->refresh_thumbnails();
    if (shape_editor->properties != nullptr)
        shape_editor->properties->reset_SG_SHAPE_SELECT();
}

void KALB_GUI_MAIN::show_unison_voices (KALB_SG_EDITOR_CURVE_GL& canvas, const SG_EDITOR_SGC_FOR_GUI_UPDATE& u)
{
    std::vector<std::tuple<float, float, double, double>> voices;
    // The count comes with the record, so it is held to 0..kUnisonVoices before it limits the
    // index into u.unison.
    const int count = juce::jlimit (0, SG_EDITOR_SGC_FOR_GUI_UPDATE::kUnisonVoices, (int) u.unison_count);
    voices.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
        voices.emplace_back (u.unison[k].x, u.unison[k].y, u.unison[k].offset, u.unison[k].base_hz);
    // Compared whole (NaN never equals itself, so such a voice counts as moved every time).
    if (voices != canvas.live_points)
    {
        // The version rises only together with a new list, so a reader can detect a change by
        // comparing one number.
        canvas.live_points = std::move (voices);
        ++canvas.live_points_version;
    }
}

void KALB_GUI_MAIN::show_live_state (COMMAND_POST& r)
{
    auto* live = static_cast<SG_EDITOR_PROPERTY_SNAPSHOT*> (r.payload);
    if (live == nullptr)
    {
        r.pending = false;
        return;
    }
    // A snapshot may come before any generator was opened; the editor is then created with a null
    // edited_sg.
    if (shape_editor == nullptr)
        create_shape_editor();

    // The node's three values, in the record's order: in is where the node reads its shape (an
    // LFO's playback position, a follower's input), out the shape's value there (the level the
    // follower's crosshair marks) and follow the value the node hands on (its output).
    const auto& u = live->record;
    const float position = u.in, input_level = u.out, output = u.follow;
    const bool has_morph_shape = live->has_shape, feed_running = u.editor_on;
    if (auto* canvas = shape_editor->canvas.get())
    {
        // -1 stands for no generator and matches neither branch, so the canvas then gets only
        // live_display.
        const int m = canvas->sg != nullptr && canvas->sg->data != nullptr ? canvas->sg->data->SG_MODE : -1;
        if (m == 1 || m == 2)
        {
            canvas->live_position = position;
            canvas->live_value = output;
        }
        else if (m == 0)
        {
            canvas->live_value = output;
            canvas->live_phase = position;
            canvas->live_level = input_level;
            show_unison_voices (*canvas, u);
            // Turns the phase into a place in the shape, start + speed * phase wrapped to 0..1:
            // start 0.25, speed 2 and phase 0.5 give x = 3.25 and so 0.25. The added 2 is whole
            // and drops out. With speed 1 and start 0 nothing is wrapped, so a phase of 1 stays 1
            // instead of becoming 0.
            if (canvas->shape.speed != 1.0f || canvas->shape.start != 0.0f)
            {
                const float x = canvas->shape.start + 2.0f + canvas->shape.speed * canvas->live_phase;
                canvas->live_phase = juce::jlimit (0.0f, 1.0f, x - std::floor (x));
            }
        }
        canvas->live_display = feed_running;
    }
    if (auto* props = shape_editor->properties.get())
    {
        for (int k = 0; k < 18; ++k)
        {
            if (k == SG_PORT_MORPH && has_morph_shape)
                continue;
            auto& knob = props->knobs[k];
            // A knob that is being dragged or still animating is not overwritten, or the engine's
            // value would pull it away from the pointer. The display values are set along with it,
            // so no gap is left between them.
            if (! knob.dragging && knob.animation <= 0.0f && knob.value != u.port_values[k])
            {
                knob.value = knob.display_value = knob.display_shown = u.port_values[k];
                props->repaint();
            }
            if (knob.value_2 != u.port_values_2[k])
            {
                knob.value_2 = knob.display_value_2 = u.port_values_2[k];
                props->repaint();
            }
        }
    }
    // Deleted here and nulled in the record, so that the caller's free does not delete it a second
    // time.
    delete live;
    r.payload = nullptr;
    r.pending = false;
}

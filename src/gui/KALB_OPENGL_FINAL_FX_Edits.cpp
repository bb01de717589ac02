// Front panel edits that reach host parameters, the option queries of the drawing and the mouse
// handlers, button grids, the value-lock file and the panel's preferences.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/HostParamWriter.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "files/SafeFileIO.h"
#include "files/DataFolders.h"

#include <cmath>

namespace ffx_edits
{
// Reads at most kTextSize bytes, so a label without a terminating zero is accepted.
juce::String label_text (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

/// `value` snapped to the steps that parameter 48 asks for (n = floor(100 p) steps when 3 or
/// more and 0 < p < 1), else unchanged.
float snap_to_steps (float value, float p48)
{
    // A p48 of 0.055 gives 5 steps at 0, 0.25, 0.5, 0.75 and 1. The value 0.3 then becomes index
    // floor((0.3 + 0.125) * 4) = 1, which returns 0.25.
    const int n = (int) std::floor (100.0f * p48);
    if (! (n >= 3 && p48 > 0.0f && p48 < 1.0f))
        return value;
    int index;
    if (value >= 1.0f)
        index = n - 1;
    else if (value <= 0.0f)
        index = 0;
    else
        index = juce::jlimit (0, n - 1, (int) std::floor ((value + 0.5f / (float) (n - 1)) * (float) (n - 1)));
    // The ends are returned as exact constants, so rounding in the multiplication below cannot
    // leave the top step just short of 1.
    if (index == n - 1)
        return 1.0f;
    if (index == 0)
        return 0.0f;
    return (float) index * (1.0f / (float) (n - 1));
}
} // namespace ffx_edits

// Shortens ___POST to the one float and one integer used here. The warm-up command ignores both
// and sends -1 in its four position arguments.
void KALB_OPENGL_FINAL_FX::post (int code, float f0, int i0)
{
    if (code == kCommandWarmUp)
        ___POST (true, code, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, nullptr);
    else
        ___POST (true, code, false, 0, 0, 0, 0, f0, 0.0f, 0.0f, i0, 0, 0, nullptr, nullptr);
}

// Carries one panel edit to its host parameter. Mode 0 is a single write, 1 opens a gesture and
// writes, 2 closes it without writing, 3 and 4 write through set_in_gesture. The return value says
// whether the label starts with "+" or "*", not whether a write took place; it is false if the
// parameters or the element are missing.
bool KALB_OPENGL_FINAL_FX::_____Set_Parameter_from_GUI (bool from_button_grid, bool to_host, int pos, int mode, float value)
{
    auto* e = pos >= 0 ? get_element (pos) : nullptr;
    if (HOST_PARAMS == nullptr || e == nullptr)
        return false;
    // The label is searched once and the answer kept in options[15], so a later label change has
    // no effect until the option is unset again.
    if (e->options[15] == FFX_Element::kOptionUnset)
        e->options[15] = ffx_edits::label_text (*e).contains (juce::translate (":UPDATEALLPROC")) ? 1 : 0;
    if (e->options[15] == 1)
        post (kCommandWarmUp, 0.0f, 0);

    float v = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    mark_element (pos);
    // The element's masters switch on with a real edit only: a press still below its drag threshold
    // posts nothing else. A button of a module that was off stays lit when the press woke the module.
    if (to_host && (mode == 1 || mode == 3) && switch_on_masters_of (pos) && ! from_button_grid && v == 0.0f
        && e->kind == 23)
    {
        // The press asked for 0, but its module has just been switched on, so 1 is written and the
        // held button is dropped. switch_on_masters_of is called before the grid, value and kind
        // tests because it has to act for the other edits of modes 1 and 3 as well.
        mouse.button_held = false;
        mouse.button_held_element = -1;
        v = 1.0f;
    }
    const bool result = label_starts_with_plus_or_star (*e);
    // Without to_host the edit ends here: the label is refreshed, and neither the parameter nor
    // the undo state is touched.
    if (! to_host)
    {
        post (kCommandKnobLabel, 0.0f, pos);
        return result;
    }
    if (e->host_param_index < 0 || e->host_param_index >= (int) HOST_PARAMS->size())
        return result;
    // Snapping comes before the mode switch so that the host, the undo entries and the element
    // receive the same stepped value.
    v = ffx_edits::snap_to_steps (v, e->FFX_PARAM[48]);
    auto* link = (*HOST_PARAMS)[(size_t) e->host_param_index];
    if (link == nullptr)
        return result;
    const int host_index = e->host_param_index;
    // Keeps open_gestures free of duplicates: opening twice adds one entry, and closing an index
    // that is not listed does nothing. end_open_gestures depends on this list.
    auto note_gesture = [this, host_index] (bool open)
    {
        auto it = std::find (open_gestures.begin(), open_gestures.end(), host_index);
        if (open && it == open_gestures.end())
            open_gestures.push_back (host_index);
        if (! open && it != open_gestures.end())
            open_gestures.erase (it);
    };

    // Every write goes through the host parameter writer: the routing then knows the edit for
    // the plug-in's own, and the gesture and the hold flag open and close together.
    using writer = KALB_HOST_PARAM_WRITER;
    if (link->choice)
    {
        if (link->choice_parameter == nullptr)
            return result;
        switch (mode)
        {
            case 0: writer::set (*link, v); break;
            case 1:
                // The undo entry takes the value from the start of the edit and is posted before
                // the parameter changes.
                post (kCommandKnobUndoPushValueOf, EDIT_START_VALUE, pos);
                writer::begin (*link);
                writer::set (*link, v);
                note_gesture (true);
                break;
            case 2:
                // Closing a gesture uses v for the undo state alone, so the last value must
                // already have been written by an earlier call.
                post (kCommandKnobUndoSetCurrent, v, pos);
                writer::end (*link);
                note_gesture (false);
                break;
            case 3:
                // Mode 3 on a choice is a complete edit in one call, so it posts the old value and
                // then the new one for undo.
                post (kCommandKnobUndoPush, e->out_value, pos);
                post (kCommandKnobUndoSetCurrent, v, pos);
                writer::set_in_gesture (*link, v);
                e->value = v;
                break;
            case 4:
                writer::set_in_gesture (*link, v);
                e->value = v;
                break;
            default: return result;
        }
    }
    else
    {
        if (link->float_parameter == nullptr)
            return result;
        // Updates the element at once so the panel shows the edit. out_value is left alone when
        // the link has follow_tag set.
        auto take = [e, link, v]
        {
            e->value = v;
            if (! link->follow_tag)
                e->out_value = v;
        };
        switch (mode)
        {
            case 0:
                writer::set (*link, v);
                take();
                break;
            case 1:
                post (kCommandKnobUndoPushValueOf, EDIT_START_VALUE, pos);
                writer::begin (*link);
                writer::set (*link, v);
                note_gesture (true);
                take();
                break;
            case 2:
                post (kCommandKnobUndoSetCurrent, v, pos);
                writer::end (*link);
                note_gesture (false);
                break;
            // For float parameters modes 3 and 4 act alike and post no undo entries, unlike mode 3
            // of a choice.
            case 3: case 4:
                writer::set_in_gesture (*link, v);
                take();
                if (link->hold)
                    take();
                break;
            default: return result;
        }
    }
    // Flag 3 makes the next paint redraw the value texts, since FFX_OR_render maps it to layer 5.
    LAYER_DIRTY[3] = true;
    repaint();
    LAYER_DIRTY[4] = true;
    return result;
}

// Closes what mode 1 opened and mode 2 has not yet closed. Each index is checked against the
// current parameter list, and the list is emptied even without parameters, so a second call does
// nothing.
void KALB_OPENGL_FINAL_FX::end_open_gestures()
{
    // A gesture left open would keep the host's automation in touch mode and the link's hold flag set.
    if (HOST_PARAMS != nullptr)
        for (int host_index : open_gestures)
            if (host_index >= 0 && host_index < (int) HOST_PARAMS->size())
                if (auto* link = (*HOST_PARAMS)[(size_t) host_index])
                    KALB_HOST_PARAM_WRITER::end (*link);
    open_gestures.clear();
}

// The answer is worked out on the first query and then kept in options[10]. A missing element
// counts as not editable.
bool KALB_OPENGL_FINAL_FX::FFX_PROPS_ALLOW_EDIT (int pos)
{
    auto* e = get_element (pos);
    if (e == nullptr)
        return false;
    // The option record keeps 0 for a label with ":NOEDIT:", 1 without.
    if (e->options[10] == FFX_Element::kOptionUnset)
        e->options[10] = ffx_edits::label_text (*e).containsIgnoreCase (juce::translate (":NOEDIT:")) ? 0 : 1;
    return e->options[10] != 0;
}

bool KALB_OPENGL_FINAL_FX::FFX_PROPS_NOCURVEDRAW (int pos)
{
    return get_element (pos) != nullptr && pos < kSlots && PANEL_OPTIONS[(size_t) pos].no_curve_draw;
}

// Splits an element into button cells and returns them in the order of their step numbers. The
// caller owns the vector and each element in it and must delete both. Null comes back for a null
// element, an empty grid, or when rows times columns (including the extra row) plus extra exceeds
// 4096.
std::vector<FFX_Element*>* KALB_OPENGL_FINAL_FX::get_Button_Sub_Element (const FFX_Element* element, int columns,
                                                                       int rows, int extra, float margin_x,
                                                                       float margin_y)
{
    if (element == nullptr || columns <= 0 || rows < 0)
        return nullptr;
    // Extra buttons take one more row of the height: 2 rows plus extras divide it by 3.
    const int R = extra > 0 ? rows + 1 : rows;
    // Counts come from panel parameters: a grid beyond 256 cells cannot be a real layout.
    if ((long long) R * columns <= 0 || (long long) R * columns + extra > 4096)
        return nullptr;
    const float x = element->x, y = element->y, w = element->w, h = element->h;
    const float cw = w / (float) columns, ch = h / (float) R;
    // A margin of 1 takes 35 percent of the cell from each side, which leaves 30 percent for the
    // button.
    const float px = cw * 0.35f * margin_x, py = ch * 0.35f * margin_y;
    auto* cells = new std::vector<FFX_Element*>();
    auto add = [&] (float bx, float by)
    {
        auto* c = FFX_Element_copy (element);
        c->x = bx;
        c->y = by;
        c->w = cw - 2.0f * px;
        c->h = ch - 2.0f * py;
        cells->push_back (c);
    };
    // The extra row lies at the bottom and is added first, so its cells hold the lowest steps.
    // Fewer extras than columns are centred: 2 extras under 4 columns start one cell in. Otherwise
    // they are spaced evenly over the whole width.
    if (extra > 0)
    {
        const float by = (float) rows * ch + py + y;
        for (int i = 0; i < extra; ++i)
            if (columns > extra)
                add ((float) i * cw + px + (float) (columns - extra) * 0.5f * cw + x, by);
            else
                add ((w / (float) extra) * (float) i + px + x, by);
    }
    // Rows run from the bottom up and cells from left to right, so a higher step sits higher on
    // the panel. draw_buttons indexes the cells by this order.
    for (int r = rows - 1; r >= 0; --r)
        for (int i = 0; i < columns; ++i)
            add ((float) i * cw + px + x, (float) r * ch + py + y);
    return cells;
}

bool _VEXO_set_all_lock_user (const bool locks[256])
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    // The file name and its "1"/"0" bytes are data, never translated.
    const juce::File file = juce::File (folder).getChildFile ("userlock.txt");
    if (file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;
    // The file content is exactly 256 characters, one per lock in slot order, with no terminating
    // zero or line end.
    char text[256];
    for (int k = 0; k < 256; ++k)
        text[k] = locks[k] ? '1' : '0';
    // Written beside the file and renamed over it: a failed write leaves the old locks in place.
    return PresetText_replace_file (file, text, sizeof (text));
}

// Stores the value first, so an index without a case is remembered too, then applies its effect.
// An index outside 0..23 is ignored.
void KALB_OPENGL_FINAL_FX::set_Preference (int index, bool value, bool from_user)
{
    if (index < 0 || index >= 24)
        return;
    preferences[index] = value;
    switch (index)
    {
        case 5: PREF_FULL_GL = value; break;
        case 6: repaint(); break;
        case 7: PREF_WHEEL_KNOBS = value; break;
        case 8:
            // The restart message appears only for a change made by the user, and is left out when
            // no show_box handler is set.
            if (from_user)
            {
                const juce::String product = "VEXO Ostrel 15";
                if (auto& box = KALB_GUI_SERVICES::get().show_box)
                    box (product + juce::translate (" need restart."),
                         juce::translate ("Changing ") + product
                             + juce::translate (" latency compensation requires a restart.\n\nPlease save your "
                                                "project and reload it to activate changes."));
            }
            break;
        case 10: PREF_HIDE_CURSOR = value; break;
        case 12: PREF_WAVE_GLOW = value; break;
        case 13:
            if (value != PREF_FAST_ANIMATION)
            {
                PREF_FAST_ANIMATION = value;
                timer_period_ms = value ? 1 : 35;
                // A running timer is restarted so that the new period of 1 or 35 ms applies at
                // once; a stopped one stays stopped.
                if (isTimerRunning())
                {
                    stopTimer();
                    startTimer (timer_period_ms);
                }
            }
            break;
        case 14:
            PREF_HALF_GLOW = value;
            PANEL_SIZE = -1;
            resized();
            break;
        case 18:
            if (value != PREF_HIGH_CONTRAST)
            {
                PREF_HIGH_CONTRAST = value;
                // draw_name picks its colours by this preference and the names are part of layer
                // 0, so that layer has to be redrawn before the change shows.
                LAYER_DIRTY[0] = true;
                repaint();
            }
            break;
        case 19: PREF_RIGHT_CLICK_MENU = value; break;
        default: break;
    }
}

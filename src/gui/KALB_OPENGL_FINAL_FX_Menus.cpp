// The front panel's menus, raised by the mouse handlers and shown by the mouse timer: the lock
// menu, the morph-shape menu and the value-list menu. Menus and boxes are asynchronous; an answer
// that arrives after the panel closed is ignored.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "engine/chain/PresetLocks.h"
#include "gui/CustomPopupMenu.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>

namespace ffx_menus
{
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int nearest (float x) { return (int) std::floor (x + 0.5f); }

juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

/// Whether lock group `groups` holds lock mode `mode` (1..3).
bool group_holds (int groups, int mode)
{
    // Groups 0 to 2 stand for a single mode, 3 to 5 for a pair and 6 for all three. Mode 2 is
    // therefore held by groups 1, 3, 5 and 6, and an unknown group holds none.
    switch (groups)
    {
        case 0: return mode == 1;
        case 1: return mode == 2;
        case 2: return mode == 3;
        case 3: return mode == 1 || mode == 2;
        case 4: return mode == 1 || mode == 3;
        case 5: return mode == 2 || mode == 3;
        case 6: return mode >= 1 && mode <= 3;
        default: return false;
    }
}
} // namespace ffx_menus

// Advances the timed mouse states, opens the menus that were requested and stops its own timer
// once nothing is left to do.
void KALB_OPENGL_FINAL_FX::mouse_timer_step()
{
    // The mouse timer ticks on its own 5 ms period; its fades keep the pace of the panel's frames,
    // which advance by one timer period per frame: the measured time is shared out over the ticks
    // of a frame, so a flash at 1.7 per second takes as long as the panel's ring that draws it.
    const auto now = KALB_gui_now();
    // The cap of 0.1 s keeps a fade from jumping to its end after a long pause. A tick of 5 ms
    // with 4 ticks per frame advances the fades by 0.00125 s.
    const float dt = juce::jlimit (0.0f, 0.1f, (float) (now - mouse.last_tick_ms) * 0.001f) / (float) ticks_per_frame();
    mouse.last_tick_ms = now;

    if (mouse.redraw_delay > 0.0f)
    {
        // Counts down at 10 per second of shared time, so a delay of 0.5 takes 0.05 s. The redraw
        // happens once, on the tick that reaches zero.
        mouse.redraw_delay -= 10.0f * dt;
        if (mouse.redraw_delay <= 0.0f)
        {
            mouse.redraw_delay = 0.0f;
            mark_all_for_redraw();
        }
    }
    // The flash is drawn as indicator ring A, whose fade on the panel's timer asks for its frames.
    if (mouse.dblclick_flash > 0.0f)
        mouse.dblclick_flash = juce::jmax (0.0f, mouse.dblclick_flash - 1.7f * dt);

    // Each show function clears its own request first, so the next tick does not open the same
    // menu again.
    if (mouse.lock_menu_request)
        show_lock_menu();
    if (mouse.morph_menu_request)
        show_morph_menu();
    if (mouse.value_menu_request)
        show_value_menu();

    if (mouse.wheel_show > 0.0f)
    {
        mouse.wheel_show = juce::jlimit (0.0f, 1.0f, mouse.wheel_show - 2.2f * dt);
        // The exact comparison works because the clamp above returns precisely 0 at the end of the
        // fade.
        if (mouse.wheel_show == 0.0f)
        {
            WHEEL_ACTIVE = false;
            WHEEL_INDEX = -1;
            LAYER_DIRTY[3] = true; // the wheeled knob's value text starts its fade
            request_frame (getLocalBounds());
        }
    }

    // The timer stops only when all fades and requests are finished; a request raised after that
    // waits until the timer is started again.
    if (mouse.redraw_delay <= 0.0f && mouse.dblclick_flash <= 0.0f && mouse.wheel_show <= 0.0f
        && ! mouse.lock_menu_request && ! mouse.morph_menu_request && ! mouse.value_menu_request)
        mouse.timer.stopTimer();
}

// ---------------------------------------------------------------------------------------------
// Lock menu

void KALB_OPENGL_FINAL_FX::show_lock_menu()
{
    mouse.lock_menu_request = false;
    CustomPopupMenu menu;
    menu.addItem (11, juce::translate ("Lock All"));
    menu.addItem (12, juce::translate ("Lock None"));
    menu.addItem (4, juce::translate ("Lock Invert"));
    menu.addSeparator();
    const bool in_lock_mode = LOCK_MODE_FLAGS[0] || LOCK_MODE_FLAGS[1] || LOCK_MODE_FLAGS[2] || LOCK_MODE_FLAGS[3];
    menu.addItem (13, juce::translate ("Exit Lock Mode"), in_lock_mode);
    menu.addSeparator();
    // The ids 14 to 16 carry the lock mode: the answer minus 13 gives 1 to 3. Ids start above 0
    // because 0 reports a dismissed menu.
    for (int k = 1; k <= 3; ++k)
        menu.addItem (13 + k, juce::translate ("Same as Lock ") + juce::String (k));
    mouse.menu_open = true;
    ++mouse.menus_shown;
    juce::Component::SafePointer<KALB_OPENGL_FINAL_FX> self (this);
    menu.show (this, 0, [self] (int result)
    {
        if (self != nullptr)
            self->take_lock_menu_result (result);
    });
}

void KALB_OPENGL_FINAL_FX::take_lock_menu_result (int result)
{
    if (result == 0)
        return; // dismissed: the next press on the panel is swallowed
    mouse.menu_open = false;
    if (result == 13)
    {
        // Leaving lock mode only sends a message; the lock table is not changed.
        KALB_post_to_parent (*this, 5111);
        return;
    }
    if (result != 11 && result != 12 && result != 4 && (result < 14 || result > 16))
        return;
    // A pending reload is done before the edit, because "Lock Invert" builds on the current locks.
    if (USER_LOCK_RELOAD)
    {
        USER_LOCK_RELOAD = false;
        _VEXO_get_all_lock_user (USER_LOCK);
    }
    // For "Same as Lock" all slots are cleared here first, so slots beyond the list or without an
    // element end up unlocked.
    for (int k = 0; k < kSlots; ++k)
    {
        if (result == 11)
            USER_LOCK[k] = true;
        else if (result == 12 || result >= 14)
            USER_LOCK[k] = false;
        else
            USER_LOCK[k] = ! USER_LOCK[k];
    }
    if (result >= 14)
    {
        // Answer 15 gives mode 2, which locks the elements in groups 1, 3, 5 and 6.
        const int mode = result - 13;
        const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
        for (int i = 0; i < n; ++i)
            if (auto* e = FFX_ALL_ELEMENTS[(size_t) i])
                USER_LOCK[i] = ffx_menus::group_holds (e->lock_groups, mode);
    }
    // The new table is handed over before the message goes out, so its receiver can read the new
    // locks.
    _VEXO_set_all_lock_user (USER_LOCK);
    KALB_post_to_parent (*this, 5115);
    mark_all_for_redraw();
}

// ---------------------------------------------------------------------------------------------
// Morph-shape menu

void KALB_OPENGL_FINAL_FX::show_morph_menu()
{
    mouse.morph_menu_request = false;
    auto* e = get_element (mouse.morph_menu_index);
    // The menu opens a tick or more after the press. The stored pointer is compared with the
    // element now at that position, which catches a list replaced in between.
    if (e == nullptr || e != mouse.morph_menu_element || mouse.morph_menu_shape == nullptr)
    {
        clear_morph_selection();
        return;
    }
    CustomPopupMenu sub;
    // The label decides which set of basic shapes is offered. Their ids, 13 to 16 and 20 to 26,
    // are turned into an index from 0 when the answer is posted.
    const bool retime = ffx_menus::label_of (*e).contains ("*TIME:NOTRAIL:");
    if (retime)
    {
        sub.addItem (13, juce::translate ("Basic Groove"));
        sub.addSeparator();
        sub.addItem (14, juce::translate ("Inverted Groove"));
        sub.addSeparator();
        sub.addItem (15, juce::translate ("Basic Reverse"));
        sub.addSeparator();
        sub.addItem (16, juce::translate ("Basic Forward/Reverse"));
    }
    else
    {
        sub.addItem (20, juce::translate ("Unipolar 0 to 1"));
        sub.addItem (21, juce::translate ("Unipolar 0 to Sine"));
        sub.addItem (22, juce::translate ("Unipolar 0 to Triangle"));
        sub.addItem (23, juce::translate ("Unipolar 0 to Square"));
        sub.addSeparator();
        sub.addItem (24, juce::translate ("Bipolar Center to Sine"));
        sub.addItem (25, juce::translate ("Bipolar Center to Triangle"));
        sub.addItem (26, juce::translate ("Bipolar Center to Square"));
    }
    CustomPopupMenu menu;
    menu.addSubMenu (juce::translate (retime ? "Create Basic Retime" : "Create Basic Morphs"), sub);
    menu.addSeparator();
    menu.addItem (1, juce::translate ("Insert This Morph"), mouse.morph_can_insert);
    menu.addItem (2, juce::translate ("Remove This Morph"), mouse.morph_can_remove);
    menu.addSeparator();
    menu.addItem (3, juce::translate ("Start With This Morph"));
    // The ranged entry appears only for elements with option 34 set to 1, the same ones
    // update_VISUAL_DST_SRC reads modulation from.
    if (e->options[34] == 1)
        menu.addItem (4, juce::translate ("Start With This Morph (Ranged)"));
    menu.addSeparator();
    menu.addItem (5, juce::translate ("Reverse Shape Order"), mouse.morph_can_remove);
    mouse.menu_open = true;
    ++mouse.menus_shown;
    juce::Component::SafePointer<KALB_OPENGL_FINAL_FX> self (this);
    menu.show (this, 0, [self] (int result)
    {
        if (self != nullptr)
            self->take_morph_menu_result (result);
    });
}

void KALB_OPENGL_FINAL_FX::clear_morph_selection()
{
    // Frees the shape if the selection still owns it; after a command took it with release() there
    // is nothing left to free.
    mouse.morph_menu_shape.reset();
    mouse.morph_menu_element = nullptr;
    mouse.morph_menu_index = -1;
}

// Sends a morph command addressed by the selected element's level and index, so the selection must
// not be cleared before this call. Ownership of the shape passes to the command; commands without
// a shape pass null.
void KALB_OPENGL_FINAL_FX::post_morph (int code, int i0, KALB_SHAPE_Store* shape)
{
    auto* e = get_element (mouse.morph_menu_index);
    ___POST (true, code, false, 0, e != nullptr ? e->sg_level : 0, 0, e != nullptr ? e->sg_index : 0, 0.0f, 0.0f, 0.0f,
             i0, 0, 0, COMMAND_POST_owned (shape), nullptr);
}

void KALB_OPENGL_FINAL_FX::take_morph_menu_result (int result)
{
    mouse.menu_open = false;
    auto* e = get_element (mouse.morph_menu_index);
    // A list that arrived while the menu was open makes the selection name another element.
    if (result == 0 || e == nullptr || e != mouse.morph_menu_element || mouse.morph_menu_shape == nullptr)
    {
        clear_morph_selection();
        return;
    }
    const int n = mouse.morph_count;
    const float p = mouse.morph_position;
    switch (result)
    {
        case 1:
        {
            int k = 0;
            // Finds the shape after which the new one goes. With 5 shapes and position 0.5, 0.5 *
            // 3 = 1.5 rounds to 2.
            if (n >= 2)
                k = p >= 1.0f ? n - 2 : p <= 0.0f ? 0 : juce::jmin (ffx_menus::nearest (p * (float) (n - 2)), n - 2);
            // Puts the knob on the inserted shape. In the example it becomes index 3 of 6 shapes,
            // so the position is 3 / 5 = 0.6. With a single shape the new one is the last, hence
            // 1.
            const float q = n < 2 ? 1.0f : (float) (k + 1) / (float) n;
            _____Set_Parameter_from_GUI (false, true, mouse.morph_param_index, 0, juce::jlimit (0.0f, 1.0f, q));
            post_morph (kCommandMorphShapeAdd, k, mouse.morph_menu_shape.release());
            break;
        }
        case 2:
        {
            int j = 0;
            // Picks the shape nearest to the knob: with 5 shapes and position 0.5, 0.5 * 4 gives
            // index 2. With fewer than two shapes it is index 0.
            if (n >= 2)
                j = p >= 1.0f ? n - 1 : p <= 0.0f ? 0 : juce::jmin (ffx_menus::nearest (p * (float) (n - 1)), n - 1);
            post_morph (kCommandMorphShapeDelete, j, nullptr);
            break;
        }
        case 3: case 4:
        {
            // Starting over drops the other shapes, so the user is asked first when there is more
            // than one.
            if (n > 1)
            {
                // The copy stays with the panel until the answer; no other morph menu opens meanwhile.
                mouse.morph_box_open = true;
                juce::Component::SafePointer<KALB_OPENGL_FINAL_FX> self (this);
                KALB_GUI_SERVICES::get().ask_ok_cancel (
                    juce::translate ("Delete All Current Shapes?"),
                    juce::translate ("Delete All Current Shapes and start with this morph shape?"),
                    [self, result] (bool ok)
                    {
                        if (self == nullptr)
                            return;
                        self->mouse.morph_box_open = false;
                        if (ok)
                            self->start_with_morph (result == 4);
                        self->clear_morph_selection();
                    });
                // Leaves without clearing the selection, because the answer above still needs it.
                return;
            }
            start_with_morph (result == 4);
            break;
        }
        case 5: post_morph (kCommandMorphShapesReverse, 0, nullptr); break;
        case 20: case 21: case 22: case 23: case 24: case 25: case 26:
            // The knob goes back to 0 before the new set of shapes is requested.
            _____Set_Parameter_from_GUI (false, true, mouse.morph_param_index, 0, 0.0f);
            post_morph (kCommandMorphStartEnd, result - 20, nullptr);
            break;
        case 13: case 14: case 15: case 16:
            _____Set_Parameter_from_GUI (false, true, mouse.morph_param_index, 0, 0.0f);
            post_morph (kCommandMorphGroove, result - 13, nullptr);
            break;
        default: break;
    }
    clear_morph_selection();
}

// Scales the copied shape into the element's range and offset, then posts it as the only shape.
// The scaling applies to both menu entries; `ranged` only sets the index sent with the command.
void KALB_OPENGL_FINAL_FX::start_with_morph (bool ranged)
{
    auto* e = get_element (mouse.morph_menu_index);
    if (e == nullptr || e != mouse.morph_menu_element || mouse.morph_menu_shape == nullptr)
        return;
    const int i = mouse.morph_menu_index;
    const float range = VISUAL_VALUES[i][1], offset = VISUAL_VALUES[i][2];
    // A negative table entry means that no range or offset element is linked. The defaults, 1 and
    // 0.5, give a centre of 0.5 and leave heights between 0 and 1 unchanged.
    const float r = range >= 0.0f ? range : 1.0f;
    const float o = offset >= 0.0f ? offset : 0.5f;
    // The centre moves within the room the range leaves free. With range 0.5 and offset 1 it is
    // 0.25 + 0.5 = 0.75, so heights 0 and 1 become 0.5 and 1.
    const float c = 0.5f * r + (1.0f - r) * o;
    for (auto* s : mouse.morph_menu_shape->segments)
        if (s != nullptr)
        {
            s->y1 = juce::jlimit (0.0f, 1.0f, (s->y1 - 0.5f) * r + c);
            s->y2 = juce::jlimit (0.0f, 1.0f, (s->y2 - 0.5f) * r + c);
        }
    // The morph knob goes back to the first shape, as with every other fresh start of the list.
    _____Set_Parameter_from_GUI (false, true, mouse.morph_param_index, 0, 0.0f);
    post_morph (kCommandMorphShapeOnly, ranged ? 1 : 0, mouse.morph_menu_shape.release());
}

// ---------------------------------------------------------------------------------------------
// Value-list menu

void KALB_OPENGL_FINAL_FX::show_value_menu()
{
    mouse.value_menu_request = false;
    auto* e = get_element (mouse.value_menu_element);
    // The test on entry 48 is written as a negation so that a value that is not a number also
    // fails it and no menu opens.
    if (e == nullptr || HOST_PARAMS == nullptr || e->host_param_index < 0 || e->host_param_index >= (int) HOST_PARAMS->size()
        || ! (e->FFX_PARAM[48] > 0.0f && e->FFX_PARAM[48] < 1.0f))
        return;
    auto* link = (*HOST_PARAMS)[(size_t) e->host_param_index];
    if (link == nullptr || ! link->choice || link->choice_parameter == nullptr)
        return;
    const auto& choices = link->choice_parameter->choices;
    const int N = choices.size();
    int c = 0;
    if (N >= 2)
    {
        const float v = juce::jlimit (0.0f, 1.0f, std::isfinite (e->value) ? e->value : 0.0f);
        // Finds the entry to tick: with 5 choices, a value of 0.5 gives 0.5 * 4 = 2. A value that
        // is not finite was turned into 0 above and ticks the first one.
        c = v >= 1.0f ? N - 1 : v <= 0.0f ? 0 : juce::jmin (ffx_menus::nearest (v * (float) (N - 1)), N - 1);
    }
    CustomPopupMenu menu;
    for (int k = 0; k < N; ++k)
        menu.addItem (k + 1, choices[k], true, k == c);
    ++mouse.menus_shown;
    const int element = mouse.value_menu_element;
    // Kept only for comparison in the answer and not dereferenced, as the element may have been
    // deleted by then.
    const void* which = e;
    juce::Component::SafePointer<KALB_OPENGL_FINAL_FX> self (this);
    menu.show (this, 0, [self, element, which, N] (int m)
    {
        if (self == nullptr)
            return;
        if (m >= 1 && self->get_element (element) == which)
        {
            const int i = juce::jmin (m - 1, N - 1);
            // The first and last choices map to exactly 0 and 1, and others to even steps: choice
            // 3 of 0 to 4 gives 0.75. Testing for the last one first also covers a single choice,
            // which would otherwise divide by zero.
            const float value = (i == N - 1) ? 1.0f : i == 0 ? 0.0f : (float) i / (float) (N - 1);
            self->_____Set_Parameter_from_GUI (false, true, element, 0, value);
        }
        // Runs after a dismissed menu as well, so the value text is drawn again whatever the
        // answer was.
        self->LAYER_DIRTY[3] = true;
        self->repaint();
        self->LAYER_DIRTY[4] = true;
        self->wake();
    });
}

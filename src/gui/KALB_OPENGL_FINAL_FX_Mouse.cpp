// The front panel's mouse editing: knob presses, drags and releases, buttons and button grids,
// curve display presses, double-clicks, the wheel, and the master modules an edit switches on.

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "engine/chain/PresetLocks.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/PopupMenuLookAndFeel.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>

namespace ffx_mouse
{
// The scan stops at the first zero byte or at kTextSize, so a label that fills its whole array
// without a terminator is still read within bounds. The length passed on is in bytes, not
// characters.
juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

// Kinds 9 and 10 are handled as curve displays: they can open the shape editor and can be the
// target of a morph menu.
bool is_curve (int kind) { return kind == 9 || kind == 10; }

/// floor(x), or 0 for a value that is not a finite number of sensible size (panel parameters
/// come from preset files).
int floor_count (float x)
{
    // Infinity and NaN must go before the cast, because converting them to int is undefined. The
    // clamp below does the same job for finite values too large for an int.
    if (! std::isfinite (x))
        return 0;
    return (int) std::floor (juce::jlimit (-100000.0f, 100000.0f, x));
}

/// The first d of 1..8 for which `label` holds `tag` followed by d (ignoring case), else -1.
int tag_digit (const juce::String& label, const char* tag)
{
    // The digits are tried in rising order and matched as plain text, so a label with the tag
    // followed by 12 answers 1, and a label carrying both 2 and 5 answers 2.
    for (int d = 1; d <= 8; ++d)
        if (label.containsIgnoreCase (juce::String (tag) + juce::String (d)))
            return d;
    return -1;
}

// Any non-finite input gives 0, so plus infinity lands at the bottom of the range and not at 1.
float clamp01 (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

/// Nearest of 128 note positions, one octave up or down; -1 when no step is taken.
float note_step (float value, bool up)
{
    // At an end of the range there is nowhere to go, and -1 tells the caller's side_step to leave
    // the value alone.
    if ((up && value >= 1.0f) || (! up && value <= 0.0f))
        return -1.0f;
    // Adding 1/254, half of one step, turns the floor into rounding to the nearest note. A value
    // of 0.4724 gives 60; twelve up is 72, returned as 72/127 = 0.567.
    int n = value >= 1.0f ? 127 : value <= 0.0f ? 0 : juce::jlimit (0, 127, (int) std::floor ((value + 1.0f / 254.0f) * 127.0f));
    // A step that would pass an end stops on it: from note 120 upwards the result is 127, returned
    // as exactly 1.
    n = juce::jlimit (0, 127, n + (up ? 12 : -12));
    return n == 127 ? 1.0f : n == 0 ? 0.0f : (float) n / 127.0f;
}

/// The nearest point of a grid of N intervals.
float grid_point (float u, int N)
{
    // The ends are answered exactly, without going through the division, so they can be compared
    // with 0 and 1 later.
    if (u >= 1.0f)
        return 1.0f;
    if (u <= 0.0f)
        return 0.0f;
    // Half an interval is added before the floor, so the nearest point wins. With N = 4, 0.3
    // becomes floor(1.7) = 1 and returns 0.25, while 0.9 becomes floor(4.1) = 4 and returns 1.
    const int k = (int) std::floor ((u + 0.5f / (float) N) * (float) N);
    if (k <= 0)
        return 0.0f;
    if (k > N - 1)
        return 1.0f;
    return (float) k / (float) N;
}

/// A side step on a grid of N intervals; -1 when no step is taken.
float grid_step (float value, int N, bool up)
{
    // N below 1 is refused here because grid_point divides by N. A curve with a single shape would
    // otherwise give zero intervals.
    if (N < 1 || (up && value >= 1.0f) || (! up && value <= 0.0f))
        return -1.0f;
    const float q = grid_point (value, N);
    // A value within 0.01 of a grid point counts as lying on it. Without this, 0.245 on a grid of
    // 4 would step up to 0.25, a move too small to notice, instead of to 0.5.
    const float c = std::abs (value - q) < 0.01f ? q : value;
    // A value between two points goes to the neighbour on the asked side, not a full interval
    // away. With N = 4, both 0.3 and 0.4 step up to 0.5: for 0.4 the nearest point already lies
    // above, for 0.3 one interval is added to 0.25.
    if (up)
        return q > c ? q : grid_point (juce::jmin (1.0f, q + 1.0f / (float) N), N);
    return q < c ? q : grid_point (juce::jmax (0.0f, q - 1.0f / (float) N), N);
}

/// The rate table: the next index on a side, or the index itself when none is listed.
int rate_step (int i, bool up)
{
    // Pairs of index and target. The lower table holds the same pairs reversed, so a step up
    // followed by a step down returns to the start; keep the two in agreement when changing
    // either.
    static const int higher[][2] = { { 0, 3 }, { 1, 5 }, { 3, 7 }, { 5, 8 }, { 6, 9 }, { 7, 10 }, { 8, 11 },
                                     { 10, 12 }, { 11, 14 }, { 12, 16 }, { 13, 18 }, { 14, 20 }, { 15, 22 }, { 16, 24 } };
    static const int lower[][2] = { { 3, 0 }, { 5, 1 }, { 7, 3 }, { 8, 5 }, { 9, 6 }, { 10, 7 }, { 11, 8 },
                                    { 12, 10 }, { 14, 11 }, { 16, 12 }, { 18, 13 }, { 20, 14 }, { 22, 15 }, { 24, 16 } };
    for (const auto& row : up ? higher : lower)
        if (row[0] == i)
            return row[1];
    // Indices such as 2 or 4 appear in neither table. Returning the index unchanged is how the
    // double-click handler learns that no step exists.
    return i;
}

// Maps 0..1 to the nearest of 25 positions, 1/48 being half a step. A value of 0.5 gives
// floor(12.5) = 12, which rate_step raises to 16, or 0.667 once divided by 24.
int rate_index (float value)
{
    if (value >= 1.0f)
        return 24;
    if (value <= 0.0f)
        return 0;
    return juce::jlimit (0, 24, (int) std::floor ((value + 1.0f / 48.0f) * 24.0f));
}

// An option counts as on at exactly 1; other non-zero values count as off.
bool option_on (const FFX_Element& e, int k) { return e.options[k] == 1; }
} // namespace ffx_mouse

FFX_MOUSE_STATE::FFX_MOUSE_STATE() : menu_look (PopupMenuLookAndFeel::get_shared())
{
    // Index 0 is a valid element, so "no element for this master" has to be -1.
    std::fill (std::begin (master_element), std::end (master_element), -1);
}

FFX_MOUSE_STATE::~FFX_MOUSE_STATE()
{
    // The timer's tick calls back into the panel, so it is stopped before the members it works on
    // are destroyed.
    timer.stopTimer();
}

// ---------------------------------------------------------------------------------------------
// Masters

void KALB_OPENGL_FINAL_FX::build_master_tables()
{
    // Raising the generation invalidates a press that is still open: press_is_current compares
    // this number with the one stored at the press.
    ++mouse.list_generation;
    std::fill (std::begin (mouse.FFX_Master_On_Mask), std::end (mouse.FFX_Master_On_Mask), (uint64_t) 0);
    std::fill (std::begin (mouse.master_element), std::end (mouse.master_element), -1);
    std::fill (std::begin (mouse.master_value), std::end (mouse.master_value), 0.0f);
    // The mask table has one entry per slot, so elements beyond kSlots are left out here and in
    // the handlers' scans.
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    for (int i = 0; i < n; ++i)
    {
        const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr)
            continue;
        const juce::String label = ffx_mouse::label_of (*e);
        // ":ISUNITSRC(n)" makes the element master n - 1; ":ISUNITDST(n)" makes it need master n - 1.
        // Absent tags read as 0, outside 1..32 they name no master.
        const int src = label.containsIgnoreCase (":ISUNITSRC(") ? (int) e->options[13] : 0;
        const int dst = label.containsIgnoreCase (":ISUNITDST(") ? (int) e->options[14] : 0;
        // When several elements name the same master, the last one in the list is remembered here.
        // Activate_Master searches the labels again and so reaches all of them.
        if (src >= 1 && src <= FFX_MOUSE_STATE::kMasters)
            mouse.master_element[src - 1] = i;
        // The master number is 1-based and the bit 0-based: a tag value of 3 sets bit 2. The cast
        // comes before the shift so that the shift is done in 64 bits.
        if (dst >= 1 && dst <= FFX_MOUSE_STATE::kMasters)
            mouse.FFX_Master_On_Mask[i] |= (uint64_t) 1 << (dst - 1);
    }
    refresh_master_values();
}

// The values are a cached copy, so code that tests whether a master is on refreshes them first. A
// master whose element can't be found keeps its earlier value.
void KALB_OPENGL_FINAL_FX::refresh_master_values()
{
    for (int m = 0; m < FFX_MOUSE_STATE::kMasters; ++m)
        if (auto* e = get_element (mouse.master_element[m]))
            mouse.master_value[m] = e->value;
}

// Copies the look of the flash out of the element, so the flash does not depend on the element
// once it has started. Parameters 25 to 31 fill the first shape, 33 to 39 the second, and 32
// decides whether the second is used.
void KALB_OPENGL_FINAL_FX::start_master_flash (const FFX_Element& e)
{
    FLASH_LEVEL = 1.0f;
    for (int k = 0; k < 7; ++k)
    {
        FLASH_SHAPE_A[k] = e.FFX_PARAM[25 + k];
        FLASH_SHAPE_B[k] = e.FFX_PARAM[33 + k];
    }
    FLASH_SHAPE_B_ON = e.FFX_PARAM[32] > 0.5f;
    // Non-finite or huge channel values become 0, since their cast to int would be undefined.
    // Others keep their low eight bits and wrap instead of clamping: 256 turns into 0.
    auto byte = [] (float f) -> juce::uint32
    { return std::isfinite (f) && std::abs (f) < 1.0e9f ? (juce::uint32) (int) f & 0xFFu : 0u; };
    // Packs an opaque colour with red highest: channels 255, 128, 0 give 0xFFFF8000.
    FLASH_COLOUR = 0xFF000000u | (byte (e.colours[10][0]) << 16) | (byte (e.colours[10][1]) << 8) | byte (e.colours[10][2]);
    FULL_REDRAW_COUNTDOWN = 17;
}

void KALB_OPENGL_FINAL_FX::Activate_Master (int master)
{
    // The bit for this master stays set while its elements are being switched, so a parameter
    // change that leads back here for the same master returns at once instead of recursing.
    if (master < 0 || master >= FFX_MOUSE_STATE::kMasters || ((mouse.activating >> master) & 1u))
        return;
    mouse.activating |= (uint64_t) 1 << master;
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        // Elements already at 0.5 or above are skipped, so a master that is on gets neither a
        // second edit nor a second flash.
        if (e == nullptr || e->value >= 0.5f)
            continue;
        const juce::String label = ffx_mouse::label_of (*e);
        // The label and the number are both tested for every element, which is why several
        // switches carrying the same master number go on together.
        if (! label.containsIgnoreCase (":ISUNITSRC(") || (int) e->options[13] != master + 1)
            continue;
        _____Set_Parameter_from_GUI (false, true, i, 3, 1.0f);
        mouse.redraw_delay = 1.0f;
        if (e->FFX_PARAM[24] > 0.5f)
            start_master_flash (*e);
    }
    // The cache must show the new state before returning, because callers loop over further
    // masters and test these values.
    refresh_master_values();
    repaint();
    post (kCommandLabelsResend, 0.0f, 0);
    mouse.activating &= ~((uint64_t) 1 << master);
    wake_mouse_timer();
}

// Switches on the masters that the element in this slot needs and that are off, and reports
// whether there were any. A master without an element is passed over, since there is nothing to
// switch.
bool KALB_OPENGL_FINAL_FX::switch_on_masters_of (int pos)
{
    if (pos < 0 || pos >= kSlots)
        return false;
    refresh_master_values();
    bool any = false;
    for (int m = 0; m < FFX_MOUSE_STATE::kMasters; ++m)
        if ((mouse.FFX_Master_On_Mask[pos] >> m) & 1u)
            if (! (mouse.master_value[m] > 0.5f) && mouse.master_element[m] >= 0)
            {
                Activate_Master (m);
                post (kCommandWarmUp, 0.0f, 0);
                any = true;
            }
    return any;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the handlers

bool KALB_OPENGL_FINAL_FX::knob_hit (const FFX_Element& e, juce::Point<int> p, float* dx, float* r) const
{
    // Element positions and sizes are fractions of the panel, so they are scaled to pixels on each
    // call and follow a resize.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float cx = e.x * W + 0.5f * e.w * W, cy = e.y * H + 0.5f * e.h * H;
    // The sensitive area is a circle taken from the width alone: an element 100 pixels wide reacts
    // within 30 pixels of its centre, whatever its height.
    const float radius = 0.3f * e.w * W;
    // Both outputs are filled on a miss too, so a caller must look at the return value before
    // using them.
    if (dx != nullptr)
        *dx = (float) p.x - cx;
    if (r != nullptr)
        *r = radius;
    return juce::Point<float> (cx, cy).getDistanceFrom (p.toFloat()) < radius;
}

// The left and top edges belong to the rectangle, the right and bottom ones don't, so a point on
// the border between two adjoining cells hits one of them and not both.
bool KALB_OPENGL_FINAL_FX::rect_hit (const FFX_Element& e, juce::Point<int> p) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float X = e.x * W, Y = e.y * H;
    return X <= (float) p.x && (float) p.x < X + e.w * W && Y <= (float) p.y && (float) p.y < Y + e.h * H;
}

// Gate shared by press, double-click and wheel. They use the list entry right after this test
// without a null check of their own, so the null test here has to stay.
bool KALB_OPENGL_FINAL_FX::element_takes_mouse (int i)
{
    auto* e = get_element (i);
    return e != nullptr && e->visible && FFX_PROPS_ALLOW_EDIT (i);
}

void KALB_OPENGL_FINAL_FX::end_knob_edit()
{
    // The index has to be copied before the next line clears it. This method resets the edit's
    // flags but sends nothing to the host; ending an open gesture is a separate step that must
    // come first, while DRAG_INDEX is still valid.
    RELEASE_INDEX = DRAG_INDEX;
    DRAG_INDEX = -1;
    DRAG_ACTIVE = false;
    mouse.edit_fine = false;
    PRESS_ACTIVE = false;
}

// Both tests are needed: a rebuilt list could place a new element at the old address, and the
// generation number tells the two apart.
bool KALB_OPENGL_FINAL_FX::press_is_current()
{
    // A list that replaced the pressed one makes the press's indices name other elements.
    return mouse.press_generation == mouse.list_generation && get_element (DRAG_INDEX) == mouse.press_element;
}

void KALB_OPENGL_FINAL_FX::cancel_mouse_edit()
{
    if (mouse.gesture_open)
    {
        // The closing call is made only if the index still names the pressed element; otherwise it
        // would write to an unrelated parameter. end_open_gestures below is called in either case.
        if (press_is_current())
            _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 2, get_element (DRAG_INDEX)->value);
        mouse.gesture_open = false;
    }
    end_open_gestures();
    if (mouse.unbounded)
    {
        // No mouse event is at hand here, so the main mouse source is used in place of the event's
        // own.
        juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
        mouse.unbounded = false;
    }
    // With no edit open, end_knob_edit would overwrite RELEASE_INDEX with -1, hence the test.
    if (DRAG_INDEX >= 0 || PRESS_ACTIVE)
        end_knob_edit();
}

bool KALB_OPENGL_FINAL_FX::toggle_user_lock (int index)
{
    if (index < 0 || index >= kSlots)
        return false;
    // Pending stored flags are loaded before the flip. The whole array is written back below, so
    // flipping a stale copy would overwrite the stored locks of other elements.
    if (USER_LOCK_RELOAD)
    {
        USER_LOCK_RELOAD = false;
        _VEXO_get_all_lock_user (USER_LOCK);
    }
    USER_LOCK[index] = ! USER_LOCK[index];
    _VEXO_set_all_lock_user (USER_LOCK); // a failed write keeps the flags in memory
    mark_all_for_redraw();
    return true;
}

void KALB_OPENGL_FINAL_FX::wake_mouse_timer()
{
    // A running timer is left as it is: restarting it would reset last_tick_ms and lose the time
    // passed since the last step.
    if (! mouse.timer.isTimerRunning())
    {
        mouse.last_tick_ms = KALB_gui_now();
        mouse.timer.tick = [this] { mouse_timer_step(); };
        mouse.timer.startTimer (5);
    }
}

// Opens no menu itself: it stores what the menu needs, raises a flag and wakes the timer. It
// returns false, with nothing changed, when the display or shape is absent or the morph box is
// already open.
bool KALB_OPENGL_FINAL_FX::request_morph_menu (int display_index, int source_index, float position,
                                               const KALB_SHAPE_Short* shape)
{
    auto* display = get_element (display_index);
    if (display == nullptr || shape == nullptr || mouse.morph_box_open)
        return false;
    // The menu comes later than this call, so the shape is copied into storage the panel owns
    // instead of keeping the caller's pointer.
    auto copy = std::make_unique<KALB_SHAPE_Store>();
    copy->copy_from_short (shape);
    mouse.morph_menu_shape = std::move (copy);
    mouse.morph_menu_request = true;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    mouse.morph_menu_element = display;
    mouse.morph_menu_index = display_index;
    mouse.morph_count = display->shape_count;
    // The list of shapes stays between 1 and 10: at 10 inserting is off, at 1 removing is off.
    mouse.morph_can_insert = mouse.morph_count < 10;
    mouse.morph_can_remove = mouse.morph_count > 1;
    mouse.morph_position = position;
    mouse.morph_param_index = source_index;
    wake_mouse_timer();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Press

void KALB_OPENGL_FINAL_FX::mouseDown (const juce::MouseEvent& event)
{
    // While the about view is still visible, even if fading, a press just closes it and does not
    // reach the controls beneath.
    if (about_alpha > 0.0f)
    {
        about_open = false;
        wake();
        return;
    }
    // The press that dismisses a menu is used up by that and starts no edit.
    if (mouse.menu_open)
    {
        mouse.menu_open = false;
        return;
    }
    // A press that arrives while an edit is still open (its release was lost) ends that edit first.
    if (mouse.gesture_open || DRAG_ACTIVE || PRESS_ACTIVE)
        cancel_mouse_edit();

    if (FFX_ALL_ELEMENTS.empty())
        return;
    const auto p = event.getPosition();
    const bool left = event.mods.isLeftButtonDown(), right = event.mods.isRightButtonDown();
    const bool lock_edit = LOCK_MODE_FLAGS[3];
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);

    // Elements are tried in list order. Outside the lock toggles, the first one hit handles the
    // press and returns, so where elements overlap the earlier one wins.
    for (int i = 0; i < n; ++i)
    {
        if (! element_takes_mouse (i))
            continue;
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];

        // Knobs are not in this list: in lock mode a knob press starts below as usual, and mouseUp
        // toggles its lock if the press never became a drag.
        if (lock_edit && (e->kind == 9 || e->kind == 10 || e->kind == 11 || e->kind == 23) && rect_hit (*e, p))
        {
            if (left)
                toggle_user_lock (i);
            if (right && e->kind == 23)
            {
                mouse.lock_menu_request = true;
                wake_mouse_timer();
            }
            continue; // lock toggles do not end the scan
        }

        if (e->kind == 17 && knob_hit (*e, p))
        {
            // press_value is the anchor from which mouseDrag computes the value. It can be moved
            // during the drag, whereas drag_start_value, set below, keeps the original.
            mouse.press_value = e->value;
            EDIT_START_VALUE = e->value;
            if (PREF_HIDE_CURSOR)
            {
                event.source.enableUnboundedMouseMovement (true);
                mouse.unbounded = true;
                // The pointer may travel without limit while hidden, so its screen position is
                // kept for mouseUp to put it back.
                mouse.press_desktop_pos = event.source.getScreenPosition().roundToInt();
            }
            mouse.edit_fine = event.mods.isShiftDown() || right;
            DRAG_ACTIVE = true;
            DRAG_INDEX = i;
            // -1 means a continuous knob; the two blocks below replace it with a step count.
            mouse.edit_steps = -1;
            mouse.edit_pulse_phase = 0.0f;
            KNOB_GLOW_PULSE = 0.0f;
            // Parameter 48 holds the step count divided by 100: 0.25 means 25 steps. Counts
            // outside 3 to 99 leave the knob continuous.
            const int steps = ffx_mouse::floor_count (e->FFX_PARAM[48] * 100.0f);
            if (steps >= 3 && steps <= 99)
            {
                mouse.edit_steps = steps;
                // Stepped knobs ignore Shift and the right button, because fine movement would
                // take very long to reach the next step.
                mouse.edit_fine = false;
            }
            if (HOST_PARAMS != nullptr && e->host_param_index >= 0 && e->host_param_index < (int) HOST_PARAMS->size())
                if (auto* link = (*HOST_PARAMS)[(size_t) e->host_param_index];
                    link != nullptr && link->choice && link->choice_parameter != nullptr
                    && link->choice_parameter->choices.size() >= 2)
                {
                    // The number of choices of a linked host parameter takes precedence over
                    // parameter 48.
                    mouse.edit_steps = link->choice_parameter->choices.size();
                    mouse.edit_fine = false;
                }
            // PRESS_ACTIVE and DRAG_ACTIVE are now both set, meaning pressed but not yet moved.
            // mouseDrag clears the first once the pointer has gone far enough, and mouseUp uses it
            // to tell a click from a drag.
            PRESS_ACTIVE = true;
            mouse.drag_start_value = mouse.press_value;
            PRESS_INDEX = i;
            // The element and the list generation are stored together for press_is_current, which
            // guards the later use of DRAG_INDEX.
            mouse.press_element = e;
            mouse.press_generation = mouse.list_generation;
            if (label_starts_with_plus_or_star (*e))
                repaint();
            wake();
            return;
        }

        if (e->kind == 23 && ! lock_edit)
        {
            // Column, row and extra counts are stored as fractions of 9, or of 90 with the larger
            // scale. A column parameter of 0.5 gives floor(4.5) + 1 = 5 columns, or 46 with the
            // scale of 10.
            const int s = e->FFX_PARAM[20] > 0.5f ? 10 : 1;
            const int columns = ffx_mouse::floor_count (e->FFX_PARAM[16] * (float) s * 9.0f) + 1;
            const int rows = ffx_mouse::floor_count (e->FFX_PARAM[17] * (float) s * 9.0f) + 1;
            const int extra = ffx_mouse::floor_count (e->FFX_PARAM[15] * (float) s * 9.0f);
            if ((long long) columns * rows >= 2)
            {
                // The unique_ptr frees the vector but not the elements it points to; the loop
                // after the search deletes those. Any new exit between the two has to free them as
                // well.
                std::unique_ptr<std::vector<FFX_Element*>> cells (
                    get_Button_Sub_Element (e, columns, rows, extra, e->FFX_PARAM[18], e->FFX_PARAM[19]));
                if (cells == nullptr)
                    continue;
                bool hit = false;
                const int total = columns * rows + juce::jmax (0, extra);
                // The search ends through the hit flag and not through a return, so that the cells
                // are still deleted afterwards.
                for (size_t k = 0; k < cells->size() && ! hit; ++k)
                {
                    if (! rect_hit (*(*cells)[k], p))
                        continue;
                    hit = true;
                    mark_all_for_redraw();
                    LAYER_DIRTY[4] = true;
                    KALB_post_to_parent (*this, 5077);
                    // A grid choice stays after release. If the held flag remained set, mouseUp
                    // would send 0 and select the first cell.
                    mouse.button_held = false;
                    mouse.button_held_element = -1;
                    // The cell index is spread over 0..1: in a grid of six, the third cell (k = 2)
                    // sends 2/5 = 0.4, the first 0 and the last 1.
                    _____Set_Parameter_from_GUI (true, true, i, 3, total > 1 ? (float) k / (float) (total - 1) : 0.0f);
                    post (kCommandLabelsResend, 0.0f, 0);
                }
                for (auto* cell : *cells)
                    delete cell;
                if (hit)
                    return;
                continue;
            }
            if (! rect_hit (*e, p))
                continue;
            KALB_post_to_parent (*this, 5077);
            FULL_REDRAW_COUNTDOWN = 17;
            mouse.redraw_delay = 1.0f;
            wake_mouse_timer();
            // Parameter 13 above 0.5 makes the button latch. This branch turns it on and leaves it
            // unheld, because a held button is sent 0 on release and would go off again.
            if (e->FFX_PARAM[13] > 0.5f && e->value < 0.5f)
            {
                mouse.button_held = false;
                mouse.button_held_element = -1;
                _____Set_Parameter_from_GUI (false, true, i, 3, 1.0f);
                post (kCommandLabelsResend, 0.0f, 0);
                if (e->FFX_PARAM[24] > 0.5f)
                {
                    start_master_flash (*e);
                    LAYER_DIRTY[3] = true;
                    repaint();
                    LAYER_DIRTY[4] = true;
                }
                repaint();
            }
            else if (e->FFX_PARAM[13] > 0.5f)
            {
                // A latched button that is on goes off at the press; the release sends 0 once
                // more, which leaves it off.
                mouse.button_held = true;
                mouse.button_held_element = i;
                _____Set_Parameter_from_GUI (false, true, i, 3, 0.0f);
                post (kCommandLabelsResend, 0.0f, 0);
                repaint();
            }
            else
            {
                // Without the latch the button is on just while pressed: 1 goes out here and
                // mouseUp sends the 0.
                mouse.button_held = true;
                mouse.button_held_element = i;
                _____Set_Parameter_from_GUI (false, true, i, 3, 1.0f);
                post (kCommandLabelsResend, 0.0f, 0);
            }
            wake();
            return;
        }

        if (ffx_mouse::is_curve (e->kind) && ! lock_edit && rect_hit (*e, p))
        {
            refresh_master_values();
            bool switched = false;
            for (int m = 0; m < FFX_MOUSE_STATE::kMasters; ++m)
                if (((mouse.FFX_Master_On_Mask[i] >> m) & 1u) && ! (mouse.master_value[m] > 0.5f) && mouse.master_element[m] >= 0)
                {
                    Activate_Master (m);
                    switched = true;
                }
            // If a needed master was off, the press is spent on switching it on, and another press
            // is needed to open the editor or the menu.
            if (switched)
                return;
            auto open_shape_editor = [this, e]
            {
                ___POST (true, kCommandShapeEditorOpen, false, 0, e->sg_level, 0, e->sg_index, 0.0f, 1.0f,
                         0.0f, 0, 0, 0, nullptr, nullptr);
                KALB_post_to_parent (*this, 5078);
                KALB_post_to_parent (*this, 5077);
            };
            if (left && ! CURVE_BUTTON_HOVER)
            {
                open_shape_editor();
                return;
            }
            if (right || CURVE_BUTTON_HOVER)
            {
                mouse.morph_position = 0.0f;
                mouse.morph_param_index = -1;
                // A display and its morph knob find each other through a shared digit:
                // MORPHMENUDST3 on the display pairs with MORPHMENUSRC3 on a knob.
                const int d = ffx_mouse::tag_digit (ffx_mouse::label_of (*e), "MORPHMENUDST");
                int source = -1;
                float position = 0.0f;
                // The loop has no early exit, so if several knobs carry the digit, the last one
                // supplies the position.
                if (d > 0)
                    for (int k = 0; k < n; ++k)
                        if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && t->kind == 17
                            && ffx_mouse::label_of (*t).containsIgnoreCase ("MORPHMENUSRC" + juce::String (d)))
                        {
                            source = k;
                            position = ffx_mouse::clamp01 (t->value);
                        }
                const bool requested = source >= 0 && FFX_SHORT_SHAPES[(size_t) i] != nullptr
                                       && request_morph_menu (i, source, position, FFX_SHORT_SHAPES[(size_t) i]);
                // Without a linked morph source the edit icon is what it shows: a left click on
                // it opens the shape editor like a click anywhere else on the display.
                if (! requested && left && ! right)
                    open_shape_editor();
            }
            // A curve display that was hit ends the scan even if nothing opened, so elements later
            // in the list don't see the press.
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drag

void KALB_OPENGL_FINAL_FX::mouseDrag (const juce::MouseEvent& event)
{
    KNOB_ARROW_ON = false;
    if ((PRESS_ACTIVE || DRAG_ACTIVE) && ! press_is_current())
    {
        // The element list was replaced under the pointer: the press names nothing any more.
        cancel_mouse_edit();
        return;
    }
    if (PRESS_ACTIVE)
    {
        // The distance is measured from the press point and not summed along the path, so the edit
        // begins only when the pointer is far enough from where it went down.
        const int d = juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition));
        // In lock mode a click toggles the lock, so small tremors must still count as a click: 18
        // pixels are needed there, against 1 otherwise.
        const int threshold = LOCK_MODE_FLAGS[3] ? 18 : 1;
        if (d < threshold)
        {
            _____Set_Parameter_from_GUI (false, false, PRESS_INDEX, 1, mouse.drag_start_value);
            return;
        }
        PRESS_ACTIVE = false;
        // The same call was made below the threshold with its second flag false; now the flag is
        // true and gesture_open records that a closing call with code 2 is owed.
        _____Set_Parameter_from_GUI (false, true, PRESS_INDEX, 1, mouse.drag_start_value);
        mouse.gesture_open = true;
    }
    if (! DRAG_ACTIVE || DRAG_INDEX < 0)
        return;
    const float dy_raw = event.position.y - event.mouseDownPosition.y;
    // The clamp keeps the rounding within the range of int. Screen y grows downwards, so a
    // positive dy lowers the value.
    const int dy = std::isfinite (dy_raw) ? juce::roundToInt (juce::jlimit (-1.0e7f, 1.0e7f, dy_raw)) : 0;
    float delta;
    // Fine editing moves 0.01 per 100 pixels, normal editing 0.58. A stepped knob scales the
    // latter by 15 / steps, so 30 steps move at half speed; a choice of two entries stays below 3
    // and keeps the normal speed.
    if (mouse.edit_fine)
        delta = (float) dy * 0.0001f;
    else
        delta = (float) dy * 0.0058f * (mouse.edit_steps >= 3 ? 15.0f / (float) mouse.edit_steps : 1.0f);
    const float v = juce::jlimit (0.0f, 1.0f, mouse.press_value - delta);
    // At an end the anchor moves along with the pointer, so turning back acts at once. Starting at
    // 0.3 and dragging down 100 pixels gives delta 0.58 and value 0, and the anchor becomes 0.58;
    // 10 pixels back up, delta is 0.522 and the value 0.058. With the old anchor it would stay at
    // 0.
    if (v == 0.0f)
        mouse.press_value = delta;
    else if (v == 1.0f)
        mouse.press_value = 1.0f + delta;
    const bool repaint_needed = _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 0, v);
    if (mouse.edit_fine || repaint_needed)
        repaint();
}

// ---------------------------------------------------------------------------------------------
// Release

void KALB_OPENGL_FINAL_FX::mouseUp (const juce::MouseEvent& event)
{
    const bool right_release = event.mods.isRightButtonDown();
    // A local copy, because the paths below clear or override it: it says whether this release
    // still owes the host a closing call.
    bool gesture_open = mouse.gesture_open;
    // After the cancel both flags are off, so the knob part below is skipped, while a held button
    // is still released.
    if ((PRESS_ACTIVE || DRAG_ACTIVE) && DRAG_INDEX >= 0 && ! press_is_current())
    {
        cancel_mouse_edit();
        gesture_open = false;
    }

    if (LOCK_MODE_FLAGS[3])
    {
        // In lock mode a right release asks for the lock menu even after a real drag; the drag
        // then goes on to be closed below.
        if (right_release)
        {
            mouse.lock_menu_request = true;
            wake_mouse_timer();
            if (PRESS_ACTIVE)
            {
                end_knob_edit();
                return;
            }
        }
        else if (PRESS_ACTIVE)
        {
            toggle_user_lock (DRAG_INDEX);
            end_knob_edit();
            return;
        }
    }
    else if (PRESS_ACTIVE)
    {
        // A left click that never moved changed nothing and opened no gesture, so resetting the
        // flags is enough.
        if (! right_release)
        {
            end_knob_edit();
            return;
        }
        // A right click without movement is passed on as a finished drag so that it reaches the
        // menu code below. No opening call was made for it, hence gesture_open is false.
        DRAG_INDEX = RELEASE_INDEX = PRESS_INDEX;
        DRAG_ACTIVE = true;
        PRESS_ACTIVE = false;
        gesture_open = false;
    }

    if (mouse.button_held && mouse.button_held_element >= 0)
    {
        if (FFX_ALL_ELEMENTS.empty())
            return;
        if (get_element (mouse.button_held_element) != nullptr)
        {
            _____Set_Parameter_from_GUI (false, true, mouse.button_held_element, 3, 0.0f);
            post (kCommandLabelsResend, 0.0f, 0);
            KALB_post_to_parent (*this, 5077);
        }
        mouse.button_held = false;
        mouse.button_held_element = -1;
    }

    if (! DRAG_ACTIVE)
        return;
    if (DRAG_INDEX < 0)
    {
        end_knob_edit();
        return;
    }
    KALB_post_to_parent (*this, 5077);
    if (FFX_ALL_ELEMENTS.empty())
        return;
    auto* E = get_element (DRAG_INDEX);
    if (E == nullptr)
    {
        // The knob vanished: its host gesture still has to end.
        mouse.gesture_open = false;
        end_open_gestures();
        end_knob_edit();
        return;
    }
    // The wheel keeps its own unrounded position; it is brought to the dragged value so that the
    // next wheel move on this knob starts from there.
    mouse.wheel_value = ffx_mouse::clamp01 (E->value);
    mouse.wheel_value_element = DRAG_INDEX;

    int source_number = -1;
    const juce::String label = ffx_mouse::label_of (*E);
    // A morph menu needs a fine press (Shift or right button) that ends where it began; after any
    // real movement the release is an ordinary end of a drag.
    if (mouse.edit_fine && juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) == 0
        && label.containsIgnoreCase ("MORPHMENUSRC"))
        source_number = ffx_mouse::tag_digit (label, "MORPHMENUSRC");

    if (mouse.unbounded)
    {
        event.source.enableUnboundedMouseMovement (false);
        // The pointer goes back to the place of the press, since it may have travelled far while
        // hidden.
        juce::Desktop::setMousePosition (mouse.press_desktop_pos);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        mouse.unbounded = false;
    }

    int display = -1;
    if (source_number > 0)
    {
        const juce::String tag = "MORPHMENUDST" + juce::String (source_number);
        const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
        for (int k = 0; k < n && display < 0; ++k)
        {
            auto* t = FFX_ALL_ELEMENTS[(size_t) k];
            if (t == nullptr || ! ffx_mouse::is_curve (t->kind))
                continue;
            const juce::String l = ffx_mouse::label_of (*t);
            if (! l.containsIgnoreCase (tag))
                continue;
            // A matching display with this tag ends the search with no result, so the release
            // takes the ordinary path even if a later display carries the same digit.
            if (l.containsIgnoreCase (":ISDYNA:"))
                break;
            if (FFX_SHORT_SHAPES[(size_t) k] != nullptr)
                display = k;
        }
    }

    if (display >= 0 && ! mouse.morph_box_open)
    {
        if (gesture_open)
            _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 2, mouse.press_value);
        mouse.gesture_open = false;
        set_FFX_Label_Value (DRAG_INDEX, nullptr, true);
        request_morph_menu (display, DRAG_INDEX, E->value, FFX_SHORT_SHAPES[(size_t) display]);
        DRAG_ACTIVE = false;
        mouse.edit_fine = false;
    }
    else
    {
        if (gesture_open)
            _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 2, E->value);
        mouse.gesture_open = false;
        if (PREF_RIGHT_CLICK_MENU && right_release)
        {
            mouse.value_menu_request = true;
            mouse.value_menu_element = DRAG_INDEX;
            wake_mouse_timer();
        }
        set_FFX_Label_Value (DRAG_INDEX, nullptr, true);
    }
    // Option 16 makes the knob spring back: after the drag has been closed, its default value is
    // sent as a separate edit.
    if (ffx_mouse::option_on (*E, 16))
        _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 4, E->default_value);
    // Comes last, because the lines above still need DRAG_INDEX.
    end_knob_edit();
    wake();
}

// ---------------------------------------------------------------------------------------------
// Double-click

void KALB_OPENGL_FINAL_FX::mouseDoubleClick (const juce::MouseEvent& event)
{
    // In lock mode clicks toggle locks, so a double-click must not change values as well.
    if (LOCK_MODE_FLAGS[3])
        return;
    // A double-click that lands inside a drag (the pair's second press moved) ends that gesture first.
    if (mouse.gesture_open)
    {
        if (press_is_current())
            _____Set_Parameter_from_GUI (false, true, DRAG_INDEX, 2, get_element (DRAG_INDEX)->value);
        mouse.gesture_open = false;
        end_open_gestures();
    }
    const auto p = event.getPosition();
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    int index = -1;
    float dx = 0.0f, r = 0.0f;
    // The loop stops at the first hit, so dx and r hold the figures of the knob that was hit and
    // not of a later one.
    for (int i = 0; i < n && index < 0; ++i)
        if (element_takes_mouse (i) && FFX_ALL_ELEMENTS[(size_t) i]->kind == 17
            && knob_hit (*FFX_ALL_ELEMENTS[(size_t) i], p, &dx, &r))
            index = i;
    if (index < 0)
        return;
    auto& e = *FFX_ALL_ELEMENTS[(size_t) index];
    KALB_post_to_parent (*this, 5077);

    // The middle zone reaches 0.322 of the radius to either side: with a radius of 30 pixels,
    // clicks within about 9.7 pixels of the centre line reset, and those further out step down or
    // up.
    const bool left = dx < -0.322f * r, right = dx > 0.322f * r, centre = ! left && ! right;
    const float value = e.value;
    auto set = [this, index] (float v) { _____Set_Parameter_from_GUI (false, true, index, 3, v); };
    bool stepped = false;
    // The step functions answer a negative number for "no step"; it must not reach the parameter.
    // The stepped flag also decides whether the flash below is shown.
    auto side_step = [&] (float v)
    {
        if (v < 0.0f)
            return;
        set (v);
        stepped = true;
    };
    using namespace ffx_mouse;

    // The options are tested in this order and the first one that is on decides, so a knob with
    // several of them set follows the earliest branch.
    if (option_on (e, 19))
    {
        if (centre)
            set (e.default_value);
        else
        {
            side_step (note_step (value, right));
            if (stepped)
            {
                // The knob may have been raised while a master it needs is off, so a successful
                // step switches those masters on; a reset by the centre zone doesn't.
                refresh_master_values();
                for (int m = 0; m < FFX_MOUSE_STATE::kMasters; ++m)
                    if (((mouse.FFX_Master_On_Mask[index] >> m) & 1u) && ! (mouse.master_value[m] > 0.5f)
                        && mouse.master_element[m] >= 0)
                    {
                        Activate_Master (m);
                        post (kCommandWarmUp, 0.0f, 0);
                    }
            }
        }
    }
    else if (option_on (e, 20))
    {
        // Switches between two states: from exactly 0 to 0.5, from anything else to the default.
        // It returns early, without the flash or the label update at the end.
        set (value == 0.0f ? 0.5f : e.default_value);
        mouse.wheel_value = clamp01 (e.value);
        mouse.wheel_value_element = index;
        DRAG_ACTIVE = false;
        return;
    }
    else if (option_on (e, 30) || option_on (e, 31))
    {
        if (centre)
            set (e.default_value);
        else
            side_step (grid_step (value, option_on (e, 30) ? 4 : 8, right));
    }
    else if (option_on (e, 22))
    {
        if (centre)
            set (e.default_value);
        else
        {
            const int d = tag_digit (label_of (e), "MORPHMENUSRC");
            const FFX_Element* display = nullptr;
            if (d > 0)
                for (int k = 0; k < n; ++k)
                    if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && is_curve (t->kind)
                        && label_of (*t).containsIgnoreCase ("MORPHMENUDST" + juce::String (d)))
                        display = t;
            // The grid follows the linked display: 5 shapes give 4 intervals, with stops at 0,
            // 0.25, 0.5, 0.75 and 1. With one shape there is nothing to step to, and with no
            // display the knob goes to 0.
            if (display == nullptr || display->shape_count < 1)
                set (0.0f);
            else if (display->shape_count > 1)
                side_step (grid_step (value, display->shape_count - 1, right));
        }
    }
    else if (option_on (e, 32))
    {
        if (centre)
            set (e.default_value);
        else
            side_step (grid_step (value, 24, right));
    }
    else if (option_on (e, 28))
    {
        if (centre)
            set (e.default_value);
        else
        {
            // Equal indices mean the table has no neighbour on that side, so the value stays, even
            // if it lies between two positions.
            const int i = rate_index (value), j = rate_step (i, right);
            if (j != i)
                side_step ((float) j / 24.0f);
        }
    }
    else if (option_on (e, 8))
        set (juce::jmin (0.9999999f, juce::Random::getSystemRandom().nextFloat()));
    else
        set (e.default_value);

    if (stepped)
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        mouse.dblclick_flash = 1.0f;
        mouse.dblclick_flash_left = left;
        mouse.dblclick_flash_x = e.x * W + 0.5f * e.w * W;
        mouse.dblclick_flash_y = e.y * H + 0.5f * e.h * H;
        // r is already 0.3 of the element's width, so an element 100 pixels wide gets a flash
        // radius of 48 pixels.
        mouse.dblclick_flash_radius = 1.6f * r;
        mouse.dblclick_flash_width = 0.8f * e.w * W;
        // The painter shows the flash as indicator ring A: a half ring on the clicked side, from the
        // knob's edge out to the flash radius, fading with the panel's timer.
        RING_A_LEVEL = 1.0f;
        RING_A_LEFT = left;
        RING_A_CENTRE = { mouse.dblclick_flash_x, mouse.dblclick_flash_y };
        RING_A_SIZE = 4.0f * mouse.dblclick_flash_radius;
        RING_A_INNER = 2.5f * mouse.dblclick_flash_radius;
        wake_mouse_timer();
        wake();
    }
    // Read after the edit, so the wheel continues from the value now set and not from the one
    // before the double-click.
    mouse.wheel_value = clamp01 (e.value);
    mouse.wheel_value_element = index;
    DRAG_ACTIVE = false;
    post (kCommandLabelsResend, 0.0f, 0);
}

// ---------------------------------------------------------------------------------------------
// Wheel

void KALB_OPENGL_FINAL_FX::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // With wheel editing switched off, the base class gets the event; JUCE then passes it to the
    // parent, so a surrounding view can still scroll.
    if (! isVisible() || ! PREF_WHEEL_KNOBS)
    {
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }
    const auto p = event.getPosition();
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    // There is no exit after a hit, so overlapping knobs under the pointer all move.
    for (int i = 0; i < n; ++i)
    {
        if (! element_takes_mouse (i) || FFX_ALL_ELEMENTS[(size_t) i]->kind != 17 || ! knob_hit (*FFX_ALL_ELEMENTS[(size_t) i], p))
            continue;
        auto& e = *FFX_ALL_ELEMENTS[(size_t) i];
        // Shift makes the wheel ten times finer. With the later factor of 0.333, a deltaY of 0.1
        // moves the value by about 0.038, or 0.0038 with Shift.
        float delta = wheel.deltaY * 2.3f * (event.mods.isShiftDown() ? 0.05f : 0.5f);
        if (wheel.isReversed)
            delta = -delta;
        if (! std::isfinite (delta))
            continue;
        WHEEL_ACTIVE = true;
        WHEEL_INDEX = i;
        mouse.wheel_show = 4.0f;
        wake_mouse_timer();
        const float p48 = e.FFX_PARAM[48];
        const int steps = ffx_mouse::floor_count (p48 * 100.0f);
        if (p48 > 0.0f && p48 < 1.0f && steps >= 3)
        {
            // The unrounded position belongs to one knob at a time; on a change of knob it starts
            // again from that knob's value.
            if (mouse.wheel_value_element != i)
            {
                mouse.wheel_value = ffx_mouse::clamp01 (e.value);
                mouse.wheel_value_element = i;
            }
            // Small moves add up here before rounding. With 5 steps, starting at 0.25 and adding
            // 0.038 each time, three moves still round to 0.25 and the fourth reaches 0.5. Adding
            // to the rounded value would never leave 0.25.
            mouse.wheel_value += delta * 0.333f;
            if (! std::isfinite (mouse.wheel_value))
                mouse.wheel_value = ffx_mouse::clamp01 (e.value);
            const float u = ffx_mouse::clamp01 (mouse.wheel_value);
            // n steps have n - 1 intervals, so 5 steps stop at multiples of 0.25; the last one is
            // sent as exactly 1.
            const int k = juce::jlimit (0, steps - 1, (int) std::floor ((u + 0.5f / (float) (steps - 1)) * (float) (steps - 1)));
            _____Set_Parameter_from_GUI (false, true, i, 0, k == steps - 1 ? 1.0f : (float) k / (float) (steps - 1));
        }
        else
            _____Set_Parameter_from_GUI (false, true, i, 0, ffx_mouse::clamp01 (e.value + delta * 0.333f));
    }
}

// ---------------------------------------------------------------------------------------------
// Lost mouse

void KALB_OPENGL_FINAL_FX::end_mouse_edit_when_hidden()
{
    // isShowing is also false when a parent is hidden. The release may then never arrive, so the
    // open edit is closed here instead of leaving the host with an unfinished gesture.
    if (! isShowing())
        cancel_mouse_edit();
}

#pragma once

// The front panel's mouse editing state: presses, drags, buttons, double-click flashes, the wheel,
// the master tables and the requests of the lock, morph-shape and value-list menus.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class KALB_SHAPE_Store;
class PopupMenuLookAndFeel;

/// A message-thread timer that calls `tick` (the panel's menu and mouse fade step).
struct FFX_MOUSE_TIMER : public juce::Timer
{
    std::function<void()> tick;
    void timerCallback() override
    {
        if (tick)
            tick();
    }
};

struct FFX_MOUSE_STATE
{
    static constexpr int kMasters = 32;

    FFX_MOUSE_STATE();
    ~FFX_MOUSE_STATE();
    FFX_MOUSE_STATE (const FFX_MOUSE_STATE&) = delete;
    FFX_MOUSE_STATE& operator= (const FFX_MOUSE_STATE&) = delete;

    // ---- knob edit (press_pending, drag_element, edit_held, edit_element and edit_element_last are
    // the panel's PRESS_ACTIVE, PRESS_INDEX, DRAG_ACTIVE, DRAG_INDEX and RELEASE_INDEX)
    float press_value = 0.0f;       ///< anchor of the drag law
    float drag_start_value = 0.0f;  ///< the knob's value at the press
    bool edit_fine = false;         ///< the fine drag law applies
    int edit_steps = -1;            ///< positions of the edited knob, -1 continuous
    float edit_pulse_phase = 0.0f;  ///< phase of the fine edit's pulse
    bool gesture_open = false;      ///< a drag began a change gesture that its release has not ended
    const void* press_element = nullptr; ///< the pressed knob's element (a new list makes it stale)
    int press_generation = -1;      ///< the list generation of the press
    int list_generation = 0;        ///< counts the lists the panel took

    // ---- buttons
    bool button_held = false;       ///< a button to set to 0 at the release
    int button_held_element = -1;

    // ---- menus
    bool menu_open = false;         ///< a menu was shown; the next press only clears this
    bool lock_menu_request = false;
    bool morph_menu_request = false;
    int morph_menu_index = -1;      ///< the curve display the morph menu is about (-1 none)
    const void* morph_menu_element = nullptr; ///< its element, checked against the list at use
    std::unique_ptr<KALB_SHAPE_Store> morph_menu_shape; ///< the panel's one copy of the display's shape
    int morph_count = 0;
    bool morph_can_insert = false, morph_can_remove = false;
    float morph_position = 0.0f;
    int morph_param_index = -1;
    bool morph_box_open = false;    ///< the "Delete All Current Shapes?" question waits for its answer
    bool value_menu_request = false;
    int value_menu_element = -1;
    int menus_shown = 0;            ///< menus shown since construction (diagnostics)

    // ---- masters: element i needs every master whose bit is set in FFX_Master_On_Mask[i]
    uint64_t FFX_Master_On_Mask[256] = {};
    float master_value[kMasters] = {};
    int master_element[kMasters];   ///< the last element that is master m, -1 none
    uint64_t activating = 0;        ///< masters being switched on (an activation never re-enters its own)

    // ---- double-click flash and wheel
    float dblclick_flash = 0.0f;
    bool dblclick_flash_left = false;
    float dblclick_flash_x = 0.0f, dblclick_flash_y = 0.0f, dblclick_flash_radius = 0.0f, dblclick_flash_width = 0.0f;
    float wheel_value = 0.5f;
    int wheel_value_element = -1;
    float wheel_show = 0.0f;
    float redraw_delay = 0.0f;      ///< countdown to a full redraw, falling by 10 per second

    // ---- cursor hiding
    juce::Point<int> press_desktop_pos;
    bool unbounded = false;         ///< the press switched the mouse source to unbounded movement

    /// Keeps the popup menus' look alive while the panel or one of its menus lives.
    std::shared_ptr<PopupMenuLookAndFeel> menu_look;
    FFX_MOUSE_TIMER timer;
    juce::uint32 last_tick_ms = 0;
};

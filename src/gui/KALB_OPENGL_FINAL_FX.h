#pragma once

#include "engine/chain/ChainPayloads.h"
#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct KALB_HOST_PARAM;
class KALB_SHAPE_Store;

/// Stand-in of the OpenGL front panel until the panel itself replaces it: a plain component holding
/// the fields the editor and the main window write, running the engine's panel calls with the
/// panel's ownership rules (it keeps 512 lists, frees refused ones whole, frees 514's store and
/// trail, copies 521's text) and drawing the element rectangles, the drop hints and the black veil.
class KALB_OPENGL_FINAL_FX : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    static constexpr int kMaxElements = 255; ///< the panel's tables hold 256 slots

    KALB_OPENGL_FINAL_FX();
    ~KALB_OPENGL_FINAL_FX() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /// Takes a 512 list: true when taken (the elements are the panel's from then on; the vector is
    /// deleted); false for a list over 255 elements, which is freed whole.
    bool set_FFX_List_And_Rebuilt_OPENGL (FFX_Element_List* list);
    /// A 514 knob update; the panel takes `shape` and `trail` and frees them.
    void set_FFX_UPDATE_OPENGL (int index, int grid_x, int grid_y, int shapes, float in, float out, float follow,
                                bool has_follow, KALB_SHAPE_Store* shape, KALB_KNOB_ANIMATION* trail);
    /// Shows `text` (copied, 127 bytes at most) as element `index`'s value label.
    void set_FFX_Label_Value (int index, const char* text, bool force);
    /// Applies preference `index` (0..23).
    void set_Preference (int index, bool value, bool interactive);
    /// Rebuilds the modulation link tables from the list (the panel's own code fills them).
    void update_VISUAL_DST_SRC();
    /// Applies the hide/show links of the list (the panel's own code fills them).
    void update_HIDE_SHOW_FFX();
    /// A value change from the editor (mode 4 restores an undo value).
    void _____Set_Parameter_from_GUI (bool to_host, bool from_engine, int index, int mode, float value);
    /// Marks every element and the layers 0, 1, 2, 3 and 5 for redrawing and repaints.
    void mark_all_for_redraw();
    /// The element at `index`, or null.
    FFX_Element* get_element (int index) const;

    std::vector<FFX_Element*> FFX_ALL_ELEMENTS;
    std::vector<bool> FFX_REDRAW;
    std::vector<float> VALUE_SHOW_TIME;   ///< per element: emphasis of the value text
    juce::CriticalSection list_lock;
    std::vector<KALB_HOST_PARAM*>* HOST_PARAMS = nullptr;

    bool ENGINE_RUNNING = false;
    float BLACK_LEVEL = 1.0f;
    int HOVER_HELP_INDEX = -1;
    int HELP_INDEX = -1;
    bool HELP_OR_SETTINGS_OPEN = false;
    juce::String HELP_TEXT;
    int HELP_TEXT_ID = -1;
    bool LOCK_MODE_FLAGS[4] = {};
    bool VALUE_LOCK_MARKS[4] = {};    ///< value lock mode 0..3 at editor creation
    bool FIRST_PRESET_FLAG = false;
    bool PACKS_EXIST = false;
    int SCALE_MASK = 0;
    int SCALE_ROOT = 0;
    bool LAYER_DIRTY[7] = {};
    bool HOST_PLAYING = false;
    bool FOLLOWS_TRANSPORT = false;
    bool about_open = false;
    char device_name[128] = {};

    int UPDATE_DROP_VERSION = -1;
    bool PACK_DROP_SHOWN = false;
    juce::String PACK_DROP_NAME;
    bool PRESET_DROP_SHOWN = false;
    juce::String PRESET_DROP_NAME;

    bool preferences[24] = {};
    bool pref_show_animation = false;
    bool pref_fast_animation = false;
    int timer_period_ms = 5;          ///< the animation timer's period (5 ms; 1 or 35 ms by preference 13)

    // Calls the stand-in only records.
    int visual_table_rebuilds = 0;
    int hide_show_updates = 0;
    struct ParameterCall { bool to_host; int index, mode; float value; };
    std::vector<ParameterCall> parameter_calls;

private:
    void free_elements();
};

#pragma once

#include "gui/KALB_ARRAY.h"
#include "gui/KALB_HELP.h"
#include "gui/shape_editor/KALB_SG_EDITOR_BUTTON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS_LABEL.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "gui/shape_editor/SHAPE_DRAW_Data.h"
#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SG;
class fast_Bezier;

/// A port knob of the properties panel, as the live state writes it.
struct KALB_SG_EDITOR_PORT_KNOB
{
    float value = 0.0f, value_2 = 0.0f;
    float display_value = 0.0f, display_shown = 0.0f, display_value_2 = 0.0f;
    bool dragging = false;
    float animation = 0.0f;
};

/// Stand-in of the shape editor's properties panel: the members and operations the frame and the
/// main window use, without the panel's own controls.
class KALB_SG_EDITOR_PROPS : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    KALB_SG_EDITOR_PROPS (const int address[4], SG* sg, fast_Bezier* bezier);
    ~KALB_SG_EDITOR_PROPS() override;

    void update_SG_Current (SG* sg);
    void update_visible_elements();
    void restore_from_clicked();
    void Update_SHAPE_DRAW (bool notify);
    void reset_SG_SHAPE_SELECT();
    void set_Preference (int index, bool value);

    void resized() override {}
    void handleCommandMessage (int code) override { received_messages.push_back (code); }
    void timerCallback() override {}

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    fast_Bezier* bezier = nullptr;
    std::unique_ptr<KALB_SG_EDITOR_BUTTON> tool_buttons[31];
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER> thumbnails[10];
    std::unique_ptr<KALB_ARRAY> thumb_strip;
    std::unique_ptr<KALB_HELP> help_panel;
    std::unique_ptr<KALB_SG_EDITOR_PROPS_LABEL> value_label;
    SHAPE_DRAW_Data pencil_data;
    int clicked_tool = 0;
    bool show_value = false;
    float shown_value = 0.0f;
    bool show_points = false;
    int hovered_function = -1;
    float dim_level = 1.0f;
    bool library_open = false;     ///< the frame shows the library instead of the edit view

    // Written by the main window until the panel's own controls exist.
    SG* edited = nullptr;
    bool preferences[23] = {};
    float fade = 0.0f;
    juce::String message_text;
    float message_fade = 0.0f;
    bool message_fading_in = true;
    KALB_SG_EDITOR_PORT_KNOB knobs[18];
    std::vector<int> received_messages;
    int rebinds = 0, reloads = 0;
};

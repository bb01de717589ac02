#pragma once

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "modulation/KALB_SHAPE.h"
#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>
#include <tuple>
#include <vector>

class SG;
class fast_Bezier;

/// The full-window shape editor as far as it is built: the canvas, whose edits reach the engine, and
/// stand-ins of the properties panel and the library, with what the main window writes into them.
class KALB_SG_EDITOR_COMMON : public juce::Component, public POST_COMMAND
{
public:
    KALB_SG_EDITOR_COMMON (SG* sg, fast_Bezier* table, int, int, int, int);
    ~KALB_SG_EDITOR_COMMON() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /// The canvas's messages: a changed shape (5004 during a drag, 5005 when finished) goes to the
    /// engine as 1030; before a change (5046) the engine drops its all-shapes undo step (1042); 5000
    /// closes the editor through the main window.
    void handleCommandMessage (int code) override;
    /// Binds the editor to `sg` (not owned) with its four identifiers.
    void set_SG (SG* sg, const int ids[4]);
    /// Lays the editor's children out.
    void layout() { resized(); ++layouts; }

    SG* edited = nullptr;
    fast_Bezier* curve_table = nullptr;
    int ids[4] = { -1, -1, -1, -1 };
    float split = std::numeric_limits<float>::quiet_NaN();
    bool global_undo = false;
    int layouts = 0;
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> canvas;
    std::unique_ptr<KALB_SG_EDITOR_PROPS> properties;
    std::unique_ptr<KALB_SG_EDITOR_LOAD> library;
};

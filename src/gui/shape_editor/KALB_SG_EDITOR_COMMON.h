#pragma once

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "modulation/KALB_SHAPE.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SG;
class fast_Bezier;

/// The full-window shape editor of one shape generator: the curve canvas with the properties panel
/// beside it (the edit view), or the shape library over the whole frame (the library view). It
/// draws only its background and the divider, routes its children's tool messages and talks to the
/// engine through its own queue; the main window owns the generator copy it edits and binds it.
class KALB_SG_EDITOR_COMMON : public juce::Component, public POST_COMMAND, public juce::Timer
{
public:
    /// Builds the canvas, the properties panel and the library on `sg` (not owned) and `bezier`;
    /// the four integers are not read: the address is filled in when the main window binds.
    KALB_SG_EDITOR_COMMON (SG* sg, int, int, int, int, fast_Bezier* bezier);
    ~KALB_SG_EDITOR_COMMON() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    /// The children's messages (5000..5283): tools, functions, clipboard, undo, views, help.
    void handleCommandMessage (int code) override;
    /// Every 300 ms: one kCommandShapesSent for the shapes sent since the last tick; the die highlight of
    /// tool buttons 11..14 while a decay or attack pencil is the tool.
    void timerCallback() override;
    void visibilityChanged() override;

    /// Binds the frame as the main window does: shown and enabled, `sg` and its ids taken, the
    /// canvas, library and panel rebound in that order, laid out.
    void bind (SG* sg);

    /// The selected shape of `sg`: floor((v + 0.5 / (n - 1)) (n - 1)) clamped, 0 for n <= 1 or
    /// a value that is not above 0 (NaN too), n - 1 at or above 1.
    static int selected_shape_index (const SG* sg);
    /// The canvas's share of the width actually laid out (a value that is not finite gives 0.75,
    /// others are kept within 0.1 .. 0.9).
    float effective_canvas_ratio() const;

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    bool morph_update_pending = false;
    bool global_undo_available = false;
    fast_Bezier* bezier = nullptr;
    float canvas_ratio = 0.75f;
    int shape_index = 0;
    bool library_shown = false;
    bool library_dirty = false;
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> canvas;
    std::unique_ptr<KALB_SG_EDITOR_PROPS> props;
    std::unique_ptr<KALB_SG_EDITOR_LOAD> library;
    /// The same panel under the name the main window's older code reaches it by.
    std::unique_ptr<KALB_SG_EDITOR_PROPS>& properties = props;

private:
    // The command handler's steps (KALB_SG_EDITOR_COMMON_Commands.cpp).
    void send_shape();
    bool run_tool_group_common_steps (int code);
    void switch_tool (int mode, bool whole_range_when_empty);
    void reset_canvas_tool_state();
    void follow_selection_view();
    void set_thumbnails_rate_shown (bool shown);
    void show_library();
    void leave_library (bool post_1004);
    void show_block_tool_active();
    void copy_pencil_data();
    void post_to_sg (int code, int i0, int i1);
    /// The pencils' mouse cursor (made on first use).
    const juce::MouseCursor& pencil_cursor();

    std::unique_ptr<juce::MouseCursor> pencil_mouse_cursor;
};

// The shape editor frame in the real editor: opened on a knob through the engine (1002, answered
// by 540), its layout and views, the selected index rule, one morph refresh per burst of shapes,
// the tool switches and function routing on the canvas, copy and paste through the real
// "Clipboard.xml", undo and redo with the all-shapes box, saved sets per kind folder,
// Shift-optimise, hover help, and the editor pump's thumbnail posts 502 to 504.
#include "../GuiTestSupport.h"

#include "BareXServer.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/ShapeEditorFrameCommands.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"
#include "files/DataFolders.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

namespace shape_frame_test
{
using gui_test::post;

/// A stored shape of `n` equal steps rising from 0 to 1.
KALB_SHAPE_Store* frame_test_store (int n)
{
    KALB_SHAPE s;
    for (int k = 0; k < n; ++k)
        s.push_segment (new KALB_SHAPE_SEGMENT ((float) k / (float) n, (float) k / (float) n, 0.5f, 0.5f,
                                                (float) (k + 1) / (float) n, (float) (k + 1) / (float) n));
    return new KALB_SHAPE_Store (&s);
}

/// A generator copy with `n` shapes and a shape-select value `v`.
std::unique_ptr<SG> frame_test_sg (int n, float v)
{
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    for (int k = 0; k < n; ++k)
        sg->SG_LFO_SHAPE.push_back (frame_test_store (1));
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = v;
    return sg;
}

/// The records a queue held, freed with their payloads at scope exit (movable, never copied).
struct FrameTestPosts
{
    std::vector<COMMAND_POST*> list;
    FrameTestPosts() = default;
    FrameTestPosts (FrameTestPosts&& other) noexcept : list (std::move (other.list)) { other.list.clear(); }
    FrameTestPosts (const FrameTestPosts&) = delete;
    ~FrameTestPosts() { KALB_free_all (list); }
    std::vector<COMMAND_POST*> with_code (int code) const
    {
        std::vector<COMMAND_POST*> found;
        for (auto* r : list)
            if (r != nullptr && r->code == code)
                found.push_back (r);
        return found;
    }
};

struct ShapeFrameFixture : public gui_test::EditorFixture
{
    KALB_SG_EDITOR_COMMON& frame() { return *main().shape_editor; }
    KALB_SG_EDITOR_CURVE_GL& canvas() { return *frame().canvas; }

    /// Editor ticks with an audio block in between, until `done` holds (false after `rounds`).
    bool frame_run_until (const std::function<bool()>& done, int rounds = 40) { return run_until (done, rounds); }

    /// Opens the shape editor on the master knob's generator the way the main window asks for it.
    void open_on_knob()
    {
        main().handleCommandMessage (5001); // posts 1002 for the generator at level 26 or 27
        ASSERT_TRUE (frame_run_until ([this] { return main().shape_editor != nullptr && main().shape_editor->isVisible(); }))
            << "the engine answers 1002 with 540";
        main().shape_editor->setSize (1200, 600);
        drop_posts();
    }

    /// Takes what the frame queued (the caller owns the records).
    FrameTestPosts frame_posts()
    {
        FrameTestPosts r;
        frame().fill_all_posts (&r.list);
        return r;
    }
    void drop_posts() { frame_posts(); }

    /// The canvas's shape becomes the straight ramp 0..1 (one segment), the history emptied.
    void ramp_canvas()
    {
        canvas().shape.clear_segments();
        canvas().shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
        canvas().clear_history();
    }
    float canvas_at (float x) { return canvas().shape.get_value_at_X_Position (x, canvas().bezier); }

    /// Gives the panel stand-in the widgets a test of the frame's side needs, when it has none.
    void give_panel_widgets()
    {
        auto& p = *frame().props;
        for (int b = 0; b < 31; ++b)
            if (p.tool_buttons[b] == nullptr)
            {
                p.tool_buttons[b] = std::make_unique<KALB_SG_EDITOR_BUTTON> (b);
                p.addChildComponent (*p.tool_buttons[b]);
            }
        if (p.help_panel == nullptr)
        {
            p.help_panel = std::make_unique<KALB_HELP>();
            p.help_panel->embedded = true; // the panel's help is pinned and takes every text
            p.addChildComponent (*p.help_panel);
        }
    }
    KALB_ARRAY& strip_of (bool library)
    {
        auto& strip = library ? frame().library->strip : frame().props->thumb_strip;
        if (strip == nullptr)
        {
            strip = std::make_unique<KALB_ARRAY> (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, 0.0f, false);
            if (library)
                frame().library->addAndMakeVisible (*strip);
            else
                frame().props->addAndMakeVisible (*strip);
            strip->setBounds (0, 0, 80, 600);
        }
        return *strip;
    }
    /// Pushes engine posts through the real ring and runs one editor tick.
    void engine_posts (std::vector<COMMAND_POST*> records)
    {
        processor->ring_a.push_all (records);
        tick();
    }
};
} // namespace shape_frame_test

using namespace shape_frame_test;

TEST (ShapeFrameIndex, SelectedShapeFollowsTheShapeSelectValue)
{
    struct Case
    {
        int shapes;
        float v;
        int index;
    };
    // floor((v + 0.5 / (n - 1)) (n - 1)): the nearest shape, halfway rounding up.
    const Case cases[] = { { 0, 0.5f, 0 },  { 1, 0.7f, 0 },  { 1, 1.0f, 0 },  { 3, 1.0f, 2 },   { 3, 0.0f, 0 },
                           { 3, 0.24f, 0 }, { 3, 0.26f, 1 }, { 5, 0.3f, 1 },  { 5, 0.4f, 2 },   { 3, 7.0f, 2 },
                           { 3, -1.0f, 0 }, { 3, std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
    {
        auto sg = frame_test_sg (c.shapes, c.v);
        EXPECT_EQ (KALB_SG_EDITOR_COMMON::selected_shape_index (sg.get()), c.index) << c.shapes << " shapes, " << c.v;
    }
    EXPECT_EQ (KALB_SG_EDITOR_COMMON::selected_shape_index (nullptr), 0);
}

TEST_F (ShapeFrameFixture, OpensOnAKnobBindsAndLaysOutBothViews)
{
    open_on_knob();
    auto& f = frame();
    ASSERT_EQ (f.SG_Current, main().edited_sg);
    const auto& d = *f.SG_Current->data;
    EXPECT_EQ (f.SG_address[0], d.ID_RK);
    EXPECT_EQ (f.SG_address[1], d.ID_LV);
    EXPECT_EQ (f.SG_address[2], d.ID_FX);
    EXPECT_EQ (f.SG_address[3], d.ID_SG);
    EXPECT_EQ (canvas().sg, f.SG_Current) << "the canvas is bound to the same copy";
    EXPECT_EQ (f.props->SG_Current, f.SG_Current);
    EXPECT_EQ (f.library->SG_Current, f.SG_Current);
    EXPECT_TRUE (f.library_dirty) << "set at construction";

    // The split the engine sent with 540, then the frame's own default.
    const float sent = f.canvas_ratio;
    ASSERT_TRUE (sent > 0.1f && sent < 0.9f) << sent;
    struct Size
    {
        float ratio;
        int w, h;
    };
    for (const auto s : { Size { sent, 1200, 600 }, Size { 0.75f, 1901, 803 }, Size { 0.75f, 333, 101 }, Size { 0.6f, 1000, 500 } })
    {
        f.canvas_ratio = s.ratio;
        f.setSize (s.w, s.h);
        f.resized();
        const float r = s.ratio, w = (float) s.w;
        EXPECT_EQ (canvas().getBounds(), juce::Rectangle<int> (0, 0, juce::roundToInt (r * w), s.h)) << s.w;
        EXPECT_EQ (f.props->getBounds(), juce::Rectangle<int> (juce::roundToInt (r * w + 2.0f), 0, juce::roundToInt ((1.0f - r) * w - 2.0f),
                                                               juce::roundToInt (0.96f * (float) s.h)))
            << s.w;
        EXPECT_TRUE (canvas().isVisible() && canvas().isEnabled() && f.props->isVisible());
        EXPECT_FALSE (f.library->isVisible());
        EXPECT_TRUE (canvas().isAlwaysOnTop());
    }
    // A split that is not a number lays out at three quarters.
    f.canvas_ratio = std::numeric_limits<float>::quiet_NaN();
    f.setSize (1200, 600);
    f.resized();
    EXPECT_EQ (canvas().getWidth(), 900);

    // The library view: shown over the whole frame; the engine is asked for a fresh copy (1006).
    f.handleCommandMessage (5043);
    EXPECT_TRUE (f.library_shown);
    EXPECT_FALSE (f.library_dirty) << "the library was reloaded";
    EXPECT_TRUE (f.props->library_open);
    EXPECT_EQ (f.library->getBounds(), f.getLocalBounds());
    EXPECT_TRUE (f.library->isVisible() && f.library->isEnabled());
    EXPECT_FALSE (canvas().isVisible() || canvas().isEnabled() || f.props->isVisible());
    {
        auto r = frame_posts();
        ASSERT_EQ (r.with_code (1006).size(), 1u);
        EXPECT_EQ (r.with_code (1006)[0]->id1, d.ID_LV);
    }
    f.handleCommandMessage (5043);
    EXPECT_TRUE (frame_posts().list.empty()) << "already shown: nothing";

    // Leaving with the library's close (5283) posts 1004 with ids -1.
    f.handleCommandMessage (5283);
    EXPECT_FALSE (f.library_shown || f.props->library_open);
    EXPECT_TRUE (canvas().isVisible() && f.props->isVisible());
    {
        auto r = frame_posts();
        ASSERT_EQ (r.with_code (1004).size(), 1u);
        EXPECT_EQ (r.with_code (1004)[0]->id0, -1);
        EXPECT_EQ (r.with_code (1004)[0]->id3, -1);
    }

    // Through the engine: 1006 is answered with 543, which rebinds the frame to a new copy.
    const SG* before = main().edited_sg;
    f.handleCommandMessage (5043);
    ASSERT_TRUE (frame_run_until ([&] { return main().edited_sg != before; })) << "1006 is answered with 543";
    EXPECT_EQ (f.SG_Current, main().edited_sg);
    EXPECT_EQ (canvas().sg, main().edited_sg);
    EXPECT_TRUE (f.library_shown) << "the rebind keeps the view";

    // 5000 in the library view leaves it without 1004 and empties the canvas's history.
    drop_posts();
    canvas().run_edit ([this] { canvas().shape.segments[0]->y1 = 0.4f; });
    ASSERT_EQ (canvas().history.get_undo_count(), 1);
    f.handleCommandMessage (5000);
    EXPECT_FALSE (f.library_shown);
    EXPECT_EQ (canvas().history.get_undo_count(), 0);
    EXPECT_EQ (frame_posts().with_code (1004).size(), 0u);
    gui_test::deliver_messages();
    EXPECT_TRUE (f.isVisible()) << "5000 in the library view does not close the editor";
}

TEST_F (ShapeFrameFixture, ClosingFromTheEditViewGoesThroughTheEngineAndKeepsTheFrame)
{
    open_on_knob();
    canvas().run_edit ([this] { canvas().shape.segments[0]->y1 = 0.4f; });
    frame().handleCommandMessage (5000);
    EXPECT_EQ (canvas().history_shape_index, KALB_SG_EDITOR_COMMON::selected_shape_index (frame().SG_Current));
    ASSERT_TRUE (frame_run_until ([this] { return ! frame().isVisible(); })) << "1007 is answered with 565";
    EXPECT_NE (main().shape_editor, nullptr) << "hidden, not destroyed";
    EXPECT_EQ (canvas().history.get_undo_count(), 1) << "the history survives the hiding";
    EXPECT_TRUE (frame().isTimerRunning());
}

TEST_F (ShapeFrameFixture, ABurstOfShapesGivesOneMorphRefresh)
{
    open_on_knob();
    const int expected_index = KALB_SG_EDITOR_COMMON::selected_shape_index (frame().SG_Current);
    for (int i = 0; i < 6; ++i)
        frame().postCommandMessage (i < 5 ? 5004 : 5005);
    // The six messages arrive, then the frame's own 300 ms timer ticks once (driven here, so that a
    // late timer on a busy machine cannot split the burst).
    gui_test::deliver_messages();
    frame().timerCallback();
    auto r = frame_posts();
    const auto shapes = r.with_code (1030);
    ASSERT_EQ (shapes.size(), 6u);
    for (auto* s : shapes)
    {
        EXPECT_EQ (s->i0, expected_index);
        ASSERT_NE (s->payload, nullptr);
    }
    const auto refresh = r.with_code (1031);
    ASSERT_EQ (refresh.size(), 1u) << "one 1031 per burst";
    EXPECT_EQ (refresh[0]->i0, 1);
    EXPECT_EQ (refresh[0]->id1, frame().SG_Current->data->ID_LV);
    EXPECT_FALSE (frame().morph_update_pending);
    frame().timerCallback();
    EXPECT_TRUE (frame_posts().list.empty()) << "nothing sent since: no refresh";
}

TEST_F (ShapeFrameFixture, ToolMessagesSetTheCanvasToolAndThePanelFollows)
{
    open_on_knob();
    give_panel_widgets();
    ramp_canvas();
    struct Case
    {
        int code, tool;
        bool pencil, block;
        float sel_start, sel_end;
    };
    const Case cases[] = { { 5007, 1, true, false, 0, 0 },  { 5008, 4, true, false, 0, 0 }, { 5009, 2, true, false, 0, 0 },
                           { 5010, 3, true, false, 0, 0 },  { 5011, 5, false, true, 0, 0 }, { 5012, 5, false, true, 0, 1 },
                           { 5006, 0, false, false, 0, 0 } };
    for (const auto& c : cases)
    {
        frame().handleCommandMessage (5006); // from the point editor every time
        frame().handleCommandMessage (c.code);
        EXPECT_EQ (canvas().tool, c.tool) << c.code;
        EXPECT_EQ (canvas().pencil_armed, c.pencil) << c.code;
        EXPECT_EQ (canvas().block_mode, c.block) << c.code;
        EXPECT_EQ (canvas().sel_start, c.sel_start) << c.code;
        EXPECT_EQ (canvas().sel_end, c.sel_end) << c.code;
        EXPECT_EQ (frame().props->show_points, c.tool == 5) << c.code;
        const auto cursor = canvas().getMouseCursor();
        if (c.pencil)
            EXPECT_TRUE (cursor != juce::MouseCursor (juce::MouseCursor::NormalCursor)
                         && cursor != juce::MouseCursor (juce::MouseCursor::IBeamCursor))
                << c.code << ": the pencil cursor image";
        else if (c.block)
            EXPECT_TRUE (cursor == juce::MouseCursor (juce::MouseCursor::IBeamCursor)) << c.code;
        else
            EXPECT_TRUE (cursor == juce::MouseCursor (juce::MouseCursor::NormalCursor)) << c.code;

        // The frame's timer marks the dice of buttons 11..14 exactly for the decay and attack pencils.
        frame().timerCallback();
        for (int b = 11; b <= 14; ++b)
            EXPECT_EQ (frame().props->tool_buttons[b]->highlighted, c.tool == 2 || c.tool == 3) << c.code << " button " << b;
    }

    // The block tool takes the extent of the selected points.
    frame().handleCommandMessage (5006);
    canvas().shape.clear_segments();
    canvas().shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.5f));
    canvas().shape.push_segment (new KALB_SHAPE_SEGMENT (0.25f, 0.5f, 0.5f, 0.5f, 0.6f, 0.2f));
    canvas().shape.push_segment (new KALB_SHAPE_SEGMENT (0.6f, 0.2f, 0.5f, 0.5f, 1.0f, 1.0f));
    canvas().shape.segments[1]->selected_start = true;
    canvas().shape.segments[1]->selected_end = true;
    frame().handleCommandMessage (5011);
    EXPECT_FLOAT_EQ (canvas().sel_start, 0.25f);
    EXPECT_FLOAT_EQ (canvas().sel_end, 0.6f);

    // The same tool again, or any tool during a drag, changes nothing.
    canvas().sel_start = 0.3f;
    frame().handleCommandMessage (5011);
    EXPECT_FLOAT_EQ (canvas().sel_start, 0.3f) << "the tool already active";
    canvas().drag_active = true;
    frame().handleCommandMessage (5007);
    EXPECT_EQ (canvas().tool, 5) << "no switch while the mouse drags";
    canvas().drag_active = false;

    // 5095 shows the block tool as active in the panel.
    frame().props->tool_buttons[0]->state = 1;
    frame().props->show_points = false;
    frame().handleCommandMessage (5095);
    EXPECT_EQ (frame().props->tool_buttons[5]->state, 1);
    for (int b = 0; b <= 4; ++b)
        EXPECT_EQ (frame().props->tool_buttons[b]->state, 0) << b;
    EXPECT_TRUE (frame().props->show_points);
}

TEST_F (ShapeFrameFixture, FunctionMessagesRunTheirFunctionOnTheCanvas)
{
    open_on_knob();
    give_panel_widgets();
    frame().handleCommandMessage (5006);
    struct Case
    {
        int code;
        float at_quarter; // the ramp's value at x = 0.25 afterwards
    };
    // On the ramp 0..1 both flips give 1 - x.
    const Case cases[] = { { 5038, 0.75f }, { 5037, 0.75f } };
    for (const auto& c : cases)
    {
        ramp_canvas();
        drop_posts();
        frame().handleCommandMessage (c.code);
        EXPECT_NEAR (canvas_at (0.25f), c.at_quarter, 1e-3f) << c.code;
        EXPECT_EQ (canvas().history.get_undo_count(), 1) << c.code << ": one undo step";
        gui_test::deliver_messages();
        auto r = frame_posts();
        EXPECT_EQ (r.with_code (1042).size(), 1u) << c.code << ": 5046 reached the frame";
        EXPECT_EQ (r.with_code (1030).size(), 1u) << c.code << ": 5005 sent the shape";
    }

    // SMOOTH and SIMPLIFY stack their repeats; any other function or tool message resets them.
    canvas().function_repeat = -1;
    frame().handleCommandMessage (5032);
    EXPECT_EQ (canvas().function_repeat, 0);
    EXPECT_EQ (canvas().function_fade, 1.0f);
    frame().handleCommandMessage (5042);
    EXPECT_EQ (canvas().function_repeat, 1);
    frame().handleCommandMessage (5035);
    EXPECT_EQ (canvas().function_repeat, -1);

    // Outside the block tool a function first clears the selection and acts on the whole shape.
    ramp_canvas();
    canvas().sel_start = 0.2f, canvas().sel_end = 0.4f;
    canvas().shape.segments[0]->selected_start = true;
    frame().handleCommandMessage (5038);
    EXPECT_EQ (canvas().sel_start, 0.0f);
    EXPECT_EQ (canvas().sel_end, 0.0f);
    EXPECT_NEAR (canvas_at (0.9f), 0.1f, 1e-3f) << "the whole shape flipped";

    // A changed grid rebuilds the snap targets before the function.
    frame().SG_Current->data->SG_GRID_X = 8;
    frame().handleCommandMessage (5038);
    EXPECT_EQ (canvas().get_grid_x(), 8);

    // The function preview follows the tool on hover (5024, 5025) and ends on exit (5026).
    frame().handleCommandMessage (5024);
    EXPECT_TRUE (canvas().function_hover);
    frame().handleCommandMessage (5026);
    EXPECT_FALSE (canvas().function_hover);
    frame().handleCommandMessage (5007);
    frame().handleCommandMessage (5025);
    EXPECT_FALSE (canvas().function_hover) << "a pencil shows no preview";
    frame().handleCommandMessage (5102);
    EXPECT_EQ (canvas().function_hover_fade, 1.0f);

    // Hovered tool (5055) and the value readout (5099, 5100).
    frame().props->hovered_function = 17;
    frame().handleCommandMessage (5055);
    EXPECT_EQ (canvas().hover_button, 17);
    EXPECT_EQ (canvas().label_button, 17);
    frame().props->hovered_function = -1;
    frame().handleCommandMessage (5055);
    EXPECT_EQ (canvas().hover_button, -1);
    EXPECT_EQ (canvas().label_button, 17) << "a negative hover keeps the last label";
    canvas().readout_value = 0.625f;
    frame().handleCommandMessage (5099);
    EXPECT_TRUE (frame().props->show_value);
    EXPECT_EQ (frame().props->shown_value, 0.625f);
    frame().handleCommandMessage (5100);
    EXPECT_FALSE (frame().props->show_value);
    EXPECT_EQ (frame().props->shown_value, 0.0f);

    // The snap switch writes the copy's snap flag.
    frame().handleCommandMessage (5013);
    EXPECT_EQ (frame().SG_Current->data->SG_GRID_SNAP, 1);
    frame().handleCommandMessage (5014);
    EXPECT_EQ (frame().SG_Current->data->SG_GRID_SNAP, 0);

    // The panel's pencil settings are copied into the canvas (5103).
    frame().props->pencil_data.rise_width = 0.3f;
    frame().props->pencil_data.fall_width = 0.4f;
    frame().handleCommandMessage (5103);
    ASSERT_NE (canvas().shape_draw, nullptr);
    EXPECT_EQ (canvas().shape_draw->rise_width, 0.3f);
    EXPECT_EQ (canvas().shape_draw->fall_width, 0.4f);
    EXPECT_NE (canvas().shape_draw->step_pattern.get(), frame().props->pencil_data.step_pattern.get()) << "a deep copy";
}

TEST_F (ShapeFrameFixture, CopyAndPasteGoThroughTheClipboardFile)
{
    open_on_knob();
    ramp_canvas();
    const auto clip = ShapeEditorFrame_clipboard_file();
    clip.deleteFile();

    frame().handleCommandMessage (5040);
    EXPECT_TRUE (desktop.boxes.empty()) << "no clipboard: paste does nothing";
    EXPECT_EQ (canvas().history.get_undo_count(), 0);

    frame().handleCommandMessage (5039); // the whole ramp
    ASSERT_TRUE (clip.existsAsFile());
    juce::String path = clip.getFullPathName();
    std::unique_ptr<KALB_SHAPE_Store> stored (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->segments.size(), 1u);

    // Paste the ramp into 0.25..0.5 of a flat shape at 0.2.
    canvas().shape.clear_segments();
    canvas().shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.2f));
    frame().handleCommandMessage (5012);
    canvas().sel_start = 0.25f, canvas().sel_end = 0.5f;
    drop_posts();
    frame().handleCommandMessage (5040);
    EXPECT_NEAR (canvas_at (0.45f), 0.8f, 2e-2f) << "the ramp squeezed into the range";
    EXPECT_NEAR (canvas_at (0.7f), 0.2f, 1e-3f) << "outside the range the shape stays";
    EXPECT_EQ (canvas().history.get_undo_count(), 1);
    gui_test::deliver_messages();
    {
        auto r = frame_posts();
        EXPECT_EQ (r.with_code (1042).size(), 1u);
        EXPECT_EQ (r.with_code (1030).size(), 1u) << "the pasted shape goes to the engine";
    }

    // Copy of the range only; a clipboard that does not read as a shape shows a box, changes nothing.
    frame().handleCommandMessage (5039);
    path = clip.getFullPathName();
    stored.reset (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (stored, nullptr);
    ASSERT_FALSE (stored->segments.empty());
    ASSERT_TRUE (clip.replaceWithText ("not a shape"));
    const int before = canvas().shape.count();
    frame().handleCommandMessage (5040);
    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes[0].first, "Paste");
    EXPECT_EQ (desktop.boxes[0].second, "The shape clipboard could not be read.");
    EXPECT_EQ (canvas().shape.count(), before);
    EXPECT_EQ (canvas().history.get_undo_count(), 1);
}

TEST_F (ShapeFrameFixture, UndoRedoAndTheAllShapesStepThroughTheEngine)
{
    open_on_knob();
    ramp_canvas();
    canvas().run_edit ([this] { canvas().shape.segments[0]->y2 = 0.5f; });
    frame().handleCommandMessage (5045);
    EXPECT_NEAR (canvas_at (1.0f), 1.0f, 1e-4f) << "undo brings the ramp back";
    frame().handleCommandMessage (5048);
    EXPECT_NEAR (canvas_at (1.0f), 0.5f, 1e-4f) << "redo the edit";
    frame().handleCommandMessage (5048);
    EXPECT_EQ (canvas().flash, 1.0f) << "nothing to redo: the canvas flashes";

    frame().handleCommandMessage (5045);
    canvas().flash = 0.0f;
    frame().handleCommandMessage (5045);
    EXPECT_EQ (canvas().flash, 1.0f) << "empty history, no all-shapes step: flash only";
    EXPECT_TRUE (desktop.questions.empty());

    // OPTIMIZE MORPHS (1033) makes the engine store an all-shapes step and say so with 552. The
    // canvas's own messages go first: their 5046 would drop the step again.
    gui_test::deliver_messages();
    drop_posts();
    frame().handleCommandMessage (5058);
    ASSERT_TRUE (frame_run_until ([this] { return frame().global_undo_available; })) << "552 with 1";

    desktop.question_answers = { false, true };
    frame().handleCommandMessage (5045);
    gui_test::deliver_messages();
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, "Undo Last Action on Multiple Shapes?");
    EXPECT_EQ (desktop.questions[0].second, "Press OK to undo the action globally on all shapes.");
    EXPECT_TRUE (frame_posts().list.empty()) << "Cancel posts nothing";
    frame().handleCommandMessage (5045);
    gui_test::deliver_messages();
    {
        auto r = frame_posts();
        ASSERT_EQ (r.with_code (1041).size(), 1u);
        EXPECT_EQ (r.with_code (1041)[0]->i0, 1);
        // Hand it to the engine as the pump would: the engine restores and answers 552 with 0.
        frame().___POST (true, 1041, false, r.with_code (1041)[0]->id0, r.with_code (1041)[0]->id1,
                         r.with_code (1041)[0]->id2, r.with_code (1041)[0]->id3, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
    }
    ASSERT_TRUE (frame_run_until ([this] { return ! frame().global_undo_available; })) << "552 with 0";

    // Any edit drops the engine's step (5046 posts 1042).
    frame().global_undo_available = true;
    frame().handleCommandMessage (5046);
    EXPECT_FALSE (frame().global_undo_available);
    auto r = frame_posts();
    ASSERT_EQ (r.with_code (1042).size(), 1u);
    EXPECT_EQ (r.with_code (1042)[0]->i0, 1);
}

TEST_F (ShapeFrameFixture, SavedSetsGoToTheKindFolderAndShiftOptimiseUsesTheClipboard)
{
    open_on_knob();
    auto& sg = *frame().SG_Current;
    const int n = (int) sg.SG_LFO_SHAPE.size();
    ASSERT_GT (n, 0);
    struct Case
    {
        int mode;
        const char* folder;
    };
    const Case cases[] = { { 0, "LFO" }, { 1, "LFO" }, { 2, "SEQ" }, { 3, "ENV" }, { 4, "LFO" }, { 5, "LFO" }, { 6, "LFO" } };
    for (const auto& c : cases)
    {
        sg.data->SG_MODE = c.mode;
        const auto folder = juce::File (ShapeLibrary_kind_folder (c.mode));
        EXPECT_EQ (folder.getFileName(), c.folder);
        const int before = folder.getNumberOfChildFiles (juce::File::findFiles, "Curve *.xml");
        frame().library_dirty = false;
        frame().handleCommandMessage (5057);
        const int after = folder.getNumberOfChildFiles (juce::File::findFiles, "Curve *.xml");
        EXPECT_EQ (after - before, n) << "mode " << c.mode << ": one file per shape";
        EXPECT_TRUE (frame().library_dirty);
    }
    const auto lfo = juce::File (ShapeLibrary_kind_folder (1));
    EXPECT_EQ (lfo.getNumberOfChildFiles (juce::File::findFiles, "Curve *_0.xml"), 5)
        << "sets saved within one second keep separate names";
    EXPECT_TRUE (desktop.boxes.empty());

    // Shift-optimise: one 1032 per shape with the grid X count, the last shape left in the clipboard.
    sg.data->SG_GRID_X = 12;
    drop_posts();
    desktop.shift = true;
    frame().handleCommandMessage (5058);
    desktop.shift = false;
    auto r = frame_posts();
    const auto cuts = r.with_code (1032);
    ASSERT_EQ ((int) cuts.size(), n);
    for (int k = 0; k < n; ++k)
    {
        EXPECT_EQ (cuts[(size_t) k]->i0, k);
        EXPECT_EQ (cuts[(size_t) k]->i1, 12);
        EXPECT_NE (cuts[(size_t) k]->payload, nullptr);
    }
    EXPECT_EQ (r.with_code (1033).size(), 0u);
    juce::String path = ShapeEditorFrame_clipboard_file().getFullPathName();
    std::unique_ptr<KALB_SHAPE_Store> last (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->segments.size(), sg.SG_LFO_SHAPE.back()->segments.size());
}

TEST_F (ShapeFrameFixture, HoverHelpShowsTitleAndHintInThePanel)
{
    open_on_knob();
    give_panel_widgets();
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = { { 0, "DRAG Point(s)\n(click to erase)" }, { 9, "Drag to select MODE\n" },
                           { 20, "Set START\nSHIFT/dbl.click Menu" }, { 21, "MOUSEWHEEL ZOOM\nMousewheel to Zoom" } };
    for (const auto& c : cases)
    {
        canvas().hover_help = c.code;
        frame().handleCommandMessage (5101);
        EXPECT_TRUE (frame().props->help_panel->help_text.startsWith (juce::String (c.text))) << c.code;
    }
    const auto shown = frame().props->help_panel->help_text;
    for (int bad : { -1, 22, 1000 })
    {
        canvas().hover_help = bad;
        frame().handleCommandMessage (5101);
        EXPECT_EQ (frame().props->help_panel->help_text, shown) << bad;
    }
}

TEST_F (ShapeFrameFixture, PumpThumbnailPostsFillFlashAndEmptyThePanels)
{
    open_on_knob();
    auto& strip = strip_of (false);
    const int* a = frame().SG_address;
    auto thumb_post = [&] (int code, int slot, int i1, int segments) {
        auto* r = post (code, slot, i1);
        r->id0 = a[0], r->id1 = a[1], r->id2 = a[2], r->id3 = a[3];
        if (segments > 0)
            COMMAND_POST_attach (*r, COMMAND_POST_owned (frame_test_store (segments)));
        return r;
    };
    engine_posts ({ thumb_post (503, 0, 0, 0) });
    EXPECT_TRUE (strip.items.empty());
    for (auto& t : frame().props->thumbnails)
        EXPECT_EQ (t, nullptr);

    frame().props->show_points = true;
    engine_posts ({ thumb_post (504, 0, 0, 3), thumb_post (504, 3, 0, 5), thumb_post (504, 10, 0, 2), thumb_post (504, -1, 0, 2) });
    ASSERT_NE (frame().props->thumbnails[0], nullptr);
    ASSERT_NE (frame().props->thumbnails[3], nullptr);
    EXPECT_EQ (strip.items.size(), 2u) << "slots outside 0..9 are ignored";
    EXPECT_EQ (frame().props->thumbnails[0]->shape->segments.size(), 3u);
    EXPECT_NE (frame().props->thumbnails[3]->shape->segments.size(), 5u) << "slot 3 is not below the strip's count of 2";
    EXPECT_EQ (frame().props->thumbnails[0]->SG_address[1], a[1]);
    EXPECT_TRUE (frame().props->thumbnails[0]->rate_shown) << "follows the panel's show_points";

    engine_posts ({ thumb_post (504, 1, 0, 4), thumb_post (504, 3, 0, 5) });
    EXPECT_EQ (frame().props->thumbnails[3]->shape->segments.size(), 0u) << "3 is not below the count of 3";
    engine_posts ({ thumb_post (504, 2, 0, 1), thumb_post (504, 3, 0, 5) });
    EXPECT_EQ (frame().props->thumbnails[3]->shape->segments.size(), 5u) << "3 is below the count of 4 now";
    EXPECT_EQ (frame().props->thumbnails[1]->shape->segments.size(), 4u);

    desktop.now = 777000;
    engine_posts ({ thumb_post (502, 1, 1, 0), thumb_post (502, 3, 0, 0), thumb_post (502, 7, 0, 0) });
    EXPECT_FLOAT_EQ (frame().props->thumbnails[1]->flash_level, 1.16f);
    EXPECT_EQ (frame().props->thumbnails[1]->flash_time, 777000u);
    EXPECT_FLOAT_EQ (frame().props->thumbnails[3]->flash_level, 0.8f);

    // In the library view the library's strip is the target and the flash is always 0.8.
    frame().handleCommandMessage (5043);
    auto& library_strip = strip_of (true);
    engine_posts ({ thumb_post (503, 0, 0, 0), thumb_post (504, 0, 0, 2), thumb_post (502, 0, 1, 0) });
    ASSERT_NE (frame().library->strip_thumbnails[0], nullptr);
    EXPECT_EQ (library_strip.items.size(), 1u);
    EXPECT_FLOAT_EQ (frame().library->strip_thumbnails[0]->flash_level, 0.8f);
    EXPECT_NE (frame().props->thumbnails[0], nullptr) << "the panel's slots stay";

    engine_posts ({ thumb_post (503, 0, 0, 0) });
    EXPECT_TRUE (library_strip.items.empty());
    EXPECT_EQ (frame().library->strip_thumbnails[0], nullptr);
}

TEST_F (ShapeFrameFixture, DisplayFrameScreenshotsOfBothViews)
{
    open_on_knob();
    auto& f = frame();
    f.setSize (1000, 420);
    // The main window's black cover fades out on the desktop clock (3 per second from 10).
    desktop.now += 6000;
    main().timerCallback();
    gui_test::deliver_messages();
    ASSERT_EQ (main().get_cover_opacity(), 0.0f);
    ASSERT_EQ (canvas().dim_level, 0.0f);
    ramp_canvas();
    canvas().mark_curve_dirty();
    f.handleCommandMessage (5012); // the block tool over the whole shape
    auto shot = [&] (const juce::String& name) {
        const auto image = f.createComponentSnapshot (f.getLocalBounds(), true, 1.0f);
        gui_test::save_screenshot (image, "test-artifacts/frame", name + ".png");
        return image;
    };
    const auto edit = shot ("edit-view");
    const int divider = juce::roundToInt (1000.0f * f.effective_canvas_ratio());
    EXPECT_EQ (edit.getPixelAt (divider, 410).getARGB(), 0xFF404040u) << "the divider below the panel";
    EXPECT_EQ (edit.getPixelAt (divider + 1, 410).getARGB(), 0xFF000000u) << "the gap is the frame's black";
    EXPECT_EQ (edit.getPixelAt (divider + 100, 415).getARGB(), 0xFF000000u) << "the bottom 4 % under the panel";

    f.handleCommandMessage (5043);
    const auto library = shot ("library-view");
    EXPECT_FALSE (canvas().isShowing());
    EXPECT_NE (library.getPixelAt (divider, 410).getARGB(), 0xFF404040u) << "no divider in the library view";
}

TEST (ShapeFrameBadInput, OddGeneratorCopiesStayInRange)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    fast_Bezier table;
    struct Case
    {
        int shapes;
        float v;
        int grid, mode, pencil;
        int index;
    };
    const Case cases[] = { { 0, std::numeric_limits<float>::quiet_NaN(), 0, 9, 99, 0 },
                           { 10, 7.0f, 1000, -2, -5, 9 },
                           { 1, -3.0f, 1, 3, 6, 0 } };
    for (const auto& c : cases)
    {
        auto sg = frame_test_sg (c.shapes, c.v);
        sg->data->SG_GRID_X = sg->data->SG_GRID_Y = c.grid;
        sg->data->SG_MODE = c.mode;
        sg->data->SG_PENCIL_MODE = c.pencil;
        KALB_SG_EDITOR_COMMON frame (sg.get(), 0, 0, 0, 0, &table);
        frame.stopTimer();
        frame.bind (sg.get());
        frame.setSize (800, 300);
        EXPECT_EQ (frame.shape_index, c.index) << c.shapes;

        // Every message, then Shift-optimise; none may read outside a list.
        for (int code = 5000; code <= 5103; ++code)
            frame.handleCommandMessage (code);
        frame.handleCommandMessage (5283);
        desktop.shift = true;
        frame.handleCommandMessage (5058);
        desktop.shift = false;
        gui_test::deliver_messages();
        EXPECT_GE (frame.canvas->get_grid_x(), KALB_SG_EDITOR_CURVE_EDIT::kMinGrid);
        EXPECT_LE (frame.canvas->get_grid_x(), KALB_SG_EDITOR_CURVE_EDIT::kMaxGrid);
        std::vector<COMMAND_POST*> posts;
        frame.fill_all_posts (&posts);
        for (auto* r : posts)
            if (r->code == 1030 || r->code == 1032)
            {
                EXPECT_TRUE (r->i0 >= 0 && r->i0 < std::max (1, c.shapes)) << r->code << " for shape " << r->i0;
            }
        int cuts = 0;
        for (auto* r : posts)
            cuts += r->code == 1032 ? 1 : 0;
        EXPECT_EQ (cuts, c.shapes) << "Shift-optimise posts one cut per shape, none without shapes";
        KALB_free_all (posts);
    }
    // A kind outside 0..6 has no folder: nothing is written, and the box says so.
    bool save_box = false;
    for (const auto& b : desktop.boxes)
        save_box |= b.first == "Save Morph";
    EXPECT_TRUE (save_box);
    juce::String shapes;
    _get_path_VEXO_SHAPES (shapes);
    EXPECT_EQ (juce::File (shapes).getNumberOfChildFiles (juce::File::findFiles, "Curve *.xml"), 0);
}

namespace shape_frame_test
{
/// The real editor on the X display, with gestures through its window's peer.
struct ShapeFrameWalkFixture : public ShapeFrameFixture
{
    juce::int64 walk_time = 200000;

    void open_on_screen()
    {
        ostrel_test::prepare_bare_x_server();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        open_on_knob();
        main().resized(); // the editor covers the main window again
        ASSERT_EQ (frame().getBounds(), main().getLocalBounds());
        desktop.now += 6000; // the black cover fades out
        main().timerCallback();
        gui_test::deliver_messages();
    }
    /// Editor pixels of a shape point of the canvas (x through the zoom, y up).
    juce::Point<float> walk_at (float x, float y)
    {
        auto& c = canvas();
        const float W = (float) c.getWidth(), H = (float) c.getHeight();
        const float mx = (((x - c.view_start) / c.view_width - 0.5f) * c.area_fx + 0.5f) * W;
        const float my = (((1.0f - y) - 0.5f) * c.area_fy + 0.5f) * H;
        return editor->getLocalPoint (&c, juce::Point<float> (std::round (mx), std::round (my)));
    }
    void walk_mouse (juce::Point<float> p, juce::ModifierKeys mods)
    {
        walk_time += 40;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, walk_time);
    }
    void walk_drag (juce::Point<float> from, juce::Point<float> to)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        walk_mouse (from, {});
        walk_mouse (from, left);
        for (int k = 1; k <= 6; ++k)
            walk_mouse (from + (to - from) * ((float) k / 6.0f), left);
        walk_mouse (to, {});
        walk_time += 1000;
        gui_test::deliver_messages();
    }
    /// The engine's own generator at the frame's address.
    SG* engine_sg()
    {
        auto* chain = processor->root_chain;
        const int* a = main().shape_editor->SG_address;
        return chain != nullptr ? chain->get_SG (a[0], a[1], a[2], a[3]) : nullptr;
    }
    /// Whether the engine's selected shape is the canvas's shape, point for point.
    bool engine_holds_canvas_shape()
    {
        const SG* sg = engine_sg();
        if (sg == nullptr)
            return false;
        const int index = KALB_SG_EDITOR_COMMON::selected_shape_index (sg);
        if (index >= (int) sg->SG_LFO_SHAPE.size())
            return false;
        const KALB_SHAPE_Store expected (&canvas().shape);
        const auto& got = *sg->SG_LFO_SHAPE[(size_t) index];
        if (got.segments.size() != expected.segments.size())
            return false;
        for (size_t k = 0; k < got.segments.size(); ++k)
            if (std::abs (got.segments[k]->x1 - expected.segments[k]->x1) > 1e-5f
                || std::abs (got.segments[k]->y1 - expected.segments[k]->y1) > 1e-5f
                || std::abs (got.segments[k]->y2 - expected.segments[k]->y2) > 1e-5f)
                return false;
        return true;
    }
    void walk_shot (const juce::String& name)
    {
        gui_test::save_screenshot (frame().createComponentSnapshot (frame().getLocalBounds()), "test-artifacts/frame",
                                   name + ".png");
    }
};
} // namespace shape_frame_test

TEST_F (ShapeFrameWalkFixture, DisplayWalkDrawCopyToAnotherKnobPasteSaveAndClose)
{
    open_on_screen();
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    ASSERT_TRUE (frame().isShowing());
    frame().handleCommandMessage (5006);

    // Draw: the first point of the shape is dragged up; the engine's generator takes the shape.
    const auto* first = canvas().shape.segments.front();
    const float x0 = first->x1, y0 = first->y1;
    const float target = y0 < 0.5f ? y0 + 0.4f : y0 - 0.4f;
    walk_drag (walk_at (x0, y0), walk_at (x0, target));
    EXPECT_NEAR (canvas().shape.segments.front()->y1, target, 0.03f) << "the point follows the pointer";
    ASSERT_TRUE (frame_run_until ([this] { return engine_holds_canvas_shape(); })) << "1030 reached the engine";
    walk_shot ("walk-drawn");

    // Copy the left half of the block range.
    frame().handleCommandMessage (5012);
    canvas().sel_start = 0.0f, canvas().sel_end = 0.5f;
    ShapeEditorFrame_clipboard_file().deleteFile();
    frame().handleCommandMessage (5039);
    ASSERT_TRUE (ShapeEditorFrame_clipboard_file().existsAsFile());
    const float copied_start = canvas().shape.segments.front()->y1;

    // The header click opens the editor on the other knob's generator.
    const int level_before = frame().SG_address[1];
    frame().handleCommandMessage (5001);
    ASSERT_TRUE (frame_run_until ([&] { return frame().SG_address[1] != level_before; })) << "1002, then 540";
    EXPECT_EQ (canvas().sg, main().edited_sg);

    // Paste into the whole of the other shape: its start is the copied part's start; the engine follows.
    frame().handleCommandMessage (5006);
    frame().handleCommandMessage (5012);
    frame().handleCommandMessage (5040);
    EXPECT_NEAR (canvas().shape.segments.front()->y1, copied_start, 1e-4f);
    ASSERT_TRUE (frame_run_until ([this] { return engine_holds_canvas_shape(); })) << "the pasted shape reached the engine";
    walk_shot ("walk-pasted");

    // Save the set of this generator: one file per shape in its kind's folder.
    const auto kind_folder = juce::File (ShapeLibrary_kind_folder (frame().SG_Current->data->SG_MODE));
    const int files_before = kind_folder.getNumberOfChildFiles (juce::File::findFiles, "Curve *.xml");
    frame().handleCommandMessage (5057);
    EXPECT_EQ (kind_folder.getNumberOfChildFiles (juce::File::findFiles, "Curve *.xml") - files_before,
               (int) frame().SG_Current->SG_LFO_SHAPE.size());

    // Close: through the main window and the engine (1007, answered by 565).
    frame().handleCommandMessage (5006);
    frame().handleCommandMessage (5000);
    ASSERT_TRUE (frame_run_until ([this] { return ! frame().isVisible(); }));
    EXPECT_TRUE (main().front_panel->isVisible());
}

TEST_F (ShapeFrameFixture, HiddenCanvasAndPanelStopTheirTicksAndResumeTheirRateWhenShown)
{
    open_on_knob();
    auto& f = frame();
    auto& props = *f.props;
    const int canvas_rate = KALB_SG_EDITOR_CURVE_GL::kCanvasTickMs, props_rate = KALB_SG_EDITOR_PROPS::kPropsTickMs;
    ASSERT_TRUE (canvas().isTimerRunning() && props.isTimerRunning());
    EXPECT_EQ (canvas().getTimerInterval(),
               canvas().is_resting() ? KALB_SG_EDITOR_CURVE_GL::kCanvasRestTickMs : canvas_rate);
    EXPECT_EQ (props.getTimerInterval(), props_rate);

    // Left alone, the canvas comes to rest; the panel keeps its rate, and any message of the
    // frame's children brings the canvas's full rate back before its next tick.
    // The engine held (its idle blocks would move the generator's playhead, which is no rest).
    processor->suspendProcessing (true);
    for (int i = 0; i < 300 && ! canvas().is_resting(); ++i)
    {
        // The paint a window would run, taking the repaint each tick asks for.
        juce::Image image (juce::Image::RGB, juce::jmax (1, canvas().getWidth()), juce::jmax (1, canvas().getHeight()), false);
        juce::Graphics g (image);
        canvas().paint (g);
        desktop.now += 10;
        canvas().timerCallback();
        gui_test::deliver_messages();
    }
    ASSERT_TRUE (canvas().is_resting());
    EXPECT_EQ (canvas().getTimerInterval(), KALB_SG_EDITOR_CURVE_GL::kCanvasRestTickMs);
    EXPECT_TRUE (props.isTimerRunning());
    EXPECT_EQ (props.getTimerInterval(), props_rate);
    f.handleCommandMessage (5130);
    EXPECT_FALSE (canvas().is_resting());
    EXPECT_EQ (canvas().getTimerInterval(), canvas_rate);
    processor->suspendProcessing (false);

    // The resting canvas ticks with the panel: a change of the generator's grid reaches it on the
    // panel's next tick.
    ASSERT_NE (f.SG_Current, nullptr);
    canvas().timerCallback();
    for (int i = 0; i < 300 && ! canvas().is_resting(); ++i)
    {
        juce::Image image (juce::Image::RGB, juce::jmax (1, canvas().getWidth()), juce::jmax (1, canvas().getHeight()), false);
        juce::Graphics g (image);
        canvas().paint (g);
        desktop.now += 10;
        canvas().timerCallback();
    }
    ASSERT_TRUE (canvas().is_resting());
    f.SG_Current->data->SG_GRID_X = f.SG_Current->data->SG_GRID_X == 8 ? 4 : 8;
    desktop.now += 10;
    props.timerCallback();
    EXPECT_FALSE (canvas().is_resting());
    EXPECT_EQ (canvas().label_button, 32) << "the grid label shows";

    // The hidden library's key poll stops in the edit view, and wakes when the library shows.
    auto& library = *f.library;
    ASSERT_FALSE (library.isVisible());
    library.timerCallback();
    EXPECT_FALSE (library.isTimerRunning());
    EXPECT_TRUE (library.is_asleep());

    // The library view hides the canvas and the panel: their next tick stops their timers.
    f.handleCommandMessage (5043);
    ASSERT_TRUE (f.library_shown);
    EXPECT_TRUE (library.isTimerRunning());
    EXPECT_EQ (library.getTimerInterval(), KALB_SG_EDITOR_LOAD::kLibraryTickMs);
    library.timerCallback();
    EXPECT_EQ (library.getTimerInterval(), KALB_SG_EDITOR_LOAD::kLibraryTickMs) << "shown: the full rate";
    // With the pointer away from the windows the keys are polled more slowly; back, at full rate.
    desktop.pointer_over = false;
    library.timerCallback();
    EXPECT_EQ (library.getTimerInterval(), KALB_SG_EDITOR_LOAD::kLibraryAwayTickMs);
    EXPECT_GT (KALB_SG_EDITOR_LOAD::kLibraryAwayTickMs, KALB_SG_EDITOR_LOAD::kLibraryTickMs);
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    library.timerCallback();
    EXPECT_TRUE (library.trash_mode) << "the keys still count while the pointer is away";
    desktop.modifiers = juce::ModifierKeys();
    desktop.pointer_over = true;
    library.timerCallback();
    EXPECT_FALSE (library.trash_mode);
    EXPECT_EQ (library.getTimerInterval(), KALB_SG_EDITOR_LOAD::kLibraryTickMs);
    canvas().timerCallback();
    props.timerCallback();
    EXPECT_FALSE (canvas().isTimerRunning() || props.isTimerRunning());
    EXPECT_TRUE (canvas().is_asleep() && props.is_asleep());

    // Back in the edit view the full rate returns at once, before any tick.
    f.handleCommandMessage (5283);
    ASSERT_TRUE (canvas().isVisible() && props.isVisible());
    EXPECT_TRUE (canvas().isTimerRunning() && props.isTimerRunning());
    EXPECT_EQ (canvas().getTimerInterval(), canvas_rate);
    EXPECT_EQ (props.getTimerInterval(), props_rate);

    // Both also stop while the frame is hidden (the shape editor closed), and the frame's showing
    // wakes them.
    f.setVisible (false);
    canvas().timerCallback();
    props.timerCallback();
    EXPECT_FALSE (canvas().isTimerRunning() || props.isTimerRunning());
    f.setVisible (true);
    EXPECT_TRUE (canvas().isTimerRunning() && props.isTimerRunning());
    EXPECT_FALSE (library.is_asleep()) << "the frame's showing wakes the hidden library's poll too";
    library.timerCallback();
    EXPECT_TRUE (library.is_asleep()) << "which stops again while the edit view shows";
    EXPECT_EQ (canvas().getTimerInterval(), canvas_rate);
    EXPECT_EQ (props.getTimerInterval(), props_rate);

    // The panel stops while disabled (a box over the editor) and wakes when enabled again.
    f.setEnabled (false);
    props.timerCallback();
    EXPECT_FALSE (props.isTimerRunning());
    f.setEnabled (true);
    EXPECT_TRUE (props.isTimerRunning());
    EXPECT_EQ (props.getTimerInterval(), props_rate);
    // A tick while shown keeps the full rate.
    canvas().timerCallback();
    props.timerCallback();
    EXPECT_EQ (canvas().getTimerInterval(), canvas_rate);
    EXPECT_EQ (props.getTimerInterval(), props_rate);
}

// The shape canvas in a real window under xvfb-run: gestures go through the window's peer, so
// that JUCE's own mouse source makes the enter, move, down, drag, up and double-click events.
// Checks the edits, the frame messages in order, the right button's gestures, the zoom routes,
// the block drags and the start menu; saves screenshots of named states under
// test-artifacts/canvas/ in the working folder.

#include "GuiTestSupport.h"

#include "BareXServer.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <iostream>

namespace shape_canvas_display_test
{
/// A frame that records the canvas's messages.
struct RecordingFrame : public juce::Component
{
    // Filled when the message queue is delivered, so a test has to pump before it reads this; the
    // canvas's own list of posted codes can be read at once.
    std::vector<int> messages;
    void handleCommandMessage (int code) override { messages.push_back (code); }
};

void canvas_save_shot (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "test-artifacts/canvas", name + ".png");
}

// Two clocks run here: the time stamps on injected mouse events, and the fake desktop's time that
// the canvas's timer reads. Moving one does not move the other, so a test that waits for a fade
// uses advance, and one that must avoid a double-click raises the event time.
struct CanvasDisplayFixture : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    std::unique_ptr<SG> sg;
    std::unique_ptr<RecordingFrame> frame;
    // A plain pointer to the object that the owning pointer below holds. A test that destroys the
    // canvas early sets this to null as well.
    KALB_SG_EDITOR_CURVE_GL* canvas = nullptr;
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> owned;
    juce::int64 time = 100000;

    void SetUp() override
    {
        ostrel_test::prepare_bare_x_server();
        sg = std::make_unique<SG>();
        // Empties the list first, so that the zig-zag is its single entry.
        sg->clear_SG_LFO_SHAPE();
        // A zig-zag of four straight segments: points at x 0, 0.25, 0.5, 0.75 and 1.
        KALB_SHAPE s;
        const float y[] = { 0.2f, 0.7f, 0.4f, 0.8f, 0.3f };
        // Segment i runs from y[i] to y[i + 1] over a quarter of the width. Neighbours share their
        // end level, so the curve has no jumps.
        for (int i = 0; i < 4; ++i)
            s.push_segment (new KALB_SHAPE_SEGMENT ((float) i * 0.25f, y[i], 0.5f, 0.5f, (float) (i + 1) * 0.25f, y[i + 1]));
        sg->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (&s));
        sg->data->SG_MODE = 0;

        frame = std::make_unique<RecordingFrame>();
        frame->setSize (1000, 420);
        owned = std::make_unique<KALB_SG_EDITOR_CURVE_GL> (sg.get());
        canvas = owned.get();
        canvas->dim_level = 0.0f;
        canvas->setBounds (frame->getLocalBounds());
        frame->addAndMakeVisible (*canvas);
        // Creates the native window and with it the peer that the injected events go through.
        // Without an X display there is none, which is why the tests assert the peer first.
        frame->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        frame->setTopLeftPosition (0, 0);
        frame->setVisible (true);
        pump();
    }

    // The canvas goes before the frame that shows it, and the generator it was built on is a
    // member, so it is still alive at this point.
    void TearDown() override
    {
        owned.reset();
        frame.reset();
    }

    /// Delivers what the injected events posted (the events themselves reach the peer directly).
    static void pump() { gui_test::deliver_messages(); }

    /// Component pixels of a shape point (x through the zoom, y up).
    juce::Point<float> at (float x, float y) const
    {
        // The drawing area is centred and covers the fractions area_fx and area_fy of the canvas.
        // In a view of 0 to 0.5, x 0.25 gives 0.25 / 0.5 - 0.5 = 0 and lands in the middle column,
        // 500 of 1000. The current view is used, so a point computed before a zoom no longer fits
        // after it.
        const float W = (float) canvas->getWidth(), H = (float) canvas->getHeight();
        const float mx = (((x - canvas->view_start) / canvas->view_width - 0.5f) * canvas->area_fx + 0.5f) * W;
        const float my = (((1.0f - y) - 0.5f) * canvas->area_fy + 0.5f) * H;
        return { std::round (mx), std::round (my) };
    }

    // The modifiers carry the whole button state, and JUCE derives the event from the change
    // against the previous one. The canvas fills the frame from its top left corner, so canvas
    // pixels can be passed to the frame's peer unchanged.
    void mouse (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 40;
        frame->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }
    // The same call as release: without a button it is a move if none was down before, and
    // otherwise a mouse-up.
    void move (juce::Point<float> p) { mouse (p, {}); }
    // Moves to the point first, as a real pointer would, so the canvas has handled the hover there
    // before the button goes down.
    void press (juce::Point<float> p, bool right = false)
    {
        move (p);
        mouse (p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
    }
    void drag (juce::Point<float> p, bool right = false)
    {
        mouse (p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
    }
    void release (juce::Point<float> p) { mouse (p, {}); }
    // Equal end points make a click: the four drag events are still sent, but cover no distance.
    void gesture (juce::Point<float> from, juce::Point<float> to, bool right = false)
    {
        press (from, right);
        for (int k = 1; k <= 4; ++k)
            drag (from + (to - from) * ((float) k / 4.0f), right);
        release (to);
        time += 1000; // no double-click with the next gesture
    }
    void wheel (juce::Point<float> p, float dy)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        time += 40;
        frame->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, w);
    }

    /// The messages among the edit messages (5046, 5004, 5098, 5005, 5002, 5095), in order.
    std::vector<int> edit_messages() const
    {
        std::vector<int> out;
        // Runs of 5004 shrink to one entry, so the result does not depend on how many drag steps
        // were made: 5046, 5004, 5004, 5098 becomes 5046, 5004, 5098. Other repeated codes are
        // kept.
        for (int code : canvas->posted)
            if (code == 5046 || code == 5004 || code == 5098 || code == 5005 || code == 5002 || code == 5095)
                if (out.empty() || code != 5004 || out.back() != 5004)
                    out.push_back (code);
        return out;
    }

    juce::Image shot()
    {
        canvas->layer_dirty[10] = true;
        return canvas->createComponentSnapshot (canvas->getLocalBounds());
    }
    /// Runs the canvas's timer by `ms` on the clock it reads.
    void advance (int ms)
    {
        // Goes in steps of 5 ms and calls the timer directly, so 200 ms make 40 callbacks and a
        // fade passes through its intermediate values. A time that is no multiple of 5 is rounded
        // up.
        for (int t = 0; t < ms; t += 5)
        {
            desktop.now += 5;
            canvas->timerCallback();
        }
    }
};
} // namespace shape_canvas_display_test

using namespace shape_canvas_display_test;

TEST_F (CanvasDisplayFixture, PointDragEditsWithMessagesInOrderAndOneUndoCopy)
{
    ASSERT_NE (frame->getPeer(), nullptr) << "needs an X display";
    // The start of the third segment is the zig-zag's point at x 0.5, level 0.4.
    const float y_before = canvas->shape.segments[2]->y1;
    gesture (at (0.5f, 0.4f), at (0.5f, 0.6f));
    EXPECT_NEAR (canvas->shape.segments[2]->y1, 0.6f, 0.02f) << "the point follows the pointer";
    EXPECT_NE (canvas->shape.segments[2]->y1, y_before);
    EXPECT_NEAR (canvas->shape.segments[2]->x1, 0.5f, 1e-4f) << "inside the dead zone x stays";
    EXPECT_EQ (canvas->history.get_undo_count(), 1);
    EXPECT_EQ (edit_messages(), (std::vector<int> { 5046, 5004, 5098, 5005 }));
    pump();
    EXPECT_FALSE (frame->messages.empty()) << "the messages reach the frame";
    EXPECT_FALSE (canvas->shape.is_dragging()) << "the release ends the drag";
}

TEST_F (CanvasDisplayFixture, ClickOnTheCurveInsertsAndAClickOnAPointErases)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    const int n = canvas->shape.count();
    // On the first segment the level at x 0.08 is 0.2 + 0.5 * 0.32 = 0.36, so this click hits the
    // line away from both of its end points.
    gesture (at (0.08f, 0.36f), at (0.08f, 0.36f));
    EXPECT_EQ (canvas->shape.count(), n + 1) << "a click on the curve inserts a point";
    EXPECT_EQ (canvas->shape.count(), n + 1) << "the inserted point is not erased by its own press";
    gesture (at (0.75f, 0.8f), at (0.75f, 0.8f));
    EXPECT_EQ (canvas->shape.count(), n) << "a click on an unselected point erases it";
    EXPECT_TRUE (canvas->erased_on_click);
}

TEST_F (CanvasDisplayFixture, RightButtonStartsNoGesture)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    KALB_SHAPE before (&canvas->shape);
    gesture (at (0.5f, 0.4f), at (0.55f, 0.9f), true);
    EXPECT_TRUE (canvas->shape.same_geometry (&before)) << "a right drag edits nothing";
    EXPECT_EQ (canvas->history.get_undo_count(), 0);
    // Neither 5046 nor 5004 is among them, which agrees with the empty undo history.
    EXPECT_EQ (edit_messages(), (std::vector<int> { 5002 }));
    EXPECT_FALSE (canvas->shape.is_dragging());
    EXPECT_FALSE (canvas->dragging_points || canvas->rubber_on || canvas->start_drag || canvas->block_op != 0);

    // A later left drag on empty space moves no stale points: it draws a rubber band.
    gesture (at (0.1f, 0.98f), at (0.2f, 0.9f));
    EXPECT_TRUE (canvas->shape.same_geometry (&before));
}

TEST_F (CanvasDisplayFixture, ZoomButtonWheelAndThumb)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    const auto button = canvas->zoom_button.getCentre();
    // The click opens a window a tenth of the shape wide around its middle, hence 0.45 to 0.55.
    gesture (button, button);
    EXPECT_TRUE (canvas->zoom_on);
    EXPECT_NEAR (canvas->zoom_start, 0.45f, 1e-6f);
    EXPECT_NEAR (canvas->zoom_end, 0.55f, 1e-6f);
    advance (200);
    EXPECT_EQ (canvas->zoom_reveal, 1.0f);
    canvas_save_shot (shot(), "zoomed");

    gesture (button, button);
    EXPECT_FALSE (canvas->zoom_on) << "the button unzooms";
    advance (400);
    EXPECT_EQ (canvas->zoom_reveal, 0.0f);

    // A wheel zoom-in near the left edge: window 0..0.1.
    canvas->wheel_zoom_pref = true;
    const auto left = at (0.01f, 0.5f);
    // Stops at the first wheel event that switches the zoom on, because further ones could change
    // the window; eight is the upper limit. A window of 0.1 centred on 0.01 would start at -0.04,
    // so it is shifted to 0..0.1 with its width kept.
    for (int i = 0; i < 8 && ! canvas->zoom_on; ++i)
        wheel (left, 0.5f);
    ASSERT_TRUE (canvas->zoom_on);
    EXPECT_NEAR (canvas->zoom_start, 0.0f, 1e-6f);
    EXPECT_NEAR (canvas->zoom_end, 0.1f, 1e-5f);
    advance (200);

    // The thumb of a window that ends at 1 moves by pixels over the bar's width.
    canvas->zoom_start = canvas->view_start = 0.5f;
    // The zoom and view values are set as pairs, because the test bypasses the code that normally
    // changes them; the view rule is applied before the thumb's place is read.
    canvas->zoom_end = canvas->view_end = 1.0f;
    canvas->apply_view_rule();
    const auto thumb = canvas->thumb_area().getCentre();
    const float bar_w = canvas->zoom_bar.getWidth();
    press (thumb);
    ASSERT_TRUE (canvas->thumb_drag);
    // One pixel of thumb travel moves the view by one part of the bar's width, so 100 pixels to
    // the left lower the start by 100 / bar_w, although the window covers half of the shape.
    EXPECT_NEAR (canvas->thumb_ratio, 1.0f / bar_w, 1e-7f);
    drag (thumb + juce::Point<float> (-100.0f, 0.0f));
    release (thumb + juce::Point<float> (-100.0f, 0.0f));
    EXPECT_NEAR (canvas->view_start, 0.5f - 100.0f / bar_w, 1e-4f);
    EXPECT_NEAR (canvas->view_end - canvas->view_start, 0.5f, 1e-4f) << "the width is kept";
    EXPECT_TRUE (std::isfinite (canvas->view_start) && std::isfinite (canvas->view_end));

    // Huge wheel deltas and far pointers keep the view finite and inside 0..1.
    for (float d : { 1.0e4f, -1.0e4f })
        wheel (at (0.5f, 0.5f), d);
    EXPECT_GE (canvas->view_start, 0.0f);
    EXPECT_LE (canvas->view_end, 1.0f);
    // The narrowest view is about 0.01 wide; 0.0099 leaves room for float rounding.
    EXPECT_GE (canvas->view_end - canvas->view_start, 0.0099f);
}

TEST_F (CanvasDisplayFixture, BlockMoveThroughTheLowerBand)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    canvas->tool = 5;
    canvas->block_mode = true;
    canvas->points_visible = false;
    canvas->sel_start = 0.25f, canvas->sel_end = 0.5f;
    canvas->Reselect();
    advance (300);
    // Hover on the lower band (zone 2), then drag it by a quarter.
    const float band_y = 1.0f - 0.875f;
    // Shape levels count upwards, so 0.125 lies 0.875 of the way down the area. The x is the
    // middle of the selected block.
    const auto from = at (0.375f, band_y);
    move (from);
    EXPECT_EQ (canvas->hover_class, 2);
    advance (200);
    canvas_save_shot (shot(), "block_mode_grips");
    // Dragging from 0.375 to 0.625 shifts the block by 0.25, from 0.25..0.5 to 0.5..0.75.
    gesture (from, at (0.625f, band_y));
    EXPECT_NEAR (canvas->sel_start, 0.5f, 1e-4f);
    EXPECT_NEAR (canvas->sel_end, 0.75f, 1e-4f);
    fast_Bezier table;
    EXPECT_NEAR (canvas->shape.get_value_at_X_Position (0.3f, &table), 0.0f, 1e-3f) << "the old place holds level 0";
    // The level at 0.55 comes from 0.55 - 0.25 = 0.3 before the move. There the second segment,
    // falling from 0.7 to 0.4, stands at 0.7 - 0.3 * 0.2 = 0.64.
    EXPECT_NEAR (canvas->shape.get_value_at_X_Position (0.55f, &table), 0.64f, 1e-2f)
        << "the block's content moved";
    const auto m = edit_messages();
    // Makes sure that the last three entries below exist; what lies between them and the leading
    // 5046 is left open.
    ASSERT_GE (m.size(), 4u);
    EXPECT_EQ (m.front(), 5046);
    EXPECT_EQ (std::vector<int> (m.end() - 3, m.end()), (std::vector<int> { 5098, 5095, 5005 }));
    EXPECT_EQ (canvas->block_op, 0) << "the release ends the block operation";
}

TEST_F (CanvasDisplayFixture, StartMenuActsOnTheCurrentShapeAndSurvivesTheCanvasClosing)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    canvas->tool = 5;
    canvas->block_mode = true;
    canvas->shape.start = 0.25f;
    // The start marker sits above the area at the start's x.
    const auto marker = at (0.25f, 1.0f) + juce::Point<float> (0.0f, -0.5f * (float) (canvas->getHeight() - canvas->area_h) * 0.5f);
    // The point lies a quarter of the total vertical margin above the area's top edge, which is
    // the middle of the upper margin.
    move (marker);
    ASSERT_EQ (canvas->hover_class, 11);
    // Queued before the press that opens the menu; the choice takes effect when messages are
    // delivered further down.
    desktop.menu_answers.push_back (1);
    press (marker, true);
    release (marker);
    ASSERT_EQ (desktop.menus.size(), 1u);
    juce::StringArray items;
    gui_test::list_menu (desktop.menus.front(), items);
    // Every entry reads as its id and text, with "---" for the separator and a trailing "-" on a
    // disabled item. Id 2 stands first, so the answers go by id and not by position.
    EXPECT_EQ (items, juce::StringArray ({ "2 Reset Start With Curve", "---", "1 Reset Start (Without Curve Shifting)" }));
    gui_test::deliver_messages(); // the menu's answer
    EXPECT_EQ (canvas->shape.start, 0.0f);
    EXPECT_EQ (canvas->history.get_undo_count(), 1);

    // Both items are disabled at start 0; with the menu open, the canvas goes away.
    time += 1000;
    press (marker, true);
    release (marker);
    items.clear();
    gui_test::list_menu (desktop.menus.back(), items);
    EXPECT_EQ (items, juce::StringArray ({ "2 Reset Start With Curve -", "---", "1 Reset Start (Without Curve Shifting) -" }));
    // A start other than 0 makes the reset items available again for the third menu, whose answer
    // is still pending when the canvas is destroyed.
    canvas->shape.start = 0.5f;
    desktop.menu_answers.push_back (2);
    time += 1000;
    press (marker, true);
    release (marker);
    owned.reset();
    canvas = nullptr;
    // The owning pointer is empty by now, so the reset in TearDown has nothing left to delete.
    gui_test::deliver_messages(); // the answer finds no canvas
}

TEST_F (CanvasDisplayFixture, ClosingDuringADragLeaksNothing)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    press (at (0.5f, 0.4f));
    drag (at (0.5f, 0.6f));
    // The button is still down and no release follows, so the canvas is destroyed in the middle of
    // a gesture. The pump then delivers whatever it had posted.
    owned.reset();
    canvas = nullptr;
    pump();
}

TEST_F (CanvasDisplayFixture, ScreenshotsOfNamedStates)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    advance (50);
    const auto plain = shot();
    canvas_save_shot (plain, "plain");
    // Structure: the curve's middle of segment 0 (x 0.125, level 0.45) is white; well above it
    // the background is dark; below it the filled area is coloured.
    const auto p = at (0.125f, 0.45f).toInt();
    float best = 0.0f;
    // Takes the brightest of seven rows around the expected one, because the position is rounded
    // to whole pixels and the line may be drawn slightly off it.
    for (int dy = -3; dy <= 3; ++dy)
        best = std::max (best, plain.getPixelAt (p.x, p.y + dy).getBrightness());
    EXPECT_GT (best, 0.8f) << "curve pixel";
    const auto above = at (0.125f, 0.9f).toInt(), below = at (0.125f, 0.1f).toInt();
    EXPECT_LT (plain.getPixelAt (above.x + 3, above.y).getBrightness(), 0.35f) << "background above the curve";
    // Compares the two greens with each other, so the check does not hang on an exact fill colour.
    EXPECT_GT (plain.getPixelAt (below.x + 3, below.y).getGreen(), plain.getPixelAt (above.x + 3, above.y).getGreen())
        << "the filled area below the curve";

    canvas->tool = 4;
    canvas->pencil_armed = true;
    move (at (0.6f, 0.1f));
    advance (50);
    EXPECT_GT (canvas->pencil_cell_x1, canvas->pencil_cell_x0);
    canvas_save_shot (shot(), "pencil_cell");
    // Disarmed, with the tool set back, so that the pencil's state does not carry over into the
    // next screenshots.
    canvas->pencil_armed = false;
    canvas->tool = 0;

    canvas->morph_shape.clear_segments();
    canvas->morph_shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.9f, 0.2f, 0.8f, 1.0f, 0.1f));
    canvas->morph_shape_shown = true;
    canvas->live_display = true;
    canvas->live_phase = 0.3f;
    canvas->live_level = 0.6f;
    canvas->live_value = 0.6f;
    advance (20);
    canvas_save_shot (shot(), "morph_and_live");
    canvas->morph_shape_shown = false;

    canvas->hover_button = canvas->label_button = 15;
    // Gives the label's fade time to run before the picture is taken.
    advance (400);
    canvas_save_shot (shot(), "function_label");
}

TEST_F (CanvasDisplayFixture, HoverShowsTheEditedShapeAgainAndTheZoomButtonLabel)
{
    ASSERT_NE (frame->getPeer(), nullptr);
    canvas->morph_shape_shown = true;
    // At x 0.3 the curve is at 0.64, so a pointer at 0.95 is far from the line and its points.
    move (at (0.3f, 0.95f));
    EXPECT_FALSE (canvas->morph_shape_shown) << "a move over the canvas shows the edited shape";
    EXPECT_EQ (canvas->hover_help, 5) << "nothing under the mouse";
    move (at (0.25f, 0.7f));
    EXPECT_EQ (canvas->hover_help, 0) << "an unselected point";
    // Point 1 is the second one, at x 0.25 and level 0.7.
    EXPECT_EQ (canvas->glow_index[0], 1);
    move (canvas->zoom_button.getCentre());
    EXPECT_EQ (canvas->hover_help, 21);
    EXPECT_EQ (canvas->label_button, 47);
    EXPECT_EQ (canvas->hover_button, 47);
    move (at (0.3f, 0.95f));
    // The hovered button is cleared at once, while the label keeps its number so that the fading
    // text still belongs to a button.
    EXPECT_EQ (canvas->hover_button, -1) << "the label fades out";
    EXPECT_EQ (canvas->label_button, 47);
    move (at (0.305f, 0.95f));
    EXPECT_EQ (canvas->hover_help, 5);
    // Counted once the help is back at 5, so that the next move, still over empty space, must add
    // no further 5101.
    const auto helps = std::count (canvas->posted.begin(), canvas->posted.end(), 5101);
    move (at (0.31f, 0.95f));
    EXPECT_EQ (std::count (canvas->posted.begin(), canvas->posted.end(), 5101), helps) << "5101 only on a change";
}

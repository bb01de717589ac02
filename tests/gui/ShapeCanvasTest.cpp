// The shape canvas without a display: binding and the shape index from MORPH, the geometry at
// odd sizes, the zoom rules and the view animation on an injected clock, the grid limits, the
// timer's fades, the block zones, the layer cache (a paint redraws only dirty layers, a resize
// all; the RGB composite equals an ARGB one), the voice and label texts and the level colours.

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// A generator with `n` shapes: shape k is a ramp from level k / 10 to 1.
std::unique_ptr<SG> canvas_test_sg (int n, int id = 7)
{
    // The generator starts from an emptied shape list, so its length is exactly n and index k
    // holds the shape made in pass k.
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    for (int k = 0; k < n; ++k)
    {
        KALB_SHAPE s;
        // The start level k / 10 marks the shape: if a test loads index 2, the first segment must
        // have y1 = 0.2. That is how a test can tell which shape the canvas took.
        s.push_segment (new KALB_SHAPE_SEGMENT (0.0f, (float) k / 10.0f, 0.5f, 0.5f, 1.0f, 1.0f));
        sg->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (&s));
    }
    // The default id is shared, so two generators made without an id count as the same one for the
    // canvas; a test that needs a different one passes another number.
    sg->data->ID_SG = id;
    return sg;
}

// Member order matters. JUCE is initialised first and shut down last, and the canvas, declared
// last, is destroyed before the generator it is bound to.
struct ShapeCanvasFixture : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<SG> sg = canvas_test_sg (3);
    uint32_t now = 1000;
    std::unique_ptr<KALB_SG_EDITOR_CURVE_GL> canvas;

    void SetUp() override { make (sg.get()); }
    void make (SG* bound)
    {
        canvas = std::make_unique<KALB_SG_EDITOR_CURVE_GL> (bound);
        // The real timer is stopped so that time moves through tick() alone. The clock and the
        // shift key are then replaced, so neither the machine's speed nor its keyboard can change
        // a result.
        canvas->stopTimer();
        canvas->clock_source = [this] { return now; };
        canvas->shift_source = [] { return false; };
        // The canvas measures time from its last tick. Setting that to the injected clock makes
        // the first tick (70) count as 70 ms instead of a jump from some other start.
        canvas->last_tick_ms = now;
        canvas->setSize (600, 260);
    }
    void tick (int ms)
    {
        // The clock moves before the callback runs, so the canvas measures exactly ms since the
        // tick before.
        now += (uint32_t) ms;
        canvas->timerCallback();
    }
    juce::Image paint_once()
    {
        // The image starts out cleared, so what a test finds in it was drawn by this paint and is
        // not left over from an earlier one.
        juce::Image image (juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g (image);
        canvas->paint (g);
        return image;
    }
};
} // namespace

TEST_F (ShapeCanvasFixture, MorphSelectsTheShapeAndOnlyOtherIdsResetTheView)
{
    struct Case
    {
        int shapes;
        float morph;
        int index;
    };
    // With two shapes, 0.5 lies halfway and must give the upper one, index 1. Values outside 0..1
    // are held to the ends (7 gives index 2 of three shapes, -1 gives 0) and NAN gives 0, so the
    // index stays inside the list.
    const Case cases[] = { { 3, 0.5f, 1 }, { 2, 0.5f, 1 }, { 1, 0.5f, 0 }, { 3, 1.0f, 2 }, { 3, 0.0f, 0 },
                           { 3, NAN, 0 },  { 3, 7.0f, 2 }, { 3, -1.0f, 0 } };
    for (const auto& c : cases)
    {
        auto g = canvas_test_sg (c.shapes);
        g->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c.morph;
        canvas->update_SG_Current (g.get());
        EXPECT_EQ (canvas->shape_index, c.index) << c.shapes << " shapes, MORPH " << c.morph;
        // The index alone could be right while the wrong shape is loaded, so the start level of
        // the loaded shape is compared too.
        EXPECT_NEAR (canvas->shape.segments.front()->y1, (float) c.index / 10.0f, 1e-6f);
        // g is destroyed at the end of this pass, so the canvas is bound back to the fixture's
        // generator first and does not keep a pointer to a dead one.
        canvas->update_SG_Current (sg.get());
    }

    canvas->zoom_in_to (0.2f, 0.3f);
    // This is another object with the same id 7, so the result depends on the identifiers and not
    // on the address. The generator with id 8 below must drop the zoom.
    auto same = canvas_test_sg (3);
    canvas->update_SG_Current (same.get());
    EXPECT_TRUE (canvas->zoom_on) << "the same identifiers keep the zoom";
    auto other = canvas_test_sg (3, 8);
    canvas->update_SG_Current (other.get());
    EXPECT_FALSE (canvas->zoom_on);
    // No tick runs between the binding and these checks: the view returns to 0..1 at once, without
    // the animation that unzoom() uses.
    EXPECT_EQ (canvas->view_start, 0.0f);
    EXPECT_EQ (canvas->view_end, 1.0f);
}

TEST_F (ShapeCanvasFixture, ReloadKeepsHistoryOnTheSameShapeOnly)
{
    // run_edit makes the change and leaves one undo step, which the reloads below must keep or
    // drop.
    canvas->run_edit ([this] { canvas->shape.segments[0]->y1 = 0.5f; });
    canvas->reset_SG_SHAPE_SELECT();
    EXPECT_EQ (canvas->history.get_undo_count(), 1);
    canvas->morph_shape_shown = true;
    // MORPH 0.5 would select index 1 of the three shapes, which is a change of shape; the flag set
    // above is what keeps the undo step here.
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.5f;
    canvas->reset_SG_SHAPE_SELECT();
    EXPECT_EQ (canvas->history.get_undo_count(), 1) << "kept while the morph result is shown";
    canvas->morph_shape_shown = false;
    // With the flag off, MORPH 1 selects index 2. The undo step belongs to a different shape and
    // must go, or an undo would put the old curve into the new shape.
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
    canvas->reset_SG_SHAPE_SELECT();
    EXPECT_EQ (canvas->shape_index, 2);
    EXPECT_EQ (canvas->history.get_undo_count(), 0);
}

TEST_F (ShapeCanvasFixture, GeometryStaysFiniteAtOddSizes)
{
    struct Case
    {
        int w, h;
    };
    // The area height is 0.946 w - w + h. At 2000 x 30 that is 1892 - 2000 + 30 = -78, and at 1 x
    // 1 it is 0.946, so both must be raised to 1. The width has no such limit and may be below 1.
    for (const auto c : { Case { 1900, 800 }, Case { 2000, 30 }, Case { 1, 1 }, Case { 2, 2 } })
    {
        canvas->setSize (c.w, c.h);
        EXPECT_NEAR (canvas->area_w, 0.946f * (float) c.w, 1e-3f);
        EXPECT_GE (canvas->area_h, 1.0f) << c.w << " x " << c.h;
        EXPECT_TRUE (std::isfinite (canvas->area_fy) && std::isfinite (canvas->bz_octave_scale));
        // Positions a million pixels away must still convert to finite values, even where the area
        // is one pixel high.
        EXPECT_TRUE (std::isfinite (canvas->shape_x_at (-1.0e6f)) && std::isfinite (canvas->area_y_at (1.0e6f)));
        paint_once();
    }
    const float before = canvas->area_w;
    canvas->setSize (0, 0);
    EXPECT_EQ (canvas->area_w, before) << "an empty canvas leaves the geometry unchanged";
    paint_once();

    canvas->setSize (1000, 400);
    // The width leaves 1000 - 946 = 54 pixels, 27 on either side. The same 54 come off the height,
    // which gives 346.
    EXPECT_FLOAT_EQ (canvas->area_h, 946.0f - 1000.0f + 400.0f) << "equal margins on all four sides";
    EXPECT_NEAR (canvas->zoom_button.getX(), 978.10495f, 1e-2f);
    EXPECT_NEAR (canvas->zoom_bar.getWidth(), 19.79f, 1e-2f) << "unzoomed the bar is only the button's square";
}

TEST_F (ShapeCanvasFixture, ZoomAnimatesOnTheInjectedClockAndKeepsTheWindowRule)
{
    // At 7.3 per second the first 70 ms bring the reveal to about 0.51. The second 70 ms would
    // take it to 1.02, so it must stop at exactly 1, where the view equals the window asked for.
    canvas->zoom_in_to (0.45f, 0.55f);
    tick (70);
    EXPECT_GT (canvas->zoom_reveal, 0.4f);
    EXPECT_LT (canvas->zoom_reveal, 1.0f);
    tick (70);
    tick (5);
    EXPECT_EQ (canvas->zoom_reveal, 1.0f) << "7.3 per second: about 0.14 s";
    EXPECT_NEAR (canvas->view_start, 0.45f, 1e-5f);
    EXPECT_NEAR (canvas->view_end, 0.55f, 1e-5f);
    EXPECT_NEAR (canvas->zoom_bar.getWidth(), 600.0f, 2.0f) << "fully shown, the bar spans the width";

    canvas->unzoom();
    // Closing is slower: 135 ms at 3.7 per second take away about 0.5, so the reveal is still
    // above 0. At 275 ms it would be below 0 and is held there.
    tick (135);
    EXPECT_GT (canvas->zoom_reveal, 0.0f) << "3.7 per second: about 0.27 s";
    tick (140);
    EXPECT_EQ (canvas->zoom_reveal, 0.0f);
    EXPECT_EQ (canvas->view_start, 0.0f);
    EXPECT_EQ (canvas->view_end, 1.0f);

    struct Case
    {
        float s, e, start, end;
    };
    // A window over an end is shifted and not cut: -0.05..0.05 becomes 0..0.1 and keeps its width
    // of 0.1. An empty one is widened to 0.01, away from the middle: 0.3 grows upwards to 0.31,
    // 0.9 grows downwards to 0.89.
    for (const auto& c : { Case { -0.05f, 0.05f, 0.0f, 0.1f }, Case { 0.95f, 1.05f, 0.9f, 1.0f }, Case { 0.3f, 0.3f, 0.3f, 0.31f },
                           Case { 0.9f, 0.9f, 0.89f, 0.9f } })
    {
        canvas->zoom_in_to (c.s, c.e);
        EXPECT_NEAR (canvas->zoom_start, c.start, 1e-5f) << c.s << ".." << c.e;
        EXPECT_NEAR (canvas->zoom_end, c.end, 1e-5f) << c.s << ".." << c.e;
    }
    // The expected 0.89 is the start left by the last case above, so the call must change nothing,
    // although its second value is a valid number.
    canvas->zoom_in_to (NAN, 0.5f);
    EXPECT_NEAR (canvas->zoom_start, 0.89f, 1e-5f) << "a window that is not finite is ignored";

    // The same rule is applied to the shown view itself. The empty view at 0.6 lies above the
    // middle, so its end stays and its start moves down by 0.01.
    canvas->view_start = 0.6f, canvas->view_end = 0.6f;
    canvas->apply_view_rule();
    EXPECT_NEAR (canvas->view_start, 0.59f, 1e-6f) << "the side nearer the middle is kept";
}

TEST_F (ShapeCanvasFixture, GridCountsAreLimitedAndTheGridLabelShowsOnce)
{
    struct Case
    {
        int stored, used;
    };
    // The used count is held to 2..64, whatever the generator stores: -3 gives 2 and 1000000 gives
    // 64.
    for (const auto c : { Case { 0, 2 }, Case { -3, 2 }, Case { 1000000, 64 }, Case { 16, 16 } })
    {
        sg->data->SG_GRID_X = sg->data->SG_GRID_Y = c.stored;
        canvas->update_SG_Current (sg.get());
        EXPECT_EQ (canvas->get_grid_x(), c.used) << c.stored;
        EXPECT_EQ (canvas->get_grid_y(), c.used) << c.stored;
    }
    // The canvas is not bound again here; the tick itself has to notice that the stored count went
    // from 16 to 0.
    sg->data->SG_GRID_X = 0;
    tick (5);
    EXPECT_EQ (canvas->label_button, 32) << "the grid label shows on a change";
    EXPECT_EQ (canvas->get_grid_x(), 2);
    // The label is cleared by hand to see whether it comes back. Comparing the stored 0 with the
    // used 2 would find a difference on every tick and show it again.
    canvas->label_button = -1;
    tick (5);
    tick (5);
    EXPECT_EQ (canvas->label_button, -1) << "a stored 0 shows the label once, not on every tick";
    // The stored count is still 0 here, so a division by it would show up as an infinite or NAN
    // snap position.
    for (float v : canvas->block_snap_x)
        EXPECT_TRUE (std::isfinite (v));
    for (float v : canvas->select_snap_x)
        EXPECT_TRUE (std::isfinite (v));
}

TEST_F (ShapeCanvasFixture, FadesFollowTheMeasuredTimeAndStopWhileHidden)
{
    canvas->block_mode = true;
    // 100 ms give 0.55 and 0.49, so the two fades run at 5.5 and 4.9 per second. The long tick
    // after this would overshoot by far and must end at exactly 1.
    tick (100);
    EXPECT_NEAR (canvas->block_fade, 0.55f, 1e-4f);
    EXPECT_NEAR (canvas->block_gradient_fade, 0.49f, 1e-4f);
    tick (1000);
    EXPECT_EQ (canvas->block_fade, 1.0f);
    canvas->flash = 1.0f;
    // The flash falls by 2.5 per second: 200 ms take it from 1 to 0.5.
    tick (200);
    EXPECT_NEAR (canvas->flash, 0.5f, 1e-4f);

    juce::Component frame;
    frame.addChildComponent (*canvas);
    // It is the parent that is hidden, not the canvas, so the timer has to look at the whole chain
    // of parents. The count stays at 16 although 32 is already stored.
    frame.setVisible (false);
    sg->data->SG_GRID_X = 32;
    tick (5);
    EXPECT_EQ (canvas->get_grid_x(), 16) << "a hidden frame: the timer does nothing";
    // The canvas belongs to the fixture and is taken out of the local frame again. The next tick
    // then picks up the 32 that waited while it was hidden.
    frame.removeChildComponent (canvas.get());
    tick (5);
    EXPECT_EQ (canvas->get_grid_x(), 32);
}

TEST_F (ShapeCanvasFixture, BlockZonesFollowTheBlockAndTheZoom)
{
    struct Case
    {
        float lo, hi, u, v;
        int zone;
    };
    // u runs along the shape and v runs down the area, so v = -0.2 lies above it and 1.2 below.
    // Inside a block, zone 0 is what remains between the bands, such as v = 0.3 between the copy
    // band at 0.125 and the middle one at 0.5.
    const Case cases[] = {
        { 0, 0, 0.5f, 0.5f, 0 },         // no block: every inside position
        { 0, 0, 0.0f, -0.2f, 11 },       // above the area, at the start marker
        { 0, 0, 0.0f, -0.7f, 12 },       // more than half the area height above it
        { 0, 0, 0.3f, -0.2f, 12 },       // above, away from the marker
        { 0, 0, 0.5f, 1.2f, 12 },        // below
        { 0.3f, 0.6f, 0.45f, 0.875f, 2 },  // lower band: move
        { 0.3f, 0.6f, 0.45f, 0.125f, 3 },  // upper band: copy
        { 0.3f, 0.6f, 0.45f, 0.5f, 4 },    // middle band
        { 0.3f, 0.6f, 0.45f, 0.3f, 0 },
        { 0.3f, 0.6f, 0.3f, 0.5f, 5 },     // left edge, centred on it
        { 0.3f, 0.6f, 0.6f, 0.5f, 8 },
        { 0.3f, 0.6f, 0.27f, 0.05f, 6 },   // top-left handle
        { 0.3f, 0.6f, 0.27f, 0.95f, 7 },
        { 0.3f, 0.6f, 0.63f, 0.05f, 9 },
        { 0.3f, 0.6f, 0.63f, 0.95f, 10 },
        { 0.5f, 0.52f, 0.48f, 0.5f, 5 },   // a narrow block's edges sit 0.02 outside
        { 0.0f, 1.0f, 0.5f, 0.875f, 0 },   // the whole range has no bands
    };
    for (const auto& c : cases)
    {
        canvas->sel_start = c.lo, canvas->sel_end = c.hi;
        EXPECT_EQ (canvas->block_zone_at (c.u, c.v), c.zone) << c.lo << ".." << c.hi << " at " << c.u << ", " << c.v;
    }
    // Fully zoomed in to a width of 0.1 the tolerances shrink tenfold.
    canvas->sel_start = 0.3f, canvas->sel_end = 0.6f;
    // Width and reveal are set directly, so no animation has to run. At this zoom 0.299 is 0.001
    // from the left edge and still hits it, while 0.29, at 0.01, is already too far away.
    canvas->view_width = 0.1f;
    canvas->zoom_reveal = 1.0f;
    EXPECT_EQ (canvas->block_zone_at (0.29f, 0.5f), 0);
    EXPECT_EQ (canvas->block_zone_at (0.299f, 0.5f), 5);
}

TEST_F (ShapeCanvasFixture, PaintRedrawsOnlyDirtyLayersAndAResizeRedrawsAll)
{
    paint_once();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (canvas->layer_redraws[i], 1) << "the first paint draws layer " << i;
    paint_once();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (canvas->layer_redraws[i], 1) << "an idle paint redraws nothing: layer " << i;
    // Layer 10 is not marked here but must be redrawn as well, because the composite would
    // otherwise go on showing the old layer 6.
    canvas->layer_dirty[6] = true;
    paint_once();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (canvas->layer_redraws[i], i == 6 || i == 10 ? 2 : 1) << "layer " << i;
    // The counters are never reset, so the resize adds one to each: layers 6 and 10 go from 2 to
    // 3, the others from 1 to 2.
    canvas->setSize (640, 300);
    paint_once();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (canvas->layer_redraws[i], i == 6 || i == 10 ? 3 : 2) << "after a resize, layer " << i;

    // The opaque composite: RGB and ARGB give the same picture.
    canvas->dim_level = 0.0f;
    canvas->block_mode = true;
    canvas->sel_start = 0.2f, canvas->sel_end = 0.5f;
    // Fades stopped at 0.6 put partly transparent drawing into the picture, which is where the two
    // pixel formats could come out differently.
    canvas->block_fade = canvas->block_gradient_fade = 0.6f;
    canvas->mark_curve_dirty();
    const auto rgb = paint_once();
    canvas->composite_rgb = false;
    // Changing the flag redraws nothing by itself. Without this mark the second paint could reuse
    // the cached composite and the picture would be compared with itself.
    canvas->mark_curve_dirty();
    const auto argb = paint_once();
    int differing = 0;
    for (int y = 0; y < rgb.getHeight(); ++y)
        for (int x = 0; x < rgb.getWidth(); ++x)
            differing += rgb.getPixelAt (x, y) != argb.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST_F (ShapeCanvasFixture, NothingIsDrawnForModesAboveThreeButThePaintsOwnItems)
{
    canvas->dim_level = 0.0f;
    sg->data->SG_MODE = 4;
    // The tick comes before the first paint, so the canvas knows the mode by then and the count
    // for layer 6 can stay at 0.
    tick (5);
    const auto image = paint_once();
    EXPECT_EQ (canvas->layer_redraws[6], 0) << "no curve layer for mode 4";
    // The magnifier button is still drawn.
    const auto b = canvas->zoom_button.toNearestInt().reduced (2);
    // Pixels are sorted at brightness 0.3. A bar without the magnifier would give one kind only,
    // so more than three of both are required.
    int dark = 0, bright = 0;
    for (int y = b.getY(); y < b.getBottom(); ++y)
        for (int x = b.getX(); x < b.getRight(); ++x)
            (image.getPixelAt (x, y).getBrightness() < 0.3f ? dark : bright) += 1;
    EXPECT_GT (dark, 3) << "the magnifier on the bar";
    EXPECT_GT (bright, 3) << "the bar under it";
}

TEST (ShapeCanvasTexts, UnisonVoicesShowNoteAndCents)
{
    struct Case
    {
        double a, b;
        const char* note;
        const char* cents;
    };
    // The first value shifts the frequency by a factor of exp (a / 94548.4622). This one doubles
    // it, so 220 Hz reads as A4.
    const double octave = 94548.4622 * std::log (2.0);
    // Cents count from the nearest note: 446 Hz is 1200 * log2 (446 / 440), about 23.4 above A4,
    // shown as 23. 466.16 lies a trace below A#4 and must read "0", not "-0". At 1.0e9 the factor
    // overflows, which gives "NA" like a zero, negative or NAN frequency.
    const Case cases[] = { { 0, 440, "A4", "0" },         { 0, 466.16, "A#4", "0" },  { octave, 220, "A4", "0" },
                           { 0, 0, "NA", "0.0" },          { 0, -5, "NA", "0.0" },     { 0, NAN, "NA", "0.0" },
                           { 1.0e9, 440, "NA", "0.0" },    { 0, 261.63, "C4", "0" },   { 0, 446, "A4", "23" },
                           { 0, 27.5, "A0", "0" },         { 0, 8.1758, "C-1", "0" } };
    for (const auto& c : cases)
    {
        juce::String note, cents;
        KALB_SG_EDITOR_CURVE_GL::unison_voice_texts (c.a, c.b, note, cents);
        EXPECT_EQ (note, c.note) << c.a << ", " << c.b;
        EXPECT_EQ (cents, c.cents) << c.a << ", " << c.b;
    }
}

TEST (ShapeCanvasTexts, FunctionLabels)
{
    using C = KALB_SG_EDITOR_CURVE_GL;
    // For 32 the label is the grid count passed in. For 47 the last argument picks the word, and
    // an id without a label, such as 31, gives an empty text.
    EXPECT_EQ (C::function_label_text (32, 0, false, 16, true), "16");
    EXPECT_EQ (C::function_label_text (47, 0, false, 16, false), "UNZOOM - MOUSEWHEEL");
    EXPECT_EQ (C::function_label_text (47, 0, false, 16, true), "ZOOM - MOUSEWHEEL");
    EXPECT_EQ (C::function_label_text (11, 2, false, 16, true), "STEP RANDOM KEEP");
    EXPECT_EQ (C::function_label_text (19, 0, true, 16, true), "CHOP ON GRID");
    EXPECT_EQ (C::function_label_text (31, 0, false, 16, true), "");
}

TEST (ShapeCanvasTexts, LevelColours)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };
    // Indices just outside 0..19, here 20 and -1, share one grey, so an index out of range still
    // gives a usable colour.
    for (const auto c : { Case { 0, 0xffa87373 }, Case { 1, 0xffa89a73 }, Case { 5, 0xffa87973 }, Case { 12, 0xff3e8259 },
                          Case { 19, 0xff823e67 }, Case { 20, 0xff8d8d8d }, Case { -1, 0xff8d8d8d } })
        EXPECT_EQ (_get_Level_Color (c.index).getARGB(), c.argb) << c.index;
}

TEST_F (ShapeCanvasFixture, AStillPlayheadIsDrawnOnceAndRepaintsStopAtRest)
{
    canvas->dim_level = 0.0f;
    sg->data->SG_MODE = 1;
    tick (1000); // every fade at its goal
    canvas->live_display = true;
    canvas->live_position = 0.5f;
    canvas->palette[6] = juce::Colour (0xffff0000); // a colour nothing else uses
    auto red_columns = [] (const juce::Image& image) {
        int n = 0;
        const int y = image.getHeight() * 3 / 20; // above the ramp, away from its bend handle
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Red has to lead green and blue by more than 40, so a softened edge of the playhead
            // counts too while greys do not.
            n += c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40 ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT (red_columns (paint_once()), 0) << "the first paint draws the playhead";
    EXPECT_TRUE (canvas->feed_repaint_due) << "a drawn playhead asks for the next paint";
    EXPECT_EQ (red_columns (paint_once()), 0) << "a playhead that did not move is not drawn again";

    // At rest nothing asks for a repaint; a change of the feed does, of its marks' places only.
    tick (5);
    paint_once();
    tick (5);
    paint_once();
    tick (5);
    // These are read straight after a tick with no paint in between, since it is the tick that
    // decides what to ask for.
    EXPECT_FALSE (canvas->paint_changed);
    EXPECT_TRUE (canvas->repaint_asked.isEmpty());
    const auto column_of = [] (const juce::Image& image) {
        const int y = image.getHeight() * 3 / 20;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40)
                return x;
        }
        return -1;
    };
    canvas->live_position = 0.3f;
    tick (5);
    const int old_x = column_of (paint_once());
    canvas->live_position = 0.6f;
    tick (5);
    EXPECT_FALSE (canvas->paint_changed) << "the feed alone asks for no whole repaint";
    // The area is copied before the paint, so the checks below compare with what the tick asked
    // for, whatever the paint does to the field.
    const auto asked = canvas->repaint_asked;
    const auto moved = paint_once();
    const int new_x = column_of (moved);
    // column_of returns -1 when it finds no red, so this stops the test before the positions are
    // compared without a playhead.
    ASSERT_GT (old_x, 0);
    ASSERT_GT (new_x, old_x);
    const int y = canvas->getHeight() * 3 / 20;
    EXPECT_TRUE (asked.contains (old_x, y)) << "the old playhead is drawn over";
    EXPECT_TRUE (asked.contains (new_x, y)) << "the new one is drawn";
    EXPECT_LT (asked.getWidth(), canvas->getWidth()) << "the rest of the canvas is left as it is";
    // If the union is no wider than the area asked for, the painted marks lie inside it from left
    // to right. A mark outside would be cut off by the window's clip.
    EXPECT_EQ (asked.getWidth(), canvas->feed_marks_painted.getUnion (asked).getWidth());

    // The window's paint: of what the ticks asked for only.
    const auto paint_asked = [this] {
        juce::Image part (juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g (part);
        // The clip stands in for the window, which lets a component draw just in the area marked
        // for repaint and does not call paint when there is none.
        g.reduceClipRegion (canvas->repaint_asked);
        if (! canvas->repaint_asked.isEmpty())
            canvas->paint (g);
    };

    // A partial paint leaves the whole-picture changes waiting for a whole one.
    canvas->live_position = 0.65f;
    tick (5);
    // The flag is set after the tick, so the area asked for is still the narrow one around the
    // playhead and the next paint is a partial one.
    canvas->paint_changed = true;
    paint_asked();
    EXPECT_TRUE (canvas->paint_changed);
    paint_once();
    EXPECT_FALSE (canvas->paint_changed);

    // Once the feed stands still after partial paints, the canvas comes to rest after one whole one.
    canvas->live_position = 0.7f;
    tick (5);
    paint_asked();
    bool whole_asked = false;
    for (int i = 0; i < 20 && ! canvas->is_resting(); ++i)
    {
        tick (5);
        // The request may come in any one of the passes, so it is collected over the loop and read
        // before the paint that answers it.
        whole_asked |= canvas->repaint_asked == canvas->getLocalBounds();
        paint_asked();
    }
    EXPECT_TRUE (canvas->is_resting());
    EXPECT_TRUE (whole_asked) << "a whole paint follows the feed's partial ones";
}

TEST_F (ShapeCanvasFixture, AQuietCanvasTicksAtTheRestRateAndTheFirstChangeBringsBackTheFullRate)
{
    int shift_asks = 0;
    canvas->shift_source = [&shift_asks] { ++shift_asks; return false; };
    // The fixture stopped the timer, and a stopped timer has no interval to check. The test does
    // not let the message loop run, so ticks still come from its own calls.
    canvas->startTimer (KALB_SG_EDITOR_CURVE_GL::kCanvasTickMs);
    auto settle = [this] {
        // 400 ticks of 5 ms give the fades two seconds of injected time. The limit ends the loop
        // if the canvas does not come to rest, and the assertion after it reports that.
        for (int i = 0; i < 400 && ! canvas->is_resting(); ++i)
        {
            tick (5);
            paint_once(); // the window's paint, which takes the repaint asked for
        }
    };
    settle();
    ASSERT_TRUE (canvas->is_resting()) << "every fade at its goal, nothing drawn anew";
    EXPECT_EQ (canvas->getTimerInterval(), KALB_SG_EDITOR_CURVE_GL::kCanvasRestTickMs);
    EXPECT_EQ (shift_asks, 0) << "no label shows: the shift key is not asked for";
    tick (10);
    EXPECT_TRUE (canvas->is_resting());

    // Changes that only the tick sees, each made between two rest ticks: the next tick (here the
    // one the panel's tick runs for a resting canvas) takes them and returns to the full rate.
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The changes write plain fields and call no handler, so nothing but a tick can notice them.
    // They are not undone: each later case has to come to rest with the earlier ones still in
    // force.
    const Case cases[] = {
        { "the generator's grid", [this] { sg->data->SG_GRID_X = 8; } },
        { "the engine's feed", [this] { canvas->live_display = true, canvas->live_position = 0.3f; } },
        { "a function button hovered in the frame", [this] { canvas->hover_button = 19; } },
        { "block mode from the frame", [this] { canvas->block_mode = true; } },
        { "a zoom window from the engine", [this] { canvas->zoom_settle = 1.0f; } },
    };
    for (const auto& c : cases)
    {
        settle();
        ASSERT_TRUE (canvas->is_resting()) << c.what;
        c.change();
        now += 10;
        // The clock is moved by hand because tick() would run the canvas's own timer callback, and
        // it is the call from outside that is tested here.
        canvas->tick_at_rest();
        EXPECT_FALSE (canvas->is_resting()) << c.what;
        EXPECT_EQ (canvas->getTimerInterval(), KALB_SG_EDITOR_CURVE_GL::kCanvasTickMs) << c.what;
    }
    EXPECT_GT (shift_asks, 0) << "the hovered function button's label reads the shift key";

    canvas->tick_at_rest();
    EXPECT_FALSE (canvas->is_resting()) << "a canvas not at rest takes no ticks but its own";

    // The mouse needs no tick: its handlers bring back the full rate at once.
    canvas->hover_button = -1;
    settle();
    ASSERT_TRUE (canvas->is_resting());
    const auto t = juce::Time::getCurrentTime();
    const juce::Point<float> outside (-10.0f, -10.0f);
    const juce::MouseEvent exit (juce::Desktop::getInstance().getMainMouseSource(), outside, juce::ModifierKeys(), 0, 0, 0,
                                 0, 0, canvas.get(), canvas.get(), t, outside, t, 1, false);
    // The handler is called directly and no tick follows, so the full rate checked below can come
    // from the handler alone.
    canvas->mouseExit (exit);
    EXPECT_FALSE (canvas->is_resting());
    EXPECT_EQ (canvas->getTimerInterval(), KALB_SG_EDITOR_CURVE_GL::kCanvasTickMs);
    // This test started the timer itself, so it stops it again before the fixture is taken down.
    canvas->stopTimer();
}

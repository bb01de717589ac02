// The front panel's drawing, painted into software images from synthetic element lists: knobs and
// their rings, button groups, curve displays, lock markers, the overlay, the left clip, and bad
// input of every kind; the curve displays' hover box and edit icon, dB labels and trail glow, and
// the panel taking the keys.

#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace panel_draw_test
{
// The size is about 2.73 times as wide as high, so an element height written as 2.7 times its
// width comes out nearly square in pixels: 0.05 * 1056 = 52.8 wide, 0.135 * 387 = 52.2 high.
// Several probes below depend on whole-pixel positions worked out from these two numbers.
constexpr int kW = 1056, kH = 387;
// Ring, needle, curve, fill and button each get a saturated colour of their own, so a count of one
// colour tells which part was drawn.
const juce::Colour ring_green (0xFF00FF00), needle_white (0xFFFFFFFF), curve_magenta (0xFFFF00FF),
    fill_cyan (0xFF00FFFF), button_blue (0xFF0000FF);

// Stores the four channels as numbers from 0 to 255, in the order red, green, blue, alpha. The
// index k is not checked; callers here stay within 0 to 12.
void set_colour (FFX_Element& e, int k, juce::Colour c)
{
    e.colours[k][0] = c.getRed(), e.colours[k][1] = c.getGreen(), e.colours[k][2] = c.getBlue();
    e.colours[k][3] = c.getAlpha();
}

// Builds one element on the heap with a colour for each part. Position and size are fractions of
// the panel, not pixels; pixels_of turns them into pixels. The raw pointer goes to the panel
// inside an FFX_Element_List.
FFX_Element* make (int kind, const char* label, float x, float y, float w, float h)
{
    auto* e = new FFX_Element();
    e->kind = kind;
    // strncpy adds no terminator when the label fills the limit, so the last character of the
    // array, which is left untouched, has to be zero from construction.
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = x, e->y = y, e->w = w, e->h = h;
    set_colour (*e, 1, button_blue);
    set_colour (*e, 3, fill_cyan);
    // Colour 4 is the line on kinds 9 and 10 and the needle on the knobs. Giving the curve
    // displays magenta keeps the white count for needles alone.
    set_colour (*e, 4, kind == 9 || kind == 10 ? curve_magenta : needle_white);
    set_colour (*e, 5, juce::Colours::yellow);
    set_colour (*e, 6, ring_green);
    set_colour (*e, 7, juce::Colours::white);
    set_colour (*e, 8, juce::Colours::white);
    e->FFX_PARAM[12] = 0.9f;
    e->FFX_PARAM[13] = 0.3f;
    return e;
}

// Returns a new store on each call, so changing one element's curve, such as the speed of the
// morph display, leaves the others alone. The second segment starts with the pair 32, 100000 that
// ends the first, so the two join.
KALB_SHAPE_Store* sine_like()
{
    auto* s = new KALB_SHAPE_Store();
    s->add_segment_abcdef (0.0, 50000.0, 50000.0, 100000.0, 32.0, 100000.0);
    s->add_segment_abcdef (32.0, 100000.0, 50000.0, 0.0, 64.0, 0.0);
    return s;
}

/// Counts pixels of `image` inside `area` that are close to `colour`.
int count_near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    // The tolerance applies to each channel separately and alpha is not compared. With pure green
    // and a tolerance of 90, a blended pixel of 80, 200, 60 counts, because the differences are
    // 80, 55 and 60.
    int n = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // getPixelColour expects coordinates inside the bitmap, so the area is cut to the image first.
    // An area wholly outside becomes empty and gives 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = data.getPixelColour (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

// Position and size are each rounded to the nearest pixel: x 0.4 and width 0.2 give 422.4 and
// 211.2, so 422 and 211. Pass the size the image was painted at if it is not the standard one.
juce::Rectangle<int> pixels_of (const FFX_Element& e, int w = kW, int h = kH)
{
    return juce::Rectangle<float> (e.x * (float) w, e.y * (float) h, e.w * (float) w, e.h * (float) h).toNearestInt();
}

struct DrawFixture : ::testing::Test
{
    // The declaration order matters: the home and the JUCE initialiser are built before the panel
    // and destroyed after it, so the component never outlives the message manager. The framework
    // makes a new fixture for each test, so flags and preferences set on the panel don't carry
    // over.
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_OPENGL_FINAL_FX panel;

    void SetUp() override
    {
        panel.setBounds (0, 0, kW, kH);
        // At level 1 the black veil covers the whole picture, so it is lifted here before anything
        // is measured.
        panel.BLACK_LEVEL = 0.0f;
    }

    juce::Image paint (int w = kW, int h = kH)
    {
        // The panel gets the requested size even when it is 0 by 0, while the image is kept at 1
        // by 1 or more because a JUCE image needs a positive size. The image starts out
        // transparent, and painting straight into it needs no window.
        panel.setBounds (0, 0, w, h);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        panel.FFX_OR_paint (g);
        return image;
    }

    /// About 30 elements of every kind and tag, the way the engine lays out a panel.
    std::vector<FFX_Element*> synthetic_list()
    {
        // Tests address these entries by position: 0 and 1 are the large plates, 2 to 13 the
        // knobs, 14 to 17 the curve displays, 18 to 20 the buttons, 21 the front plate, 22 the
        // knob left of the clip, and 23 to 26 the bad input. Inserting an entry in the middle
        // shifts those indices.
        std::vector<FFX_Element*> list;
        list.push_back (make (1, "Back", 0.0f, 0.0f, 1.0f, 1.0f));
        list.push_back (make (7, "Plaque", 0.2f, 0.0f, 0.8f, 1.0f));
        for (int i = 0; i < 12; ++i)
        {
            // Every third knob is kind 19, and the rest are kind 17 for an even i and 18 for an
            // odd one. The label goes by i modulo 4 instead, so kinds and label prefixes meet in
            // different pairings.
            const int kind = i % 3 == 2 ? 19 : 17 + (i % 2);
            auto* k = make (kind, i % 4 == 0 ? "+Gain:ISDYNA:" : i % 4 == 1 ? "*Drive" : i % 4 == 2 ? "-Hidden" : "Tone",
                            0.22f + 0.06f * (float) i, 0.6f, 0.05f, 0.05f * 2.7f);
            // The values run evenly from 0 for the first knob to 1 for the twelfth. The first
            // therefore has no ring to show, which two tests below make use of.
            k->value = k->live_value = (float) i / 11.0f;
            k->FFX_PARAM[12] = 0.9f, k->FFX_PARAM[13] = 0.2f, k->FFX_PARAM[14] = 1.0f;
            // Parameter 48 picks the ring mode: 1 on the fifth knob, 0.05 on the sixth, and 0 on
            // the others.
            k->FFX_PARAM[48] = i == 4 ? 1.0f : i == 5 ? 0.05f : 0.0f;
            k->lock_groups = i % 7;
            list.push_back (k);
        }
        auto* curve = make (9, "LFO:ISRESPONS:", 0.22f, 0.1f, 0.2f, 0.3f);
        curve->curve = sine_like();
        curve->grid_x = 4, curve->grid_y = 2;
        list.push_back (curve);
        auto* morph = make (10, "Morph:SHOWDBVISU:", 0.45f, 0.1f, 0.2f, 0.3f);
        morph->curve = sine_like();
        morph->curve->speed = 2.0f;
        list.push_back (morph);
        auto* silent = make (9, "Resp:ISRESPONS:", 0.7f, 0.1f, 0.1f, 0.3f);
        // This response has a single segment in place of the joined pair; it is the one expected
        // to be marked in red.
        silent->curve = new KALB_SHAPE_Store();
        silent->curve->add_segment_abcdef (0, 0, 50000, 50000, 64, 0);
        list.push_back (silent);
        // It carries the same curve as the first display, so when no magenta appears here the tag
        // in the label must be the cause.
        auto* nodraw = make (9, "Free:NOCURVEDRAW:", 0.82f, 0.1f, 0.1f, 0.3f);
        nodraw->curve = sine_like();
        list.push_back (nodraw);
        auto* single = make (23, "On", 0.22f, 0.85f, 0.05f, 0.08f);
        single->value = 1.0f;
        list.push_back (single);
        auto* grid = make (23, "Mode", 0.3f, 0.85f, 0.15f, 0.1f);
        grid->FFX_PARAM[16] = 2.0f / 9.0f, grid->FFX_PARAM[17] = 1.0f / 9.0f, grid->FFX_PARAM[15] = 1.0f / 9.0f;
        grid->value = 1.0f;
        grid->label_code = 17;
        list.push_back (grid);
        auto* flash = make (23, "Flash:H(99)", 0.5f, 0.85f, 0.05f, 0.08f);
        flash->FFX_PARAM[24] = 1.0f;
        list.push_back (flash);
        list.push_back (make (29, "Front", 0.0f, 0.0f, 0.1f, 0.1f));
        // It spans 0.02 to 0.12 of the width, about pixels 21 to 127, and so lies wholly left of
        // the clip at 0.172, which is pixel 182.
        list.push_back (make (17, "Left of the clip", 0.02f, 0.1f, 0.1f, 0.3f));
        // From here on the entries are input that no layout would hold: a position and value that
        // are not numbers, coordinates of 1e30 that no int can hold, infinite colours with
        // negative alpha, a null entry, and a button grid with impossible dimensions. Drawing the
        // list has to survive them and still show the others correctly.
        auto* nan_knob = make (17, "NaN", std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.05f, 0.1f);
        nan_knob->value = std::numeric_limits<float>::quiet_NaN();
        list.push_back (nan_knob);
        auto* far_out = make (18, "Far", 1.0e30f, -1.0e30f, 1.0e30f, 1.0e30f);
        for (auto& c : far_out->colours)
            c[0] = std::numeric_limits<float>::infinity(), c[3] = -5.0f;
        far_out->FFX_PARAM[12] = std::numeric_limits<float>::quiet_NaN();
        list.push_back (far_out);
        list.push_back (nullptr);
        // The two fields that hold 2/9 and 1/9 on the Mode grid get 1e20 and -3 here, one far
        // beyond an int and the other below zero.
        auto* bad_grid = make (23, "Bad", 0.6f, 0.85f, 0.1f, 0.1f);
        bad_grid->FFX_PARAM[16] = 1.0e20f, bad_grid->FFX_PARAM[17] = -3.0f;
        list.push_back (bad_grid);
        return list;
    }
};
} // namespace panel_draw_test

using namespace panel_draw_test;

TEST_F (DrawFixture, KnobsShowRingsAndNeedlesCurvesShowTheirLineAndNothingLeftOfTheClip)
{
    // The local vector keeps its pointers after the list is handed over, so the checks below take
    // boxes and values from the same elements.
    const auto list = synthetic_list();
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (list)));
    panel.ENGINE_RUNNING = true;
    const auto image = paint();
    // The picture is written to disk only when the environment variable names a folder; an
    // ordinary run leaves no file behind.
    if (auto folder = juce::SystemStats::getEnvironmentVariable ("OSTREL_PANEL_SNAPSHOTS", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("panel_synthetic.png"));
        // JUCE opens an existing file for appending. Without going back to the start and cutting
        // the file, a new snapshot would land behind the bytes of the previous one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    for (size_t i = 2; i < 14; ++i)
    {
        const auto& k = *list[i];
        const auto box = pixels_of (k);
        // Only the first knob, list entry 2 with value 0, falls outside this condition; the next
        // one already has 1/11, about 0.09. Its needle is still checked below.
        if (k.live_value > 0.05f || k.FFX_PARAM[48] > 0.0f || k.kind == 19)
        {
            EXPECT_GT (count_near (image, box, ring_green, 90), 0) << "ring of knob " << i; // a thin ring by its inner proportion
        }
        EXPECT_GT (count_near (image, box, needle_white, 30), 2) << "needle of knob " << i;
    }
    // The curve line in its display, the gradient fill under it, the red warning on a silent response.
    EXPECT_GT (count_near (image, pixels_of (*list[14]), curve_magenta), 100);
    EXPECT_GT (count_near (image, pixels_of (*list[15]), curve_magenta), 100);
    // The box is 106 by 116 pixels, so the threshold is 1060 red pixels. A one-pixel red outline
    // has only about 440, so the warning has to fill a real part of the display.
    EXPECT_GT (count_near (image, pixels_of (*list[16]), juce::Colours::red, 60), pixels_of (*list[16]).getWidth() * 10);
    EXPECT_EQ (count_near (image, pixels_of (*list[17]), curve_magenta), 0) << ":NOCURVEDRAW:";
    // A lit single button and the lit top-right cell of the grid.
    EXPECT_GT (count_near (image, pixels_of (*list[18]), button_blue, 60), 20);
    // The probes take the grid as three columns by two rows: the right third of the upper half
    // must be lit, and the left third of the lower half must show no blue at all. Checking both
    // shows that one cell is lit and not the whole block.
    const auto grid = pixels_of (*list[19]);
    EXPECT_GT (count_near (image, grid.withTrimmedLeft (grid.getWidth() * 2 / 3).withHeight (grid.getHeight() / 2), button_blue, 60), 20);
    EXPECT_EQ (count_near (image, grid.withWidth (grid.getWidth() / 3).withTrimmedTop (grid.getHeight() / 2), button_blue, 60), 0);

    // Nothing of the elements left of 17.2 % of the width: the knob placed there draws no needle.
    const int left = (int) std::lround (0.172 * kW);
    EXPECT_EQ (count_near (image, { 0, 1, left, kH - 1 }, needle_white, 30), 0);
    EXPECT_EQ (count_near (image, { 0, 1, left, kH - 1 }, curve_magenta, 30), 0);
}

// Each case paints a lone knob with the same follow value and probes three places on its ring: 9
// o'clock, a point just past 12, and the follow position itself. Together they tell a full ring, a
// ring from the middle, and a short marker apart.
TEST_F (DrawFixture, RingModesFollowParameterFortyEight)
{
    // Follow value 0.75: a full ring from 7:30 covers 7:30..1:30; a bipolar ring only 12..1:30; a marker only near 1:30.
    struct Case { int kind; float p48; bool covers_left; bool covers_top_right; };
    const Case cases[] = { { 17, 0.0f, true, true }, { 17, 1.0f, false, true }, { 17, 0.05f, false, false }, { 19, 0.0f, false, false } };
    for (const auto& c : cases)
    {
        auto* k = make (c.kind, "Knob", 0.4f, 0.2f, 0.2f, 0.2f * 2.7f);
        k->live_value = 0.75f;
        k->FFX_PARAM[48] = c.p48;
        // The needle is made transparent so that it can't cover the ring where the probes read it.
        set_colour (*k, 4, juce::Colours::transparentBlack);
        ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { k }));
        const auto image = paint();
        const auto centre = pixels_of (*k).getCentre();
        // R is the ring's outer radius in pixels: 0.29344 * 0.2 * 1056 = 61.97, cut to 61. The
        // probes stay a few pixels inside it to keep clear of the smoothed edge.
        const int R = (int) (0.29344f * 0.2f * kW);
        // Probe inside the ring (between k·R and R): 9 o'clock and 12:45.
        const juce::Rectangle<int> left_probe (centre.x - R + 2, centre.y - 2, 4, 4);
        // The angle is 33.75 degrees clockwise from 12. The follow position lies further on, so a
        // ring that starts at 12 passes over this point while a marker around the follow position
        // does not reach it.
        const float a = 0.375f * juce::MathConstants<float>::pi / 2.0f; // 12:45
        const juce::Rectangle<int> top_right_probe ((int) (centre.x + std::sin (a) * (R - 4)) - 2,
                                                    (int) (centre.y - std::cos (a) * (R - 4)) - 2, 4, 4);
        EXPECT_EQ (count_near (image, left_probe, ring_green) > 0, c.covers_left) << c.kind << " " << c.p48;
        EXPECT_EQ (count_near (image, top_right_probe, ring_green) > 0, c.covers_top_right) << c.kind << " " << c.p48;
        // The travel is 270 degrees, starting 135 degrees to the left of 12. A value of 0.75 gives
        // 202.5 - 135 = 67.5 degrees. Sine moves the tip right and the negated cosine moves it up,
        // since y grows downwards.
        const float marker = 0.75f * 4.712389f - 2.3561945f;
        const juce::Point<int> tip ((int) (centre.x + std::sin (marker) * (R - 4)), (int) (centre.y - std::cos (marker) * (R - 4)));
        EXPECT_GT (count_near (image, juce::Rectangle<int> (3, 3).withCentre (tip), ring_green), 0) << "every mode reaches the follow position";
    }
}

TEST_F (DrawFixture, LockMarkersFollowTheLockCategories)
{
    struct Case { int lock; bool flags[3]; bool marked; };
    // The cases fit lock_groups read as a bit set: 3 has bits 0 and 1 and answers to the first two
    // flags but not the third, 6 has bit 2 and answers to the third, and 0 answers to none.
    const Case cases[] = { { 3, { true, false, false }, true }, { 3, { false, true, false }, true },
                           { 3, { false, false, true }, false }, { 6, { false, false, true }, true },
                           { 0, { false, true, true }, false } };
    for (const auto& c : cases)
    {
        auto* k = make (17, "-Knob", 0.4f, 0.2f, 0.1f, 0.27f);
        // With needle and ring transparent, only the well and the marker are left at the knob's
        // centre, where the probe sits.
        set_colour (*k, 4, juce::Colours::transparentBlack);
        set_colour (*k, 6, juce::Colours::transparentBlack);
        k->lock_groups = c.lock;
        ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { k }));
        for (int f = 0; f < 3; ++f)
        {
            panel.LOCK_MODE_FLAGS[f] = c.flags[f];
            // Flag and level are set together, so the marker has its full strength in the very
            // next paint and no fade has to run first.
            panel.LOCK_MODE_LEVEL[f] = c.flags[f] ? 1.0f : 0.0f;
        }
        const auto image = paint();
        // The marker: 0.46 of a light red over the dark well; without it the well stays grey-blue.
        int reddish = 0;
        // The probe has 81 pixels, and more than 40 of them must be reddish, so a few tinted edge
        // pixels don't pass as a marker. A pixel counts when its red exceeds both other channels
        // by more than 50.
        const auto probe = juce::Rectangle<int> (9, 9).withCentre (pixels_of (*k).getCentre());
        for (int y = probe.getY(); y < probe.getBottom(); ++y)
            for (int x = probe.getX(); x < probe.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                reddish += p.getRed() - juce::jmax (p.getGreen(), p.getBlue()) > 50;
            }
        EXPECT_EQ (reddish > 40, c.marked)
            << c.lock;
    }
}

TEST_F (DrawFixture, TheOverlayDrawsHintsHelpAndTheVeil)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { make (17, "Knob", 0.4f, 0.2f, 0.1f, 0.27f) }));
    // The level is full while the index is -1, so the bar itself is drawn and the text is the only
    // thing that can be absent.
    panel.HELP_INDEX = -1;
    panel.HELP_LEVEL = 1.0f;
    auto image = paint();
    // The bar is the lowest twelfth of the panel: 387 / 12 = 32 rows, from row 355 down. The
    // brightness scan leaves out its first and last row, where the bar's edge may blend.
    const juce::Rectangle<int> whole_bar (0, kH - kH / 12, kW, kH / 12);
    const auto bar = whole_bar;
    int bright = 0;
    for (int y = bar.getY() + 1; y < bar.getBottom() - 1; ++y)
        for (int x = bar.getX(); x < bar.getRight(); ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.13f;
    EXPECT_EQ (bright, 0)
        << "index -1: a dark bar without text";
    panel.HELP_INDEX = 35;
    image = paint();
    EXPECT_GT (count_near (image, whole_bar, juce::Colours::white, 60), 50) << "a help text in the bar";

    // The update hint is at full level as well, and the help text is still on, so black has to win
    // over both. The tolerance of 0 demands exactly black in all 408672 pixels.
    panel.BLACK_LEVEL = 1.0f;
    panel.UPDATE_DROP_VERSION = 123;
    panel.UPDATE_DROP_LEVEL = 1.0f;
    image = paint();
    EXPECT_EQ (count_near (image, image.getBounds(), juce::Colours::black, 0), kW * kH) << "a full veil covers everything";

    // The version number is split into its digits: 105 becomes 1.0.5 and 123 becomes 1.2.3. For
    // 100 and for negative numbers the text is empty.
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_update_hint (105), "Drop to Update to 1.0.5");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_update_hint (123), "Drop to Update to 1.2.3");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_update_hint (100), "");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_update_hint (-1), "");
    // The second argument changes the wording at index 31, and the third supplies the folder shown
    // at index 11. Indices without a text, such as 40 and -1, give an empty string.
    EXPECT_TRUE (KALB_OPENGL_FINAL_FX_help_text (31, true).contains ("another pack"));
    EXPECT_FALSE (KALB_OPENGL_FINAL_FX_help_text (31, false).contains ("another pack"));
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_help_text (8, false), "Toggle latency compensation. The plug-in must be restarted to apply it.");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_help_text (11, false, "/x/"), "Set custom export folder, current is: /x/");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_help_text (40, false), "");
    EXPECT_EQ (KALB_OPENGL_FINAL_FX_help_text (-1, false), "");
}

TEST_F (DrawFixture, AnIdlePanelRedrawsNoLayerAndPaintsTheSameImage)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (synthetic_list())));
    const auto first = paint();
    // Layer 4 is not in this set, so the check says nothing about its flag.
    for (int layer : { 0, 1, 2, 3, 5 })
        EXPECT_FALSE (panel.LAYER_DIRTY[layer]) << layer;
    // The filter passes over entries that are never drawn normally: the null one, the one at 1e30,
    // and the NaN knob, for which the comparison with 10 is false. It also leaves out the plates,
    // kinds 1, 7 and 29.
    for (size_t i = 0; i < panel.FFX_ALL_ELEMENTS.size(); ++i)
        if (auto* e = panel.FFX_ALL_ELEMENTS[i]; e != nullptr && std::abs (e->x) < 10.0f
                                                  && (e->kind == 9 || e->kind == 10 || e->kind == 23 || (e->kind >= 17 && e->kind <= 19)))
        {
            EXPECT_FALSE (panel.FFX_REDRAW[i]) << "drawn once, then left alone: " << i;
        }
    const auto second = paint();
    int differing = 0;
    // Every third pixel in both directions is compared, 352 by 129 samples, which keeps the slow
    // getPixelAt calls down.
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);

    // A knob update redraws that knob only and changes what the panel shows.
    panel.set_FFX_UPDATE_OPENGL (2, 16, 16, 1, 1.0f, 1.0f, 1.0f, false, nullptr, nullptr);
    EXPECT_TRUE (panel.FFX_REDRAW[2]);
    const auto third = paint();
    EXPECT_FALSE (panel.FFX_REDRAW[2]);
    EXPECT_GT (count_near (third, pixels_of (*panel.FFX_ALL_ELEMENTS[2]), ring_green),
               count_near (first, pixels_of (*panel.FFX_ALL_ELEMENTS[2]), ring_green));
}

// Nothing is measured here; the test passes if each paint returns. It covers a panel before its
// first list, sizes from 0 by 0 to an extreme 8000 by 24 strip, and an empty list that replaces a
// full one.
TEST_F (DrawFixture, OddSizesAndEmptyListsDrawWithoutFault)
{
    paint(); // no list: the ground only
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (synthetic_list())));
    for (auto size : { std::make_pair (0, 0), std::make_pair (1, 1), std::make_pair (7, 3), std::make_pair (8000, 24),
                       std::make_pair (kW, kH) })
        paint (size.first, size.second);
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List()));
    paint();
}

TEST_F (DrawFixture, IdlePaintCostsFarLessThanAFullRedraw)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List (synthetic_list())));
    // The same image is painted over each time, so creating it is not part of the work being
    // counted.
    juce::Image image (juce::Image::ARGB, kW, kH, true);
    auto paint_once = [&]
    {
        juce::Graphics g (image);
        panel.FFX_OR_paint (g);
    };
    paint_once(); // the background picture is drawn once per list
    // The work of a paint, counted: layer images rasterised and compositions of them (the times are
    // in bench/gui/PanelDrawBench.cpp).
    for (int i = 0; i < 3; ++i)
    {
        // Marking everything makes the next paint a full redraw and the one after it an idle one.
        // Three rounds show that the pattern holds and is not just an effect of the first paint.
        panel.mark_all_for_redraw();
        // Both counters are running totals, so each check uses the difference from the value taken
        // just before the paint.
        const int layers = panel.layers_rasterised, composites = panel.composites_made;
        paint_once();
        EXPECT_GE (panel.layers_rasterised - layers, 5) << "a full redraw draws every cached layer";
        EXPECT_EQ (panel.composites_made - composites, 1);

        const int idle_layers = panel.layers_rasterised, idle_composites = panel.composites_made;
        paint_once();
        EXPECT_EQ (panel.layers_rasterised, idle_layers) << "an idle paint copies the composite and draws the live pass only";
        EXPECT_EQ (panel.composites_made, idle_composites);
    }
}

// ---- curve-display overlays and the keys

namespace panel_draw_test
{
/// A curve display without grid lines, level bar or shape: only what the test turns on is drawn.
FFX_Element* overlay_display (const char* label, float x = 0.3f, float y = 0.1f, float w = 0.4f, float h = 0.8f)
{
    auto* e = new FFX_Element();
    e->kind = 9;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = x, e->y = y, e->w = w, e->h = h;
    // A grid count of -1 turns the grid lines off, and the loop below gives every colour zero
    // alpha. No curve is attached, so brightness found in the display comes from the overlay under
    // test.
    e->grid_x = e->grid_y = -1;
    for (int k = 0; k < 13; ++k)
        e->colours[k][3] = 0.0f; // colours 4 and 6 transparent: no curve line, no cursor
    return e;
}

/// The brightest red channel inside `area`.
int overlay_brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}

/// The curve displays' overlays: the hover box and edit icon, the dB labels, the trail glow.
struct OverlayFixture : DrawFixture
{
    // Builds a mouse move without buttons at a point in panel pixels and hands it straight to the
    // panel, so hover handling runs without a real pointer. The panel needs its list and size
    // first, since the hit depends on the element boxes.
    void move_to (float x, float y)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(), { x, y },
                                  juce::Time::getCurrentTime(), 0, false);
        panel.mouseMove (e);
    }

    /// Runs the fades for `seconds` in 10 ms frames.
    void fade (float seconds)
    {
        // Adding 0.01 in floating point can come out just short of the limit and run one frame
        // more. Use this to reach the end of a fade; for an exact level call step_fades once with
        // the time wanted.
        for (float t = 0.0f; t < seconds; t += 0.01f)
            panel.step_fades (0.01f);
    }

    /// Pixel geometry of the first element.
    struct Box { float x0, y0, wpx, hpx, s; };
    Box box() const
    {
        const auto& e = *panel.FFX_ALL_ELEMENTS[0];
        const float hpx = e.h * (float) kH;
        // The unit s is 5 % of the display's height but at least 2.3 % of the panel's. The default
        // display is 309.6 pixels high, so s is 15.48; the lower limit of 8.9 applies to displays
        // under 0.46 of the panel height. Pixels are for the standard size only.
        return { e.x * (float) kW, e.y * (float) kH, e.w * (float) kW, hpx, juce::jmax (0.05f * hpx, 0.023f * (float) kH) };
    }
};
} // namespace panel_draw_test

TEST_F (OverlayFixture, HoverBoxAndEditIconShowWhileThePointerIsOnTheDisplayAndBrightenOverTheIcon)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("LFO") }));
    const auto b = box();
    // For the default display the icon's centre is at x 316.8 + 0.7 * 15.48 = 327.6, rounded to
    // 328, and at y 193.5. The bar probe covers rows 192 to 194 and the gap probe row 195.
    const int icon_x = juce::roundToInt (b.x0 + 0.7f * b.s);
    const auto middle_bar = juce::Rectangle<int> (icon_x - 2, (int) std::floor (b.y0 + b.hpx / 2.0f) - 1, 5, 3);
    // A row of the square between the middle bar and the one below it.
    const auto icon_gap = juce::Rectangle<int> (icon_x - 2, (int) std::floor (b.y0 + b.hpx / 2.0f + 0.05f * b.s) + 1, 5, 1);
    const auto inside = juce::Rectangle<int> (juce::roundToInt (b.x0 + 0.5f * b.wpx), juce::roundToInt (b.y0 + 0.3f * b.hpx), 4, 4);

    const auto before = paint();
    // The level without hover is the reference for everything below, so the thresholds don't
    // depend on the panel's own dark colour.
    const int background = overlay_brightest (before, inside);
    EXPECT_LE (overlay_brightest (before, middle_bar), background + 2) << "no icon without hover";

    move_to (b.x0 + 0.5f * b.wpx, b.y0 + 0.3f * b.hpx); // on the display, away from the icon
    EXPECT_EQ (panel.CURVE_HOVER_INDEX, 0);
    fade (1.0f);
    EXPECT_EQ (panel.CURVE_HOVER_LEVEL, 1.0f);
    EXPECT_EQ (panel.CURVE_PRESS_LEVEL, 0.0f);
    auto lit = paint();
    // The box: white at alpha 0.028 over the display; the icon square at 0.327, its bars at 0.5.
    EXPECT_GT (overlay_brightest (lit, inside), background + 3);
    const int square = overlay_brightest (lit, icon_gap), bars = overlay_brightest (lit, middle_bar);
    EXPECT_GT (square, background + 60);
    EXPECT_GT (bars, square + 40);

    // Over the icon's square the bars light up to full white at 17 per second.
    move_to (b.x0 + 0.7f * b.s, b.y0 + b.hpx / 2.0f);
    EXPECT_TRUE (panel.CURVE_BUTTON_HOVER);
    panel.step_fades (0.03f);
    EXPECT_NEAR (panel.CURVE_PRESS_LEVEL, 0.51f, 1e-4f);
    // The remaining 0.49 takes about 0.03 s at that rate. The longer fade shows that the level
    // stops at exactly 1.
    fade (0.1f);
    EXPECT_EQ (panel.CURVE_PRESS_LEVEL, 1.0f);
    lit = paint();
    EXPECT_GE (overlay_brightest (lit, middle_bar), 250);
    EXPECT_FALSE (panel.fades_pending()) << "a lit hover box that has faded in asks for no more frames";
    EXPECT_FALSE (panel.animation_frame (0.01f));

    // Off the icon (still on the display) the bars dim again; off every element the box fades out.
    move_to (b.x0 + 0.5f * b.wpx, b.y0 + 0.3f * b.hpx);
    fade (0.1f);
    EXPECT_EQ (panel.CURVE_PRESS_LEVEL, 0.0f);
    // This point lies outside the display, so the hover ends. The box must be gone afterwards and
    // no fade left pending, or the panel would go on asking for frames.
    move_to (2.0f, 2.0f);
    fade (2.0f);
    EXPECT_EQ (panel.CURVE_HOVER_LEVEL, 0.0f);
    EXPECT_LE (overlay_brightest (paint(), middle_bar), background + 2);
    EXPECT_FALSE (panel.fades_pending());
}

TEST_F (OverlayFixture, ADynamicsDisplayLightsOnlyItsTopRightQuarterAndANoEditOneNothing)
{
    struct Case { const char* label; bool top_right, bottom_left, icon; };
    const Case cases[] = { { "Dyn:ISDYNA:", true, false, true }, { "Plain", true, true, true }, { "Fixed:NOEDIT:", false, false, false } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display (c.label) }));
        const auto b = box();
        // One probe is at 80 % across and 20 % down, the other at the mirrored place, so each lies
        // well inside its quarter and away from the icon.
        const auto top_right = juce::Rectangle<int> ((int) (b.x0 + 0.8f * b.wpx), (int) (b.y0 + 0.2f * b.hpx), 4, 4);
        const auto bottom_left = juce::Rectangle<int> ((int) (b.x0 + 0.2f * b.wpx), (int) (b.y0 + 0.8f * b.hpx), 4, 4);
        const auto icon = juce::Rectangle<int> (juce::roundToInt (b.x0 + 0.7f * b.s) - 1, juce::roundToInt (b.y0 + b.hpx / 2.0f) - 1, 3, 3);
        const auto off = paint();
        // Index and level are set directly, which skips the pointer and the fade and leaves the
        // icon's own press level at rest.
        panel.CURVE_HOVER_INDEX = 0;
        panel.CURVE_HOVER_LEVEL = 1.0f;
        const auto on = paint();
        EXPECT_EQ (overlay_brightest (on, top_right) > overlay_brightest (off, top_right) + 3, c.top_right) << c.label;
        EXPECT_EQ (overlay_brightest (on, bottom_left) > overlay_brightest (off, bottom_left) + 3, c.bottom_left) << c.label;
        EXPECT_EQ (overlay_brightest (on, icon) > overlay_brightest (off, icon) + 60, c.icon) << c.label << ": the icon stays at the left edge";
        // Resetting the level keeps the next case's reference image free of the hover box.
        panel.CURVE_HOVER_LEVEL = 0.0f;
    }
}

TEST_F (OverlayFixture, TheDecibelLabelsSitInsideEachLinePairAtBothEnds)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("Level:SHOWDBVISU:") }));
    const auto image = paint();
    const auto b = box();
    // With the default display, half is 154.8, the inset tx is 3.1 and the font height 15.5
    // pixels.
    const float half = b.hpx / 2.0f, tx = 0.02f * half, font = 0.1f * half;
    const int x1 = juce::roundToInt (b.x0 + b.wpx);
    // Lines are light grey at alpha 0x2B (red about 45 over the dark panel); label text at 0x5E.
    auto has_text = [&image] (juce::Rectangle<int> r) { return overlay_brightest (image, r) > 60; };
    const float offsets[4] = { half, 0.75f * half, 0.5f * half, 0.25f * half };
    for (int k = 0; k < 4; ++k)
    {
        // The same distance q is measured down from the top edge and up from the bottom edge, so
        // each pair mirrors about the middle. The four values are about 3.1, 41.8, 80.5 and 119.2
        // pixels.
        const float q = half - offsets[k] + tx;
        const int top = juce::roundToInt (b.y0 + q), bottom = juce::roundToInt (b.y0 + b.hpx - q);
        // The probe is two pixels lower than the font and is moved in by one on each side, so that
        // it stays clear of the line next to the label.
        const int h = juce::roundToInt (font) - 2, w = juce::roundToInt (2.0f * font);
        const juce::Rectangle<int> places[4] = {
            { juce::roundToInt (b.x0 + tx) + 1, top + 1, w, h },        // below the upper line, left
            { juce::roundToInt (b.x0 + tx) + 1, bottom - h - 1, w, h }, // above the lower line, left
            { x1 - juce::roundToInt (tx) - w - 1, top + 1, w, h },      // below the upper line, right
            { x1 - juce::roundToInt (tx) - w - 1, bottom - h - 1, w, h } };
        for (int p = 0; p < 4; ++p)
            EXPECT_TRUE (has_text (places[p])) << "label " << k << " place " << p;
    }
    // Between the labels the display stays free of text.
    EXPECT_FALSE (has_text ({ juce::roundToInt (b.x0 + 0.4f * b.wpx), juce::roundToInt (b.y0 + 0.05f * b.hpx), 40, 8 }));
}

TEST_F (OverlayFixture, TheGlowSpriteFollowsItsFormula)
{
    const int N = 200;
    const auto glow = KALB_OPENGL_FINAL_FX::make_glow_image (N);
    ASSERT_EQ (glow.getWidth(), N);
    ASSERT_EQ (glow.getHeight(), N);
    const juce::Image::BitmapData data (glow, juce::Image::BitmapData::readOnly);
    // Reads the stored premultiplied pixel. getPixelColour would divide the colour by alpha again
    // and hide a wrong premultiplication.
    auto raw = [&data] (int c, int r) { return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (c, r)); };
    const float m = N / 2.0f;
    struct Case { int c, r; };
    for (const auto& p : { Case { 100, 100 }, Case { 110, 100 }, Case { 100, 130 }, Case { 130, 130 }, Case { 199, 100 },
                           Case { 0, 0 }, Case { 101, 99 } })
    {
        const float dx = ((float) p.c - m) / m, dy = ((float) p.r - m) / m;
        // The distance is scaled to be 1 in the corners, where the value is 0. At the centre the
        // division gives infinity, which the limit turns into 1. At column 110, dx is 0.1, the
        // scaled distance 0.0707 and the value 0.123, so alpha is 31.
        float v = (1.7f / std::sqrt ((dx * dx + dy * dy) * 0.5f) - 1.7f) * 0.0055f;
        v = std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
        const int a = juce::roundToInt (v * 255.0f);
        const auto px = raw (p.c, p.r);
        EXPECT_EQ ((int) px.getAlpha(), a) << p.c << "," << p.r;
        // This is the integer rounding of the premultiplication: alpha 31 gives 8032 >> 8 = 31,
        // while alpha 255 gives 65152 >> 8 = 254, so the centre's red is one below its alpha.
        EXPECT_EQ ((int) px.getRed(), (a * 255 + 127) >> 8) << "premultiplied white";
        EXPECT_EQ (px.getRed(), px.getBlue());
    }
    EXPECT_EQ ((int) raw (100, 100).getAlpha(), 255) << "the centre is fully white";
    EXPECT_GT (raw (110, 100).getAlpha(), raw (130, 100).getAlpha()) << "the glow falls off from the centre";
}

TEST_F (OverlayFixture, TheGlowIsMadeOncePerSizeAndPreferenceFourteenHalvesIt)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("LFO") }));
    paint();
    // The count is taken after the first paint, which makes the sprite. Later paints at the same
    // size must reuse it.
    const int made = panel.glow_images_made;
    EXPECT_EQ (panel.GLOW_IMAGE.getHeight(), kH);
    for (int k = 0; k < 5; ++k)
        paint();
    EXPECT_EQ (panel.glow_images_made, made) << "never per frame";
    // Preference 14 halves the sprite's side, 387 / 2 = 193 in whole numbers. The change of size
    // costs exactly one new sprite, and the paint after it none.
    panel.set_Preference (14, true, true);
    paint();
    EXPECT_EQ (panel.glow_images_made, made + 1);
    EXPECT_EQ (panel.GLOW_IMAGE.getWidth(), kH / 2);
    EXPECT_EQ (panel.GLOW_IMAGE.getHeight(), kH / 2);
    paint();
    EXPECT_EQ (panel.glow_images_made, made + 1);
}

TEST_F (OverlayFixture, AStrongLeadingTrailDotGlowsAndHalfGlowingShrinksTheHalo)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("LFO") }));
    auto& e = *panel.FFX_ALL_ELEMENTS[0];
    panel.ENGINE_RUNNING = true;
    panel.HOST_PLAYING = true;
    panel.TRAIL_FLAG = 0;
    e.value = 0.5f;
    // The first three numbers are the leading point's x, y and strength. The fields are edited in
    // place and no redraw is requested, so the checks rely on the trail being read afresh in each
    // paint.
    const float t[6] = { 0.5f, 0.5f, 1.0f, 0.2f, 0.5f, 0.3f }; // the leading point at full strength
    std::copy (std::begin (t), std::end (t), e.trail_feed);
    const auto b = box();
    const float cx = b.x0 + 0.5f * b.wpx, cy = b.y0 + 0.5f * b.hpx;
    // Where the sprite's alpha is about 19 at full size (30 pixels out) and about 8 at half size.
    const auto halo = juce::Rectangle<int> (juce::roundToInt (cx + 30.0f), juce::roundToInt (cy), 1, 1); // beside the cursor line
    const auto dot = juce::Rectangle<int> (juce::roundToInt (cx), juce::roundToInt (cy), 1, 1);

    panel.PREF_WAVE_GLOW = false;
    // The same scene without glow gives the reference, so the difference at this pixel is the halo
    // alone.
    const int dark = overlay_brightest (paint(), halo);
    panel.PREF_WAVE_GLOW = true;
    auto image = paint();
    EXPECT_GE (overlay_brightest (image, dot), 250) << "the dot itself";
    // Thirty pixels out in a sprite with a half width of 193.5 is a distance of 0.155, for which
    // the sprite formula gives 0.076, alpha 19. In the half-size sprite it is 0.311, giving 0.033
    // and alpha 8.
    const int full = overlay_brightest (image, halo);
    EXPECT_GT (full, dark + 12) << "the halo around the leading dot";

    panel.set_Preference (14, true, true);
    image = paint();
    const int half = overlay_brightest (image, halo);
    // Two limits are needed: the smaller halo must still be visible at this pixel, and also
    // clearly weaker than the full one.
    EXPECT_GT (half, dark + 3);
    EXPECT_LT (half, full - 6) << "Half Glowing shows a smaller halo";

    // Near the display's edge the halo stops at the area an update of the display repaints.
    panel.set_Preference (14, false, true);
    // At 0.98 the dot sits about 8 pixels from the display's right edge, so the full-size sprite
    // would reach far beyond the display.
    e.trail_feed[0] = 0.98f;
    const auto area = panel.element_repaint_area (0);
    const int edge_y = juce::roundToInt (cy);
    // The inner probe is just inside the repaint area and must brighten; the outer one is 8 pixels
    // past it and must not change. Light outside would stay behind as a stain when only this area
    // is painted again.
    const auto inner = juce::Rectangle<int> (area.getRight() - 2, edge_y, 1, 1);
    const auto outer = juce::Rectangle<int> (area.getRight() + 8, edge_y, 1, 1);
    panel.PREF_WAVE_GLOW = false;
    const auto plain = paint();
    panel.PREF_WAVE_GLOW = true;
    image = paint();
    EXPECT_GT (overlay_brightest (image, inner), overlay_brightest (plain, inner) + 5);
    EXPECT_EQ (overlay_brightest (image, outer), overlay_brightest (plain, outer)) << "nothing left outside for a partial repaint";
    // The point goes back to the middle, where the halo probe is.
    e.trail_feed[0] = 0.5f;

    // A weak leading point (strength 0.6: 0.36 - 0.4 < 0) has no halo, only its dot.
    e.trail_feed[2] = 0.6f;
    EXPECT_LE (overlay_brightest (paint(), halo), dark + 1);
}

// JUCE passes a key on to the parent component when keyPressed returns false, so true for every
// key keeps it in the panel. The sample has a letter, space, escape, page up and a command
// shortcut, and both key-down and key-up state changes are taken too.
TEST_F (OverlayFixture, ThePanelTakesEveryKeyItIsGiven)
{
    EXPECT_FALSE (panel.getWantsKeyboardFocus()) << "a click on a knob leaves the keys with the editor, so the host still gets its own";
    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::pageUpKey),
                             juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0) })
        EXPECT_TRUE (panel.keyPressed (key)) << key.getTextDescription();
    EXPECT_TRUE (panel.keyStateChanged (true));
    EXPECT_TRUE (panel.keyStateChanged (false));
}

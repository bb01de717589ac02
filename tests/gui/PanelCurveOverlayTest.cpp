// The front panel's curve-display overlays, painted into software images: the hover box and its
// edit icon (lit by the pointer, brighter over the icon, at rest once faded), the dB scale's
// labels at both ends of every line pair, the glow sprite (made once per size, half size by
// preference 14) around the leading trail dot; and the panel taking the keys.

#include "gui/KALB_OPENGL_FINAL_FX.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace panel_curve_overlay_test
{
constexpr int kOverlayW = 1056, kOverlayH = 387;

/// A curve display without grid lines, level bar or shape: only what the test turns on is drawn.
FFX_Element* overlay_display (const char* label, float x = 0.3f, float y = 0.1f, float w = 0.4f, float h = 0.8f)
{
    auto* e = new FFX_Element();
    e->kind = 9;
    std::strncpy (e->label, label, FFX_Element::kTextSize - 1);
    e->x = x, e->y = y, e->w = w, e->h = h;
    e->grid_x = e->grid_y = -1;
    for (int k = 0; k < 13; ++k)
        e->colours[k][3] = 0.0f; // colours 4 and 6 transparent: no curve line, no cursor
    return e;
}

/// The overlay_brightest red channel inside `area`.
int overlay_brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}

struct OverlayFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_OPENGL_FINAL_FX panel;

    void SetUp() override
    {
        panel.setBounds (0, 0, kOverlayW, kOverlayH);
        panel.BLACK_LEVEL = 0.0f;
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, kOverlayW, kOverlayH, true);
        juce::Graphics g (image);
        panel.FFX_OR_paint (g);
        return image;
    }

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
        for (float t = 0.0f; t < seconds; t += 0.01f)
            panel.step_fades (0.01f);
    }

    /// Pixel geometry of the first element.
    struct Box { float x0, y0, wpx, hpx, s; };
    Box box() const
    {
        const auto& e = *panel.FFX_ALL_ELEMENTS[0];
        const float hpx = e.h * (float) kOverlayH;
        return { e.x * (float) kOverlayW, e.y * (float) kOverlayH, e.w * (float) kOverlayW, hpx, juce::jmax (0.05f * hpx, 0.023f * (float) kOverlayH) };
    }
};
} // namespace panel_curve_overlay_test

using namespace panel_curve_overlay_test;

TEST_F (OverlayFixture, HoverBoxAndEditIconShowWhileThePointerIsOnTheDisplayAndBrightenOverTheIcon)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("LFO") }));
    const auto b = box();
    const int icon_x = juce::roundToInt (b.x0 + 0.7f * b.s);
    const auto middle_bar = juce::Rectangle<int> (icon_x - 2, (int) std::floor (b.y0 + b.hpx / 2.0f) - 1, 5, 3);
    // A row of the square between the middle bar and the one below it.
    const auto icon_gap = juce::Rectangle<int> (icon_x - 2, (int) std::floor (b.y0 + b.hpx / 2.0f + 0.05f * b.s) + 1, 5, 1);
    const auto inside = juce::Rectangle<int> (juce::roundToInt (b.x0 + 0.5f * b.wpx), juce::roundToInt (b.y0 + 0.3f * b.hpx), 4, 4);

    const auto before = paint();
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
        const auto top_right = juce::Rectangle<int> ((int) (b.x0 + 0.8f * b.wpx), (int) (b.y0 + 0.2f * b.hpx), 4, 4);
        const auto bottom_left = juce::Rectangle<int> ((int) (b.x0 + 0.2f * b.wpx), (int) (b.y0 + 0.8f * b.hpx), 4, 4);
        const auto icon = juce::Rectangle<int> (juce::roundToInt (b.x0 + 0.7f * b.s) - 1, juce::roundToInt (b.y0 + b.hpx / 2.0f) - 1, 3, 3);
        const auto off = paint();
        panel.CURVE_HOVER_INDEX = 0;
        panel.CURVE_HOVER_LEVEL = 1.0f;
        const auto on = paint();
        EXPECT_EQ (overlay_brightest (on, top_right) > overlay_brightest (off, top_right) + 3, c.top_right) << c.label;
        EXPECT_EQ (overlay_brightest (on, bottom_left) > overlay_brightest (off, bottom_left) + 3, c.bottom_left) << c.label;
        EXPECT_EQ (overlay_brightest (on, icon) > overlay_brightest (off, icon) + 60, c.icon) << c.label << ": the icon stays at the left edge";
        panel.CURVE_HOVER_LEVEL = 0.0f;
    }
}

TEST_F (OverlayFixture, TheDecibelLabelsSitInsideEachLinePairAtBothEnds)
{
    ASSERT_TRUE (panel.set_FFX_List_And_Rebuilt_OPENGL (new FFX_Element_List { overlay_display ("Level:SHOWDBVISU:") }));
    const auto image = paint();
    const auto b = box();
    const float half = b.hpx / 2.0f, tx = 0.02f * half, font = 0.1f * half;
    const int x1 = juce::roundToInt (b.x0 + b.wpx);
    // Lines are light grey at alpha 0x2B (red about 45 over the dark panel); label text at 0x5E.
    auto has_text = [&image] (juce::Rectangle<int> r) { return overlay_brightest (image, r) > 60; };
    const float offsets[4] = { half, 0.75f * half, 0.5f * half, 0.25f * half };
    for (int k = 0; k < 4; ++k)
    {
        const float q = half - offsets[k] + tx;
        const int top = juce::roundToInt (b.y0 + q), bottom = juce::roundToInt (b.y0 + b.hpx - q);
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
    auto raw = [&data] (int c, int r) { return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (c, r)); };
    const float m = N / 2.0f;
    struct Case { int c, r; };
    for (const auto& p : { Case { 100, 100 }, Case { 110, 100 }, Case { 100, 130 }, Case { 130, 130 }, Case { 199, 100 },
                           Case { 0, 0 }, Case { 101, 99 } })
    {
        const float dx = ((float) p.c - m) / m, dy = ((float) p.r - m) / m;
        float v = (1.7f / std::sqrt ((dx * dx + dy * dy) * 0.5f) - 1.7f) * 0.0055f;
        v = std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
        const int a = juce::roundToInt (v * 255.0f);
        const auto px = raw (p.c, p.r);
        EXPECT_EQ ((int) px.getAlpha(), a) << p.c << "," << p.r;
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
    const int made = panel.glow_images_made;
    EXPECT_EQ (panel.GLOW_IMAGE.getHeight(), kOverlayH);
    for (int k = 0; k < 5; ++k)
        paint();
    EXPECT_EQ (panel.glow_images_made, made) << "never per frame";
    panel.set_Preference (14, true, true);
    paint();
    EXPECT_EQ (panel.glow_images_made, made + 1);
    EXPECT_EQ (panel.GLOW_IMAGE.getWidth(), kOverlayH / 2);
    EXPECT_EQ (panel.GLOW_IMAGE.getHeight(), kOverlayH / 2);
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
    const float t[6] = { 0.5f, 0.5f, 1.0f, 0.2f, 0.5f, 0.3f }; // the leading point at full strength
    std::copy (std::begin (t), std::end (t), e.trail_feed);
    const auto b = box();
    const float cx = b.x0 + 0.5f * b.wpx, cy = b.y0 + 0.5f * b.hpx;
    // Where the sprite's alpha is about 19 at full size (30 pixels out) and about 8 at half size.
    const auto halo = juce::Rectangle<int> (juce::roundToInt (cx + 30.0f), juce::roundToInt (cy), 1, 1); // beside the cursor line
    const auto dot = juce::Rectangle<int> (juce::roundToInt (cx), juce::roundToInt (cy), 1, 1);

    panel.PREF_WAVE_GLOW = false;
    const int dark = overlay_brightest (paint(), halo);
    panel.PREF_WAVE_GLOW = true;
    auto image = paint();
    EXPECT_GE (overlay_brightest (image, dot), 250) << "the dot itself";
    const int full = overlay_brightest (image, halo);
    EXPECT_GT (full, dark + 12) << "the halo around the leading dot";

    panel.set_Preference (14, true, true);
    image = paint();
    const int half = overlay_brightest (image, halo);
    EXPECT_GT (half, dark + 3);
    EXPECT_LT (half, full - 6) << "Half Glowing shows a smaller halo";

    // Near the display's edge the halo stops at the area an update of the display repaints.
    panel.set_Preference (14, false, true);
    e.trail_feed[0] = 0.98f;
    const auto area = panel.element_repaint_area (0);
    const int edge_y = juce::roundToInt (cy);
    const auto inner = juce::Rectangle<int> (area.getRight() - 2, edge_y, 1, 1);
    const auto outer = juce::Rectangle<int> (area.getRight() + 8, edge_y, 1, 1);
    panel.PREF_WAVE_GLOW = false;
    const auto plain = paint();
    panel.PREF_WAVE_GLOW = true;
    image = paint();
    EXPECT_GT (overlay_brightest (image, inner), overlay_brightest (plain, inner) + 5);
    EXPECT_EQ (overlay_brightest (image, outer), overlay_brightest (plain, outer)) << "nothing left outside for a partial repaint";
    e.trail_feed[0] = 0.5f;

    // A weak leading point (strength 0.6: 0.36 - 0.4 < 0) has no halo, only its dot.
    e.trail_feed[2] = 0.6f;
    EXPECT_LE (overlay_brightest (paint(), halo), dark + 1);
}

TEST_F (OverlayFixture, ThePanelTakesEveryKeyItIsGiven)
{
    EXPECT_TRUE (panel.getWantsKeyboardFocus()) << "a click on the panel gives it the keys";
    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::pageUpKey),
                             juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0) })
        EXPECT_TRUE (panel.keyPressed (key)) << key.getTextDescription();
    EXPECT_TRUE (panel.keyStateChanged (true));
    EXPECT_TRUE (panel.keyStateChanged (false));
}

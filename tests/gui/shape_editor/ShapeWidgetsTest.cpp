// The shape editor's widgets without a display: the level colour table against its construction,
// the icon sheet, the tool buttons' code table, the thumbnail's columns, colours, flashes, morph
// animation and rating files, the rate editor's clamping, and the idle cost of many thumbnails.

#include "../GuiTestSupport.h"
#include "FailingWrites.h"
#include "gui/shape_editor/KALB_LEVEL_COLOR.h"
#include "gui/shape_editor/KALB_SG_EDITOR_BUTTON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_ICONS.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER_RATE.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <limits>

namespace shape_widgets_test
{
/// A saturated colour of hue h (fraction of the circle), channels rounded to the nearest integer.
juce::uint32 swSaturated (double h)
{
    const double r6 = std::fmod (h, 1.0) * 6.0;
    const int sector = (int) std::floor (r6);
    const double f = r6 - sector;
    double r = 0, g = 0, b = 0;
    switch (sector)
    {
        case 0: r = 1, g = f; break;
        case 1: r = 1 - f, g = 1; break;
        case 2: g = 1, b = f; break;
        case 3: g = 1 - f, b = 1; break;
        case 4: r = f, b = 1; break;
        default: r = 1, b = 1 - f; break;
    }
    const auto c = [] (double v) { return (juce::uint32) std::lround (v * 255.0); };
    return 0xff000000u | (c (r) << 16) | (c (g) << 8) | c (b);
}

/// Grey moved towards s: each channel c + ((s - c) * a) / 256 rounded down, a = round(p * 255).
juce::uint32 swTween (juce::uint32 grey, juce::uint32 s, double p)
{
    const int a = (int) std::lround (p * 255.0);
    juce::uint32 out = 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        const int c = (int) ((grey >> shift) & 0xff), t = (int) ((s >> shift) & 0xff);
        const int v = c + (int) std::floor ((double) ((t - c) * a) / 256.0);
        out |= (juce::uint32) v << shift;
    }
    return out;
}

struct SwWidgetsFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
};

/// A store from (x1, y1, x2, y2) straight segments.
std::unique_ptr<KALB_SHAPE_Store> swShape (std::initializer_list<std::array<float, 4>> segments, float start = 0.0f,
                                           float speed = 1.0f)
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    for (const auto& v : segments)
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (v[0], v[1], 0.5f, 0.5f, v[2], v[3]));
    s->start = start;
    s->speed = speed;
    return s;
}

/// The colour of one pixel of a thumbnail painted into an image.
juce::Image swPaint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
    if (const char* dump = std::getenv ("OSTREL_SHAPE_WIDGET_DUMP"))
    {
        static int n = 0;
        juce::File file (juce::String (dump) + "/paint_" + juce::String (n++) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}
} // namespace shape_widgets_test

using namespace shape_widgets_test;

TEST (ShapeLevelColour, TableFollowsItsConstruction)
{
    const double hues[20] = { 0, 0.12, 0.4, 0.6, 0.8, 0.02, 0.3, 0.5, 0.7, 0.9,
                              0, 0.2, 0.4, 0.6, 0.8, 0.1, 0.3, 0.5, 0.7, 0.9 };
    for (int n = 0; n < 20; ++n)
    {
        const auto expected = n < 10 ? swTween (0xff929292u, swSaturated (hues[n]), 0.21)
                                     : swTween (0xff555555u, swSaturated (hues[n]), 0.27);
        EXPECT_EQ (_get_Level_Color (n).getARGB(), expected) << "index " << n;
        EXPECT_EQ (_get_Level_Color (n).getAlpha(), 255);
    }
    // Two spot values of the published table, to anchor the construction itself.
    EXPECT_EQ (_get_Level_Color (0).getARGB(), 0xffa87373u);
    EXPECT_EQ (_get_Level_Color (19).getARGB(), 0xff823e67u);
    for (int n : { -1000000, -1, 20, 21, 1000000, std::numeric_limits<int>::min() })
        EXPECT_EQ (_get_Level_Color (n).getARGB(), 0xff8d8d8du) << "index " << n;
}

TEST_F (SwWidgetsFixture, IconSheetHasTwoRowsOfOneMask)
{
    const auto& sheet = KALB_get_alltools_png();
    ASSERT_EQ (sheet.getWidth(), 1408);
    ASSERT_EQ (sheet.getHeight(), 128);
    const juce::Image::BitmapData bits (sheet, juce::Image::BitmapData::readOnly);
    for (int column = 0; column < 22; ++column)
    {
        int covered = 0, mismatched = 0, wrong_colour = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = column * 64; x < column * 64 + 64; ++x)
            {
                const auto black = bits.getPixelColour (x, y), white = bits.getPixelColour (x, y + 64);
                covered += black.getAlpha() > 128 ? 1 : 0;
                mismatched += std::abs ((int) black.getAlpha() - (int) white.getAlpha()) > 1 ? 1 : 0;
                if (black.getAlpha() == 255)
                    wrong_colour += (black.getARGB() != 0xff000000u || white.getARGB() != 0xffffffffu) ? 1 : 0;
            }
        EXPECT_GT (covered, 60) << "cell " << column << " is (nearly) empty";
        EXPECT_LT (covered, 64 * 64 * 3 / 4) << "cell " << column << " is a solid block";
        EXPECT_EQ (mismatched, 0) << "cell " << column;
        EXPECT_EQ (wrong_colour, 0) << "cell " << column;
    }
}

TEST (ShapeToolButton, PressCodesPerKindButtonAndModifier)
{
    using M = juce::ModifierKeys;
    const M left (M::leftButtonModifier), right (M::rightButtonModifier);
    const M shift (M::leftButtonModifier | M::shiftModifier), alt (M::leftButtonModifier | M::altModifier);
    const M both (M::leftButtonModifier | M::shiftModifier | M::altModifier);
    struct Case { int kind, state, left, right, shift, alt, both; };
    const Case cases[] = {
        { 0, 0, 5006, 5006, 5006, 5006, 5006 }, { 1, 0, 5007, 5007, 5007, 5007, 5007 },
        { 2, 0, 5008, 5008, 5008, 5008, 5008 }, { 3, 0, 5009, 5009, 5009, 5009, 5009 },
        { 4, 0, 5010, 5010, 5010, 5010, 5010 }, { 5, 0, 5011, 5011, 5011, 5011, 5011 },
        { 6, 0, 5013, 5013, 5013, 5013, 5013 }, { 6, 1, 5014, 5014, 5014, 5014, 5014 },
        { 7, 0, 5015, 5016, 5015, 5015, 5015 }, { 8, 0, 5019, 5019, 5019, 5019, 5019 },
        { 8, 1, 5020, 5020, 5020, 5020, 5020 }, { 9, 0, 5017, 5018, 5017, 5017, 5017 },
        { 10, 0, 5061, 5061, 5061, 5061, 5061 }, { 10, 1, 5062, 5062, 5062, 5062, 5062 },
        { 10, 2, 5060, 5060, 5060, 5060, 5060 }, { 11, 0, 5049, 5049, 5049, 5049, 5049 },
        { 12, 0, 5050, 5050, 5050, 5050, 5050 }, { 13, 0, 5051, 5051, 5051, 5051, 5051 },
        { 14, 0, 5052, 5052, 5052, 5052, 5052 }, { 15, 0, 5032, 5032, 5032, 5032, 5032 },
        { 16, 0, 5035, 5035, 5035, 5035, 5035 }, { 17, 0, 5033, 5034, 5033, 5033, 5033 },
        { 18, 0, 5036, 5036, 5036, 5036, 5036 }, { 19, 0, 5042, 5042, 5041, 5059, 5041 },
        { 20, 0, 5058, 5058, 5058, 5058, 5058 }, { 21, 0, 5053, 5053, 5053, 5053, 5053 },
        { 22, 0, 5054, 5054, 5054, 5054, 5054 }, { 23, 0, 5038, 5038, 5038, 5038, 5038 },
        { 24, 0, 5037, 5037, 5037, 5037, 5037 }, { 25, 0, 5039, 5039, 5039, 5039, 5039 },
        { 26, 0, 5040, 5040, 5040, 5040, 5040 }, { 27, 0, 5043, 5043, 5043, 5043, 5043 },
        { 28, 0, 5057, 5057, 5057, 5057, 5057 }, { 29, 0, 5045, 5045, 5045, 5045, 5045 },
        { 30, 0, 5048, 5048, 5048, 5048, 5048 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_press_code (c.kind, c.state, left), c.left) << "kind " << c.kind;
        EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_press_code (c.kind, c.state, right), c.right) << "kind " << c.kind;
        EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_press_code (c.kind, c.state, shift), c.shift) << "kind " << c.kind;
        EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_press_code (c.kind, c.state, alt), c.alt) << "kind " << c.kind;
        EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_press_code (c.kind, c.state, both), c.both) << "kind " << c.kind;
    }
    EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_title (0), "POINT EDITOR");
    EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_title (19), "SIMPLIFY / ALT=ALL");
    EXPECT_EQ (KALB_SG_EDITOR_BUTTON::get_title (31), "");
}

TEST_F (SwWidgetsFixture, ThumbnailColumnCountAndAnchors)
{
    fast_Bezier table;
    SG sg;
    KALB_SHAPE_PREVIEW_CONTAINER t (&sg, 0, 0, 0, 0, 0, &table);
    struct Width { int width, columns; };
    for (auto c : { Width { 0, 0 }, Width { 5, 1 }, Width { 9, 1 }, Width { 10, 2 }, Width { 108, 100 },
                    Width { 1032, 1024 }, Width { 5000, 1024 } })
    {
        t.setSize (c.width, 70);
        EXPECT_EQ (t.column_count, c.columns) << "width " << c.width;
    }
    t.setSize (108, 70); // 100 columns
    // Two segments starting in the same column: the second start value lands in the next column.
    auto two = swShape ({ { 0.0f, 0.2f, 0.001f, 0.9f }, { 0.001f, 0.6f, 1.0f, 0.3f } });
    t.Update_Shape_from_engine (two.get());
    EXPECT_FLOAT_EQ (t.column_values[0], 0.2f);
    EXPECT_FLOAT_EQ (t.column_values[1], 0.6f);
    EXPECT_FLOAT_EQ (t.column_values[99], 0.3f);
    // A straight ramp: every column holds x = p / N.
    auto ramp = swShape ({ { 0.0f, 0.0f, 1.0f, 1.0f } });
    t.Update_Shape_from_engine (ramp.get());
    for (int p : { 0, 10, 50, 98 })
        EXPECT_NEAR (t.column_values[(size_t) p], (float) p / 100.0f, 1e-4f) << p;
    EXPECT_FLOAT_EQ (t.column_values[99], 1.0f);
    // Columns no segment covers stay at -1; no segments at all give 0 everywhere.
    auto gap = swShape ({ { 0.0f, 0.5f, 0.3f, 0.5f }, { 0.7f, 0.5f, 1.0f, 0.5f } });
    t.Update_Shape_from_engine (gap.get());
    EXPECT_FLOAT_EQ (t.column_values[20], 0.5f);
    EXPECT_FLOAT_EQ (t.column_values[50], 0.5f); // walked on to the segment whose end lies beyond
    // A shape that ends early: the first column past it reads 0.5, the rest stay -1 (no bar),
    // and the last column still holds the end value.
    auto early = swShape ({ { 0.0f, 0.1f, 0.5f, 0.9f } });
    t.Update_Shape_from_engine (early.get());
    EXPECT_FLOAT_EQ (t.column_values[50], 0.5f);
    EXPECT_FLOAT_EQ (t.column_values[70], -1.0f);
    EXPECT_FLOAT_EQ (t.column_values[99], 0.9f);
    KALB_SHAPE_Store empty;
    t.Update_Shape_from_engine (&empty);
    for (int p : { 0, 50, 1023 })
        EXPECT_EQ (t.column_values[(size_t) p], 0.0f);
    // Null is not a shape: nothing changes.
    t.Update_Shape_from_engine (nullptr);
    EXPECT_EQ (t.shape->segments.size(), 0u);
}

TEST_F (SwWidgetsFixture, ThumbnailCopesWithAnyShapeAtAnyWidth)
{
    fast_Bezier table;
    SG sg;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::unique_ptr<KALB_SHAPE_Store>> shapes;
    shapes.push_back (swShape ({ { 0.8f, 0.1f, 1.0f, 0.9f }, { 0.0f, 0.2f, 0.5f, 0.4f } })); // unsorted
    shapes.push_back (swShape ({ { 0.0f, 0.1f, 0.9f, 0.9f }, { 0.2f, 0.2f, 1.0f, 0.4f } })); // overlapping
    shapes.push_back (swShape ({ { 0.0f, 0.1f, 0.5f, 0.9f } }, nan, nan));                  // uncovered, NaN
    shapes.push_back (swShape ({ { nan, nan, inf, -inf } }, inf, -inf));
    shapes.push_back (swShape ({ { 0.0f, 0.0f, 1.0f, 1.0f } }, 1e30f, 1e30f));
    auto many = std::make_unique<KALB_SHAPE_Store>();
    for (int i = 0; i < 1024; ++i)
        many->push_segment (new KALB_SHAPE_SEGMENT_Store (i / 1024.0f, (i % 7) / 7.0f, 0.2f, 0.9f, (i + 1) / 1024.0f, (i % 5) / 5.0f));
    shapes.push_back (std::move (many));
    for (int width : { 0, 1, 9, 10, 300, 1032, 5000 })
        for (auto& s : shapes)
        {
            KALB_SHAPE_PREVIEW_CONTAINER t (&sg, 0, 0, 0, 0, 0, &table);
            t.setSize (width, 40);
            t.Update_Shape_from_engine (s.get());
            EXPECT_TRUE (std::isfinite (t.shape->start));
            EXPECT_TRUE (std::isfinite (t.speed));
            for (int p = 0; p < t.column_count; ++p)
                ASSERT_TRUE (t.column_values[(size_t) p] == -1.0f || std::isfinite (t.column_values[(size_t) p]));
            if (width > 0 && width <= 300)
                swPaint (t);
        }
}

TEST_F (SwWidgetsFixture, ThumbnailStartValueShiftsTheDrawingLeft)
{
    fast_Bezier table;
    SG sg;
    // Position 1 of a one-shape generator: not selected, so its frame is the thin one.
    KALB_SHAPE_PREVIEW_CONTAINER t (&sg, 0, 0, 0, 0, 1, &table);
    t.setSize (108, 105); // 100 columns, H = 100
    // A low step then a high step: column 0 shows the value at a quarter with ST = 0.25.
    auto steps = swShape ({ { 0.0f, 0.0f, 0.5f, 0.0f }, { 0.5f, 1.0f, 1.0f, 1.0f } }, 0.25f);
    t.Update_Shape_from_engine (steps.get());
    const auto image = swPaint (t);
    // Drawing column i sits at pixel x = i + 4; the fill reaches from the value up to the bottom.
    const auto filled_top = [&] (int column)
    {
        for (int y = 8; y < 100; ++y)
            if (image.getPixelAt (column + 4, y).getBrightness() > 0.15f)
                return y;
        return 200;
    };
    EXPECT_LT (filled_top (30), 12);  // ST shifts value 55 (high) to column 30
    EXPECT_GT (filled_top (10), 90);  // value 35: low
    EXPECT_LT (filled_top (74), 12);  // value 99: high
    EXPECT_GT (filled_top (76), 90);  // value (25 + 76) mod 100 = 1: wrapped round, low
}

TEST_F (SwWidgetsFixture, ThumbnailRatingFilesReadAtMostAFewBytes)
{
    const auto folder = juce::File (juce::String (home.path())).getChildFile ("shapes");
    folder.createDirectory();
    struct Case { const char* text; int rating; };
    for (auto c : { Case { "", 0 }, Case { "3", 3 }, Case { "5\r\n", 5 }, Case { " 4 stars", 4 }, Case { "9", 9 },
                    Case { "-2", -2 }, Case { "abc", 0 }, Case { "99999999999999", 999999999 } })
    {
        const auto file = folder.getChildFile ("a.txt");
        file.replaceWithText (c.text, false, false, nullptr);
        EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::read_rating_file (file), c.rating) << "'" << c.text << "'";
    }
    // A huge file reads as its first digits (sparse, so the disk is not filled).
    const auto huge = folder.getChildFile ("huge.txt");
    {
        juce::FileOutputStream out (huge);
        out.writeText ("2", false, false, nullptr);
        out.setPosition ((juce::int64) 1 << 30);
        out.writeByte ('7');
    }
    EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::read_rating_file (huge), 2);
    // A folder in the file's place reads 0 and is not removed by a write.
    const auto dir = folder.getChildFile ("d.txt");
    dir.createDirectory();
    EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::read_rating_file (dir), 0);
    EXPECT_FALSE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (dir, 3));
    EXPECT_TRUE (dir.isDirectory());
    // Writing replaces through a sibling and leaves no sibling behind; 0 removes the file.
    const auto rated = folder.getChildFile ("r.txt");
    ASSERT_TRUE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (rated, 4));
    EXPECT_EQ (rated.loadFileAsString(), "4");
    ASSERT_TRUE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (rated, 2));
    EXPECT_EQ (rated.loadFileAsString(), "2");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0);
    ASSERT_TRUE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (rated, 0));
    EXPECT_FALSE (rated.exists());
    // An unwritable folder keeps the old rating.
    const auto locked = folder.getChildFile ("locked");
    locked.createDirectory();
    const auto kept = locked.getChildFile ("k.txt");
    kept.replaceWithText ("5", false, false, nullptr);
    locked.setReadOnly (true);
    if (geteuid() != 0) // permissions do not hold back the super-user
    {
        EXPECT_FALSE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (kept, 1));
        EXPECT_EQ (kept.loadFileAsString(), "5");
    }
    locked.setReadOnly (false);
    // A full disk keeps the old rating too, and the write says so.
    ASSERT_TRUE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (rated, 5));
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail (
                   [&] { return KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (rated, 2) ? 1 : 0; }),
               0);
    EXPECT_EQ (rated.loadFileAsString(), "5");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0);
    // The rating file of a shape file.
    EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::get_rating_file ("/x/Curve_0.XML").getFullPathName(), "/x/Curve_0.txt");
    EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::get_rating_file ("/x/a.xml.xml").getFullPathName(), "/x/a.xml.txt");
    EXPECT_EQ (KALB_SHAPE_PREVIEW_CONTAINER::get_rating_file ("/x/plain").getFullPathName(), "/x/plain.txt");
}

TEST_F (SwWidgetsFixture, ThumbnailMorphEntryWalksItsShapes)
{
    fast_Bezier table;
    SG sg;
    KALB_SHAPE_PREVIEW_CONTAINER t (&sg, 0, 0, 0, 0, 0, &table);
    t.set_library (true);
    t.setSize (108, 70);
    // Three flat shapes at 0.1, 0.5, 0.9 (same segment count, so they morph segment by segment).
    for (float y : { 0.1f, 0.5f, 0.9f })
        t.add_Container_LFO_SHAPE (swShape ({ { 0.0f, y, 1.0f, y } }).release());
    t.entry_generator->data->SG_SHAPE_MORPH_MODE = 2; // linear
    struct Case { float phase, value; };
    for (auto c : { Case { 0.0f, 0.1f }, Case { 0.5f, 0.5f }, Case { 1.0f, 0.9f }, Case { 0.25f, 0.3f },
                    Case { 0.75f, 0.7f }, Case { 1.5f, 0.5f }, Case { 2.0f, 0.1f }, Case { 1.75f, 0.3f } })
    {
        t.entry_phase = c.phase;
        t.Update_Shape_to_pixel();
        EXPECT_NEAR (t.column_values[50], c.value, 1e-3f) << "phase " << c.phase;
    }
    // More than ten shapes: the entry keeps ten.
    for (int i = 0; i < 12; ++i)
        t.add_Container_LFO_SHAPE (swShape ({ { 0.0f, 0.3f, 1.0f, 0.3f } }).release());
    EXPECT_EQ (t.entry_generator->SG_LFO_SHAPE.size(), 10u);
    t.add_Container_LFO_SHAPE (nullptr);
}

TEST_F (SwWidgetsFixture, ThumbnailSelectedStateAndColours)
{
    fast_Bezier table;
    SG sg;
    for (int i = 0; i < 3; ++i)
        sg.SG_LFO_SHAPE.push_back (swShape ({ { 0.0f, 0.5f, 1.0f, 0.5f } }).release());
    const int n = (int) sg.SG_LFO_SHAPE.size();
    ASSERT_EQ (n, 4);
    struct Case { float v; int selected; };
    for (auto c : { Case { -1.0f, 0 }, Case { 0.0f, 0 }, Case { 0.16f, 0 }, Case { 0.17f, 1 }, Case { 0.55f, 2 },
                    Case { 0.84f, 3 }, Case { 1.0f, 3 }, Case { 7.0f, 3 },
                    Case { std::numeric_limits<float>::quiet_NaN(), 0 } })
    {
        sg.data->SGC_GUI_CURRENT_IN[4] = c.v;
        for (int p = 0; p < n; ++p)
        {
            KALB_SHAPE_PREVIEW_CONTAINER t (&sg, 0, 0, 0, 0, p, &table);
            EXPECT_EQ (t.is_selected(), p == c.selected) << "v " << c.v << " position " << p;
        }
    }
    // Colours: slot 3 set paints the selected fill; slot 0 falls back to the level colour.
    sg.data->SGC_GUI_CURRENT_IN[4] = 0.0f;
    sg.data->SG_COLOR_[1] = (int32_t) 0xff202020u;
    sg.data->SG_COLOR_[3] = (int32_t) 0xffff0000u;
    sg.data->SG_COLOR_[4] = 0;
    sg.data->SG_COLOR_DEFAULT = 3;
    KALB_SHAPE_PREVIEW_CONTAINER chosen (&sg, 0, 0, 0, 0, 0, &table), other (&sg, 0, 0, 0, 0, 1, &table);
    for (auto* t : { &chosen, &other })
    {
        t->setSize (108, 105);
        t->update_SG_Current (&sg, true);
    }
    const auto a = swPaint (chosen).getPixelAt (54, 85), b = swPaint (other).getPixelAt (54, 85);
    EXPECT_GT (a.getRed(), 2 * a.getGreen()) << "selected fill in colour slot 3 (red)";
    EXPECT_NEAR (b.getRed(), b.getGreen(), 3) << "unselected fill light grey";
    // The line of the selected one is slot 4's fallback, the level colour of index 3 (blue-grey):
    // at the curve, y = (1 - 0.5) * 100 + 2.5.
    const auto line = swPaint (chosen).getPixelAt (54, 52);
    EXPECT_GT (line.getBlue(), line.getRed());
}

TEST_F (SwWidgetsFixture, RateEditorClampsAndReadsTypedText)
{
    KALB_SHAPE_PREVIEW_CONTAINER_RATE rate;
    struct Case { const char* typed; float speed; };
    const std::string digits300 (300, '9');
    const Case cases[] = { { "", 1.0f }, { "abc", 1.0f }, { "0", 1.0f }, { "0.5", 1.0f }, { "-7", 1.0f },
                           { "2x", 2.0f }, { "  +3.5", 3.5f }, { "1e2", 100.0f }, { "1e9", 1000.0f },
                           { "5000", 1000.0f }, { "inf", 1000.0f }, { "-inf", 1.0f }, { "nan", 1.0f },
                           { "NaN", 1.0f }, { digits300.c_str(), 1000.0f }, { "12.5 and more", 12.5f } };
    for (const auto& c : cases)
    {
        rate.set_CURRENT_SHAPE_SPEED (KALB_SHAPE_PREVIEW_CONTAINER_RATE::read_typed_speed (c.typed), false);
        EXPECT_FLOAT_EQ (rate.speed, c.speed) << "'" << c.typed << "'";
    }
    // The label shows the shortest form; its colours follow the speed.
    rate.set_CURRENT_SHAPE_SPEED (123.4567f, false);
    EXPECT_EQ (rate.label->getText(), "123.457");
    EXPECT_EQ (rate.label->findColour (juce::Label::backgroundColourId), juce::Colours::yellow.withAlpha ((juce::uint8) 0xbf));
    rate.set_CURRENT_SHAPE_SPEED (1.0f, false);
    EXPECT_EQ (rate.label->getText(), "1");
    EXPECT_EQ (rate.label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (rate.label->findColour (juce::TextEditor::textColourId), juce::Colours::transparentBlack);
    rate.set_CURRENT_SHAPE_SPEED (std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ (rate.speed, 1.0f);
}

TEST_F (SwWidgetsFixture, IdleThumbnailsRunNoTimers)
{
    fast_Bezier table;
    SG sg;
    std::vector<std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER>> thumbs;
    auto ramp = swShape ({ { 0.0f, 0.0f, 1.0f, 1.0f } }, 0.0f, 3.0f);
    for (int i = 0; i < 500; ++i)
    {
        thumbs.push_back (std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER> (&sg, 0, 0, 0, 0, i % 10, &table));
        auto& t = *thumbs.back();
        t.set_library (i % 2 == 0);
        t.setSize (100, 70);
        t.Update_Shape_from_engine (ramp.get());
        if (i % 3 == 0)
            t.add_Container_LFO_SHAPE (swShape ({ { 0.0f, 0.0f, 1.0f, 1.0f } }).release());
    }
    int running = 0;
    for (auto& t : thumbs)
        running += (t->isTimerRunning() ? 1 : 0) + (t->rate_editor->isTimerRunning() ? 1 : 0);
    EXPECT_EQ (running, 0);
    // A flash starts the timer, and the timer stops itself once the flash is over.
    auto& one = *thumbs.front();
    one.start_flash (0.8f);
    EXPECT_TRUE (one.isTimerRunning());
}

TEST_F (SwWidgetsFixture, ThumbnailRateBadgeAndLibraryFrame)
{
    fast_Bezier table;
    SG sg;
    // Strip thumbnail (position 1, not selected): a badge only above speed 1 and while the rate
    // editor is hidden. The badge box is the rate editor's area less 70 % of its height per side.
    KALB_SHAPE_PREVIEW_CONTAINER strip (&sg, 0, 0, 0, 0, 1, &table);
    strip.setSize (200, 140);
    // A corner of the badge box, clear of its text.
    const auto badge_corner = [] (KALB_SHAPE_PREVIEW_CONTAINER& t)
    {
        const auto rb = t.rate_editor->getBounds();
        return juce::Point<int> (rb.getX() + 70 * rb.getHeight() / 100 + 2, rb.getY() + 2);
    };
    const auto yellowish = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 30 && c.getGreen() > c.getBlue() + 30; };
    struct Case { float speed; bool shown; bool badge; };
    for (auto c : { Case { 1.0f, false, false }, Case { 2.5f, false, true }, Case { 2.5f, true, false } })
    {
        auto s = swShape ({ { 0.0f, 0.0f, 1.0f, 0.0f } }, 0.0f, c.speed);
        strip.Update_Shape_from_engine (s.get());
        strip.set_rate_shown (c.shown);
        EXPECT_EQ (strip.rate_editor->isVisible(), c.shown);
        if (c.shown)
            continue; // the editor itself stands there (its own number field is yellow too)
        const auto corner = badge_corner (strip);
        EXPECT_EQ (yellowish (swPaint (strip).getPixelAt (corner.x, corner.y)), c.badge) << "speed " << c.speed;
    }
    // Library thumbnail: its badge only while its morph entry plays.
    KALB_SHAPE_PREVIEW_CONTAINER library (&sg, 0, 0, 0, 0, 0, &table);
    library.set_library (true);
    library.setSize (200, 140);
    library.add_Container_LFO_SHAPE (swShape ({ { 0.0f, 0.0f, 1.0f, 0.0f } }, 0.0f, 3.0f).release());
    library.Update_Shape_to_pixel();
    EXPECT_EQ (library.speed, 3.0f);
    const auto centre = badge_corner (library);
    EXPECT_FALSE (yellowish (swPaint (library).getPixelAt (centre.x, centre.y)));
    library.entry_playing = true;
    EXPECT_TRUE (yellowish (swPaint (library).getPixelAt (centre.x, centre.y)));
    library.entry_playing = false;
    // Its frame: light grey at alpha 0xba when not hovered, white when hovered, and a green tint
    // with the browser's highlight.
    const auto frame_at = [&] { return swPaint (library).getPixelAt (100, 3); };
    const auto plain = frame_at();
    library.hovered = true;
    const auto hovered = frame_at();
    library.hovered = false;
    library.selection_highlight = true;
    const auto highlighted = frame_at();
    EXPECT_GT (hovered.getBrightness(), plain.getBrightness());
    EXPECT_GT (highlighted.getGreen(), highlighted.getRed() + 10);
    EXPECT_NEAR (plain.getRed(), plain.getBlue(), 3);
}

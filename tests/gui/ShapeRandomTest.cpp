// The random shape functions of the canvas's editing state, with the generators seeded through
// their seed fields: the re-order, repeatable sequences, the grid from the generator's rate, the
// 64-step limit, snapped levels and the kinds outside the table.

#include "ShapeEditOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
fast_Bezier& shape_random_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

struct RandomCanvas
{
    shape_edit_ops::RecordingEdit edit;
    SG sg;

    RandomCanvas()
    {
        edit.bezier = &shape_random_table();
        edit.shape.clear_segments();
        const float x[] = { 0.0f, 0.1f, 0.35f, 0.4f, 0.8f, 1.0f };
        const float y[] = { 0.1f, 0.9f, 0.3f, 0.6f, 0.2f, 0.7f };
        for (int i = 0; i < 5; ++i)
            edit.shape.push_segment (new KALB_SHAPE_SEGMENT (x[i], y[i], 0.2f + 0.1f * i, 0.6f, x[i + 1], y[i + 1]));
        edit.shape.Repare_in_case_lot_of_point_mess (false);
    }

    void seed (int generator, int64_t value)
    {
        edit.random_seeds[generator] = value;
        edit.randoms[generator].setSeed (value);
    }

    // A seed for generator 0 whose first nextInt (10) is below 8 (no doubling) or above 7.
    void seed_doubling (bool doubled)
    {
        for (int64_t s = 1;; ++s)
        {
            juce::Random probe (s);
            const int first = probe.nextInt (10);
            const int second = probe.nextInt (10);
            if ((first > 7) == doubled && second < 8)
                return seed (0, s);
        }
    }

    // A seed for generator 2 that picks style 0 of RANDOM SEQUENCE (0.5 < f <= 0.67).
    void seed_style_zero()
    {
        for (int64_t s = 1;; ++s)
        {
            juce::Random probe (s);
            const float f = probe.nextFloat();
            if (f > 0.5f && f <= 0.67f)
                return seed (2, s);
        }
    }
};

// True when every point's x lies on a multiple of 1 / cells.
bool shape_random_on_grid (const KALB_SHAPE& shape, int cells)
{
    for (const auto* s : shape.segments)
    {
        const float k = s->x1 * (float) cells;
        if (std::fabs (k - std::round (k)) > 1e-3f)
            return false;
    }
    return true;
}
} // namespace

TEST (ShapeRandom, ReorderKeepsEverySegmentButItsPlace)
{
    RandomCanvas c;
    c.seed (0, 77);
    KALB_SHAPE before (&c.edit.shape);
    c.edit.Randomize (&c.edit.shape, 0);
    ASSERT_EQ (c.edit.shape.count(), before.count());
    EXPECT_FALSE (c.edit.shape.same_geometry (&before));
    auto key = [] (const KALB_SHAPE_SEGMENT* s) { return std::make_tuple (std::round (s->width * 1e4f), s->bend_x); };
    std::vector<std::tuple<float, float>> a, b;
    for (const auto* s : before.segments)
        a.push_back (key (s));
    for (const auto* s : c.edit.shape.segments)
        b.push_back (key (s));
    std::sort (a.begin(), a.end());
    std::sort (b.begin(), b.end());
    EXPECT_EQ (a, b);
    EXPECT_EQ (c.edit.shape.segments.back()->x2, 1.0f);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
}

TEST (ShapeRandom, SequencesRepeatFromTheirSeedsAndMoveOn)
{
    // Two presses differ; the same seeds give the same two shapes again.
    auto two_presses = [] (int kind, std::unique_ptr<KALB_SHAPE>& first, std::unique_ptr<KALB_SHAPE>& second) {
        RandomCanvas c;
        for (int g = 0; g < 4; ++g)
            c.seed (g, 1000 + g);
        c.edit.Randomize (&c.edit.shape, kind);
        first = std::make_unique<KALB_SHAPE> (&c.edit.shape);
        const int64_t style_seed_after_one = c.edit.random_seeds[2];
        c.edit.Randomize (&c.edit.shape, kind);
        second = std::make_unique<KALB_SHAPE> (&c.edit.shape);
        if (kind == 1)
        {
            EXPECT_EQ (c.edit.random_seeds[2], style_seed_after_one + 1); // style 2: one step per press
        }
        EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
    };
    for (int kind : { 1, 2 })
    {
        std::unique_ptr<KALB_SHAPE> a1, a2, b1, b2;
        two_presses (kind, a1, a2);
        two_presses (kind, b1, b2);
        EXPECT_FALSE (a1->same_geometry (a2.get())) << kind;
        EXPECT_TRUE (a1->same_geometry (b1.get())) << kind;
        EXPECT_TRUE (a2->same_geometry (b2.get())) << kind;
    }
}

TEST (ShapeRandom, RateGridSetsTheStepCountAndLimitsItTo64)
{
    struct Case
    {
        float sync, rate;
        bool doubled;
        int cells;
    };
    // Sync position 2 with rate 0.5 (bar multiple 12) gives 4 steps, 8 after a doubling; rate 0
    // gives 64, and a doubling of that stays at 64; Sync outside positions 2 and 3 keeps grid_x.
    for (const Case k : { Case { 0.25f, 0.5f, false, 4 }, Case { 0.25f, 0.5f, true, 8 }, Case { 0.25f, 0.0f, true, 64 },
                          Case { 0.9f, 0.5f, false, 16 }, Case { 0.0f, 0.5f, false, 16 } })
    {
        RandomCanvas c;
        c.edit.set_grid (16, 16);
        c.sg.data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = k.sync;
        c.sg.data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = k.rate;
        c.edit.sg = &c.sg;
        c.seed_doubling (k.doubled);
        c.seed_style_zero();
        c.edit.Randomize (&c.edit.shape, 2);
        EXPECT_EQ (c.edit.get_grid_x(), 16);
        EXPECT_TRUE (shape_random_on_grid (c.edit.shape, k.cells)) << k.sync << " " << k.rate;
        if (k.cells < 64)
        {
            EXPECT_FALSE (shape_random_on_grid (c.edit.shape, k.cells / 2)) << k.sync << " " << k.rate;
        }
        for (const auto* s : c.edit.shape.segments)
            EXPECT_LE (s->x1, 1.0f);
        EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
    }
}

TEST (ShapeRandom, SnappedLevelsLieOnTheLevelGrid)
{
    RandomCanvas c;
    c.edit.set_grid (16, 4);
    c.edit.grid_snap = true;
    c.seed_doubling (false);
    c.seed_style_zero();
    c.seed (0, c.edit.random_seeds[0]);
    c.edit.Randomize (&c.edit.shape, 2);
    float hi = 0.0f;
    for (const auto* s : c.edit.shape.segments)
        hi = std::max (hi, s->y1);
    ASSERT_GE (hi, 0.15f); // so no stretch took place
    for (const auto* s : c.edit.shape.segments)
        for (float y : { s->y1, s->y2 })
            EXPECT_NEAR (y * 4.0f, std::round (y * 4.0f), 1e-5f) << y;
}

TEST (ShapeRandom, KindsOutsideTheTableDoNothing)
{
    for (int kind : { -1, 4, 1000 })
    {
        RandomCanvas c;
        KALB_SHAPE before (&c.edit.shape);
        c.edit.Randomize (&c.edit.shape, kind);
        EXPECT_TRUE (c.edit.shape.same_geometry (&before)) << kind;
    }
    // Kind 3 reseeds from the clock and still gives a valid shape on the grid it had.
    RandomCanvas c;
    c.edit.Randomize (&c.edit.shape, 3);
    EXPECT_TRUE (kalb_shape::find_invariant_fault (c.edit.shape).empty());
    EXPECT_EQ (c.edit.get_grid_x(), 16);
}

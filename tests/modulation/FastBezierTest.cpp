/*
 * Checks the curves stored in fast_Bezier and the lookups that read them. The table tests walk a
 * grid of 16 by 16 curves with 1024 samples each, while the lookup tests compare heights and watch
 * the cached sample index, where -1 means that no sample is cached. One table is built and shared;
 * tests that do lookups work on their own copy, because a lookup changes the caches and a copy
 * starts with empty ones.
 */
#include "modulation/KALB_SHAPE.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// One table for the whole file: building it is the expensive part.
fast_Bezier& shared_table()
{
    // Built on the first call and kept until the process ends.
    static auto* t = new fast_Bezier();
    return *t;
}
} // namespace

TEST (FastBezierTable, EveryCurveRunsFromZeroToOne)
{
    const fast_Bezier& t = shared_table();
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Exact comparison: the first and last samples must be 0 and 1 without rounding.
            EXPECT_EQ (t.get_table_sample (i, j, 0), 0.0f) << i << "," << j;
            EXPECT_EQ (t.get_table_sample (i, j, 1023), 1.0f) << i << "," << j;
        }
}

TEST (FastBezierTable, DiagonalCurvesAreTheStraightLine)
{
    const fast_Bezier& t = shared_table();
    // Sample k stands for x = k / 1023, and equal bends must give y = x. The tolerance of 0.0002
    // is about a fifth of the step between two samples.
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 1024; ++k)
            ASSERT_NEAR (t.get_table_sample (i, i, k), k / 1023.0, 0.0002) << "curve " << i << " sample " << k;
}

TEST (FastBezierTable, SamplesRiseWithXForCurvesThatRise)
{
    // With both control points inside the unit square every curve is a rising function of x.
    const fast_Bezier& t = shared_table();
    // The slack of 1e-6 forgives rounding; flat stretches pass as well.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 1; k < 1024; ++k)
                ASSERT_GE (t.get_table_sample (i, j, k) + 1e-6f, t.get_table_sample (i, j, k - 1));
}

TEST (FastBezierTable, BuildLoopTakesAboutOneStepPerSixteenThousandth)
{
    for (int i : { 0, 5, 15 })
    {
        const int steps = fast_Bezier::count_build_steps (i, 0);
        // The window is narrow enough that a step size twice or half as large would fall outside
        // it.
        EXPECT_GE (steps, 16300) << i;
        EXPECT_LE (steps, 16400) << i;
    }
}

TEST (FastBezierLookup, StraightSegmentNeverTouchesTheCaches)
{
    fast_Bezier t (shared_table());
    // The arguments are x, then x1, x2, y1, y2, the two bends, and the segment's width and height.
    // Here x = 0.4 is halfway between 0.2 and 0.6, so the straight line from 0.4 to 0.8 gives 0.6.
    EXPECT_FLOAT_EQ (t.get_Y_01_from_X_01_DATA (0.4f, 0.2f, 0.6f, 0.4f, 0.8f, 0.3f, 0.3f, 0.4f, 0.4f), 0.6f);
    EXPECT_EQ (t.get_cached_sample_index(), -1);
}

TEST (FastBezierLookup, VerticalAndOutsideAnswerWithoutTheTable)
{
    fast_Bezier t (shared_table());
    // x1 equals x2, so the width is 0 and there is no fraction to compute; the end height 0.9 is
    // the answer.
    EXPECT_EQ (t.get_Y_01_from_X_01_DATA (0.3f, 0.3f, 0.3f, 0.2f, 0.9f, 0.1f, 0.9f, 0.0f, 0.7f), 0.9f);
    // Positions on either side of 0.2 to 0.6, and NaN below, give a fixed 0.5 rather than the
    // level of the nearer end.
    EXPECT_EQ (t.get_Y_01_from_X_01_DATA (0.1f, 0.2f, 0.6f, 0.4f, 0.8f, 0.1f, 0.9f, 0.4f, 0.4f), 0.5f);
    EXPECT_EQ (t.get_Y_01_from_X_01_DATA (0.7f, 0.2f, 0.6f, 0.4f, 0.8f, 0.1f, 0.9f, 0.4f, 0.4f), 0.5f);
    EXPECT_EQ (t.get_Y_01_from_X_01_DATA (std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0.0f, 1.0f, 0.1f, 0.9f, 1.0f, 1.0f), 0.5f);
}

TEST (FastBezierLookup, BendOfOneUsesTheLastCell)
{
    // Bend (1, 0): cell (14, 0) with fx just below 1, so the result is curve (15, 0) to within
    // the tiny weight left on curve (14, 0).
    fast_Bezier t (shared_table());
    const float x = 0.3f;
    const float got = t.get_Y_01_from_X_01_DATA (x, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    // The expected value is worked out by hand: 0.3 * 1023 = 306.9 lies between samples 306 and
    // 307, weighted about 0.1 and 0.9.
    const float v = x * 1023.0f;
    const int k = static_cast<int> (v);
    const float f = v - static_cast<float> (k);
    const float expect = (1 - f) * shared_table().get_table_sample (15, 0, k) + f * shared_table().get_table_sample (15, 0, k + 1);
    EXPECT_NEAR (got, expect, 1e-4);
}

TEST (FastBezierLookup, NarrowSegmentWithEqualBendsReadsTheDiagonal)
{
    fast_Bezier t (shared_table());
    // Near 0.5 neighbouring floats are about 6e-8 apart, so this width holds only some 840 of them
    // and x meets the fraction 0.3 only to about a thousandth. That is why the result is compared
    // with a tolerance of 1e-3.
    const float x1 = 0.5f, x2 = 0.50005f;
    const float x = x1 + 0.3f * (x2 - x1);
    const float got = t.get_Y_01_from_X_01_DATA (x, x1, x2, 0.2f, 0.6f, 0.3f, 0.3f, x2 - x1, 0.4f);
    EXPECT_NE (t.get_cached_sample_index(), -1); // went through the table
    EXPECT_NEAR (got, 0.2f + 0.3f * 0.4f, 1e-3);
}

TEST (FastBezierLookup, ExactSamplePositionLeavesNoSampleCache)
{
    fast_Bezier t (shared_table());
    // Fills the cache first (0.3 * 1023 = 306.9, index 306), so the -1 at the end must come from
    // the second lookup.
    t.get_Y_01_from_X_01_DATA (0.3f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f);
    ASSERT_EQ (t.get_cached_sample_index(), 306);
    // x = 512 / 1024 gives u * 1023 = 511.5; x = 0 gives sample 0 exactly.
    EXPECT_EQ (t.get_Y_01_from_X_01_DATA (0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ (t.get_cached_sample_index(), -1);
}

TEST (FastBezierLookup, NeighbouringLookupsShareTheCachedSamples)
{
    fast_Bezier t (shared_table());
    const float a = t.get_Y_01_from_X_01_DATA (0.30000f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f);
    EXPECT_EQ (t.get_cached_sample_index(), 306);
    // 0.30001 * 1023 is about 306.91, still between the same two samples, so the index does not
    // move.
    const float b = t.get_Y_01_from_X_01_DATA (0.30001f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f);
    EXPECT_EQ (t.get_cached_sample_index(), 306);
    // Bend y above bend x: the curve lies above the diagonal and rises.
    EXPECT_GT (a, 0.3f);
    EXPECT_GE (b, a);
    // A fresh table answers the second lookup alike: the cache changes speed, not results.
    fast_Bezier fresh (shared_table());
    EXPECT_EQ (fresh.get_Y_01_from_X_01_DATA (0.30001f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f), b);
}

TEST (FastBezierLookup, EditorVariantChangingTheCellDropsTheSampleCache)
{
    fast_Bezier t (shared_table());
    t.get_Y_01_from_X_01_DATA (0.30000f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f);
    KALB_SHAPE_SEGMENT editorSegment (0.0f, 0.0f, 0.8f, 0.1f, 1.0f, 1.0f);
    // This lookup moves the table to the cell for bends 0.8 and 0.1 while the samples cached
    // before belong to 0.2 and 0.7. The next lookup uses the new bends at the same index 306, so
    // stale samples would give the old curve's height.
    t.get_Y_01_from_X_01 (&editorSegment, 0.5f);
    const float after = t.get_Y_01_from_X_01_DATA (0.30001f, 0.0f, 1.0f, 0.0f, 1.0f, 0.8f, 0.1f, 1.0f, 1.0f);
    fast_Bezier fresh (shared_table());
    EXPECT_EQ (after, fresh.get_Y_01_from_X_01_DATA (0.30001f, 0.0f, 1.0f, 0.0f, 1.0f, 0.8f, 0.1f, 1.0f, 1.0f));
}

TEST (FastBezierLookup, BadBendsStayInsideTheTable)
{
    // Under AddressSanitizer an out-of-range cell would be reported here.
    fast_Bezier t (shared_table());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN in either place, values far outside 0 to 1, both infinities, and the exact corners of
    // the valid range.
    const float bends[][2] = { { nan, 0.2f }, { 0.2f, nan }, { 7.0f, -3.0f }, { -inf, inf }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };
    for (const auto& b : bends)
    {
        const float y = t.get_Y_01_from_X_01_DATA (0.37f, 0.0f, 1.0f, 0.0f, 1.0f, b[0], b[1], 1.0f, 1.0f);
        EXPECT_TRUE (std::isfinite (y));
        EXPECT_GE (y, 0.0f);
        EXPECT_LE (y, 1.0f);
    }
}

TEST (FastBezierEditor, EdgesAndNonFiniteBends)
{
    fast_Bezier t (shared_table());
    KALB_SHAPE_SEGMENT s (0.2f, 0.3f, 0.2f, 0.7f, 0.6f, 0.9f);
    // The mouse variant answers -1 outside the segment, and x2 itself already counts as outside.
    EXPECT_EQ (t.get_Y_01_from_X_01_for_testing_mouse (&s, 0.6f), -1.0f);
    EXPECT_EQ (t.get_Y_01_from_X_01_for_testing_mouse (&s, 0.1f), -1.0f);
    EXPECT_EQ (t.get_Y_01_from_X_01 (&s, 0.6f), 0.3f); // the start y
    const float mid = t.get_Y_01_from_X_01 (&s, 0.4f);
    EXPECT_GT (mid, 0.0f);
    EXPECT_LT (mid, 1.0f);
    // Inside the segment both variants must agree exactly.
    EXPECT_EQ (t.get_Y_01_from_X_01_for_testing_mouse (&s, 0.4f), mid);

    s.bend_x = std::numeric_limits<float>::quiet_NaN();
    s.bend_y = std::numeric_limits<float>::infinity();
    // The result is a fraction of the segment's height, not an absolute level: x = 0.3 is a
    // quarter of the way from 0.2 to 0.6 and gives 0.25, not 0.45.
    EXPECT_FLOAT_EQ (t.get_Y_01_from_X_01 (&s, 0.3f), 0.25f); // straight once both are 0.5
    // The lookup writes the replaced bends back into the segment it was given.
    EXPECT_EQ (s.bend_x, 0.5f);
    EXPECT_EQ (s.bend_y, 0.5f);
}

TEST (FastBezierCopy, CopiesTheCurvesAndStartsWithEmptyCaches)
{
    fast_Bezier used (shared_table());
    used.get_Y_01_from_X_01_DATA (0.3f, 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.7f, 1.0f, 1.0f);
    // The source must hold a cached sample, otherwise the -1 of the copy would prove nothing.
    ASSERT_NE (used.get_cached_sample_index(), -1);
    fast_Bezier copy (used);
    EXPECT_EQ (copy.get_cached_sample_index(), -1);
    for (int k : { 0, 100, 511, 1023 })
        EXPECT_EQ (copy.get_table_sample (3, 11, k), used.get_table_sample (3, 11, k));
}

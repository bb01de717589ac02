// The shaper bag: every table against its formula in double at grid points, midpoints, both
// ends and beyond; the worked values; one build per process from two threads.

#include "units/cdsp/ShaperBag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace shaper_bag_test
{

using vad::pi::cdsp::ShaperBag;
using vad::pi::cdsp::ShaperTable;

struct TableCase
{
    ShaperBag::Shape shape;
    int val_min;
    int val_max;
    int res;
    double tol_grid; // float rounding of the expanded cubic
    double tol_mid;  // plus the Hermite interpolation error halfway between grid points
};

// Ranges and resolutions as the bag defines them. The grid tolerance is the float rounding of
// coefficients expanded around the absolute input (it grows with |x|^3 for the +-256 tables);
// the midpoint tolerance adds the cubic's error at the step 1 / RES.
const TableCase table_cases[] = {
    { ShaperBag::Shape_TANH, -8, 8, 4, 2e-6, 3e-4 },
    { ShaperBag::Shape_ATAN, -20, 20, 2, 2e-6, 3e-3 },
    { ShaperBag::Shape_ASINH, -256, 256, 1, 2e-4, 1e-2 },
    { ShaperBag::Shape_ASINH_4, -20, 20, 2, 2e-6, 1e-2 },
    { ShaperBag::Shape_PROG_1, -20, 20, 2, 2e-6, 1e-2 },
    { ShaperBag::Shape_PROG_2, -20, 20, 2, 2e-6, 1e-2 },
    { ShaperBag::Shape_PUNCHER_B0, -20, 20, 2, 4e-6, 1e-2 },
    { ShaperBag::Shape_PUNCHER_B1, -20, 20, 2, 4e-6, 1e-2 },
    { ShaperBag::Shape_PUNCHER_A, -8, 8, 4, 2e-4, 1e-3 },
    { ShaperBag::Shape_OVERSHOOT, -8, 8, 4, 2e-6, 1e-3 },
    { ShaperBag::Shape_LOPSIDED, -8, 8, 4, 2e-6, 1e-3 },
    { ShaperBag::Shape_SMARTE_1, -16, 16, 4, 1e-5, 3e-2 },
    { ShaperBag::Shape_SMARTE_2, -8, 8, 4, 4e-6, 1e-2 },
    { ShaperBag::Shape_TANH_LIN, -8, 8, 4, 2e-6, 1e-3 },
    { ShaperBag::Shape_BREAK, -8, 8, 4, 2e-6, 1e-3 },
    { ShaperBag::Shape_ASYM_2, -256, 8, 2, 2e-4, 3e-2 },
};

TEST(ShaperBag, EveryTableFollowsItsFormulaAtGridPointsMidpointsEndsAndBeyond)
{
    const ShaperBag& bag = ShaperBag::use();
    for (const TableCase& tc : table_cases)
    {
        SCOPED_TRACE(int(tc.shape));
        const ShaperTable& t = bag.use_table(tc.shape);
        ASSERT_EQ(t.get_min(), tc.val_min);
        ASSERT_EQ(t.get_max(), tc.val_max);
        ASSERT_EQ(t.get_res(), tc.res);
        ASSERT_EQ(t.get_nbr_pieces(), (tc.val_max - tc.val_min) * tc.res);
        double err_grid = 0;
        double err_mid = 0;
        const int n = t.get_nbr_pieces();
        for (int i = 0; i < n; ++i)
        {
            const double xg = tc.val_min + double(i) / tc.res;
            const double xm = xg + 0.5 / tc.res;
            err_grid = std::max(err_grid, std::fabs(double(t.eval(float(xg))) - ShaperBag::eval_formula(tc.shape, xg)));
            err_mid = std::max(err_mid, std::fabs(double(t.eval(float(xm))) - ShaperBag::eval_formula(tc.shape, xm)));
        }
        EXPECT_LE(err_grid, tc.tol_grid);
        EXPECT_LE(err_mid, tc.tol_mid);
        std::printf("shaper %2d: largest error %.3g at grid points, %.3g at midpoints\n", int(tc.shape), err_grid,
                    err_mid);

        // Both ends and beyond: the formula's values at MIN and MAX, as floats.
        const float v_min = float(ShaperBag::eval_formula(tc.shape, tc.val_min));
        const float v_max = float(ShaperBag::eval_formula(tc.shape, tc.val_max));
        EXPECT_EQ(t.get_val_min(), v_min);
        EXPECT_EQ(t.get_val_max(), v_max);
        EXPECT_NEAR(t.eval(float(tc.val_min)), v_min, tc.tol_grid);
        EXPECT_EQ(t.eval(float(tc.val_max)), v_max);
        EXPECT_EQ(t.eval(float(tc.val_max) + 0.25f), v_max);
        EXPECT_EQ(t.eval(float(tc.val_min) - 0.25f), v_min);
        EXPECT_EQ(t.eval(1e5f), v_max);
        EXPECT_EQ(t.eval(-1e5f), v_min);
        // A huge input (gain 8000 on a loud signal) must not overflow the piece index.
        EXPECT_EQ(t.eval(3e9f), v_max);
        EXPECT_EQ(t.eval(-3e9f), v_min);
        EXPECT_EQ(t.eval(std::numeric_limits<float>::infinity()), v_max);
        EXPECT_TRUE(std::isfinite(t.eval(std::numeric_limits<float>::quiet_NaN())));
    }
}

TEST(ShaperBag, WorkedValues)
{
    const ShaperBag& bag = ShaperBag::use();
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_ASINH).eval(-256.0f), std::asinh(-256.0), 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_ASINH).eval(-256.0f), -6.238, 1e-3);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_PUNCHER_B0).eval(20.0f), -1.0, 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_PUNCHER_B0).eval(25.0f), -1.0, 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_PUNCHER_B1).eval(20.0f), 1.0, 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_SMARTE_1).eval(0.43f), -0.48, 0.005);
    EXPECT_NEAR(ShaperBag::eval_formula(ShaperBag::Shape_OVERSHOOT, 8), 1.0005758, 1e-7);
    EXPECT_NEAR(ShaperBag::eval_formula(ShaperBag::Shape_LOPSIDED, 8), 1.0000488, 1e-7);
    EXPECT_NEAR(ShaperBag::eval_formula(ShaperBag::Shape_ASYM_2, 8), 0.9999676, 1e-7);
    // "Asym 2" by its formula: a dip to about -2.6 near x = -9, back to about -1.01 at -256.
    double lowest = 0;
    double x_lowest = 0;
    for (double x = -30; x <= 0; x += 0.01)
    {
        const double y = ShaperBag::eval_formula(ShaperBag::Shape_ASYM_2, x);
        if (y < lowest)
        {
            lowest = y;
            x_lowest = x;
        }
    }
    EXPECT_NEAR(lowest, -2.6, 0.1);
    EXPECT_GT(x_lowest, -11.5);
    EXPECT_LT(x_lowest, -8.0);
    EXPECT_NEAR(ShaperBag::eval_formula(ShaperBag::Shape_ASYM_2, -9), -2.6, 0.1);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_ASYM_2).eval(-256.0f), -1.0095, 1e-3);
    // Each shape's table at the origin.
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_TANH).eval(0.5f), std::tanh(0.5), 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_TANH_LIN).eval(0.3f), 0.3, 1e-6);
    EXPECT_NEAR(bag.use_table(ShaperBag::Shape_BREAK).eval(-0.7f), -0.7, 1e-5);
}

TEST(ShaperBag, TwoThreadsBuildEachTableOnce)
{
    ShaperBag* seen[2] = { nullptr, nullptr };
    std::atomic<bool> go { false };
    std::thread a([&] {
        while (!go.load())
        {
        }
        seen[0] = &ShaperBag::use();
    });
    std::thread b([&] {
        while (!go.load())
        {
        }
        seen[1] = &ShaperBag::use();
    });
    go.store(true);
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(&ShaperBag::use(), seen[0]);
    EXPECT_EQ(ShaperBag::get_nbr_tables_built(), int(ShaperBag::Shape_NBR_ELT));
}

TEST(ShaperBag, BlockEvaluationIsEvalBitForBit)
{
    // process_block runs four samples per SSE register: every lane must take eval's piece and
    // its ends, whatever the block length (a tail of 1..3 samples goes through eval itself).
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ShaperBag& bag = ShaperBag::use();
    for (const TableCase& tc : table_cases)
    {
        SCOPED_TRACE(int(tc.shape));
        const ShaperTable& t = bag.use_table(tc.shape);
        std::vector<float> x = { 0.0f, -0.0f, 1e-40f, -1e-40f, inf, -inf, nan, 1e5f, -1e5f,
                                 float(tc.val_min), float(tc.val_max), float(tc.val_min) - 1, float(tc.val_max) + 1 };
        // A sweep past both ends in steps that fall on grid points, midpoints and between.
        const double span = double(tc.val_max - tc.val_min) + 4;
        for (int k = 0; k <= 4001; ++k)
            x.push_back(float(double(tc.val_min) - 2 + span * double(k) / 4001.0));
        std::vector<float> y(x.size());
        for (size_t len : { x.size(), x.size() - 1, x.size() - 2, x.size() - 3 })
        {
            t.process_block(y.data(), x.data(), int(len));
            for (size_t i = 0; i < len; ++i)
            {
                const float e = t.eval(x[i]);
                ASSERT_EQ(std::memcmp(&y[i], &e, sizeof(float)), 0) << x[i] << " -> " << y[i] << " / " << e;
            }
        }
    }
}

} // namespace shaper_bag_test

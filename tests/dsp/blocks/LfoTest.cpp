#include "dsp/osc/LfoModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vad::dsp::ctrl::lfo::LfoModule;

namespace
{

constexpr double PI2 = 6.283185307179586;

// Ticks n samples in sub-blocks of at most 64.
void run_lfo(LfoModule &lfo, long n)
{
    while (n > 0)
    {
        const int k = int(std::min(n, 64L));
        lfo.tick(k);
        n -= k;
    }
}

double wrapped_dist(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1 - d);
}

} // namespace

TEST(LfoModule, WaveformsAtWorkedPhases)
{
    struct Case
    {
        LfoModule::Type type;
        bool inv;
        bool unipolar;
        double var0;
        double var1;
        double phase;
        double expected;
        double tol;
    };
    const double ex = 1e-12;
    const double approx = 2e-3; // the fast sine stays within this of sin(2 pi q)
    const Case cases[] = {
        {LfoModule::Type_SINE, false, false, 0, 0, 0.0, 0.0, ex},
        {LfoModule::Type_SINE, false, false, 0, 0, 0.25, 1.0, ex},
        {LfoModule::Type_SINE, false, false, 0, 0, 0.75, -1.0, ex},
        // a = 0.375, y = 0.75, y + 0.224008 (y^2 - y)
        {LfoModule::Type_SINE, false, false, 0, 0, 0.125, 0.75 - 0.224008 * 0.1875, 1e-6},
        {LfoModule::Type_SINE, false, false, 0, 0, 0.6, std::sin(PI2 * 0.6), approx},
        {LfoModule::Type_SINE, true, false, 0, 0, 0.25, -1.0, ex},
        {LfoModule::Type_SINE, true, true, 0, 0, 0.25, 0.0, ex},
        {LfoModule::Type_SINE, false, true, 0, 0, 0.0, 0.5, ex},
        {LfoModule::Type_TRI, false, false, 0, 0, 0.0, -1.0, ex},
        {LfoModule::Type_TRI, false, false, 0, 0, 0.25, 0.0, ex},
        {LfoModule::Type_TRI, false, false, 0, 0, 0.5, 1.0, ex},
        {LfoModule::Type_TRI, true, false, 0, 0, 0.0, 1.0, ex},
        {LfoModule::Type_TRI, false, true, 0, 0, 0.0, 0.0, ex},
        {LfoModule::Type_TRI, true, true, 0, 0, 0.0, 1.0, ex},
        {LfoModule::Type_SQUARE, false, false, 0, 0, 0.0, -1.0, ex},
        {LfoModule::Type_SQUARE, false, false, 0, 0, 0.5, 1.0, ex},
        {LfoModule::Type_SQUARE, true, false, 0, 0, 0.0, 1.0, ex},
        {LfoModule::Type_SQUARE, false, true, 0, 0, 0.2, 0.0, ex},
        {LfoModule::Type_SQUARE, true, true, 0, 0, 0.7, 0.0, ex},
        {LfoModule::Type_SAW, false, false, 0, 0, 0.0, -1.0, ex},
        {LfoModule::Type_SAW, false, false, 0, 0, 0.75, 0.5, ex},
        {LfoModule::Type_SAW, true, false, 0, 0, 0.0, 1.0, ex},
        {LfoModule::Type_SAW, false, true, 0, 0, 0.75, 0.75, ex},
        {LfoModule::Type_SAW, true, true, 0, 0, 0.75, 0.25, ex},
        {LfoModule::Type_PARABOLA, false, false, 0, 0, 0.0, -1.0, ex},
        {LfoModule::Type_PARABOLA, false, false, 0, 0, 0.25, 0.5, ex},
        {LfoModule::Type_PARABOLA, false, false, 0, 0, 0.5, 1.0, ex},
        {LfoModule::Type_PARABOLA, true, false, 0, 0, 0.0, 1.0, ex},
        {LfoModule::Type_PARABOLA, false, true, 0, 0, 0.25, 0.75, ex},
        // Break point 0: a rising saw.
        {LfoModule::Type_VARISLOPE, false, false, 0, 0, 0.25, -0.5, ex},
        // Break point 0.5, no jump: triangle from +1 down to -1 at 0.5.
        {LfoModule::Type_VARISLOPE, false, false, 0.5, 0, 0.0, 1.0, ex},
        {LfoModule::Type_VARISLOPE, false, false, 0.5, 0, 0.25, 0.0, ex},
        {LfoModule::Type_VARISLOPE, false, false, 0.5, 0, 0.5, -1.0, ex},
        {LfoModule::Type_VARISLOPE, true, true, 0.5, 0, 0.5, 1.0, ex},
        // Full jump: a pulse, +1 before the break point, -1 after.
        {LfoModule::Type_VARISLOPE, false, false, 0.3, 1, 0.29, 1.0, ex},
        {LfoModule::Type_VARISLOPE, false, false, 0.3, 1, 0.31, -1.0, ex},
        // Two phases: position 2p = 0.5 is still the first step, q = p.
        {LfoModule::Type_N_PHASE, false, false, 0, 0, 0.25, 1.0, ex},
        // Biphase, spacing 0.25: position 1.2 -> second step, q = 0.25 + 0.6.
        {LfoModule::Type_BIPHASE, false, false, 0, 0.25, 0.6, std::sin(PI2 * 0.85), approx},
        // Eight phases (variation 1 = 1): position 8 * 0.3 = 2.4 -> step 2, q = 2/8 + 0.3.
        {LfoModule::Type_N_PHASE, false, false, 0, 1, 0.3, std::sin(PI2 * 0.55), approx},
    };
    for (const Case &c : cases)
    {
        LfoModule lfo;
        lfo.set_type(c.type);
        lfo.set_sign(c.inv);
        lfo.set_polarity(c.unipolar);
        lfo.set_variation(0, c.var0);
        lfo.set_variation(1, c.var1);
        lfo.set_phase(c.phase);
        EXPECT_NEAR(lfo.get_val(), c.expected, c.tol)
            << "type " << c.type << " inv " << c.inv << " uni " << c.unipolar << " phase " << c.phase;
    }
}

TEST(LfoModule, PhaseDistortionMapsTheCycleHalves)
{
    struct Case
    {
        double amount;
        double offset;
        double phase;
        double distorted; // expected phase seen by the saw
    };
    const Case cases[] = {
        {0.5, 0, 0.3, 0.3},
        {0.50004, 0, 0.7, 0.7},       // inside the dead band: unchanged
        {0.25, 0, 0.125, 0.25},       // [0, 0.25) onto [0, 0.5)
        {0.25, 0, 0.625, 0.75},       // [0.25, 1) onto [0.5, 1)
        {0.25, 0.5, 0.625, 0.75},     // measured from the offset 0.5
        {0.0, 0, 0.0, 0.5},           // amount 0: the cycle folds onto its second half
        {0.0, 0, 0.5, 0.75},
        {1.0, 0, 0.5, 0.25},          // amount 1: onto the first half
    };
    for (const Case &c : cases)
    {
        LfoModule lfo;
        lfo.set_type(LfoModule::Type_SAW);
        lfo.set_phase_dist(c.amount);
        lfo.set_phase_dist_offset(c.offset);
        lfo.set_phase(c.phase);
        EXPECT_NEAR(lfo.get_val(), 2 * c.distorted - 1, 1e-12) << c.amount << " " << c.phase;
    }
}

TEST(LfoModule, PhaseAdvancesOnePeriodPerCycleAtEveryRate)
{
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        LfoModule lfo;
        lfo.set_sample_freq(fs);
        lfo.set_period(0.5);
        run_lfo(lfo, std::lround(fs * 0.5 / 4));
        EXPECT_NEAR(lfo.get_phase(), 0.25, 1e-4) << fs;
        EXPECT_NEAR(lfo.get_val(), 1.0, 1e-4) << fs;
        run_lfo(lfo, std::lround(fs * 0.5 * 3 / 4));
        EXPECT_LT(wrapped_dist(lfo.get_phase(), 0.0), 1e-4) << fs;

        const double p = lfo.get_phase();
        const double v = lfo.get_val();
        lfo.tick(0);
        EXPECT_EQ(p, lfo.get_phase());
        EXPECT_EQ(v, lfo.get_val());
    }
}

TEST(LfoModule, SwitchingKindKeepsPhaseAndSettings)
{
    LfoModule lfo;
    lfo.set_period(0.1);
    lfo.set_polarity(true);
    lfo.set_type(LfoModule::Type_SAW);
    run_lfo(lfo, 1323); // 0.3 of a period
    EXPECT_NEAR(lfo.get_phase(), 0.3, 1e-9);
    lfo.set_type(LfoModule::Type_TRI);
    EXPECT_EQ(lfo.get_type(), LfoModule::Type_TRI);
    EXPECT_NEAR(lfo.get_phase(), 0.3, 1e-9);
    EXPECT_NEAR(lfo.get_val(), 1 - 2 * 0.2, 1e-9); // unipolar triangle kept
    run_lfo(lfo, 441);                                // the stored period still applies
    EXPECT_NEAR(lfo.get_phase(), 0.4, 1e-9);
}

TEST(LfoModule, ChaosBelowOneStepNeverMovesThePhase)
{
    LfoModule plain, chaos;
    plain.set_period(0.01);
    chaos.set_period(0.01);
    chaos.set_chaos(0.9 / 256);
    for (int i = 0; i < 500; ++i)
    {
        plain.tick(64);
        chaos.tick(64);
        ASSERT_EQ(plain.get_phase(), chaos.get_phase());
    }
}

TEST(LfoModule, ChaosStartsAfterTwoThirdsOfAPeriodAndRepeatsAfterClear)
{
    for (double amount : {1.0 / 256, 0.5, 1.0})
    {
        LfoModule plain, chaos;
        for (LfoModule *l : {&plain, &chaos})
        {
            l->set_period(0.02); // 882 samples; excursions every 588
        }
        chaos.set_chaos(amount);
        run_lfo(plain, 587);
        run_lfo(chaos, 587);
        EXPECT_EQ(plain.get_phase(), chaos.get_phase());

        std::vector<double> first;
        double max_dev = 0;
        for (int i = 0; i < 2000; ++i)
        {
            plain.tick(16);
            chaos.tick(16);
            first.push_back(chaos.get_phase());
            max_dev = std::max(max_dev, wrapped_dist(plain.get_phase(), chaos.get_phase()));
        }
        EXPECT_GT(max_dev, 0.01) << amount;

        // Same sequence after a clear from the same phase.
        chaos.clear_buffers();
        chaos.set_period(0.02);
        chaos.set_phase(0);
        run_lfo(chaos, 587);
        for (int i = 0; i < 2000; ++i)
        {
            chaos.tick(16);
            ASSERT_NEAR(chaos.get_phase(), first[size_t(i)], 1e-9) << amount << " " << i;
        }
    }
}

TEST(LfoModule, NPhaseWithVariationsZeroStepsOncePerPeriod)
{
    LfoModule lfo;
    lfo.set_type(LfoModule::Type_N_PHASE);
    lfo.set_period(0.1); // 4410 samples
    // Over each period the base phase runs half a cycle and the step adds the other half,
    // so every period plays the same rising half of the sine.
    run_lfo(lfo, 1102);
    const double a = lfo.get_val();
    run_lfo(lfo, 4410);
    const double b = lfo.get_val();
    EXPECT_NEAR(a, std::sin(PI2 * 1102 / 8820.0), 2e-3);
    EXPECT_NEAR(a, b, 1e-9);
    EXPECT_NEAR(lfo.get_phase(), (1102 + 4410) / 8820.0, 1e-9);
}

TEST(LfoModule, NoiseChangesOnlyEveryDecimationStep)
{
    struct Case
    {
        double fs;
        int decim;
    };
    const Case cases[] = {{44100, 64}, {48000, 64}, {88200, 128}, {96000, 128}, {176400, 256}, {192000, 256}};
    for (LfoModule::Type type : {LfoModule::Type_NOISE_FLT1, LfoModule::Type_NOISE_FLT2})
    {
        for (const Case &c : cases)
        {
            LfoModule lfo;
            lfo.set_type(type);
            lfo.set_sample_freq(c.fs);
            lfo.set_period(0.05);
            lfo.clear_buffers();
            double prev = lfo.get_val();
            EXPECT_EQ(prev, 0.0);
            int changes = 0;
            for (int i = 1; i <= 40 * c.decim; ++i)
            {
                lfo.tick(1);
                if (lfo.get_val() != prev)
                {
                    ++changes;
                    EXPECT_EQ(i % c.decim, 0) << c.fs << " sample " << i;
                }
                prev = lfo.get_val();
            }
            EXPECT_GT(changes, 35) << c.fs;
        }
    }
}

TEST(LfoModule, NoiseFirstDrawFollowsTheGeneratorAndFilter)
{
    LfoModule lfo;
    lfo.set_type(LfoModule::Type_NOISE_FLT1);
    lfo.set_period(1);
    lfo.clear_buffers();
    lfo.tick(64);
    // Seed 1: draws 48271 and 48271^2 mod (2^31 - 1) = 182605794.
    const double r = ((182605794.0 - 1) * 2147483646.0 + (48271 - 1)) / 4.6116860098374533e18;
    const double f_sub = 44100.0 / 64;
    const double fc = 1.0; // 1 / period, below 0.4375 f_sub
    // The cosine is the fast sine of 0.25 + fc / f_sub (parabolic approximation); near
    // 0 Hz its small error matters for k, so the test uses the same approximation.
    const double q = 0.25 + fc / f_sub;
    const double a = 0.5 - q;
    const double y = 8 * a - 16 * a * std::fabs(a);
    const double cw = y + 0.224008 * (y * std::fabs(y) - y);
    const double c = 2 - cw;
    const double k = std::sqrt(c * c - 1) + 1 - c;
    const double g = std::sqrt(f_sub / (2 * fc));
    const double expected = (2 * r - 1) * g * k;
    EXPECT_NEAR(lfo.get_val(), expected, std::fabs(expected) * 1e-4);
}

TEST(LfoModule, SampleAndHoldTakesTheValueAtEachHoldPoint)
{
    LfoModule lfo;
    lfo.set_type(LfoModule::Type_SAW);
    lfo.set_snh(0.25); // four holds per period of 44100 samples
    EXPECT_EQ(lfo.get_val(), -1.0);
    std::vector<double> seen{lfo.get_val()};
    for (int i = 0; i < 44100 / 64 + 1; ++i)
    {
        lfo.tick(64);
        if (lfo.get_val() != seen.back())
        {
            seen.push_back(lfo.get_val());
        }
    }
    // The block that crosses a hold point is split there, so the held values are the
    // saw at exactly 0.25, 0.5 and 0.75 (up to rounding of the sample count), then 0 again.
    ASSERT_EQ(seen.size(), 5u);
    const double expected[] = {-1, -0.5, 0, 0.5, -1};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(seen[i], expected[i], 2.0 / 44100) << i;
    }
}

TEST(LfoModule, SmoothingGlidesAndSettles)
{
    LfoModule lfo;
    lfo.set_type(LfoModule::Type_SQUARE);
    lfo.set_smooth(0.1);
    EXPECT_EQ(lfo.get_val(), -1.0);
    run_lfo(lfo, 22050); // the square turns high at phase 0.5
    EXPECT_NEAR(lfo.get_val(), -1.0, 1e-12);
    double prev = lfo.get_val();
    for (int i = 0; i < 17640 / 64; ++i)
    {
        lfo.tick(64);
        EXPECT_GE(lfo.get_val(), prev);
        // No jump: three poles of about 470 samples; a 3-pole step response rises at most
        // 2/e^2 of the step per time constant, 0.074 per 64 samples for a step of 2.
        EXPECT_LT(lfo.get_val() - prev, 0.08);
        prev = lfo.get_val();
    }
    EXPECT_NEAR(lfo.get_val(), 1.0, 1e-6);

    // A kind switch leaves the smoother states alone: the output is unchanged at first.
    const double before = lfo.get_val();
    lfo.set_type(LfoModule::Type_SAW);
    EXPECT_EQ(lfo.get_val(), before);
    // clear_buffers reseeds the smoother from the oscillator.
    lfo.clear_buffers();
    lfo.set_phase(0);
    lfo.clear_buffers();
    EXPECT_NEAR(lfo.get_val(), -1.0, 1e-12);
}

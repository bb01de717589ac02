// Wah: descriptor, the response against the bilinear design at several frequencies and
// selectivities, the sweep's centre frequency, one design per block, latency and bad input.

#include "units/wah1/Wah.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace wah1_test
{

using namespace vad::pi::wah1;
using unit_rig::Rig;
using unit_rig::Signal;
using cplx = std::complex<double>;

TEST(WahDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<WahDesc>("wah1", "Wah-wah", { "eq:filter" });
    unit_rig::check_param_table<Wah>({
        { 0, "Frequency\nFreq", "Hz", 120, 3840, 3, 1, 120 * std::sqrt(32.0), 1000.0, "1000.0" },
        { 1, "Selectivity\nQ", "", 1, 32, 0, 0, 5, 2.5, "2.5" },
    });
}

// The analogue prototype ((h/2) s^2 + e s) / (s^2 + d^2 h s + 1) of the formulas, in double.
cplx prototype(double f, double q, cplx s)
{
    const double h = f / (1000 * q), d = (f - 70) / f, e = 0.0015 * f;
    return (0.5 * h * s * s + e * s) / (s * s + d * d * h * s + 1.0);
}

TEST(Wah, ResponseIsTheBilinearDesignAtSeveralFrequenciesAndSelectivities)
{
    struct Case
    {
        double f0, q, fs;
    };
    for (const Case c : { Case { 300, 1, 44100 }, Case { 678.8, 5, 44100 }, Case { 2000, 20, 48000 },
                          Case { 3840, 32, 96000 }, Case { 150, 8, 44100 } })
    {
        SCOPED_TRACE(testing::Message() << c.f0 << " q " << c.q << " fs " << c.fs);
        Rig<Wah> rig(c.fs);
        rig.set_nat(Param_FREQ, c.f0);
        rig.set_nat(Param_SELECTIVITY, c.q);
        rig.request(true, false);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        for (double ratio : { 0.25, 0.8, 1.0, 1.25, 4.0 })
        {
            const double f = c.f0 * ratio;
            const cplx s(0.0, std::tan(unit_rig::pi * f / c.fs) / std::tan(unit_rig::pi * c.f0 / c.fs));
            const double want = 20 * std::log10(std::abs(prototype(c.f0, c.q, s)));
            // A narrow resonance needs a long settle: 1 / (damping x f0) seconds, several times.
            const size_t settle = size_t(std::min(400000.0, 40.0 * c.fs * 1000.0 * c.q / (c.f0 * c.f0)) + 4096);
            const double got = 20 * std::log10(std::abs(unit_rig::measure_response(proc, f, c.fs, 1e-3, settle)));
            EXPECT_NEAR(got, want, 0.1) << f << " Hz";
        }
    }
}

TEST(Wah, NarrowestSettingKeepsThePrototypesPeakInFloatCoefficients)
{
    // 120 Hz at selectivity 32: damping 6.5e-4, a time constant of 4 s; checked on the designed
    // coefficients rather than by a measurement that would need a minute of settling.
    const WahCoefs c = WahCoefs::design(120.0f, 32.0f, 1.0f / 44100.0f);
    for (double f : { 100.0, 120.0, 140.0 })
    {
        const double w = 2 * unit_rig::pi * f / 44100.0;
        const cplx s(0.0, std::tan(w / 2) / std::tan(unit_rig::pi * 120.0 / 44100.0));
        const double want = 20 * std::log10(std::abs(prototype(120.0, 32.0, s)));
        const double got = 20 * std::log10(std::abs(unit_rig::biquad_response(c.b0, c.b1, c.b2, c.a1, c.a2, w)));
        EXPECT_NEAR(got, want, 0.5) << f;
    }
}

TEST(Wah, SweepPutsThePeakAtTheCentreFrequency)
{
    // Resonance peak of the digital filter found on a fine grid: near f0 for a selective setting.
    for (double f0 : { 200.0, 700.0, 2500.0 })
    {
        Rig<Wah> rig;
        rig.set_nat(Param_FREQ, f0);
        rig.set_nat(Param_SELECTIVITY, 20.0);
        rig.request(true, false);
        rig.run_mono(Signal(64, 0.0f));
        const auto& bq = rig.unit->use_filter(0);
        double best_f = 0, best = 0;
        for (double f = 0.5 * f0; f < 2 * f0; f += f0 * 0.001)
        {
            const double m = std::abs(unit_rig::biquad_response(bq.b0, bq.b1, bq.b2, bq.a1, bq.a2, 2 * unit_rig::pi * f / 44100));
            if (m > best)
                best = m, best_f = f;
        }
        EXPECT_NEAR(best_f / f0, 1.0, 0.01) << f0;
        // The band-pass weight 0.0015 f over the damping d^2 f / (1000 q): the peak gain.
        const double d = (f0 - 70) / f0;
        EXPECT_NEAR(best, 1.5 * 20.0 / (d * d), 0.05 * 1.5 * 20.0 / (d * d)) << f0;
    }
}

TEST(Wah, FrequencyRampRedesignsOncePerBlockUntilItEnds)
{
    Rig<Wah> rig;
    rig.run_mono(Signal(64, 0.0f));
    const int before = rig.unit->get_nbr_designs();
    rig.run_mono(Signal(640, 0.0f));
    EXPECT_EQ(rig.unit->get_nbr_designs(), before);
    rig.set_nat(Param_FREQ, 2000.0);
    // 10 ms at 44.1 kHz: 441 samples, 7 blocks of 64 move the ramp; in the 8th the block-start
    // value still moves (to the target), which notifies once more.
    rig.run_mono(Signal(64 * 12, 0.0f));
    EXPECT_EQ(rig.unit->get_nbr_designs() - before, 8);
}

TEST(Wah, MeasuredLatencyIsZero)
{
    Rig<Wah> rig;
    EXPECT_EQ(rig.latency, 0);
    auto proc = [&](const Signal& x) { return rig.run_mono(x); };
    const double gd = unit_rig::measure_group_delay(proc, 1000.0, 44100.0, 5.0, 1e-3);
    const auto& f = rig.unit->use_filter(0);
    const double own = unit_rig::biquad_group_delay(f.b0, f.b1, f.b2, f.a1, f.a2, 2 * unit_rig::pi * 1000.0 / 44100.0);
    EXPECT_NEAR(gd - own, 0.0, 0.05);
}

TEST(Wah, OneInputTwoOutputsCopiesOutputZero)
{
    Rig<Wah> rig;
    const Signal x = unit_rig::sine(300.0, 44100.0, 64, 0.5);
    float o0[64], o1[64];
    const float* ip[1] = { x.data() };
    float* op[2] = { o0, o1 };
    rig.block(ip, op, 64, 1, 2);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(o1[i], o0[i]);
}

TEST(Wah, BadInputGivesFiniteBoundedOutput)
{
    // The peak gain 0.0015 f / (d^2 f / (1000 q)) is largest at 120 Hz and selectivity 32: 278.
    unit_rig::check_bad_input<Wah>({ {}, { { Param_FREQ, 0.0f }, { Param_SELECTIVITY, 1.0f } },
                                     { { Param_FREQ, 1.0f }, { Param_SELECTIVITY, 1.0f } },
                                     { { Param_FREQ, 1.0f }, { Param_SELECTIVITY, 0.0f } } },
                                   1e5f * 300.0f);
}

} // namespace wah1_test

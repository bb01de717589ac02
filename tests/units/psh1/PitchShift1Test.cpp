// Pitch shifter: descriptor, the ratio law, transposition of sines across +-12 semitones, the
// fixed delay at no shift, the crossfade table, window sweeps at 192 kHz and bad input.

#include "units/psh1/PitchShift1.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace psh1_test
{

using namespace vad::pi::psh1;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(PitchShift1Desc, MatchesTheParameterTable)
{
    unit_rig::check_identity<PitchShift1Desc>("psh1", "Pitch shifter\nPitch sh", { "pitch-shift" });
    unit_rig::check_param_table<PitchShift1>({
        { 0, "Pitch\nPtch\nP", "semitones", -1, 1, 0, 0, 0, 1.0, "+12.00" },
        { 1, "Window duration\nWin duration\nWin dur\nW dur\nWD", "ms", 0.01, 0.32, 0, 0, 0.1, 0.02, "20.0" },
    });
    PitchShift1Desc d;
    const auto& w = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_WINDOW);
    EXPECT_NEAR(w.conv_nrm_to_nat(0.6), 0.08, 1e-9);
    EXPECT_NEAR(w.conv_nat_to_nrm(0.1), 0.6644, 1e-4);
}

TEST(PitchShift1, RatioIsExactAtWholeOctavesAndAboutThreeCentsHighAtTheHalf)
{
    EXPECT_EQ(PitchShift1::ratio_of(0.0f), 1.0f);
    EXPECT_EQ(PitchShift1::ratio_of(1.0f), 2.0f);
    EXPECT_EQ(PitchShift1::ratio_of(-1.0f), 0.5f);
    const double cents = 1200 * std::log2(double(PitchShift1::ratio_of(0.5f))) - 600;
    EXPECT_NEAR(cents, 3.0, 1.0);
    EXPECT_NEAR(1200 * std::log2(double(PitchShift1::ratio_of(-0.5f))) + 600, 3.0, 1.0);
}

// Frequency of the strongest component of y[from..from+len) near `guess`, by a Hann-windowed
// DFT on a 0.25 Hz grid refined by a parabola through the three best points.
double psh1_peak_freq(const Signal& y, size_t from, size_t len, double fs, double guess)
{
    auto mag = [&](double f) {
        std::complex<double> acc = 0.0;
        const std::complex<double> w = std::exp(std::complex<double>(0.0, -2.0 * unit_rig::pi * f / fs));
        std::complex<double> e = 1.0;
        for (size_t i = 0; i < len; ++i)
        {
            const double win = 0.5 - 0.5 * std::cos(2.0 * unit_rig::pi * double(i) / double(len));
            acc += win * double(y[from + i]) * e;
            e *= w;
        }
        return std::abs(acc);
    };
    const double step = 0.25;
    double best_f = guess, best = -1;
    for (double f = guess * 0.985; f <= guess * 1.015; f += step)
    {
        const double m = mag(f);
        if (m > best)
            best = m, best_f = f;
    }
    const double a = mag(best_f - step), c = mag(best_f + step);
    const double den = a - 2 * best + c;
    return den < 0 ? best_f + 0.5 * step * (a - c) / den : best_f;
}

TEST(PitchShift1, SinesAreTransposedByThePartsRatioWithinTwoCents)
{
    // Each new head starts |r - 1| W seconds of signal away from the one it replaces; a tone with a
    // whole number of cycles in that span joins the heads without a phase step, so the output is
    // one clean line at r f and its frequency shows the heads' read speed.
    const double fs = 44100.0, w = 0.1;
    for (double semis : { -12.0, -7.0, -3.0, 1.0, 6.0, 12.0 })
    {
        const double r = double(PitchShift1::ratio_of(float(semis / 12.0)));
        const double unit = 1.0 / (std::fabs(r - 1.0) * w);
        const double f0 = std::max(1.0, std::round(700.0 / unit)) * unit;
        Rig<PitchShift1> rig;
        rig.set_nat(Param_PITCH, semis / 12.0);
        rig.set_nat(Param_WINDOW, w);
        rig.request(true, false);
        const Signal y = rig.run_mono(unit_rig::sine(f0, fs, 44100, 0.5));
        const double want = f0 * r;
        const double got = psh1_peak_freq(y, 11025, 32768, fs, want);
        EXPECT_NEAR(1200 * std::log2(got / want), 0.0, 2.0) << semis << " semitones: " << got << " Hz for " << want;
    }
}

TEST(PitchShift1, NoShiftIsAFixedDelay)
{
    for (double semis : { 0.0, 0.01 }) // 1 cent: within the no-shift band of about 1.7 cents
    {
        Rig<PitchShift1> rig;
        rig.set_nat(Param_PITCH, semis / 12.0);
        rig.request(true, false);
        const double fs = 44100.0, f = 300.0;
        const Signal y = rig.run_mono(unit_rig::sine(f, fs, 8192, 0.5));
        // The lowest target delay, or 2 W (r - 1) when that is longer.
        const double r = double(PitchShift1::ratio_of(float(semis / 12.0)));
        const double d = std::max(4.0 + 0.000001 * fs, (r - 1.0) * 2.0 * 0.1 * fs);
        // After the first window's crossfade from the reset's delay to the requested one.
        double err = 0;
        for (size_t i = 4480; i < y.size(); ++i)
            err = std::max(err, std::fabs(double(y[i]) - 0.5 * std::sin(2 * unit_rig::pi * f * (double(i) - d) / fs)));
        EXPECT_LT(err, 1e-4) << semis;
        EXPECT_FALSE(rig.unit->use_reader(0).is_fading());
    }
}

TEST(PitchShift1, CrossfadeTableIsASmoothstepOverTheWindow)
{
    Rig<PitchShift1> rig(48000.0);
    rig.set_nat(Param_WINDOW, 0.02);
    rig.run_mono(Signal(64, 0.0f));
    const int x = rig.unit->get_fade_len();
    EXPECT_EQ(x, 960);
    const auto& t = rig.unit->use_fade_table();
    ASSERT_GE(int(t.size()), x + 3);
    for (int j : { 0, 240, 480, 720, 959 })
    {
        const double u = double(j) / x;
        EXPECT_NEAR(t[size_t(j)], u * u * (3 - 2 * u), 1e-6) << j;
    }
}

TEST(PitchShift1, UpwardShiftAsksForTwiceTheWindowTimesTheExcessRatio)
{
    Rig<PitchShift1> rig;
    rig.set_nat(Param_PITCH, 1.0);
    rig.set_nat(Param_WINDOW, 0.32);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_NEAR(rig.unit->get_target_delay(), 0.64, 1e-6);
    rig.set_nat(Param_PITCH, -1.0);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_NEAR(rig.unit->get_target_delay(), 4.0 / 44100.0 + 1e-6, 1e-7);
}

TEST(PitchShift1, WindowSweptEveryBlockAt192kHzStaysBounded)
{
    Rig<PitchShift1> rig(192000.0);
    const Signal x = unit_rig::noise(192000 / 2, 0.5);
    rig.set_nrm(Param_PITCH, 1.0f);
    float peak = 0;
    Signal out0(64), out1(64);
    for (size_t pos = 0; pos + 64 <= x.size(); pos += 64)
    {
        const size_t b = pos / 64;
        rig.set_nrm(Param_WINDOW, float((b * 37) % 101) / 100.0f);
        if (b % 500 == 250)
            rig.set_nrm(Param_PITCH, (b / 500) % 2 ? 0.0f : 1.0f);
        const float* ip[2] = { x.data() + pos, x.data() + pos };
        float* op[2] = { out0.data(), out1.data() };
        rig.block(ip, op, 64);
        peak = std::max(peak, std::max(unit_rig::peak(out0), unit_rig::peak(out1)));
    }
    EXPECT_LE(peak, 0.5f * 1.2f);
}

TEST(PitchShift1, BadInputGivesFiniteBoundedOutput)
{
    // Two heads of a Hermite-interpolated line: the kernel overshoots by at most 1.25.
    unit_rig::check_bad_input<PitchShift1>({ {}, { { Param_PITCH, 1.0f }, { Param_WINDOW, 1.0f } },
                                             { { Param_PITCH, 0.0f }, { Param_WINDOW, 0.0f } },
                                             { { Param_PITCH, NAN }, { Param_WINDOW, 2.0f } } },
                                           1e5f * 1.3f);
}

} // namespace psh1_test

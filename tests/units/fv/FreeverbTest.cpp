// Freeverb: descriptor, each comb's first arrival at its tuning length times the rate factor,
// decay time against the comb formula, freeze and its way back, width, the low/high-cut design,
// the one-output path and bad input.

#include "units/fv/Freeverb.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <numeric>

namespace fv_test
{

using namespace vad::pi::fv;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(FreeverbDesc, MatchesTheParameterTable)
{
    FreeverbDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "freeverb");
    EXPECT_EQ(info.name, "Freeverb");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "reverb", "spatial" }));
    EXPECT_EQ(info.chn_mode, 2);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io(ni, no, ns);
    EXPECT_EQ(ni, 1);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(ns, 0);
    // Levels are linear gains although their unit is dB: 2.0 has to display as "+6.0".
    unit_rig::check_param_table<Freeverb>({
        { 0, "Reflectivity\nReflect\nRf", "%", 0, 0.995, 0, 0, 0.75, 0.5, "50.0" },
        { 1, "Damping\nDamp\nD", "%", 0, 0.995, 0, 0, 0.5, 0.25, "25.0" },
        { 2, "Level Wet\nLvl Wet\nWet\nWL", "dB", 0, 4, 0, 0, 0.5, 2.0, "+6.0" },
        { 3, "Level Dry\nLvl Dry\nDry\nDL", "dB", 0, 1, 0, 0, 0.75, 0.5, "-6.0" },
        { 4, "Width\nW", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 5, "Mode\nM", "", 0, 1, 0, 0, 0, 1, "Freeze" },
        { 6, "Low Cut\nLow C\nLC", "Hz", 20, 4000, 3, 0, 20, 1000, "1000" },
        { 7, "High Cut\nHigh C\nHC", "Hz", 500, 20000, 3, 0, 20000, 4000, "4000" },
    });
}

TEST(Freeverb, DefaultGainsAndFilterOff)
{
    Rig<Freeverb> rig;
    rig.run_mono(Signal(64, 0.0f));
    // At the default width of 0.5 the total wet gain of 0.75 splits into 0.75 * (1 + 0.5) / 2 =
    // 0.5625 for the own side and 0.75 * (1 - 0.5) / 2 = 0.1875 for the other one.
    EXPECT_FLOAT_EQ(rig.unit->get_gain_wet_1(), 0.5625f);
    EXPECT_FLOAT_EQ(rig.unit->get_gain_wet_2(), 0.1875f);
    EXPECT_FLOAT_EQ(rig.unit->get_gain_dry(), 0.75f);
    EXPECT_FALSE(rig.unit->is_hilo_on());
    // The defaults sit at the ends of the ranges, 20 Hz and 20 kHz, where the filter is skipped.
    // Moving the low cut by 1 Hz must switch it on.
    rig.set_nat(Param_LOW_CUT, 21.0);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_TRUE(rig.unit->is_hilo_on());
}

TEST(Freeverb, RateFactorOfTheLengths)
{
    EXPECT_EQ(Freeverb::compute_len_mul(44100), 1);
    EXPECT_EQ(Freeverb::compute_len_mul(48000), 1);
    // The factor has a floor of 1, without which the delay lengths would shrink to nothing at low
    // rates. Above that, 96000 / 44100 = 2.18 gives 2 and 192000 / 44100 = 4.35 gives 4.
    EXPECT_EQ(Freeverb::compute_len_mul(2000), 1);
    EXPECT_EQ(Freeverb::compute_len_mul(88200), 2);
    EXPECT_EQ(Freeverb::compute_len_mul(96000), 2);
    EXPECT_EQ(Freeverb::compute_len_mul(192000), 4);
}

// Before any comb's second pass (2 x the shortest length) each comb has sent the impulse once, at
// m x its length with the comb input gain 0.03; the four all-passes (y = d - x, ring x + 0.5 d)
// then spread it. The reference runs that model in double and must match sample by sample.
std::vector<double> freeverb_early_reference(int m, int extra, size_t n, double gain)
{
    std::vector<double> x(n, 0.0);
    // The combs are modelled as single impulses without feedback, which holds only for n up to
    // twice the shortest scaled length. extra lengthens the combs but not the all-passes, so both
    // channels share the same all-pass lengths.
    for (int len : Freeverb::comb_len_arr)
        if (size_t(m * (len + extra)) < n)
            x[size_t(m * (len + extra))] += 0.03 * gain;
    for (int len : Freeverb::apf_len_arr)
    {
        const size_t d = size_t(m * len);
        std::vector<double> ring(n, 0.0), y(n, 0.0);
        for (size_t i = 0; i < n; ++i)
        {
            // Until the ring has filled, the delayed value is zero and the first output is -x.
            // Four all-passes in a row turn the sign back, which lets the direct path of a comb
            // arrive as a positive 0.03 * gain.
            const double del = i >= d ? ring[i - d] : 0.0;
            y[i] = del - x[i];
            ring[i] = x[i] + 0.5 * del;
        }
        x = y;
    }
    return x;
}

TEST(Freeverb, EachCombArrivesFirstAtItsTuningLengthTimesTheRateFactor)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(fs);
        Rig<Freeverb> rig(fs);
        // A muted dry path keeps the input impulse out of the output, and width 1 keeps each
        // channel free of the other one's combs. Otherwise the exact zeros before the first
        // arrival couldn't hold.
        rig.set_nat(Param_LVL_DRY, 0.0);
        rig.set_nat(Param_WIDTH, 1.0);
        const int m = Freeverb::compute_len_mul(fs);
        // At 44.1 kHz this is 2232 samples. The longest comb, 1617 plus the spread, has arrived by
        // then, while the second pass of the shortest would land on the first sample after the
        // end.
        const size_t n = size_t(2 * 1116 * m);
        Signal x(n, 0.0f);
        x[0] = 1.0f;
        const auto y = rig.run(x, x);
        for (int c = 0; c < 2; ++c)
        {
            const int extra = c == 1 ? Freeverb::stereo_spread : 0;
            const auto want = freeverb_early_reference(m, extra, n, 0.75);
            for (size_t i = 0; i < size_t(m * (1116 + extra)); ++i)
                ASSERT_EQ(y[size_t(c)][i], 0.0f) << "channel " << c << " sample " << i;
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(y[size_t(c)][i], want[i], 1e-6) << "channel " << c << " sample " << i;
            // The direct path of each comb: 0.03 x wet gain at m x its length, where no
            // all-pass echo of another comb lands.
            EXPECT_NEAR(y[size_t(c)][size_t(m * (1116 + extra))], 0.03 * 0.75, 1e-7);
        }
    }
}

// Decay time of the impulse response by backward integration (T20 x 3).
double freeverb_rt60(double refl, double fs)
{
    Rig<Freeverb> rig(fs);
    rig.set_nat(Param_LVL_DRY, 0.0);
    rig.set_nat(Param_REFLECTIVITY, refl);
    rig.set_nat(Param_DAMPING, 0.0);
    rig.set_nat(Param_WIDTH, 1.0);
    Signal x(size_t(fs * 1.6), 0.0f);
    x[0] = 1.0f;
    const Signal y = rig.run_mono(x);
    // e[i] is the energy from sample i to the end. The extra last element holds the zero the
    // backward sum starts from.
    std::vector<double> e(y.size() + 1, 0.0);
    for (size_t i = y.size(); i-- > 0;)
        e[i] = e[i + 1] + double(y[i]) * double(y[i]);
    double t5 = -1, t25 = -1;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double db = 10 * std::log10(e[i] / e[0] + 1e-300);
        if (t5 < 0 && db <= -5)
            t5 = double(i);
        if (t25 < 0 && db <= -25)
        {
            t25 = double(i);
            break;
        }
    }
    // Two crossings 20 dB apart are scaled up to 60 dB: 2205 and 11025 samples give 3 * 8820 /
    // 44100 = 0.6 s. If -25 dB is never reached, the huge result fails the caller's upper bound.
    return t25 > 0 ? 3.0 * (t25 - t5) / fs : 1e9;
}

TEST(Freeverb, DecayTimeLiesBetweenTheShortestAndLongestCombsAndRisesWithReflectivity)
{
    const double fs = 44100.0;
    double last = 0.0;
    for (double g : { 0.5, 0.7, 0.8 })
    {
        const double rt = freeverb_rt60(g, fs);
        // Each pass through a comb multiplies by g, so 60 dB takes -3 / log10(g) passes. For g =
        // 0.5 that is 9.97 passes, or 0.252 s with the shortest comb and 0.371 s with the longest
        // one of the right channel.
        const double lo = -3.0 * 1116 / (fs * std::log10(g));
        const double hi = -3.0 * (1617 + 23) / (fs * std::log10(g));
        EXPECT_GT(rt, lo * 0.95) << g;
        EXPECT_LT(rt, hi * 1.05) << g;
        EXPECT_GT(rt, last) << g;
        last = rt;
    }
}

double freeverb_rms(const Signal& x, size_t from, size_t to)
{
    double acc = 0.0;
    for (size_t i = from; i < to; ++i)
        acc += double(x[i]) * double(x[i]);
    return std::sqrt(acc / double(to - from));
}

TEST(Freeverb, FreezeHoldsTheLevelWithSilentInputAndNormalThenDecays)
{
    const double fs = 44100.0;
    // Both instances get the same history, so later differences can come only from the input they
    // receive while frozen.
    Rig<Freeverb> a(fs), b(fs);
    const Signal noise = unit_rig::noise(8192, 0.5);
    a.run_mono(noise);
    b.run_mono(noise);
    a.set_nat(Param_MODE, 1.0);
    b.set_nat(Param_MODE, 1.0);
    const size_t n = size_t(fs * 0.8);
    const Signal silent(n, 0.0f);
    const Signal tone = unit_rig::sine(500.0, fs, n, 0.5);
    const Signal ya = a.run_mono(silent);
    const Signal yb = b.run_mono(tone);
    // The frozen reverb holds its level.
    const double r1 = freeverb_rms(ya, 4096, 4096 + 8192);
    // The window centres lie about 0.52 s apart. At the default reflectivity of 0.75 an unfrozen
    // tail would lose roughly 35 dB or more in that time, against the 1 dB allowed here.
    const double r2 = freeverb_rms(ya, n - 8192, n);
    EXPECT_GT(r1, 0.01);
    EXPECT_NEAR(20 * std::log10(r2 / r1), 0.0, 1.0);
    // The input reaches only the dry path: the difference is the tone at the dry gain.
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(yb[i] - ya[i], 0.75f * tone[i], 1e-5f) << i;
    // Back to "Normal", the content decays with the reflectivity.
    a.set_nat(Param_MODE, 0.0);
    const Signal yd = a.run_mono(Signal(size_t(fs * 1.5), 0.0f));
    const double r3 = freeverb_rms(yd, yd.size() - 8192, yd.size());
    EXPECT_LT(20 * std::log10(r3 / r2), -40.0);
}

TEST(Freeverb, WidthOneKeepsTheSidesApartAndWidthZeroCrossesEqually)
{
    const Signal x = unit_rig::noise(4096, 0.5);
    const Signal zero(x.size(), 0.0f);
    {
        Rig<Freeverb> rig;
        rig.set_nat(Param_WIDTH, 1.0);
        const auto y = rig.run(x, zero);
        // The right input is silent and the cross gain is zero at width 1, so the result must be
        // exactly zero and not merely small.
        EXPECT_EQ(unit_rig::peak(y[1]), 0.0f);
        EXPECT_GT(unit_rig::peak(y[0]), 0.1f);
    }
    {
        Rig<Freeverb> rig;
        rig.set_nat(Param_WIDTH, 0.0);
        // The dry part is muted because the signal enters on the left only and would make the
        // outputs differ.
        rig.set_nat(Param_LVL_DRY, 0.0);
        const auto y = rig.run(x, zero);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_FLOAT_EQ(y[0][i], y[1][i]) << i;
        EXPECT_GT(unit_rig::peak(y[1]), 0.01f);
    }
}

// The filter is s r / ((s + 1)(s + r)) prewarped at the low cut: -3 dB of each first-order part
// at the low and high cut, unity-ish in the middle.
TEST(Freeverb, LowAndHighCutDesignMatchesTheAnaloguePrototype)
{
    struct Case
    {
        double lc, hc, fs;
    };
    for (const Case c : { Case { 100, 5000, 44100 }, Case { 21, 20000, 48000 }, Case { 1000, 2000, 96000 } })
    {
        SCOPED_TRACE(testing::Message() << c.lc << ".." << c.hc << " @" << c.fs);
        Rig<Freeverb> rig(c.fs);
        rig.set_nat(Param_LOW_CUT, c.lc);
        rig.set_nat(Param_HIGH_CUT, c.hc);
        rig.run_mono(Signal(64, 0.0f));
        ASSERT_TRUE(rig.unit->is_hilo_on());
        const auto& f = rig.unit->use_hilo(0);
        const double r = std::tan(unit_rig::pi * c.hc / c.fs) / std::tan(unit_rig::pi * c.lc / c.fs);
        // The last probe is capped below half the rate: for a high cut of 20 kHz at 48 kHz, 30 kHz
        // is replaced by 21.6 kHz.
        for (double hz : { c.lc * 0.5, c.lc, std::sqrt(c.lc * c.hc), c.hc, std::min(c.hc * 1.5, c.fs * 0.45) })
        {
            const double w = 2 * unit_rig::pi * hz / c.fs;
            const std::complex<double> s(0.0, std::tan(w / 2) / std::tan(unit_rig::pi * c.lc / c.fs));
            // With the cuts close together the middle isn't flat: 1000 and 2000 Hz give r = 2, and
            // the peak at the geometric mean is r / (1 + r) = 0.67, or -3.5 dB. Comparing with the
            // formula covers this, where a fixed 0 dB would not.
            const double want = std::abs(s * r / ((s + 1.0) * (s + r)));
            const double got = std::abs(unit_rig::biquad_response(f.b0, f.b1, f.b2, f.a1, f.a2, w));
            EXPECT_NEAR(20 * std::log10(got), 20 * std::log10(want), 0.05) << hz;
        }
    }
}

TEST(Freeverb, OneOutputGetsChannelZeroWithTheDirectGain)
{
    const Signal x = unit_rig::noise(4096, 0.5);
    Rig<Freeverb> mono, stereo;
    // Width 1 is needed for the comparison. It removes the other side's share from the stereo run,
    // so its left output holds channel 0 alone.
    mono.set_nat(Param_WIDTH, 1.0);
    stereo.set_nat(Param_WIDTH, 1.0);
    const auto ys = stereo.run(x, x);
    Signal ym(x.size(), 0.0f);
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const float* in[1] = { x.data() + pos };
        float* out[1] = { ym.data() + pos };
        mono.block(in, out, 64, 1, 1);
    }
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(ym[i], ys[0][i]) << i;
}

TEST(Freeverb, EachOutputReadsItsOwnInputAndInPlaceGivesTheSameResult)
{
    const Signal l = unit_rig::noise(2048, 0.5, 3);
    const Signal r = unit_rig::noise(2048, 0.5, 4);
    Rig<Freeverb> a, b;
    const auto y = a.run(l, r);
    Signal bl = l, br = r;
    for (size_t pos = 0; pos < l.size(); pos += 64)
    {
        const float* in[2] = { bl.data() + pos, br.data() + pos };
        float* out[2] = { bl.data() + pos, br.data() + pos };
        b.block(in, out, 64);
    }
    // Exact equality means that input samples must be read before the output overwrites them in
    // the same buffer.
    EXPECT_EQ(bl, y[0]);
    EXPECT_EQ(br, y[1]);
    // The right dry part comes from the right input.
    EXPECT_NEAR(y[1][0], 0.75f * r[0], 1e-7f);
}

// The second set drives the loops hardest, with the top reflectivity and no damping. The third
// holds values outside the ranges, such as a reflectivity of 2 and a width of -1.
TEST(Freeverb, BadInputGivesFiniteBoundedOutput)
{
    unit_rig::check_bad_input<Freeverb>({ {},
                                          { { Param_REFLECTIVITY, 1.0f }, { Param_DAMPING, 0.0f }, { Param_LVL_WET, 1.0f } },
                                          { { Param_REFLECTIVITY, 2.0f }, { Param_WIDTH, -1.0f }, { Param_MODE, 7.0f },
                                            { Param_LOW_CUT, 1.0f }, { Param_HIGH_CUT, 0.0f } } },
                                        1e8f);
}

} // namespace fv_test

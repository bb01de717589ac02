// Distortion tone stage: descriptor, the measured response against the analogue prototype
// through the bilinear transform, the prototype's ends, channel rule, latency and bad input.

#include "units/dtone1/DistTone.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace dtone1_test
{

using namespace vad::pi::dtone1;
using unit_rig::Rig;
using unit_rig::Signal;
using cplx = std::complex<double>;

TEST(DistToneDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<DistToneDesc>("dtone1", "Distortion Tone Stage\nDistortion Tone\nDist Tone", { "eq:tilt" });
    // As in the delay's table, a row ends with a natural value and its text. Tone and mid boost
    // are stored as fractions, so -0.5 shows as "-50.0".
    unit_rig::check_param_table<DistTone>({
        { 0, "Tone", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 1, "Mid Boost\nMid", "%", -1, 1, 0, 0, 0, -0.5, "-50.0" },
        { 2, "Mid Frequency\nMid Freq\nMidF", "Hz", 300, 1200, 3, 0, 530, 600.0, "600" },
    });
}

// The prototype as its formulas give it, in double.
cplx prototype(double t, double m, cplx s)
{
    // b runs from 0 to 1 with the tone, bending above a straight line: t = 0.5 gives 1.24 * 0.5 =
    // 0.62. On the next line c runs from -0.2 to 1 with the mid boost.
    const double b = (1.48 - 0.48 * t) * t;
    const double c = 0.6 * m + 0.4;
    const double p0 = 40000 * (1 - b) + 13600, p1 = 1026.08 * (1 - b) + 4598.7041 * (2 * c + 1), p2 = 1143.0157 * b;
    // A larger c raises p1 and lowers q1, so both changes lift the middle of the band. The DC gain
    // p0 / q0 and the top gain p2 / q2 do not depend on it.
    const double q0 = 33600, q1 = 12645.5459 * (1 - 0.5 * c), q2 = 819.2734375;
    return (p0 + p1 * s + p2 * s * s) / (q0 + q1 * s + q2 * s * s);
}

TEST(DistTone, ResponseIsThePrototypeThroughTheBilinearTransformAtTheMidFrequency)
{
    struct Case
    {
        double tone, mid, fmid, fs;
    };
    // The cases reach both ends of tone, mid boost and mid frequency, and include a rate of 8000
    // Hz where the frequency warp is strong.
    const Case cases[] = { { 0.5, 0.0, 530, 44100 }, { 0.0, 1.0, 300, 44100 }, { 1.0, -1.0, 1200, 48000 },
                           { 0.3, 0.6, 800, 96000 }, { 0.8, -0.4, 400, 8000 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tone << " " << c.mid << " " << c.fmid << " " << c.fs);
        Rig<DistTone> rig(c.fs);
        rig.set_nat(Param_TONE, c.tone);
        rig.set_nat(Param_MID_BOOST, c.mid);
        rig.set_nat(Param_MID_FREQ, c.fmid);
        rig.request(true, false);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        for (double f : { 50.0, 200.0, c.fmid, 2000.0, 3500.0 })
        {
            // Stays clear of half the rate, where the tangent below grows without bound. At 8000
            // Hz the limit is 3600 Hz, so the 3500 Hz point is still measured.
            if (f > 0.45 * c.fs)
                continue;
            // s = j tan(pi f / fs) / tan(pi fmid / fs): the bilinear map warped at fmid.
            const cplx s(0.0, std::tan(unit_rig::pi * f / c.fs) / std::tan(unit_rig::pi * c.fmid / c.fs));
            const double want = 20 * std::log10(std::abs(prototype(c.tone, c.mid, s)));
            const double got = 20 * std::log10(std::abs(unit_rig::measure_response(proc, f, c.fs, 0.1)));
            EXPECT_NEAR(got, want, 0.05) << f << " Hz";
        }
    }
}

TEST(DistTone, PrototypeTiltsFromBassToTreble)
{
    // DC gain P0 / 33600 and high-frequency gain P2 / 819.27 at both ends of Tone.
    const DistTonePrototype lo = DistTonePrototype::make(0.0f, 0.0f);
    const DistTonePrototype hi = DistTonePrototype::make(1.0f, 0.0f);
    // At tone 0 the DC gain is 53600 / 33600 = 1.595, and at tone 1 it is 13600 / 33600 = 0.405.
    // The treble goes the other way, from 0 to 1143.02 / 819.27 = 1.395.
    EXPECT_NEAR(lo.p0 / lo.q0, 1.595, 0.001);
    EXPECT_NEAR(hi.p0 / hi.q0, 0.405, 0.001);
    EXPECT_NEAR(lo.p2 / lo.q2, 0.0, 1e-9);
    EXPECT_NEAR(hi.p2 / hi.q2, 1.395, 0.001);
}

TEST(DistTone, MidFrequencyChangeAloneRedesignsFromTheStoredPrototype)
{
    Rig<DistTone> rig;
    rig.set_nat(Param_TONE, 0.2);
    rig.request(true, false);
    rig.run_mono(Signal(64, 0.0f));
    // A copy is needed: a reference would follow the unit through the next run, and the
    // comparisons below would compare the object with itself.
    const DistTonePrototype before = rig.unit->use_prototype();
    const float b0 = rig.unit->use_filter(0).b0;
    rig.set_nat(Param_MID_FREQ, 1000.0);
    rig.request(true, false);
    rig.run_mono(Signal(64, 0.0f));
    const DistTonePrototype& after = rig.unit->use_prototype();
    EXPECT_EQ(after.p0, before.p0);
    EXPECT_EQ(after.p1, before.p1);
    EXPECT_EQ(after.q1, before.q1);
    // The same prototype placed at a new mid frequency must give new coefficients, and both
    // channels' filters must receive them.
    EXPECT_NE(rig.unit->use_filter(0).b0, b0);
    EXPECT_EQ(rig.unit->use_filter(1).b0, rig.unit->use_filter(0).b0);
}

TEST(DistTone, OneInputTwoOutputsLeavesOutputOneUntouched)
{
    Rig<DistTone> rig;
    const Signal x = unit_rig::sine(300.0, 44100.0, 64, 0.5);
    float o0[64], o1[64];
    // 99 marks samples that were not written. Callers with one input and two outputs must not
    // expect the second buffer to be filled.
    std::fill(o1, o1 + 64, 99.0f);
    const float* ip[1] = { x.data() };
    float* op[2] = { o0, o1 };
    rig.block(ip, op, 64, 1, 2);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(o1[i], 99.0f);
    EXPECT_NE(o0[10], 0.0f);
}

TEST(DistTone, ZeroSampleBlockOnlyAppliesItsEvents)
{
    Rig<DistTone> rig;
    rig.run_mono(Signal(64, 0.1f));
    const float b0 = rig.unit->use_filter(0).b0;
    rig.set_nat(Param_TONE, 1.0);
    // With no samples to process, the null buffers must not be touched.
    rig.block(nullptr, nullptr, 0);
    // The filter keeps its old design while the parameter already reads 1.0, so the value is
    // stored at once and the redesign is left for later.
    EXPECT_EQ(rig.unit->use_filter(0).b0, b0);
    EXPECT_EQ(rig.unit->get_param_val(vad::piapi::ParamCateg_GLOBAL, Param_TONE, 0), 1.0);
}

TEST(DistTone, MeasuredLatencyIsZero)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        Rig<DistTone> rig(fs);
        EXPECT_EQ(rig.latency, 0);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        const double gd = unit_rig::measure_group_delay(proc, 1000.0, fs, 20.0, 0.1);
        const auto& f = rig.unit->use_filter(0);
        // A filter delays the signal through its own phase response even without added latency.
        // That share is computed from the coefficients in use and subtracted, so what remains is
        // the latency proper.
        const double own = unit_rig::biquad_group_delay(f.b0, f.b1, f.b2, f.a1, f.a2, 2 * unit_rig::pi * 1000.0 / fs);
        EXPECT_NEAR(gd - own, 0.0, 0.01) << fs;
    }
}

// Besides the defaults, two opposite corners are tried: tone at 0 with the other two at their top,
// and tone at 1 with the other two at their bottom.
TEST(DistTone, BadInputGivesFiniteBoundedOutput)
{
    // The largest gain of the prototype family is below 2: 1e5 in gives at most a few 1e5 out.
    unit_rig::check_bad_input<DistTone>({ {},
                                          { { Param_TONE, 0.0f }, { Param_MID_BOOST, 1.0f }, { Param_MID_FREQ, 1.0f } },
                                          { { Param_TONE, 1.0f }, { Param_MID_BOOST, 0.0f }, { Param_MID_FREQ, 0.0f } } },
                                        4e5f);
}

} // namespace dtone1_test

// Tremolo: descriptor, waveform and gain laws, the envelope's rate and depth on a constant input,
// exact unity at saturation 0, the per-block gain ramp, the amount ramp, channel routing and bad
// input.

#include "units/trem1/Tremolo.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace trem1_test
{

using namespace vad::pi::trem1;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(TremoloDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<TremoloDesc>("tremolo1", "Tremolo", { "modulation" });
    unit_rig::check_param_table<Tremolo>({
        { 0, "Speed\nSpd", "Hz", 0.5, 50, 2, 0, 4.0 + 6.0 * 0.4, 6.4, "6.400" },
        { 1, "Amount\nAmt", "%", 0, 10, 0, 0, 0.25 * std::pow(6.0, 0.06 / 0.5), 0.31, "31.0" },
        { 2, "Waveform\nWF", "", 0, 4, 0, 0, 0, 3, "Saw Up" },
        { 3, "Gain Staturation\nGain Sat\nGSat", "%", 0, 1, 0, 0, 0.75, 0.75, "75.0" },
        { 4, "Bias", "%", -1, 1, 0, 0, 0, -0.25, "-25.0" },
    });
}

TEST(TremoloDesc, PiecewiseMapsPassTheirCorners)
{
    TremoloDesc d;
    const auto& speed = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_SPEED);
    const auto& amount = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_AMOUNT);
    struct Case
    {
        double nrm, speed_hz, amount;
    };
    for (const Case c : { Case { 0, 0.5, 0 }, Case { 0.125, std::sqrt(2.0), 0.125 }, Case { 0.25, 4, 0.25 },
                          Case { 0.5, 7, std::sqrt(0.25 * 1.5) }, Case { 0.75, 10, 1.5 },
                          Case { 0.875, std::sqrt(500.0), std::sqrt(15.0) }, Case { 1, 50, 10 } })
    {
        EXPECT_NEAR(speed.conv_nrm_to_nat(c.nrm), c.speed_hz, 1e-9 * c.speed_hz + 1e-12) << c.nrm;
        EXPECT_NEAR(amount.conv_nrm_to_nat(c.nrm), c.amount, 1e-9 * c.amount + 1e-12) << c.nrm;
    }
}

TEST(Tremolo, WaveformsFollowTheirShapes)
{
    for (int i = -500; i < 500; ++i)
    {
        const float x = float(i) / 1000.0f;
        EXPECT_NEAR(Tremolo::waveform_value(Waveform_SINE, x), std::sin(2 * unit_rig::pi * x), 0.0011) << x;
        EXPECT_EQ(Tremolo::waveform_value(Waveform_SQUARE, x), x >= 0 ? 1.0f : -1.0f);
        EXPECT_NEAR(Tremolo::waveform_value(Waveform_SAW_UP, x), 2 * x, 1e-6);
        EXPECT_NEAR(Tremolo::waveform_value(Waveform_SAW_DOWN, x), -2 * x, 1e-6);
        // The triangle: 1 at 0.25, -1 at -0.25, straight between.
        const double tri = (x >= -0.25 && x <= 0.25) ? 4 * x : (x > 0.25 ? 2 - 4 * x : -2 - 4 * x);
        EXPECT_NEAR(Tremolo::waveform_value(Waveform_TRIANGLE, x), tri, 1e-5) << x;
    }
}

TEST(Tremolo, GainCurveBendsTowardTheCeilingOfItsSaturation)
{
    // Small saturation: the gain is x itself.
    EXPECT_NEAR(Tremolo::gain_of(0.5f, 1.0f, 0.0f, 0.0f), 1.5f, 1e-3);
    // Amount 0: (1 - (1 - S/2)^2) / S; 0.8125 at the default 0.75.
    EXPECT_NEAR(Tremolo::gain_of(1.0f, 0.0f, 0.0f, 0.75f), 0.8125f, 1e-6);
    EXPECT_NEAR(Tremolo::gain_of(-1.0f, 0.0f, 0.0f, 0.75f), 0.8125f, 1e-6);
    // Ceiling 1 / S from x >= 2 / S on, and a monotone curve below.
    EXPECT_NEAR(Tremolo::gain_of(1.0f, 3.0f, 0.0f, 0.5f), 2.0f, 1e-6);
    float last = -1;
    for (int i = 0; i <= 100; ++i)
    {
        const float g = Tremolo::gain_of(-1.0f + 0.02f * float(i), 1.0f, 0.0f, 0.75f);
        EXPECT_GE(g, last);
        last = g;
    }
}

// Gain sequence of a constant input of 1: one value per sample.
Signal trem1_envelope(Rig<Tremolo>& rig, size_t n, int blk = 64)
{
    return rig.run_mono(Signal(n, 1.0f), blk);
}

TEST(Tremolo, EnvelopeRateAndDepthFollowSpeedAmountAndBias)
{
    struct Case
    {
        double hz, amount, bias, sat;
    };
    for (const Case c : { Case { 2.0, 0.5, 0.0, 0.0 }, Case { 6.4, 0.31, 0.0, 0.0 }, Case { 10.0, 0.8, 0.2, 0.0 },
                          Case { 1.0, 0.3, -0.5, 0.0 } })
    {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz amount " << c.amount << " bias " << c.bias);
        Rig<Tremolo> rig;
        rig.set_nat(Param_SPEED, c.hz);
        rig.set_nat(Param_AMOUNT, c.amount);
        rig.set_nat(Param_BIAS, c.bias);
        rig.set_nat(Param_GAIN_SAT, c.sat);
        rig.request(true, false);
        const size_t n = 44100 * 3;
        const Signal e = trem1_envelope(rig, n);
        // Depth: gain spans 1 + a (b - 1) .. 1 + a (b + 1) (saturation 0 leaves x as it is).
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = 4410; i < n; ++i)
            lo = std::min(lo, e[i]), hi = std::max(hi, e[i]);
        EXPECT_NEAR(hi, 1 + c.amount * (c.bias + 1), 0.02 * c.amount + 1e-3);
        EXPECT_NEAR(lo, std::max(0.0, 1 + c.amount * (c.bias - 1)), 0.02 * c.amount + 1e-3);
        // Rate: the envelope's upward crossings of its mean.
        const double mean = 1 + c.amount * c.bias;
        int crossings = 0;
        size_t first = 0, last = 0;
        for (size_t i = 1; i < n; ++i)
            if (e[i - 1] < mean && e[i] >= mean)
            {
                if (crossings == 0)
                    first = i;
                last = i;
                ++crossings;
            }
        ASSERT_GE(crossings, 2);
        const double hz = double(crossings - 1) * 44100.0 / double(last - first);
        EXPECT_NEAR(hz, c.hz, 0.01 * c.hz);
    }
}

TEST(Tremolo, DefaultsGiveTheSaturatedCurveAroundUnity)
{
    Rig<Tremolo> rig;
    const Signal e = trem1_envelope(rig, 44100);
    // Amount 0.31, saturation 0.75: x from 0.69 to 1.31, gain (1 - (1 - 0.375 x)^2) / 0.75.
    auto g = [](double x) { return (1 - (1 - 0.375 * x) * (1 - 0.375 * x)) / 0.75; };
    float lo = 1e9f, hi = -1e9f;
    for (float v : e)
        lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_NEAR(hi, g(1.31), 2e-3);
    EXPECT_NEAR(lo, g(0.69), 2e-3);
}

/// One second of the gain of a 5 Hz square wave at Amount 1, Bias -1 and saturation 0.
Signal chopped_square_envelope()
{
    Rig<Tremolo> rig;
    rig.set_nat(Param_SPEED, 5.0);
    rig.set_nat(Param_AMOUNT, 1.0);
    rig.set_nat(Param_BIAS, -1.0);
    rig.set_nat(Param_GAIN_SAT, 0.0);
    rig.set_nat(Param_WAVEFORM, Waveform_SQUARE);
    rig.request(true, false);
    return trem1_envelope(rig, 44100);
}

TEST(Tremolo, BiasMinusOneChopsTheSquareWaveToSilence)
{
    const Signal e = chopped_square_envelope();
    int at_one = 0, at_zero = 0;
    for (float v : e)
    {
        at_one += std::fabs(v - 1.0f) < 1e-3f;
        at_zero += std::fabs(v) < 1e-6f;
    }
    // Half the time each, less the ramps of the blocks where the sign changes.
    EXPECT_NEAR(at_one, 22050, 64 * 12);
    EXPECT_NEAR(at_zero, 22050, 64 * 12);
}

// Saturation 0 is no saturation: unity gain comes out exactly 1, at Amount 0 whatever the
// waveform and on the top of the chopped square.
TEST(Tremolo, SaturationZeroKeepsUnityExact)
{
    for (int wf = 0; wf < Waveform_NBR_ELT; ++wf)
    {
        Rig<Tremolo> rig;
        rig.set_nat(Param_AMOUNT, 0.0);
        rig.set_nat(Param_GAIN_SAT, 0.0);
        rig.set_nat(Param_WAVEFORM, wf);
        rig.request(true, false);
        const Signal e = trem1_envelope(rig, 8192);
        // (the first block ramps from the values before the first parameter change)
        for (size_t i = 64; i < e.size(); ++i)
            ASSERT_EQ(e[i], 1.0f) << "waveform " << wf << ", sample " << i;
    }
    const Signal e = chopped_square_envelope();
    EXPECT_EQ(*std::max_element(e.begin(), e.end()), 1.0f);
    EXPECT_EQ(Tremolo::gain_of(0.5f, 1.0f, 0.0f, 0.0f), 1.5f);
    // Just above the floor the bend starts: x (1 - x S / 4).
    EXPECT_NEAR(Tremolo::gain_of(1.0f, 0.0f, 0.0f, 0.01f), 1.0 - 0.0025, 1e-6);
}

TEST(Tremolo, GainIsAStraightRampAcrossEachBlock)
{
    for (int blk : { 64, 17 })
    {
        Rig<Tremolo> rig;
        rig.set_nat(Param_SPEED, 50.0);
        rig.set_nat(Param_AMOUNT, 1.0);
        rig.set_nat(Param_WAVEFORM, Waveform_SQUARE);
        rig.request(true, false);
        const Signal e = trem1_envelope(rig, 4410, blk);
        // Inside each block the second difference is zero; a ramp runs from g0 at the first sample.
        for (size_t b = 0; b + size_t(blk) <= e.size(); b += size_t(blk))
            for (size_t i = b + 2; i < b + size_t(blk); ++i)
                ASSERT_NEAR(e[i] - 2 * e[i - 1] + e[i - 2], 0.0f, 1e-5f) << blk << " at " << i;
        // The square's sign changes give ramps, not steps: the largest step is one block's share.
        float max_step = 0;
        for (size_t i = 1; i < e.size(); ++i)
            max_step = std::max(max_step, std::fabs(e[i] - e[i - 1]));
        EXPECT_LE(max_step, 2.0f / float(blk) + 1e-4f);
    }
}

TEST(Tremolo, AmountChangesGlideOverTenMilliseconds)
{
    Rig<Tremolo> rig;
    rig.set_nat(Param_AMOUNT, 0.0);
    rig.set_nat(Param_GAIN_SAT, 0.0);
    rig.request(true, false);
    trem1_envelope(rig, 640);
    rig.set_nat(Param_AMOUNT, 1.0);
    rig.set_nat(Param_WAVEFORM, Waveform_SQUARE);
    const Signal e = trem1_envelope(rig, 1024);
    // Square at its positive half: gain 1 + A, the normalised Amount ramping 0 -> nrm(1) over 441
    // samples and read at each block's end; saturation 0 leaves the gain at x (to the float
    // rounding of the curve at S = 0.0001, about 1e-3).
    const auto& d = rig.desc(Param_AMOUNT);
    for (size_t k : { size_t(0), size_t(64), size_t(256), size_t(448), size_t(640) })
    {
        const double a = d.conv_nrm_to_nat(d.conv_nat_to_nrm(1.0) * std::min(1.0, double(k) / 441.0));
        EXPECT_NEAR(e[k], 1.0 + a, 2e-3) << k;
    }
}

TEST(Tremolo, ChannelRouting)
{
    Rig<Tremolo> rig;
    const Signal a = unit_rig::sine(300.0, 44100.0, 64), b = unit_rig::sine(700.0, 44100.0, 64);
    float o0[64], o1[64];
    // Mono output: input 0 only.
    {
        const float* ip[2] = { a.data(), b.data() };
        float* op[1] = { o0 };
        rig.block(ip, op, 64, 2, 1);
    }
    Rig<Tremolo> ref;
    float r0[64], r1[64];
    {
        const float* ip[2] = { a.data(), b.data() };
        float* op[2] = { r0, r1 };
        ref.block(ip, op, 64, 2, 2);
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(o0[i], r0[i]);
    // One input, two outputs: both from input 0.
    Rig<Tremolo> one;
    {
        const float* ip[1] = { a.data() };
        float* op[2] = { o0, o1 };
        one.block(ip, op, 64, 1, 2);
    }
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(o0[i], r0[i]);
        EXPECT_EQ(o1[i], r0[i]);
    }
}

TEST(Tremolo, ResetAndClearRestartThePhase)
{
    Rig<Tremolo> rig;
    trem1_envelope(rig, 1000);
    EXPECT_NE(rig.unit->get_phase(), 0.0);
    rig.request(false, true);
    {
        // A block of no samples carries the clear.
        const float* ip[2] = { nullptr, nullptr };
        float* op[2] = { nullptr, nullptr };
        rig.block(ip, op, 0);
    }
    EXPECT_EQ(rig.unit->get_phase(), 0.0);
    const Signal e = trem1_envelope(rig, 64);
    // The block after the clear starts at the sine's zero and ramps to its value 64 samples on.
    const float a = 0.31f, t = 0.75f;
    const double inc = 6.4 / 44100.0;
    EXPECT_NEAR(e[0], Tremolo::gain_of(0.0f, a, 0.0f, t), 1e-5);
    const float w1 = Tremolo::waveform_value(Waveform_SINE, float(64 * inc));
    EXPECT_NEAR(e[63], Tremolo::gain_of(0.0f, a, 0.0f, t) +
                           (Tremolo::gain_of(w1, a, 0.0f, t) - Tremolo::gain_of(0.0f, a, 0.0f, t)) * 63.0f / 64.0f,
                1e-4);
    EXPECT_NEAR(rig.unit->get_phase(), 64 * inc, 1e-9);
    // A new reset restarts it likewise.
    rig.unit->reset(48000.0, 64, rig.latency);
    EXPECT_EQ(rig.unit->get_phase(), 0.0);
}

TEST(Tremolo, BadInputGivesFiniteBoundedOutput)
{
    // Largest gain: amount 10, bias 1, saturation 0: 1 + 10 x 2 = 21.
    unit_rig::check_bad_input<Tremolo>({ {},
                                         { { Param_AMOUNT, 1.0f }, { Param_BIAS, 1.0f }, { Param_GAIN_SAT, 0.0f },
                                           { Param_SPEED, 1.0f } },
                                         { { Param_AMOUNT, NAN }, { Param_BIAS, 2.0f }, { Param_SPEED, -1.0f } } },
                                       1e5f * 21.0f * 1.001f);
}

} // namespace trem1_test

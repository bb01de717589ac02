// Pulse-width distortion: descriptor, the start-up pulse, one pulse per input period with
// interpolated edges (the output follows the input's pitch), hysteresis, restarts, the blend
// branch at the ends of a pulse, and bad input.

#include "units/distpwm/DistoPwm.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace distpwm_test
{

using namespace vad::pi::distpwm;
using unit_rig::Rig;
using unit_rig::Signal;

constexpr float hi = 0.125f;
constexpr float lo = -0.125f;

TEST(DistoPwmDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<DistoPwmDesc>("distpwm", "Pulse Width Modulation distortion\nPWM distortion\nPWM disto",
                                           { "distortion", "synth" });
    unit_rig::check_param_table<DistoPwm>({
        { 0, "Pulse Width\nPulse W\nPW", "ms", 2.5e-5, 0.0025, 0, 1, double(0.00025f), 0.00025, "0.25" },
    });
    Rig<DistoPwm> rig;
    const auto& d = rig.desc(0);
    EXPECT_NEAR(d.conv_nrm_to_nat(0.25), (2.5e-5 + 2.5e-4) / 2, 1e-12);
    EXPECT_NEAR(d.conv_nrm_to_nat(0.5), 2.5e-4, 1e-12);
    EXPECT_NEAR(d.conv_nrm_to_nat(0.75), std::sqrt(2.5e-4 * 2.5e-3), 1e-9);
    EXPECT_NEAR(d.conv_nrm_to_nat(1.0), 2.5e-3, 1e-12);
}

// The pulse train before the high-pass, from a copy of channel 0's state after a reset.
struct Train
{
    explicit Train(Rig<DistoPwm>& rig)
        : unit(*rig.unit), chn(rig.unit->use_channel(0))
    {
    }
    Signal run(const Signal& x)
    {
        Signal f(x.size()), t(x.size());
        chn.lpf.process_block(f.data(), x.data(), int(x.size()));
        unit.render_pulses(chn, t.data(), f.data(), int(x.size()));
        return t;
    }
    DistoPwm& unit;
    DistoPwm::Channel chn;
};

TEST(DistoPwm, SilenceAfterResetGivesOneStartUpPulseThenTheOutputDecays)
{
    Rig<DistoPwm> rig;
    rig.run_mono(Signal(64, 0.0f)); // the first block brings the width in
    int lat = 0;
    rig.unit->reset(44100.0, 64, lat);
    const float w = rig.unit->get_pulse_width_spl();
    EXPECT_NEAR(w, 0.00025f * 44100.0f, 1e-4f);
    Train tr(rig);
    const Signal t = tr.run(Signal(100, 0.0f));
    for (int i = 0; i < 100; ++i)
    {
        const float delta = float(i) - w;
        const float want = delta < 0 ? hi : (delta <= 1 ? hi + (lo - hi) * delta : lo);
        EXPECT_NEAR(t[size_t(i)], want, 1e-6f) << i;
    }
    const Signal y = rig.run_mono(Signal(44100, 0.0f));
    EXPECT_GT(unit_rig::peak(y), 0.1f);
    EXPECT_LT(unit_rig::peak(y, 44100 - 4410), 1e-4f);
}

TEST(DistoPwm, OnePulsePerPeriodWithInterpolatedEdgesFollowsThePitch)
{
    for (double f : { 100.0, 220.0, 441.7, 1000.0 })
    {
        SCOPED_TRACE(f);
        Rig<DistoPwm> rig;
        rig.run_mono(Signal(64, 0.0f));
        Train tr(rig);
        const double fs = 44100.0;
        const Signal x = unit_rig::sine(f, fs, 44100, 0.3);
        const Signal t = tr.run(x);
        // Edge times: the sample after the crossing, less the fraction (t = 0.25 p - 0.125).
        std::vector<double> edges;
        for (size_t i = 200; i < t.size(); ++i)
            if (t[i] > lo && t[i - 1] == lo)
                edges.push_back(double(i) - (t[i] + 0.125) / 0.25);
        EXPECT_NEAR(double(edges.size()), f * (44100 - 200) / fs, 1.5);
        for (size_t k = 1; k < edges.size(); ++k)
            ASSERT_NEAR(edges[k] - edges[k - 1], fs / f, 0.02) << k;
        // The unit's output has its fundamental at the input's frequency.
        const Signal y = rig.run_mono(x);
        const double a1 = std::abs(unit_rig::tone(y, f, fs, 4410, 44100));
        EXPECT_GT(a1, 5 * std::abs(unit_rig::tone(y, 1.5 * f, fs, 4410, 44100)));
        EXPECT_GT(a1, 5 * std::abs(unit_rig::tone(y, 0.5 * f, fs, 4410, 44100)));
    }
}

TEST(DistoPwm, HysteresisKeepsQuietSignalsFromTriggeringAndOneSidedOnesFireOnce)
{
    Rig<DistoPwm> rig;
    rig.run_mono(Signal(64, 0.0f));
    {
        Train tr(rig);
        const Signal t = tr.run(unit_rig::sine(200.0, 44100.0, 8820, 5e-5));
        for (size_t i = 20; i < t.size(); ++i)
            ASSERT_EQ(t[i], lo) << i;
    }
    {
        Train tr(rig);
        // 200 silent samples let the start-up pulse end first.
        Signal x = unit_rig::sine(200.0, 44100.0, 8820, 0.3);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i < 200) ? 0.0f : x[i] + 0.35f;
        const Signal t = tr.run(x);
        int rises = 0;
        for (size_t i = 20; i < t.size(); ++i)
            rises += (t[i] > lo && t[i - 1] == lo) ? 1 : 0;
        EXPECT_EQ(rises, 1);
    }
}

TEST(DistoPwm, LongPulsesRestartOnEveryTriggerAndStayHigh)
{
    Rig<DistoPwm> rig;
    rig.set_nat(Param_PULSE_WIDTH, 0.0025);
    rig.run_mono(Signal(64, 0.0f));
    Train tr(rig);
    const Signal t = tr.run(unit_rig::sine(1000.0, 44100.0, 4410, 0.3));
    int low = 0;
    for (size_t i = 200; i < t.size(); ++i)
        low += (t[i] == lo) ? 1 : 0; // restart samples dip by their edge blend, never to the low level
    EXPECT_EQ(low, 0);
}

TEST(DistoPwm, PulseEndsAtDeltaZeroAndOneTakeTheBlend)
{
    Rig<DistoPwm> rig;
    rig.run_mono(Signal(64, 0.0f));
    const float w = rig.unit->get_pulse_width_spl();
    for (float d : { 0.0f, 1.0f })
    {
        DistoPwm::Channel chn = rig.unit->use_channel(0);
        chn.trig_state = true;
        chn.pulse_pos = w + d;
        ASSERT_EQ(chn.pulse_pos - w, d);
        const float x[2] = { 0.0f, 0.0f };
        float t[2];
        rig.unit->render_pulses(chn, t, x, 2);
        EXPECT_EQ(t[0], d == 0.0f ? hi : lo);
        EXPECT_EQ(t[1], lo);
        EXPECT_GT(chn.pulse_pos, 1e9f);
    }
}

TEST(DistoPwm, OneInputTwoOutputsCopiesOutputZero)
{
    Rig<DistoPwm> rig;
    const Signal x = unit_rig::sine(300.0, 44100.0, 64, 0.5);
    float o0[64], o1[64];
    const float* ip[1] = { x.data() };
    float* op[2] = { o0, o1 };
    rig.block(ip, op, 64, 1, 2);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(o1[i], o0[i]);
}

TEST(DistoPwm, BadInputGivesFiniteBoundedOutput)
{
    // Pulses of +-0.125 through a first-order high-pass: at most twice the swing.
    unit_rig::check_bad_input<DistoPwm>({ {}, { { Param_PULSE_WIDTH, 0.0f } }, { { Param_PULSE_WIDTH, 1.0f } } },
                                        0.51f);
}

} // namespace distpwm_test

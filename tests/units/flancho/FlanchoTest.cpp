// Flanger/chorus: descriptor, comb notches at depth 0, the sweep within delay x (1 +- depth) with
// the right side at 0.75 depth a quarter period ahead, each side from its own input, x4 against
// x1 in the pass band, the feedback loop's 80 Hz high-pass, stability at the feedback limits and
// bad input.

#include "units/flancho/Flancho.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flancho_test
{

using namespace vad::pi::flancho;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(FlanchoDesc, MatchesTheParameterTable)
{
    FlanchoDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "flancho");
    EXPECT_EQ(info.name, "FlanCho");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "modulation" }));
    EXPECT_EQ(info.chn_mode, 2);
    unit_rig::check_param_table<Flancho>({
        { 0, "Speed", "Hz", 0.01, 1000, 3, 0, 0.5, 2.5, "2.500" },
        { 1, "D\nDpt\nDepth", "%", 0, 1, 0, 0, 0.5, 0.25, "25.00" },
        { 2, "D\nDly\nDelay", "ms", 0.0002, 0.04, 1, 0, 0.004, 0.002, "2.00" },
        { 3, "F\nFdbk\nFeedback", "%", -0.995, 0.995, 0, 0, 0, 0.5, "+50.0" },
        { 4, "T\nWf.T\nWaveform\nWaveform type", "", 0, 6, 0, 0, 0, 3, "Inv.para" },
        { 5, "S\nWf.S\nShape\nWaveform shape", "%", -1, 1, 0, 0, 0, -0.5, "-50.0" },
        { 6, "#\nVc#\nNumber of voices", "", 1, 4, 0, 0, 1, 3, "3" },
        { 7, "P\nPh.Set\nPhase set", "\xC2\xB0", 0, 1, 0, 0, 0, 0.5, "180" },
        { 8, "M\nMix", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 9, "M\nMix\nMix Mode", "", 0, 1, 0, 0, 0, 1, "Sub" },
        { 10, "O\nOvr\nOvrspl\nOversamp\nOversampling\nOversampling rate", "", 0, 1, 0, 0, 0, 1, "\xC3\x97" "4" },
    });
    // The speed map: 0.01 Hz, 10 Hz at 0.75, 1000 Hz at 1, logarithmic between.
    const auto& p = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_SPEED);
    EXPECT_NEAR(p.conv_nrm_to_nat(0.75), 10.0, 1e-9);
    EXPECT_NEAR(p.conv_nrm_to_nat(0.375), std::sqrt(0.01 * 10.0), 1e-6);
    EXPECT_NEAR(p.conv_nrm_to_nat(0.875), 100.0, 1e-6);
}

TEST(FlanchoChn, VoiceOffsetsAndGains)
{
    const double want[] = { 2.0, 10.0 / 7, 50.0 / 49, 250.0 / 343 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(FlanchoChn::phase_offset_of(k), want[k], 1e-12);
    Rig<Flancho> rig;
    const float gains[] = { 1.0f, 0.8165f, 0.7071f, 0.6325f };
    for (int v = 1; v <= 4; ++v)
    {
        rig.set_nat(Param_NBR_VOICES, v);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_NEAR(rig.unit->use_chn(0).get_voice_gain(), gains[v - 1], 1e-4) << v;
    }
    // The warp at shape 0 is almost the identity, and keeps -1 and 1.
    for (double v : { -1.0, -0.5, 0.0, 0.5, 1.0 })
        EXPECT_NEAR(rig.unit->use_chn(0).warp(v), v, v == -1.0 || v == 1.0 ? 1e-9 : 0.02) << v;
}

std::vector<double> flancho_notch_response(bool x4, const std::vector<double>& freqs, double dly)
{
    const double fs = 44100.0;
    std::vector<double> r;
    for (double f : freqs)
    {
        auto proc = [&](const Signal& x) {
            Rig<Flancho> rig(fs);
            rig.set_nat(Param_DEPTH, 0.0);
            rig.set_nat(Param_DELAY, dly);
            rig.set_nat(Param_OVRSPL, x4 ? 1.0 : 0.0);
            return rig.run_mono(x);
        };
        r.push_back(20 * std::log10(std::abs(unit_rig::measure_response(proc, f, fs, 0.25, 2048)) + 1e-12));
    }
    return r;
}

TEST(Flancho, DepthZeroGivesNotchesAtOddMultiplesOfHalfTheInverseDelay)
{
    const double dly = 0.002; // notches at 250, 750, 1250 Hz; peaks at 500, 1000 Hz
    const std::vector<double> notches = { 250, 750, 1250, 4750 };
    const std::vector<double> peaks = { 500, 1000, 3000 };
    for (bool x4 : { false, true })
    {
        SCOPED_TRACE(x4 ? "x4" : "x1");
        for (double db : flancho_notch_response(x4, notches, dly))
            EXPECT_LT(db, -30.0);
        for (double db : flancho_notch_response(x4, peaks, dly))
            EXPECT_NEAR(db, 0.0, 0.2);
    }
    // x4 matches x1 in the pass band (between the notches, where the level is well defined).
    const std::vector<double> mid = { 100, 400, 2000, 6000, 12000 };
    const auto a = flancho_notch_response(false, mid, dly);
    const auto b = flancho_notch_response(true, mid, dly);
    for (size_t i = 0; i < mid.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 0.5) << mid[i];
}

TEST(Flancho, SweepStaysWithinDelayTimesOnePlusMinusDepthRightSideAQuarterAhead)
{
    const double fs = 48000.0, speed = 2.0, dly = 0.01, depth = 0.6;
    Rig<Flancho> rig(fs);
    rig.set_nat(Param_SPEED, speed);
    rig.set_nat(Param_DELAY, dly);
    rig.set_nat(Param_DEPTH, depth);
    std::vector<double> l, r;
    const Signal z(64, 0.0f);
    for (int b = 0; b < int(fs / speed * 1.5 / 64); ++b)
    {
        rig.run(z, z);
        l.push_back(rig.unit->use_chn(0).get_voice_delay(0));
        r.push_back(rig.unit->use_chn(1).get_voice_delay(0));
    }
    // (after the first move to the new delay, a 256-sample cross-fade on the right side)
    auto mm_l = std::minmax_element(l.begin() + 8, l.end());
    auto mm_r = std::minmax_element(r.begin() + 8, r.end());
    EXPECT_NEAR(*mm_l.first, dly * (1 - depth), dly * 0.01);
    EXPECT_NEAR(*mm_l.second, dly * (1 + depth), dly * 0.01);
    EXPECT_NEAR(*mm_r.first, dly * (1 - 0.75 * depth), dly * 0.01);
    EXPECT_NEAR(*mm_r.second, dly * (1 + 0.75 * depth), dly * 0.01);
    // The right side, normalised to its depth, leads the left one by a quarter period.
    const size_t quarter = size_t(std::lround(fs / speed / 4 / 64));
    for (size_t i = 8; i + quarter < l.size(); ++i)
    {
        const double nl = (l[i + quarter] / dly - 1) / depth;
        const double nr = (r[i] / dly - 1) / (0.75 * depth);
        ASSERT_NEAR(nl, nr, 0.02) << i;
    }
}

TEST(Flancho, EachSideComesFromItsOwnInput)
{
    for (bool x4 : { false, true })
    {
        SCOPED_TRACE(x4 ? "x4" : "x1");
        Rig<Flancho> rig;
        rig.set_nat(Param_OVRSPL, x4 ? 1.0 : 0.0);
        rig.set_nat(Param_NBR_VOICES, 3);
        const Signal x = unit_rig::noise(4096, 0.5);
        const Signal z(x.size(), 0.0f);
        const auto yl = rig.run(x, z);
        EXPECT_EQ(unit_rig::peak(yl[1]), 0.0f);
        EXPECT_GT(unit_rig::peak(yl[0]), 0.1f);
        rig.request(false, true);
        const auto yr = rig.run(z, x);
        EXPECT_EQ(unit_rig::peak(yr[0]), 0.0f);
        EXPECT_GT(unit_rig::peak(yr[1]), 0.1f);
    }
}

TEST(Flancho, StableAtTheFeedbackLimits)
{
    for (double fb : { -0.995, 0.995 })
        for (bool x4 : { false, true })
        {
            Rig<Flancho> rig;
            rig.set_nat(Param_FDBK, fb);
            rig.set_nat(Param_OVRSPL, x4 ? 1.0 : 0.0);
            rig.set_nat(Param_DELAY, 0.001);
            const Signal x = unit_rig::noise(44100, 0.25);
            const auto y = rig.run(x, x);
            const float pk = std::max(unit_rig::peak(y[0]), unit_rig::peak(y[1]));
            EXPECT_LT(pk, 200.0f) << fb << (x4 ? " x4" : " x1");
            // Silence afterwards decays.
            const auto t = rig.run(Signal(88200, 0.0f), Signal(88200, 0.0f));
            EXPECT_LT(unit_rig::peak(t[0], 80000), 0.05f * std::max(pk, 1.0f)) << fb;
        }
}

// The feedback loop is high-passed at 80 Hz: at high feedback a DC input comes out of the wet
// signal at its own level instead of building up to 1 / (1 - feedback) of it, and a 40 Hz tone
// is held back while a 2 kHz one still rings in the loop.
TEST(Flancho, FeedbackLoopDropsDcAndLows)
{
    for (bool x4 : { false, true })
        for (double fb : { 0.95, -0.95 })
        {
            SCOPED_TRACE(std::string(x4 ? "x4 " : "x1 ") + std::to_string(fb));
            Rig<Flancho> rig;
            rig.set_nat(Param_OVRSPL, x4 ? 1.0 : 0.0);
            rig.set_nat(Param_FDBK, fb);
            rig.set_nat(Param_DEPTH, 0.0);
            rig.set_nat(Param_MIX, 1.0);
            const Signal dc(44100, 0.1f);
            const Signal y = rig.run_mono(dc);
            double mean = 0.0;
            for (size_t i = 33075; i < y.size(); ++i)
                mean += y[i];
            mean /= double(y.size() - 33075);
            EXPECT_NEAR(mean, 0.1, 0.005);
        }
    // Wet level of a tone against the dry one, at depth 0 and 25 ms: the loop's peaks sit at
    // multiples of 40 Hz, 2 kHz among them. Without the high-pass both would gain 26 dB.
    auto loop_gain_db = [](double f) {
        Rig<Flancho> rig;
        rig.set_nat(Param_FDBK, 0.95);
        rig.set_nat(Param_DELAY, 0.025);
        rig.set_nat(Param_DEPTH, 0.0);
        rig.set_nat(Param_MIX, 1.0);
        const Signal x = unit_rig::sine(f, 44100.0, 88200, 0.1);
        const Signal y = rig.run_mono(x);
        return 20.0 * std::log10(std::abs(unit_rig::tone(y, f, 44100.0, 44100, 88200)) /
                                 std::abs(unit_rig::tone(x, f, 44100.0, 44100, 88200)));
    };
    EXPECT_LT(loop_gain_db(40.0), 6.0);
    EXPECT_GT(loop_gain_db(2000.0), 18.0);
}

// A sweep at audio rate over the whole depth down to the shortest delay pumps the high-passed
// loop up at high feedback: the loop is held within its bound, so the output stays finite and
// bounded however long it runs.
TEST(Flancho, AudioRateFullDepthSweepStaysFinite)
{
    for (bool x4 : { false, true })
        for (double fb : { 0.995, -0.995 })
        {
            SCOPED_TRACE(std::string(x4 ? "x4 " : "x1 ") + std::to_string(fb));
            Rig<Flancho> rig;
            rig.set_nat(Param_SPEED, 1000.0);
            rig.set_nat(Param_DEPTH, 1.0);
            rig.set_nat(Param_DELAY, 0.0002);
            rig.set_nat(Param_FDBK, fb);
            rig.set_nat(Param_OVRSPL, x4 ? 1.0 : 0.0);
            const Signal x = unit_rig::noise(4 * 44100, 0.25);
            const auto y = rig.run(x, x);
            for (const Signal& s : y)
            {
                bool finite = true;
                for (float v : s)
                    finite = finite && std::isfinite(v);
                EXPECT_TRUE(finite);
                // Half the dry input plus half of a wet signal read from a loop held within
                // +-10000; the reader's interpolation and the x4 down-sampler overshoot the
                // written samples a little (x1 reaches about 5560).
                EXPECT_LE(unit_rig::peak(s), 0.75f * 10000.0f);
            }
        }
}

TEST(Flancho, MixZeroIsTheDryInputAtX1)
{
    Rig<Flancho> rig;
    rig.set_nat(Param_MIX, 0.0);
    const Signal x = unit_rig::noise(2048, 0.5);
    const auto y = rig.run(x, x);
    for (size_t i = 64; i < x.size(); ++i)
        ASSERT_EQ(y[0][i], x[i]) << i;
}

// One unit per rate and setting, cleared between signals (the one-sample passes of depth 1 at
// x4 are the costly case).
TEST(Flancho, BadInputGivesFiniteBoundedOutput)
{
    const std::vector<unit_rig::Setting> settings = {
        {},
        { { Param_DEPTH, 1.0f }, { Param_FDBK, 1.0f }, { Param_SPEED, 1.0f }, { Param_NBR_VOICES, 1.0f },
          { Param_OVRSPL, 1.0f }, { Param_DELAY, 0.0f } },
        { { Param_WF_TYPE, 9.0f }, { Param_WF_SHAPE, 1.0f }, { Param_NBR_VOICES, -2.0f }, { Param_FDBK, 0.0f },
          { Param_PHASE_SET, 1.0f }, { Param_MIX_MODE, 1.0f }, { Param_SPEED, 0.0f } },
    };
    for (double fs : { 44100.0, 2000.0, 8000.0, 192000.0 })
        for (const auto& st : settings)
        {
            Rig<Flancho> rig(fs);
            for (const auto& kv : st)
                rig.set_nrm(kv.first, kv.second);
            for (const auto& sig : unit_rig::bad_signals(4096))
                for (int blk : { 0, 1, 63, 64 })
                {
                    const auto out = rig.run(sig.second, sig.second, blk);
                    const float pk = std::max(unit_rig::peak(out[0]), unit_rig::peak(out[1]));
                    ASSERT_LE(pk, 1e8f) << sig.first << " rate " << fs << " block " << blk;
                    rig.request(false, true);
                }
        }
}

} // namespace flancho_test

// Rorevizov plate reverb: descriptor and maps, rate-dependent sizes, the early reflections'
// taps, predelay and stereo depth, RT60 against the decay, freeze, flush, clear, the output
// filter at low rates, the one-output mix and bad input.

#include "units/verb2/Rorevizov.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace verb2_test
{

using namespace vad::pi::verb2;
using unit_rig::Rig;
using unit_rig::Signal;

// Only one of the three paths sounds.
void verb2_solo(Rig<Rorevizov>& rig, int level_param)
{
    for (int p : { Param_LVL_DRY, Param_LVL_EARLY, Param_LVL_DIFFUSE })
        rig.set_nrm(p, p == level_param ? 1.0f : 0.0f);
}

// Lets the levels' 10 ms ramps reach their new values.
void verb2_settle(Rig<Rorevizov>& rig)
{
    rig.run_mono(Signal(2048, 0.0f));
}

// Every bad signal at every setting, each at one of the rates and block lengths in turn (the
// whole product would take a minute): finite output within `bound`.
template <class U>
void verb2_check_bad_input(const std::vector<unit_rig::Setting>& settings, float bound)
{
    const double rates[] = { 44100.0, 2000.0, 192000.0, 8000.0 };
    const int blocks[] = { 64, 1, 0, 63, 65 };
    int k = 0;
    for (const auto& s : settings)
        for (const auto& sig : unit_rig::bad_signals(4096))
        {
            const double fs = rates[k % 4];
            const int blk = blocks[(k / 4 + k) % 5];
            ++k;
            Rig<U> rig(fs, 64);
            for (const auto& kv : s)
                rig.set_nrm(kv.first, kv.second);
            const auto out = rig.run(sig.second, sig.second, blk);
            const float pk = std::max(unit_rig::peak(out[0]), unit_rig::peak(out[1]));
            EXPECT_LE(pk, bound) << "signal " << sig.first << " rate " << fs << " block " << blk << " setting #"
                                 << (&s - settings.data());
        }
}

Signal verb2_impulse(size_t n, size_t at = 0)
{
    Signal x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Energy of x[from..to) in dB.
double verb2_energy_db(const Signal& x, size_t from, size_t to)
{
    double e = 1e-30;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += double(x[i]) * x[i];
    return 10 * std::log10(e);
}

TEST(RorevizovDesc, MatchesTheParameterTable)
{
    RorevizovDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "rorevizov");
    EXPECT_EQ(info.name, "Rorevizov Reverb\nRorevizovVerb\nRorevizov\nPlat\nPV");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "reverb", "spatial" }));
    EXPECT_EQ(info.chn_mode, 2);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io(ni, no, ns);
    EXPECT_EQ(ni, 1);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(ns, 0);
    unit_rig::check_param_table<Rorevizov>({
        { 0, "Dry level\nDry lvl\nDry", "dB", 0, 1, 0, 0, 1, 0.1, "-20.0" },
        { 1, "Early reflection level\nEarly ref level\nEarly ref lvl\nEarly lvl\nER lvl\nERl", "dB", 0, 10, 0, 0,
          0.31622776601683794, 1, "+0.0" },
        { 2, "Diffuse field level\nDiffuse fld level\nDiffuse fld lvl\nDiffuse lvl\nDiffuse\nDif", "dB", 0, 10, 0, 0,
          0.1, 10, "+20.0" },
        { 3, "Predelay time\nPredelay T\nPredelay\nPredly\nPdl", "ms", 0, 0.5, 1, 0, 0.025, 0.025, "25.0" },
        { 4, "Number of taps\nNbr taps\nER taps\nETp", "", 0, 50, 0, 0, 16, 16, "16" },
        { 5, "Early reflection duration\nEarly ref duration\nEarly ref dur\nER dur\nEDu", "ms", 0.001, 0.5, 1, 0, 0.25,
          0.25, "250.0" },
        { 6, "Early reflection decay\nEarly ref decay\nER decay\nER dcy\nEDc", "dB", 0.01, 1, 0, 0, 0.1, 0.1,
          "-20.0" },
        { 7, "Early reflection stereo depth\nEarly ref stereo\nER stereo\nER st\nESt", "%", 0, 1, 0, 0, 1, 0.5,
          "50.0" },
        { 8, "Input low-cut frequency\nInput LC freq\nIn LC freq\nInLCFrq\nILF", "Hz", 20, 20480, 3, 0, 80, 80, "80" },
        { 9, "Input high-cut frequency\nInput HC freq\nIn HC freq\nInHCFrq\nIHF", "Hz", 20, 20480, 3, 0, 20480,
          20480, "20480" },
        { 10, "Input diffusion\nInput diff\nIn diff\nIDf", "%", 0, 1, 0, 0, 1, 1, "100.0" },
        { 11, "Decay coefficient\nDecay coef\nDecay\nDcy", "", 0, 1, 0, 0, 0.5, 0.5, "50.0" },
        { 12, "Room size\nSize\nSz", "%", 1.0 / 256, 4, 0, 0, 1, 1, "100.0" },
        { 13, "Pitch shift\nPitch\nPtS", "cents", -1200, 1200, 0, 0, 0, 1200, "+1200" },
        { 14, "Pitch shift mode\nPitch mode\nPitchM\nPSM", "", 0, 1, 0, 0, 1, 1, "Multi" },
        { 15, "Tank low-cut frequency\nTank LC freq\nTnk LC freq\nTkLCFrq\nTLF", "Hz", 2.5, 40960, 3, 0, 2.5, 40,
          "40" },
        { 16, "Tank high-cut frequency\nTank HC freq\nTnk HC freq\nTkHCFrq\nTHF", "Hz", 2.5, 40960, 3, 0, 40960,
          40960, "40960" },
        { 17, "Tank diffusion\nTank diff\nTk diff\nTDf", "%", 0, 1, 0, 0, 1, 0.25, "25.0" },
        { 18, "Freeze\nFrz", "", 0, 1, 0, 0, 0, 1, "On" },
        { 19, "Flush\nFlu", "", 0, 1, 0, 0, 0, 0, "Off" },
    });
}

TEST(RorevizovDesc, MapsRunThroughTheirPoints)
{
    RorevizovDesc d;
    auto nat = [&](int p, double x) { return d.get_param_info(vad::piapi::ParamCateg_GLOBAL, p).conv_nrm_to_nat(x); };
    struct Case
    {
        int param;
        double x;
        double v;
    };
    const Case cases[] = {
        { Param_LVL_DRY, 0, 0 },          { Param_LVL_DRY, 0.1, 0.005 },   { Param_LVL_DRY, 0.2, 0.01 },
        { Param_LVL_DRY, 0.6, 0.1 },      { Param_LVL_DRY, 1, 1 },         { Param_LVL_EARLY, 0.2, 0.1 },
        { Param_LVL_EARLY, 0.6, 1 },      { Param_LVL_DIFFUSE, 1, 10 },    { Param_PREDELAY, 0.125, 0.5 / 128 },
        { Param_PREDELAY, 0.25, 0.5 / 64 }, { Param_PREDELAY, 0.875, 0.25 }, { Param_PREDELAY, 0.5625, 0.5 / 16 * 1.5 },
        { Param_ER_DURATION, 0.5, 0.001 * std::sqrt(500.0) }, { Param_ER_DECAY, 0.25, 0.01 * std::pow(100.0, 0.25) },
        { Param_ER_NBR_TAPS, 0.32, 16 },  { Param_DECAY, 0.25, 0.5 },      { Param_DECAY, 1, 1 },
        { Param_DECAY, 0.5, 0.75 },       { Param_ROOM_SIZE, 0, 1.0 / 256 }, { Param_ROOM_SIZE, 0.375, 1.0 / 16 },
        { Param_ROOM_SIZE, 0.75, 1 },     { Param_ROOM_SIZE, 0.875, 2.5 }, { Param_PITCH, 0, -1200 },
        { Param_PITCH, 0.15, -250 },      { Param_PITCH, 0.225, -75 },     { Param_PITCH, 0.5, 0 },
        { Param_PITCH, 0.8, 100 },        { Param_PITCH, 1, 1200 },        { Param_TANK_LOW_CUT, 0.1, 40 },
        { Param_TANK_LOW_CUT, 0.5, 640 }, { Param_TANK_HIGH_CUT, 0.9, 10240 }, { Param_TANK_HIGH_CUT, 0.95, 20480 },
        { Param_IN_LOW_CUT, 0.5, 640 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(nat(c.param, c.x), c.v, 1e-6 * std::fabs(c.v) + 1e-9) << c.param << " at " << c.x;
    // The decay's inverse.
    EXPECT_NEAR(d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_DECAY).conv_nat_to_nrm(0.75), 0.5, 1e-12);
}

TEST(Rorevizov, RingsAndDcBlockerFollowTheRate)
{
    struct Case
    {
        double fs;
        int ring;
    };
    for (const Case& c : { Case { 44100, 65536 }, Case { 48000, 65536 }, Case { 96000, 131072 },
                           Case { 192000, 262144 }, Case { 2000, 4096 } })
    {
        Rig<Rorevizov> rig(c.fs);
        EXPECT_EQ(rig.latency, 0);
        for (int k = 0; k < 2; ++k)
        {
            const auto& chn = rig.unit->use_chn(k);
            EXPECT_EQ(int(chn.ring.size()), c.ring) << c.fs;
            EXPECT_EQ(chn.ring_mask, c.ring - 1);
            EXPECT_EQ(chn.buf_feed.size(), 64u);
            // Two-pole 5 Hz high-pass of Q 0.3536.
            const double g = std::tan(unit_rig::pi * 5 / c.fs);
            const double e = 1 / std::sqrt(g * g + 2 * std::sqrt(2.0) * g + 1);
            EXPECT_NEAR(chn.dc_b, e * e, 1e-6);
            EXPECT_NEAR(chn.dc_d, 2 * std::sqrt(2.0) * e, 1e-6);
            EXPECT_NEAR(chn.dc_c, 2 * g * e, 1e-7);
        }
    }
}

TEST(Rorevizov, DcBlockerPassesTheBandAndRemovesDc)
{
    Rig<Rorevizov> rig;
    verb2_solo(rig, Param_LVL_DRY);
    const auto dc = rig.run_mono(Signal(44100, 1.0f));
    EXPECT_LT(std::fabs(dc.back()), 0.01f);
    Rig<Rorevizov> rig2;
    verb2_solo(rig2, Param_LVL_DRY);
    const Signal s = unit_rig::sine(1000, 44100, 8192);
    const auto y = rig2.run_mono(s);
    EXPECT_NEAR(std::abs(unit_rig::tone(y, 1000, 44100, 4096, 8192) / unit_rig::tone(s, 1000, 44100, 4096, 8192)),
                1.0, 1e-3);
}

TEST(Rorevizov, EarlyReflectionsArriveAtThePredelayPlusTheirTaps)
{
    // Reflections alone: the impulse comes back at predelay + tap delay with the tap's gain.
    const double fs = 44100;
    Rig<Rorevizov> rig(fs);
    verb2_solo(rig, Param_LVL_EARLY);
    rig.set_nat(Param_PREDELAY, 0.01);
    rig.set_nat(Param_ER_NBR_TAPS, 8);
    rig.set_nat(Param_ER_DURATION, 0.1);
    verb2_settle(rig);
    const Signal x = verb2_impulse(8192);
    const auto out = rig.run(x, x);
    const auto& chn = rig.unit->use_chn(0);
    const int pd = int(std::lround(0.01 * fs));
    EXPECT_EQ(chn.predelay, pd);
    ASSERT_EQ(chn.nbr_taps, 8);
    EXPECT_EQ(chn.tap_dly[7], int(std::lround(0.1 * fs)));
    for (int t = 0; t < 8; ++t)
    {
        const size_t at = size_t(pd + chn.tap_dly[size_t(t)]);
        // Level 10 (the solo's top) and the DC blocker's tiny droop.
        EXPECT_NEAR(out[0][at], 10 * chn.tap_gain[size_t(t)], 0.01 * std::fabs(10 * chn.tap_gain[size_t(t)]) + 1e-3)
            << t;
    }
    // Nothing arrives before the predelay plus the first tap.
    EXPECT_LT(unit_rig::peak(Signal(out[0].begin(), out[0].begin() + pd + chn.tap_dly[0])), 1e-3f);
}

TEST(Rorevizov, TapCountsPredelayZeroAndStereoDepth)
{
    // No taps: the reflections are silent.
    {
        Rig<Rorevizov> rig;
        verb2_solo(rig, Param_LVL_EARLY);
        rig.set_nat(Param_ER_NBR_TAPS, 0);
        verb2_settle(rig);
        const auto out = rig.run_mono(unit_rig::noise(4096));
        EXPECT_EQ(rig.unit->use_chn(0).nbr_taps, 0);
        EXPECT_LT(unit_rig::peak(out), 1e-6f);
    }
    // 50 then 16: exactly 16 reflections per channel.
    {
        Rig<Rorevizov> rig;
        rig.set_nat(Param_ER_NBR_TAPS, 50);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->use_chn(1).nbr_taps, 50);
        rig.set_nat(Param_ER_NBR_TAPS, 16);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->use_chn(0).nbr_taps, 16);
        EXPECT_EQ(rig.unit->use_chn(1).nbr_taps, 16);
    }
    // Predelay 0: the tank feed of a block is its input.
    {
        Rig<Rorevizov> rig;
        rig.set_nat(Param_PREDELAY, 0);
        rig.set_nat(Param_ER_NBR_TAPS, 0);
        const Signal x = unit_rig::noise(64, 1.0, 5);
        rig.run_mono(x);
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(rig.unit->use_chn(0).buf_feed[i], x[i]) << i;
    }
    // Stereo depth 0 with a mono input: both channels carry the same reflections; depth 1 keeps
    // them apart.
    for (float depth : { 0.0f, 1.0f })
    {
        Rig<Rorevizov> rig;
        verb2_solo(rig, Param_LVL_EARLY);
        rig.set_nrm(Param_ER_STEREO, depth);
        verb2_settle(rig);
        const Signal x = unit_rig::noise(16384, 1.0, 3);
        const auto out = rig.run(x, x);
        double diff = 0, sum = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            diff += std::fabs(out[0][i] - out[1][i]);
            sum += std::fabs(out[0][i]);
        }
        if (depth == 0)
            EXPECT_LT(diff, 1e-6 * sum);
        else
            EXPECT_GT(diff, 0.5 * sum);
    }
}

// Decay rate of the diffuse field after an impulse, in dB per second, from the energy of 50 ms
// windows between 0.3 s and 1.3 s (least squares).
double verb2_decay_rate(float decay_nrm, double fs)
{
    Rig<Rorevizov> rig(fs);
    verb2_solo(rig, Param_LVL_DIFFUSE);
    rig.set_nrm(Param_DECAY, decay_nrm);
    rig.set_nrm(Param_PITCH, 0.5f);
    verb2_settle(rig);
    const Signal x = verb2_impulse(size_t(1.3 * fs));
    const Signal y = rig.run_mono(x);
    const size_t w = size_t(0.05 * fs);
    double st = 0, se = 0, stt = 0, ste = 0;
    int k = 0;
    for (size_t from = size_t(0.3 * fs); from + w <= y.size(); from += w, ++k)
    {
        const double t = double(from) / fs;
        const double e = verb2_energy_db(y, from, from + w);
        st += t;
        se += e;
        stt += t * t;
        ste += t * e;
    }
    return (k * ste - st * se) / (k * stt - st * st);
}

TEST(Rorevizov, Rt60RisesWithTheDecayAsTheLoopGainPredicts)
{
    // One lap of the tank passes four decay gains over the loop's length (all delays and
    // all-passes of both halves at room size 1): it loses -80 log10(g) dB per lap. Below a gain
    // of about 0.5 the all-passes' own ringing (0.625 per 60 ms) outlasts the loop's decay.
    const double fs = 22050;
    const double lap_s = (672 + 4453 + 1800 + 3720 + 908 + 4217 + 2656 + 3163) / 29761.0;
    double last_rt60 = 0;
    for (float x : { 0.25f, 0.5f, 0.75f })
    {
        const double g = 1.5 - 0.75 / (x + 0.5);
        const double rate = verb2_decay_rate(x, fs);
        const double rt60 = -60 / rate;
        const double expect = 60 * lap_s / (-80 * std::log10(g));
        EXPECT_GT(rt60, last_rt60) << x;
        EXPECT_NEAR(rt60, expect, 0.25 * expect) << "decay " << g;
        last_rt60 = rt60;
    }
}

TEST(Rorevizov, FreezeHoldsTheTailWithoutDarkeningAndThawRestoresTheDamping)
{
    const double fs = 22050;
    Rig<Rorevizov> rig(fs);
    verb2_solo(rig, Param_LVL_DIFFUSE);
    // Strong damping: unfrozen, the tail darkens and falls fast.
    rig.set_nat(Param_TANK_HIGH_CUT, 2000);
    rig.set_nrm(Param_DECAY, 0.5f);
    const Signal noise = unit_rig::noise(size_t(0.5 * fs), 0.5, 11);
    rig.run_mono(noise);
    rig.set_nrm(Param_FREEZE, 1.0f);
    // Steady input stays on; it fades out of the tank.
    rig.run_mono(Signal(noise.begin(), noise.begin() + long(0.2 * fs)));
    EXPECT_TRUE(rig.unit->is_frozen());
    const Signal a = rig.run_mono(unit_rig::noise(size_t(0.5 * fs), 0.5, 12));
    rig.run_mono(Signal(size_t(0.5 * fs), 0.0f));
    // Moving the damping while frozen changes nothing.
    rig.set_nat(Param_TANK_HIGH_CUT, 500);
    const Signal b = rig.run_mono(Signal(size_t(0.5 * fs), 0.0f));
    const double ea = verb2_energy_db(a, 0, a.size());
    const double eb = verb2_energy_db(b, 0, b.size());
    EXPECT_NEAR(eb, ea, 1.0);
    // Brightness: the power at 2..5 kHz against 100..1000 Hz (a 2 kHz damping would take the
    // upper band down by far more than the interpolation of the modulated delays does).
    auto brightness = [fs](const Signal& s) {
        double hi = 0, lo = 0;
        for (double f = 2000; f <= 5000; f += 97)
            hi += std::norm(unit_rig::tone(s, f, fs, 0, s.size()));
        for (double f = 100; f <= 1000; f += 29)
            lo += std::norm(unit_rig::tone(s, f, fs, 0, s.size()));
        return hi / lo * (901.0 / 29) / (3001.0 / 97);
    };
    const double br_a = brightness(a);
    EXPECT_GT(brightness(b), 0.7 * br_a);
    // Thawed: the 500 Hz damping and the decay take over.
    rig.set_nrm(Param_FREEZE, 0.0f);
    rig.run_mono(Signal(size_t(0.25 * fs), 0.0f));
    const Signal c = rig.run_mono(Signal(size_t(0.25 * fs), 0.0f));
    EXPECT_LT(verb2_energy_db(c, 0, c.size()), eb - 6);
    EXPECT_LT(brightness(c), 0.5 * br_a);
}

TEST(Rorevizov, FlushStopsTheDiffuseFieldAtOnceAndOnlyOnItsRisingEdge)
{
    Rig<Rorevizov> rig;
    verb2_solo(rig, Param_LVL_DIFFUSE);
    rig.set_nrm(Param_DECAY, 0.9f);
    rig.run_mono(unit_rig::noise(22050, 0.5, 4));
    // Past the predelay, the tank is the only source left.
    rig.run_mono(Signal(2048, 0.0f));
    const Signal tail = rig.run_mono(Signal(64, 0.0f));
    ASSERT_GT(unit_rig::peak(tail), 0.01f);
    rig.set_nrm(Param_FLUSH, 1.0f);
    const Signal after = rig.run_mono(Signal(4096, 0.0f));
    // Only the 5 Hz DC blocker's answer to the sudden stop remains, and it dies away.
    EXPECT_LT(unit_rig::peak(after), 0.05f * unit_rig::peak(tail));
    EXPECT_LT(unit_rig::peak(after, 2048), 1e-3f * unit_rig::peak(tail));
    // Held on: new sound is not flushed again.
    rig.run_mono(unit_rig::noise(4410, 0.5, 6));
    EXPECT_GT(unit_rig::peak(rig.run_mono(Signal(64, 0.0f))), 0.01f);
    // Off and on again flushes again; dry and reflections keep working.
    rig.set_nrm(Param_FLUSH, 0.0f);
    rig.run_mono(Signal(64, 0.0f));
    rig.set_nrm(Param_FLUSH, 1.0f);
    rig.set_nrm(Param_LVL_DRY, 1.0f);
    rig.set_nrm(Param_LVL_DIFFUSE, 0.0f);
    const Signal x = unit_rig::sine(1000, 44100, 4096);
    const Signal y = rig.run_mono(x);
    EXPECT_NEAR(std::abs(unit_rig::tone(y, 1000, 44100, 1024, 4096) / unit_rig::tone(x, 1000, 44100, 1024, 4096)),
                1.0, 0.01);
}

TEST(Rorevizov, ClearRequestEmptiesTheTankAndTheReflectionsAndSnapsTheLevels)
{
    Rig<Rorevizov> rig;
    rig.set_nrm(Param_LVL_DRY, 0.0f);
    rig.run_mono(unit_rig::noise(8192, 0.5, 8));
    rig.set_nrm(Param_LVL_DRY, 1.0f);
    rig.request(false, true);
    const Signal x(16384, 0.0f);
    const Signal y = rig.run_mono(x);
    // The DC blockers are emptied too: silence in, exact silence out.
    EXPECT_EQ(unit_rig::peak(y), 0.0f);
    EXPECT_EQ(rig.unit->use_ramp(0).beg, rig.unit->use_ramp(0).end);
}

TEST(Rorevizov, OutputFilterStaysFiniteBelow40960HzAndClipsTheTankCutOff)
{
    // The default high cut of 20480 Hz lies above half of these rates.
    for (double fs : { 2000.0, 8000.0, 22050.0, 32000.0, 44100.0 })
    {
        Rig<Rorevizov> rig(fs);
        const auto out = rig.run_mono(unit_rig::noise(8192, 0.5, 2));
        EXPECT_TRUE(std::isfinite(unit_rig::peak(out))) << fs;
        EXPECT_GT(unit_rig::peak(out, 4096), 0.01f) << fs;
        EXPECT_NEAR(rig.unit->use_filter_out().f_hi, std::min(20480.0, 0.4999 * fs), 1e-3 * fs);
        EXPECT_NEAR(rig.unit->use_filter_tank().f_hi, 0.4999 * fs, 1e-3 * fs);
    }
    Rig<Rorevizov> rig(44100);
    EXPECT_NEAR(rig.unit->use_filter_tank().f_hi, 22045.59, 0.01);
    // Low cut above high cut: the filter takes its other form, without failure.
    rig.set_nat(Param_IN_LOW_CUT, 10000);
    rig.set_nat(Param_IN_HIGH_CUT, 100);
    const auto out = rig.run_mono(unit_rig::noise(8192, 0.5, 2));
    EXPECT_TRUE(std::isfinite(unit_rig::peak(out)));
}

TEST(Rorevizov, OneOutputMixesBothChannelsHalfAndDoesNotAccumulate)
{
    auto run_one = [](Rig<Rorevizov>& rig, const Signal& x) {
        Signal y(x.size());
        for (size_t pos = 0; pos < x.size(); pos += 64)
        {
            const float* in[1] = { x.data() + pos };
            float* out[1] = { y.data() + pos };
            rig.block(in, out, 64, 1, 1);
        }
        return y;
    };
    const Signal x = unit_rig::noise(16384, 0.5, 9);
    Rig<Rorevizov> mono;
    const Signal y1 = run_one(mono, x);
    Rig<Rorevizov> stereo;
    const auto y2 = stereo.run(x, x);
    // The mono mix is dry + half of each wet pair, and the DC blocker is linear; were channel
    // 1's buffers to pile up, the two would part.
    for (size_t i = 0; i < x.size(); i += 97)
        ASSERT_NEAR(y1[i], 0.5f * (y2[0][i] + y2[1][i]), 1e-4f) << i;
    // No input at all: silence in, the tail of what came before out, finite.
    Signal l(64, 9.0f), r(64, 9.0f);
    float* out[2] = { l.data(), r.data() };
    for (int b = 0; b < 64; ++b)
        stereo.block(nullptr, out, 64, 0, 2);
    EXPECT_TRUE(std::isfinite(unit_rig::peak(l)));
    EXPECT_LT(unit_rig::peak(l), unit_rig::peak(y2[0]));
    Rig<Rorevizov> fresh;
    fresh.block(nullptr, out, 64, 0, 2);
    EXPECT_EQ(unit_rig::peak(l), 0.0f);
    EXPECT_EQ(unit_rig::peak(r), 0.0f);
}

TEST(Rorevizov, BadInputGivesFiniteBoundedOutput)
{
    // Defaults, and the extremes: room 1/256 and 4 at +-1200 cents, freeze, top levels, every
    // parameter out of range or not a number.
    const float nan = std::nanf("");
    verb2_check_bad_input<Rorevizov>(
        {
            {},
            { { Param_ROOM_SIZE, 0.0f }, { Param_PITCH, 1.0f }, { Param_PITCH_MODE, 0.0f }, { Param_LVL_EARLY, 1.0f } },
            { { Param_ROOM_SIZE, 1.0f }, { Param_PITCH, 0.0f }, { Param_FREEZE, 1.0f }, { Param_DECAY, 1.0f },
              { Param_LVL_DIFFUSE, 1.0f }, { Param_ER_NBR_TAPS, 1.0f }, { Param_PREDELAY, 1.0f } },
            { { Param_ROOM_SIZE, nan }, { Param_PITCH, nan }, { Param_DECAY, 7.0f }, { Param_LVL_DRY, -3.0f },
              { Param_IN_HIGH_CUT, nan }, { Param_TANK_LOW_CUT, 9.0f }, { Param_ER_NBR_TAPS, nan },
              { Param_PREDELAY, 5.0f } },
        },
        1e8f);
}

} // namespace verb2_test
